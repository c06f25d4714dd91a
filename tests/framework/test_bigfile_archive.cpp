/*
 * Tests how an archive is loaded, searched, read and refused. Archives are built as byte strings,
 * by hand or with the writer in tools; Load puts one in a temporary folder and opens it, and
 * OpenEntry and ReadN then work on its handles. The writer is checked byte for byte against the
 * hand-made example, which anchors the tests that use the writer. Several damage cases patch that
 * example at fixed offsets, so a change to its layout means changing those offsets too.
 */
#include "framework/bf_archive.h"
#include "host/message_box.h"
#include "test_bigfile_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bftest::Archive;
using bftest::TempDir;

// Layout by offset: identification at 0, four header numbers from 16, data at 32, table at 42. The
// table has the root's entry count at 42, then a name length at 46, the name at 50, flags at 55 (1
// folder, 2 file) and the folder's own count at 59. Its file entry starts at 63, with flags at 72,
// size at 76 and data offset at 84.
std::string ExampleBytes() {
    std::string b = std::string("ZarnBF - 2.01.0") + '\x1A';
    auto u32 = [&](uint32_t v) {
        // Low byte first whatever the host's order: 42 becomes 2A 00 00 00.
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(1);  // directories
    u32(1);  // files
    u32(42); // table of contents
    u32(32); // data base
    b += "0123456789";
    u32(1);
    u32(5);
    b += "Sound";
    u32(1);
    u32(1);
    u32(5);
    b += "a.wav";
    u32(2);
    u32(10);
    u32(0);
    u32(0);
    return b;
}

TEST(BigFileFormat, TheWriterProducesTheExampleArchiveByteForByte) {
    std::string expected = ExampleBytes();
    ASSERT_EQ(expected.size(), 88u);
    EXPECT_EQ(Archive({{"Sound\\a.wav", "0123456789"}}), expected);

    TempDir dir;
    dir.Put("in/Sound/a.wav", "0123456789");
    std::string error;
    ASSERT_TRUE(tools::PackBfFolder(dir.Path() + "/in", dir.Path() + "/out.bf", error)) << error;
    EXPECT_EQ(bftest::ReadAll(dir.Path() + "/out.bf"), expected);
}

class BigFileArchive : public ::testing::Test {
protected:
    // Writes the bytes as an archive file and opens it.
    bool Load(const std::string &bytes, int32_t handles = 256) {
        path_ = dir_.Put("test.bf", bytes);
        archive_ = std::make_unique<CBfArchive>(handles);
        archive_->Init(kBfVersion);
        return archive_->Open(path_.c_str());
    }
    int32_t OpenEntry(const char *name) {
        int32_t h = -1;
        return archive_->OpenFile(name, &h, kBfBinary) ? h : -1;
    }
    // Gives only the bytes delivered, so a short read at the end can be told from a failed one,
    // which gives "<failed>".
    std::string ReadN(int32_t h, uint32_t n) {
        std::string out(n, '\0');
        uint32_t got = 0;
        if (!archive_->Read(h, out.data(), n, &got))
            return "<failed>";
        out.resize(got);
        return out;
    }

    TempDir dir_;
    std::string path_;
    std::unique_ptr<CBfArchive> archive_;
};

TEST_F(BigFileArchive, NamesAreFoundIgnoringCaseWithEitherSeparator) {
    ASSERT_TRUE(Load(ExampleBytes()));
    // Case, the kind of separator, leading or doubled separators and a drive prefix make no
    // difference.
    for (const char *name : {"Sound\\a.wav", "SOUND\\A.WAV", "sound/a.wav", "\\Sound\\a.wav", "/sound//a.wav",
                             "C:\\Sound\\a.wav"}) {
        int32_t h = OpenEntry(name);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(ReadN(h, 10), "0123456789") << name;
        EXPECT_TRUE(archive_->CloseFile(h));
    }
    // Neither a file's bare name, looked up from another folder, nor a folder's name opens as a
    // file.
    EXPECT_EQ(OpenEntry("a.wav"), -1);
    EXPECT_EQ(OpenEntry("Sound"), -1);
    EXPECT_EQ(OpenEntry("Sound\\b.wav"), -1);
    EXPECT_EQ(archive_->GetCurrentDir(), archive_->GetRootDir());
}

TEST_F(BigFileArchive, AReadPastTheEndStopsAtItAndSetsEndReached) {
    ASSERT_TRUE(Load(ExampleBytes()));
    int32_t h = OpenEntry("Sound\\a.wav");
    // From 6 only 4 of the 10 bytes asked for exist, so the read succeeds short and stops at 10.
    ASSERT_TRUE(archive_->Seek(h, 6, 0));
    EXPECT_EQ(ReadN(h, 10), "6789");
    EXPECT_TRUE(archive_->Eof(h));
    EXPECT_EQ(archive_->Tell(h), 10);
    EXPECT_EQ(ReadN(h, 1), "");
}

TEST_F(BigFileArchive, ReadingAnEntryToItsLastByteDoesNotSetEndReached) {
    // The second entry lies after the first in the data area, so its end and position must be
    // compared in the same frame.
    ASSERT_TRUE(Load(Archive({{"one", "abcdef"}, {"two", "0123456789"}})));
    int32_t h = OpenEntry("two");
    EXPECT_EQ(ReadN(h, 10), "0123456789");
    // Position 10 is the end, yet the flag stays clear: it takes a read that asks for more than is
    // left, as in the test above.
    EXPECT_FALSE(archive_->Eof(h));
    ASSERT_TRUE(archive_->Seek(h, 0, 2));
    EXPECT_EQ(archive_->Tell(h), 10);
}

TEST_F(BigFileArchive, SeeksStayInsideTheEntry) {
    ASSERT_TRUE(Load(Archive({{"one", "abcdef"}, {"two", "0123456789"}})));
    int32_t h = OpenEntry("two");
    EXPECT_TRUE(archive_->Seek(h, 10, 0));
    // Position 10, just after the last byte, is allowed; 11 is refused and leaves the position
    // alone.
    EXPECT_FALSE(archive_->Seek(h, 11, 0));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_SEEK);
    EXPECT_EQ(archive_->Tell(h), 10);
    EXPECT_FALSE(archive_->Seek(h, -1, 0));
    EXPECT_TRUE(archive_->Seek(h, -3, 2)); // from the end the offset is added, as for disk files
    EXPECT_EQ(archive_->Tell(h), 7);
    EXPECT_EQ(ReadN(h, 3), "789");
    EXPECT_FALSE(archive_->Seek(h, 1, 2));
    // The refused seek left the position at 10, so -2 from there gives 8.
    EXPECT_TRUE(archive_->Seek(h, -2, 1));
    EXPECT_EQ(ReadN(h, 1), "8");
    EXPECT_TRUE(archive_->Seek(h, 5, 9)); // another origin goes to the start
    EXPECT_EQ(archive_->Tell(h), 0);
}

TEST_F(BigFileArchive, EachHandleKeepsItsOwnPosition) {
    ASSERT_TRUE(Load(Archive({{"one", "abcdef"}, {"two", "0123456789"}})));
    int32_t a = OpenEntry("one");
    int32_t b = OpenEntry("two");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(ReadN(a, 2), "ab");
    EXPECT_EQ(ReadN(b, 2), "01");
    EXPECT_EQ(ReadN(a, 2), "cd");
    // Reads made straight on the archive file do not mislead the library.
    char c;
    // Leaves the shared file position at 1; the next read through b must still start at that
    // handle's own position, 2.
    archive_->GetArchiveFile().Seek(0, host::File::kBegin);
    archive_->GetArchiveFile().Read(&c, 1);
    EXPECT_EQ(ReadN(b, 2), "23");
    EXPECT_TRUE(archive_->CloseFile(a));
    EXPECT_EQ(OpenEntry("two"), 0); // the lowest free handle
}

TEST_F(BigFileArchive, HandlesRunOut) {
    ASSERT_TRUE(Load(ExampleBytes(), 2));
    EXPECT_GE(OpenEntry("Sound\\a.wav"), 0);
    EXPECT_GE(OpenEntry("Sound\\a.wav"), 0);
    EXPECT_EQ(OpenEntry("Sound\\a.wav"), -1);
}

TEST_F(BigFileArchive, HandlesThatAreNotOpenAreRefused) {
    ASSERT_TRUE(Load(ExampleBytes()));
    uint32_t got = 0;
    char buf[4];
    // Handle 3 is in range but not open; -1 and 300 lie outside the 256 handles.
    EXPECT_FALSE(archive_->Read(3, buf, 4, &got));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_NULL_ARG);
    EXPECT_FALSE(archive_->Read(-1, buf, 4, &got));
    EXPECT_FALSE(archive_->Seek(300, 0, 0));
    EXPECT_FALSE(archive_->CloseFile(0));
    EXPECT_EQ(archive_->Tell(7), -1);
    int32_t h = OpenEntry("Sound\\a.wav");
    EXPECT_FALSE(archive_->Read(h, buf, 4, nullptr));
    EXPECT_EQ(archive_->GetErrorDetail(), 4);
    EXPECT_FALSE(archive_->Write(h, "x", 1));
}

TEST_F(BigFileArchive, EachFolderIsSortedWhateverTheTableOrder) {
    ASSERT_TRUE(Load(Archive({{"b", "1"}, {"A", "2"}, {"_x", "3"}, {"c\\d", "4"}})));
    std::vector<std::string> names;
    BfEnumeration e;
    for (bool more = archive_->EnumFirst(e); more; more = archive_->EnumNext(e))
        names.push_back(e.entry->name);
    // '_' is 0x5F, below 'a' (0x61) but above 'A' (0x41), so folding to upper case would put it
    // last.
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "b", "c"})); // '_' sorts before letters folded low
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_NO_MORE);
    // The counts cover the whole archive, d inside c included but not the root, while the
    // enumeration stays in one folder.
    EXPECT_EQ(archive_->GetFileCount(), 4u);
    EXPECT_EQ(archive_->GetDirectoryCount(), 1u);
}

TEST_F(BigFileArchive, AFileAndAFolderMayShareAName) {
    std::vector<tools::BfNode> root(2);
    root[0].name = "same";
    root[0].data = "file";
    root[1].name = "SAME";
    root[1].directory = true;
    root[1].children.resize(1);
    root[1].children[0].name = "inner";
    root[1].children[0].data = "in";
    ASSERT_TRUE(Load(tools::BuildBfArchive(root)));
    // The last part of a path is looked up as a file and the parts before it as folders, so the
    // two names do not clash.
    EXPECT_EQ(ReadN(OpenEntry("same"), 4), "file");
    EXPECT_EQ(ReadN(OpenEntry("same\\inner"), 2), "in");
}

TEST_F(BigFileArchive, DuplicateNamesInOneFolderAreRefused) {
    EXPECT_FALSE(Load(Archive({{"dir\\a.txt", "1"}, {"dir\\A.TXT", "2"}})));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_READ);
    EXPECT_FALSE(archive_->IsOpen());
}

TEST_F(BigFileArchive, TheIdentificationIsCheckedOnItsFirstSixLettersAndByte15) {
    std::string bytes = ExampleBytes();
    bytes.replace(0, 6, "zarnbf");
    // Byte 8 is a blank in the version text, which is not compared.
    bytes[8] = '9';
    EXPECT_TRUE(Load(bytes));
    bytes[15] = 0x1B;
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_NOT_ARCHIVE);
    EXPECT_FALSE(archive_->IsOpen());
    bytes = ExampleBytes();
    bytes[3] = 'x';
    EXPECT_FALSE(Load(bytes));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_NOT_ARCHIVE);
}

TEST_F(BigFileArchive, AMissingFileCannotBeOpened) {
    archive_ = std::make_unique<CBfArchive>(256);
    archive_->Init(kBfVersion);
    EXPECT_FALSE(archive_->Open((dir_.Path() + "/none.bf").c_str()));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_OPEN);
    EXPECT_FALSE(archive_->IsOpen());
}

TEST_F(BigFileArchive, OpeningTheOpenPathAgainInOtherCaseKeepsTheLoadedArchive) {
    ASSERT_TRUE(Load(ExampleBytes()));
    std::string upper = path_;
    upper.replace(upper.size() - 7, 7, "TEST.BF");
    // With the file gone a fresh open would fail, so success shows that the path was matched
    // without regard to case.
    std::filesystem::remove(path_);
    EXPECT_TRUE(archive_->Open(upper.c_str()));
    EXPECT_EQ(ReadN(OpenEntry("Sound\\a.wav"), 3), "012");
}

TEST_F(BigFileArchive, TheDirectoryStackHolds256) {
    ASSERT_TRUE(Load(ExampleBytes()));
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(archive_->PushDir()) << i;
    EXPECT_FALSE(archive_->PushDir());
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_STACK_FULL);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(archive_->PopDir());
    EXPECT_FALSE(archive_->PopDir());
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_STACK_EMPTY);
    EXPECT_FALSE(archive_->RestoreDir());
}

TEST_F(BigFileArchive, ChangeDirPathMovesOnlyWhenEveryPartExists) {
    ASSERT_TRUE(Load(Archive({{"a\\b\\f", "1"}})));
    EXPECT_TRUE(archive_->ChangeDirPath("A\\B"));
    BfDirectory *b = archive_->GetCurrentDir();
    EXPECT_FALSE(archive_->ChangeDirPath("x"));
    EXPECT_EQ(archive_->GetCurrentDir(), b);
    // A leading separator starts from the root; without it the search would start in the current
    // folder, here b.
    EXPECT_TRUE(archive_->ChangeDirPath("/a"));
    EXPECT_EQ(archive_->GetCurrentDir()->entries[0].name, "b");
    // An empty path succeeds and stays in a, which is why b is then found from there.
    EXPECT_TRUE(archive_->ChangeDirPath(""));
    EXPECT_TRUE(archive_->ChangeDirPath("b"));
    EXPECT_EQ(archive_->GetCurrentDir(), b);
    EXPECT_NE(archive_->FindFile("F"), nullptr);
}

TEST(BigFileLibrary, AnotherVersionIsWarnedAboutAndAccepted) {
    TempDir dir;
    std::string log = dir.Path() + "/boxes.log";
    host::SetBoxLog(log);
    CBfArchive archive(4);
    // The version mismatch raises a message box, captured here as text in the log file, and Init
    // still succeeds.
    EXPECT_TRUE(archive.Init(2051));
    host::SetBoxLog("");
    EXPECT_EQ(bftest::ReadAll(log),
              "[WARNING...] ZARNBF.H reports to be at version 2052\nand LIBRARY indicates "
              "version 2051.\nCheck out for updated library\nat technical direction "
              "offices.\n");
    EXPECT_STREQ(archive.GetBanner(), "Zarn BigFile Library Version 2.05.2");
}

// Damaged tables of contents: each gives an error, never a crash or a huge allocation.
struct Damage {
    const char *name;
    std::string (*make)();
    // The value GetErrorDetail must give, since every damage case shares BF_ERR_READ.
    int32_t detail;
};

std::string Truncated() {
    // The full table ends at 88, so this loses the last two numbers of the a.wav entry.
    return ExampleBytes().substr(0, 80);
}
std::string HugeCount() {
    std::string b = ExampleBytes();
    // The root's entry count, raised from 1 to far more than 88 bytes can hold.
    bftest::PutU32(b, 42, 0x7FFFFFFF);
    return b;
}
std::string HugeNameLength() {
    std::string b = ExampleBytes();
    // A 32-bit sum would wrap: 50 + 0xFFFFFFF0 gives 34, which looks as if it were inside the
    // file.
    bftest::PutU32(b, 46, 0xFFFFFFF0);
    return b;
}
std::string BadFlags() {
    std::string b = ExampleBytes();
    // 3 combines the folder and file values, so the entry is not plainly either.
    bftest::PutU32(b, 55, 3);
    return b;
}
std::string RecordPastTheFile() {
    std::string b = ExampleBytes();
    // The data would start at 32 + 50 = 82, inside the 88 bytes, but its 10 bytes would end at 92.
    bftest::PutU32(b, 84, 50); // offset
    return b;
}
std::string TablePastTheFile() {
    std::string b = ExampleBytes();
    bftest::PutU32(b, 24, 4000);
    return b;
}
std::string ShortHeader() {
    return ExampleBytes().substr(0, 20);
}
std::string DeepNesting() {
    tools::BfNode node;
    node.name = "f";
    node.data = "x";
    // Wraps the file from the inside out in 300 folders. The writer makes a well-formed table, so
    // it is the depth that is refused. Moving the node avoids copying the whole chain on each
    // turn.
    for (int i = 0; i < 300; ++i) {
        tools::BfNode folder;
        folder.name = "d";
        folder.directory = true;
        folder.children.push_back(std::move(node));
        node = std::move(folder);
    }
    return tools::BuildBfArchive({node});
}

class DamagedArchive : public BigFileArchive, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedArchive, IsRefusedWithAReadError) {
    EXPECT_FALSE(Load(GetParam().make()));
    EXPECT_EQ(archive_->GetLastError(), BF_ERR_READ);
    EXPECT_EQ(archive_->GetErrorDetail(), GetParam().detail);
    EXPECT_FALSE(archive_->IsOpen());
    // A lookup after a refused load must fail, not use a half-read table.
    EXPECT_EQ(OpenEntry("Sound\\a.wav"), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedArchive,
    ::testing::Values(Damage{"Truncated", &Truncated, 5}, Damage{"HugeCount", &HugeCount, 1},
                      Damage{"HugeNameLength", &HugeNameLength, 2}, Damage{"BadFlags", &BadFlags, 4},
                      Damage{"RecordPastTheFile", &RecordPastTheFile, 5},
                      Damage{"TablePastTheFile", &TablePastTheFile, 1},
                      Damage{"ShortHeader", &ShortHeader, 1}, Damage{"DeepNesting", &DeepNesting, 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
