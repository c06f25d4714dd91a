// The fixed-step clock: the game's time at a frame depends on the frame and the game's own readings,
// never on how often another thread (a movie's, the sound's) looked at the clock meanwhile.
#include "host/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Readings {
    std::vector<double> game;  // the game loop's readings, three a frame
    std::vector<double> other; // the other thread's last reading after each frame
};

// Eight frames of 33 ms; after each frame's readings, another thread reads the clock otherReads
// times before the flip.
Readings Frames(int otherReads) {
    host::SetFixedStep(0.033);
    Readings run;
    for (int frame = 0; frame < 8; ++frame) {
        for (int i = 0; i < 3; ++i)
            run.game.push_back(host::ClockSeconds());
        if (otherReads > 0) {
            double last = -1.0;
            std::thread reader([&last, otherReads] {
                for (int i = 0; i < otherReads; ++i)
                    last = host::ClockSeconds();
            });
            reader.join();
            run.other.push_back(last);
        }
        host::AdvanceFrameClock();
    }
    host::SetFixedStep(0.0);
    return run;
}

class FixedStepClockReaders : public ::testing::TestWithParam<int> {};

TEST_P(FixedStepClockReaders, LeaveTheGamesTimeAtEveryFrameAsItWas) {
    const Readings alone = Frames(0);
    const Readings watched = Frames(GetParam());
    EXPECT_EQ(watched.game, alone.game);
    // The other thread reads the time the game's loop last saw.
    ASSERT_EQ(watched.other.size(), 8u);
    for (size_t frame = 0; frame < watched.other.size(); ++frame)
        EXPECT_EQ(watched.other[frame], watched.game[3 * frame + 2]) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Reads, FixedStepClockReaders, ::testing::Values(1, 1000));

// The game's own readings still see time pass within a frame: a wait for "a little later" ends.
TEST(FixedStepClock, TheGamesOwnReadingsMoveItOn) {
    host::SetFixedStep(0.033);
    const double start = host::ClockSeconds();
    int reads = 0;
    while (host::ClockSeconds() < start + 0.001 && reads < 10000)
        ++reads;
    host::SetFixedStep(0.0);
    EXPECT_LT(reads, 10000);
}

} // namespace
