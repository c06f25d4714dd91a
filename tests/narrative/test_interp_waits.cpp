// The waits of CTR programs on the demo quest: the step in which each lets its program go on
// (half a second of script time per step), and the callbacks they leave behind or take away.
#include "adventure/combat.h"
#include "app/named_callback.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "interp_fixture.h"
#include "narrative/ctr_prog.h"
#include "narrative/interp_waits.h"

#include <string>

namespace narrative_test {
namespace {

// The script line of the combat test writes this number out as 9200, so the two must be changed
// together.
constexpr int32_t kCombat = 9200;
constexpr double kStepSeconds = 0.5;

class Waits : public InterpWorldTest {
protected:
    // The first statement of the only PROG of a CTR block made of these lines.
    CSyncWait *Compile(const std::string &declare, const std::string &prog) {
        // Compile returns a pointer, and the ASSERT macros work only in functions that return
        // void, so failures are recorded with EXPECT and the code goes on.
        EXPECT_TRUE(
            ReadChapter(declare, "SECTION CTR\nCTR\n{\nID 1\nPROG\n{\n" + prog + "}\n}\nSECTION END\n"))
            << Boxes();
        CInterpScope &scope = interp_->GetScope(LevelChapter);
        EXPECT_TRUE(interp_->CompileCtrBlocks(*parser_, LevelChapter));
        auto *block = static_cast<CCtrBlock *>(scope.ctrBlocks.GetHead());
        // Null covers a missing block as well as a number of programs other than one; the callers
        // assert on it before they use the wait.
        if (!block || block->programs.GetCount() != 1)
            return nullptr;
        auto *program = static_cast<CCtrProg *>(block->programs.GetHead());
        auto *statement = static_cast<CInterpStatement *>(program->statements.GetHead());
        // The cast below is not checked at run time, so the kind is compared first. An empty PROG
        // has no head statement and gives null.
        EXPECT_EQ(statement ? statement->Kind() : 0, InterpStatementWait);
        return static_cast<CSyncWait *>(statement);
    }
    // The step (1 to 20) in which the wait first answers true; 0 when it never does.
    int PassingStep(CSyncWait &wait) {
        // Twenty steps cover ten seconds of script time. The search stops at the first true, so
        // the next call begins with the wait as it is after passing.
        for (int step = 1; step <= 20; ++step)
            if (wait.Check(*interp_, kStepSeconds))
                return step;
        return 0;
    }
};

struct WaitCase {
    const char *name;
    const char *declare;
    const char *prog;
    int passingStep;
};

class WaitSteps : public Waits, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitSteps, PassInTheirStep) {
    const WaitCase &c = GetParam();
    CSyncWait *wait = Compile(c.declare, c.prog);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(PassingStep(*wait), c.passingStep);
}

// One second passes in step 4 and two seconds in step 6, two steps for the added second, while a
// wait of zero still takes until step 3. The rows with 0 name something that does not exist, and
// such a wait holds its program for all twenty steps.
INSTANTIATE_TEST_SUITE_P(
    Table, WaitSteps,
    ::testing::Values(WaitCase{"TimeTwoSeconds", "", "SYNCTIME 2\n", 6},
                      WaitCase{"TimeZero", "", "SYNCTIME 0\n", 3},
                      WaitCase{"TimeConstant", "_T 1\n", "SYNCTIME _T\n", 4},
                      // A variable gives its value, not its place among the variables.
                      WaitCase{"TimeVariable", "$pad\n$t 2\n", "SYNCTIME $t\n", 6},
                      WaitCase{"CommWithoutVoiceLine", "", "SYNCCOMM\n", 3},
                      WaitCase{"StateOnAMissingEntity", "", "SYNCSTATE 4242 \"Idle\"\n", 0},
                      WaitCase{"GotoOnAMissingEntity", "", "SYNCGOTO 4242\n", 0},
                      WaitCase{"FightOnAMissingCombat", "", "SYNCFIGHT 4243\n", 0}),
    [](const ::testing::TestParamInfo<WaitCase> &info) { return std::string(info.param.name); });

TEST_F(Waits, TimeRunsAgainFromZeroOnTheNextRun) {
    CSyncWait *wait = Compile("", "SYNCTIME 1\n");
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(PassingStep(*wait), 4);
    // The same count again shows that passing resets the wait; with the old time kept, it would
    // pass earlier.
    EXPECT_EQ(PassingStep(*wait), 4);
}

TEST_F(Waits, TimeFollowsTheVariableItNames) {
    CSyncWait *wait = Compile("$t 5\n", "SYNCTIME $t\n");
    ASSERT_NE(wait, nullptr);
    int32_t index = -1;
    ASSERT_TRUE(interp_->FindVariable("t", LevelChapter, index));
    // The variable changes after the compile. Step 4 is that of one second, so the wait reads the
    // value while it runs and not the 5 it was declared with.
    interp_->SetVar(index, 1);
    EXPECT_EQ(PassingStep(*wait), 4);
}

TEST_F(Waits, FightOnADoneCombatPassesAtOnceAndAgainOnARerun) {
    CObjList combatants;
    ASSERT_TRUE(
        engine_->AddCombat(LevelChapter, kCombat, tools::kDemoQuestArea, combatants, kAdvNone, kAdvNone));
    // The combat is marked as done by hand, so no fight has to be played.
    static_cast<CCombat *>(engine_->Combats.FindAnywhere(kCombat))->Done = true;
    CSyncWait *wait = Compile("", "SYNCFIGHT 9200\n");
    ASSERT_NE(wait, nullptr);
    // Unlike a time wait, this one needs no extra steps: the very first check answers true, and so
    // does the next.
    EXPECT_TRUE(wait->Check(*interp_, kStepSeconds));
    EXPECT_TRUE(wait->Check(*interp_, kStepSeconds));
}

TEST_F(Waits, AGotoWaitRegistersOnceAndClosingTheChapterTakesItsCallbackAway) {
    Entite *player = world_->objMan->FindEntityOrPlayer(tools::kDemoCeltePlayerId);
    ASSERT_NE(player, nullptr);
    // The player may already have callbacks of his own, so the test compares with this count and
    // not with zero.
    const int32_t before = player->gotoCallbacks.GetCount();
    CSyncWait *wait = Compile("", "SYNCGOTO 109\n");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->Check(*interp_, kStepSeconds));
    // The second check, made while the wait is still pending, must not register another callback;
    // the count below rises by one only.
    EXPECT_FALSE(wait->Check(*interp_, kStepSeconds));
    EXPECT_EQ(player->gotoCallbacks.GetCount(), before + 1);
    // Clearing the scope stands for closing the chapter here. The wait has not fired, so its
    // callback must leave the entity's list together with it.
    interp_->GetScope(LevelChapter).Clear();
    EXPECT_EQ(player->gotoCallbacks.GetCount(), before);
}

TEST_F(Waits, AFiredCallbackLetsTheProgramGoOnInTheNextCheck) {
    Entite *player = world_->objMan->FindEntityOrPlayer(tools::kDemoCeltePlayerId);
    ASSERT_NE(player, nullptr);
    CSyncWait *wait = Compile("", "SYNCPULSE 109\n");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->Check(*interp_, kStepSeconds));
    // The callback just registered is expected at the tail; its name and id are checked before it
    // is fired.
    auto *callback = static_cast<CNamedCallback *>(player->pulseCallbacks.GetTail());
    ASSERT_NE(callback, nullptr);
    EXPECT_STREQ(callback->GetName(), "Sync");
    EXPECT_EQ(callback->id, 500);
    // Firing it by hand takes the place of the player's pulse.
    callback->Fire(tools::kDemoCeltePlayerId, "", 0, 0);
    EXPECT_TRUE(wait->Check(*interp_, kStepSeconds));
    // Fired, it is no longer registered: closing the chapter leaves the entity's list alone.
    const int32_t count = player->pulseCallbacks.GetCount();
    interp_->GetScope(LevelChapter).Clear();
    EXPECT_EQ(player->pulseCallbacks.GetCount(), count);
}

} // namespace
} // namespace narrative_test
