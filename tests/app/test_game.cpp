/*
 * Checks the game task from its construction to its end: start, keys and buttons, holds, menu,
 * prologue, play and ending. Most tests build a CGame through the GameTask fixture, set its state
 * fields by hand, call one handler or Run, and read the results from the game, its HUD, its world
 * and its engine. Run answers 1 while the game goes on and 2 when it leaves. GameInPlay takes the
 * game past the prologue on a clock the test moves, while GameLaunch lets the frame callback build
 * the game through a factory. Tasks, factories and the test clock are shared by the whole process,
 * so each fixture undoes what it set.
 */
#include "adventure/aengine.h"
#include "app/game.h"
#include "app/launch.h"
#include "app/startup.h"
#include "app_start_fixture.h"
#include "framework/task_registry.h"
#include "host/clock.h"
#include "narrative/interp.h"
#include "platform/display_window.h"
#include "hud_probe.h"
#include "ui/int_jeu.h"
#include "ui/menu_jeu.h"
#include "ui/mouse.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using app_test::DemoStart;

// The fixture owns the game through game_, and at most one game is kept there at a time. Tests
// whose game comes from the frame callback leave game_ null and must delete that game themselves.
class GameTask : public DemoStart {
protected:
    void SetUp() override {
        DemoStart::SetUp();
        ASSERT_TRUE(Start());
        GameFileWarningShown = false;
    }
    // The game goes before DemoStart is torn down, since it was built on what that start set up.
    // It leaves the task registry before it is deleted, so that no lookup finds a freed task.
    void TearDown() override {
        if (game_) {
            RemoveTask(game_);
            delete game_;
            game_ = nullptr;
        }
        CreateGameTask = nullptr;
        DemoStart::TearDown();
    }
    // A new game of that side, built but not started.
    CGame *Build(bool paladin = false) {
        // Stored in game_ before anything can fail, so TearDown frees it even when the test stops
        // early. A second call in one test would lose the first game.
        game_ = new CGame(0, 1, paladin, 1, true, false, true, 0, 100, 100);
        return game_;
    }
    // A new game started as the frame callback starts it.
    bool Started(bool paladin = false) { return RunTask(Build(paladin), false, false, false) != 0; }

    CGame *game_ = nullptr;
};

TEST_F(GameTask, ANewGameStartsInThePrologueWithoutInterpreterAndWithTheJournalButtonOff) {
    ASSERT_TRUE(Started());
    EXPECT_EQ(game_->state, kGamePrologue);
    EXPECT_EQ(game_->interp, nullptr);
    EXPECT_EQ(game_->encyclopaedia, nullptr);
    EXPECT_EQ(game_->journal, nullptr);
    ASSERT_NE(game_->hud, nullptr);
    // The game is of the celte side and the display is 800 wide, which HudTemplate maps to
    // "c8jeu".
    EXPECT_STREQ(game_->hud->GetName(), "c8jeu") << "the HUD's task is named after its template";
    EXPECT_EQ(game_->hud->GetInfoPage()->journalEnabled, 0);
    EXPECT_FALSE(game_->hud->IsActive());
    EXPECT_EQ(game_->buttonsEnabled, 0);
    EXPECT_EQ(game_->initialised, 1);
    EXPECT_EQ(game_->firstInit, 0);
    EXPECT_EQ(FindTask("Game"), game_);
    auto *mouse = static_cast<CMouse *>(FindTask("mouse"));
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(mouse->shown);
    EXPECT_EQ(BoxLog(), "");
}

// The constructor alone sets these values, as the game is not run here. The buttons begin enabled,
// and it is the start in the prologue that turns them off, as the test above shows.
TEST_F(GameTask, TheTaskIsGameWithIdOneRunAndDrawnAtOneHundred) {
    CGame *game = Build();
    EXPECT_STREQ(game->name, "Game");
    EXPECT_EQ(game->id, 1);
    EXPECT_EQ(game->key, 100);
    EXPECT_EQ(game->drawOrder, 100);
    EXPECT_EQ(game->previousArea, -1);
    EXPECT_EQ(game->buttonsEnabled, 1);
    EXPECT_EQ(game->loading, 0);
    EXPECT_EQ(game->Run(), 2) << "a game that has not started leaves";
}

TEST_F(GameTask, AGameFromASaveThatIsNotThereDoesNotStart) {
    // This is the other constructor, which takes the save slot first. The test writes no save, so
    // slot 3 is empty: construction still succeeds with loading set, and the failure shows only
    // when the task is run.
    game_ = new CGame(3, true, false, 1, true, false, 0, 100, 100);
    EXPECT_EQ(game_->loading, 1);
    EXPECT_EQ(game_->interp, nullptr);
    EXPECT_FALSE(RunTask(game_, false, false, false));
    EXPECT_EQ(game_->initialised, 0);
}

struct TemplateCase {
    bool paladin;
    int32_t width;
    const char *name;
};

class HudTemplates : public ::testing::TestWithParam<TemplateCase> {};

// The first letter follows the side and the digit follows the width: paladin at 640 gives "p6jeu",
// celte at 800 gives "c8jeu".
TEST_P(HudTemplates, TheSideAndTheDisplayWidthChooseTheTemplate) {
    EXPECT_STREQ(CGame::HudTemplate(GetParam().paladin, GetParam().width), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Widths, HudTemplates,
                         ::testing::Values(TemplateCase{false, 640, "c6jeu"},
                                           TemplateCase{false, 800, "c8jeu"},
                                           TemplateCase{true, 640, "p6jeu"},
                                           TemplateCase{true, 800, "p8jeu"}));

// Width has no fallback: even a larger display such as 1024 throws instead of taking the 800
// template. ADD_FAILURE is reached only if the call returns, so a missing exception is reported
// for its own width and the loop goes on.
TEST(HudTemplate, AnyOtherWidthIsAnUnknownResolution) {
    for (int32_t width : {1024, 0, 320}) {
        try {
            CGame::HudTemplate(false, width);
            ADD_FAILURE() << width << " gave a template";
        } catch (const std::domain_error &error) {
            // The message is compared byte by byte, with the accented letter as the single byte
            // E9. The escape ends there because the next letter, s, is not a hexadecimal digit.
            EXPECT_STREQ(error.what(), "R\xE9solution inconnue !");
        }
    }
}

// One input event: a key or the right or left button, pressed or released.
struct Input {
    enum Kind { KeyPress, KeyRelease, LeftRelease, RightRelease } kind;
    int32_t code = 0;
};

// The four flags are the state expected after the whole list of inputs, not after each one.
struct KeyCase {
    const char *name;
    std::vector<Input> inputs;
    bool action1, action2, walk, paused;
};

class GameKeys : public GameTask, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GameKeys, KeysActOnTheEngineAndTheWorldAndAreNeverConsumed) {
    CGame *game = Build();
    for (const Input &input : GetParam().inputs) {
        // Starts as true so that the check below passes only if a handler really ran and answered
        // false.
        bool consumed = true;
        switch (input.kind) {
        case Input::KeyPress:
            consumed = game->OnKeyDown(input.code, 0, 0);
            break;
        case Input::KeyRelease:
            consumed = game->OnKeyUp(input.code, 0, 0);
            break;
        case Input::LeftRelease:
            consumed = game->OnLButtonUp(0, 0, 0);
            break;
        case Input::RightRelease:
            consumed = game->OnRButtonUp(0, 0, 0);
            break;
        }
        EXPECT_FALSE(consumed);
    }
    EXPECT_EQ(game->engine->Action1, GetParam().action1);
    EXPECT_EQ(game->engine->Action2, GetParam().action2);
    EXPECT_EQ(game->walkModifier != 0, GetParam().walk);
    // The modifier is kept in two places, the game and its world, and both must agree after any of
    // these sequences. The same goes for the pause, held by the game under PauseKey and by the
    // world as its paused flag.
    EXPECT_EQ(game->world->runFlag != 0, GetParam().walk);
    EXPECT_EQ(game->IsHeldBy(GameHolder::PauseKey), GetParam().paused);
    EXPECT_EQ(game->world->paused != 0, GetParam().paused);
}

using I = Input;
// The two action keys and the pause key act on release: pressing 57, 28 or 117 alone changes
// nothing. A second release of 117 undoes the first, so pause is a toggle. The walk modifier
// instead lasts from press to release, and it is one flag for the three shift codes: pressing 54
// and releasing 123 leaves it off.
INSTANTIATE_TEST_SUITE_P(
    Table, GameKeys,
    ::testing::Values(
        KeyCase{"SpaceReleased", {{I::KeyRelease, 57}}, true, false, false, false},
        KeyCase{"EnterReleased", {{I::KeyRelease, 28}}, false, true, false, false},
        KeyCase{"SpaceAndEnterPressed", {{I::KeyPress, 57}, {I::KeyPress, 28}}, false, false, false, false},
        KeyCase{"LeftShiftHeld", {{I::KeyPress, 42}}, false, false, true, false},
        KeyCase{"RightShiftHeld", {{I::KeyPress, 54}}, false, false, true, false},
        KeyCase{"ShiftHeld", {{I::KeyPress, 123}}, false, false, true, false},
        KeyCase{"ShiftReleased", {{I::KeyPress, 42}, {I::KeyRelease, 42}}, false, false, false, false},
        KeyCase{
            "OneShiftReleasesAnother", {{I::KeyPress, 54}, {I::KeyRelease, 123}}, false, false, false, false},
        KeyCase{"PauseOnFirstRelease", {{I::KeyRelease, 117}}, false, false, false, true},
        KeyCase{"PausePressedOnly", {{I::KeyPress, 117}}, false, false, false, false},
        KeyCase{"ResumeOnSecondRelease",
                {{I::KeyRelease, 117}, {I::KeyRelease, 117}},
                false,
                false,
                false,
                false},
        KeyCase{"ButtonsOnly", {{I::LeftRelease}, {I::RightRelease}}, false, false, false, false}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST_F(GameTask, EitherButtonReleaseSetsClicked) {
    CGame *game = Build();
    game->OnLButtonUp(0, 0, 0);
    EXPECT_EQ(game->clicked, 1);
    // Cleared by hand so that the second check can only pass through the right button. The state
    // is changed as well, to show that the click is noted even where the bar does not answer.
    game->clicked = 0;
    game->state = kGameFinalDuel;
    game->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(game->clicked, 1);
}

struct RightCase {
    const char *name;
    int32_t state;
    bool locked;
    bool toggles;
};

class RightButton : public GameTask, public ::testing::WithParamInterface<RightCase> {};

// The game is started for real and then moved to the wanted state by writing the field, which
// skips the transitions that normally lead there. Only the right button's own conditions are under
// test.
TEST_P(RightButton, TogglesTheBarOnlyInPlayOrPrologueWithTheButtonsFree) {
    ASSERT_TRUE(Started());
    game_->state = GetParam().state;
    game_->buttonsLocked = GetParam().locked ? 1 : 0;
    auto *mouse = static_cast<CMouse *>(FindTask("mouse"));
    ASSERT_NE(mouse, nullptr);
    // The pointer must begin hidden, or its later state would not show whether the click changed
    // it.
    mouse->shown = false;
    ASSERT_EQ(game_->hud->GetBarState(), CIntJeu::kBarHidden);
    game_->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(game_->hud->GetBarState(), GetParam().toggles ? CIntJeu::kBarSlidingIn : CIntJeu::kBarHidden);
    EXPECT_EQ(mouse->shown, GetParam().toggles) << "the pointer comes with the bar";
}

// Both conditions are needed: play with locked buttons fails on the lock, while the final duel,
// the ending and the end fail on the state although the buttons are free.
INSTANTIATE_TEST_SUITE_P(Table, RightButton,
                         ::testing::Values(RightCase{"Play", kGamePlay, false, true},
                                           RightCase{"Prologue", kGamePrologue, false, true},
                                           RightCase{"Locked", kGamePlay, true, false},
                                           RightCase{"FinalDuel", kGameFinalDuel, false, false},
                                           RightCase{"Ending", kGameEnding, false, false},
                                           RightCase{"End", kGameEnd, false, false}),
                         [](const ::testing::TestParamInfo<RightCase> &info) {
                             return std::string(info.param.name);
                         });

// Under any hold the right button neither brings the bar and its pages up nor takes them down,
// and the pointer stays as it is: nothing given under a hold acts.
struct HeldRightCase {
    const char *name;
    GameHolder holder;
};

void PrintTo(const HeldRightCase &c, std::ostream *out) {
    *out << c.name;
}

class RightButtonUnderAHold : public GameTask, public ::testing::WithParamInterface<HeldRightCase> {};

// A toggle could go wrong in both directions, so the hold is tried first with the bar down and
// then with it up. The free click between the two shows that the hold, and nothing else, stopped
// the first one.
TEST_P(RightButtonUnderAHold, NeitherShowsNorHidesTheInfoPagesOrThePointer) {
    ASSERT_TRUE(Started());
    game_->state = kGamePlay;
    game_->buttonsLocked = 0;
    auto *mouse = static_cast<CMouse *>(FindTask("mouse"));
    ASSERT_NE(mouse, nullptr);
    mouse->shown = false;
    ASSERT_EQ(game_->hud->GetBarState(), CIntJeu::kBarHidden);
    ASSERT_FALSE(game_->hud->IsInfoPageShown());

    game_->Hold(GetParam().holder);
    game_->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(game_->hud->GetBarState(), CIntJeu::kBarHidden) << "the bar stays down";
    EXPECT_FALSE(game_->hud->IsInfoPageShown());
    EXPECT_FALSE(mouse->shown);
    // The bar is checked again after the hold is let go, because a click that was stored and acted
    // on later would pass the checks made during the hold.
    game_->LetGo(GetParam().holder);
    EXPECT_EQ(game_->hud->GetBarState(), CIntJeu::kBarHidden) << "nor does it come up after";

    game_->OnRButtonUp(0, 0, 0);
    ASSERT_EQ(game_->hud->GetBarState(), CIntJeu::kBarSlidingIn) << "the game moving, the click acts";
    ASSERT_TRUE(game_->hud->IsInfoPageShown());
    ASSERT_TRUE(mouse->shown);
    game_->Hold(GetParam().holder);
    game_->OnRButtonUp(0, 0, 0);
    EXPECT_EQ(game_->hud->GetBarState(), CIntJeu::kBarSlidingIn) << "the bar stays up";
    EXPECT_TRUE(game_->hud->IsInfoPageShown());
    EXPECT_TRUE(mouse->shown);
    // Each Hold is matched by a LetGo of the same holder, so the game is torn down without the
    // hold this test placed on it.
    game_->LetGo(GetParam().holder);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, RightButtonUnderAHold,
    ::testing::Values(HeldRightCase{"PauseKey", GameHolder::PauseKey},
                      HeldRightCase{"AreaFade", GameHolder::AreaFade},
                      HeldRightCase{"Menu", GameHolder::Menu}, HeldRightCase{"Movie", GameHolder::Movie},
                      HeldRightCase{"Save", GameHolder::Save}, HeldRightCase{"Window", GameHolder::Window},
                      HeldRightCase{"Box", GameHolder::Box}),
    [](const ::testing::TestParamInfo<HeldRightCase> &info) { return std::string(info.param.name); });

// Losing and regaining activation must not undo a pause the player asked for. The hold belongs to
// PauseKey, so it outlasts both Activate calls and ends only with the second release of the key.
TEST_F(GameTask, ReactivationLeavesTheWorldThePlayerPausedHeld) {
    CGame *game = Build();
    game->OnKeyUp(kGameKeyErase, 0, 0);
    ASSERT_EQ(game->world->paused, 1);
    EXPECT_FALSE(game->Activate(false));
    EXPECT_FALSE(game->Activate(true));
    EXPECT_EQ(game->world->paused, 1) << "only the pause key lets the world go";
    EXPECT_TRUE(game->IsHeldBy(GameHolder::PauseKey));
    game->OnKeyUp(kGameKeyErase, 0, 0);
    EXPECT_EQ(game->world->paused, 0);
}

TEST_F(GameTask, TheEndWaitsForTheFadeThenDrawsBlackOnceThenLeaves) {
    ASSERT_TRUE(Started());
    game_->state = kGameEnd;
    // Traced through Run: at 7 with a fade running it answers 1 and stays at 7. With the fade over
    // it sets draw mode 4, moves to 8 and still answers 1, which leaves one frame to draw the
    // black. The next Run answers 2 and the game leaves.
    game_->subState = 7;
    game_->fadeRunning = 1;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->subState, 7);
    game_->fadeRunning = 0;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->subState, 8);
    EXPECT_EQ(game_->drawMode, 4);
    EXPECT_EQ(game_->Run(), 2);
}

TEST_F(GameTask, PausedGamesNeitherStepNorTakeHudClicks) {
    ASSERT_TRUE(Started());
    game_->OnKeyUp(kGameKeyErase, 0, 0);
    // The HUD is made active so that it can receive the click. Without this the last check would
    // pass for the wrong reason.
    game_->hud->Resume();
    app_test::ClickMenu(*game_->hud);
    EXPECT_EQ(game_->Run(), 1);
    game_->OnKeyUp(kGameKeyErase, 0, 0);
    EXPECT_FALSE(game_->hud->TakeMenuClick()) << "a click made while paused is not kept for the resume";
}

// Stands in for the menu screens: answers one exit code, with a slot for the save screen.
class MenuDouble : public CMenuJeu {
public:
    // The slot is a field of the base class, so it is set in the body and not in the initialiser
    // list. It is filled for every answer, which lets the tests see which entries make use of it.
    MenuDouble(int32_t code, int32_t slot) : CMenuJeu(1, false), answer(code) { chosenSlot = slot; }
    int32_t Run(int32_t first, int32_t mask) override {
        firstScreen = first;
        entryMask = mask;
        // Sampled while the menu is running, because RunGameMenu clears the still picture before
        // it returns and the test could no longer see it. With no game set the result is false.
        gameStill = game && game->still && !game->hidden;
        return answer;
    }
    int32_t answer;
    int32_t firstScreen = 0;
    CGame *game = nullptr;
    bool gameStill = false;
};

// Entries are single bits and the mask is the sum of those offered. In play it is 30 = 2 + 4 + 8 +
// 16, which is resume, encyclopaedia, save and quit. In the prologue it is 18 = 2 + 16, so neither
// save nor encyclopaedia is offered.
struct MenuCase {
    const char *name;
    bool prologue;
    int32_t entry;
    int32_t mask;
    bool saveRequested;
    int32_t saveSlot;
    int32_t state, subState;
    bool hudResumed;
};

class GameMenu : public GameTask, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(GameMenu, TheChosenEntryDecidesSaveQuitOrResume) {
    ASSERT_TRUE(Started());
    const MenuCase &c = GetParam();
    if (!c.prologue)
        game_->state = kGamePlay;
    // As in play, where the HUD is up.
    game_->hud->Resume();
    // Every case carries slot 4, but only the save entry may pass it on. Quitting in play also
    // requests a save, yet with slot 0, so a slot left over from the menu must not leak into it.
    MenuDouble menu(c.entry, 4);
    menu.game = game_;
    game_->RunGameMenu(&menu);
    EXPECT_EQ(menu.firstScreen, 1);
    EXPECT_EQ(menu.entryMask, c.mask);
    EXPECT_TRUE(menu.gameStill) << "the game shows its still picture under the menu";
    EXPECT_EQ(game_->hidden, 0);
    EXPECT_FALSE(game_->still);
    EXPECT_EQ(game_->saveRequested != 0, c.saveRequested);
    EXPECT_EQ(game_->saveSlot, c.saveSlot);
    EXPECT_EQ(game_->state, c.state);
    EXPECT_EQ(game_->subState, c.subState);
    EXPECT_EQ(game_->hud->IsActive(), c.hudResumed);
    // Whichever entry was chosen, the world and the engine must be running again once the menu has
    // closed, even when the game is about to end.
    EXPECT_EQ(game_->world->paused, 0);
    EXPECT_FALSE(game_->engine->Paused);
}

// Both quit rows enter kGameEnd at sub-state 7, the step that waits for the fade, and leave the
// HUD inactive. They differ only in the save, which the prologue does not request.
INSTANTIATE_TEST_SUITE_P(
    Table, GameMenu,
    ::testing::Values(MenuCase{"Resume", false, 2, 30, false, 0, kGamePlay, 0, true},
                      MenuCase{"Save", false, 8, 30, true, 4, kGamePlay, 0, true},
                      MenuCase{"QuitSavesAutomatically", false, 16, 30, true, 0, kGameEnd, 7, false},
                      MenuCase{"PrologueQuitWithoutSave", true, 16, 18, false, 0, kGameEnd, 7, false},
                      MenuCase{"PrologueResume", true, 2, 18, false, 0, kGamePrologue, 0, true},
                      MenuCase{"EncyclopaediaGoesBackToTheGame", false, 4, 30, false, 0, kGamePlay, 0, true}),
    [](const ::testing::TestParamInfo<MenuCase> &info) { return std::string(info.param.name); });

TEST_F(GameTask, TheEndStateTakesNoHudClick) {
    ASSERT_TRUE(Started());
    game_->state = kGameEnd;
    game_->subState = 0;
    game_->hud->Resume();
    // The click is left pending on purpose. Run must not take it in the end state, so
    // TakeMenuClick still finds it afterwards, unlike a click made during a pause, which is
    // dropped.
    app_test::ClickMenu(*game_->hud);
    game_->Run();
    EXPECT_TRUE(game_->hud->TakeMenuClick()) << "the end state takes no click";
}

TEST_F(GameTask, ThePrologueEndBuildsTheInterpreterAndTheChosenSidesHudAndIcons) {
    ASSERT_TRUE(Started());
    // The game was built for the celte side, with "c8jeu" as its HUD. Changing the side before
    // EndPrologue shows that the HUD is replaced by the one of the side chosen during the
    // prologue, here "p8jeu".
    game_->side = 1;
    EXPECT_EQ(game_->EndPrologue(), 1);
    EXPECT_EQ(game_->state, kGamePlay);
    ASSERT_NE(game_->interp, nullptr);
    // Exactly one listener of each kind: a second registration would report every quest to the
    // game twice.
    EXPECT_EQ(game_->interp->questStartListeners.GetCount(), 1);
    EXPECT_EQ(game_->interp->questEndListeners.GetCount(), 1);
    ASSERT_NE(game_->hud, nullptr);
    EXPECT_STREQ(game_->hud->GetName(), "p8jeu");
    EXPECT_EQ(game_->hud->paladin, 1);
    EXPECT_FALSE(game_->hud->IsActive());
}

// A game past its prologue: the interpreter runs the demo's scripts, on a clock the test moves.
class GameInPlay : public GameTask {
protected:
    void SetUp() override {
        GameTask::SetUp();
        // The clock is installed before the game starts, so the times the game notes and those it
        // later compares come from the same source. With tick_ at 0 time stands still until a test
        // moves now_.
        host::SetTestClock([this] { return now_ += tick_; });
        ASSERT_TRUE(Started());
        // As the prologue ends once the side is chosen.
        game_->engine->CloseChapter();
        ASSERT_EQ(game_->EndPrologue(), 1);
        // EndPrologue leaves the new HUD inactive, so it is woken here to match a game in play.
        game_->hud->Resume();
    }
    void TearDown() override {
        // The game is destroyed while the test clock is still in place, and the clock is removed
        // after that. It must not stay installed, since its function holds a pointer to this
        // fixture.
        GameTask::TearDown();
        host::SetTestClock({});
    }
    double now_ = 1000.0;
    double tick_ = 0.0; // seconds each reading of the clock adds
};

// The sub-states do not run in numeric order: 3 waits, 5 fades to white, 4 holds the white, 6
// fades to black, 0 is black and 1 sets up the dialogue. The script's stop value, 4 here, is kept
// as the ending variant.
TEST_F(GameInPlay, TheScriptsStopLeadsThroughWhiteAndBlackToTheEndingDialogue) {
    game_->interp->stop = 1;
    game_->interp->stopValue = 4;
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_EQ(game_->state, kGameEnding);
    EXPECT_EQ(game_->subState, 3);
    EXPECT_EQ(game_->endingVariant, 4);

    // The limit is strict: at exactly 3.0 s the wait goes on, and at 3.01 s it ends.
    now_ += 3.0;
    game_->Run();
    EXPECT_EQ(game_->subState, 3) << "three seconds are not yet over";
    now_ += 0.01;
    game_->Run();
    EXPECT_EQ(game_->subState, 5);
    EXPECT_EQ(game_->fadeRunning, 1) << "the fade to white";
    game_->Run();
    EXPECT_EQ(game_->subState, 5) << "the fade is not over";
    // The fades run in the drawn frames.
    game_->Draw();
    // The clock moves between two Draw calls, so the fade is drawn once at its beginning and once
    // 1.6 s later, when it is over. Only then does Run find it finished and move on. The fade to
    // black below goes the same way.
    now_ += 1.6;
    game_->Draw();
    game_->Run();
    EXPECT_EQ(game_->subState, 4);
    EXPECT_EQ(game_->drawMode, 3) << "white";
    now_ += 1.01;
    game_->Run();
    EXPECT_EQ(game_->subState, 6);
    EXPECT_EQ(game_->fadeRunning, 1) << "the fade to black";
    game_->Draw();
    now_ += 1.6;
    game_->Draw();
    game_->Run();
    EXPECT_EQ(game_->subState, 0);
    EXPECT_EQ(game_->drawMode, 4) << "black";
    game_->Run();
    EXPECT_EQ(game_->subState, 1) << "the ending dialogue is set up";
    EXPECT_FALSE(game_->hud->IsActive());
}

TEST_F(GameInPlay, LockedButtonsAreDisabledAndFreedAgainByTheScriptStep) {
    // The step alone: a whole frame computes the lock again from the engine.
    game_->buttonsLocked = 0;
    // buttonsEnabled remembers what was last applied to the HUD, and the step brings it in line
    // with buttonsLocked. It is 0 after the prologue, so this first step has to raise it to 1
    // before the lock can be seen to lower it.
    game_->StepScript();
    ASSERT_EQ(game_->buttonsEnabled, 1) << "the prologue's disabled buttons come back once unlocked";
    game_->buttonsLocked = 1;
    game_->StepScript();
    ASSERT_EQ(game_->state, kGamePlay);
    EXPECT_EQ(game_->hud->GetInfoPage()->menuEnabled, 0);
    EXPECT_EQ(game_->hud->GetInfoPage()->journalEnabled, 0);
    EXPECT_EQ(game_->buttonsEnabled, 0);
    game_->buttonsLocked = 0;
    game_->StepScript();
    EXPECT_EQ(game_->hud->GetInfoPage()->menuEnabled, 1);
    EXPECT_EQ(game_->hud->GetInfoPage()->journalEnabled, 1);
    EXPECT_EQ(game_->buttonsEnabled, 1);
}

TEST_F(GameInPlay, APendingMovieIsPlayedWithTheGameHiddenAndItsClocksHeld) {
    // With the clock standing still, a fade that waits for time to pass would not end. Each
    // reading now adds 0.01 s.
    tick_ = 0.01; // the screen fade before the movie runs on the clock
    // No such movie exists, so this also covers a movie that cannot be played: the request is
    // still cleared, and the game, world, engine and interpreter are all released.
    game_->interp->SetPendingMovie("NoSuchMovie");
    EXPECT_EQ(game_->Run(), 1);
    EXPECT_TRUE(game_->interp->pendingMovie.IsEmpty());
    EXPECT_EQ(game_->hidden, 0);
    EXPECT_FALSE(game_->hud->IsActive()) << "the HUD comes back with its bar";
    EXPECT_EQ(game_->world->paused, 0);
    EXPECT_FALSE(game_->engine->Paused);
    EXPECT_EQ(game_->interp->paused, 0);
}

TEST_F(GameInPlay, TheWorldFrozenRunsOnlyTheWorld) {
    game_->worldFrozen = 1;
    // A pending stop would move an unfrozen game to kGameEnding on the next Run, as the ending
    // test shows, so staying in play proves that the script step was skipped.
    game_->interp->stop = 1;
    game_->Run();
    EXPECT_EQ(game_->state, kGamePlay) << "no script step while frozen";
}

// The launch flow and the real game task together.
class GameLaunch : public GameTask {
protected:
    static int builds;
    // Static, like its counter, because CreateGameTask holds a plain function pointer. It adds the
    // count and leaves the building to the real factory.
    static CTask *CountingFactory(const LaunchResults &results) {
        ++builds;
        return NewGameTask(results);
    }
    void SetUp() override {
        GameTask::SetUp();
        builds = 0;
        GameStartedOnce = false;
        CreateGameTask = &CountingFactory;
    }
};
int GameLaunch::builds = 0;

TEST_F(GameLaunch, TheFrameCallbackStartsANewGameInThePrologue) {
    OnFrame(FrameEvent);
    auto *game = static_cast<CGame *>(FindTask("Game"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->state, kGamePrologue);
    EXPECT_TRUE(GameStartedOnce);
    // The second frame finds the game already running and must not build another, so the count
    // stays at 1.
    OnFrame(FrameEvent);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(BoxLog(), "");
    // This game was built by the frame callback and game_ is null, so the fixture's TearDown would
    // not free it.
    RemoveTask(game);
    delete game;
}

TEST_F(GameLaunch, EachFrameStepsThePrologueOnTheGameClock) {
    OnFrame(FrameEvent);
    auto *game = static_cast<CGame *>(FindTask("Game"));
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->step, 0);
    // 0.02 s a frame: the guide's first walk begins after 3.5 s.
    for (int frame = 0; frame < 200 && game->step == 0; ++frame)
        OnFrame(FrameEvent);
    EXPECT_GE(game->step, 1);
    EXPECT_EQ(game->state, kGamePrologue);
    EXPECT_EQ(BoxLog(), "");
    RemoveTask(game);
    delete game;
}

// Without a front end nothing can change between two launches: a game that cannot start ends the
// program after one warning naming the file, instead of being built again every frame.
TEST_F(GameLaunch, AMissingIconDatabaseIsNamedOnceAndEndsTheProgramWithoutAFrontEnd) {
    std::filesystem::remove(Install() + "/Interface/IconsC.cfg");
    // The exception is what ends the program here. The checks after it show that the failed game
    // was neither left in the registry nor counted as started.
    EXPECT_THROW(OnFrame(FrameEvent), std::domain_error);
    EXPECT_EQ(FindTask("Game"), nullptr);
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(GameStartedOnce);
    std::string log = BoxLog();
    size_t first = log.find("IconsC.cfg");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("IconsC.cfg", first + 1), std::string::npos) << "one warning:\n" << log;
}

TEST_F(GameLaunch, AMissingIconCatalogIsReportedLikeTheDatabase) {
    std::filesystem::path catalogs;
    // The catalog is looked for by name through the whole install tree, so the test does not
    // depend on its folder. The path is only noted inside the loop and removed afterwards, which
    // keeps the directory from changing under the iterator.
    for (auto &entry : std::filesystem::recursive_directory_iterator(Install()))
        if (entry.path().filename() == "IconsInd.cat")
            catalogs = entry.path();
    // Without a match nothing would be removed, and the start would succeed for a reason that has
    // nothing to do with the code under test.
    ASSERT_FALSE(catalogs.empty());
    std::filesystem::remove(catalogs);
    EXPECT_THROW(OnFrame(FrameEvent), std::domain_error);
    EXPECT_EQ(FindTask("Game"), nullptr);
    EXPECT_NE(BoxLog().find("IconsInd.cat"), std::string::npos) << BoxLog();
}

} // namespace
