// The demo's opening view with its characters: a new game on a fresh demo installation, headless,
// its frame kFrame compared whole with the stored picture of that frame; the same installation
// with every texture of its objects folder made solid magenta (the characters and the crate must
// show it); and the portable drawing routines against the same picture.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

// The logo movies take the first e2e::kLogoFlips frames and the splash the next 56 at 33 ms; the new
// game's world shows from 57 frames after the movies on, and 75 frames after them is well inside its
// opening, the voice-over's first line showing.
constexpr int kFrame = e2e::kLogoFlips + 75;

// The fraction of pixels whose three channels all lie within `tolerance` of the reference's.
double FractionWithin(const Picture &drawn, const Picture &reference, int tolerance) {
    if (drawn.width != reference.width || drawn.height != reference.height || reference.rgba.empty())
        return 0.0;
    long close = 0;
    const long pixels = long(reference.width) * reference.height;
    for (long p = 0; p < pixels; ++p) {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(drawn.rgba[p * 4 + k]) - int(reference.rgba[p * 4 + k])));
        close += worst <= tolerance;
    }
    return double(close) / double(pixels);
}

// Red and blue both well above green: magenta under any light level.
bool MagentaTint(const uint8_t *rgb) {
    return std::min(rgb[0], rgb[2]) >= rgb[1] + 24;
}

uint16_t Read16(const std::string &bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Rewrites an uncompressed TGA so that every colour it can show is magenta: each palette entry of
// a paletted picture, each pixel of a true-colour one (alpha kept). False when the file is not one
// of those forms.
bool MakeTgaMagenta(const fs::path &path) {
    std::string bytes = e2e::ReadFile(path.string());
    if (bytes.size() < 18)
        return false;
    const uint8_t idLength = static_cast<uint8_t>(bytes[0]);
    const uint8_t type = static_cast<uint8_t>(bytes[2]);
    const uint16_t mapLength = Read16(bytes, 5);
    const uint8_t mapBits = static_cast<uint8_t>(bytes[7]);
    const size_t pixels = size_t(Read16(bytes, 12)) * Read16(bytes, 14);
    const uint8_t depth = static_cast<uint8_t>(bytes[16]);
    const auto paint = [&](size_t at, size_t count, uint8_t bits) {
        const size_t step = bits / 8u;
        if (at + count * step > bytes.size())
            return false;
        for (size_t i = 0; i < count; ++i) {
            char *p = &bytes[at + i * step];
            if (bits == 16) {
                // 5-5-5 with the attribute bit kept.
                const uint16_t v = static_cast<uint16_t>((Read16(bytes, at + i * step) & 0x8000u) | 0x7C1Fu);
                p[0] = static_cast<char>(v & 0xFF);
                p[1] = static_cast<char>(v >> 8);
            } else {
                p[0] = static_cast<char>(0xFF); // blue
                p[1] = 0;                       // green
                p[2] = static_cast<char>(0xFF); // red
            }
        }
        return true;
    };
    const size_t mapAt = 18u + idLength;
    bool painted = false;
    if (type == 1 && (mapBits == 16 || mapBits == 24 || mapBits == 32))
        painted = paint(mapAt, mapLength, mapBits);
    else if (type == 2 && (depth == 16 || depth == 24 || depth == 32))
        painted = paint(mapAt + size_t(mapLength) * ((mapBits + 7u) / 8u), pixels, depth);
    if (!painted)
        return false;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

std::string ReferencePath() {
    return std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/demo_scene.png";
}

class DemoSceneE2E : public e2e::DemoCopySuite<DemoSceneE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("demo_scene");
    }
    // Frame kFrame of a new game on the installation, under the given feature word (none: the
    // machine's own).
    static Picture Frame(const std::string &install, const std::string &name, const std::string &features) {
        const std::string shots = *folder_ + "/shots_" + name;
        fs::create_directories(shots);
        std::vector<std::string> args = {"--install", install, "--config-dir", *folder_ + "/config_" + name,
                                         "--headless", "--frames", std::to_string(kFrame), "--fixed-step", "33",
                                         "--screenshot", shots};
        if (!features.empty()) {
            args.push_back("--cpu-features");
            args.push_back(features);
        }
        auto r = e2e::Run(TAMBOATH_BIN, args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", kFrame);
        return ReadPng(shots + file);
    }

};


TEST_F(DemoSceneE2E, TheOpeningFrameIsTheStoredView) {
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_EQ(reference.width, 800);
    ASSERT_EQ(reference.height, 600);
    const Picture drawn = Frame(*folder_ + "/demo", "own", "");
    ASSERT_FALSE(drawn.rgba.empty());
    EXPECT_GE(FractionWithin(drawn, reference, 8), 0.995);
}

TEST_F(DemoSceneE2E, ThePortableRoutinesDrawTheSameView) {
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_FALSE(reference.rgba.empty());
    const Picture drawn = Frame(*folder_ + "/demo", "portable", "0");
    ASSERT_FALSE(drawn.rgba.empty());
    EXPECT_GE(FractionWithin(drawn, reference, 16), 0.97);
}

// The characters and the crate are drawn from the objects folder's textures: painted magenta,
// they turn a part of the view magenta, and nothing else changes much.
TEST_F(DemoSceneE2E, MagentaObjectTexturesShowOnTheCharacters) {
    const std::string install = *folder_ + "/demo_magenta";
    fs::copy(*folder_ + "/demo", install, fs::copy_options::recursive);
    const std::string objects = install + "/Objets";
    ASSERT_TRUE(fs::is_directory(objects)) << objects;
    int painted = 0;
    for (const auto &entry : fs::recursive_directory_iterator(objects)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && extension == ".tga") {
            EXPECT_TRUE(MakeTgaMagenta(entry.path())) << entry.path();
            ++painted;
        }
    }
    ASSERT_GE(painted, 2);

    const Picture plain = Frame(*folder_ + "/demo", "plain", "");
    const Picture magenta = Frame(install, "magenta", "");
    ASSERT_FALSE(plain.rgba.empty());
    ASSERT_EQ(magenta.width, plain.width);
    ASSERT_EQ(magenta.height, plain.height);
    long changed = 0, tinted = 0;
    for (size_t i = 0; i + 3 < plain.rgba.size(); i += 4) {
        int worst = 0;
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(int(plain.rgba[i + k]) - int(magenta.rgba[i + k])));
        if (worst <= 8)
            continue;
        ++changed;
        tinted += MagentaTint(&magenta.rgba[i]);
    }
    EXPECT_GE(changed, 500);
    EXPECT_GT(tinted * 2, changed);
}

} // namespace
