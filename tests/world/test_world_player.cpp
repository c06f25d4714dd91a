// The camera's player is the character made the player. When the followed player is deleted while
// another character stays (a chapter's transition: the scope closes, the next lists run, then the
// chapter's start makes the player), nothing in between makes the camera follow the character that
// stayed or names it as the target; the next player made takes the camera.
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "tests/support/demo_world.h"
#include "tests/support/save_fixture.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr int32_t kPlayerStays = 50;
constexpr int32_t kPlayerNext = 51;

// What asks for the player between the deletion and the next player.
enum class Asker { CameraSwitch, Aim, TargetAsked, Update };

class WorldPlayer : public test_support::DemoWorldTest, public ::testing::WithParamInterface<Asker> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test_support::DemoWorldTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(EnterWithTheHero(player_));
        ASSERT_EQ(Frame(), 0);
        ASSERT_EQ(world_->tracker->GetTarget(), player_);
        ASSERT_TRUE(world_->HasCurrentCamera());
    }
    // What a script, a fight or the journal is told the camera follows; -1 for none.
    int32_t Followed() const {
        int32_t target = -1;
        return world_->GetTrackerTargetId(target) ? target : -1;
    }
    int32_t Target() const { return world_->tracker->GetTarget() ? world_->tracker->GetTarget()->id : -1; }

    Entite *player_ = nullptr;
};

TEST_P(WorldPlayer, TheNextPlayerTakesTheCameraAndNothingNamesTheCharacterThatStayed) {
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kPlayerStays));
    ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, player_->id));
    ASSERT_EQ(world_->objMan->lists[kListCharacters].GetHead()->id, kPlayerStays);

    switch (GetParam()) {
    case Asker::CameraSwitch:
        EXPECT_TRUE(world_->SelectCamera(world_->IsCurrentCamera(1) ? 2 : 1, -1, true));
        break;
    case Asker::Aim:
        world_->AimCamera(false);
        break;
    case Asker::TargetAsked:
        break;
    case Asker::Update:
        EXPECT_GE(Frame(), 0);
        break;
    }
    EXPECT_EQ(Target(), -1);
    EXPECT_EQ(Followed(), -1);
    EXPECT_EQ(world_->GetPlayerId(), -1);

    // The next quest's lists add characters; the chapter's start then makes its player.
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kPlayerNext));
    EXPECT_EQ(Followed(), -1);
    ASSERT_TRUE(world_->SetPlayer(kPlayerNext));
    EXPECT_EQ(world_->GetPlayerId(), kPlayerNext);
    EXPECT_EQ(Followed(), kPlayerNext);
    EXPECT_GE(Frame(), 0);
    EXPECT_EQ(Target(), kPlayerNext);
    EXPECT_TRUE(world_->SelectCamera(world_->IsCurrentCamera(1) ? 2 : 1, -1, true));
    EXPECT_EQ(Target(), kPlayerNext);
}

std::string AskerName(const ::testing::TestParamInfo<Asker> &info) {
    static const char *const names[] = {"CameraSwitch", "Aim", "TargetAsked", "Update"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Askers, WorldPlayer,
                         ::testing::Values(Asker::CameraSwitch, Asker::Aim, Asker::TargetAsked,
                                           Asker::Update),
                         AskerName);

class WorldPlayerSave : public WorldPlayer {};

// The player a save names is the player again after the load, wherever the load put it among the
// characters.
TEST_F(WorldPlayerSave, TheSavedPlayerIsThePlayerAgainAfterALoad) {
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kPlayerStays));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kPlayerNext));
    ASSERT_TRUE(world_->SetPlayer(kPlayerNext));
    std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    ASSERT_TRUE(test_support::BeginGameSave(3));
    ASSERT_TRUE(world_->Save());
    ASSERT_TRUE(CloseSaveArchive());

    // The loading side builds the area's characters in its own order: the first is the player
    // until the saved one is made again.
    std::unique_ptr<CLevelWorld> loaded;
    ASSERT_NO_FATAL_FAILURE(MakeWorld(loaded));
    ASSERT_TRUE(loaded->LoadLandscape(tools::kDemoLandscape, true));
    for (const int32_t instance : {kPlayerStays, -1, kPlayerNext})
        ASSERT_TRUE(loaded->objMan->AddPerso(tools::kDemoHeroId, 1, area_, instance));
    ASSERT_EQ(loaded->GetPlayerId(), kPlayerStays);
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    ASSERT_TRUE(loaded->Restore());
    CloseCurrentSave();
    EXPECT_EQ(loaded->GetPlayerId(), kPlayerNext);
    EXPECT_EQ(loaded->objMan->lists[kListCharacters].GetHead()->id, kPlayerNext);
    loaded.reset();
}

// A save taken between the deletion and the next player names no player and no target.
TEST_F(WorldPlayerSave, ASaveBetweenThePlayersNamesNoPlayerAndNoTarget) {
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area_, kPlayerStays));
    ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, player_->id));
    std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    ASSERT_TRUE(test_support::BeginGameSave(3));
    ASSERT_TRUE(world_->Save());
    ASSERT_TRUE(CloseSaveArchive());
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
    for (const char *key : {"Player", "Target"}) {
        SaveValue value = 0;
        int32_t count = 0;
        ASSERT_TRUE(SaveReadSectionKey("Eng", key, "d", &value, count)) << key;
        EXPECT_EQ(static_cast<int32_t>(value), -1) << key;
    }
    CloseCurrentSave();
}

} // namespace
