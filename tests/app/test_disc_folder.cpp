// The folder the pseudo CD drive stands for, at start-up: named relative to the installation it
// moves with it, and while it is missing the drive is empty, so the start-up asks for the disc,
// naming the folder, and starts once the disc is back.
#include "install_fixture.h"
#include "tools/bf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_test::SettingsWithInstall;

class DiscFolder : public app_test::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        Language("english", true, true, "[Language]\n");
        Settings(SettingsWithInstall("Type=CD\nUseBIF=1\nAuto-Eject=0"));
        Archive(Install() + "/TBO_DD.BF", "a.txt");
    }
    void TearDown() override {
        host::SetBoxShownHook({});
        Installation::TearDown();
    }
    void Archive(const std::string &path, const std::string &file) {
        fs::create_directories(fs::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(tools::WriteBfArchive(path, tools::BfTreeFromFiles({{file, "x"}}), error)) << error;
    }
    // The registry file's pseudo CD over a folder named as given, labelled as the disc asked for.
    void NameDisc(const std::string &folder) {
        host::RegistryValue value;
        value.type = host::kRegString;
        for (const auto &[name, text] :
             {std::pair<const char *, std::string>{"Folder", folder}, {"Label", "TAMBOATH1"}}) {
            value.data.assign(text.begin(), text.end());
            value.data.push_back(0);
            ASSERT_TRUE(host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Pseudo CD", name, value));
        }
        host::ResetDriveTable();
    }
    // The disc's archive is read: the CD root is mounted with its archive.
    void ExpectTheDiscMounted() {
        EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot(), "D:\\"}));
        EXPECT_NE(FindChannel(1), nullptr);
        EXPECT_TRUE(FileExists("b.txt", 1, false, false));
        EXPECT_TRUE(DataMediumReady);
    }
};

TEST_F(DiscFolder, ARelativeFolderLiesInTheInstallation) {
    Archive(Install() + "/CD/TBO_CD.BF", "b.txt");
    NameDisc("CD");
    ASSERT_TRUE(LocateInstallation());
    ExpectTheDiscMounted();
    EXPECT_EQ(BoxLog(), "");
    host::Drive drive;
    ASSERT_TRUE(host::FindDrive('D', drive));
    EXPECT_EQ(drive.folder, Install() + "/CD");
}

TEST_F(DiscFolder, AnAbsoluteFolderStaysAsItIs) {
    Archive(dir_.Path() + "/disc/TBO_CD.BF", "b.txt");
    NameDisc(dir_.Path() + "/disc");
    ASSERT_TRUE(LocateInstallation());
    ExpectTheDiscMounted();
    EXPECT_EQ(BoxLog(), "");
}

// The player reads the prompt, puts the folder back and answers OK: the game starts from the disc.
TEST_F(DiscFolder, AMissingFolderIsAnEmptyDriveAskedForByItsFolderUntilPutBack) {
    const std::string disc = Install() + "/CD";
    Archive(disc + "/TBO_CD.BF", "b.txt");
    NameDisc("CD");
    fs::rename(disc, Install() + "/CD away");
    std::vector<std::string> shown;
    host::SetBoxShownHook([&](const std::string &text) {
        shown.push_back(text);
        if (shown.size() == 1)
            fs::rename(Install() + "/CD away", disc);
    });
    host::QueueBoxAnswer(host::kBoxOk);
    ASSERT_TRUE(LocateInstallation());
    const std::string prompt = "Please insert\nTamber's Oath CD #1\nin your CD player\n\nD:\\ = " + disc;
    EXPECT_EQ(shown, std::vector<std::string>{prompt}) << "asked once, answered once the disc was back";
    EXPECT_EQ(BoxLog(), "[Warning] " + prompt + "\n");
    ExpectTheDiscMounted();
}

TEST_F(DiscFolder, AMissingFolderLeftMissingEndsTheStartWhenCancelled) {
    NameDisc("CD");
    EXPECT_FALSE(LocateInstallation());
    EXPECT_EQ(BoxLog(), "[Warning] Please insert\nTamber's Oath CD #1\nin your CD player\n\nD:\\ = " +
                            Install() + "/CD\n");
    EXPECT_FALSE(DataMediumReady);
}

} // namespace
