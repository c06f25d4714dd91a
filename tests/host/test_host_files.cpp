#include "host/drives.h"
#include "host/files.h"
#include "host/modules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

class HostFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ =
            fs::temp_directory_path() / ("tbo_files_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Put(const std::string &name, const std::string &bytes) {
        fs::path p = root_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // An engine-style name: the root with backslashes after it.
    std::string Engine(const std::string &tail) { return root_.string() + "\\" + tail; }
    std::string Read(const std::string &path) {
        host::File f;
        if (!f.Open(path, host::File::kRead))
            return "<missing>";
        std::string out(64, '\0');
        out.resize(f.Read(out.data(), out.size()));
        return out;
    }
    fs::path root_;
};

TEST_F(HostFiles, BackslashNamesFindFilesWhateverTheirCase) {
    Put("sound/a.wav", "abc");
    host::PathInfo info;
    ASSERT_TRUE(host::GetPathInfo(Engine("Sound\\A.WAV"), info));
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(Read(Engine("SOUND\\a.Wav")), "abc");
    EXPECT_TRUE(host::IsDirectory(Engine("SOUND\\")));
    EXPECT_EQ(host::ResolvePath(Engine("Sound\\A.WAV")), (root_ / "sound/a.wav").string());
}

TEST_F(HostFiles, AnExactMatchWinsThenTheLowestName) {
    Put("a.txt", "lower");
    Put("A.txt", "upper");
    EXPECT_EQ(Read(Engine("a.txt")), "lower");
    EXPECT_EQ(Read(Engine("A.txt")), "upper");
    EXPECT_EQ(Read(Engine("A.TXT")), "upper"); // "A.txt" sorts before "a.txt"
}

TEST_F(HostFiles, NamesThatMatchNothingAreKeptAsGiven) {
    Put("data/x", "");
    EXPECT_EQ(host::ResolvePath(Engine("DATA\\New\\File.Txt")), (root_ / "data/New/File.Txt").string());
    EXPECT_FALSE(host::PathExists(Engine("DATA\\New")));
}

TEST_F(HostFiles, FilesAddedOrReplacedAfterAListingAreSeen) {
    Put("saves/one", "1");
    EXPECT_TRUE(host::PathExists(Engine("SAVES\\ONE")));
    Put("saves/two", "2"); // behind the cache's back
    EXPECT_EQ(Read(Engine("Saves\\TWO")), "2");
    fs::remove(root_ / "saves/one");
    Put("saves/ONE", "new");
    EXPECT_EQ(Read(Engine("saves\\one")), "new");
}

TEST_F(HostFiles, ANameProbedWhileMissingIsFoundOnceItIsCreated) {
    struct Case {
        const char *probe;   // engine name looked for first, while nothing is there
        const char *created; // what appears on disk afterwards, behind the cache's back
    };
    const Case cases[] = {
        {"Warps\\Plaine.VKM", "warps/plaine.vkm"},     // a missing file in a listed folder
        {"Warps\\New\\Face.tga", "warps/new/face.tga"}, // a missing folder on the way
        {"WARPS\\Depth.ZBF", "warps/Depth.zbf"},       // reached through a folded folder name
    };
    Put("warps/keep", "");
    for (const Case &c : cases) {
        host::File f;
        EXPECT_FALSE(host::PathExists(Engine(c.probe))) << c.probe;
        EXPECT_FALSE(f.Open(Engine(c.probe), host::File::kRead)) << c.probe;
        EXPECT_EQ(f.LastError(), ENOENT) << c.probe;
        Put(c.created, "here");
        EXPECT_TRUE(host::PathExists(Engine(c.probe))) << c.probe;
        EXPECT_EQ(Read(Engine(c.probe)), "here") << c.probe;
    }
}

TEST_F(HostFiles, CreatingGoesIntoTheFolderThatMatchesIgnoringCase) {
    Put("profile/keep", "");
    host::File f;
    ASSERT_TRUE(
        f.Open(Engine("PROFILE\\Save.sav"), host::File::kWrite, host::File::Disposition::CreateAlways));
    EXPECT_EQ(f.Write("hello", 5), 5u);
    EXPECT_TRUE(f.Close());
    EXPECT_TRUE(fs::exists(root_ / "profile/Save.sav"));
    EXPECT_EQ(Read(Engine("profile\\SAVE.SAV")), "hello");
}

TEST_F(HostFiles, CreateFolderNeedsItsParent) {
    EXPECT_TRUE(host::CreateFolder(Engine("Players")));
    EXPECT_TRUE(host::CreateFolder(Engine("PLAYERS\\One")));
    EXPECT_TRUE(fs::is_directory(root_ / "Players/One"));
    EXPECT_FALSE(host::CreateFolder(Engine("Missing\\Two")));
}

TEST_F(HostFiles, OpeningAFolderOrAMissingFileFails) {
    Put("dir/x", "");
    host::File f;
    EXPECT_FALSE(f.Open(Engine("DIR"), host::File::kRead));
    EXPECT_FALSE(f.Open(Engine("dir\\y"), host::File::kRead));
    EXPECT_NE(f.LastError(), 0);
}

TEST_F(HostFiles, ReadSeekAndWriteKeepOnePosition) {
    host::File f;
    ASSERT_TRUE(f.Open(Engine("f.bin"), host::File::kReadWrite, host::File::Disposition::CreateAlways));
    EXPECT_EQ(f.Write("0123456789", 10), 10u);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Seek(-3, host::File::kEnd), 7);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 3u); // short at the end
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.Seek(2, host::File::kBegin), 2);
    EXPECT_EQ(f.Read(buf, 1), 1u);
    EXPECT_EQ(f.Write("X", 1), 1u); // lands at 3, after the byte read
    EXPECT_EQ(f.Seek(-2, host::File::kCurrent), 2);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "2X4");
    EXPECT_EQ(f.Seek(-1, host::File::kBegin), -1);
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_FALSE(f.HasError());
}

TEST_F(HostFiles, SmallReadsAndUnbufferedReadsAgree) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    Put("big", bytes);
    for (size_t bufferSize : {size_t{0}, size_t{1000}, size_t{64 * 1024}}) {
        host::File f;
        f.SetBufferSize(bufferSize);
        ASSERT_TRUE(f.Open(Engine("BIG"), host::File::kRead));
        std::string got;
        char c;
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(f.Read(&c, 1), 1u);
            got += c;
        }
        std::string rest(bytes.size(), '\0');
        rest.resize(f.Read(rest.data(), rest.size()));
        EXPECT_EQ(got + rest, bytes) << bufferSize;
    }
}

} // namespace

namespace {

TEST_F(HostFiles, DriveRootedNameReachesThePseudoCdFolder) {
    Put("cd/TBO_CD.BF", "archive");
    host::SetPseudoCdDrive((root_ / "cd").string(), "DISC1", 'D');
    EXPECT_EQ(Read("D:\\tbo_cd.bf"), "archive");
    EXPECT_TRUE(host::IsDirectory("d:\\"));
    host::ResetDriveTable();
}

} // namespace

namespace {

TEST_F(HostFiles, AFileLockIsTakenOnlyAfterItsHolderLetsGo) {
    const std::string path = (root_ / "entry.lock").string();
    std::atomic<bool> letGo{false}, sawLetGo{false};
    std::optional<host::FileLock> first(std::in_place, path);
    ASSERT_TRUE(first->Held());
    std::thread second([&] {
        host::FileLock lock(path); // a lock of its own on the same file: it waits for the first
        sawLetGo = lock.Held() && letGo.load();
    });
    // Time for a lock that does not wait to be taken too early, and be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    letGo = true;
    first.reset();
    second.join();
    EXPECT_TRUE(sawLetGo);
}

// A holder that removes the lock's file before letting go (a cleaner removing what it locked) must
// not leave two holders: the one that waited on the removed file and one that came after it.
TEST_F(HostFiles, AFileLockWhoseFileItsHolderRemovedIsTakenOnTheNewFile) {
    const std::string path = (root_ / "entry.lock").string();
    std::optional<host::FileLock> first(std::in_place, path);
    ASSERT_TRUE(first->Held());
    std::atomic<bool> secondHeld{false}, done{false};
    std::thread second([&] {
        host::FileLock lock(path);
        secondHeld = lock.Held();
        while (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the second waits on the first's file
    std::filesystem::remove(path);
    first.reset();
    while (!secondHeld.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        host::FileLock third(path, false);
        EXPECT_FALSE(third.Held());
    }
    done = true;
    second.join();
    host::FileLock last(path, false);
    EXPECT_TRUE(last.Held());
}

TEST_F(HostFiles, AFileLockThatCannotOpenItsFileIsNotHeld) {
    host::FileLock lock((root_ / "missing" / "entry.lock").string());
    EXPECT_FALSE(lock.Held());
}

// The demo writer keys its kept warps by the file its own code was loaded from and that file's
// time, so a rebuilt writer never reads pictures an older one cast.
TEST_F(HostFiles, AModulesFileAndItsTimeAreKnown) {
    const std::string self = host::ModuleFileOf(reinterpret_cast<const void *>(&host::ModuleFileOf));
    ASSERT_FALSE(self.empty());
    host::PathInfo info;
    ASSERT_TRUE(host::GetPathInfo(self, info)) << self;
    EXPECT_FALSE(info.isDirectory);
    EXPECT_GT(info.size, 0u);
    EXPECT_GT(info.modifiedNanoseconds, 0);
    EXPECT_TRUE(host::ModuleFileOf(nullptr).empty());

    const std::string file = Put("dated.bin", "x");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24));
    host::PathInfo older;
    ASSERT_TRUE(host::GetPathInfo(file, older));
    fs::last_write_time(file, fs::file_time_type::clock::now());
    host::PathInfo newer;
    ASSERT_TRUE(host::GetPathInfo(file, newer));
    EXPECT_GT(newer.modifiedNanoseconds - older.modifiedNanoseconds, int64_t{23} * 3600 * 1000000000);
}

} // namespace
