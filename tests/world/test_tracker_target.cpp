// The camera's target is an entity of the entity manager; when a scope that closes deletes it, the
// world's next update must not follow the deleted entity.
#include "entities/entite.h"
#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

namespace {

class TrackerTarget : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
    }
};

TEST_F(TrackerTarget, ADeletedTargetGivesWayToThePlayer) {
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area, -1));
    Entite *hero = world_->objMan->GetPlayer();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(world_->SetTrackerTarget(hero->id));
    ASSERT_EQ(Frame(), 0);

    ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, hero->id));
    ASSERT_EQ(world_->objMan->GetPlayer(), nullptr);
    int32_t target = -1;
    EXPECT_FALSE(world_->GetTrackerTargetId(target)); // before any update: never the deleted one
    EXPECT_GE(Frame(), 0);
    EXPECT_EQ(world_->tracker->GetTarget(), nullptr);
}

} // namespace
