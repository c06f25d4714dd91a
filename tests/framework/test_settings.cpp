/*
 * Checks that settings are read from and written to two separate places, a registry store and an
 * ini file, and that folder paths are built correctly from global folder names, language and user
 * number. The last argument of a settings call picks the place: true for the registry, false for
 * the file. The fixture builds a throwaway installation on disk and points the globals at it, and
 * a derived fixture adds the language table. Since the code under test reads those globals, the
 * teardowns put them back for the next test.
 */
#include "framework/settings.h"

#include "app/app_settings.h"
#include "app/installation.h"
#include "app/languages.h"
#include "framework/data_roots.h"
#include "framework/folders.h"
#include "host/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// An installation folder holding system/tamboath.ini (lower case on disk), a registry file of its
// own, and the globals start-up would set.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tbo_set_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_ / "install" / "system");
        // The temporary stream is closed at the end of the statement, so the file is complete on
        // disk before a test reads it.
        std::ofstream(dir_ / "install" / "system" / "tamboath.ini")
            << "[Paths]\r\nLocale=Locale\r\nFifteen=abcdefghijklmno\r\n[Display]\r\nWidth=800\r\n";
        savedConfig_ = host::GetOptions().configDir;
        // Sends the registry writes of these tests into the temporary folder, not into the
        // configuration of whoever runs them.
        host::GetOptions().configDir = (dir_ / "config").string();
        // The path mixes slashes and ends in a backslash, and the folder name below is "System"
        // while the disk has "system", so finding the ini file needs a lookup that copes with
        // both.
        InstallFolder = (dir_.string() + "/install\\").c_str();
        AppFolders[kFolderSystem] = "System";
        ClearDataRoots();
    }
    void TearDown() override {
        ClearDataRoots();
        host::GetOptions().configDir = savedConfig_;
        InstallFolder = "";
        for (CStr &folder : AppFolders)
            folder = "";
        CurrentUser = 1;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::string savedConfig_;
};

// The defaults, 640 and the empty text, differ from the stored values, so a file that was not
// found cannot pass.
TEST_F(Settings, SettingsFileIsFoundAsLowerCaseOnDisk) {
    EXPECT_EQ(GetSettingInt("Display", "Width", 640, false), 800);
    CStr locale;
    EXPECT_TRUE(GetSettingStr("Paths", "Locale", locale, "", false));
    EXPECT_STREQ(locale.Text(), "Locale");
}

TEST_F(Settings, MissingSettingGivesTheDefaultInBothPlaces) {
    EXPECT_EQ(GetSettingInt("Display", "Height", 600, false), 600);
    EXPECT_EQ(GetSettingInt("Options", "warp cache", 5, true), 5);
}

// The same key, user, is written to the registry alone: there it reads 3, while the file still
// gives the default 1.
TEST_F(Settings, RegistryAndFileAreSeparatePlaces) {
    SetSettingInt("Current profile", "user", 3, true);
    SetSettingString("Options", "sound drv", "_none_", true);
    SetSettingInt("Display", "Height", 480, false);
    EXPECT_EQ(GetSettingInt("Current profile", "user", 1, true), 3);
    EXPECT_EQ(GetSettingInt("Current profile", "user", 1, false), 1);
    EXPECT_EQ(GetSettingInt("Display", "Height", 600, false), 480);
    CStr text;
    EXPECT_TRUE(GetSettingStr("Options", "sound drv", text, "", true));
    EXPECT_STREQ(text.Text(), "_none_");
}

// The value has 15 characters, which with the terminator fill the 16 bytes exactly. The file
// reader takes a full buffer for a value that was cut and gives the default, so a buffer needs at
// least one byte more than value and terminator.
TEST_F(Settings, FileValueThatFillsTheBufferGivesTheDefault) {
    char buffer[16];
    EXPECT_FALSE(GetSettingString("Paths", "Fifteen", buffer, sizeof buffer, "dflt", false));
    EXPECT_STREQ(buffer, "dflt");
}

TEST_F(Settings, StringTooLongForTheStoreBufferComesBackAsTheDefaultFromTheFile) {
    std::string longText(1100, 'x');
    SetSettingString("Paths", "Long", longText.c_str(), false);
    CStr text;
    // 1100 characters do not fit the fixed buffer used on the way into the CStr, so the caller
    // gets the default and false, not a part of the value.
    EXPECT_FALSE(GetSettingStr("Paths", "Long", text, "short", false));
    EXPECT_STREQ(text.Text(), "short");
}

// The registry reader cuts a long value instead of giving the default.
TEST_F(Settings, StringTooLongForTheStoreBufferIsCutFromTheRegistry) {
    std::string longText(1100, 'x');
    SetSettingString("Paths", "Long", longText.c_str(), true);
    CStr text;
    // False is returned here too, but the text is the first 1022 characters and not "short". A
    // false result therefore does not prove that the default was delivered.
    EXPECT_FALSE(GetSettingStr("Paths", "Long", text, "short", true));
    EXPECT_EQ(std::string(text.Text()), std::string(1022, 'x'));
}

struct FolderCase {
    const char *name;
    const char *text;
    const char *expected;
};

class MakeFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(MakeFolder, EndsWithOneBackslash) {
    // Starts with old content to show that the result replaces it and is not added to it.
    CStr path("old");
    EXPECT_TRUE(MakeFolderPath(GetParam().text, path));
    EXPECT_STREQ(path.Text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeFolder,
                         ::testing::Values(FolderCase{"AppendsWhenMissing", "Locale", "Locale\\"},
                                           FolderCase{"KeepsOne", "Locale\\", "Locale\\"},
                                           FolderCase{"EmptyGivesOneBackslash", "", "\\"}),
                         [](const auto &info) { return std::string(info.param.name); });

class LanguagePaths : public Settings {
protected:
    // The base fixture comes first, since it sets the install folder and system folder. Each table
    // entry is then reset before its names are copied in, so that half and voicesLanguage start
    // from their defaults whatever ran before.
    void SetUp() override {
        Settings::SetUp();
        for (int32_t i = 0; i < kLanguageCount; ++i) {
            LanguageTable[i] = LanguageEntry{};
            LanguageTable[i].displayName = LanguageName[i].displayName;
            LanguageTable[i].folderName = LanguageName[i].folderName;
        }
        AppFolders[kFolderLocale] = "Locale";
        AppFolders[kFolderMovies] = "Movies";
        savedLanguage_ = CurrentLanguage;
    }
    void TearDown() override {
        CurrentLanguage = savedLanguage_;
        for (LanguageEntry &e : LanguageTable)
            e = LanguageEntry{};
        Settings::TearDown();
    }
    int32_t savedLanguage_ = 1;
};

TEST_F(LanguagePaths, CompleteLanguageUsesItsOwnFolder) {
    CurrentLanguage = 1;
    CStr path;
    EXPECT_STREQ(GetLanguageDataPath(path).Text(), "Locale\\french\\");
    EXPECT_STREQ(GetVoicesPath(path).Text(), "Locale\\french\\Voices\\");
    EXPECT_STREQ(GetMoviesPath(path).Text(), "Locale\\french\\Movies\\");
}

// Language 9 is marked half, so its text comes from its own folder, while voices and movies come
// from language 0, the English one. The movies folder is given with a backslash already on it, and
// the result must still have just one.
TEST_F(LanguagePaths, TextOnlyLanguageBorrowsVoicesAndMovies) {
    CurrentLanguage = 9;
    LanguageTable[9].half = true;
    LanguageTable[9].voicesLanguage = 0;
    AppFolders[kFolderMovies] = "Movies\\";
    CStr path;
    EXPECT_STREQ(GetLanguageDataPath(path).Text(), "Locale\\polish\\");
    EXPECT_STREQ(GetVoicesPath(path).Text(), "Locale\\english\\Voices\\");
    EXPECT_STREQ(GetMoviesPath(path).Text(), "Locale\\english\\Movies\\");
}

// The language part of the path becomes empty while its backslash stays, so two backslashes stand
// in a row after Locale.
TEST_F(LanguagePaths, VoicesLanguageNoneGivesAnEmptyFolderName) {
    CurrentLanguage = 9;
    LanguageTable[9].half = true;
    LanguageTable[9].voicesLanguage = kNoLanguage;
    CStr path;
    EXPECT_STREQ(GetVoicesPath(path).Text(), "Locale\\\\Voices\\");
}

// User 3 becomes USER03, with two digits. Neither Archive nor the user folder exists yet, so the
// first call has to make both.
TEST_F(Settings, ProfileFolderIsCreatedBelowTheInstallation) {
    AppFolders[kFolderArchive] = "Archive";
    CurrentUser = 3;
    ASSERT_TRUE(AddDataRoot(InstallFolder.Text()));
    EXPECT_TRUE(GetProfileFolder());
    EXPECT_TRUE(fs::is_directory(dir_ / "install" / "Archive" / "USER03"));
    // A second call finds both folders through the data root.
    EXPECT_TRUE(GetProfileFolder());
}

// The configured name is "ARCHIVE\" and the disk has "archive". The user folder must land in the
// existing one; on a case-sensitive disk a second folder beside it would fail the last check.
TEST_F(Settings, ProfileFolderReusesAFolderOfOtherCase) {
    fs::create_directories(dir_ / "install" / "archive");
    AppFolders[kFolderArchive] = "ARCHIVE\\";
    CurrentUser = 12;
    ASSERT_TRUE(AddDataRoot(InstallFolder.Text()));
    EXPECT_TRUE(GetProfileFolder());
    EXPECT_TRUE(fs::is_directory(dir_ / "install" / "archive" / "USER12"));
}

// Neither Missing nor Deeper exists below the installation, and the caller learns of the failure
// from the result.
TEST_F(Settings, ProfileFolderFailsWhenItCannotBeCreated) {
    AppFolders[kFolderArchive] = "Missing\\Deeper";
    EXPECT_FALSE(GetProfileFolder());
}

} // namespace
