// The camera's target is an entity of the entity manager; when a scope that closes deletes it, the
// world must not follow the deleted entity: neither its next update nor a save or a script's camera
// command that comes before that update.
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

// What may read the camera's target after the scope step deleted it and before the world's next
// update: the save the frame's events asked for, and the camera commands of the next chapter's
// opening list.
enum class TargetReader { Save, CameraSwitchWithAim, AimAtOnce };

class DeletedTargetBeforeTheUpdate : public TrackerTarget,
                                     public ::testing::WithParamInterface<TargetReader> {
protected:
    // The saved "Target" of the section and of the tracker's own record.
    static void ReadSavedTargets(int32_t &section, int32_t &record) {
        ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 3, 'C', false));
        SaveValue value = 0;
        int32_t count = 0;
        ASSERT_TRUE(SaveReadSectionKey("Eng", "Target", "d", &value, count));
        section = static_cast<int32_t>(value);
        CStr className;
        uint32_t id = 0;
        while (SaveNextObject(false, className, id) && std::string(className.Text()) != "Tracker")
            ASSERT_TRUE(SaveSkipBlock());
        ASSERT_EQ(std::string(className.Text()), "Tracker");
        ASSERT_TRUE(SaveReadKey("Target", "d", &value, count));
        record = static_cast<int32_t>(value);
        CloseCurrentSave();
    }
};

TEST_P(DeletedTargetBeforeTheUpdate, TheCameraFollowsThePlayerAndNeverReadsTheDeletedEntity) {
    constexpr int32_t kExtra = 50;
    int32_t area = -1;
    ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area, -1));
    ASSERT_TRUE(world_->objMan->AddPerso(tools::kDemoHeroId, 1, area, kExtra));
    Entite *player = world_->objMan->GetPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->id, kExtra);
    ASSERT_TRUE(world_->SetTrackerTarget(kExtra));
    ASSERT_EQ(Frame(), 0);
    ASSERT_TRUE(world_->HasCurrentCamera());

    // The closing scope takes the followed character with it; the player stays.
    ASSERT_TRUE(world_->objMan->RemoveEntity(kListCharacters, kExtra));
    switch (GetParam()) {
    case TargetReader::Save: {
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
        ASSERT_TRUE(test_support::BeginGameSave(3));
        EXPECT_TRUE(world_->Save());
        ASSERT_TRUE(CloseSaveArchive());
        int32_t section = -2, record = -2;
        ASSERT_NO_FATAL_FAILURE(ReadSavedTargets(section, record));
        EXPECT_EQ(section, player->id);
        EXPECT_EQ(record, player->id) << "the tracker's record names the same target as its section";
        break;
    }
    case TargetReader::CameraSwitchWithAim:
        EXPECT_TRUE(world_->SelectCamera(world_->IsCurrentCamera(1) ? 2 : 1, -1, true));
        break;
    case TargetReader::AimAtOnce:
        EXPECT_TRUE(world_->AimCamera(false));
        break;
    }
    EXPECT_EQ(world_->tracker->GetTarget(), player);
}

INSTANTIATE_TEST_SUITE_P(Readers, DeletedTargetBeforeTheUpdate,
                         ::testing::Values(TargetReader::Save, TargetReader::CameraSwitchWithAim,
                                           TargetReader::AimAtOnce),
                         [](const auto &info) {
                             switch (info.param) {
                             case TargetReader::Save:
                                 return std::string("Save");
                             case TargetReader::CameraSwitchWithAim:
                                 return std::string("CameraSwitchWithAim");
                             default:
                                 return std::string("AimAtOnce");
                             }
                         });

} // namespace
