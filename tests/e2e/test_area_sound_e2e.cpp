// The courtyard's birds stay in the courtyard: the demo's new game (scripts/demo_new_game.input)
// goes on, once the prologue has left the hero in the courtyard (an area entered by number), with a
// walk through its exit into the hall. Two runs, one whose birds' loop is silent: where they differ
// is the loop, heard in the courtyard and not in the hall.
#include "e2e_util.h"
#include "silenced_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(AreaSoundE2E, TheCourtyardsLoopIsHeardInTheCourtyardAndNotInTheHall) {
    // Toward the courtyard's camera, a quarter turn, and on through the gap in the west wall: the
    // hero is in the hall by frame 2200 and stays there.
    const std::string input = e2e::ReadFile(std::string(TBO_SOURCE_DIR) + "/scripts/demo_new_game.input") +
                              "frame 2010\nkey down 0xC8\nframe 2150\nkey up 0xC8\n"
                              "frame 2160\nkey down 0xCD\nframe 2190\nkey up 0xCD\n"
                              "frame 2200\nkey down 0xC8\nframe 2300\nkey up 0xC8\n";
    e2e::SilencedRuns runs;
    ASSERT_NO_FATAL_FAILURE(
        e2e::RunWithAndWithoutSounds("area_sound", {"birds"}, input, e2e::kLogoFlips + 2500, runs));
    const std::vector<int16_t> &heard = runs.heard, &quiet = runs.quiet;
    const size_t frames = std::min(heard.size(), quiet.size()) / 2;
    ASSERT_GT(frames, size_t(60 * 22050));

    // The loop's level (the louder channel's RMS of the difference) over whole seconds counted back
    // from the run's end.
    const auto loop = [&](double fromEnd, double toEnd) {
        const size_t first = frames - size_t(fromEnd * 22050), last = frames - size_t(toEnd * 22050);
        double sum[2] = {0.0, 0.0};
        for (size_t i = first; i < last; ++i)
            for (size_t channel = 0; channel < 2; ++channel) {
                const double d = double(heard[2 * i + channel]) - double(quiet[2 * i + channel]);
                sum[channel] += d * d;
            }
        return std::sqrt(std::max(sum[0], sum[1]) / double(last - first));
    };
    // Frames 1885 to 2005, before the walk: the courtyard. The last four seconds: the hall.
    const double yard = loop(20.5, 16.5), hall = loop(4.0, 0.0);
    EXPECT_GT(yard, 300.0) << "the courtyard's loop is not heard in the courtyard";
    EXPECT_EQ(hall, 0.0) << "the courtyard's loop plays on in the hall (courtyard " << yard << ")";
}

} // namespace
