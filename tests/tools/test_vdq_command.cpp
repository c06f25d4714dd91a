/*
 * Drives the encode, info and decode commands on a temporary stereo WAV and compares the files
 * they write, byte for byte, with what the writer functions give when called directly. The fixture
 * keeps the source in samples_ and writes it to in.wav before each test, so both routes start from
 * the same data. One test follows the whole round trip; the other feeds in damaged files and
 * expects the codec's text and code 1.
 */
#include "tools/commands.h"
#include "tools/vdq_writer.h"
#include "tools/wav_writer.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class VdqCommand : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 1001; ++i) {
            // The channels differ in amplitude, sign and period, so swapping or mixing them would
            // change the encoded bytes.
            samples_.push_back(int16_t(9000 * std::sin(i * 0.07)));
            samples_.push_back(int16_t(-5000 * std::sin(i * 0.021)));
        }
        tools::WavFormat format;
        format.channels = 2;
        format.rate = 11025;
        ASSERT_TRUE(tools::WriteWav16((fs::path(dir_.Path()) / "in.wav").string(), format, samples_));
    }
    test_support::CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunVdq, args);
    }
    test_support::TempDir dir_{"tbo_vdqcmd"};
    std::vector<int16_t> samples_;
};

TEST_F(VdqCommand, EncodesAWavThatInfoAndDecodeReadBackAsTheWriterRebuiltIt) {
    const std::string vdq = (fs::path(dir_.Path()) / "out.vdq").string();
    ASSERT_EQ(Run({"encode", (fs::path(dir_.Path()) / "in.wav").string(), vdq}).code, 0);
    const auto info = Run({"info", vdq});
    ASSERT_EQ(info.code, 0) << info.err;
    // The count is per channel: samples_ holds 2002 values, two for each of the 1001 steps.
    EXPECT_EQ(info.out, "samples 1001\nrate 11025\nchannels 2\n");

    std::vector<int16_t> rebuilt;
    // The writer also hands back the samples a decoder should produce. The decoded file is
    // compared with those and not with samples_, so the coding need not be exact.
    EXPECT_EQ(ReadBytes(vdq), tools::EncodeVdq(samples_, true, 11025, &rebuilt));
    const std::string wav = (fs::path(dir_.Path()) / "back.wav").string();
    ASSERT_EQ(Run({"decode", vdq, wav}).code, 0);
    tools::WavFormat format;
    format.channels = 2;
    format.rate = 11025;
    EXPECT_EQ(ReadBytes(wav), tools::EncodeWav16(format, rebuilt));
}

TEST_F(VdqCommand, DamagedFileGivesTheCodecsTextAndExitOne) {
    const std::string good = tools::EncodeVdq(samples_, true, 11025);
    // The first two files are a good one cut by a single byte and cut to 20 bytes. The last pairs
    // a header built with 0x7FFFFFFF with just five bytes after it.
    const struct {
        std::string bytes;
        const char *text;
    } cases[] = {
        {good.substr(0, good.size() - 1), "File is not a valid VDQ file."},
        {good.substr(0, 20), "File is not a valid VDQ file."},
        {tools::VdqHeaderBytes(10, 22050, false, 0, 0, "ZARN_VDQ", "1.50") + "12345", "Invalid VDQ file version."},
        {tools::VdqHeaderBytes(0x7FFFFFFF, 22050, false) + "12345", "File is not a valid VDQ file."},
    };
    for (const auto &c : cases) {
        const fs::path path = fs::path(dir_.Path()) / "bad.vdq";
        std::ofstream(path, std::ios::binary) << c.bytes;
        for (const char *command : {"info", "decode"}) {
            std::vector<std::string> args = {command, path.string()};
            // Only decode takes an output name; giving it one makes the failure come from the file
            // and not from the arguments.
            if (std::string(command) == "decode")
                args.push_back((fs::path(dir_.Path()) / "bad.wav").string());
            const auto r = Run(args);
            EXPECT_EQ(r.code, 1) << command;
            EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        }
    }
}

} // namespace
