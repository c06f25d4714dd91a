// The voice copy at start-up (FastVoices) on the loose and the packed demo: whatever the copy did,
// the game goes on reading its disc. The packed demo's disc holds the logo movies and the voices
// in its archive, and has no loose voice files to copy; the player answers No to both of the
// copy's questions (the second disc, then the first again).
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/png_picture.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::ReadPng;

struct FastVoicesCase {
    bool packed;
    bool fastVoices;
    const char *name;
};

void PrintTo(const FastVoicesCase &c, std::ostream *out) {
    *out << c.name;
}

// The game's frames played after the logo movies: the prologue's first line (the voice-over's, at
// frame 100) is said by frame 250.
constexpr int kGameFrames = 250;

class FastVoicesE2E : public e2e::DemoCopySuite<FastVoicesE2E>,
                      public ::testing::WithParamInterface<FastVoicesCase> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("fast_voices");
        tools::DemoOptions packed;
        packed.bigfile = true;
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Packed(), packed, error)) << error;
    }
    static std::string Packed() { return *folder_ + "/packed"; }
    std::string Out() const { return *folder_ + "/" + GetParam().name; }

    e2e::RunResult Play() {
        const FastVoicesCase &c = GetParam();
        const std::string config = Out() + "/config";
        fs::create_directories(config);
        std::ofstream registry(config + "/registry.ini", std::ios::binary);
        if (c.packed)
            registry << tools::DemoPseudoCdRegistryText(Packed() + "/" + tools::kDemoDiscFolder);
        if (c.fastVoices)
            registry << "[software\\Zarn\\Tamber's Oath\\Options]\n\"FastVoices\"=dword:00000001\n";
        registry.close();
        // Escape answers No to each of the copy's questions, which come before the logo movies.
        const std::string input = Out() + "/answers.input";
        std::ofstream(input) << (c.packed && c.fastVoices ? "frame 30\nkey down 0x01\nframe 31\nkey up 0x01\n"
                                                            "frame 40\nkey down 0x01\nframe 41\nkey up 0x01\n"
                                                          : "");
        return e2e::Run(TAMBOATH_BIN,
                        {"--install", c.packed ? Packed() : Demo(), "--config-dir", config, "--headless",
                         "--frames", std::to_string(e2e::kLogoFlips + kGameFrames), "--fixed-step", "33",
                         "--input", input, "--box-log", Out() + "/box.log", "--screenshot", Out() + "/shots",
                         "--sound-out", Out() + "/heard.wav"});
    }
};

// Flip 100 falls inside the logo movies whether or not the copy's questions came first: the second
// movie's bar grows along row 435 (its first frames) or stands across the picture.
bool ShowsALogo(const Picture &picture) {
    int bar = 0;
    for (int x = 0; x < picture.width; ++x) {
        const uint8_t *p = picture.At(x, 435);
        bar += p[0] > 200 && p[1] > 200 && p[2] > 130;
    }
    return bar > 0;
}

TEST_P(FastVoicesE2E, TheLogoMoviesDrawAndTheProloguesFirstLineIsHeard) {
    const e2e::RunResult r = Play();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(Out() + "/box.log"), "");
    const Picture logo = ReadPng(Out() + "/shots/frame_000100.png");
    ASSERT_EQ(logo.width, 800);
    EXPECT_TRUE(ShowsALogo(logo)) << "no logo movie at flip 100";

    // The voice-over's line, louder than the plain's wind, between the game's frames 90 and 250
    // (the copy's questions move them by a second or so). The null device plays on the game's
    // clock: the logo movies' flips at 15 a second, then 33 ms a flip.
    const std::string heard = e2e::ReadFile(Out() + "/heard.wav");
    ASSERT_GT(heard.size(), 44u);
    const std::vector<int16_t> samples = e2e::WavSamples(heard);
    const size_t first = size_t((e2e::kLogoFlips / 15.0 + 90 * 0.033) * 22050) * 2;
    int loudest = 0;
    for (size_t at = first; at < samples.size(); ++at)
        loudest = std::max(loudest, std::abs(int(samples[at])));
    EXPECT_GT(loudest, 5000) << "the prologue's first line is not heard";

    // The questions hold the start for 40 flips (1.3 s on the game's clock): the first logo's
    // sound, which the movie's own thread starts, comes after them however the threads ran.
    if (GetParam().packed && GetParam().fastVoices) {
        size_t firstHeard = 0;
        while (firstHeard < samples.size() && std::abs(int(samples[firstHeard])) <= 100)
            ++firstHeard;
        EXPECT_GE(firstHeard / 2, size_t(22050)) << "the logo's sound starts before the questions end";
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, FastVoicesE2E,
                         ::testing::Values(FastVoicesCase{false, false, "Loose"},
                                           FastVoicesCase{false, true, "LooseWithFastVoices"},
                                           FastVoicesCase{true, false, "Packed"},
                                           FastVoicesCase{true, true, "PackedWithFastVoicesRefused"}),
                         [](const ::testing::TestParamInfo<FastVoicesCase> &info) {
                             return info.param.name;
                         });

} // namespace
