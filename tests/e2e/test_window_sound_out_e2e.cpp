// --sound-out in a window: the speakers are the window system's audio output (here its driver that
// writes what it is given to a file instead of playing it), and the file the option names holds
// what they were given, in the same order, as a .wav. Shown on a virtual X server.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "speakers_file.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

// The logo movies, then fifty frames of the front end, whose music plays from the login on.
constexpr int kHeardFrames = e2e::kLogoFlips + 50;
// The last pull or two may be mixed (and kept) while the output closes, before it is played.
constexpr size_t kClosingPulls = 2;

class WindowSoundOutE2E : public e2e::DemoCopySuite<WindowSoundOutE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("window_sound_out");
        ASSERT_TRUE(e2e::TurnFrontEndOn(Demo()));
    }
};

TEST_F(WindowSoundOutE2E, TheFileHoldsWhatTheSpeakersPlayed) {
    const std::string missing = VirtualDisplay::MissingProgram();
    if (!missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "the virtual X server did not start";
    const std::string out = *folder_ + "/run";
    fs::create_directories(out);
    const e2e::RunResult r =
        e2e::Run("/usr/bin/timeout",
                 {"120", TAMBOATH_BIN, "--install", Demo(), "--config-dir", out + "/config", "--frames",
                  std::to_string(kHeardFrames), "--fixed-step", "33", "--box-log", out + "/box.log",
                  "--sound-out", out + "/heard.wav"},
                 {"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=disk",
                  "SDL_DISKAUDIOFILE=" + out + "/speakers.raw"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(e2e::ReadFile(out + "/box.log"), "");
    const std::string heard = e2e::ReadFile(out + "/heard.wav");
    const std::string speakers = e2e::ReadFile(out + "/speakers.raw");
    ASSERT_GE(heard.size(), 44u) << "no sound file";
    EXPECT_EQ(heard.substr(0, 4), "RIFF");
    EXPECT_EQ(heard.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(e2e::WavU32(heard, 24), 22050u) << "rate";
    EXPECT_EQ(uint8_t(heard[22]), 2) << "channels";
    EXPECT_EQ(uint8_t(heard[34]), 16) << "bits";
    EXPECT_EQ(e2e::WavU32(heard, 40), heard.size() - 44) << "data size";
    // Some seconds of sound, not silence.
    ASSERT_GT(speakers.size(), size_t(22050 * 4 * 2)) << "the speakers played too little";
    std::vector<int16_t> samples = e2e::WavSamples(heard);
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000) << "only silence";
    std::string why;
    EXPECT_TRUE(e2e::SpeakersPlayedTheRecording(speakers, heard.substr(44), kClosingPulls, why)) << why;
}

} // namespace
