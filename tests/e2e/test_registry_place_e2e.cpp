// The game started with something other than a registry file at the registry's place (a named
// pipe, a link to a device): it starts and draws at once, without waiting on it or reading it, says
// so in one line, and leaves it as it was. And a registry file spelt "Registry.ini" is the one the
// game reads: a CD installation finds the pseudo CD it names, and no second file is made.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "framework/ini_file.h"
#include "support/pipe_feeder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char kOptionsText[] = "[software\\Zarn\\Tamber's Oath\\Options]\n\"display size\"=dword:00000001\n";

using test_support::Names;

// The runs of a suite share one copy of the demo; each run has its own configuration folder.
template <class Suite> class RegistryRuns : public e2e::DemoCopySuite<Suite> {
protected:
    using Base = e2e::DemoCopySuite<Suite>;
    static std::string Out(const std::string &run) { return *Base::folder_ + "/" + run; }
    static std::string Config(const std::string &run) { return Out(run) + "/config"; }

    static e2e::RunResult Start(const std::string &run) {
        return e2e::Run(TAMBOATH_BIN,
                        {"--install", Base::Demo(), "--config-dir", Config(run), "--headless", "--frames",
                         "3", "--box-log", Out(run) + "/box.log", "--screenshot", Out(run) + "/shots"});
    }
    static bool Drew(const std::string &run) { return fs::exists(Out(run) + "/shots/frame_000003.png"); }
};

class RegistryPlaceE2E : public RegistryRuns<RegistryPlaceE2E> {
protected:
    static void SetUpTestSuite() { CopyDemo("registry_place"); }
};

// The demo as a CD installation, whose disc is a pseudo CD named in the registry file.
class RegistrySpeltE2E : public RegistryRuns<RegistrySpeltE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("registry_spelt");
        ASSERT_TRUE(WriteIniString((Demo() + "/System/TAMBOATH.INI").c_str(), "Install", "Type", "CD"));
        fs::create_directories(*folder_ + "/disc");
    }
};

struct PlaceCase {
    const char *name;
    std::function<void(const std::string &)> make;
    std::function<bool(const std::string &)> unchanged;
    const char *said;
};

void PrintTo(const PlaceCase &c, std::ostream *out) {
    *out << c.name;
}

class RegistryPlaceNotAFileE2E : public RegistryPlaceE2E, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(RegistryPlaceNotAFileE2E, TheGameStartsLeavesItAsItIsAndSaysSo) {
    const PlaceCase &c = GetParam();
    const std::string run = c.name;
    fs::create_directories(Config(run));
    const std::string file = Config(run) + "/registry.ini";
    c.make(file);
    e2e::RunResult r;
    {
        test_support::PipeFeeder feeder(file, kOptionsText);
        r = Start(run);
    }
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Drew(run));
    EXPECT_TRUE(c.unchanged(file)) << "what stood at the registry's place was changed";
    EXPECT_EQ(Names(Config(run)), std::set<std::string>{"registry.ini"}) << "something was written beside it";
    const std::string line =
        "registry: " + file + c.said +
        "it is left as it is, and the settings of this run are kept only until it ends\n";
    EXPECT_EQ(e2e::ReadFile(Out(run) + "/box.log"), line);
    EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Places, RegistryPlaceNotAFileE2E,
    ::testing::Values(
        PlaceCase{"NamedPipe", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
                  [](const std::string &p) { return fs::is_fifo(fs::symlink_status(p)); },
                  " is a named pipe, not a file: "},
        PlaceCase{"LinkToDevZero", [](const std::string &p) { fs::create_symlink("/dev/zero", p); },
                  [](const std::string &p) {
                      return fs::is_symlink(fs::symlink_status(p)) && fs::read_symlink(p) == "/dev/zero";
                  },
                  " is a device, not a file: "}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrySpeltE2E, ACdInstallationFindsThePseudoCdOfARegistrySpeltInOtherCase) {
    const std::string run = "spelt_in_capitals";
    fs::create_directories(Config(run));
    std::ofstream(Config(run) + "/Registry.ini")
        << "[software\\Zarn\\Tamber's Oath\\Pseudo CD]\n\"Folder\"=sz:\"" << *folder_
        << "/disc\"\n\"Label\"=sz:\"TAMBOATH1\"\n";
    auto r = Start(run);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(Out(run) + "/box.log")) << e2e::ReadFile(Out(run) + "/box.log");
    EXPECT_TRUE(Drew(run));
    EXPECT_EQ(Names(Config(run)), std::set<std::string>{"Registry.ini"});
    EXPECT_NE(e2e::ReadFile(Config(run) + "/Registry.ini").find("\"Folder\"=sz:\"" + *folder_ + "/disc\""),
              std::string::npos);
}

} // namespace
