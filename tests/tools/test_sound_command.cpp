/*
 * Runs the render command in-process on a short constant tone and judges the WAV it writes by its
 * length and by the loudest sample of each side. The fixture writes the tone into a fresh folder
 * before each test; Run captures the exit code and the error text, while Samples and Loudest
 * reduce the output to two levels. The table of cases checks which side is heard, and the plain
 * tests check the volume, a sound that fails to load and the usage errors.
 */
#include "tools/commands.h"
#include "tools/wav_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SoundCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::UniqueTempDir("tbo_sndcmd");
        // A constant level of 8000 makes the output's peak a direct measure of the gain applied to
        // it.
        ASSERT_TRUE(tools::WriteWav16((dir_ / "hum.wav").string(), tools::WavFormat{},
                                      tools::ConstantSamples(2205, 8000)));
    }
    void TearDown() override { fs::remove_all(dir_); }
    test_support::CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunSound, args);
    }
    // The stereo samples of a written file (a 44-byte header, then the data).
    std::vector<int16_t> Samples(const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        std::vector<int16_t> samples((bytes.size() - 44) / 2);
        // The bytes are taken in the host's order, which matches a WAV's on a little-endian
        // machine.
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
        return samples;
    }
    // The loudest left and right samples.
    std::pair<int, int> Loudest(const std::vector<int16_t> &samples) {
        int left = 0, right = 0;
        // Left and right alternate, and the i + 1 test leaves out an unpaired last value. Widening
        // to int before abs lets -32768 become 32768.
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            left = std::max(left, std::abs(int(samples[i])));
            right = std::max(right, std::abs(int(samples[i + 1])));
        }
        return {left, right};
    }
    fs::path dir_;
};

// The options go after the input and output names; a side counts as heard when it holds at least
// one non-zero sample.
struct RenderCase {
    std::vector<std::string> options;
    bool leftHeard;
    bool rightHeard;
};

class SoundRender : public SoundCommand, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(SoundRender, WritesWhatTheVoiceSoundedLikeUntilItEnded) {
    std::vector<std::string> args = {"render", (dir_ / "hum.wav").string(), (dir_ / "out.wav").string()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    auto r = Run(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<int16_t> samples = Samples(dir_ / "out.wav");
    // Lengths count both channels: from 4410 values, the whole tone, up to 6458, which allows 1024
    // more frames before the render stops.
    EXPECT_GE(samples.size(), 2205u * 2);
    EXPECT_LE(samples.size(), (2205u + 1024u) * 2);
    const auto [left, right] = Loudest(samples);
    EXPECT_EQ(left > 0, GetParam().leftHeard) << left;
    EXPECT_EQ(right > 0, GetParam().rightHeard) << right;
}

// Pan 100 silences the left and --invert swaps the sides. A first --at coordinate of -5 is heard
// on the left, with or without --software-3d, and 5 on the right.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundRender,
    ::testing::Values(RenderCase{{}, true, true}, RenderCase{{"--pan", "100"}, false, true},
                      RenderCase{{"--pan", "100", "--invert"}, true, false},
                      RenderCase{{"--at", "-5", "0", "0"}, true, false},
                      RenderCase{{"--at", "-5", "0", "0", "--software-3d"}, true, false},
                      RenderCase{{"--at", "5", "0", "0", "--software-3d"}, false, true}));

TEST_F(SoundCommand, VolumeFiftyHalvesTheLevel) {
    ASSERT_EQ(Run({"render", (dir_ / "hum.wav").string(), (dir_ / "full.wav").string()}).code, 0);
    ASSERT_EQ(Run({"render", (dir_ / "hum.wav").string(), (dir_ / "half.wav").string(), "--volume", "50"}).code, 0);
    // The plain render must keep the source's 8000 exactly, which makes it the reference; the
    // halved one may be off by 2 for rounding.
    EXPECT_EQ(Loudest(Samples(dir_ / "full.wav")).first, 8000);
    EXPECT_NEAR(Loudest(Samples(dir_ / "half.wav")).first, 4000, 2);
}

TEST_F(SoundCommand, ASoundThatCannotBeLoadedGivesTheEnginesWarningAndCodeOne) {
    // The stream is a temporary, closed at the end of the statement, so the command finds the text
    // already on disk.
    std::ofstream(dir_ / "bad.wav") << "RIFF nothing";
    auto r = Run({"render", (dir_ / "bad.wav").string(), (dir_ / "out.wav").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Echec CSndBuffer[bad]::Load"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
    EXPECT_EQ(Run({"render", "hum.txt", "out.wav"}).code, 64);
    // The input exists and 100 is accepted in the table above, so only the pan of 101 can cause
    // this usage error.
    EXPECT_EQ(Run({"render", (dir_ / "hum.wav").string(), "out.wav", "--pan", "101"}).code, 64);
}

} // namespace
