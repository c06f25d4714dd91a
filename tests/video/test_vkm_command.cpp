/*
 * Runs the tool's vkm and movie commands inside the test process and checks their exit codes,
 * messages and output files. The tests write their inputs (TGA frames, sound, subtitle lines or
 * whole movies) into the fixture's folder, run a command on them and read back what it left there.
 * Pictures are judged by their pixels: a flat colour identifies a frame, and a count of pure white
 * pixels tells whether a subtitle is on screen. Success is exit code 0; the failures tried here
 * give 1 and a message on the error output.
 */
#include "support/png_picture.h"
#include "support/test_support.h"
#include "tools/commands.h"
#include "tools/demo_movies.h"
#include "tools/vkm_writer.h"
#include "tools/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A 24-bit uncompressed TGA, rows from the top.
void WriteTga24(const fs::path &path, int width, int height, uint32_t rgb) {
    // The TGA header is 18 bytes, and the fields not set below stay zero.
    std::string out(18, '\0');
    out[2] = 2;
    // Sizes are stored low byte first: a width of 512 becomes 0 and 2.
    out[12] = char(width & 0xFF), out[13] = char(width >> 8);
    out[14] = char(height & 0xFF), out[15] = char(height >> 8);
    out[16] = 24;
    // This bit puts the first row at the top; without it readers take the rows from the bottom up.
    out[17] = 0x20;
    for (int i = 0; i < width * height; ++i) {
        // TGA stores blue, green, red, so 0xFF0000 is written as 00 00 FF.
        out.push_back(char(rgb & 0xFF));
        out.push_back(char(rgb >> 8 & 0xFF));
        out.push_back(char(rgb >> 16));
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(path, std::ios::binary) << out;
}

class VkmCommand : public ::testing::Test {
protected:
    // Goes through the command's entry function with its output captured, so no separate program
    // is started.
    test_support::CommandOutput Run(const std::vector<std::string> &args) {
        return test_support::CaptureCommand(&tools::RunVkm, args);
    }
    std::string Path(const char *name) const { return (fs::path(dir_.Path()) / name).string(); }
    test_support::TempDir dir_{"tbo_vkmcmd"};
};

TEST_F(VkmCommand, WriteInfoDecodeGiveBackPicturesAndSound) {
    fs::create_directories(Path("frames"));
    // One flat colour for each frame, so a single pixel is enough to tell that the right picture
    // came back in the right place.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int k = 0; k < 4; ++k)
        WriteTga24(fs::path(Path("frames")) / ("f" + std::to_string(k) + ".tga"), 512, 8, colours[k]);
    std::vector<int16_t> samples;
    // 22050 samples make one second at the rate that info reports below, longer than the 0.4
    // seconds of picture.
    for (int i = 0; i < 22050; ++i)
        samples.push_back(int16_t(8000 * std::sin(i * 0.05)));
    tools::WavFormat wav;
    ASSERT_TRUE(tools::WriteWav16(Path("in.wav"), wav, samples));

    auto written = Run({"write", Path("m.vkm"), "--size", "512", "8", "--frames", Path("frames"), "--fps", "10",
                        "--audio", Path("in.wav")});
    ASSERT_EQ(written.code, 0) << written.err;

    auto info = Run({"info", Path("m.vkm")});
    ASSERT_EQ(info.code, 0) << info.err;
    // Compared up to the word audio because the lines from there on are checked separately.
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
        // A point inside the 512 by 8 picture, away from its edges.
        const uint8_t *p = picture.At(100, 4);
        EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], colours[k]) << k;
    }
    EXPECT_TRUE(fs::exists(Path("out/audio.wav")));
    // 44 bytes of WAV header and two bytes for each of the 22050 samples give 44144. It is a lower
    // limit, as the movie carries more sound than the input had.
    EXPECT_GE(fs::file_size(Path("out/audio.wav")), 44u + 2u * 22050u);
}

// A header with another magic and a file that does not exist must be told apart by text and by
// code, -4 against -7.
TEST_F(VkmCommand, DamagedMoviesReportTheirFileProblemAndCode) {
    std::string header(64, '\0');
    header.replace(0, 4, "UBB2");
    header[7] = 8;
    // The width is stored low byte first: 640 becomes 0x80 and 0x02.
    header[8] = char(640 & 0xFF), header[9] = char(640 >> 8);
    header[28] = 1;
    std::ofstream(Path("old.vkm"), std::ios::binary) << header;
    for (const char *command : {"info", "decode"}) {
        std::vector<std::string> args{command, Path("old.vkm")};
        // Decode also needs an output folder; info takes the movie alone.
        if (std::string(command) == "decode")
            args.push_back(Path("out"));
        auto result = Run(args);
        EXPECT_EQ(result.code, 1) << command;
        EXPECT_EQ(result.err, "tbotool vkm: " + Path("old.vkm") + ": not a VKM6 movie (error -4)\n") << command;
    }
    EXPECT_EQ(Run({"info", Path("absent.vkm")}).err,
              "tbotool vkm: " + Path("absent.vkm") + ": cannot be read (error -7)\n");
}

TEST_F(VkmCommand, AMovieCutShortOrWithADamagedChunkIsToldSo) {
    tools::VkmMovie movie;
    movie.width = 512;
    movie.height = 8;
    for (uint32_t k = 0; k < 10; ++k)
        movie.frames.emplace_back(512 * 8, 0x102030u * (k + 1));
    const std::string whole = tools::BuildVkmMovie(movie);
    std::string badTag = whole;
    // The movie header takes 64 bytes and the tag lies 4 bytes into the chunk, so this changes
    // byte 68.
    badTag[64 + 4] = 'Q'; // the first chunk's tag
    // Forty bytes end inside the 64-byte header, so opening fails with a code. Seventy end inside
    // the first chunk, so the header's 10 frames are known but none can be read.
    const struct {
        const char *name;
        std::string bytes;
        const char *said;
    } cases[] = {
        {"header", whole.substr(0, 40), "(error -"},
        {"chunks", whole.substr(0, 70), "cut short: 0 of its 10 frames"},
        {"half", whole.substr(0, whole.size() / 2), "cut short: "},
        {"tag", badTag, "a damaged chunk"},
    };
    for (const auto &c : cases) {
        const std::string file = Path((std::string(c.name) + ".vkm").c_str());
        std::ofstream(file, std::ios::binary) << c.bytes;
        for (const char *command : {"info", "decode"}) {
            SCOPED_TRACE(std::string(c.name) + " " + command);
            std::vector<std::string> args{command, file};
            if (std::string(command) == "decode")
                args.push_back(Path("out"));
            auto result = Run(args);
            EXPECT_EQ(result.code, 1);
            // Searching backwards from position 0 can match just at the start, so this checks that
            // the message begins with the tool and the file.
            EXPECT_EQ(result.err.rfind("tbotool vkm: " + file + ": ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
            // How many frames survive in half the file depends on how well they compress, so that
            // number is not checked.
            if (std::string(c.name) == "half") {
                EXPECT_NE(result.err.find(" of its 10 frames"), std::string::npos) << result.err;
            }
        }
    }
    // The undamaged movie is the control: it must bring neither an error code nor a message.
    std::ofstream(Path("whole.vkm"), std::ios::binary) << whole;
    auto info = Run({"info", Path("whole.vkm")});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_TRUE(info.err.empty()) << info.err;
}

} // namespace

namespace {

// Binary mode keeps the \r\n pairs for exact comparison. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The subtitles go beside the movie as NAME.cat (texts from 1) and NAME.tmc; tbotool movie play
// then plays it with them (at the data root) through the engine's movie playback and writes every
// flip.
TEST_F(VkmCommand, SubtitlesAreWrittenBesideTheMovieAndMoviePlayShowsThem) {
    fs::create_directories(Path("frames"));
    for (int k = 0; k < 20; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "f%02d.tga", k);
        // Dark blue, so that no pixel of the picture itself counts as white.
        WriteTga24(fs::path(Path("frames")) / name, 640, 480, 0x000080);
    }
    // The comment line and the blank line take no number: the two subtitles come out as 1 and 2.
    std::ofstream(Path("lines.txt")) << "# start end text\n0 600 First words\n\n700 5000 Second\n";
    fs::create_directories(Path("root/Movies"));
    auto written = Run({"write", Path("root/Movies/Sub.vkm"), "--size", "640", "480", "--frames", Path("frames"),
                        "--subtitles", Path("lines.txt")});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(ReadAll(Path("root/Movies/Sub.tmc")), "1 0 600\r\n2 700 5000\r\n");
    const std::string catalog = ReadAll(Path("root/Movies/Sub.cat"));
    ASSERT_GE(catalog.size(), 2u);
    // These are the two bytes of the UTF-16 little-endian mark.
    EXPECT_EQ(catalog.substr(0, 2), "\xFF\xFE") << "UTF-16 with its mark";

    // A line without both times must fail the command, and the message must name the line.
    std::ofstream(Path("bad.txt")) << "12 words\n";
    auto bad = Run({"write", Path("bad.vkm"), "--size", "640", "480", "--frames", Path("frames"), "--subtitles",
                    Path("bad.txt")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("line 1"), std::string::npos) << bad.err;

    // Played as start-up plays the logo movies: the subtitles at the data root.
    for (const char *file : {"Sub.cat", "Sub.tmc"})
        fs::rename(fs::path(Path("root/Movies")) / file, fs::path(Path("root")) / file);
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
        // The rows searched are 500 to 579, the lower part of an 800 by 600 flip where the
        // subtitle is drawn.
        for (int y = 500; y < 580; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint8_t *p = picture.At(x, y);
                white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            }
        // Flip 10 is the single one expected without text. The limit of 20 asks for more than a
        // few stray white pixels.
        EXPECT_EQ(white > 20, flip != 10) << flip;
    }
    // Numbering starts at 0, so 20 frames end at flip 19 and a file numbered 20 would mean one
    // flip too many.
    EXPECT_FALSE(fs::exists(Path("flips/flip_0020.png")));
    const auto absent = test_support::CaptureCommand(&tools::RunMovie, {"play", Path("root"), "Absent", Path("none")});
    EXPECT_EQ(absent.code, 1);
    EXPECT_NE(absent.err.find("Absent.vkm"), std::string::npos) << absent.err;
    EXPECT_NE(absent.err.find("cannot be played"), std::string::npos) << absent.err;
}

} // namespace

namespace {

// White pixels (a subtitle's) in the subtitle band of an 800 x 600 flip.
int WhiteInSubtitleBand(const std::string &png) {
    test_support::Picture picture;
    // An unreadable picture gives -1, which callers can tell from a picture without white pixels.
    if (!test_support::ReadPng(png, picture))
        return -1;
    int white = 0;
    for (int y = 500; y < 580; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint8_t *p = picture.At(x, y);
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    return white;
}

TEST_F(VkmCommand, MoviePlayShowsTheDemoLogosSubtitleFromTheDataRoot) {
    std::string error;
    ASSERT_TRUE(tools::WriteDemoMovies(Path("root/Movies"), error)) << error;
    ASSERT_TRUE(tools::WriteDemoMovieSubtitles(Path("root"), error)) << error;
    auto played = test_support::CaptureCommand(&tools::RunMovie, {"play", Path("root"), "LogoC", Path("flips")});
    ASSERT_EQ(played.code, 0) << played.err;
    // The flips in order (their numbers go on from the process's earlier movies).
    std::vector<std::string> flips;
    for (const auto &entry : fs::directory_iterator(Path("flips")))
        flips.push_back(entry.path().string());
    // A directory is listed in no particular order; sorting the names by their padded numbers
    // restores the order of the flips.
    std::sort(flips.begin(), flips.end());
    ASSERT_EQ(flips.size(), 50u);
    // Shown from 400 to 1600 ms: flips 6 to 24 at 15 frames a second.
    for (int flip : {0, 3, 6, 15, 24, 26, 40}) {
        const int white = WhiteInSubtitleBand(flips[size_t(flip)]);
        // Must come first, because -1 would otherwise pass as a flip without a subtitle.
        ASSERT_GE(white, 0) << flips[size_t(flip)];
        EXPECT_EQ(white > 20, flip >= 6 && flip <= 24) << flip;
    }
}

} // namespace
