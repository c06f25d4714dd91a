/*
 * Checks how a file name is resolved, through an ordered list of at most two data roots, to a
 * loose disk file or to an entry of a root's archive. The mode and the root list are global, so
 * the fixture resets both before and after a test. The fixture's files carry text that names their
 * source, which lets a read prove where it was served from. Roots are added first and the archives
 * mounted afterwards with SetBigFileMode(true). The last test drops the fixture and reads one
 * archive from several threads.
 */
#include "framework/datafile.h"
#include "test_bigfile_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using bftest::Archive;
using bftest::TempDir;

// Two roots, hd/ and cd/, each with an archive and a few loose files.
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode goes off before the roots are cleared, so no channel stays mounted on a root
        // that is being removed.
        SetBigFileMode(false);
        ClearDataRoots();
        // both.txt exists in four places with four different texts, so the text read back
        // identifies the archive or folder that was chosen.
        dir_.Put("hd/TBO_DD.BF", Archive({{"Sound\\a.wav", "0123456789"}, {"both.txt", "from-dd"}}));
        dir_.Put("cd/tbo_cd.bf", Archive({{"both.txt", "from-cd"}, {"Movies\\only_cd.vkm", "cd-movie"}}));
        dir_.Put("hd/loose.txt", "loose-hd");
        dir_.Put("hd/both.txt", "disk-hd");
        dir_.Put("cd/both.txt", "disk-cd");
        dir_.Put("cd/cdonly.txt", "disk-cd-only");
        dir_.Put("hd/players/keep", "");
        // The order of these two calls fixes the numbers: hd becomes root 0 and is searched before
        // cd, root 1.
        ASSERT_TRUE(AddDataRoot(Root("hd").c_str()));
        ASSERT_TRUE(AddDataRoot(Root("cd").c_str()));
    }
    void TearDown() override {
        SetBigFileMode(false);
        ClearDataRoots();
    }
    std::string Root(const std::string &name) { return dir_.Path() + "\\" + name + "\\"; }
    // Sizes the buffer from GetSize and fills it with one ReadToEnd, so the result holds the exact
    // bytes. A failed open returns the marker text "<missing>" and leaves *root untouched, so a
    // caller's earlier root number stays in place.
    std::string ReadWhole(const char *name, bool forceDisk = false, int32_t *root = nullptr) {
        CDataFile f;
        if (!f.Open(name, DF_READ | DF_SHARE_DENY_WRITE, forceDisk))
            return "<missing>";
        uint32_t size = 0;
        EXPECT_TRUE(f.GetSize(&size));
        std::string out(size, '\0');
        EXPECT_TRUE(f.ReadToEnd(out.data()));
        if (root)
            *root = f.GetRoot();
        return out;
    }
    TempDir dir_;
};

// both.txt lies under both roots and root 0 answers. CDONLY.TXT is missing from root 0, so the
// search goes on to root 1, where it matches cdonly.txt whatever the case. The sound exists only
// inside an archive and is not seen in this mode.
TEST_F(DataFiles, OutsideBigFileModeTheRootFoldersAreSearchedInOrder) {
    int32_t root = -1;
    EXPECT_EQ(ReadWhole("both.txt", false, &root), "disk-hd");
    EXPECT_EQ(root, 0);
    EXPECT_EQ(ReadWhole("CDONLY.TXT", false, &root), "disk-cd-only");
    EXPECT_EQ(root, 1);
    EXPECT_EQ(ReadWhole("Sound\\a.wav"), "<missing>");
}

// The same order applies to archives: the entry of root 0 hides the one of root 1, and a name
// absent from the first archive falls through to the second. The loose both.txt files do not take
// part.
TEST_F(DataFiles, TheHardDiskArchiveWinsOverTheCdArchive) {
    SetBigFileMode(true);
    int32_t root = -1;
    EXPECT_EQ(ReadWhole("BOTH.TXT", false, &root), "from-dd");
    EXPECT_EQ(root, 0);
    EXPECT_EQ(ReadWhole("movies\\only_cd.vkm", false, &root), "cd-movie");
    EXPECT_EQ(root, 1);
    EXPECT_EQ(ReadWhole("Sound\\a.wav"), "0123456789");
}

// The third argument of FileExists and of ReadWhole's Open forces the disk. both.txt shows the
// effect best: its forced read gives the loose "disk-hd", not the mounted "from-dd".
TEST_F(DataFiles, InBigFileModeLooseFilesAreFoundOnlyWithTheDiskForced) {
    SetBigFileMode(true);
    EXPECT_EQ(ReadWhole("loose.txt"), "<missing>");
    EXPECT_FALSE(FileExists("loose.txt", 0, false, false));
    EXPECT_EQ(ReadWhole("loose.txt", true), "loose-hd");
    EXPECT_TRUE(FileExists("loose.txt", 0, true, false));
    EXPECT_EQ(ReadWhole("both.txt", true), "disk-hd");
}

// An archive entry needs plain read access plus one of four share values. Write access, read-write
// access, a missing share value, an unlisted one and creation are refused while the archives are
// mounted and the disk is not forced.
TEST_F(DataFiles, ArchiveEntriesOpenOnlyForReadingWithAShareValue) {
    SetBigFileMode(true);
    CDataFile f;
    EXPECT_FALSE(f.Open("both.txt", DF_WRITE | DF_SHARE_EXCLUSIVE));
    EXPECT_FALSE(f.Open("both.txt", DF_READ_WRITE | DF_SHARE_DENY_NONE));
    EXPECT_FALSE(f.Open("both.txt", DF_READ));
    EXPECT_FALSE(f.Open("both.txt", DF_READ | 0x50));
    EXPECT_FALSE(f.Open("new.sav", DF_WRITE | DF_SHARE_EXCLUSIVE | DF_CREATE));
    // The same object is opened again in each round without a Close between, so Open must also
    // accept an object that is already open.
    for (uint32_t share : {DF_SHARE_EXCLUSIVE, DF_SHARE_DENY_WRITE, DF_SHARE_DENY_READ, DF_SHARE_DENY_NONE}) {
        EXPECT_TRUE(f.Open("both.txt", DF_READ | share)) << share;
        EXPECT_FALSE(f.IsOnDisk());
        EXPECT_FALSE(f.Write("x", 1));
    }
    EXPECT_STREQ(f.GetName(), "both.txt");
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
}

// Forcing the disk makes writing possible while the archives are mounted. The file goes to root 0,
// whose players folder matches "Players" despite the case, and reading it back needs the disk
// forced too.
TEST_F(DataFiles, SavesAreWrittenOnDiskWithTheDiskForced) {
    SetBigFileMode(true);
    CDataFile f;
    ASSERT_TRUE(f.Open("Players\\slot1.sav", 0x1011, true));
    EXPECT_TRUE(f.IsOnDisk());
    EXPECT_EQ(f.GetRoot(), 0);
    EXPECT_TRUE(f.Printf("VERSION %d\n", 4));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(bftest::ReadAll(dir_.Path() + "/hd/players/slot1.sav"), "VERSION 4\n");
    EXPECT_EQ(ReadWhole("players\\SLOT1.SAV", true), "VERSION 4\n");
}

// A new file goes under a root that already has its folder; missing folders are not made. Nowhere
// exists under neither root, so that open fails, and the object can still be used for the next
// one.
TEST_F(DataFiles, CreatingNeedsTheFolderUnderARoot) {
    CDataFile f;
    EXPECT_FALSE(f.Open("Nowhere\\x.sav", 0x1011));
    ASSERT_TRUE(f.Open("plain.sav", 0x1011)); // no folder part: root 0
    EXPECT_EQ(f.GetRoot(), 0);
    f.Close();
    EXPECT_EQ(bftest::ReadAll(dir_.Path() + "/hd/plain.sav"), "");
    // Keeping an existing file: its bytes stay.
    ASSERT_TRUE(f.Open("both.txt", DF_READ_WRITE | DF_SHARE_EXCLUSIVE | DF_CREATE | DF_KEEP_EXISTING));
    // The old content "disk-hd" is 7 bytes long, so a size of 7 shows that DF_KEEP_EXISTING
    // stopped DF_CREATE from emptying the file.
    uint32_t size = 0;
    EXPECT_TRUE(f.GetSize(&size));
    EXPECT_EQ(size, 7u);
    f.Close();
    // Without DF_KEEP_EXISTING the same creation empties the file, even though nothing is written
    // before the close.
    ASSERT_TRUE(f.Open("both.txt", DF_WRITE | DF_SHARE_EXCLUSIVE | DF_CREATE));
    f.Close();
    EXPECT_EQ(bftest::ReadAll(dir_.Path() + "/hd/both.txt"), "");
}

// A failed open leaves the object closed and nameless: GetName gives a null pointer, not the name
// that was tried, so callers must check before using it as text.
TEST_F(DataFiles, AMissingFileKeepsTheSystemError) {
    CDataFile f;
    EXPECT_FALSE(f.Open("absent.txt", DF_READ | DF_SHARE_DENY_WRITE));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetName(), nullptr);
}

// The same seek, read and size operations on a disk file and on an archive entry.
class DataFileSeek : public DataFiles, public ::testing::WithParamInterface<bool> {};

TEST_P(DataFileSeek, SeeksReadsAndSizesAlike) {
    if (GetParam()) {
        // The disk run gets a loose copy of the archive entry's ten bytes, so the positions and
        // texts below hold for both runs.
        dir_.Put("hd/Sound/a.wav", "0123456789");
        SetBigFileMode(false);
    } else {
        SetBigFileMode(true);
    }
    CDataFile f;
    ASSERT_TRUE(f.Open("sound\\a.wav", DF_READ | DF_SHARE_DENY_WRITE));
    EXPECT_EQ(f.IsOnDisk(), GetParam());
    // Starts at a value no seek here can produce, so the next check proves that Seek stored its
    // result.
    uint32_t position = 99;
    // The second argument is the origin: 0 counts from the start, 1 from the current position, 2
    // from the end. Here 10 - 3 gives 7.
    EXPECT_TRUE(f.Seek(-3, 2, &position));
    EXPECT_EQ(position, 7u);
    char buf[16] = {};
    EXPECT_TRUE(f.Read(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_TRUE(f.Seek(0, 2, &position));
    EXPECT_EQ(position, 10u);
    // The previous seek left the position at 10, so moving back 4 gives 6.
    EXPECT_TRUE(f.Seek(-4, 1, &position));
    EXPECT_EQ(position, 6u);
    // Only 4 bytes remain after position 6. Asking for 10 reports failure, yet GetLastCount tells
    // that those 4 were read.
    EXPECT_FALSE(f.Read(buf, 10));
    EXPECT_EQ(f.GetLastCount(), 4u);
    EXPECT_TRUE(f.Seek(2, 0, &position));
    EXPECT_TRUE(f.Tell(&position));
    EXPECT_EQ(position, 2u);
    // Reads from position 2, not from the start, so 8 of the 10 bytes arrive.
    EXPECT_TRUE(f.ReadToEnd(buf));
    EXPECT_EQ(std::string(buf, 8), "23456789");
    uint32_t size = 0;
    // The size is that of the whole file and does not shrink with the position, which is now at
    // the end.
    EXPECT_TRUE(f.GetSize(&size));
    EXPECT_EQ(size, 10u);
    // Reading zero bytes at the end counts as success, unlike a read that comes up short.
    EXPECT_TRUE(f.Read(buf, 0));
    EXPECT_TRUE(f.Close());
}

INSTANTIATE_TEST_SUITE_P(DiskAndArchive, DataFileSeek, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Disk" : "Archive"; });

// FileExists takes the name, a root number, the force-disk flag and a flag asking for a folder;
// GetFileSizeByName ends with the root number and the force-disk flag.
TEST_F(DataFiles, ExistsAndSizesByNameInBothModes) {
    uint32_t size = 0;
    EXPECT_TRUE(GetFileSizeByName("LOOSE.TXT", &size, 0, false));
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(FileExists("players\\", 0, false, true));
    EXPECT_FALSE(GetFileSizeByName("Sound\\a.wav", &size, 0, false));
    SetBigFileMode(true);
    EXPECT_TRUE(GetFileSizeByName("Sound\\a.wav", &size, 0, false));
    EXPECT_EQ(size, 10u);
    // With root number 1 the first archive is left out, and the second has no such entry.
    EXPECT_FALSE(GetFileSizeByName("Sound\\a.wav", &size, 1, false));
    // A folder in an archive is found with or without its trailing backslash, but only when a
    // folder is asked for; a file name asked for as a folder fails likewise.
    EXPECT_TRUE(FileExists("SOUND\\", 0, false, true));
    EXPECT_TRUE(FileExists("Sound", 0, false, true));
    EXPECT_FALSE(FileExists("Sound", 0, false, false));
    EXPECT_FALSE(FileExists("Sound\\a.wav", 0, false, true));
    EXPECT_TRUE(GetFileSizeByName("loose.txt", &size, 0, true));
    EXPECT_FALSE(FileExists("both.txt", 7, false, false)); // no archive past the two roots
}

// A third root is refused and the count stays at 2. A root number outside the list, negative or
// too high, gives an empty text, so the result can be read without a range check.
TEST_F(DataFiles, RootsAreAtMostTwoAndNumberedByPosition) {
    EXPECT_FALSE(AddDataRoot("third\\"));
    EXPECT_EQ(GetDataRootCount(), 2);
    EXPECT_STREQ(GetDataRootPath(5).Text(), "");
    EXPECT_STREQ(GetDataRootPath(-1).Text(), "");
    EXPECT_STREQ(GetDataRoot(1).Text(), GetDataRootPath(1).Text());
    ClearDataRoots();
    EXPECT_STREQ(GetDataRootPath(0).Text(), "");
    ASSERT_TRUE(AddDataRoot(Root("cd").c_str()));
    // The second argument is the position to insert at: hd goes in at 0 and pushes cd from 0 to 1.
    ASSERT_TRUE(AddDataRoot(Root("hd").c_str(), 0));
    EXPECT_EQ(std::string(GetDataRootPath(0).Text()), Root("hd"));
    EXPECT_EQ(std::string(GetDataRootPath(1).Text()), Root("cd"));
}

// The first root has its archive but the second does not, so mounting throws, and the mode must
// still read as off afterwards.
TEST_F(DataFiles, BigFileModeNeedsEveryRootsArchive) {
    ClearDataRoots();
    AddDataRoot(Root("hd").c_str());
    AddDataRoot((dir_.Path() + "\\empty\\").c_str());
    try {
        SetBigFileMode(true);
        FAIL() << "no exception";
    } catch (const std::domain_error &e) {
        // rfind with start position 0 can match only at the beginning, so this compares the prefix
        // and leaves the rest of the message free.
        EXPECT_EQ(std::string(e.what()).rfind("CBigFile::CChannel::CChannel(): open() failed...", 0), 0u);
    }
    EXPECT_FALSE(GetBigFileMode());
}

// An object opened before a remount must become stale instead of reading through a reused handle.
// Its Read fails, and its Close succeeds without closing the newer object, which then still
// delivers its first four bytes.
TEST_F(DataFiles, AnEntryKeptAcrossARemountReadsNothingFromTheNewArchive) {
    SetBigFileMode(true);
    CDataFile f;
    ASSERT_TRUE(f.Open("both.txt", DF_READ | DF_SHARE_DENY_WRITE));
    ASSERT_NE(FindChannel(0), nullptr);
    SetBigFileMode(false);
    EXPECT_EQ(FindChannel(0), nullptr);
    SetBigFileMode(true);
    CDataFile other;
    ASSERT_TRUE(other.Open("Sound\\a.wav", DF_READ | DF_SHARE_DENY_WRITE)); // may take the same handle number
    char buf[4];
    EXPECT_FALSE(f.Read(buf, 4));
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(other.Read(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "0123");
}

// Overlong output is cut without an error: Printf returns true although 977 of the 2000 characters
// are dropped.
TEST_F(DataFiles, PrintfCutsLongOutputAt1023Characters) {
    CDataFile f;
    ASSERT_TRUE(f.Open("long.txt", DF_WRITE | DF_SHARE_EXCLUSIVE | DF_CREATE));
    std::string text(2000, 'x');
    EXPECT_TRUE(f.Printf("%s", text.c_str()));
    f.Close();
    EXPECT_EQ(bftest::ReadAll(dir_.Path() + "/hd/long.txt"), std::string(1023, 'x'));
}

TEST_F(DataFiles, TheChannelGivesStreamsOverItsArchive) {
    SetBigFileMode(true);
    CBigFile::CChannel *channel = FindChannel(0);
    ASSERT_NE(channel, nullptr);
    // The caller owns the stream that CreateIStream returns. It is not yet tied to an entry; that
    // takes the Open on its buffer below, reached by a cast that relies on the buffer being a
    // CBigFileStreamBuf.
    std::unique_ptr<std::istream> stream(channel->CreateIStream());
    auto *buf = static_cast<CBigFileStreamBuf *>(stream->rdbuf());
    ASSERT_NE(buf->Open("sound\\a.wav", std::ios::in | std::ios::binary), nullptr);
    std::string text;
    *stream >> text;
    EXPECT_EQ(text, "0123456789");
}

// The sound thread streams from the same archive as the main thread: two threads read two entries
// in small pieces with seeks, while a third looks folders up, and both entries come out whole.
uint64_t Checksum(const std::string &bytes) {
    // The result depends on byte order, so a piece stored at the wrong offset changes it. The
    // multiplication wraps modulo 2^64, which is well defined for unsigned values.
    uint64_t sum = 1469598103934665603ull;
    for (unsigned char c : bytes)
        sum = (sum ^ c) * 1099511628211ull;
    return sum;
}

// Gives the same bytes for the same seed. Each step updates the 32-bit seed, with wraparound, and
// takes its bits 16 to 23: seed 7 becomes 4029102, whose first byte is 61.
std::string Pattern(uint32_t seed, size_t size) {
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 214013u + 2531011u;
        out[i] = static_cast<char>(seed >> 16);
    }
    return out;
}

TEST(DataFileThreads, TwoThreadsReadTwoEntriesOfOneArchiveAtOnce) {
    SetBigFileMode(false);
    ClearDataRoots();
    TempDir dir;
    const std::string music = Pattern(7, 300000), speech = Pattern(11, 200000);
    dir.Put("inst/TBO_DD.BF", Archive({{"Music\\theme.vdq", music}, {"Voices\\Fr\\line.vdq", speech}}));
    ASSERT_TRUE(AddDataRoot((dir.Path() + "\\inst\\").c_str()));
    SetBigFileMode(true);

    // Stores a checksum only after a complete pass. If the first pass fails to open, seek or read,
    // *out stays 0 and the comparison at the end fails.
    auto reader = [](const char *name, uint64_t *out) {
        for (int pass = 0; pass < 3; ++pass) {
            CDataFile f;
            if (!f.Open(name, DF_READ | DF_SHARE_DENY_WRITE))
                return;
            uint32_t size = 0;
            f.GetSize(&size);
            std::string bytes(size, '\0');
            // Back to front in pieces of 997 bytes, each with its own seek.
            for (uint32_t end = size; end > 0;) {
                // The final piece is whatever remains: 300000 bytes make 300 pieces of 997 and one
                // of 900 at offset 0. This also brings end exactly to 0 without wrapping below it.
                uint32_t piece = end >= 997 ? 997 : end;
                uint32_t at = 0;
                if (!f.Seek(static_cast<int32_t>(end - piece), 0, &at) || at != end - piece ||
                    !f.Read(&bytes[end - piece], piece))
                    return;
                end -= piece;
            }
            *out = Checksum(bytes);
        }
    };
    // One thread writes each of these, and they are read only after the joins, so they need no
    // lock.
    uint64_t a = 0, b = 0;
    std::atomic<bool> done{false};
    int lookups = 0;
    std::thread looker([&] {
        while (!done.load()) {
            lookups += FileExists("VOICES\\FR", 0, false, true) ? 1 : 0;
            CBigFile::EntryRecord record;
            FindChannel(0)->FindEntry("Music\\theme.vdq", record);
        }
    });
    std::thread first(reader, "music\\THEME.vdq", &a);
    std::thread second(reader, "Voices\\fr\\line.vdq", &b);
    first.join();
    second.join();
    // Set after both readers have finished, so lookups keep running during the reads.
    done = true;
    // The looker uses FindChannel(0) without a null check, so it must have ended before the mode
    // is switched off below.
    looker.join();
    EXPECT_EQ(a, Checksum(music));
    EXPECT_EQ(b, Checksum(speech));
    SetBigFileMode(false);
    ClearDataRoots();
}

} // namespace
