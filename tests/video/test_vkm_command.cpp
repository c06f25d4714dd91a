#include "support/png_picture.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A 24-bit uncompressed TGA, rows from the top.
void WriteTga24(const fs::path &path, int width, int height, uint32_t rgb) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xFF), out[13] = char(width >> 8);
    out[14] = char(height & 0xFF), out[15] = char(height >> 8);
    out[16] = 24;
    out[17] = 0x20;
    for (int i = 0; i < width * height; ++i) {
        out.push_back(char(rgb & 0xFF));
        out.push_back(char(rgb >> 8 & 0xFF));
        out.push_back(char(rgb >> 16));
    }
    std::ofstream(path, std::ios::binary) << out;
}

class VkmCommand : public ::testing::Test {
protected:
    test_support::CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunVkm, args);
    }
    std::string Path(const char *name) const { return (fs::path(dir_.Path()) / name).string(); }
    test_support::TempDir dir_{"tbo_vkmcmd"};
};

TEST_F(VkmCommand, WriteInfoDecodeGiveBackPicturesAndSound) {
    fs::create_directories(Path("frames"));
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int k = 0; k < 4; ++k)
        WriteTga24(fs::path(Path("frames")) / ("f" + std::to_string(k) + ".tga"), 512, 8, colours[k]);
    std::vector<int16_t> samples;
    for (int i = 0; i < 22050; ++i)
        samples.push_back(int16_t(8000 * std::sin(i * 0.05)));
    tools::WavFormat wav;
    ASSERT_TRUE(tools::WriteWav16(Path("in.wav"), wav, samples));

    auto written = Run({"write", Path("m.vkm"), "--size", "512", "8", "--frames", Path("frames"), "--fps", "10",
                        "--audio", Path("in.wav")});
    ASSERT_EQ(written.code, 0) << written.err;

    auto info = Run({"info", Path("m.vkm")});
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_EQ(info.out.substr(0, info.out.find("audio")),
              "magic VKM6\nwidth 512\nheight 8\nbpp 16\nframes 4\nrate 22050\nchannels 1\n");
    // 32 frames of sound at 10 frames a second: 70560 samples in 35280 bytes, after the header.
    EXPECT_NE(info.out.find("audio 35312\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("video "), std::string::npos);

    auto decoded = Run({"decode", Path("m.vkm"), Path("out"), "--depth", "24"});
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    for (int k = 0; k < 4; ++k) {
        test_support::Picture picture;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", k);
        ASSERT_TRUE(test_support::ReadPng((fs::path(Path("out")) / name).string(), picture)) << name;
        const uint8_t *p = picture.At(100, 4);
        EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], colours[k]) << k;
    }
    EXPECT_TRUE(fs::exists(Path("out/audio.wav")));
    EXPECT_GE(fs::file_size(Path("out/audio.wav")), 44u + 2u * 22050u);
}

TEST_F(VkmCommand, DamagedMoviesReportTheirCode) {
    std::string header(64, '\0');
    header.replace(0, 4, "UBB2");
    header[7] = 8;
    header[8] = char(640 & 0xFF), header[9] = char(640 >> 8);
    header[28] = 1;
    std::ofstream(Path("old.vkm"), std::ios::binary) << header;
    for (const char *command : {"info", "decode"}) {
        std::vector<std::string> args{command, Path("old.vkm")};
        if (std::string(command) == "decode")
            args.push_back(Path("out"));
        auto result = Run(args);
        EXPECT_EQ(result.code, 1) << command;
        EXPECT_EQ(result.err, "error -4\n") << command;
    }
    EXPECT_EQ(Run({"info", Path("absent.vkm")}).err, "error -7\n");
}

} // namespace

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The subtitles go beside the movie as NAME.cat (texts from 1) and NAME.tmc; tbotool movie play
// then plays it with them through the engine's movie playback and writes every flip.
TEST_F(VkmCommand, SubtitlesAreWrittenBesideTheMovieAndMoviePlayShowsThem) {
    fs::create_directories(Path("frames"));
    for (int k = 0; k < 20; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f%02d.tga", k);
        WriteTga24(fs::path(Path("frames")) / name, 640, 480, 0x000080);
    }
    std::ofstream(Path("lines.txt")) << "# start end text\n0 600 First words\n\n700 5000 Second\n";
    fs::create_directories(Path("root/Movies"));
    auto written = Run({"write", Path("root/Movies/Sub.vkm"), "--size", "640", "480", "--frames", Path("frames"),
                        "--subtitles", Path("lines.txt")});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(ReadAll(Path("root/Movies/Sub.tmc")), "1 0 600\r\n2 700 5000\r\n");
    const std::string catalog = ReadAll(Path("root/Movies/Sub.cat"));
    ASSERT_GE(catalog.size(), 2u);
    EXPECT_EQ(catalog.substr(0, 2), "\xFF\xFE") << "UTF-16 with its mark";

    std::ofstream(Path("bad.txt")) << "12 words\n";
    auto bad = Run({"write", Path("bad.vkm"), "--size", "640", "480", "--frames", Path("frames"), "--subtitles",
                    Path("bad.txt")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("line 1"), std::string::npos) << bad.err;

    auto played = test_support::CaptureCommand(&tools::RunMovie, {"play", Path("root"), "Sub", Path("flips")});
    ASSERT_EQ(played.code, 0) << played.err;
    // 20 frames at 15 a second: t = 0 .. 1266 ms; the first subtitle until 600 (flip 9), none at
    // 666 (flip 10 moves past it), the second from 700 (flip 11).
    for (int flip = 0; flip < 20; ++flip) {
        char name[32];
        std::snprintf(name, sizeof name, "flip_%04d.png", flip);
        test_support::Picture picture;
        ASSERT_TRUE(test_support::ReadPng((fs::path(Path("flips")) / name).string(), picture)) << name;
        int white = 0;
        for (int y = 500; y < 580; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint8_t *p = picture.At(x, y);
                white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            }
        EXPECT_EQ(white > 20, flip != 10) << flip;
    }
    EXPECT_FALSE(fs::exists(Path("flips/flip_0020.png")));
    const auto absent = test_support::CaptureCommand(&tools::RunMovie, {"play", Path("root"), "Absent", Path("none")});
    EXPECT_EQ(absent.code, 1);
    EXPECT_NE(absent.err.find("Absent.vkm"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("cannot be played"), std::string::npos) << absent.err;
}

} // namespace
