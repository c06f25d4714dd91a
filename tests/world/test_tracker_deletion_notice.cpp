// The entity manager tells the world of every entity it deletes: when it is the one the camera
// follows, the camera follows the player from that moment, before any update, save or camera
// command, and before a new entity can be made where the deleted one was.
#include "entities/entite.h"
#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What deletes the followed entity.
enum class Deletion { ItsScopeRemovesIt, TheAreaIsPlacedAgain };

class TrackerDeletionNotice : public test_support::DemoWorldTest,
                              public ::testing::WithParamInterface<Deletion> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area_));
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, -1));
        player_ = world_->objMan->GetPlayer();
        ASSERT_NE(player_, nullptr);
        ASSERT_EQ(Frame(), 0);
        ASSERT_NE(world_->tracker, nullptr);
    }

    int32_t area_ = -1;
    Entite *player_ = nullptr;
};

TEST_P(TrackerDeletionNotice, TheCameraFollowsThePlayerAsSoonAsItsTargetIsDeleted) {
    constexpr int32_t kExtra = 50;
    switch (GetParam()) {
    case Deletion::ItsScopeRemovesIt:
        ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kExtra));
        ASSERT_TRUE(world_->SetTrackerTarget(kExtra));
        ASSERT_NE(world_->tracker->GetTarget(), player_);
        ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, kExtra));
        break;
    case Deletion::TheAreaIsPlacedAgain: {
        // The area's door entity, which entering the area again replaces with a new one.
        auto *door = static_cast<Entite *>(world_->objMan->lists[kListDoorEntities].GetHead());
        ASSERT_NE(door, nullptr);
        world_->tracker->SetTarget(door);
        ASSERT_TRUE(world_->EnterArea(area_, false, false));
        ASSERT_NE(world_->objMan->lists[kListDoorEntities].GetHead(), nullptr);
        break;
    }
    }
    // Nothing else has run: no update, no save, no camera command.
    EXPECT_EQ(world_->tracker->GetTarget(), player_);

    // An entity made now, possibly at the freed address, does not take the camera.
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kExtra + 1));
    EXPECT_EQ(world_->tracker->GetTarget(), player_);
    int32_t target = -1;
    EXPECT_TRUE(world_->GetTrackerTargetId(target));
    EXPECT_EQ(target, player_->id);
}

INSTANTIATE_TEST_SUITE_P(Deletions, TrackerDeletionNotice,
                         ::testing::Values(Deletion::ItsScopeRemovesIt, Deletion::TheAreaIsPlacedAgain),
                         [](const auto &info) {
                             return info.param == Deletion::ItsScopeRemovesIt
                                        ? std::string("ItsScopeRemovesIt")
                                        : std::string("TheAreaIsPlacedAgain");
                         });

} // namespace
