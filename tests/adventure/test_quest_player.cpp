// The quest's player character is the player even when a character of the game's scope stayed in
// the world from before: the quest's closing deleted the previous player, and the one that stayed
// heads the characters.
#include "adventure/aengine.h"
#include "adventure/perso.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class QuestPlayer : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), false, 100);
    }
    void TearDown() override {
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    std::unique_ptr<CAEngine> engine_;
};

TEST_F(QuestPlayer, TheQuestsPlayerIsThePlayerBehindACharacterOfTheGamesScope) {
    ASSERT_TRUE(engine_->SetQuest(tools::kDemoQuestLandscape, false, true));
    ASSERT_EQ(engine_->GetPlayerId(), tools::kDemoCeltePlayerId);
    ASSERT_TRUE(engine_->LoadCharacter(kScopeGame, tools::kDemoHeroId, 1, tools::kDemoQuestArea, kAdvNone,
                                       kAdvNone, true, true, false));
    ASSERT_NE(world_->objMan->FindEntity(tools::kDemoHeroId), nullptr);

    // The next quest closes this one (its player goes) and loads its own player behind the
    // character that stayed.
    ASSERT_TRUE(engine_->SetQuest(tools::kDemoQuestLandscape, true, true));
    ASSERT_EQ(world_->objMan->FindEntity(tools::kDemoCeltePlayerId), nullptr);
    ASSERT_NE(world_->objMan->FindEntity(tools::kDemoHeroId), nullptr);
    EXPECT_EQ(engine_->GetPlayerId(), tools::kDemoPaladinPlayerId);
    EXPECT_EQ(world_->objMan->lists[kListCharacters].GetHead()->id, tools::kDemoPaladinPlayerId);
    int32_t followed = -1;
    world_->Update();
    ASSERT_TRUE(world_->GetTrackerTargetId(followed));
    EXPECT_EQ(followed, tools::kDemoPaladinPlayerId);
}

} // namespace
