// What `tbotool bf pack` cannot put in an archive the reader takes: it says which entry, exits 1,
// and leaves whatever was at the output path as it was. Nothing it refuses is opened, so a pipe
// cannot hold it and a device or a file past 4 GiB is never read.
#include "tools/commands.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kGiB = uintmax_t(1) << 30;

struct PackRefusal {
    const char *name;
    std::function<bool(const fs::path &in)> make; // false: this system cannot make the case
    std::vector<const char *> named;              // paths under the input folder the error names
    const char *why;                              // a part of the error's text
};

void PrintTo(const PackRefusal &c, std::ostream *out) {
    *out << c.name;
}

void Put(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of that size holding no data blocks.
void PutSparse(const fs::path &path, uintmax_t size) {
    Put(path, "");
    fs::resize_file(path, size);
}

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BfPackRefusal : public ::testing::TestWithParam<PackRefusal> {
protected:
    test_support::TempDir dir_{"tbo_bfpack"};
    fs::path In() const { return fs::path(dir_.Path()) / "in"; }
};

TEST_P(BfPackRefusal, NamesTheEntryAndWritesNothing) {
    const PackRefusal &c = GetParam();
    Put(In() / "Sound" / "a.wav", "0123456789");
    Put(In() / "top.txt", "top");
    if (!c.make(In()))
        GTEST_SKIP() << "this system cannot make the case";
    const fs::path archive = fs::path(dir_.Path()) / "out.bf";
    Put(archive, "the archive packed before");

    const auto pack = test_support::CaptureCommand(&tools::RunBf, {"pack", In().string(), archive.string()});
    EXPECT_EQ(pack.code, 1);
    EXPECT_EQ(pack.out, "");
    for (const char *name : c.named)
        EXPECT_NE(pack.err.find((In() / name).string()), std::string::npos) << pack.err;
    EXPECT_NE(pack.err.find(c.why), std::string::npos) << pack.err;
    EXPECT_EQ(ReadBytes(archive), "the archive packed before");
    for (const auto &entry : fs::directory_iterator(dir_.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "out.bf" || name.rfind("out", 0) != 0) << name << " was written";
    }
}

const PackRefusal kRefusals[] = {
    {"ANamedPipe",
     [](const fs::path &in) { return mkfifo((in / "Sound" / "pipe.wav").c_str(), 0600) == 0; },
     {"Sound/pipe.wav"},
     "a named pipe is neither a file nor a folder"},
    {"ALinkToADevice",
     [](const fs::path &in) {
         if (!fs::exists("/dev/zero"))
             return false;
         fs::create_symlink("/dev/zero", in / "zero.bin");
         return true;
     },
     {"zero.bin"},
     "a link to a device is neither a file nor a folder"},
    {"ALinkToAPipe",
     [](const fs::path &in) {
         if (mkfifo((in.parent_path() / "pipe").c_str(), 0600) != 0)
             return false;
         fs::create_symlink(in.parent_path() / "pipe", in / "Sound" / "b.wav");
         return true;
     },
     {"Sound/b.wav"},
     "a link to a named pipe"},
    {"TwoFilesOfOneSpelling",
     [](const fs::path &in) {
         Put(in / "A.txt", "upper");
         Put(in / "a.txt", "lower");
         return true;
     },
     {"A.txt", "a.txt"},
     "differ only in letter case"},
    // In byte order the two names are not side by side.
    {"TwoFilesOfOneSpellingApart",
     [](const fs::path &in) {
         Put(in / "Sound" / "A.WAV", "upper");
         return true;
     },
     {"Sound/A.WAV", "Sound/a.wav"},
     "differ only in letter case"},
    {"TwoFoldersOfOneSpelling",
     [](const fs::path &in) {
         Put(in / "Dir" / "x.txt", "x");
         Put(in / "dir" / "y.txt", "y");
         return true;
     },
     {"Dir", "dir"},
     "differ only in letter case"},
    {"AFilePast4GiB",
     [](const fs::path &in) {
         PutSparse(in / "Sound" / "huge.wav", 4 * kGiB + 1);
         return true;
     },
     {"Sound/huge.wav"},
     "4 GiB"},
    // Each fits alone; the second puts the table past 32 bits.
    {"FilesTogetherPast4GiB",
     [](const fs::path &in) {
         PutSparse(in / "Big" / "one.bin", 2 * kGiB);
         PutSparse(in / "Big" / "two.bin", 2 * kGiB);
         return true;
     },
     {"Big/two.bin"},
     "4 GiB"},
};

INSTANTIATE_TEST_SUITE_P(Entries, BfPackRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.name); });

// What the reader takes is packed: a file and a folder of one name, and a link to a file (its
// bytes).
TEST(BfPack, TakesAFileAndAFolderOfOneNameAndALinkToAFile) {
    test_support::TempDir dir("tbo_bfpack");
    const fs::path in = fs::path(dir.Path()) / "in";
    Put(in / "data", "file");
    Put(in / "Data" / "x.txt", "in the folder");
    Put(fs::path(dir.Path()) / "outside.txt", "linked");
    fs::create_symlink(fs::path(dir.Path()) / "outside.txt", in / "link.txt");
    const std::string archive = dir.Path() + "/out.bf";

    const auto pack = test_support::CaptureCommand(&tools::RunBf, {"pack", in.string(), archive});
    ASSERT_EQ(pack.code, 0) << pack.err;
    const auto list = test_support::CaptureCommand(&tools::RunBf, {"list", archive});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_EQ(list.out, "Data\\x.txt\t13\ndata\t4\nlink.txt\t6\n");
    EXPECT_FALSE(fs::exists(archive + ".tmp"));
}

} // namespace
