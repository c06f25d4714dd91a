// Where `tbotool bf pack` writes: into a file of its own made beside the archive, so that nothing a
// user keeps there (a file, a link) is written through or replaced, and renamed over the archive
// once whole. A failure says why, as the system tells it, and leaves the archive as it was and no
// file of the packer's behind. The files are copied piece by piece, and the archive holds exactly
// what the in-memory writer builds, as the engine's reader reads it back.
#include "framework/bf_archive.h"
#include "tools/bf_writer.h"
#include "tools/commands.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace bf_pack_output {
namespace {

namespace fs = std::filesystem;

void Put(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

// The archive of the one file every test packs.
std::string ExpectedArchive() {
    return tools::BuildBfArchive(tools::BfTreeFromFiles({{"Sound\\a.wav", "0123456789"}}));
}

struct OldTemporary {
    const char *name;
    // Puts something at out.bf.tmp (the folder is the test's); returns what else it names there.
    std::function<std::set<std::string>(const fs::path &dir)> make;
    // What must hold of it after the pack.
    std::function<void(const fs::path &dir)> check;
};

void PrintTo(const OldTemporary &c, std::ostream *out) {
    *out << c.name;
}

class BfPackWithSomethingAtTheOldTemporaryName : public ::testing::TestWithParam<OldTemporary> {
protected:
    test_support::TempDir dir_{"tbo_bfpack_out"};
};

TEST_P(BfPackWithSomethingAtTheOldTemporaryName, LeavesItAsItWasAndWritesTheArchive) {
    const fs::path dir = dir_.Path();
    Put(dir / "in" / "Sound" / "a.wav", "0123456789");
    std::set<std::string> expected = GetParam().make(dir);
    expected.insert({"in", "out.bf", "out.bf.tmp"});

    const auto pack = test_support::CaptureCommand(
        &tools::RunBf, {"pack", (dir / "in").string(), (dir / "out.bf").string()});
    ASSERT_EQ(pack.code, 0) << pack.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out.bf")))
        << "the archive is not a file of its own";
    EXPECT_EQ(ReadBytes(dir / "out.bf"), ExpectedArchive());
    GetParam().check(dir);
    EXPECT_EQ(Names(dir), expected) << "a file of the packer's was left, or one of the user's is gone";
}

const OldTemporary kOldTemporaries[] = {
    {"AFile",
     [](const fs::path &dir) {
         Put(dir / "out.bf.tmp", "the user's own notes");
         return std::set<std::string>{};
     },
     [](const fs::path &dir) { EXPECT_EQ(ReadBytes(dir / "out.bf.tmp"), "the user's own notes"); }},
    {"ALinkToAFile",
     [](const fs::path &dir) {
         Put(dir / "elsewhere.txt", "kept elsewhere");
         fs::create_symlink(dir / "elsewhere.txt", dir / "out.bf.tmp");
         return std::set<std::string>{"elsewhere.txt"};
     },
     [](const fs::path &dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "out.bf.tmp"));
         EXPECT_EQ(fs::read_symlink(dir / "out.bf.tmp"), dir / "elsewhere.txt");
         EXPECT_EQ(ReadBytes(dir / "elsewhere.txt"), "kept elsewhere");
     }},
    {"ALinkToNothing",
     [](const fs::path &dir) {
         fs::create_symlink(dir / "made.txt", dir / "out.bf.tmp");
         return std::set<std::string>{};
     },
     [](const fs::path &dir) {
         EXPECT_TRUE(fs::is_symlink(dir / "out.bf.tmp"));
         EXPECT_FALSE(fs::exists(dir / "made.txt")) << "the link was followed";
     }},
};

INSTANTIATE_TEST_SUITE_P(AtTheOldName, BfPackWithSomethingAtTheOldTemporaryName,
                         ::testing::ValuesIn(kOldTemporaries),
                         [](const auto &info) { return std::string(info.param.name); });

struct UnwritableTarget {
    const char *name;
    std::function<void(const fs::path &target)> make; // the target is dir/out.bf
    const char *below;                                // where the target lies, under the test's folder
    int reason;                                       // the system's error the message gives
};

void PrintTo(const UnwritableTarget &c, std::ostream *out) {
    *out << c.name;
}

class BfPackIntoAnUnwritableTarget : public ::testing::TestWithParam<UnwritableTarget> {
protected:
    test_support::TempDir dir_{"tbo_bfpack_out"};
};

TEST_P(BfPackIntoAnUnwritableTarget, GivesTheSystemsReasonAndLeavesNothingBehind) {
    const UnwritableTarget &c = GetParam();
    const fs::path dir = dir_.Path();
    Put(dir / "in" / "Sound" / "a.wav", "0123456789");
    const fs::path target = dir / c.below / "out.bf";
    c.make(target);
    const std::set<std::string> before = Names(dir);

    const auto pack =
        test_support::CaptureCommand(&tools::RunBf, {"pack", (dir / "in").string(), target.string()});
    EXPECT_EQ(pack.code, 1);
    EXPECT_EQ(pack.err,
              "tbotool bf pack: cannot write " + target.string() + ": " + SystemText(c.reason) + "\n");
    EXPECT_EQ(Names(dir), before);
    if (fs::is_directory(target)) {
        EXPECT_EQ(Names(target), std::set<std::string>{"kept.txt"});
    }
}

const UnwritableTarget kUnwritableTargets[] = {
    {"AFolder", [](const fs::path &target) { Put(target / "kept.txt", "kept"); }, "", EISDIR},
    {"InAFolderThatIsMissing", [](const fs::path &) {}, "missing", ENOENT},
    {"InAFileTakenForAFolder", [](const fs::path &target) { Put(target.parent_path(), "a file"); }, "plain",
     ENOTDIR},
};

INSTANTIATE_TEST_SUITE_P(Targets, BfPackIntoAnUnwritableTarget, ::testing::ValuesIn(kUnwritableTargets),
                         [](const auto &info) { return std::string(info.param.name); });

class BfPackCopy : public ::testing::Test {
protected:
    void TearDown() override { tools::SetBfPackReadHookForTests({}); }
    test_support::TempDir dir_{"tbo_bfpack_out"};
};

TEST_F(BfPackCopy, AFileRemovedDuringThePackIsNamedWithWhyItCannotBeRead) {
    const fs::path dir = dir_.Path();
    Put(dir / "in" / "a.txt", "first");
    Put(dir / "in" / "b.txt", "second");
    Put(dir / "out.bf", "the archive packed before");
    tools::SetBfPackReadHookForTests([&](const std::string &path) {
        if (path == (dir / "in" / "a.txt").string())
            fs::remove(dir / "in" / "b.txt");
    });

    std::string error;
    EXPECT_FALSE(tools::PackBfFolder((dir / "in").string(), (dir / "out.bf").string(), error));
    EXPECT_EQ(error, "cannot read " + (dir / "in" / "b.txt").string() + ": " + SystemText(ENOENT));
    EXPECT_EQ(ReadBytes(dir / "out.bf"), "the archive packed before");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"in", "out.bf"}));
}

// Files of every size around the copy's pieces, an empty one and folders at several depths: the
// archive is byte for byte the in-memory writer's, and the reader gives back every file as it was.
TEST_F(BfPackCopy, TheArchiveIsTheWritersAndTheReaderReadsEveryFileBack) {
    std::string large(2 * 1024 * 1024 + 3, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) >> 5);
    // In the order the packer lists a folder: byte order of the names.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"A.txt", "upper"},
        {"Big\\large.bin", large},
        {"Big\\small.txt", "small"},
        {"empty.dat", ""},
        {"z\\deep\\er\\x.bin", std::string(1024 * 1024, 'x')},
    };
    const fs::path dir = dir_.Path();
    for (const auto &[name, bytes] : files) {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        Put(dir / "in" / path, bytes);
    }
    const fs::path archive = dir / "out.bf";
    std::string error;
    ASSERT_TRUE(tools::PackBfFolder((dir / "in").string(), archive.string(), error)) << error;
    EXPECT_EQ(ReadBytes(archive), tools::BuildBfArchive(tools::BfTreeFromFiles(files)));

    CBfArchive reader(16);
    reader.Init(kBfVersion);
    ASSERT_TRUE(reader.Open(archive.string().c_str()));
    for (const auto &[name, bytes] : files) {
        int32_t handle = -1;
        ASSERT_TRUE(reader.OpenFile(name.c_str(), &handle, kBfBinary)) << name;
        std::string read(bytes.size() + 1, '\0');
        uint32_t got = 0;
        ASSERT_TRUE(reader.Read(handle, read.data(), uint32_t(read.size()), &got)) << name;
        read.resize(got);
        EXPECT_TRUE(read == bytes) << name << ": " << got << " bytes read of " << bytes.size();
        reader.CloseFile(handle);
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"in", "out.bf"}));
}

} // namespace
} // namespace bf_pack_output
