// The window away across the logo movies: on the fixed-step clock the focus goes during LogoC and
// comes back many message pumps later, after LogoD has opened its window. The run goes on to its
// frame limit and ends with the picture of the run that kept the focus (the run is bounded: one
// that never ends gives the bound's code).
#include "demo_copy_suite.h"
#include "e2e_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// LogoC's frame 23; LogoC runs from flip 7 to flip 56, LogoD from flip 57 to flip 106.
constexpr int kAwayAt = 30;
// Fifty frames of the front end after the logos.
constexpr int kFocusRunFrames = e2e::kLogoFlips + 50;

class LogoMoviesFocusE2E : public e2e::DemoCopySuite<LogoMoviesFocusE2E>,
                           public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() {
        CopyDemo("logo_movies_focus");
        ASSERT_TRUE(e2e::TurnFrontEndOn(Demo()));
    }
    // A run whose window is away for that many pumps (none: it keeps the focus); its last picture.
    static std::string LastPicture(int awayPumps) {
        const std::string name = "away_" + std::to_string(awayPumps), out = *folder_ + "/" + name;
        fs::create_directories(out);
        std::ofstream(out + "/focus.input")
            << (awayPumps > 0 ? "frame " + std::to_string(kAwayAt) + "\nfocus lost\nframe " +
                                    std::to_string(kAwayAt + awayPumps) + "\nfocus gained\n"
                              : std::string());
        const e2e::RunResult r =
            e2e::Run("/usr/bin/timeout",
                     {"120", TAMBOATH_BIN, "--install", Demo(), "--config-dir", out + "/config", "--headless",
                      "--frames", std::to_string(kFocusRunFrames), "--fixed-step", "33", "--input",
                      out + "/focus.input", "--box-log", out + "/box.log", "--screenshot", out + "/shots"});
        EXPECT_EQ(r.exitCode, 0) << awayPumps << " pumps away: " << r.output;
        EXPECT_EQ(e2e::ReadFile(out + "/box.log"), "");
        char shot[32];
        std::snprintf(shot, sizeof shot, "/shots/frame_%06d.png", kFocusRunFrames);
        return e2e::ReadFile(out + shot);
    }
};

TEST_P(LogoMoviesFocusE2E, TheRunEndsWithTheLastPictureOfTheRunThatKeptTheFocus) {
    static const std::string kept = LastPicture(0);
    ASSERT_FALSE(kept.empty());
    const std::string away = LastPicture(GetParam());
    ASSERT_FALSE(away.empty()) << "no last picture";
    EXPECT_TRUE(away == kept) << "the last picture differs";
}

// Back inside LogoC (20 pumps), or only after LogoD has opened its window (110 and 200 pumps).
INSTANTIATE_TEST_SUITE_P(AwayPumps, LogoMoviesFocusE2E, ::testing::Values(20, 110, 200),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Away" + std::to_string(info.param) + "Pumps";
                         });

} // namespace
