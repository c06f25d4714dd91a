// The demo's panorama behind the scene (the plain of the opening; the suite's name is older than
// the opening): a new game on a fresh demo installation, 300 frames headless after the logos,
// compared with the stored picture of frame 300 where it shows the background (the stored alpha
// marks those pixels; the HUD and the characters are left out), under every processor feature
// word the engine chooses its drawing routines by, and through the 3D device.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

struct Comparison {
    long compared = 0;
    double meanDifference = 0.0; // per channel, over the compared pixels
    double withinEight = 0.0;    // the fraction of compared pixels whose channels all differ by <= 8
};

Comparison Compare(const Picture &drawn, const Picture &reference) {
    Comparison c;
    if (drawn.width != reference.width || drawn.height != reference.height)
        return c;
    double sum = 0.0;
    long close = 0;
    for (size_t i = 0; i + 3 < reference.rgba.size(); i += 4) {
        if (reference.rgba[i + 3] != 255)
            continue;
        int worst = 0;
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(int(drawn.rgba[i + k]) - int(reference.rgba[i + k]));
            sum += d;
            worst = std::max(worst, d);
        }
        close += worst <= 8;
        ++c.compared;
    }
    if (c.compared > 0) {
        c.meanDifference = sum / (3.0 * double(c.compared));
        c.withinEight = double(close) / double(c.compared);
    }
    return c;
}

std::string ReferencePath() {
    return std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/warp_hall.png";
}

class WarpHallE2E : public e2e::DemoCopySuite<WarpHallE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("warp_hall");
    }
    // Frame 300 of a new game on the installation (after the logo movies), under the given feature
    // word (none: the machine's own).
    static Picture Frame300(const std::string &install, const std::string &name, const std::string &features) {
        const std::string shots = *folder_ + "/shots_" + name;
        fs::create_directories(shots);
        std::vector<std::string> args = {"--install", install, "--config-dir", *folder_ + "/config_" + name,
                                         "--headless", "--frames", std::to_string(e2e::kLogoFlips + 300),
                                         "--fixed-step", "33", "--screenshot", shots};
        if (!features.empty()) {
            args.push_back("--cpu-features");
            args.push_back(features);
        }
        auto r = e2e::Run(TAMBOATH_BIN, args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", e2e::kLogoFlips + 300);
        return ReadPng(shots + file);
    }

};


TEST_F(WarpHallE2E, TheReferenceMarksAtLeastTwoFifthsOfTheFrame) {
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    long marked = 0;
    for (size_t i = 3; i < reference.rgba.size(); i += 4)
        marked += reference.rgba[i] == 255;
    EXPECT_GE(marked * 5, 800L * 600L * 2);
}

TEST_F(WarpHallE2E, EveryFeatureWordDrawsTheStoredHall) {
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_FALSE(reference.rgba.empty());
    for (const char *word : {"0", "1", "800001", "808001", "80800001", "80808001", "04808001"}) {
        const Picture drawn = Frame300(*folder_ + "/demo", std::string("w") + word, word);
        ASSERT_FALSE(drawn.rgba.empty()) << word;
        const Comparison c = Compare(drawn, reference);
        EXPECT_GT(c.compared, 0) << word;
        EXPECT_LE(c.meanDifference, 1.0) << word;
        EXPECT_GE(c.withinEight, 0.99) << word;
    }
}

// The same installation on the display with the 3D device, the warp drawn as device triangles.
TEST_F(WarpHallE2E, TheDevicePassDrawsTheSameHall) {
    const std::string install = *folder_ + "/demo_device";
    fs::copy(*folder_ + "/demo", install, fs::copy_options::recursive);
    const std::string ini = install + "/System/TAMBOATH.INI";
    std::string text = e2e::ReadFile(ini);
    ASSERT_NE(text.find("Driver=software"), std::string::npos);
    const std::regex warpLine("\\[Warp\\](\r?\n)Soft=1");
    ASSERT_TRUE(std::regex_search(text, warpLine)) << "the demo's warp line moved";
    text = std::regex_replace(text, std::regex("Driver=software"), "Driver=display");
    text = std::regex_replace(text, warpLine, "[Warp]$1Soft=0");
    std::ofstream(ini, std::ios::binary) << text;

    const Picture reference = ReadPng(ReferencePath());
    const Picture drawn = Frame300(install, "device", "");
    ASSERT_FALSE(drawn.rgba.empty());
    const Comparison c = Compare(drawn, reference);
    EXPECT_GT(c.compared, 0);
    EXPECT_LE(c.meanDifference, 3.0);
}

} // namespace
