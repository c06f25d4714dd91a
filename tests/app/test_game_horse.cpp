// The landscape trip on the demo game: the area exit that recognises it, the horse choreography
// of the landscape entry in each of the interpreter's horse modes, the stages that follow the end
// of each animation, and the area picture and fade that the interpreter's area-transition flag
// replaces with the cross-fade.
#include "entities/automaton.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "host/display.h"
#include "narrative/interp.h"
#include "test_game_hud_fixture.h"
#include "tools/demo_entities.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using app_test::GameInProgress;

constexpr int32_t kEntryBox = 1;

// Shared start for the trip tests. SetUp leaves three entities able to play the horse states,
// assigns them the interpreter's three roles and sets the game flags to a trip about to enter its
// landscape. A test then picks a horse mode, calls OnLandscapeEnter, and may call
// OnMountAnimationEnd itself in place of a finished animation.
class HorseTrip : public GameInProgress {
protected:
    void SetUp() override {
        // A fatal assertion in the base SetUp returns from that function alone; the wrapper stops
        // this one too, before game_ is used.
        ASSERT_NO_FATAL_FAILURE(GameInProgress::SetUp());
        ASSERT_NE(game_->interp, nullptr);
        // As in a frame: the camera has dropped the closed prologue's characters.
        game_->world->Update();
        objMan_ = game_->world->objMan;
        ASSERT_NE(objMan_, nullptr);
        rider_ = game_->engine->GetPlayerId();
        for (int32_t id : {rider_, holder_, second_}) {
            Entite *entity = objMan_->FindEntity(id);
            ASSERT_NE(entity, nullptr) << id;
            // The demo's characters have no horse: their automata learn the three states.
            if (CAutomaton *automaton = entity->GetEffectiveAutomaton())
                for (const char *name : {"pause - monter", "tenir cheval", "tenir cheval - pause"}) {
                    // Each new state is a copy of "pause" with both its name and its key replaced.
                    // at() throws if an automaton has no "pause", and emplace leaves an entry
                    // already under that key as it is, so going over one automaton twice does no
                    // harm.
                    CAutomatonState state = automaton->states.at("pause");
                    state.name = name;
                    automaton->states.emplace(name, state);
                }
        }
        game_->interp->horseRider = rider_;
        game_->interp->horseSecondRider = second_;
        game_->interp->horseHolder = holder_;
        // The player came by a landscape trip and entered the landscape in the ordinary way.
        game_->riding = 1;
        game_->areaEntered = 1;
        // Cleared here so that the 1 the tests read later can only come from the landscape entry.
        game_->mountPending = 0;
    }

    bool Locked(int32_t id) const { return objMan_->IsLocked(id); }
    std::string State(int32_t id) const {
        CStr name;
        objMan_->GetAutomatonState(id, name);
        return name.Text();
    }
    // The mount callbacks waiting on the entity, by the state each watches.
    std::string Callbacks(int32_t id) const {
        // Names are joined in list order, each closed by a semicolon: no callback gives "", and a
        // second one would break a match with "pause - monter;". The entity is not checked for
        // null, since SetUp has already asserted that all three exist.
        std::string names;
        for (CNamedObject *node = objMan_->FindEntity(id)->endCallbacks.GetHead(); node; node = node->next)
            names += std::string(node->GetName()) + ";";
        return names;
    }

    ObjMan *objMan_ = nullptr;
    int32_t rider_ = 0;
    const int32_t holder_ = tools::kDemoCompanionId;
    const int32_t second_ = tools::kDemoDruidId;
};

// A horse mode and what the entry must leave behind: who is locked, whether the holder is active,
// and which callbacks wait on each rider.
struct ModeCase {
    const char *name;
    int32_t mode;
    bool riderLocked, secondLocked;
    bool holderActive;
    const char *riderCallbacks, *secondCallbacks;
};

class HorseModes : public HorseTrip, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HorseModes, TheLandscapeEntryMountsWhomTheModeNames) {
    const ModeCase &c = GetParam();
    game_->interp->horseMode = c.mode;
    // The holder starts in the state opposite to the one modes 0 and 1 must produce: active to
    // false for 0, inactive to true for 1. In the other modes he starts active and must stay so,
    // which shows that the entry left him alone.
    objMan_->SetActive(holder_, c.mode != 1); // mode 1 brings him; mode 0 sends him away
    EXPECT_TRUE(game_->OnLandscapeEnter(kEntryBox));
    EXPECT_EQ(game_->mountPending, 1);
    EXPECT_EQ(Locked(rider_), c.riderLocked);
    EXPECT_EQ(Locked(second_), c.secondLocked);
    EXPECT_EQ(objMan_->IsActive(holder_), c.holderActive);
    EXPECT_EQ(Callbacks(rider_), c.riderCallbacks);
    EXPECT_EQ(Callbacks(second_), c.secondCallbacks);
    if (c.riderLocked) {
        EXPECT_EQ(State(rider_), "pause - monter");
    }
    if (c.secondLocked) {
        EXPECT_EQ(State(second_), "pause - monter");
    }
    if (c.mode == 1) {
        EXPECT_EQ(State(holder_), "tenir cheval");
        // Holder and rider both stop colliding while he holds the horse; the stage after the
        // release sets both back to 1.
        EXPECT_EQ(objMan_->FindEntity(holder_)->ColEnt, 0);
        EXPECT_EQ(objMan_->FindEntity(rider_)->ColEnt, 0);
        // The two start values differ, so lookups that fill in nothing cannot pass as the same
        // area.
        int32_t playerArea = 0, holderArea = -1;
        objMan_->GetArea(-1, playerArea);
        objMan_->GetArea(holder_, holderArea);
        EXPECT_EQ(holderArea, playerArea);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HorseModes,
    ::testing::Values(ModeCase{"RiderAlone", 0, true, false, false, "pause - monter;", ""},
                      ModeCase{"WithAHolder", 1, true, false, true, "pause - monter;", ""},
                      ModeCase{"SecondRider", 2, false, true, true, "", "pause - monter;"},
                      ModeCase{"AnyOther", 3, false, false, true, "", ""},
                      ModeCase{"None", kAdvNone, false, false, true, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The three conditions of the choreography. Each row below turns off exactly one, so each is shown
// to be enough to prevent it.
struct EntryCase {
    const char *name;
    bool riding, areaEntered, interp;
};

class NoChoreography : public HorseTrip, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(NoChoreography, OnlyTheMountStaysPending) {
    const EntryCase &c = GetParam();
    // Mode 0 would lock the rider, add a callback and send the holder away, so each effect that
    // must be absent here would be visible.
    game_->interp->horseMode = 0;
    game_->riding = c.riding ? 1 : 0;
    game_->areaEntered = c.areaEntered ? 1 : 0;
    CInterp *interp = game_->interp;
    if (!c.interp)
        game_->interp = nullptr;
    EXPECT_TRUE(game_->OnLandscapeEnter(kEntryBox));
    // The interpreter is put back straight after the call, so the game has it again for the rest
    // of the test.
    game_->interp = interp;
    EXPECT_EQ(game_->mountPending, 1);
    EXPECT_FALSE(Locked(rider_));
    EXPECT_TRUE(objMan_->IsActive(holder_)) << "the holder is not sent away";
    EXPECT_EQ(Callbacks(rider_), "") << "the callback built for the mount was dropped";
}

INSTANTIATE_TEST_SUITE_P(Entries, NoChoreography,
                         ::testing::Values(EntryCase{"NotATrip", false, true, true},
                                           EntryCase{"UnderTheQuestTitleIris", true, false, true},
                                           EntryCase{"WithoutInterpreter", true, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HorseTrip, RiderAloneIsFreedWhenTheMountEnds) {
    game_->interp->horseMode = 0;
    game_->OnLandscapeEnter(kEntryBox);
    EXPECT_TRUE(game_->OnMountAnimationEnd());
    EXPECT_EQ(game_->mountPending, 0);
    EXPECT_EQ(game_->dismountPending, 0);
    EXPECT_FALSE(Locked(rider_));
}

TEST_F(HorseTrip, SecondRiderIsFreedWhenTheMountEnds) {
    game_->interp->horseMode = 2;
    game_->OnLandscapeEnter(kEntryBox);
    game_->OnMountAnimationEnd();
    EXPECT_EQ(game_->mountPending, 0);
    EXPECT_FALSE(Locked(second_));
}

// The same handler is called three times and the pending flags tell the stages apart: mount and
// dismount go from 1, 0 to 0, 1, then to 0, 0, and the call made with both at zero sends the
// holder away.
TEST_F(HorseTrip, TheHolderReleasesTheHorsePausesAndLeaves) {
    game_->interp->horseMode = 1;
    objMan_->SetActive(holder_, false);
    game_->OnLandscapeEnter(kEntryBox);
    Entite *holder = objMan_->FindEntity(holder_);
    // Counted after the entry, so that the one extra event expected below belongs to the release
    // alone.
    const int32_t queued = holder->eventQueue.GetCount();

    // The rider is on the horse: the holder lets it go.
    game_->OnMountAnimationEnd();
    EXPECT_EQ(game_->mountPending, 0);
    EXPECT_EQ(game_->dismountPending, 1);
    EXPECT_TRUE(Locked(rider_)) << "the rider waits for the holder";
    EXPECT_EQ(Callbacks(holder_), "tenir cheval - pause;");
    EXPECT_EQ(holder->eventQueue.GetCount(), queued + 1);
    ASSERT_NE(holder->eventQueue.GetTail(), nullptr);
    EXPECT_EQ(holder->eventQueue.GetTail()->id, 29);

    // The release is over: the rider is free, both collide again, the holder pauses.
    holder->endCallbacks.Clear();
    game_->OnMountAnimationEnd();
    EXPECT_EQ(game_->dismountPending, 0);
    EXPECT_FALSE(Locked(rider_));
    EXPECT_EQ(objMan_->FindEntity(rider_)->ColEnt, 1);
    EXPECT_EQ(holder->ColEnt, 1);
    EXPECT_EQ(Callbacks(holder_), "pause;");
    EXPECT_TRUE(objMan_->IsActive(holder_));

    // His pause is over: he leaves.
    holder->endCallbacks.Clear();
    game_->OnMountAnimationEnd();
    EXPECT_FALSE(objMan_->IsActive(holder_));
}

// ---- the area exit and entry ----

struct KindCase {
    const char *name;
    int32_t kind;
    bool trip;
};

class ExitKinds : public HorseTrip, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ExitKinds, OnlyLeavingForALandscapeIsATrip) {
    // The flag starts at the opposite of the expected value, so the exit has to write it in both
    // directions: 0 to 1 for a landscape, 1 to 0 for the other kinds.
    game_->riding = GetParam().trip ? 0 : 1;
    game_->world->decMan->transitionKind = GetParam().kind;
    EXPECT_TRUE(game_->OnAreaExit(0, 1));
    EXPECT_EQ(game_->riding, GetParam().trip ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExitKinds,
                         ::testing::Values(KindCase{"ToALandscape", CDecMan::kTransitionToLandscape, true},
                                           KindCase{"ToAnInterior", CDecMan::kTransitionToInterior, false},
                                           KindCase{"BackToTheLandscape", CDecMan::kTransitionBackToLandscape,
                                                    false},
                                           KindCase{"ByNumber", CDecMan::kTransitionEnterArea, false}),
                         [](const auto &info) { return std::string(info.param.name); });

class AreaTransitionFlag : public HorseTrip, public ::testing::WithParamInterface<bool> {
protected:
    // Comparing this counter before and after a call tells whether the call put anything on the
    // screen.
    uint64_t Flips() const { return host::GetDisplay().FramesFlipped(); }
};

TEST_P(AreaTransitionFlag, ReplacesThePictureAndTheFadeWithTheCrossFade) {
    const bool flag = GetParam();
    // Each reading moves the clock on by 0.05, so timed effects advance without real waiting.
    host::SetTestClock([this] { return now_ += 0.05; });
    game_->interp->areaTransition = flag ? 1 : 0;
    // The demo plays in the menu area, which shows no picture: the player leaves an ordinary one.
    CDecMan &decMan = *game_->world->decMan;
    const int32_t demoArea = decMan.areaId;
    const int32_t leaving = 5, destination = 6;
    decMan.areaId = leaving;
    // The destination's loading picture, as the installation would hold it.
    char picture[16];
    // Area 6 gives "Area006.tgp", 11 characters and the terminator, within the 16 of the buffer.
    std::snprintf(picture, sizeof picture, "Area%03d.tgp", destination);
    const std::string screens = Install() + "/Screens/800x600/";
    // Copied whatever the flag, so that when it is set, a missing picture cannot be the reason
    // nothing is shown.
    std::filesystem::copy_file(screens + "Couv.tgp", screens + picture);
    uint64_t flips = Flips();
    game_->OnAreaExit(destination, 1);
    // The borrowed area number serves the exit only; the demo's own is back before the entry runs.
    decMan.areaId = demoArea;
    EXPECT_EQ(game_->previousArea, leaving);
    EXPECT_EQ(Flips() > flips, !flag) << "the area picture";

    // Cleared after the exit, so a request seen below was made by the entry.
    game_->areaFadeRequested = 0;
    game_->questStarted = 0;
    // A new base count, which keeps the frames of the area picture out of the check on the fade.
    flips = Flips();
    game_->OnAreaEnter(destination, 0);
    EXPECT_EQ(Flips() > flips, !flag) << "the fade out";
    EXPECT_EQ(game_->areaFadeRequested, flag ? 1 : 0);
    EXPECT_EQ(game_->areaEntered, 1) << "the entry is an ordinary one either way";
}

INSTANTIATE_TEST_SUITE_P(Flag, AreaTransitionFlag, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Set" : "Clear"); });

} // namespace
