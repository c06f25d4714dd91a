// A damaged archive header or table is refused when the archive is opened, never taken as it is
// (which read every entry shifted, or loaded names no path can open): by the library, by the game's
// channel and by `tbotool bf`, each naming the archive by its path on this machine with forward
// slashes only.
#include "framework/bf_archive.h"
#include "framework/bigfile.h"
#include "test_bigfile_util.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using bftest::PutU32;

std::string Whole() {
    return bftest::Archive({{"Sound\\a.wav", "0123456789"}, {"top.txt", "top"}});
}

// The file record of top.txt: its size, the reserved value, its offset.
size_t TopRecord(const std::string &bytes) {
    return bytes.rfind("top.txt") + 7 + 4;
}

// The table's name (once in the fixture) with one byte replaced.
void PutNameByte(std::string &bytes, const char *name, size_t at, char byte) {
    bytes[bytes.find(name) + at] = byte;
}

struct HeaderDamage {
    const char *name;
    void (*damage)(std::string &bytes);
    int32_t detail;
};

const HeaderDamage kDamages[] = {
    {"DataBaseZero", [](std::string &b) { PutU32(b, 28, 0); }, 1},
    {"DataBaseAfterTheHeader", [](std::string &b) { PutU32(b, 28, 64); }, 1},
    {"DataBasePastTheEnd", [](std::string &b) { PutU32(b, 28, uint32_t(b.size() + 100)); }, 1},
    {"TableInsideTheHeader", [](std::string &b) { PutU32(b, 24, 16); }, 1},
    {"TablePastTheEnd", [](std::string &b) { PutU32(b, 24, uint32_t(b.size() + 4)); }, 1},
    {"TableCutShort", [](std::string &b) { b.resize(b.size() - 6); }, 5},
    {"EntryOffsetPastTheEnd", [](std::string &b) { PutU32(b, TopRecord(b) + 8, uint32_t(b.size())); }, 5},
    {"EntrySizePastTheEnd", [](std::string &b) { PutU32(b, TopRecord(b), uint32_t(b.size())); }, 5},
    // Names no path reaches: "top\0txt" was listed as "top" and opened by no name.
    {"ANameHoldingANul", [](std::string &b) { PutNameByte(b, "top.txt", 3, '\0'); }, 3},
    {"ANameHoldingASlash", [](std::string &b) { PutNameByte(b, "top.txt", 3, '/'); }, 3},
    {"ANameHoldingABackslash", [](std::string &b) { PutNameByte(b, "top.txt", 3, '\\'); }, 3},
    {"ANameInAFolderHoldingANul", [](std::string &b) { PutNameByte(b, "a.wav", 1, '\0'); }, 3},
    {"AFolderNameHoldingASlash", [](std::string &b) { PutNameByte(b, "Sound", 2, '/'); }, 3},
    {"AFolderNameEndingWithABackslash", [](std::string &b) { PutNameByte(b, "Sound", 4, '\\'); }, 3},
};

void PrintTo(const HeaderDamage &d, std::ostream *out) {
    *out << d.name;
}

class DamagedArchiveHeader : public ::testing::TestWithParam<HeaderDamage> {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.Path() + "/bad");
        // On disk: DIR/bad/TBO_DD.BF. The game names it from its data root, "DIR/bad\".
        path_ = dir_.Path() + "/bad/TBO_DD.BF";
        enginePath_ = dir_.Path() + "/bad\\TBO_DD.BF";
        std::string bytes = Whole();
        ASSERT_EQ(bytes.rfind("top.txt"), bytes.find("top.txt"));
        GetParam().damage(bytes);
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    bftest::TempDir dir_;
    std::string path_;
    std::string enginePath_;
};

TEST(ArchiveHeader, TheUndamagedFixtureOpens) {
    bftest::TempDir dir;
    const std::string path = dir.Path() + "/TBO_DD.BF";
    std::ofstream(path, std::ios::binary) << Whole();
    CBfArchive archive(4);
    archive.Init(kBfVersion);
    ASSERT_TRUE(archive.Open(path.c_str()));
    EXPECT_NE(archive.FindFile("top.txt"), nullptr);
}

// Only a separator or a NUL makes a name unreachable: "..", a name like any other to the table,
// opens by that name.
TEST(ArchiveTable, ANameOfTwoDotsIsOnlyAName) {
    bftest::TempDir dir;
    const std::string path = dir.Path() + "/TBO_DD.BF";
    std::ofstream(path, std::ios::binary) << bftest::Archive({{"..", "dots"}, {"Sound\\..", "deeper"}});
    CBfArchive archive(4);
    archive.Init(kBfVersion);
    ASSERT_TRUE(archive.Open(path.c_str()));
    const auto list = test_support::CaptureCommand(&tools::RunBf, {"list", path});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "..\t4\nSound\\..\t6\n");
    for (const auto &[name, data] :
         {std::pair<std::string, std::string>{"..", "dots"}, {"Sound\\..", "deeper"}}) {
        const auto cat = test_support::CaptureCommand(&tools::RunBf, {"cat", path, name});
        EXPECT_EQ(cat.code, 0) << cat.err;
        EXPECT_EQ(cat.out, data);
    }
}

TEST_P(DamagedArchiveHeader, IsRefusedByTheLibrary) {
    CBfArchive archive(4);
    archive.Init(kBfVersion);
    EXPECT_FALSE(archive.Open(path_.c_str()));
    EXPECT_EQ(archive.GetLastError(), BF_ERR_READ);
    EXPECT_EQ(archive.GetErrorDetail(), GetParam().detail);
    EXPECT_FALSE(archive.IsOpen());
}

TEST_P(DamagedArchiveHeader, IsRefusedByTheGameNamingTheArchive) {
    try {
        CBigFile::CChannel channel(enginePath_.c_str(), 0);
        FAIL() << "opened";
    } catch (const std::domain_error &e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(path_ + ": " + BfErrorText(BF_ERR_READ)), std::string::npos) << text;
        EXPECT_EQ(text.find('\\'), std::string::npos) << text;
    }
}

TEST_P(DamagedArchiveHeader, IsRefusedByTbotoolNamingTheArchive) {
    for (const std::string &given : {path_, enginePath_}) {
        const auto list = test_support::CaptureCommand(&tools::RunBf, {"list", given});
        EXPECT_EQ(list.code, 1) << given;
        EXPECT_EQ(list.out, "");
        EXPECT_EQ(list.err.rfind("tbotool bf: " + path_ + ": " + BfErrorText(BF_ERR_READ), 0), 0u)
            << list.err;
        const auto cat = test_support::CaptureCommand(&tools::RunBf, {"cat", given, "top.txt"});
        EXPECT_EQ(cat.code, 1) << given;
        EXPECT_EQ(cat.out, "");
        EXPECT_NE(cat.err.find(path_), std::string::npos) << cat.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedArchiveHeader, ::testing::ValuesIn(kDamages),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
