// The display's driver report and the version check, on the demo installation.
#include "support/demo_cache.h"
#include "e2e_util.h"
#include "framework/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test builds one of these and gets its own copy of the demo, so rewriting the driver setting
// in one test cannot reach another. A test builds the run, sets a driver if it needs one, then
// passes Args() to the game and reads the printed output, the box log and the screenshots.
struct DisplayRun {
    explicit DisplayRun(const std::string &name) : dir(e2e::MakeTempDir(name)) {
        std::string error;
        // A non-fatal check, because googletest's ASSERT macros return from the function and
        // cannot be used in a constructor. A failed copy is reported and the test still goes on.
        EXPECT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
        fs::create_directories(dir + "/shots");
    }
    std::vector<std::string> Args() const {
        return {
            "--install",   dir + "/demo",  "--config-dir", dir + "/config", "--headless",     "--frames",
            "4",           "--fixed-step", "20",           "--box-log",     dir + "/box.log", "--screenshot",
            dir + "/shots"};
    }
    // Has to come before the game is run. A failed ASSERT here leaves only this function, not the
    // test that called it.
    void SetDriver(const char *driver) const {
        ASSERT_TRUE(WriteIniString((dir + "/demo/System/TAMBOATH.INI").c_str(), "Display", "Driver", driver));
    }
    std::string BoxLog() const { return e2e::ReadFile(dir + "/box.log"); }
    std::string dir;
};

bool Has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(DisplayE2E, TheReferenceDeviceDriverReportsItsModesDeviceAndDepthFormats) {
    DisplayRun run("report_display");
    run.SetDriver("display");
    auto r = e2e::Run(TAMBOATH_BIN, run.Args(), {"TBO_DEBUG=1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "Driver Direct Draw : Host display - display\n")) << r.output;
    EXPECT_TRUE(Has(r.output, "Resolutions disponibles : \n"));
    // The line break on each side makes this match a whole line, not the tail of a longer one.
    EXPECT_TRUE(Has(r.output, "\n800x600 r5g6b5\n"));
    EXPECT_TRUE(Has(r.output, "Device Direct 3D : Direct3D HAL - Direct3D HAL\n"));
    EXPECT_TRUE(Has(r.output, "Formats disponibles pour le ZBuffer : \nd16\n"));
    EXPECT_EQ(run.BoxLog(), "");
}

TEST(DisplayE2E, TheDemoOpensTheSoftwareDriverWithoutADevice) {
    DisplayRun run("report_software");
    auto r = e2e::Run(TAMBOATH_BIN, run.Args(), {"TBO_DEBUG=1"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "Driver Direct Draw : Host software display - software\n")) << r.output;
    // One string for the three modes, so they must follow each other directly and in this order.
    EXPECT_TRUE(Has(r.output, "\n640x480 r5g6b5\n800x600 r5g6b5\n1024x768 r5g6b5\n"));
    EXPECT_FALSE(Has(r.output, "Device Direct 3D"));
    EXPECT_TRUE(fs::exists(run.dir + "/shots/frame_000004.png"));
}

TEST(DisplayE2E, BelowDirectXSixTheBoxEndsTheProgramWithCodeOne) {
    DisplayRun run("old_directx");
    auto r = e2e::Run(TAMBOATH_BIN, run.Args(), {"TBO_DEBUG=1", "TBO_TEST_DIRECTX_VERSION=500"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_EQ(run.BoxLog(), "[Error] Requires Direct X 6.0...\n");
    EXPECT_FALSE(Has(r.output, "Driver Direct Draw"));
    // The folder is made by DisplayRun, so it exists even when no frame was written; is_empty
    // would throw on a missing one.
    EXPECT_TRUE(fs::is_empty(run.dir + "/shots"));
}

} // namespace
