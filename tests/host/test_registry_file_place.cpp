// What stands at the registry file's place: something that is not a file (a named pipe, a link to
// a device, a folder) or a file the user may not read is never waited on, read or written over, the
// run keeps its settings in memory and a line names the file; a file with lines that are not
// understood is kept aside under a name of its own, never over a copy kept before; a file spelt in
// other letter case is the one read and written; a configuration folder that is a file is said.
#include "framework/registry.h"
#include "host/options.h"
#include "host/registry_file.h"
#include "support/pipe_feeder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char kCompany[] = "Zarn";
const char kProduct[] = "Tamber's Oath";
const char kOptionsText[] = "[software\\Zarn\\Tamber's Oath\\Options]\n\"display size\"=dword:00000007\n";

using test_support::Names;
using test_support::ReadAll;

class RegistryPlace : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = host::GetOptions();
        fs::create_directories(Config());
        host::GetOptions().configDir = Config().string();
        host::GetOptions().boxLog = BoxLog().string();
    }
    void TearDown() override { host::GetOptions() = saved_; }
    fs::path Config() const { return fs::path(dir_.Path()) / "config"; }
    fs::path File() const { return Config() / "registry.ini"; }
    fs::path BoxLog() const { return fs::path(dir_.Path()) / "box.log"; }

    test_support::TempDir dir_{"tbo_registry_place"};
    host::Options saved_;
};

// What is put at the registry's place, how it must still be there after the run, and what the
// line says of it.
struct PlaceCase {
    const char *name;
    std::function<void(const fs::path &)> make;
    std::function<bool(const fs::path &)> unchanged;
    const char *said;
    bool asAnotherUser; // run by a user other than root, whom nothing keeps from reading
};

void PrintTo(const PlaceCase &c, std::ostream *out) {
    *out << c.name;
}

const PlaceCase kPlaces[] = {
    {"NamedPipe", [](const fs::path &p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
     [](const fs::path &p) { return fs::is_fifo(fs::symlink_status(p)); },
     " is a named pipe, not a file: ", false},
    {"LinkToDevZero", [](const fs::path &p) { fs::create_symlink("/dev/zero", p); },
     [](const fs::path &p) {
         return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "/dev/zero";
     },
     " is a device, not a file: ", false},
    {"Folder", [](const fs::path &p) { fs::create_directory(p); },
     [](const fs::path &p) { return fs::is_directory(fs::symlink_status(p)) && fs::is_empty(p); },
     " is a folder, not a file: ", false},
    {"FileNotAllowedToBeRead",
     [](const fs::path &p) {
         std::ofstream(p, std::ios::binary) << kOptionsText;
         fs::permissions(p, fs::perms::none);
     },
     [](const fs::path &p) {
         return fs::is_regular_file(fs::symlink_status(p)) &&
                fs::status(p).permissions() == fs::perms::none && ReadAll(p) == kOptionsText;
     },
     " cannot be read (Permission denied): ", true},
};

// While it lives, the process acts as a user other than root, whom nothing keeps from reading,
// when it runs as root.
class AsAnotherUser {
public:
    AsAnotherUser() : changed_(geteuid() == 0 && seteuid(65534) == 0) {}
    ~AsAnotherUser() {
        if (changed_) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

private:
    bool changed_;
};

class RegistryPlaceNotAFile : public RegistryPlace, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RegistryPlaceNotAFile, IsLeftAsItIsAndSaidWhileTheRunKeepsItsSettings) {
    const PlaceCase &c = GetParam();
    c.make(File());
    if (c.asAnotherUser) {
        // The other user may write the box log, nothing else.
        std::ofstream(BoxLog()).flush();
        fs::permissions(BoxLog(), fs::perms::all);
    }
    std::string report;
    testing::internal::CaptureStderr();
    {
        // A reader that would wait for a writer for ever reads what the feeder gives instead.
        test_support::PipeFeeder feeder(File().string(), kOptionsText);
        std::optional<AsAnotherUser> user;
        if (c.asAnotherUser)
            user.emplace();
        const int before = ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5);
        const bool set = WriteRegistryInt(kCompany, kProduct, "Options", "display size", 2) &&
                         WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1);
        const int after = ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5);
        report = std::to_string(before) + " " + std::to_string(set) + " " + std::to_string(after);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(report, "5 1 2") << "nothing read, the settings set kept in memory";
    EXPECT_TRUE(c.unchanged(File())) << "what stood at the registry's place was changed";
    EXPECT_EQ(Names(Config()), std::set<std::string>{"registry.ini"}) << "something was written beside it";
    const std::string line =
        "registry: " + File().string() + c.said +
        "it is left as it is, and the settings of this run are kept only until it ends\n";
    EXPECT_EQ(ReadAll(BoxLog()), line);
    EXPECT_EQ(errors, line);
}

INSTANTIATE_TEST_SUITE_P(Places, RegistryPlaceNotAFile, ::testing::ValuesIn(kPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

// The file read, then replaced by a named pipe while the game runs: the next call neither waits on
// it nor reads it, the settings read before stay, and the pipe is left as it is.
TEST_F(RegistryPlace, APipePutAtTheFilesPlaceDuringTheRunLeavesTheSettingsReadBefore) {
    std::ofstream(File(), std::ios::binary)
        << "[software\\Zarn\\Tamber's Oath\\Options]\n\"display size\"=dword:00000003\n";
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 3);
    fs::remove(File());
    ASSERT_EQ(mkfifo(File().c_str(), 0666), 0);
    testing::internal::CaptureStderr();
    {
        test_support::PipeFeeder feeder(File().string(), kOptionsText);
        EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 3);
        EXPECT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1));
        EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "warp cache", 5), 1);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(File())));
    EXPECT_EQ(Names(Config()), std::set<std::string>{"registry.ini"});
    EXPECT_EQ(ReadAll(BoxLog()), "registry: " + File().string() +
                                     " is a named pipe, not a file: it is left as it is, and the settings of "
                                     "this run are kept only until it ends\n");
}

TEST_F(RegistryPlace, AFileWithLinesNotUnderstoodIsKeptAsideWithoutReplacingACopyKeptBefore) {
    const std::string original = std::string(kOptionsText) + "not a line of the registry\n";
    std::ofstream(File(), std::ios::binary) << original;
    std::ofstream(Config() / "registry.ini.bad", std::ios::binary) << "kept by an earlier run\n";
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 7);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1));
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll(Config() / "registry.ini.bad"), "kept by an earlier run\n");
    EXPECT_EQ(ReadAll(Config() / "registry.ini.bad2"), original);
    EXPECT_EQ(Names(Config()),
              (std::set<std::string>{"registry.ini", "registry.ini.bad", "registry.ini.bad2"}));
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 7) << "what was understood";
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "warp cache", 5), 0);
    const std::string line = "registry: " + File().string() +
                             " has lines that cannot be understood: it is kept as " + File().string() +
                             ".bad2, and a new one holds the settings that could be read\n";
    EXPECT_EQ(ReadAll(BoxLog()), line);
    EXPECT_EQ(errors, line);
}

// A registry file spelt in other letter case, as one copied from a stick or named by hand: the
// pseudo CD it names is found, a write goes into it, and no second file is made.
TEST_F(RegistryPlace, ARegistrySpeltInOtherCaseIsReadAndWrittenInPlace) {
    const std::string text = "[software\\Zarn\\Tamber's Oath\\Pseudo CD]\n\"Folder\"=sz:\"/media/disc\"\n"
                             "\"Label\"=sz:\"TAMBOATH1\"\n";
    std::ofstream(Config() / "Registry.ini", std::ios::binary) << text;
    std::string folder;
    EXPECT_TRUE(host::RegistryGetString("software\\Zarn\\Tamber's Oath\\Pseudo CD", "Folder", folder));
    EXPECT_EQ(folder, "/media/disc");
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1));
    EXPECT_EQ(Names(Config()), std::set<std::string>{"Registry.ini"});
    const std::string written = ReadAll(Config() / "Registry.ini");
    EXPECT_NE(written.find("\"Folder\"=sz:\"/media/disc\"\n\"Label\"=sz:\"TAMBOATH1\"\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("\"warp cache\"=dword:00000001\n"), std::string::npos) << written;
    EXPECT_FALSE(fs::exists(BoxLog()));
}

TEST_F(RegistryPlace, ADamagedRegistrySpeltInOtherCaseIsTheFileKeptAside) {
    const std::string original = std::string(kOptionsText) + "not a line of the registry\n";
    std::ofstream(Config() / "REGISTRY.INI", std::ios::binary) << original;
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 7);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Names(Config()), (std::set<std::string>{"REGISTRY.INI", "REGISTRY.INI.bad"}));
    EXPECT_EQ(ReadAll(Config() / "REGISTRY.INI.bad"), original);
    EXPECT_NE(ReadAll(Config() / "REGISTRY.INI").find("\"warp cache\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(ReadAll(BoxLog()).find(" it is kept as " + (Config() / "REGISTRY.INI.bad").string() + ","),
              std::string::npos)
        << ReadAll(BoxLog());
}

// --config-dir naming a file: nothing can be written there, which is said once; the run keeps what
// it sets.
TEST_F(RegistryPlace, AConfigurationFolderThatIsAFileIsSaidOnceAndTheRunKeepsItsSettings) {
    const fs::path notFolder = fs::path(dir_.Path()) / "settings";
    std::ofstream(notFolder, std::ios::binary) << "a file of the user's\n";
    host::GetOptions().configDir = notFolder.string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 5);
    EXPECT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "display size", 2));
    EXPECT_TRUE(WriteRegistryInt(kCompany, kProduct, "Options", "warp cache", 1));
    EXPECT_EQ(ReadRegistryInt(kCompany, kProduct, "Options", "display size", 5), 2);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll(notFolder), "a file of the user's\n");
    const std::string line = "registry: " + (notFolder / "registry.ini").string() +
                             " cannot be written (Not a directory): the settings of this run are kept only "
                             "until it ends\n";
    EXPECT_EQ(ReadAll(BoxLog()), line);
    EXPECT_EQ(errors, line);
}

} // namespace
