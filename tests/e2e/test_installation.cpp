// The installation types through the real program: which installations start, and what the
// others show before they end.
#include "support/demo_cache.h"
#include "e2e_util.h"
#include "framework/ini_file.h"
#include "tools/bf_writer.h"
#include "tools/catalog_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test works on its own copy of the demo, with the configuration, the box log and the
// screenshots beside it in dir_. A test may therefore change the copy freely before it calls
// Start.
class InstallationTypes : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = e2e::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string error;
        // A fatal failure here ends SetUp, and GoogleTest then skips the test's body, so no test
        // runs on a half-copied demo.
        ASSERT_TRUE(test_support::CopyDemoInstallation(Demo(), error)) << error;
        // PseudoCd writes registry.ini into this folder, and an output stream creates no folders
        // itself.
        fs::create_directories(dir_ + "/config");
    }
    std::string Demo() const { return dir_ + "/demo"; }
    std::string Log() const { return dir_ + "/box.log"; }
    // The assertion returns from this helper only: after a failed write the test is marked as
    // failed, but its body goes on.
    void Set(const char *key, const char *value) {
        ASSERT_TRUE(WriteIniString((Demo() + "/System/TAMBOATH.INI").c_str(), "Install", key, value));
    }
    // The registry file names a pseudo CD drive over a folder of the test, with that label.
    void PseudoCd(const std::string &folder, const std::string &label) {
        fs::create_directories(dir_ + "/" + folder);
        // Opening the file this way empties it, so PseudoCd has to come before anything that
        // appends to registry.ini, such as AskForFastVoices.
        std::ofstream(dir_ + "/config/registry.ini")
            << "[software\\Zarn\\Tamber's Oath\\Pseudo CD]\n\"Folder\"=sz:\"" << dir_ << "/" << folder
            << "\"\n\"Label\"=sz:\"" << label << "\"\n";
    }
    e2e::RunResult Start() {
        return e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir_ + "/config", "--headless",
                                       "--frames", "3", "--box-log", Log(), "--screenshot", dir_ + "/shots"});
    }
    // The frame number is the limit that Start passes, so the two must change together. Only the
    // file's existence is checked, so a picture left by an earlier run in the same test would
    // count too.
    bool Drew() const { return fs::exists(dir_ + "/shots/frame_000003.png"); }
    std::string dir_;
};

TEST_F(InstallationTypes, TheDemoStartsOnAMachineWithoutACdDrive) {
    auto r = Start();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The log must be absent altogether: a run that shows no box does not create it.
    EXPECT_FALSE(fs::exists(Log())) << e2e::ReadFile(Log());
    EXPECT_TRUE(Drew());
}

TEST_F(InstallationTypes, ADvdInstallationShowsTheCatalogsTextAsItStandsAndEnds) {
    Set("Type", "DVD");
    // The %s in the text would be altered if the program used the catalog's entry as a format
    // string. The log has to show it unchanged, with the line break inside it kept.
    ASSERT_TRUE(tools::WriteCatalog(Demo() + "/Locale/english/Catalogs/Install.cat",
                                    {{103, "No DVD: 100%s sure\nBye"}}, tools::CatalogEncoding::Utf16));
    auto r = Start();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(Log()), "[Error] No DVD: 100%s sure\nBye\n");
    EXPECT_FALSE(Drew());
}

TEST_F(InstallationTypes, ADvdInstallationWithoutItsCatalogShowsTheEnglishText) {
    // Lower case here, upper case in the test before: both spellings must select the same type.
    Set("Type", "dvd");
    fs::remove(Demo() + "/Locale/english/Catalogs/Install.cat");
    auto r = Start();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(Log()), "[Error] DVD install type not yet supported:\nApplication aborted...\n");
}

TEST_F(InstallationTypes, ACdInstallationWithAnotherDiscAsksAndEndsWhenCancelled) {
    Set("Type", "CD");
    // The drive exists but holds the second disc's label, so the program must tell discs apart by
    // label and not merely find a drive.
    PseudoCd("disc", "TAMBOATH2");
    auto r = Start();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Comparing the whole log also proves that the question was put once. Its last line shows
    // which folder stands behind the drive letter.
    EXPECT_EQ(e2e::ReadFile(Log()),
              "[Warning] Please insert\nTamber's Oath CD #1\nin your CD player\n\nD:\\ = " + dir_ +
                  "/disc\n");
    EXPECT_FALSE(Drew());
}

TEST_F(InstallationTypes, ACdInstallationWithoutAConfiguredDiscAsksForIt) {
    Set("Type", "CD");
    auto r = Start();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Without a call to PseudoCd there is no registry.ini, so just the start of the question is
    // checked and not the line about the drive.
    EXPECT_NE(e2e::ReadFile(Log()).find("[Warning] Please insert"), std::string::npos);
}

TEST_F(InstallationTypes, ACdInstallationStartsWithItsDiscLabelledInOtherCase) {
    // Both the type and the label below differ in case from the spellings used elsewhere, and
    // neither difference may matter.
    Set("Type", "Cd");
    PseudoCd("disc", "Tamboath1");
    auto r = Start();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(Log())) << e2e::ReadFile(Log());
    EXPECT_TRUE(Drew());
}

TEST_F(InstallationTypes, ACdInstallationWithBigFilesOpensBothArchivesAtStartUp) {
    auto packed = e2e::Run(TBOTOOL_BIN, {"mkdemo", "--bigfile", Demo()});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    // Set comes after the packing tool has worked on the same folder, so the type written here is
    // the one the program reads.
    Set("Type", "CD");
    PseudoCd("disc", "TAMBOATH1");
    std::string error;
    // An archive without entries is enough, since the test needs it to be opened and reads nothing
    // from it.
    ASSERT_TRUE(tools::WriteBfArchive(dir_ + "/disc/TBO_CD.BF", {}, error)) << error;
    auto r = Start();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Drew());

    // Without the disc's archive the mount at start-up fails, before any frame.
    fs::remove(dir_ + "/disc/TBO_CD.BF");
    // The first run left its third frame here, and Drew would take that for a picture of the
    // second run.
    fs::remove_all(dir_ + "/shots");
    r = Start();
    EXPECT_NE(e2e::ReadFile(Log()).find("TBO_CD.BF"), std::string::npos) << r.output;
    EXPECT_FALSE(Drew());
}

// A CD installation with the fast voices asked for, the player pressing Escape at both questions of
// the voice copy (disc 2, then disc 1 again): the first disc's voice files are copied, the mark
// stays 0 and the game starts.
class VoiceCopyRun : public InstallationTypes {
protected:
    void SetUp() override {
        // The base class has to copy the demo first, because Set writes into the INI file of that
        // copy.
        InstallationTypes::SetUp();
        Set("Type", "CD");
    }
    void AskForFastVoices() {
        // Appending keeps the section that PseudoCd wrote. In the other order PseudoCd would wipe
        // this one out.
        std::ofstream(dir_ + "/config/registry.ini", std::ios::app)
            << "[software\\Zarn\\Tamber's Oath\\Options]\n\"FastVoices\"=dword:00000001\n";
    }
    e2e::RunResult RunGivingUp() {
        const std::string input = dir_ + "/escape.input";
        // One press for each question, at frames 30 and 40. Each is released a frame later, so the
        // second arrives as a press of its own.
        std::ofstream(input) << "frame 30\nkey down 0x01\nframe 31\nkey up 0x01\n"
                                "frame 40\nkey down 0x01\nframe 41\nkey up 0x01\n";
        // The copy's questions come before the logo movies; the game's frames after them.
        return e2e::Run(TAMBOATH_BIN, {"--install", Demo(), "--config-dir", dir_ + "/config", "--headless",
                                       "--frames", std::to_string(e2e::kLogoFlips + 60), "--fixed-step", "20",
                                       "--input", input, "--box-log", Log(), "--screenshot", dir_ + "/shots"});
    }
    // Looks for the value 1 as literal text, so a mark of 0 and a mark that was never written both
    // count as not marked.
    bool Marked() const {
        return e2e::ReadFile(dir_ + "/config/registry.ini").find("\"FVInstalled\"=dword:00000001") !=
               std::string::npos;
    }
    // Checks the run's last frame, well past the questions and the movies; the third frame that
    // Drew looks for would not prove that the game was reached.
    bool GameDrew() const {
        char name[32];
        std::snprintf(name, sizeof name, "/shots/frame_%06d.png", e2e::kLogoFlips + 60);
        return fs::exists(dir_ + name);
    }
};

TEST_F(VoiceCopyRun, FromASeparateDiscOnlyItsVoiceFilesAreCopiedByteForByte) {
    PseudoCd("disc", "TAMBOATH1");
    AskForFastVoices();
    const std::string discVoices = dir_ + "/disc/Locale/english/Voices";
    fs::create_directories(discVoices);
    // The length is given because of the zero byte in the middle: 5 + 1 + 5 = 11. Without it the
    // string would end after "hello", and a copy cut short at the zero would go unnoticed.
    std::ofstream(discVoices + "/hello.vdq", std::ios::binary) << std::string("hello\0voice", 11);
    std::ofstream(discVoices + "/notes.txt", std::ios::binary) << "not a voice";
    auto r = RunGivingUp();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string voices = Demo() + "/Locale/english/Voices";
    EXPECT_EQ(e2e::ReadFile(voices + "/hello.vdq"), std::string("hello\0voice", 11));
    EXPECT_FALSE(fs::exists(voices + "/notes.txt"));
    EXPECT_FALSE(Marked()) << "given up at disc 2";
    EXPECT_TRUE(GameDrew());
}

// The pseudo CD over the installation's own folder: the copy copies every voice file onto itself,
// and each keeps its bytes.
TEST_F(VoiceCopyRun, OverTheInstallationsOwnFolderEveryVoiceStaysWhole) {
    // The folder "demo" under dir_ is Demo() itself, so source and target of the copy are the same
    // files.
    PseudoCd("demo", "TAMBOATH1");
    AskForFastVoices();
    const std::string voices = Demo() + "/Locale/english/Voices";
    std::ofstream(voices + "/hello.vdq", std::ios::binary) << "hello voice";
    const std::string copy = e2e::ReadFile(voices + "/copie1.vdq");
    // If the file were empty from the start, the comparison after the run could not show that its
    // bytes were lost.
    ASSERT_FALSE(copy.empty());
    auto r = RunGivingUp();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(voices + "/hello.vdq"), "hello voice");
    EXPECT_EQ(e2e::ReadFile(voices + "/copie1.vdq"), copy);
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(GameDrew());
}

TEST_F(InstallationTypes, AMissingInstallationFolderCannotBeLocated) {
    // Start always names the demo's copy, so this run is spelled out with a folder that the test
    // never creates.
    auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir_ + "/missing", "--config-dir", dir_ + "/config",
                                     "--headless", "--frames", "3", "--box-log", Log()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(e2e::ReadFile(Log()), "[Error] Could not locate game installation:\nApplication aborted...\n");
}

// Without --install the program's own folder is the installation: the build folder holds none,
// which the program says in plain words before the engine's message about the first file missing.
TEST_F(InstallationTypes, WithoutInstallOnAFolderWithoutOneThePlainReasonComesFirst) {
    auto r = e2e::Run(TAMBOATH_BIN, {"--config-dir", dir_ + "/config", "--headless", "--frames", "30",
                                     "--box-log", Log()});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const std::string folder = fs::path(TAMBOATH_BIN).parent_path().string();
    const std::string line =
        "tamboath: " + folder + " holds no installation (no System/TAMBOATH.INI); name one with --install DIR\n";
    // Searching backwards from position 0 can match only at the very start, so this demands that
    // the output begins with the line, not merely that it contains it.
    EXPECT_EQ(r.output.rfind(line, 0), 0u) << r.output;
    EXPECT_NE(e2e::ReadFile(Log()).find("[Error]"), std::string::npos) << "the engine's own message follows";
}

} // namespace
