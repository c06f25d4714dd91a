// What a headless run of the demo hears, written with --sound-out: the null device plays on the
// fixed-step clock, so two runs write the same samples.
#include "e2e_util.h"
#include "silenced_demo.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

TEST(SoundE2E, TwoRunsOfTheDemoWriteTheSameSoundOfTheRunsLength) {
    const std::string dir = e2e::MakeTempDir("sound_out");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    std::string heard[2];
    for (int run = 0; run < 2; ++run) {
        const std::string out = dir + "/run" + std::to_string(run) + ".wav";
        auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config" + std::to_string(run),
                                         "--headless", "--frames", std::to_string(e2e::kLogoFlips + 150), "--fixed-step", "33",
                                         "--sound-out", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        heard[run] = e2e::ReadFile(out);
    }
    ASSERT_GT(heard[0].size(), 44u);
    EXPECT_EQ(heard[0].substr(0, 4), "RIFF");
    EXPECT_TRUE(heard[0] == heard[1]) << "the two runs differ";
    const std::vector<int16_t> samples = e2e::WavSamples(heard[0]);
    const double seconds = double(samples.size() / 2) / 22050.0;
    // The logo movies move the clock by one movie frame (1/15 s) a frame, then by steps while their
    // sound drains (at most the partial last segment of their sound buffer, 0.53 s each); the
    // game's frames by the step.
    const double frames = e2e::kLogoFlips / 15.0 + 150 * 0.033;
    EXPECT_GT(seconds, frames - 0.25);
    EXPECT_LT(seconds, frames + 2 * 0.54 + 0.25);
    int loudest = 0;
    for (int16_t s : samples)
        loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_GT(loudest, 100) << "silent";
}

// A run cut by its frame limit inside a logo movie, on its last frame or on the last frame of the
// second: on the fixed-step clock the sound written depends on the frames alone, however far the
// movie's threads got meanwhile, so two runs write the same file.
TEST(SoundE2E, ARunCutInsideTheLogoMoviesWritesTheSameSoundTwice) {
    const std::string dir = e2e::MakeTempDir("sound_cut_movie");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    // Flips 7 to 56 are LogoC's, 57 to 106 LogoD's.
    for (const int flips : {29, 56, 60, 101, 106}) {
        auto play = [&](int run) {
            const std::string name = dir + "/cut" + std::to_string(flips) + "_" + std::to_string(run);
            const e2e::RunResult r = e2e::Run(
                TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", name, "--headless", "--frames",
                               std::to_string(flips), "--fixed-step", "33", "--sound-out", name + ".wav"});
            EXPECT_EQ(r.exitCode, 0) << r.output;
            return e2e::ReadFile(name + ".wav");
        };
        auto first = std::async(std::launch::async, play, 0);
        const std::string second = play(1);
        const std::string heard = first.get();
        ASSERT_GT(heard.size(), 44u) << flips;
        EXPECT_TRUE(heard == second) << "cut at flip " << flips << ": " << heard.size() << " and "
                                     << second.size() << " bytes";
    }
}

// Start-up's two logo movies each play their sound through a streamed buffer of their own, stopped
// when the movie ends with the movie's older sound still in it. Between the two movies the mix is
// silent (LogoC's sound has died away, LogoD's has not begun), and nowhere in them does it jump
// further from one sample to the next than the movies' own tones do (some 900 at most).
TEST(SoundE2E, TheMixBetweenTheTwoLogoMoviesIsSilentAndNeverClicks) {
    const std::string dir = e2e::MakeTempDir("sound_logos");
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", error)) << error;
    const std::string out = dir + "/logos.wav";
    auto r = e2e::Run(TAMBOATH_BIN,
                      {"--install", dir + "/demo", "--config-dir", dir + "/config", "--headless", "--frames",
                       std::to_string(e2e::kLogoFlips + 60), "--fixed-step", "33", "--sound-out", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<int16_t> samples = e2e::WavSamples(e2e::ReadFile(out));
    // LogoC's sound is mono and LogoD's stereo, whose two channels differ.
    size_t logoD = 0;
    while (2 * logoD + 1 < samples.size() && samples[2 * logoD] == samples[2 * logoD + 1])
        ++logoD;
    ASSERT_LT(2 * logoD + 1, samples.size()) << "LogoD's sound is not heard";
    // LogoC lasts 3.3 s: its sound has ended a tenth of a second before LogoD's begins.
    ASSERT_GT(logoD, size_t(3.4 * 22050));
    const size_t before = logoD - 2205, until = logoD - 220;
    int loudest = 0;
    for (size_t i = 2 * before; i < 2 * until; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    EXPECT_EQ(loudest, 0) << "heard between the logo movies";
    const size_t end = std::min(samples.size() / 2, logoD + size_t(3.3 * 22050));
    for (size_t i = 1; i < end; ++i)
        for (size_t channel = 0; channel < 2; ++channel)
            ASSERT_LE(std::abs(int(samples[2 * i + channel]) - int(samples[2 * (i - 1) + channel])), 1000)
                << "a click at " << double(i) / 22050.0 << " s";
}

// The login's Player 1 button closes the login in the frame of its click: its click is heard all
// the same, whole. The front end's music is removed, so that the two runs, one without the click,
// differ by the click alone.
TEST(SoundE2E, AButtonThatClosesItsScreenIsHeardToTheEndOfItsClick) {
    namespace fs = std::filesystem;
    const std::string dir = e2e::MakeTempDir("sound_click");
    tools::DemoOptions frontEnd;
    frontEnd.frontEnd = true;
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir + "/demo", frontEnd, error)) << error;
    int removed = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir + "/demo"))
        if (entry.is_regular_file() && entry.path().filename() == "ACCUEIL1.VDQ")
            removed += fs::remove(entry.path()) ? 1 : 0;
    ASSERT_EQ(removed, 1) << "the front end's music";
    // The login is on screen from frame 45 at a 20 ms step; Player 1 is at (400, 180).
    const int login = e2e::kLogoFlips + 45;
    std::vector<int16_t> heard[2];
    for (int run = 0; run < 2; ++run) {
        const std::string input = dir + "/run" + std::to_string(run) + ".input";
        std::ofstream(input) << (run == 0 ? std::string()
                                          : "frame " + std::to_string(login) + "\npointer 400 180\nbutton down 0\nframe " +
                                                std::to_string(login + 1) + "\nbutton up 0\n");
        const std::string out = dir + "/run" + std::to_string(run) + ".wav";
        auto r = e2e::Run(TAMBOATH_BIN, {"--install", dir + "/demo", "--config-dir", dir + "/config" + std::to_string(run),
                                         "--headless", "--frames", std::to_string(login + 60), "--fixed-step", "20",
                                         "--input", input, "--sound-out", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        heard[run] = e2e::WavSamples(e2e::ReadFile(out));
    }
    // Stereo frames where the clicked run differs from the other: the click, from its first frame
    // to its last.
    size_t first = SIZE_MAX, last = 0;
    int loudest = 0;
    for (size_t i = 0; i < std::min(heard[0].size(), heard[1].size()); ++i) {
        const int difference = std::abs(int(heard[1][i]) - int(heard[0][i]));
        if (difference == 0)
            continue;
        first = std::min(first, i / 2);
        last = i / 2;
        loudest = std::max(loudest, difference);
    }
    ASSERT_NE(first, SIZE_MAX) << "the click was not heard";
    EXPECT_GT(loudest, 1000);
    // The demo's click lasts 660 samples at the output's rate.
    EXPECT_GE(last - first + 1, 600u) << "the click was cut short";
    EXPECT_LE(last - first + 1, 700u);
}

// The plain's door opens during the opening walk, under the voice-over: its creak is heard beside
// the voice, not buried under it. Two runs of the walk, one with a silent creak: where they differ
// is the creak, and the rest of the other run over the same samples is what it plays under.
TEST(SoundE2E, TheDoorsCreakIsHeardUnderTheVoiceOver) {
    // The walk ends at the door some 28 seconds into the game.
    e2e::SilencedRuns runs;
    ASSERT_NO_FATAL_FAILURE(
        e2e::RunWithAndWithoutSounds("sound_creak", {"door_open"}, "", e2e::kLogoFlips + 1100, runs));
    const std::vector<int16_t> heard[2] = {std::move(runs.heard), std::move(runs.quiet)};
    size_t first = SIZE_MAX, last = 0;
    for (size_t i = 0; i < std::min(heard[0].size(), heard[1].size()); ++i)
        if (heard[0][i] != heard[1][i]) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_NE(first, SIZE_MAX) << "the door did not creak";
    double creak = 0.0, rest = 0.0;
    for (size_t i = first; i <= last; ++i) {
        const double difference = double(heard[0][i]) - double(heard[1][i]);
        creak += difference * difference;
        rest += double(heard[1][i]) * double(heard[1][i]);
    }
    const double samples = double(last - first + 1);
    creak = std::sqrt(creak / samples);
    rest = std::sqrt(rest / samples);
    ASSERT_GT(rest, 300.0) << "the voice-over speaks as the door opens";
    EXPECT_GE(creak, 0.8 * rest) << "creak " << creak << " under " << rest;
}

// The hero's steps, heard in two runs of the demo's new game (scripts/demo_new_game.input) that
// go on with a walk across the courtyard once the prologue is over: one as written, one whose step
// sounds are silent. Where the runs differ is a footfall. Each is short, and heard at most half as
// loud as the voices (the opening's voice-over, over the plain's wind), on the plain (the opening
// walk) as in the courtyard, at about the same level in both.
TEST(SoundE2E, TheHerosStepsAreShortAndAtMostHalfAsLoudAsTheVoicesOnThePlainAndInTheCourtyard) {
    namespace fs = std::filesystem;
    // Up held for three seconds in the courtyard: the hero walks across it, toward its camera.
    const std::string input = e2e::ReadFile(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input") +
                              "frame 2010\nkey down 0xC8\nframe 2100\nkey up 0xC8\n";
    e2e::SilencedRuns runs;
    ASSERT_NO_FATAL_FAILURE(
        e2e::RunWithAndWithoutSounds("sound_steps", {"walk", "walk_H"}, input, e2e::kLogoFlips + 2200, runs));
    const std::vector<int16_t> &heard = runs.heard, &quiet = runs.quiet;
    const size_t frames = std::min(heard.size(), quiet.size()) / 2;
    ASSERT_GT(frames, size_t(60 * 22050));

    // The louder channel's RMS over stereo frames [first, last] of a signal.
    const auto rms = [](const auto &sample, size_t first, size_t last) {
        double sum[2] = {0.0, 0.0};
        for (size_t i = first; i <= last; ++i)
            for (size_t channel = 0; channel < 2; ++channel)
                sum[channel] += sample(2 * i + channel) * sample(2 * i + channel);
        return std::sqrt(std::max(sum[0], sum[1]) / double(last - first + 1));
    };
    const auto step = [&](size_t i) { return double(heard[i]) - double(quiet[i]); };
    const auto rest = [&](size_t i) { return double(quiet[i]); };

    // The footfalls: stretches where the runs differ, apart by more than 20 ms.
    struct Footfall {
        size_t first, last;
        double level;
    };
    std::vector<Footfall> footfalls;
    for (size_t i = 0; i < frames; ++i) {
        if (heard[2 * i] == quiet[2 * i] && heard[2 * i + 1] == quiet[2 * i + 1])
            continue;
        if (footfalls.empty() || i - footfalls.back().last > 441)
            footfalls.push_back({i, i, 0.0});
        footfalls.back().last = i;
    }
    for (Footfall &f : footfalls)
        f.level = rms(step, f.first, f.last);
    // The opening walk comes in the first 20 seconds; the walk across the courtyard ends the run.
    const size_t opening = 20 * 22050, courtyard = frames - 10 * 22050;
    double plain = 0.0, yard = 0.0;
    int plainSteps = 0, yardSteps = 0;
    for (const Footfall &f : footfalls) {
        EXPECT_LE(f.last - f.first, size_t(0.15 * 22050))
            << "not a footfall at " << double(f.first) / 22050.0 << " s";
        if (f.last < opening) {
            plain = std::max(plain, f.level);
            ++plainSteps;
        } else if (f.first > courtyard) {
            yard = std::max(yard, f.level);
            ++yardSteps;
        }
    }
    // Two footfalls a second.
    EXPECT_GE(plainSteps, 4) << "the hero's opening walk is not heard";
    EXPECT_GE(yardSteps, 4) << "the hero's walk across the courtyard is not heard";
    // The voice-over: its loudest second in the opening.
    double voice = 0.0;
    for (size_t at = 0; at + 22050 < opening; at += 2205)
        voice = std::max(voice, rms(rest, at, at + 22049));
    ASSERT_GT(voice, 3000.0) << "the voice-over is not heard";
    EXPECT_LE(plain, 0.5 * voice) << "the steps on the plain against the voice-over";
    EXPECT_LE(yard, 0.5 * voice) << "the steps in the courtyard against the voice-over";
    EXPECT_GE(yard, 0.1 * voice) << "the steps in the courtyard are hardly heard";
    EXPECT_GE(yard, 0.5 * plain) << "the steps in the courtyard " << yard << ", on the plain " << plain;
    EXPECT_LE(yard, 2.0 * plain) << "the steps in the courtyard " << yard << ", on the plain " << plain;
}

} // namespace
