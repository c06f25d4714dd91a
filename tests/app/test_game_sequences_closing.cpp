// The final duel and the ending dialogue on the demo: who says which line, the pauses, the end.
#include "test_game_sequences_fixture.h"

#include <string>
#include <vector>

namespace app_test {
namespace {

// Plays the final duel and the ending from set-up to finish and checks the order of the spoken
// lines, the pauses and the closing delay. A test chooses the side or the ending variant on the
// game, calls the set-up, then passes the step function to Play, which runs frames on the test
// clock and records what was heard. The click tests call the step directly instead, to show that
// it answers true at once.
constexpr int32_t N = kAdvNone;

// What a closing sequence said, with when each line started and ended, and when it answered true.
struct Spoken {
    std::vector<int32_t> lines;
    // Runs parallel to lines. The list of ends can be one shorter, when playing stops while a line
    // is still being spoken.
    std::vector<double> starts;
    std::vector<double> ends;
    // Stays negative if the time limit came first, which is why the tests require it to be above
    // zero.
    double finished = -1.0;
};

class ClosingTest : public GameSequenceTest {
protected:
    // Runs frames until the step answers true or the limit passes, and returns what was said
    // either way.
    Spoken Play(const std::function<bool()> &step, double limit) {
        Spoken spoken;
        int32_t previous = N;
        const double end = now_ + limit;
        while (now_ < end) {
            const bool done = Frame(step);
            const int32_t line = Engine().VoiceLine;
            if (line != previous) {
                if (previous != N)
                    spoken.ends.push_back(now_);
                if (line != N) {
                    spoken.lines.push_back(line);
                    spoken.starts.push_back(now_);
                }
                previous = line;
            }
            // Tested after the line change is recorded, so a line that stops in the finishing
            // frame still gets its end time.
            if (done) {
                spoken.finished = now_;
                break;
            }
        }
        return spoken;
    }
};

struct EndingCase {
    // Values outside 0 to 5 are allowed: 9 plays the lines of variant 5, and -3 those of variant
    // 0.
    int32_t variant; // as the script gave it
    std::vector<int32_t> lines;
};

class EndingTest : public ClosingTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, SaysTheVariantsLinesWithAPauseAfterEach) {
    const EndingCase c = GetParam();
    game_->endingVariant = c.variant;
    ASSERT_TRUE(game_->SetupEnding());
    EXPECT_EQ(game_->subState, 1);
    EXPECT_EQ(game_->buttonsLocked, 1);
    EXPECT_EQ(Entities().GetPlayer()->id, 425);
    const Spoken spoken = Play([this] { return game_->StepEnding(); }, 120.0);
    EXPECT_EQ(spoken.lines, c.lines);
    // Must hold before the loop, which reads the end of line i - 1 for each start i.
    ASSERT_EQ(spoken.ends.size(), spoken.lines.size());
    for (size_t i = 1; i < spoken.starts.size(); ++i) {
        SCOPED_TRACE(spoken.lines[i]);
        EXPECT_GT(spoken.starts[i] - spoken.ends[i - 1], 1.0);
        EXPECT_LE(spoken.starts[i] - spoken.ends[i - 1], 1.15);
    }
    ASSERT_GT(spoken.finished, 0.0);
    // The ending finishes two seconds after its last line, with 0.1 s, or two frames, allowed for
    // the frame step.
    EXPECT_GE(spoken.finished - spoken.ends.back(), 2.0);
    EXPECT_LE(spoken.finished - spoken.ends.back(), 2.1);
}

INSTANTIATE_TEST_SUITE_P(Variants, EndingTest,
                         ::testing::Values(EndingCase{4, {700, 15, 16, 17}},
                                           EndingCase{1, {24, 25, 26, 27, 28, 29, 30, 31}},
                                           EndingCase{0, {10, 11, 12, 13, 14, 9}},
                                           // A variant outside the table is held to its nearest end.
                                           EndingCase{9, {5, 6, 7, 8}},
                                           EndingCase{-3, {10, 11, 12, 13, 14, 9}}),
                         [](const ::testing::TestParamInfo<EndingCase> &info) {
                             // GoogleTest names may not contain a minus sign, so -3 becomes
                             // Minus3.
                             return info.param.variant < 0 ? "Minus" + std::to_string(-info.param.variant)
                                                           : "Variant" + std::to_string(info.param.variant);
                         });

// Replays all six variants on one game, so each SetupEnding must start afresh after a finished
// ending. Variants 2 and 3 have their line counts checked here only.
TEST_F(ClosingTest, TheEndingTableHoldsEveryVariantsLineCount) {
    const int32_t counts[] = {6, 8, 6, 4, 4, 4};
    for (int32_t variant = 0; variant < 6; ++variant) {
        SCOPED_TRACE(variant);
        game_->endingVariant = variant;
        ASSERT_TRUE(game_->SetupEnding());
        const Spoken spoken = Play([this] { return game_->StepEnding(); }, 120.0);
        EXPECT_EQ(static_cast<int32_t>(spoken.lines.size()), counts[variant]);
        EXPECT_GT(spoken.finished, 0.0);
    }
}

TEST_F(ClosingTest, AClickEndsTheEndingAtOnce) {
    game_->endingVariant = 2;
    ASSERT_TRUE(game_->SetupEnding());
    EXPECT_EQ(game_->clicked, 0);
    Frame([this] { return game_->StepEnding(); });
    game_->clicked = 1;
    // Called without a frame, so no time passes between the click and the end.
    EXPECT_TRUE(game_->StepEnding());
}

struct DuelCase {
    int32_t side;
    std::vector<int32_t> lines;
};

class DuelTest : public ClosingTest, public ::testing::WithParamInterface<DuelCase> {};

// Both sides share most lines: side 1 adds 4 to 7 and says 17 where side 0 says 14, which makes 16
// lines against 12.
TEST_P(DuelTest, AlternatesTheLinesOfTheSideAndEndsThreeSecondsAfterTheLast) {
    const DuelCase c = GetParam();
    game_->side = c.side;
    ASSERT_TRUE(game_->SetupFinalDuel());
    EXPECT_EQ(game_->state, kGameFinalDuel);
    EXPECT_EQ(Engine().Quest, 20);
    EXPECT_EQ(Engine().Chapter, 2);
    EXPECT_EQ(Engine().Paladin, c.side == 1);
    EXPECT_TRUE(Entities().IsLocked(425));
    const Spoken spoken = Play([this] { return game_->StepFinalDuel(); }, 200.0);
    EXPECT_EQ(spoken.lines, c.lines);
    ASSERT_GT(spoken.finished, 0.0);
    // Guards the calls to back() below, which are undefined on an empty vector.
    ASSERT_FALSE(spoken.ends.empty());
    EXPECT_GT(spoken.finished - spoken.ends.back(), 3.0);
    EXPECT_LE(spoken.finished - spoken.ends.back(), 3.15);
}

INSTANTIATE_TEST_SUITE_P(Sides, DuelTest,
                         ::testing::Values(DuelCase{0, {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
                                           DuelCase{1,
                                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 15, 16}}),
                         [](const ::testing::TestParamInfo<DuelCase> &info) {
                             return info.param.side == 1 ? std::string("Paladin") : std::string("Celte");
                         });

TEST_F(ClosingTest, AClickSkipsTheDuel) {
    ASSERT_TRUE(game_->SetupFinalDuel());
    // The duel does not end by itself on its first frame, so the true below comes from the click.
    EXPECT_FALSE(Frame([this] { return game_->StepFinalDuel(); }));
    game_->clicked = 1;
    EXPECT_TRUE(game_->StepFinalDuel());
}

} // namespace
} // namespace app_test
