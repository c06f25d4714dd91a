// The display with the 3D device against the software display on the same fresh demo, in the
// same run: a new game's opening, headless at a fixed step, its frames 100, 300, 600 and 900. The
// scene must be the same: few pixels differ by more than 24 levels in a channel over the whole
// picture, and few over the characters and objects, whose pixels are those that change when
// their textures are painted magenta (in a third, software, run). The blob shadows' textures and
// the subtitle plaque's are left as they are there: the software blob is a stipple of whole
// texels where the device's is a smooth translucent ramp, so they darken the floor alike on
// average but not pixel by pixel. The device run asks the device to sample the nearest texel and
// keeps the software warp unfiltered, as the software renderer draws; the device as a user runs
// it, with its filters, is held to the same whole-picture bound and to a stored picture
// (TBO_UPDATE_REFERENCES=1 rewrites it from that run).
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

namespace fs = std::filesystem;

constexpr int kFrames[] = {e2e::kLogoFlips + 100, e2e::kLogoFlips + 300, e2e::kLogoFlips + 600,
                           e2e::kLogoFlips + 900};
constexpr int kLevels = 24;

bool Differs(const Picture &a, const Picture &b, size_t pixel) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(a.rgba[pixel * 4 + k]) - int(b.rgba[pixel * 4 + k])) > kLevels)
            return true;
    return false;
}

// The fraction of the pixels (all of them, or those of the mask) that differ.
double DifferingFraction(const Picture &a, const Picture &b, const std::vector<uint8_t> *mask = nullptr) {
    long counted = 0, differing = 0;
    const size_t pixels = size_t(a.width) * size_t(a.height);
    for (size_t p = 0; p < pixels; ++p) {
        if (mask && !(*mask)[p])
            continue;
        ++counted;
        differing += Differs(a, b, p);
    }
    return counted ? double(differing) / double(counted) : 1.0;
}

void SetIni(const std::string &install, const std::vector<std::pair<std::string, std::string>> &edits) {
    const std::string ini = install + "/System/TAMBOATH.INI";
    std::string text = e2e::ReadFile(ini);
    for (const auto &[pattern, replacement] : edits) {
        const std::regex re(pattern);
        ASSERT_TRUE(std::regex_search(text, re)) << "the demo's settings lost " << pattern;
        text = std::regex_replace(text, re, replacement);
    }
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every colour of every picture of the objects folder made magenta (paletted or true-colour TGA),
// but for the blob shadows' ("ombre.tga", "ombreH.tga") and the subtitle plaque's.
void PaintObjectsMagenta(const std::string &install) {
    int painted = 0;
    for (const auto &entry : fs::recursive_directory_iterator(install + "/Objets")) {
        const std::string extension = Lower(entry.path().extension().string());
        const std::string stem = Lower(entry.path().stem().string());
        if (!entry.is_regular_file() || extension != ".tga" || stem == "ombre" || stem == "ombreh" ||
            stem == "plak_st")
            continue;
        std::string bytes = e2e::ReadFile(entry.path().string());
        ASSERT_GE(bytes.size(), 18u);
        const auto u8 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
        const size_t mapLength = u8(5) | size_t(u8(6)) << 8, mapBits = u8(7);
        const size_t pixels = (u8(12) | size_t(u8(13)) << 8) * (u8(14) | size_t(u8(15)) << 8);
        const size_t mapAt = 18u + u8(0);
        size_t at = mapAt, count = mapLength, bits = mapBits;
        if (u8(2) == 2) {
            at = mapAt + mapLength * ((mapBits + 7) / 8);
            count = pixels;
            bits = u8(16);
        }
        ASSERT_TRUE(bits == 16 || bits == 24 || bits == 32) << entry.path();
        ASSERT_LE(at + count * (bits / 8), bytes.size()) << entry.path();
        for (size_t i = 0; i < count; ++i) {
            char *p = &bytes[at + i * (bits / 8)];
            if (bits == 16) {
                p[0] = static_cast<char>(0x1F);
                p[1] = static_cast<char>((static_cast<uint8_t>(p[1]) & 0x80) | 0x7C);
            } else {
                p[0] = static_cast<char>(0xFF);
                p[1] = 0;
                p[2] = static_cast<char>(0xFF);
            }
        }
        std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << bytes;
        ++painted;
    }
    ASSERT_GE(painted, 2);
}

std::string ReferencePath() {
    return std::string(TBO_SOURCE_DIR) + "/tests/e2e/data/device_scene_frame300.png";
}

class DeviceSceneE2E : public e2e::DemoCopySuite<DeviceSceneE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("device_scene");
    }
    // A copy of the demo with its settings edited.
    static std::string Install(const std::string &name,
                               const std::vector<std::pair<std::string, std::string>> &edits) {
        const std::string install = *folder_ + "/" + name;
        fs::copy(*folder_ + "/demo", install, fs::copy_options::recursive);
        SetIni(install, edits);
        return install;
    }
    // The screenshots of a 900-frame run, started now; read them with Shot.
    static std::future<e2e::RunResult> Start(const std::string &install, const std::string &name,
                                             std::vector<std::string> env = {}) {
        const std::string shots = *folder_ + "/shots_" + name;
        fs::create_directories(shots);
        std::vector<std::string> args = {"--install", install, "--config-dir", *folder_ + "/config_" + name,
                                         "--headless", "--frames", std::to_string(e2e::kLogoFlips + 900), "--fixed-step", "33",
                                         "--screenshot", shots};
        return std::async(std::launch::async, [args, env] { return e2e::Run(TAMBOATH_BIN, args, env); });
    }
    static Picture Shot(const std::string &name, int frame) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", frame);
        return ReadPng(*folder_ + "/shots_" + name + file);
    }

};


const std::vector<std::pair<std::string, std::string>> kDeviceDisplay = {
    {"Driver=software", "Driver=display"}, {"Soft Bilinear=1", "Soft Bilinear=0"}};
const char *const kPointSampling = "TBO_TEST_DEVICE_POINT_SAMPLING=1";

TEST_F(DeviceSceneE2E, TheDeviceDrawsTheSoftwareScene) {
    const std::string software = *folder_ + "/demo";
    const std::string device = Install("demo_device", kDeviceDisplay);
    const std::string magenta = Install("demo_magenta", {});
    PaintObjectsMagenta(magenta);
    std::vector<std::future<e2e::RunResult>> runs;
    runs.push_back(Start(software, "software"));
    runs.push_back(Start(device, "device", {kPointSampling}));
    runs.push_back(Start(magenta, "magenta"));
    for (auto &run : runs) {
        const e2e::RunResult r = run.get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }

    for (int frame : kFrames) {
        SCOPED_TRACE(frame);
        const Picture s = Shot("software", frame), d = Shot("device", frame), m = Shot("magenta", frame);
        ASSERT_FALSE(s.rgba.empty());
        ASSERT_EQ(d.width, s.width);
        ASSERT_EQ(d.height, s.height);
        ASSERT_EQ(m.width, s.width);
        EXPECT_LE(DifferingFraction(s, d), 0.03);

        // The objects' pixels, grown by one pixel round their edges.
        std::vector<uint8_t> objects(size_t(s.width) * size_t(s.height), 0);
        long marked = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                if (!Differs(s, m, size_t(y) * size_t(s.width) + size_t(x)))
                    continue;
                ++marked;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < s.width && yy < s.height)
                            objects[size_t(yy) * size_t(s.width) + size_t(xx)] = 1;
                    }
            }
        ASSERT_GE(marked, 1000) << "the characters and the crate are in view";
        EXPECT_LE(DifferingFraction(s, d, &objects), 0.05);
    }
}

// The warp drawn by the device too, from its face textures.
TEST_F(DeviceSceneE2E, TheDevicesWarpDrawsTheSameScene) {
    auto edits = kDeviceDisplay;
    edits.push_back({"\\[Warp\\](\r?\n)Soft=1", "[Warp]$1Soft=0"});
    const std::string device = Install("demo_device_warp", edits);
    auto software = Start(*folder_ + "/demo", "software");
    auto drawn = Start(device, "device_warp", {kPointSampling});
    const e2e::RunResult s = software.get(), d = drawn.get();
    ASSERT_EQ(s.exitCode, 0) << s.output;
    ASSERT_EQ(d.exitCode, 0) << d.output;
    for (int frame : kFrames) {
        SCOPED_TRACE(frame);
        const Picture a = Shot("software", frame), b = Shot("device_warp", frame);
        ASSERT_FALSE(a.rgba.empty());
        ASSERT_EQ(b.width, a.width);
        EXPECT_LE(DifferingFraction(a, b), 0.03);
    }
}

// As a user runs it, with the device's filtering and the software warp's: the software scene
// over the whole picture, and frame 300 against its stored picture.
TEST_F(DeviceSceneE2E, TheDeviceDisplayAsItStandsShowsTheStoredFrame) {
    const std::string device = Install("demo_as_is", {{"Driver=software", "Driver=display"}});
    auto software = Start(*folder_ + "/demo", "software_for_as_is");
    const e2e::RunResult r = Start(device, "as_is").get();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const e2e::RunResult s = software.get();
    ASSERT_EQ(s.exitCode, 0) << s.output;
    for (int frame : kFrames) {
        SCOPED_TRACE(frame);
        const Picture a = Shot("software_for_as_is", frame), b = Shot("as_is", frame);
        ASSERT_FALSE(a.rgba.empty());
        ASSERT_EQ(b.width, a.width);
        EXPECT_LE(DifferingFraction(a, b), 0.03);
    }
    const Picture drawn = Shot("as_is", e2e::kLogoFlips + 300);
    ASSERT_FALSE(drawn.rgba.empty());
    if (const char *update = std::getenv("TBO_UPDATE_REFERENCES"); update && *update) {
        char file[32];
        std::snprintf(file, sizeof file, "/frame_%06d.png", e2e::kLogoFlips + 300);
        fs::copy_file(*folder_ + "/shots_as_is" + file, ReferencePath(),
                      fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << ReferencePath();
    }
    const Picture reference = ReadPng(ReferencePath());
    ASSERT_EQ(reference.width, drawn.width) << ReferencePath();
    ASSERT_EQ(reference.height, drawn.height);
    EXPECT_LE(DifferingFraction(drawn, reference), 0.02);
}

} // namespace
