// A save whose profile folder cannot be made: the player is told which folder and why, the game
// goes on, and what was on disk stays as it was.
#include "app/app_settings.h"
#include "app/game.h"
#include "app_start_fixture.h"
#include "framework/task_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using app_test::DemoStart;

enum class FolderObstacle {
    PlainFileForTheArchive, // a file named like the save folder
    PlainFileForTheProfile, // a file named like the player's folder inside it
    ReadOnlyArchive,        // the save folder cannot be written, the profile has no folder yet
};

struct ProfileFolderCase {
    const char *name;
    FolderObstacle obstacle;
    int32_t slot;      // 0: the autosave "Leave the game" writes
    const char *which; // how the warning names the slot (UTF-8)
    const char *cause; // (UTF-8)
};

void PrintTo(const ProfileFolderCase &c, std::ostream *out) {
    *out << c.name;
}

std::string FolderCaseRead(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path &folder) {
    std::map<std::string, std::string> files;
    if (fs::is_regular_file(folder))
        files[folder.string()] = FolderCaseRead(folder);
    else if (fs::is_directory(folder))
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path().string()] = FolderCaseRead(entry.path());
    return files;
}

class ProfileFolderSave : public DemoStart, public ::testing::WithParamInterface<ProfileFolderCase> {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        savedUser_ = CurrentUser;
    }
    void TearDown() override {
        if (game_) {
            RemoveTask(game_);
            delete game_;
        }
        fs::permissions(Archive(), fs::perms::owner_all, fs::perm_options::add);
        CurrentUser = savedUser_;
        DemoStart::TearDown();
    }
    fs::path Archive() const { return fs::path(Install()) / "Archive"; }
    bool StartNewGame() {
        game_ = new CGame(0, 1, false, 1, true, false, false, 0, 100, 100);
        return RunTask(game_, false, false, false) != 0;
    }

    CGame *game_ = nullptr;
    int32_t savedUser_ = 1;
};

TEST_P(ProfileFolderSave, WarnsNamingTheFolderAndKeepsTheGameAndThePreviousSaves) {
    const ProfileFolderCase &c = GetParam();
    ASSERT_TRUE(StartNewGame());
    switch (c.obstacle) {
    case FolderObstacle::PlainFileForTheArchive:
        fs::remove_all(Archive());
        std::ofstream(Archive(), std::ios::binary) << "not a folder";
        break;
    case FolderObstacle::PlainFileForTheProfile:
        CurrentUser = 1;
        fs::remove_all(Archive() / "USER01");
        fs::create_directories(Archive());
        std::ofstream(Archive() / "USER01", std::ios::binary) << "not a folder";
        break;
    case FolderObstacle::ReadOnlyArchive: {
        // Player 1's saves stay; player 2 has never saved.
        game_->SaveGame(4, false);
        game_->SaveGame(0, true);
        ASSERT_EQ(BoxLog(), "");
        CurrentUser = 2;
        fs::permissions(Archive(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        // A user the system lets write anywhere (root) makes the folder all the same.
        if (std::ofstream(Archive() / "probe"))
            GTEST_SKIP() << "this user writes into a read-only folder";
        break;
    }
    }
    const auto before = FilesBelow(Archive());
    ASSERT_FALSE(before.empty());

    game_->saveRequested = 1;
    game_->saveSlot = c.slot;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->saveRequested, 0);
    EXPECT_EQ(FindTask("Game"), game_) << "the game goes on";
    EXPECT_EQ(BoxLog(), std::string("[Warning] La partie n'a pas pu \xC3\xAAtre sauvegard\xC3\xA9"
                                    "e dans ") +
                            c.which + " : " + c.cause + ".\n");
    EXPECT_EQ(FilesBelow(Archive()), before);
}

const ProfileFolderCase kProfileFolderCases[] = {
    {"APlainFileForTheArchiveUnderASlot", FolderObstacle::PlainFileForTheArchive, 4, "l'emplacement 4",
     "le dossier Archive ne peut pas \xC3\xAAtre cr\xC3\xA9\xC3\xA9 (un fichier porte d\xC3\xA9j\xC3\xA0 ce "
     "nom)"},
    {"APlainFileForTheArchiveUnderTheAutosave", FolderObstacle::PlainFileForTheArchive, 0,
     "la sauvegarde automatique",
     "le dossier Archive ne peut pas \xC3\xAAtre cr\xC3\xA9\xC3\xA9 (un fichier porte d\xC3\xA9j\xC3\xA0 ce "
     "nom)"},
    {"APlainFileForTheProfileUnderASlot", FolderObstacle::PlainFileForTheProfile, 4, "l'emplacement 4",
     "le dossier Archive\\USER01 ne peut pas \xC3\xAAtre cr\xC3\xA9\xC3\xA9 (un fichier porte "
     "d\xC3\xA9j\xC3\xA0 ce nom)"},
    {"AReadOnlyArchiveForANewProfile", FolderObstacle::ReadOnlyArchive, 4, "l'emplacement 4",
     "le dossier Archive\\USER02 ne peut pas \xC3\xAAtre cr\xC3\xA9\xC3\xA9 (l'\xC3\xA9"
     "criture est refus\xC3\xA9"
     "e dans le dossier qui le contient)"},
};

INSTANTIATE_TEST_SUITE_P(Obstacles, ProfileFolderSave, ::testing::ValuesIn(kProfileFolderCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
