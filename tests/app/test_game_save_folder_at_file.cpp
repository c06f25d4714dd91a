// A folder named like a save's file in the player's folder: the slot is empty, so saving into it
// asks nothing, and the warning names the folder without claiming a previous save is kept.
#include "app/app_settings.h"
#include "app/game.h"
#include "app_start_fixture.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using app_test::DemoStart;

struct SaveFolderCase {
    const char *name;
    int32_t slot;      // 0: the autosave
    const char *file;  // the celte save's file in the profile folder
    const char *which; // how the warning names the slot (UTF-8)
};

void PrintTo(const SaveFolderCase &c, std::ostream *out) {
    *out << c.name;
}

class GameSaveOverAFolder : public DemoStart, public ::testing::WithParamInterface<SaveFolderCase> {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        savedUser_ = CurrentUser;
        CurrentUser = 1;
    }
    void TearDown() override {
        if (game_) {
            RemoveTask(game_);
            delete game_;
        }
        CurrentUser = savedUser_;
        DemoStart::TearDown();
    }
    fs::path Profile() const { return fs::path(Install()) / "Archive" / "USER01"; }

    CGame *game_ = nullptr;
    int32_t savedUser_ = 1;
};

TEST_P(GameSaveOverAFolder, FindsTheSlotEmptyAndNamesTheFolder) {
    const SaveFolderCase &c = GetParam();
    game_ = new CGame(0, 1, false, 1, true, false, false, 0, 100, 100);
    ASSERT_NE(RunTask(game_, false, false, false), 0);
    fs::create_directories(Profile() / c.file);

    // What the save screens ask before offering to overwrite, and the front end before it lists
    // the player's saves.
    EXPECT_FALSE(SaveArchiveExists("Archive\\", 1, static_cast<uint32_t>(c.slot), 'C', c.slot == 0));

    game_->saveRequested = 1;
    game_->saveSlot = c.slot;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(FindTask("Game"), game_) << "the game goes on";
    EXPECT_EQ(BoxLog(), std::string("[Warning] La partie n'a pas pu \xC3\xAAtre sauvegard\xC3\xA9"
                                    "e dans ") +
                            c.which + " : le fichier Archive\\USER01\\" + c.file +
                            " ne peut pas \xC3\xAAtre \xC3\xA9"
                            "crit (un dossier porte d\xC3\xA9j\xC3\xA0 ce nom).\n");
    EXPECT_TRUE(fs::is_directory(Profile() / c.file));
    EXPECT_TRUE(fs::is_empty(Profile() / c.file));
    EXPECT_FALSE(fs::exists(Profile() / (std::string(c.file) + ".tmp")));
}

const SaveFolderCase kSaveFolders[] = {
    {"ASlot", 1, "G01C.SAV", "l'emplacement 1"},
    {"TheAutosave", 0, "AUTOC.SAV", "la sauvegarde automatique"},
};

INSTANTIATE_TEST_SUITE_P(Saves, GameSaveOverAFolder, ::testing::ValuesIn(kSaveFolders),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
