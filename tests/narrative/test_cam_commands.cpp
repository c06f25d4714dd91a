// CAM, TIM and DEC commands run on the demo quest's world: the hall's two cameras and their zones,
// script timers on the test clock, and the decor manager's current area.
#include "command_fixture.h"

#include "adventure/aengine.h"
#include "entities/objman.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;

// Command references are plain text, so the tests spell ids as literals: the 600 in "CAM
// TRACK(600)" has to stay equal to kCompanion, and the 2 in the camera references is the hall's
// second camera.
constexpr int32_t kPlayer = tools::kDemoCeltePlayerId;
constexpr int32_t kCompanion = tools::kDemoCompanionId;
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
constexpr int32_t kHall = tools::kDemoQuestHallArea;
constexpr int32_t kFarBox = 3; // the hall's position box in the second camera's zone
// DEC AREA() gives exactly this number when no area is loaded, so it must differ from any real
// area id.
constexpr int32_t kNoDecorArea = 88888888;

// The three domains' lists, in the order scripts rely on.
const std::vector<narrative_test::ListedCommand> kRows = {
    {"CAM", false, "LOCKED", 0},     {"CAM", false, "FIXED", 0},      {"CAM", false, "ACTIVE", 1},
    {"CAM", false, "TRIGACTIVE", 1}, {"CAM", true, "TRACK", 1},       {"CAM", true, "LOCK", 0},
    {"CAM", true, "UNLOCK", 0},      {"CAM", true, "FIX", 0},         {"CAM", true, "UNFIX", 0},
    {"CAM", true, "FORCE", 2},       {"CAM", true, "ENABLE", 1},      {"CAM", true, "DISABLE", 1},
    {"CAM", true, "ENABLETRIG", 1},  {"CAM", true, "DISABLETRIG", 1}, {"CAM", true, "RETARGET", 1},
    {"TIM", false, "ACTIVE", 1},     {"TIM", false, "PAUSE", 1},      {"TIM", false, "VALUE", 1},
    {"TIM", true, "ADD", 1},         {"TIM", true, "DEL", 1},         {"TIM", true, "START", 1},
    {"TIM", true, "STOP", 1},        {"TIM", true, "PAUSE", 1},       {"TIM", true, "CONT", 1},
    {"DEC", false, "AREA", 0},       {"DEC", false, "AREAZI", 0},     {"DEC", true, "PUSHPARENT", 1},
};

TEST_F(CommandTest, EveryCameraTimerAndDecorCommandIsBuiltInItsListsOrder) {
    // Both lists of each domain are compared with the rows, count first and then node by node, so
    // a missing, extra or moved command fails. PAUSE stands twice under TIM and is told apart by
    // the statement flag alone.
    narrative_test::ExpectListedInOrder(tables_, {"CAM", "TIM", "DEC"}, kRows);
}

// The value and statement lists are apart: a keyword of one is unknown to the other, and PAUSE,
// in both, is two commands with their own behaviour.
TEST_F(CommandTest, AKeywordResolvesOnlyInTheListsThatHoldIt) {
    // A null error means the reference resolves. "CAM FORCE(2)" names a known statement with one
    // argument instead of two, so it fails on the count and not as unknown; the lower-case rows
    // show that case does not matter.
    const struct {
        const char *reference;
        bool statement;
        const char *error;
    } cases[] = {
        {"CAM LOCKED()", true, kMsgUnknownExtern},
        {"CAM LOCK()", false, kMsgUnknownExtern},
        {"CAM ACTIVE(1)", true, kMsgUnknownExtern},
        {"TIM VALUE(1)", true, kMsgUnknownExtern},
        {"TIM PAUSED(1)", false, kMsgUnknownExtern},
        {"DEC AREA()", true, kMsgUnknownExtern},
        {"CAM FORCE(2)", true, kMsgBadArgumentCount},
        {"TIM PAUSE(1)", true, nullptr},
        {"tim pause(1)", false, nullptr},
        {"dec pushparent(3)", true, nullptr},
    };
    for (const auto &c : cases) {
        CExternResolution resolution;
        // Both sides are const char pointers, so EXPECT_EQ compares addresses: the resolver has to
        // return the message constant itself, not a copy of its text.
        const char *error = ResolveExternReference(tables_, c.reference, c.statement, resolution);
        EXPECT_EQ(error, c.error) << c.reference << (c.statement ? " as a statement" : " as a value");
    }
    CExternResolution value;
    CExternResolution statement;
    ASSERT_EQ(ResolveExternReference(tables_, "TIM PAUSE(1)", false, value), nullptr);
    ASSERT_EQ(ResolveExternReference(tables_, "TIM PAUSE(1)", true, statement), nullptr);
    EXPECT_NE(value.command, statement.command);
}

// ---- cameras, in the hall (camera 1 over zone 1 where the player stands, camera 2 over zone 2) ----

class CameraCommandTest : public CommandTest {
protected:
    // Each camera test starts in the hall with the player tracked and camera 1 current. The frame
    // has to run before the last check, which makes that start a precondition: if it fails, the
    // test body is not run.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        for (const int32_t id : {kPlayer, kCompanion})
            ASSERT_TRUE(world_->objMan->SetAreaAndModule(id, kHall, 0));
        ASSERT_TRUE(engine_->SetArea(kHall));
        ASSERT_TRUE(world_->SetTrackerTarget(kPlayer));
        ASSERT_GE(Frame(), 0);
        ASSERT_EQ(Value("CAM ACTIVE(1)"), 1);
    }
};

TEST_F(CameraCommandTest, ActiveAndTrigActiveTestTheCurrentCameraAndZone) {
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 0);
    EXPECT_EQ(Value("CAM TRIGACTIVE(1)"), 1);
    EXPECT_EQ(Value("CAM TRIGACTIVE(2)"), 0);
    // Enabled is not current.
    Run("CAM ENABLE(2)");
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 0);
}

TEST_F(CameraCommandTest, HoldAndFixedAimFlagsFollowTheirStatements) {
    const struct {
        const char *statement;
        const char *value;
        int32_t expected;
    } cases[] = {
        {"CAM LOCK()", "CAM LOCKED()", 1},
        {"CAM UNLOCK()", "CAM LOCKED()", 0},
        {"CAM FIX()", "CAM FIXED()", 1},
        {"CAM UNFIX()", "CAM FIXED()", 0},
    };
    // Both flags are seen at 0 first, so the 1 read later can only come from the statement under
    // test.
    EXPECT_EQ(Value("CAM LOCKED()"), 0);
    EXPECT_EQ(Value("CAM FIXED()"), 0);
    // The rows share one world and depend on their order: each clearing statement follows the one
    // that set its flag, so its 0 is a real change.
    for (const auto &c : cases) {
        EXPECT_EQ(Run(c.statement), 0);
        EXPECT_EQ(Value(c.value), c.expected) << c.statement;
    }
}

TEST_F(CameraCommandTest, ForceSelectsTheCameraAndHoldsItUntilUnlocked) {
    Run("CAM FORCE(2, 0)");
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 1);
    // No CAM LOCK() was run: FORCE takes the hold by itself.
    EXPECT_EQ(Value("CAM LOCKED()"), 1);
    // The player still stands in the first camera's zone: only the hold keeps camera 2.
    ASSERT_GE(Frame(), 0);
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 1);
    Run("CAM UNLOCK()");
    // UNLOCK only drops the hold; the frame after it lets the player's zone choose the camera
    // again, which brings back camera 1.
    ASSERT_GE(Frame(), 0);
    EXPECT_EQ(Value("CAM ACTIVE(1)"), 1);
}

TEST_F(CameraCommandTest, ForceAsksForAReAimOnlyWhenItsFlagIsOne) {
    const struct {
        const char *reference;
        uint8_t aimRequest;
    } cases[] = {{"CAM FORCE(2, 1)", 1}, {"CAM FORCE(2, 2)", 0}, {"CAM FORCE(2, -1)", 0}};
    for (const auto &c : cases) {
        // The first case leaves the request at 1 and the cases share one tracker, so it is cleared
        // each time; otherwise a leftover 1 could be taken for the answer to flag 2 or -1.
        world_->tracker->aimRequest = 0;
        Run(c.reference);
        EXPECT_EQ(Value("CAM ACTIVE(2)"), 1) << c.reference;
        EXPECT_EQ(world_->tracker->aimRequest, c.aimRequest) << c.reference;
    }
}

TEST_F(CameraCommandTest, RetargetIsGradualOnlyWhenItsFlagIsOne) {
    // Nothing resets the request between these calls, so the values that must not set it, 0 and 2,
    // come before the 1 that does.
    Run("CAM RETARGET(0)");
    EXPECT_EQ(world_->tracker->aimRequest, 0);
    Run("CAM RETARGET(2)");
    EXPECT_EQ(world_->tracker->aimRequest, 0);
    Run("CAM RETARGET(1)");
    EXPECT_EQ(world_->tracker->aimRequest, 1);
}

TEST_F(CameraCommandTest, ADisabledCameraCannotBeForcedUntilEnabledAgain) {
    Run("CAM DISABLE(2)");
    Run("CAM FORCE(2, 0)");
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 0);
    // A refused FORCE leaves the current camera in place instead of leaving none.
    EXPECT_EQ(Value("CAM ACTIVE(1)"), 1);
    Run("CAM ENABLE(2)");
    // Enabling does not carry out the earlier refused FORCE, so it is given again.
    Run("CAM FORCE(2, 0)");
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 1);
}

TEST_F(CameraCommandTest, ADisabledTriggerNoLongerSwitchesCamerasUntilEnabledAgain) {
    Run("CAM DISABLETRIG(2)");
    // The box lies in the second camera's zone, so only the disabled trigger keeps the next frame
    // from switching.
    ASSERT_TRUE(engine_->MoveToBox(kPlayer, kFarBox));
    ASSERT_GE(Frame(), 0);
    EXPECT_EQ(Value("CAM TRIGACTIVE(2)"), 0);
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 0);
    Run("CAM ENABLETRIG(2)");
    // The player has not moved since: standing in the zone is enough for the switch once the
    // trigger is enabled, without entering it anew.
    ASSERT_GE(Frame(), 0);
    EXPECT_EQ(Value("CAM TRIGACTIVE(2)"), 1);
    EXPECT_EQ(Value("CAM ACTIVE(2)"), 1);
}

TEST_F(CameraCommandTest, TrackMakesTheEntityTheTrackersTarget) {
    Run("CAM TRACK(600)");
    int32_t target = 0;
    // SetUp made the player the target, so reading the companion here proves the change.
    ASSERT_TRUE(world_->GetTrackerTargetId(target));
    EXPECT_EQ(target, kCompanion);
    // An entity that is not there leaves the target alone.
    EXPECT_EQ(Run("CAM TRACK(4242)"), 0);
    ASSERT_TRUE(world_->GetTrackerTargetId(target));
    EXPECT_EQ(target, kCompanion);
}

// ---- timers, on the test clock ----

TEST_F(CommandTest, ATimerNeverStartedOrMissingCountsNothing) {
    // Timer 3 does not exist yet; asking for it gives 0 and not an error, the same answers as for
    // a timer added but never started.
    EXPECT_EQ(Value("TIM VALUE(3)"), 0);
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 0);
    Run("TIM ADD(3)");
    now_ += 5.0;
    EXPECT_EQ(Value("TIM VALUE(3)"), 0);
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 0);
    EXPECT_EQ(Value("TIM PAUSE(3)"), 0);
}

TEST_F(CommandTest, ATimerCountsWhileItRunsAndKeepsItsTotalWhenStopped) {
    Run("TIM ADD(3)");
    Run("TIM START(3)");
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 1);
    now_ += 1.25;
    // The test clock runs in seconds and TIM VALUE gives milliseconds: 1.25 becomes 1250.
    EXPECT_EQ(Value("TIM VALUE(3)"), 1250);
    Run("TIM STOP(3)");
    now_ += 2.0;
    EXPECT_EQ(Value("TIM VALUE(3)"), 1250);
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 0);
    // Starting again counts from 0.
    Run("TIM START(3)");
    now_ += 0.5;
    // The earlier 1250 is dropped, otherwise this would read 1750.
    EXPECT_EQ(Value("TIM VALUE(3)"), 500);
    Run("TIM DEL(3)");
    EXPECT_EQ(Value("TIM VALUE(3)"), 0);
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 0);
}

// Scripts use their own pause source: the world's pause and resume (menus, saves) neither release
// a script's pause nor are released by a script's CONT.
TEST_F(CommandTest, AScriptPauseIsIndependentOfTheWorldsPause) {
    Run("TIM ADD(3)");
    Run("TIM START(3)");
    now_ += 1.0;
    Run("TIM PAUSE(3)");
    EXPECT_EQ(Value("TIM PAUSE(3)"), 1);
    // A world pause and resume inside the script's pause must not end it, so the 4 seconds that
    // follow add nothing to the 1000.
    world_->Pause();
    world_->Resume();
    now_ += 4.0;
    EXPECT_EQ(Value("TIM VALUE(3)"), 1000);
    EXPECT_EQ(Value("TIM PAUSE(3)"), 1);

    world_->Pause();
    Run("TIM CONT(3)");
    // TIM PAUSE reports the script's pause alone: it reads 0 here while the world's pause still
    // holds the count at 1000 for 3 more seconds.
    EXPECT_EQ(Value("TIM PAUSE(3)"), 0);
    now_ += 3.0;
    EXPECT_EQ(Value("TIM VALUE(3)"), 1000);
    world_->Resume();
    now_ += 0.5;
    // Only the half second after both pauses are gone is added: 1000 + 500.
    EXPECT_EQ(Value("TIM VALUE(3)"), 1500);
    EXPECT_EQ(Value("TIM ACTIVE(3)"), 1);
}

TEST_F(CommandTest, StartingAPausedTimerKeepsItPaused) {
    Run("TIM ADD(4)");
    Run("TIM PAUSE(4)");
    Run("TIM START(4)");
    now_ += 2.0;
    // ACTIVE tells that the timer was started, not that it is counting, so it is 1 together with
    // PAUSE while the value stays 0.
    EXPECT_EQ(Value("TIM ACTIVE(4)"), 1);
    EXPECT_EQ(Value("TIM PAUSE(4)"), 1);
    EXPECT_EQ(Value("TIM VALUE(4)"), 0);
    Run("TIM CONT(4)");
    now_ += 0.25;
    EXPECT_EQ(Value("TIM VALUE(4)"), 250);
}

// ---- decor areas ----

TEST_F(CommandTest, TheDecorAreaIsTheCourtyardAnInteriorArea) {
    EXPECT_EQ(Value("DEC AREA()"), kCourtyard);
    EXPECT_EQ(Value("DEC AREAZI()"), 1);
    // The parent area is written because the current area is an interior one; in a landscape area
    // the same statement has no effect.
    Run("DEC PUSHPARENT(77)");
    EXPECT_EQ(world_->decMan->parentAreaId, 77);
}

// A second world, made like the fixture's, on which no area or a landscape area is current.
class FreshWorldCommandTest : public CommandTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        // The second world gets its own tables, so commands run through them act on it, while the
        // engine passed along is still the fixture's. No area is loaded here; a test that needs
        // one loads it.
        ASSERT_NO_FATAL_FAILURE(MakeWorld(fresh_));
        RegisterExternCommands(freshTables_, engine_.get(), fresh_.get());
    }
    void TearDown() override {
        // The commands were registered with the second world, so they are cleared before it is
        // destroyed, and both go before the base fixture takes down the engine.
        ClearTables(freshTables_);
        fresh_.reset();
        CommandTest::TearDown();
    }
    int32_t FreshCall(const char *reference, bool statement) {
        return CallIn(freshTables_, reference, statement, kScopeChapter);
    }

    std::unique_ptr<CLevelWorld> fresh_;
    CExternTables freshTables_;
};

TEST_F(FreshWorldCommandTest, WithNoAreaLoadedTheAreaIsItsOwnNoneValue) {
    EXPECT_EQ(FreshCall("DEC AREA()", false), kNoDecorArea);
    EXPECT_EQ(FreshCall("CAM LOCKED()", false), 0);
    EXPECT_EQ(FreshCall("CAM FIXED()", false), 0);
    EXPECT_EQ(FreshCall("CAM ACTIVE(1)", false), 0);
    // With no area loaded LOCK still resolves and gives 0, but sets nothing: LOCKED stays 0
    // afterwards.
    EXPECT_EQ(FreshCall("CAM LOCK()", true), 0);
    EXPECT_EQ(FreshCall("CAM LOCKED()", false), 0);
}

TEST_F(FreshWorldCommandTest, PushParentInALandscapeAreaChangesNothing) {
    ASSERT_TRUE(fresh_->LoadLandscape(tools::kDemoLandscape, true));
    EXPECT_EQ(FreshCall("DEC AREA()", false), tools::kDemoAreaId);
    EXPECT_EQ(FreshCall("DEC AREAZI()", false), 0);
    // The parent is compared with its value just before the statement, so the test does not depend
    // on what loading a landscape leaves there.
    const int32_t parent = fresh_->decMan->parentAreaId;
    FreshCall("DEC PUSHPARENT(77)", true);
    EXPECT_EQ(fresh_->decMan->parentAreaId, parent);
}

} // namespace
