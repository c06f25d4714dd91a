// The entity manager tells the world of every entity it deletes: when it is the one the camera
// follows, the camera lets it go at once, before any update, save or camera command, and before a
// new entity can be made where the deleted one was; it takes the player when it next looks for one.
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

class TrackerDeletion : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(EnterWithTheHero(player_));
        ASSERT_EQ(Frame(), 0);
        ASSERT_NE(world_->tracker, nullptr);
    }
    // Whom the camera follows, as its readers (a script, a fight, the journal) are told.
    int32_t Followed() const {
        int32_t target = -1;
        EXPECT_TRUE(world_->GetTrackerTargetId(target));
        return target;
    }

    Entite *player_ = nullptr;
};

class TrackerDeletionNotice : public TrackerDeletion, public ::testing::WithParamInterface<Deletion> {};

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
    // Nothing else has run: no update, no save, no camera command. The deleted entity is let go.
    EXPECT_EQ(world_->tracker->GetTarget(), nullptr);
    EXPECT_EQ(Followed(), player_->id);

    // An entity made now, possibly at the freed address, does not take the camera.
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kExtra + 1));
    EXPECT_EQ(world_->tracker->GetTarget(), nullptr);
    EXPECT_EQ(Followed(), player_->id);
    EXPECT_GE(Frame(), 0);
    EXPECT_EQ(world_->tracker->GetTarget(), player_);
}

INSTANTIATE_TEST_SUITE_P(Deletions, TrackerDeletionNotice,
                         ::testing::Values(Deletion::ItsScopeRemovesIt, Deletion::TheAreaIsPlacedAgain),
                         [](const auto &info) {
                             return info.param == Deletion::ItsScopeRemovesIt
                                        ? std::string("ItsScopeRemovesIt")
                                        : std::string("TheAreaIsPlacedAgain");
                         });

// The followed player's scope closes while a character of an outer scope stays, and the next
// chapter makes its player: the camera follows the new player, not the character that stayed.
TEST_F(TrackerDeletion, TheNextPlayerTakesTheCameraWhenTheFollowedPlayerIsDeleted) {
    constexpr int32_t kStays = 50, kNextPlayer = 51;
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kStays));
    ASSERT_EQ(world_->tracker->GetTarget(), player_);

    ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, player_->id));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kNextPlayer));
    ASSERT_TRUE(world_->SetPlayer(kNextPlayer));
    ASSERT_EQ(world_->objMan->GetPlayer()->id, kNextPlayer);
    EXPECT_EQ(Followed(), kNextPlayer);

    EXPECT_GE(Frame(), 0);
    ASSERT_NE(world_->tracker->GetTarget(), nullptr);
    EXPECT_EQ(world_->tracker->GetTarget()->id, kNextPlayer);
}

} // namespace
