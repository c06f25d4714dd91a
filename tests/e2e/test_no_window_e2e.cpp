// The engine as a machine without SDL2 builds it.
#include "support/demo_cache.h"
#include "e2e_util.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Starts the binary built without SDL2 on a fresh demo copy in each test. Without --headless it
// must refuse with its own exit code and message before it draws; with --headless it must run to
// its frame limit and end with 0.
TEST(NoWindowBuild, AStartWithoutHeadlessSaysSoAndEndsWithCode69BeforeAnyFrame) {
    const std::string dir = e2e::MakeTempDir("no_window");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    const std::string shots = dir + "/shots";
    // Made beforehand because fs::is_empty throws on a path that does not exist.
    fs::create_directories(shots);
    // A display is there: the build still has no window to open on it.
    auto r = e2e::Run(TAMBOATH_WITHOUT_SDL2_BIN,
                      {"--install", dir + "/demo", "--config-dir", dir + "/config", "--frames", "5",
                       "--screenshot", shots},
                      {"DISPLAY=:0"});
    EXPECT_EQ(r.exitCode, 69) << r.output;
    // The whole output is compared, so an extra line fails the test too.
    EXPECT_EQ(r.output, "tamboath: no window (built without SDL2): start it with --headless\n");
    EXPECT_TRUE(fs::is_empty(shots)) << "no frame may be drawn";
}

TEST(NoWindowBuild, AHeadlessStartRuns) {
    const std::string dir = e2e::MakeTempDir("no_window_headless");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    auto r = e2e::Run(TAMBOATH_WITHOUT_SDL2_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config",
                                                  "--headless", "--frames", "3", "--fixed-step", "20"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

} // namespace
