// A file written whole through a temporary file beside it: whatever stands at the temporary's
// first name (a user's file, a link, a named pipe) is neither written into nor waited on, and what
// is not a regular file at the target is not written over.
#include "host/file_replace.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

using test_support::Names;
using test_support::ReadAll;

// What stands at the temporary's first name before the write, and whether it is as it was after.
struct TemporaryCase {
    // Also becomes the end of the test's name, so it must be unique in its suite and made of
    // letters, digits or underscores.
    const char *name;
    // Runs before the write. It returns nothing, as an ASSERT inside it requires, and such a
    // failure leaves only this function, not the test that called it.
    std::function<void(const fs::path &temp, const fs::path &folder)> make;
    std::function<bool(const fs::path &temp, const fs::path &folder)> unchanged;
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const TemporaryCase &c, std::ostream *out) {
    *out << c.name;
}

class FileReplaceTemporary : public ::testing::TestWithParam<TemporaryCase> {
protected:
    test_support::TempDir dir_{"tbo_file_replace"};
};

TEST_P(FileReplaceTemporary, IsTheWritersOwnAndLeavesWhatWasAtItsName) {
    const TemporaryCase &c = GetParam();
    const fs::path folder = dir_.Path();
    const fs::path target = folder / "settings.ini";
    // The stream is a temporary object, so the old text is flushed and the file closed by the end
    // of this statement.
    std::ofstream(target, std::ios::binary) << "old\n";
    // Must match the first name the writer tries, the target's name with ".tmp" and the process
    // id, such as settings.ini.tmp4321 for process 4321. With another name the obstacle would not
    // be in the way and the test would prove nothing.
    const fs::path temp = folder / ("settings.ini.tmp" + std::to_string(getpid()));
    c.make(temp, folder);
    // Taken once the obstacle is in place, so the later comparison catches both a leftover
    // temporary and a removed obstacle.
    const std::set<std::string> before = Names(folder);
    ASSERT_TRUE(host::WriteFileReplacing(target.string(), "new\n"));
    EXPECT_EQ(ReadAll(target), "new\n");
    EXPECT_TRUE(c.unchanged(temp, folder));
    EXPECT_EQ(Names(folder), before) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    AtTheTemporarysName, FileReplaceTemporary,
    ::testing::Values(
        TemporaryCase{"AUsersFile",
                      [](const fs::path &temp, const fs::path &) {
                          std::ofstream(temp, std::ios::binary) << "the user's\n";
                      },
                      [](const fs::path &temp, const fs::path &) { return ReadAll(temp) == "the user's\n"; }},
        TemporaryCase{"ALinkToAnotherFile",
                      [](const fs::path &temp, const fs::path &folder) {
                          std::ofstream(folder / "elsewhere", std::ios::binary) << "elsewhere\n";
                          fs::create_symlink(folder / "elsewhere", temp);
                      },
                      [](const fs::path &temp, const fs::path &folder) {
                          // symlink_status looks at the link itself without following it. Both
                          // halves are needed: the link must still be there, and nothing may have
                          // been written through it.
                          return fs::is_symlink(fs::symlink_status(temp)) &&
                                 ReadAll(folder / "elsewhere") == "elsewhere\n";
                      }},
        TemporaryCase{
            "ANamedPipe",
            [](const fs::path &temp, const fs::path &) { ASSERT_EQ(mkfifo(temp.c_str(), 0666), 0); },
            [](const fs::path &temp, const fs::path &) { return fs::is_fifo(fs::symlink_status(temp)); }}),
    [](const auto &info) { return std::string(info.param.name); });

// Here the obstacle stands at the target itself, so both functions get just that path.
struct TargetCase {
    const char *name;
    std::function<void(const fs::path &)> make;
    std::function<bool(const fs::path &)> unchanged;
};

void PrintTo(const TargetCase &c, std::ostream *out) {
    *out << c.name;
}

class FileReplaceTarget : public ::testing::TestWithParam<TargetCase> {
protected:
    test_support::TempDir dir_{"tbo_file_replace"};
};

// The write must report failure, leave the target as it was and clean up after itself: the
// target's name is the only one allowed in the folder.
TEST_P(FileReplaceTarget, ThatIsNotAFileIsNotWrittenOver) {
    const TargetCase &c = GetParam();
    const fs::path target = fs::path(dir_.Path()) / "settings.ini";
    c.make(target);
    EXPECT_FALSE(host::WriteFileReplacing(target.string(), "new\n"));
    EXPECT_TRUE(c.unchanged(target));
    EXPECT_EQ(Names(dir_.Path()), std::set<std::string>{"settings.ini"})
        << "a temporary file was left behind";
}

// Opening a pipe for writing normally waits for a reader, so a writer that simply opened the
// target could hang here. The folder must also stay empty, which shows that nothing was moved into
// it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FileReplaceTarget,
    ::testing::Values(
        TargetCase{"NamedPipe", [](const fs::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
                   [](const fs::path &p) { return fs::is_fifo(fs::symlink_status(p)); }},
        TargetCase{"LinkToDevNull", [](const fs::path &p) { fs::create_symlink("/dev/null", p); },
                   [](const fs::path &p) {
                       // Comparing the link's own text shows that it was neither replaced by a
                       // file nor pointed elsewhere.
                       return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "/dev/null";
                   }},
        TargetCase{
            "Folder", [](const fs::path &p) { fs::create_directory(p); },
            [](const fs::path &p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
