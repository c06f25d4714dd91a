#include "support/demo_cache.h"
#include "e2e_util.h"
#include "framework/ini_file.h"
#include "framework/system_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A demo installation and the folders a run writes to.
struct DemoRun {
    explicit DemoRun(const std::string &name) : dir(e2e::MakeTempDir(name)) {
        std::string error;
        EXPECT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
        fs::create_directories(dir + "/shots");
    }
    std::vector<std::string> Args(const std::string &frames) const {
        return {"--install",   dir + "/demo", "--config-dir",   dir + "/config",
                "--headless",  "--frames",    frames,           "--fixed-step",
                "20",          "--box-log",   dir + "/box.log", "--screenshot",
                dir + "/shots"};
    }
    std::string BoxLog() const { return e2e::ReadFile(dir + "/box.log"); }
    std::string dir;
};

// The second copy opens nothing and shows no box, but says why it ends, and ends with a failure.
// Without a runtime folder the mark lives in the user's own cache folder.
TEST(StartE2E, ASecondInstanceWhileTheFirstRunsSaysSoAndEndsWithCode75) {
    DemoRun run("second_instance");
    const std::string runtime = run.dir + "/runtime";
    const std::string cache = run.dir + "/cache";
    fs::create_directories(runtime);
    struct Case {
        std::vector<std::string> env;
        std::string lock;
    };
    const Case cases[] = {
        {{"XDG_RUNTIME_DIR=" + runtime}, runtime + "/_TAMBER_OATH_." + std::to_string(getuid()) + ".lock"},
        {{"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=" + cache},
         cache + "/tamboath/_TAMBER_OATH_." + std::to_string(getuid()) + ".lock"},
    };
    for (const Case &c : cases) {
        // This process is the first instance.
        for (const std::string &e : c.env) {
            const size_t equals = e.find('=');
            setenv(e.substr(0, equals).c_str(), e.substr(equals + 1).c_str(), 1);
        }
        ASSERT_FALSE(CreateInstanceMapping("_TAMBER_OATH_"));
        EXPECT_TRUE(fs::exists(c.lock)) << c.lock;
        auto r = e2e::Run(TAMBOATH_BIN, run.Args("5"), c.env);
        CloseInstanceMapping();
        EXPECT_EQ(r.exitCode, 75) << r.output;
        EXPECT_EQ(r.output, "tamboath: another copy is already running (lock " + c.lock + ")\n");
        EXPECT_EQ(run.BoxLog(), "");
        EXPECT_TRUE(fs::is_empty(run.dir + "/shots")) << "no window, no frame";
    }
    unsetenv("XDG_CACHE_HOME");
}

TEST(StartE2E, NoDisplayDriverEndsWithCodeOneAndTheDisplayMessage) {
    DemoRun run("no_display");
    auto r = e2e::Run(TAMBOATH_BIN, run.Args("5"), {"TBO_TEST_NO_DISPLAY_DRIVER=1"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(run.BoxLog(), "[Error] Could not initialize display:\nApplication aborted...\n");
    EXPECT_TRUE(fs::is_empty(run.dir + "/shots"));
}

TEST(StartE2E, AMoviesVolumeOfZeroStillEndsStartUpAndTheRunEndsWithCodeZero) {
    DemoRun run("movies_zero");
    ASSERT_TRUE(WriteIniString((run.dir + "/demo/System/TAMBOATH.INI").c_str(), "Sound", "Movies", "0"));
    // Past the logo movies: start-up has ended.
    const int last = e2e::kLogoFlips + 12;
    auto r = e2e::Run(TAMBOATH_BIN, run.Args(std::to_string(last)));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    char name[32];
    std::snprintf(name, sizeof name, "/shots/frame_%06d.png", last);
    EXPECT_TRUE(fs::exists(run.dir + name));
}

TEST(StartE2E, TheSplashIsOnScreenFromTheFirstFrames) {
    DemoRun run("splash");
    auto r = e2e::Run(TAMBOATH_BIN, run.Args("6"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The display's three black frames come first, then the splash's three (then the logo movies).
    EXPECT_LT(fs::file_size(run.dir + "/shots/frame_000001.png"),
              fs::file_size(run.dir + "/shots/frame_000006.png"));
}

} // namespace
