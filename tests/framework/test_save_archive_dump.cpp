// tbotool save dump: the header as number lines, then the sections as the file indents them.
#include "framework/data_roots.h"
#include "framework/save_archive.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test its own data root with a profile folder for user 2. The tests write real saves
// there with the archive writer and run the dump command on them.
class SaveDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("tbo_dump_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(root_ / "USER02");
        // Data roots are global state, so roots left by earlier tests are dropped first; otherwise
        // a save might be looked up or written elsewhere.
        ClearDataRoots();
        ASSERT_TRUE(AddDataRoot((root_.string() + "/").c_str()));
        // The writer puts these globals into the header, which is where the expected "VERSION 4"
        // and "REVISION 54" come from.
        SaveVersion = 4;
        SaveRevision = 54;
    }
    void TearDown() override {
        ClearDataRoots();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs the command in this process and returns its exit code. Both captures end before
    // returning, so a test can call this repeatedly, and err can serve as the failure message.
    int Run(const std::string &file, std::string &out, std::string &err) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int code = tools::RunSave({"dump", file});
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    fs::path root_;
};

TEST_F(SaveDumpTest, PrintsHeaderNumbersThenSectionsKeysAndObjectsAsIndented) {
    CMipSurface picture;
    CPixelFormat format;
    picture.Create(4, 3, format.SetFromCode(138));
    // With an empty folder prefix the save lands directly in the root's USER02. Slot 9 and side
    // 'P' give the file name G09P.SAV.
    ASSERT_TRUE(CreateSaveArchive("", 2, 9, 'P', picture, false));
    SaveWriteSection("Int");
    SaveWriteUInt("Quest", 3);
    SaveBeginObject();
    // The trailing blanks belong to the key as written; the dump must show them unchanged before
    // the two tabs.
    SaveWriteString("Class    ", "GCamera");
    SaveBeginObject();
    SaveWriteBool("On", true);
    SaveEndObject();
    SaveEndObject();
    SaveWriteSection("Eng");
    ASSERT_TRUE(CloseSaveArchive());

    std::string out, err;
    ASSERT_EQ(Run((root_ / "USER02" / "G09P.SAV").string(), out, err), 0) << err;
    // The time depends on the clock, so the line is checked for its seven numbers only and then
    // pasted into the expected text. The rest can still be compared exactly.
    std::smatch utc;
    ASSERT_TRUE(std::regex_search(out, utc, std::regex("UTC( \\d+){7}\n")));
    EXPECT_EQ(out, "VERSION 4\nREVISION 54\nUSER 2\nSLOT 9\n" + utc.str() +
                       "[Int]\n"
                       "    Quest\t\t3\n"
                       "    {\n"
                       "        Class    \t\t\"GCamera\"\n"
                       "        {\n"
                       "            On\t\ttrue\n"
                       "        }\n"
                       "    }\n"
                       "[Eng]\n");
}

// A save cut short prints what it holds, then names the damage with exit code 1.
struct CutSave {
    const char *name;
    const char *tail; // the text that ends the file after the section, in place of the whole end
    const char *damage;
};

class SaveDumpCut : public SaveDumpTest, public ::testing::WithParamInterface<CutSave> {};

// Starts from a real save, keeps everything before "[Int]" and puts the case's tail in place of
// the rest. The header thus stays valid and the only damage is the one under test.
TEST_P(SaveDumpCut, NamesTheDamageAndExitsWithCodeOne) {
    CMipSurface picture;
    CPixelFormat format;
    picture.Create(4, 3, format.SetFromCode(138));
    ASSERT_TRUE(CreateSaveArchive("", 2, 5, 'P', picture, false));
    SaveWriteSection("Int");
    SaveWriteUInt("Quest", 3);
    ASSERT_TRUE(CloseSaveArchive());
    const fs::path file = root_ / "USER02" / "G05P.SAV";
    std::string text;
    {
        // The inner block closes the reading stream before the same file is opened again for
        // truncation.
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t section = text.find("[Int]");
    ASSERT_NE(section, std::string::npos);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, section) << GetParam().tail;
    std::string out, err;
    EXPECT_EQ(Run(file.string(), out, err), 1);
    EXPECT_NE(out.find("[Int]\n"), std::string::npos) << "what could be read is shown:\n" << out;
    EXPECT_EQ(err, "tbotool save: " + file.string() + " is damaged: " + GetParam().damage + "\n");
}

// The first tail has one opening brace and no closing one. The second lacks the line end after its
// last value, and the third closes a block at depth zero.
INSTANTIATE_TEST_SUITE_P(
    Cuts, SaveDumpCut,
    ::testing::Values(CutSave{"ObjectStillOpen", "[Int]\r\n    {\r\n    Quest\t\t3\r\n",
                              "an object is still open at the end"},
                      CutSave{"LastLineCut", "[Int]\r\n    Quest\t\t3", "the last line is cut"},
                      CutSave{"ClosedNeverOpened", "[Int]\r\n    }\r\n",
                              "an object is closed that was never opened"}),
    [](const auto &info) { return std::string(info.param.name); });

// A header section alone doesn't make a save: the magic line is missing from the start. A path
// that doesn't exist gives the same exit code.
TEST_F(SaveDumpTest, FileThatIsNotASaveArchiveExitsWithCodeOne) {
    std::ofstream(root_ / "other.txt") << "[HEAD]\r\nVERSION\t4\r\n";
    std::string out, err;
    EXPECT_EQ(Run((root_ / "other.txt").string(), out, err), 1);
    EXPECT_NE(err.find("not a save archive"), std::string::npos);
    EXPECT_EQ(Run((root_ / "missing.SAV").string(), out, err), 1);
}

} // namespace
