#include "tools/demo_movies.h"

#include "tools/file_out.h"
#include "tools/movie_subtitle_writer.h"
#include "tools/vkm_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tools {

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480, kFrames = 50;
constexpr double kFps = 15.0;
constexpr double kPi = 3.14159265358979323846;

// The letters of the titles, five by seven, one row a string.
struct Glyph {
    char letter;
    const char *rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'M', {"10001", "11011", "10101", "10101", "10001", "10001", "10001"}},
    {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
    {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
};

const Glyph *FindGlyph(char letter) {
    for (const Glyph &glyph : kGlyphs)
        if (glyph.letter == letter)
            return &glyph;
    return nullptr;
}

uint32_t Scaled(uint32_t colour, double k) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= uint32_t(std::min(240.0, double(colour >> shift & 0xFF) * k)) << shift;
    return out;
}

// The engine's name as a title: over a sky that darkens upward, its letters drop in one after the
// other, each cell of a letter a bevelled block; once all stand, a gleam runs across them. The bar
// under them grows with the movie. `palette` (sky low, sky high, letters, bar) tells the two
// movies apart, and so does the word.
void LogoFrame(uint32_t k, const char *word, const uint32_t palette[4], std::vector<uint32_t> &pixels) {
    pixels.resize(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        // Eight steps of the gradient: flat rows are cheap for the codec.
        const double f = double(y * 8 / kHeight) / 7.0;
        uint32_t row = 0;
        for (int shift : {0, 8, 16}) {
            const double a = double(palette[1] >> shift & 0xFF), b = double(palette[0] >> shift & 0xFF);
            row |= uint32_t(a + (b - a) * f) << shift;
        }
        std::fill(pixels.begin() + ptrdiff_t(y) * kWidth, pixels.begin() + ptrdiff_t(y + 1) * kWidth, row);
    }
    const uint32_t letters = uint32_t(std::strlen(word));
    constexpr uint32_t kCell = 12, kTop = 150;
    const uint32_t titleWidth = letters * 6 * kCell - kCell;
    const uint32_t left = (kWidth - titleWidth) / 2;
    const double gleam = k >= 30 ? (double(k) - 30.0) / 12.0 * double(titleWidth + 200) - 100.0 : -1000.0;
    for (uint32_t n = 0; n < letters; ++n) {
        const Glyph *glyph = FindGlyph(word[n]);
        const uint32_t shown = 2 + 3 * n;
        if (!glyph || k < shown)
            continue;
        const uint32_t drop = k - shown < 4 ? (4 - (k - shown)) * 15 : 0;
        for (uint32_t gy = 0; gy < 7; ++gy)
            for (uint32_t gx = 0; gx < 5; ++gx) {
                if (glyph->rows[gy][gx] != '1')
                    continue;
                const uint32_t x0 = left + n * 6 * kCell + gx * kCell, y0 = kTop + gy * kCell - drop;
                for (uint32_t y = 0; y < kCell; ++y)
                    for (uint32_t x = 0; x < kCell; ++x) {
                        double light = x < 2 || y < 2 ? 1.25 : x >= kCell - 2 || y >= kCell - 2 ? 0.6 : 1.0;
                        if (std::fabs(double(x0 + x) - double(left) - gleam - (double(y0 + y) - double(kTop)) * 0.5) < 30.0)
                            light *= 1.3;
                        pixels[size_t(y0 + y) * kWidth + x0 + x] = Scaled(palette[2], light);
                    }
            }
    }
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

bool WriteLogo(const std::string &path, const char *word, const uint32_t palette[4], const VkmSound &sound,
               std::string &error) {
    VkmMovie movie;
    movie.width = kWidth;
    movie.height = kHeight;
    movie.bitsPerPixel = 16;
    AddVkmSound(movie, kFrames, sound, kFps);
    // The pictures are made as the writer asks for them: all fifty at once would be 60 MB of fresh
    // memory, whose first touches cost more than drawing them.
    return WriteFileBytes(path,
                          BuildVkmMovie(movie, kFrames,
                                        [word, palette](uint32_t k, std::vector<uint32_t> &pixels) {
                                            LogoFrame(k, word, palette, pixels);
                                        }),
                          error);
}

} // namespace

bool WriteDemoMovies(const std::string &moviesFolder, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(moviesFolder, ec);
    const uint32_t paletteC[4] = {0x1C3A6A, 0x060C1C, 0xE0B030, 0xF0F0F0};
    const uint32_t paletteD[4] = {0x5A2818, 0x180808, 0x40C0E0, 0xF0E0A0};
    const std::filesystem::path folder(moviesFolder);
    // The two files share nothing, so the second is written beside the first.
    std::string errorD;
    bool writtenD = false;
    std::thread second([&] {
        writtenD =
            WriteLogo((folder / "LogoD.vkm").string(), "ENGINE", paletteD, LogoSound(true, 262.0, 392.0), errorD);
    });
    const bool writtenC =
        WriteLogo((folder / "LogoC.vkm").string(), "TAMBOATH", paletteC, LogoSound(false, 220.0, 330.0), error);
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
