// A folder where a save's file belongs is no save: its slot counts as empty, and a save written
// into it fails naming the folder.
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "gfx2d/surface.h"
#include "platform/display_format.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct SaveFolderCase {
    const char *name;
    uint32_t slot;
    bool autosave;
    const char *file; // in the profile folder
};

// Lets the test framework print a case by its name instead of as raw bytes.
void PrintTo(const SaveFolderCase &c, std::ostream *out) {
    *out << c.name;
}

class FolderAtASavesPlace : public ::testing::TestWithParam<SaveFolderCase> {
protected:
    // Creates a folder under the very name the save file would have, along with the folders above
    // it.
    void SetUp() override { fs::create_directories(Profile() / GetParam().file); }
    // Closes whatever a test left open, also when an ASSERT ended it early. This comes before
    // root_ is destroyed, as members outlive TearDown.
    void TearDown() override {
        CloseSaveArchiveIfOpen();
        CloseCurrentSave();
    }
    fs::path Profile() const { return fs::path(root_.Path()) / "Saves" / "USER01"; }
    bool Exists() const {
        const SaveFolderCase &c = GetParam();
        return SaveArchiveExists("Saves\\", 1, c.slot, 'P', c.autosave);
    }

    test_support::DataRootFolder root_{"tbo_save_folder"};
};

TEST_P(FolderAtASavesPlace, LeavesTheSlotEmpty) {
    EXPECT_FALSE(Exists());
    // The lookup records the path it tried even when it finds no save there.
    EXPECT_EQ(std::string(SaveArchiveInfo.savePath.Text()), std::string("Saves\\USER01\\") + GetParam().file);
    EXPECT_FALSE(OpenSaveArchive("Saves\\", 1, GetParam().slot, 'P', GetParam().autosave));
    // A file there is a save.
    fs::remove(Profile() / GetParam().file);
    // The magic line alone is enough for the existence check, which doesn't need a complete
    // archive.
    std::ofstream(Profile() / GetParam().file, std::ios::binary) << "TOC_ARC_FILE\r\n";
    EXPECT_TRUE(Exists());
}

// Creating and writing succeed; the failure shows only at closing, so a caller must check that
// result. The error and its file stay readable afterwards, the folder is left untouched and no
// ".tmp" file remains.
TEST_P(FolderAtASavesPlace, MakesTheWriteFailNamingIt) {
    const SaveFolderCase &c = GetParam();
    CMipSurface picture;
    CPixelFormat format;
    picture.Create(192, 144, format.SetFromCode(138));
    ASSERT_TRUE(CreateSaveArchive("Saves\\", 1, c.slot, 'P', picture, c.autosave));
    ASSERT_TRUE(SaveWriteSection("Int"));
    EXPECT_FALSE(CloseSaveArchive());
    EXPECT_EQ(SaveArchiveError(), EISDIR);
    EXPECT_EQ(std::string(SaveArchiveErrorFile().Text()), std::string("Saves\\USER01\\") + c.file);
    EXPECT_TRUE(fs::is_directory(Profile() / c.file));
    EXPECT_TRUE(fs::is_empty(Profile() / c.file));
    EXPECT_FALSE(fs::exists(Profile() / (std::string(c.file) + ".tmp")));
}

// The autosave has a fixed file name without a slot number, so its slot of 0 doesn't appear in the
// path.
const SaveFolderCase kSaveFolders[] = {
    {"ASlot", 1, false, "G01P.SAV"},
    {"TheAutosave", 0, true, "AUTOP.SAV"},
};

INSTANTIATE_TEST_SUITE_P(Saves, FolderAtASavesPlace, ::testing::ValuesIn(kSaveFolders),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
