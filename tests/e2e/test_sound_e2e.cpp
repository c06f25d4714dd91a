// What a headless run of the demo hears, written with --sound-out: the null device plays on the
// fixed-step clock, so two runs write the same samples.
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The samples of a written sound, past its 44-byte header.
std::vector<int16_t> Samples(const std::string &wav) {
    std::vector<int16_t> samples(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
    if (!samples.empty())
        std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
}

TEST(SoundE2E, TwoRunsOfTheDemoWriteTheSameSoundOfTheRunsLength) {
    const std::string dir = e2e::MakeTempDir("sound_out");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    std::string heard[2];
    for (int run = 0; run < 2; ++run) {
        const std::string out = dir + "/run" + std::to_string(run) + ".wav";
        auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config" + std::to_string(run),
                                         "--headless", "--frames", std::to_string(e2e::kLogoFlips + 150), "--fixed-step", "33",
                                         "--sound-out", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        heard[run] = e2e::ReadFile(out);
    }
    ASSERT_GT(heard[0].size(), 44u);
    EXPECT_EQ(heard[0].substr(0, 4), "RIFF");
    EXPECT_TRUE(heard[0] == heard[1]) << "the two runs differ";
    std::vector<int16_t> samples((heard[0].size() - 44) / 2);
    std::memcpy(samples.data(), heard[0].data() + 44, samples.size() * 2);
    const double seconds = double(samples.size() / 2) / 22050.0;
    // The logo movies move the clock by one movie frame (1/15 s) a frame, then by steps while their
    // sound drains (at most the partial last segment of their sound buffer, 0.53 s each); the
    // game's frames by the step.
    const double frames = e2e::kLogoFlips / 15.0 + 150 * 0.033;
    EXPECT_GT(seconds, frames - 0.25);
    EXPECT_LT(seconds, frames + 2 * 0.54 + 0.25);
    int loudest = 0;
    for (int16_t s : samples)
        loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_GT(loudest, 100) << "silent";
}

// The login's Player 1 button closes the login in the frame of its click: its click is heard all
// the same, whole. The front end's music is removed, so that the two runs, one without the click,
// differ by the click alone.
TEST(SoundE2E, AButtonThatClosesItsScreenIsHeardToTheEndOfItsClick) {
    namespace fs = std::filesystem;
    const std::string dir = e2e::MakeTempDir("sound_click");
    tools::DemoOptions frontEnd;
    frontEnd.frontEnd = true;
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", frontEnd, error)) << error;
    int removed = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir + "/demo"))
        if (entry.is_regular_file() && entry.path().filename() == "ACCUEIL1.VDQ")
            removed += fs::remove(entry.path()) ? 1 : 0;
    ASSERT_EQ(removed, 1) << "the front end's music";
    // The login is on screen from frame 45 at a 20 ms step; Player 1 is at (400, 180).
    const int login = e2e::kLogoFlips + 45;
    std::vector<int16_t> heard[2];
    for (int run = 0; run < 2; ++run) {
        const std::string input = dir + "/run" + std::to_string(run) + ".input";
        std::ofstream(input) << (run == 0 ? std::string()
                                          : "frame " + std::to_string(login) + "\npointer 400 180\nbutton down 0\nframe " +
                                                std::to_string(login + 1) + "\nbutton up 0\n");
        const std::string out = dir + "/run" + std::to_string(run) + ".wav";
        auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config" + std::to_string(run),
                                         "--headless", "--frames", std::to_string(login + 60), "--fixed-step", "20",
                                         "--input", input, "--sound-out", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        heard[run] = Samples(e2e::ReadFile(out));
    }
    // Stereo frames where the clicked run differs from the other: the click, from its first frame
    // to its last.
    size_t first = SIZE_MAX, last = 0;
    int loudest = 0;
    for (size_t i = 0; i < std::min(heard[0].size(), heard[1].size()); ++i) {
        const int difference = std::abs(int(heard[1][i]) - int(heard[0][i]));
        if (difference == 0)
            continue;
        first = std::min(first, i / 2);
        last = i / 2;
        loudest = std::max(loudest, difference);
    }
    ASSERT_NE(first, SIZE_MAX) << "the click was not heard";
    EXPECT_GT(loudest, 1000);
    // The demo's click lasts 660 samples at the output's rate.
    EXPECT_GE(last - first + 1, 600u) << "the click was cut short";
    EXPECT_LE(last - first + 1, 700u);
}

} // namespace
