#include "tools/demo_movies.h"

#include "tools/file_out.h"
#include "tools/movie_subtitle_writer.h"
#include "tools/vkm_writer.h"

#include <cmath>
#include <filesystem>
#include <thread>

namespace tools {

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 50;
constexpr double kFps = 15.0;
constexpr double kPi = 3.14159265358979323846;

// Bands of flat colour (cheap for the codec: runs) with a square sliding in and a bar that grows
// under it; `palette` tells the two movies apart.
void LogoFrame(uint32_t k, const uint32_t palette[4], std::vector<uint32_t> &pixels) {
    pixels.resize(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        const uint32_t band = palette[(y / 60) % 2];
        for (uint32_t x = 0; x < kWidth; ++x)
            pixels[size_t(y) * kWidth + x] = band;
    }
    const uint32_t side = 160;
    const uint32_t x0 = 40 + (kWidth / 2 - side / 2 - 40) * std::min(k, 20u) / 20, y0 = 120;
    for (uint32_t y = y0; y < y0 + side; ++y)
        for (uint32_t x = x0; x < x0 + side; ++x)
            pixels[size_t(y) * kWidth + x] = palette[2];
    const uint32_t bar = (kWidth - 80) * (k + 1) / kFrames;
    for (uint32_t y = 340; y < 356; ++y)
        for (uint32_t x = 40; x < 40 + bar; ++x)
            pixels[size_t(y) * kWidth + x] = palette[3];
}

// Two tones rising and falling in loudness over the movie.
VkmSound LogoSound(bool stereo, double low, double high) {
    VkmSound sound;
    sound.stereo = stereo;
    sound.rate = 22050;
    const size_t samples = size_t(sound.rate * kFrames / kFps);
    for (size_t i = 0; i < samples; ++i) {
        const double t = double(i) / sound.rate;
        const double envelope = std::sin(kPi * double(i) / double(samples));
        const double a = 6000.0 * envelope * std::sin(2 * kPi * low * t);
        const double b = 4000.0 * envelope * std::sin(2 * kPi * high * t);
        if (stereo) {
            sound.samples.push_back(int16_t(a + 0.3 * b));
            sound.samples.push_back(int16_t(0.3 * a + b));
        } else {
            sound.samples.push_back(int16_t(a + b));
        }
    }
    return sound;
}

bool WriteLogo(const std::string &path, const uint32_t palette[4], const VkmSound &sound, std::string &error) {
    VkmMovie movie;
    movie.width = kWidth;
    movie.height = kHeight;
    movie.bitsPerPixel = 16;
    AddVkmSound(movie, kFrames, sound, kFps);
    // The pictures are made as the writer asks for them: all fifty at once would be 60 MB of fresh
    // memory, whose first touches cost more than drawing them.
    return WriteFileBytes(path,
                          BuildVkmMovie(movie, kFrames,
                                        [palette](uint32_t k, std::vector<uint32_t> &pixels) {
                                            LogoFrame(k, palette, pixels);
                                        }),
                          error);
}

} // namespace

bool WriteDemoMovies(const std::string &moviesFolder, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(moviesFolder, ec);
    const uint32_t paletteC[4] = {0x102040, 0x183058, 0xE0B030, 0xF0F0F0};
    const uint32_t paletteD[4] = {0x301010, 0x482018, 0x40C0E0, 0xF0E0A0};
    const std::filesystem::path folder(moviesFolder);
    // The two files share nothing, so the second is written beside the first.
    std::string errorD;
    bool writtenD = false;
    std::thread second([&] {
        writtenD =
            WriteLogo((folder / "LogoD.vkm").string(), paletteD, LogoSound(true, 262.0, 392.0), errorD);
    });
    const bool writtenC =
        WriteLogo((folder / "LogoC.vkm").string(), paletteC, LogoSound(false, 220.0, 330.0), error);
    second.join();
    if (writtenC && !writtenD)
        error = errorD;
    return writtenC && writtenD;
}

bool WriteDemoMovieSubtitles(const std::string &dataRoot, std::string &error) {
    const std::vector<MovieSubtitleLine> lines{{400, 1600, "A demo of the tamboath engine"}};
    return WriteMovieSubtitles((std::filesystem::path(dataRoot) / "LogoC").string(), lines, error);
}

} // namespace tools
