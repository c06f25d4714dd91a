/*
 * Runs the `bf` command inside the test process and checks its exit code, output and error text.
 * The fixture builds a small input tree in a fresh temporary folder, but leaves the archive path
 * without a file, so a test that lists or prints entries has to pack first. The codes told apart
 * are 0 for success, 1 for a failed operation, 2 for an entry not found and 64 for bad arguments.
 */
#include "tools/bf_writer.h"
#include "tools/commands.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;

class BfCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ =
            fs::temp_directory_path() / ("tbo_bfcmd_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        Put("in/Sound/a.wav", "0123456789");
        // The length is given because a string built from the bare literal would end at its
        // leading zero byte and be empty.
        Put("in/Sound/b.wav", std::string("\0\x01\xFF", 3));
        Put("in/top.txt", "top");
        Put("in/Empty/.keep", "");
        archive_ = (root_ / "out.bf").string();
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is not thrown out of the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void Put(const std::string &name, const std::string &bytes) {
        fs::create_directories((root_ / name).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a command reads it.
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    using Output = test_support::CommandOutput;
    Output Run(const std::vector<std::string> &args) { return test_support::CaptureCommand(&tools::RunBf, args); }
    fs::path root_;
    std::string archive_;
};

TEST_F(BfCommand, PackThenListShowsEveryFileWithItsSize) {
    ASSERT_EQ(Run({"pack", (root_ / "in").string(), archive_}).code, 0);
    Output list = Run({"list", archive_});
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out, "Empty\\.keep\t0\nSound\\a.wav\t10\nSound\\b.wav\t3\ntop.txt\t3\n");
}

TEST_F(BfCommand, CatPrintsTheEntryMatchedAsTheEngineMatchesIt) {
    ASSERT_EQ(Run({"pack", (root_ / "in").string(), archive_}).code, 0);
    Output cat = Run({"cat", archive_, "SOUND\\A.WAV"});
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, "0123456789");
    // Both the letter case and the slash differ from the listed `Sound\b.wav`.
    cat = Run({"cat", archive_, "sound/b.wav"});
    EXPECT_EQ(cat.out, std::string("\0\x01\xFF", 3));
}

TEST_F(BfCommand, CatOfAMissingEntryExitsWith2) {
    ASSERT_EQ(Run({"pack", (root_ / "in").string(), archive_}).code, 0);
    Output cat = Run({"cat", archive_, "Sound\\c.wav"});
    EXPECT_EQ(cat.code, 2);
    EXPECT_EQ(cat.out, "");
    EXPECT_NE(cat.err.find("Sound\\c.wav"), std::string::npos);
}

// The archive would hold "Sound\\a.wav" as one name, which its reader refuses.
TEST_F(BfCommand, PackRefusesANameHoldingABackslash) {
    // Where a backslash is an ordinary name character, this makes one file directly under `in`,
    // beside the folder `Sound`.
    Put("in/Sound\\a.wav", "0123456789");
    const Output pack = Run({"pack", (root_ / "in").string(), archive_});
    EXPECT_EQ(pack.code, 1);
    EXPECT_NE(pack.err.find((root_ / "in" / "Sound\\a.wav").string()), std::string::npos) << pack.err;
    EXPECT_FALSE(fs::exists(archive_));
}

TEST_F(BfCommand, BadArgumentsAndBadArchivesAreRefused) {
    EXPECT_EQ(Run({}).code, 64);
    EXPECT_EQ(Run({"unpack", "x"}).code, 64);
    EXPECT_EQ(Run({"list"}).code, 64);
    Output missing = Run({"list", (root_ / "none.bf").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos);
    Put("junk.bf", "not an archive at all, not at all");
    // An unreadable archive gives 1, not the 2 of a missing entry.
    EXPECT_EQ(Run({"cat", (root_ / "junk.bf").string(), "x"}).code, 1);
    EXPECT_EQ(Run({"pack", (root_ / "nothing").string(), archive_}).code, 1);
}

} // namespace
