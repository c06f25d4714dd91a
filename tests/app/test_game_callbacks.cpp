// The callback kinds through which the interpreter, the decor manager and the entities reach the
// game task.
#include "test_game_sequences_fixture.h"

#include "app/game_callbacks.h"

#include <memory>

namespace app_test {
namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class GameCallbackTest : public GameSequenceTest {};

TEST_F(GameCallbackTest, TheQuestListenersCarryTheirValuesAndStayRegistered) {
    CQuestStartCallback start("IQuest", 0, 0, game_.get(), 1);
    CQuestEndCallback end("IQuest", 0, 0, game_.get(), 1);
    // The casts give both entries the same type, which the braced list needs for its element type
    // to be deduced. The shared fields can then be checked in one loop through the base class.
    for (const CNamedCallback *callback :
         {static_cast<CNamedCallback *>(&start), static_cast<CNamedCallback *>(&end)}) {
        EXPECT_STREQ(callback->GetName(), "IQuest");
        EXPECT_EQ(callback->id, 0);
        EXPECT_EQ(callback->key, 0);
        EXPECT_EQ(callback->owner, game_.get());
        EXPECT_EQ(callback->value, 1);
        EXPECT_EQ(callback->keep, 1);
    }
    EXPECT_EQ(start.extra, -1);
    EXPECT_EQ(end.extra, -1);
    EXPECT_TRUE(end.Fire(3, nullptr, 1, 0));
}

TEST_F(GameCallbackTest, ThePrologueWalkCallbackReportsTheArrivalForTheStep) {
    struct Case {
        int32_t step;
        int32_t stepAfter;
        uint8_t first, second;
    };
    // What an arrival means depends on the step: at 0 and 1 it raises the first flag, at 4 it
    // moves the step on to 5 and raises none, and at 9 it raises the second flag.
    const Case cases[] = {{0, 0, 1, 0}, {1, 1, 1, 0}, {4, 5, 0, 0}, {9, 9, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        game_->step = c.step;
        // Both flags are cleared for each case, or the one raised at step 0 would still be set at
        // step 4, where none is expected.
        game_->firstArrival = game_->secondArrival = 0;
        CPrologueGotoCallback callback("Goto", 0, 0, game_.get(), 0);
        EXPECT_TRUE(callback.Fire(425, "Apprenti", 0, 0));
        EXPECT_EQ(game_->step, c.stepAfter);
        EXPECT_EQ(game_->firstArrival, c.first);
        EXPECT_EQ(game_->secondArrival, c.second);
        EXPECT_EQ(callback.keep, 0);
    }
}

TEST_F(GameCallbackTest, TheWalkCallbackFiresWhenTheWalkOfThePrologueEnds) {
    ASSERT_TRUE(game_->SetupPrologue());
    auto *callback = new CPrologueGotoCallback("Goto", 0, 0, game_.get(), 0);
    // Registered before the walk is ordered, so the arrival cannot come while nobody listens. The
    // callback is made with new and handed over here; the test does not delete it.
    ASSERT_TRUE(Entities().AddGotoCallback(callback, 425));
    ASSERT_TRUE(Entities().GotoBox(425, 13, 0, true));
    EXPECT_TRUE(RunUntil([] { return false; }, [this] { return game_->firstArrival != 0; }, 10.0));
}

TEST_F(GameCallbackTest, TheDecorListenersArePermanentAndKeepTheirValue) {
    // Unlike the walk callback, whose keep is 0, these listeners are marked permanent, so they go
    // on serving after the first area change.
    CAreaEnterCallback enter(0, game_.get(), 1);
    CAreaExitCallback exit(0, game_.get(), 1);
    CLandscapeEnterCallback landscape(0, game_.get(), 1);
    EXPECT_EQ(enter.owner, game_.get());
    EXPECT_EQ(enter.permanent, 1);
    EXPECT_EQ(enter.areaFilter, -1);
    EXPECT_EQ(enter.value, 1);
    EXPECT_EQ(enter.extra, -1);
    EXPECT_EQ(exit.permanent, 1);
    EXPECT_EQ(exit.areaFilter, -1);
    EXPECT_EQ(exit.extra, -1);
    EXPECT_EQ(landscape.permanent, 1);
    EXPECT_EQ(landscape.value, 1);
}

TEST_F(GameCallbackTest, TheMountCallbackWatchesItsStateByWholeName) {
    CMountCallback callback(0, "pause - monter", 0, game_.get(), 0, 0, 0);
    EXPECT_TRUE(callback.Matches("pause - monter"));
    // "pause" is the beginning of the watched name, so a comparison by prefix would wrongly accept
    // it and report the mount on another state.
    EXPECT_FALSE(callback.Matches("pause"));
    EXPECT_EQ(callback.owner, game_.get());
    EXPECT_EQ(callback.keep, 0);
}

} // namespace
} // namespace app_test
