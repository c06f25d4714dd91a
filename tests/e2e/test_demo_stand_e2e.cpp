// The display stand against the courtyard's far wall, where the new game goes on after its
// prologue (scripts/demo_new_game.input, 2000 frames at 33 ms), drawn by the display with the 3D
// device and by the software renderer in the same run. Frame 2000 of the device run shows the
// stand as its stored picture does (TBO_UPDATE_REFERENCES=1 rewrites it from that run); and where
// the software renderer paints the two panels without a textured material white, the device draws
// nothing, so the wood of the stand's back shows through.
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

struct Rect {
    int left, top, right, bottom; // right and bottom excluded
};

// The stand on frame 2000, its lower shelf partly behind the druid in front of it.
constexpr Rect kStand = {428, 136, 680, 330};
// The first two panels (no material, no texture).
constexpr Rect kUndrawnPanels = {448, 150, 499, 203};

bool White(const uint8_t *p) {
    return p[0] > 230 && p[1] > 230 && p[2] > 230;
}

double WhiteFraction(const Picture &picture, const Rect &r) {
    long white = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            white += White(picture.At(x, y));
    return double(white) / double((r.right - r.left) * (r.bottom - r.top));
}

double FractionWithin(const Picture &a, const Picture &b, const Rect &r, int levels) {
    long close = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            int worst = 0;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(a.At(x, y)[k]) - int(b.At(x, y)[k])));
            close += worst <= levels;
        }
    return double(close) / double((r.right - r.left) * (r.bottom - r.top));
}

// Frame 2000 of the new game, counted from the end of the logo movies.
std::string ShotPath(const std::string &folder) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.png", e2e::kLogoFlips + 2000);
    return folder + name;
}

std::string ReferencePath() {
    return std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/device_stand_frame2000.png";
}

TEST(DemoStandE2E, TheDeviceDrawsTheStandItsStoredWayAndLeavesOutThePanelsWithoutTexture) {
    const std::string dir = e2e::MakeTempDir("demo_stand");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/software", error)) << error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/device", error)) << error;
    const std::string ini = dir + "/device/System/TAMBOATH.INI";
    std::string text = e2e::ReadFile(ini);
    const size_t driver = text.find("Driver=software");
    ASSERT_NE(driver, std::string::npos);
    text.replace(driver, 15, "Driver=display");
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;

    const std::string input = std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input";
    std::vector<std::future<e2e::RunResult>> runs;
    for (const char *name : {"software", "device"}) {
        fs::create_directories(dir + "/shots_" + name);
        const std::vector<std::string> args = {"--install",      dir + "/" + name, "--config-dir",
                                               dir + "/config_" + name,
                                               "--headless",     "--frames",       std::to_string(e2e::kLogoFlips + 2000),
                                               "--fixed-step",   "33",             "--input",
                                               input,            "--screenshot",   dir + "/shots_" + name};
        runs.push_back(std::async(std::launch::async, [args] { return e2e::Run(TAMBOATH_BIN, args); }));
    }
    for (auto &run : runs) {
        const e2e::RunResult r = run.get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    const Picture software = ReadPng(ShotPath(dir + "/shots_software"));
    const Picture device = ReadPng(ShotPath(dir + "/shots_device"));
    ASSERT_EQ(software.width, 800);
    ASSERT_EQ(device.width, 800);
    ASSERT_EQ(device.height, software.height);

    EXPECT_GE(WhiteFraction(software, kUndrawnPanels), 0.8) << "the software renderer's white panels moved";
    EXPECT_LE(WhiteFraction(device, kUndrawnPanels), 0.01) << "the device drew a group it should leave out";
    // Elsewhere the two draw the stand alike: most of its pixels within a few levels.
    EXPECT_GE(FractionWithin(software, device, kStand, 24), 0.75);

    if (const char *update = std::getenv("TBO_UPDATE_REFERENCES"); update && *update) {
        fs::copy_file(ShotPath(dir + "/shots_device"), ReferencePath(), fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << ReferencePath();
    }
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_EQ(reference.width, device.width) << ReferencePath();
    ASSERT_EQ(reference.height, device.height);
    // Tolerance: the device's filtering and the characters' small moves at the stand's foot.
    EXPECT_GE(FractionWithin(device, reference, kStand, 24), 0.97);
}

} // namespace
