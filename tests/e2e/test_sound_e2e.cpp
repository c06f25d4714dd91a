// What a headless run of the demo hears, written with --sound-out: the null device plays on the
// fixed-step clock, so two runs write the same samples.
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

} // namespace
