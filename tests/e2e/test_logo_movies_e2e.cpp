// The demo's start-up plays its two logo movies headless on the fixed-step clock: each frame is
// flipped once (after the display's three black frames and the splash's three), LogoC shows the
// subtitle of LogoC.cat and LogoC.tmc from the data root, a frame limit inside a movie ends the run
// cleanly, and two runs draw the same pictures.
#include "demo_copy_suite.h"
#include "e2e_util.h"
#include "support/demo_cache.h"
#include "support/png_picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using test_support::Picture;
using test_support::ReadPng;

// Flips before the first logo frame.
constexpr int kBefore = 6;

class LogoMoviesE2E : public e2e::DemoCopySuite<LogoMoviesE2E> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("logo_movies");
    }
    // A run to the frame limit; the screenshots' folder.
    static std::string Run(const std::string &name, int frames) {
        const std::string shots = *folder_ + "/shots_" + name;
        auto r = e2e::Run(TAMBOATH_BIN, {"--install", *folder_ + "/demo", "--config-dir", *folder_ + "/config_" + name,
                                         "--headless", "--frames", std::to_string(frames), "--fixed-step", "33",
                                         "--box-log", *folder_ + "/box_" + name + ".log", "--screenshot", shots});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(e2e::ReadFile(*folder_ + "/box_" + name + ".log"), "");
        return shots;
    }
    static std::string Shot(const std::string &shots, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", frame);
        return shots + name;
    }
};

// Pixels of pure white (the subtitle's text; the movies' own pale colours are not) in the rows.
int WhitePixels(const Picture &picture, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *p = picture.At(x, y);
            count += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    return count;
}

// The growing bar of a logo frame (pale, at 425 to 445 on the display) reaches that column.
bool BarReaches(const Picture &picture, int x) {
    const uint8_t *p = picture.At(x, 435);
    return p[0] > 200 && p[1] > 200 && p[2] > 130;
}

TEST_F(LogoMoviesE2E, LogoCShowsItsSubtitleAndTwoRunsDrawTheSamePictures) {
    // LogoC's frame 13: 867 ms into the movie, inside the subtitle's 400 to 1600 ms.
    const int frame = kBefore + 1 + 13;
    const std::string first = Run("first", frame), second = Run("second", frame);
    const Picture a = ReadPng(Shot(first, frame));
    ASSERT_EQ(a.width, 800);
    EXPECT_GT(WhitePixels(a, 500, 580), 100) << "no subtitle";
    EXPECT_EQ(WhitePixels(a, 0, 500), 0) << "white above the subtitle box";
    EXPECT_TRUE(e2e::ReadFile(Shot(first, frame)) == e2e::ReadFile(Shot(second, frame))) << "the runs differ";
    EXPECT_TRUE(e2e::ReadFile(Shot(first, 1)) == e2e::ReadFile(Shot(second, 1)));
}

TEST_F(LogoMoviesE2E, EachLogoFrameIsFlippedOnce) {
    // 50 frames of LogoC, then 50 of LogoD: the last ends on flip kBefore + kLogoFlips, its bar
    // across the picture (it grows by 11.2 pixels a frame); frame 100 is LogoD's frame 43.
    const int last = kBefore + e2e::kLogoFlips;
    const std::string shots = Run("all", last);
    const Picture end = ReadPng(Shot(shots, last)), hundredth = ReadPng(Shot(shots, 100));
    ASSERT_EQ(end.width, 800);
    ASSERT_EQ(hundredth.width, 800);
    EXPECT_TRUE(BarReaches(end, 745)) << "not LogoD's last frame";
    EXPECT_TRUE(BarReaches(hundredth, 655));
    EXPECT_FALSE(BarReaches(hundredth, 675)) << "frame 100 is not LogoD's frame 43";
    EXPECT_EQ(WhitePixels(end, 0, 600), 0) << "LogoD has no subtitle";
}

// A logo frame's screenshot whose file name a folder already holds: the run ends there as a game
// frame's would, with the run-time error's box and code 1, and never runs on (the run is bounded:
// one that does not end gives the bound's code). Frame 50 is LogoC's, and the run's last; frame
// 100 is LogoD's, with frames to go after it.
TEST_F(LogoMoviesE2E, AScreenshotThatCannotBeWrittenEndsTheRunWithTheRunTimeError) {
    for (const int frames : {50, 150}) {
        const int failing = frames == 50 ? 50 : 100;
        const std::string name = "unwritable_" + std::to_string(frames);
        const std::string shots = *folder_ + "/shots_" + name, box = *folder_ + "/box_" + name + ".log";
        fs::create_directories(Shot(shots, failing));
        auto r = e2e::Run("/usr/bin/timeout",
                          {"120", TAMBOATH_BIN, "--install", *folder_ + "/demo", "--config-dir",
                           *folder_ + "/config_" + name, "--headless", "--frames", std::to_string(frames),
                           "--fixed-step", "33", "--box-log", box, "--screenshot", shots});
        EXPECT_EQ(r.exitCode, 1) << frames << ": " << r.output;
        EXPECT_NE(e2e::ReadFile(box).find("[Error] Run-Time Exception:\n\ncannot write the screenshot " +
                                          Shot(shots, failing)),
                  std::string::npos)
            << frames << ": " << e2e::ReadFile(box);
        EXPECT_TRUE(fs::exists(Shot(shots, 1))) << frames;
        if (frames > failing) {
            EXPECT_FALSE(fs::exists(Shot(shots, frames))) << "the run went on";
        }
    }
}

} // namespace
