// A window switch while a sound stream plays: the focus goes for ten message pumps and comes back,
// and the run hears what the same run without the switch hears, on the loose demo and on the demo
// installed on archives alike (where every stream reads through an archive's channel). Two streams
// are heard across the switch: the front end's music, and the prologue's voice-over line.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SwitchCase {
    const char *name;
    bool packed;
    bool frontEnd;
    int switchAt; // the game's frame the focus goes at, counted from the end of the logo movies
    int frames;   // the run's game frames
};

void PrintTo(const SwitchCase &c, std::ostream *out) {
    *out << c.name;
}

constexpr int kAwayPumps = 10;
constexpr double kStepSeconds = 0.033;

class WindowSwitchSoundE2E : public e2e::DemoCopySuite<WindowSwitchSoundE2E>,
                             public ::testing::WithParamInterface<SwitchCase> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("window_switch_sound");
        std::string error;
        tools::DemoOptions packed;
        packed.bigfile = true;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Install(true, false), packed, error)) << error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Install(true, true), packed, error)) << error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Install(false, true), error)) << error;
        ASSERT_TRUE(e2e::TurnFrontEndOn(Install(true, true)));
        ASSERT_TRUE(e2e::TurnFrontEndOn(Install(false, true)));
    }
    static std::string Install(bool packed, bool frontEnd) {
        if (!packed && !frontEnd)
            return Demo();
        return *folder_ + (packed ? "/packed" : "/loose") + (frontEnd ? "_front_end" : "");
    }
    std::string Out(const std::string &run) const { return *folder_ + "/" + GetParam().name + "_" + run; }

    // One run, with the switch or without it; the samples it wrote.
    std::vector<int16_t> Play(bool withSwitch) {
        const SwitchCase &c = GetParam();
        const std::string out = Out(withSwitch ? "switch" : "control");
        fs::create_directories(out + "/config");
        if (c.packed)
            std::ofstream(out + "/config/registry.ini", std::ios::binary)
                << tools::DemoPseudoCdRegistryText(Install(true, c.frontEnd) + "/" + tools::kDemoDiscFolder);
        std::ofstream(out + "/switch.input")
            << (withSwitch ? e2e::At(c.switchAt) + "focus lost\n" + e2e::At(c.switchAt + kAwayPumps) +
                                 "focus gained\n"
                           : "");
        const e2e::RunResult r = e2e::Run(
            TAMBOATH_BIN,
            {"--install", Install(c.packed, c.frontEnd), "--config-dir", out + "/config", "--headless",
             "--frames", std::to_string(e2e::kLogoFlips + c.frames), "--fixed-step", "33", "--input",
             out + "/switch.input", "--box-log", out + "/box.log", "--sound-out", out + "/heard.wav"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(e2e::ReadFile(out + "/box.log"), "");
        return e2e::WavSamples(e2e::ReadFile(out + "/heard.wav"));
    }
};

double Rms(const std::vector<int16_t> &samples, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

TEST_P(WindowSwitchSoundE2E, TheStreamPlayingGoesOnAsInTheRunWithoutTheSwitch) {
    const SwitchCase &c = GetParam();
    auto control = std::async(std::launch::async, [this] { return Play(false); });
    const std::vector<int16_t> heard = Play(true);
    const std::vector<int16_t> expected = control.get();
    ASSERT_GT(expected.size(), 0u);
    // The game's frames are a step each and nothing flips while the window is away: the switch
    // lies that many steps before the end. A stream plays there (music or voice, well above the
    // quiet between them).
    const size_t end = expected.size() / 2;
    const size_t at = end - size_t(double(c.frames - c.switchAt) * kStepSeconds * 22050);
    ASSERT_GT(Rms(expected, 2 * at, 2 * (at + 22050)), 1500.0) << "no stream plays at the switch";
    // The game's readings of the clock while away move it on by a microsecond each: a frame or two
    // of sound more, at most, by the end.
    const size_t common = std::min(heard.size(), expected.size());
    EXPECT_LE(std::max(heard.size(), expected.size()) - common, 2 * 22u);
    size_t first = 0;
    while (first < common && heard[first] == expected[first])
        ++first;
    EXPECT_EQ(first, common) << "the sound differs from " << double(first / 2) / 22050
                             << " s on (the switch at " << double(at) / 22050 << " s)";
}

// The front end's music is heard from the login on; the prologue's voice-over speaks its line from
// some 14 s into the run, the switch in its first half. The prologue's run ends with that line's
// scene: in the next one a switch moves a sound of the game's own by a little, loose or packed.
INSTANTIATE_TEST_SUITE_P(Streams, WindowSwitchSoundE2E,
                         ::testing::Values(SwitchCase{"LooseFrontEndMusic", false, true, 250, 400},
                                           SwitchCase{"PackedFrontEndMusic", true, true, 250, 400},
                                           SwitchCase{"LoosePrologueVoice", false, false, 220, 290},
                                           SwitchCase{"PackedPrologueVoice", true, false, 220, 290}),
                         [](const ::testing::TestParamInfo<SwitchCase> &info) { return info.param.name; });

} // namespace
