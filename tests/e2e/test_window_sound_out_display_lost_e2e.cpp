// --sound-out in a window when the display goes away under the game: the program ends at once with
// its own code, closing nothing, and the file the option names still holds what the speakers
// played up to then, as a .wav whose header counts it. The display is a virtual X server of the
// test's own, ended while the front end's music plays.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "host/process.h"
#include "speakers_file.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

// The game's last pull may be in the file before the speakers played it.
constexpr size_t kUnplayedPulls = 1;

int Peak(const std::string &wav) {
    int peak = 0;
    for (int16_t s : e2e::WavSamples(wav))
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

class WindowSoundOutDisplayLostE2E : public e2e::DemoCopySuite<WindowSoundOutDisplayLostE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("window_sound_out_display_lost");
        ASSERT_TRUE(e2e::TurnFrontEndOn(Demo()));
    }
};

TEST_F(WindowSoundOutDisplayLostE2E, TheFileHoldsWhatWasPlayedUpToTheLoss) {
    const std::string missing = VirtualDisplay::MissingProgram();
    if (!missing.empty())
        GTEST_SKIP() << missing << " is not installed";
    auto display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "the virtual X server did not start";
    const std::string out = *folder_ + "/run";
    fs::create_directories(out);
    const std::string heardPath = out + "/heard.wav";
    e2e::RunResult r;
    std::thread game([&] {
        r = e2e::Run("/usr/bin/timeout",
                     {"120", TAMBOATH_BIN, "--install", Demo(), "--config-dir", out + "/config", "--box-log",
                      out + "/box.log", "--sound-out", heardPath},
                     {"DISPLAY=" + display->Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                      "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out + "/speakers.raw"});
    });
    // The display goes once the music is heard: what the file held before then is no news.
    bool heard = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!heard && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        heard = Peak(e2e::ReadFile(heardPath)) > 1000;
    }
    display.reset();
    game.join();
    ASSERT_TRUE(heard) << "no music was written while the game ran\n" << r.output;
    EXPECT_EQ(r.exitCode, host::kExitDisplayLost) << r.output;
    const std::string wav = e2e::ReadFile(heardPath);
    const std::string speakers = e2e::ReadFile(out + "/speakers.raw");
    ASSERT_GE(wav.size(), 44u) << "no sound file";
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(e2e::WavU32(wav, 24), 22050u) << "rate";
    EXPECT_EQ(uint8_t(wav[22]), 2) << "channels";
    EXPECT_EQ(uint8_t(wav[34]), 16) << "bits";
    EXPECT_EQ(wav.substr(36, 4), "data");
    // The program may have ended between a pull's samples and the sizes that count them.
    const uint32_t counted = e2e::WavU32(wav, 40);
    EXPECT_EQ(e2e::WavU32(wav, 4), counted + 36) << "RIFF size";
    EXPECT_EQ(counted % 4, 0u) << "data size";
    EXPECT_LE(counted, wav.size() - 44) << "data size";
    EXPECT_LE(wav.size() - 44 - std::min<size_t>(counted, wav.size() - 44), e2e::kPullBytes) << "data size";
    std::string why;
    EXPECT_TRUE(e2e::SpeakersPlayedTheRecording(speakers, wav.substr(44), kUnplayedPulls, why)) << why;
}

} // namespace
