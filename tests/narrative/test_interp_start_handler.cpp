// A handler started by the game: which one is found, how its body runs in the steps that follow
// (also those that run no LOOP), and when the handler-done byte tells that the body has run.
#include "interp_fixture.h"
#include "narrative/interp_handlers.h"

#include <string>

namespace narrative_test {
namespace {

class StartHandler : public InterpWorldTest {
protected:
    // A chapter of these DECLARE lines, LOOP lines and CTR blocks, compiled as the loader does.
    void Load(const std::string &declare, const std::string &loop, const std::string &ctr = "") {
        std::string sections = "SECTION LOOP\n" + loop + "SECTION END\n";
        if (!ctr.empty())
            sections += "SECTION CTR\n" + ctr + "SECTION END\n";
        // A failed ASSERT_TRUE leaves only Load, not the calling test. The compile below is then
        // skipped, and the test goes on with no handlers in the chapter.
        ASSERT_TRUE(ReadChapter(declare, sections)) << Boxes();
        interp_->CompileBlocks(*parser_, LevelChapter);
    }
    uint32_t Var(const char *name) const { return ChapterVar(*interp_, name); }
};

struct FindCase {
    const char *name;
    int32_t id, kind;
    bool found;
    // Each body in the chapter adds its own power of ten, so the sum tells which one ran: 10 can
    // only be the nested event handler, and 0 means that none did.
    uint32_t hits; // what the body that ran added
};

class StartHandlerFinds : public StartHandler, public ::testing::WithParamInterface<FindCase> {};

// No event, dialog or combat exists: every condition is false, and only the started body runs.
TEST_P(StartHandlerFinds, TheHandlerOfThatKindWhoseFirstOperandNamesTheId) {
    const FindCase &c = GetParam();
    // Three handlers share the id 9001, so the kind has to tell them apart. The nested one takes
    // its id from $ev and sits in an IF that is false while $hits is 0, so finding it must not
    // depend on the IF holding.
    Load("$hits\n$ev 9001\n", "ONEVENT 9002\n{\nADD $hits, 1\n}\n"
                              "IF $hits = 1000\n{\nONEVENT $ev\n{\nADD $hits, 10\n}\n}\n"
                              "ONDIALOG 9001 FIN 5\n{\nADD $hits, 100\n}\n"
                              "ONFIGHT 9001\n{\nADD $hits, 1000\n}\n");
    EXPECT_EQ(interp_->StartHandler(c.id, c.kind), c.found);
    // One step is enough for both outcomes: a started body runs in it, and without one the LOOP
    // runs with every condition false and leaves $hits at 0.
    interp_->Step(true);
    EXPECT_EQ(Var("hits"), c.hits);
    EXPECT_EQ(interp_->handlerDone, c.found ? 1 : 0);
}

// The last two rows fail for different reasons: 9003 is named by no handler, while 1000 is the
// number the IF compares with, asked for with the IF's own kind, and is still refused.
INSTANTIATE_TEST_SUITE_P(Cases, StartHandlerFinds,
                         ::testing::Values(FindCase{"AnEventHandler", 9002, HandlerOnEvent, true, 1},
                                           FindCase{"OneInsideABlockOnAVariable", 9001, HandlerOnEvent, true,
                                                    10},
                                           FindCase{"ADialogHandler", 9001, HandlerOnDial, true, 100},
                                           FindCase{"AFightHandler", 9001, HandlerOnFight, true, 1000},
                                           FindCase{"NoneOfThatKind", 9002, HandlerOnFight, false, 0},
                                           FindCase{"NoneWithThatId", 9003, HandlerOnEvent, false, 0},
                                           FindCase{"AnIfIsNoHandler", 1000, HandlerIf, false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartHandler, TheBodyRunsOnceFromTheNextStepEvenWithoutTheLoop) {
    // $loops is raised outside the handler, so it counts the runs of the LOOP itself, apart from
    // those of the handler's body.
    Load("$hits\n$loops\n", "ADD $loops, 1\nONEVENT 9001 PERM\n{\nADD $hits, 1\n}\n");
    ASSERT_TRUE(interp_->StartHandler(9001, HandlerOnEvent));
    EXPECT_EQ(Var("hits"), 0u) << "nothing runs before the next step";
    EXPECT_EQ(interp_->handlerDone, 0);
    EXPECT_EQ(interp_->Step(false), StepRunning);
    EXPECT_EQ(Var("hits"), 1u);
    EXPECT_EQ(Var("loops"), 0u) << "the handler took the LOOP's turn";
    EXPECT_EQ(interp_->handlerDone, 1);
    // The test puts the byte back to 0 by hand, so the 0 expected after the next step shows that
    // an ordinary LOOP run does not set it again.
    interp_->handlerDone = 0;
    interp_->Step(true);
    EXPECT_EQ(Var("hits"), 1u) << "its condition does not hold: it does not run again";
    EXPECT_EQ(Var("loops"), 1u);
    EXPECT_EQ(interp_->handlerDone, 0);
}

TEST_F(StartHandler, AHandlerWithoutPermIsDoneOnceItsStartedBodyHasRun) {
    Load("$hits\n", "ONEVENT 9001\n{\nADD $hits, 1\n}\n");
    ASSERT_TRUE(interp_->StartHandler(9001, HandlerOnEvent));
    interp_->Step(false);
    // The cast relies on the ONEVENT being the only statement of the LOOP, and so its head.
    EXPECT_EQ(static_cast<OnEvent *>(interp_->GetScope(LevelChapter).loop.GetHead())->done, 1);
}

TEST_F(StartHandler, ACtrBlockOfTheBodyPlaysBeforeTheRestOfTheBodyAndTheByte) {
    // RUN 1 stands between the two ADDs, so $before and $after show on which side of the CTR block
    // the body has got to.
    Load("$before\n$after\n$prog\n", "ONEVENT 9001\n{\nADD $before, 1\nRUN 1\nADD $after, 1\n}\n",
         "CTR\n{\nID 1\nPROG\n{\nSYNCTIME 1\nADD $prog, 1\n}\n}\n");
    ASSERT_TRUE(interp_->StartHandler(9001, HandlerOnEvent));
    interp_->Step(false);
    EXPECT_EQ(Var("before"), 1u);
    EXPECT_EQ(interp_->ctrCursorCount, 1) << "begun in a step that runs no LOOP";
    EXPECT_EQ(interp_->handlerDone, 0);
    int steps = 0;
    // The limit of 40 steps ends the loop if the byte is never set, and the expectation after it
    // then fails.
    while (!interp_->handlerDone && steps < 40) {
        // The test moves the clock itself, by a tenth of a second a step, so the one-second wait
        // cannot be over before the tenth step.
        now_ += 0.1;
        // This is checked before the step, since the step that sets the byte may also run the rest
        // of the body.
        EXPECT_EQ(Var("after"), 0u);
        interp_->Step(false);
        ++steps;
    }
    EXPECT_EQ(interp_->handlerDone, 1);
    EXPECT_EQ(Var("prog"), 1u);
    EXPECT_EQ(Var("after"), 1u) << "the body went on after its CTR block";
    EXPECT_GE(steps, 10) << "the block's one-second wait was played";
    EXPECT_EQ(interp_->ctrCursorCount, 0);
}

TEST_F(StartHandler, ACtrBlockWithoutProgramsEndsTheBody) {
    // The chapter has no CTR section, so RUN 7 names a block that does not exist. The body stops
    // there and still counts as done, which keeps a caller that waits for the byte from waiting
    // without end.
    Load("$after\n", "ONEVENT 9001\n{\nRUN 7\nADD $after, 1\n}\n");
    ASSERT_TRUE(interp_->StartHandler(9001, HandlerOnEvent));
    interp_->Step(false);
    EXPECT_EQ(interp_->handlerDone, 1);
    EXPECT_EQ(Var("after"), 0u);
    EXPECT_EQ(interp_->startedHandler, nullptr);
}

TEST_F(StartHandler, RefusedWhileSomethingElseIsPending) {
    Load("$hits\n", "ONEVENT 9001\n{\nADD $hits, 1\n}\nONEVENT 9002\n{\nADD $hits, 1\n}\n",
         "CTR\n{\nID 1\nPROG\n{\nSYNCTIME 1\n}\n}\n");
    ASSERT_TRUE(interp_->StartHandler(9001, HandlerOnEvent));
    EXPECT_FALSE(interp_->StartHandler(9002, HandlerOnEvent)) << "one started handler at a time";
    // This step runs the first body to its end, so the next refusal can come only from the CTR
    // block and not from a handler still pending.
    interp_->Step(false);
    ASSERT_TRUE(interp_->StartCtr(1, false));
    EXPECT_FALSE(interp_->StartHandler(9002, HandlerOnEvent)) << "a CTR block is asked for";
}

using InterpDefaults = InterpWorldTest;

TEST_F(InterpDefaults, NoHorseTripNoAreaTransitionAndNoHandlerDone) {
    // The default itself is left open: the test only rules out 0, 1 and 2.
    EXPECT_NE(interp_->horseMode, 0);
    EXPECT_NE(interp_->horseMode, 1);
    EXPECT_NE(interp_->horseMode, 2);
    EXPECT_EQ(interp_->areaTransition, 0);
    EXPECT_EQ(interp_->handlerDone, 0);
}

} // namespace
} // namespace narrative_test
