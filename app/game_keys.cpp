// The game task's keys and mouse buttons, its activation with the application, and the hold that
// keeps the game still.
#include "adventure/aengine.h"
#include "app/game.h"
#include "narrative/interp.h"
#include "platform/input_state.h"
#include "ui/int_jeu.h"
#include "world/level_world.h"

bool CGame::OnKeyUp(int32_t key, int32_t, uint32_t) {
    return OnKeyReleased(key);
}

bool CGame::OnKeyDown(int32_t key, int32_t, uint32_t) {
    return OnKeyPressed(key);
}

bool CGame::OnLButtonUp(int32_t, int32_t, uint32_t) {
    return OnLeftButtonReleased();
}

bool CGame::OnRButtonUp(int32_t, int32_t, uint32_t) {
    return OnRightButtonReleased();
}

bool CGame::OnKeyReleased(int32_t code) {
    // While the game is held still by a holder that is no modal screen (the pause key, the area's
    // cross-fade, the journal) it still hears the keys; an act taken then would wait for the first
    // update after the hold and answer a key that nothing answered when it was pressed. Over the
    // journal the pause key would wait the same way.
    const bool overJournal = state == kGameJournal || state == kGameReplay;
    const bool act = code == kGameKeyEnter || code == kGameKeySpace;
    if ((act && IsHeld()) || (overJournal && code == kGameKeyErase))
        return false;
    switch (code) {
    case kGameKeyEnter:
        if (engine)
            engine->Action2 = true;
        break;
    case kGameKeySpace:
        if (engine)
            engine->Action1 = true;
        break;
    case kGameKeyLeftShift:
    case kGameKeyRightShift:
    case kGameKeyShift:
        if (world)
            world->runFlag = 0;
        walkModifier = 0;
        break;
    case kGameKeyErase:
        // The pause key's hold is its own: pressed during a fade or under a screen, it still holds
        // once they let go, and its second press lets go of it whatever else holds the game.
        if (IsHeldBy(GameHolder::PauseKey))
            LetGo(GameHolder::PauseKey);
        else
            Hold(GameHolder::PauseKey);
        break;
    default:
        break;
    }
    return false;
}

bool CGame::OnKeyPressed(int32_t code) {
    if ((code == kGameKeyLeftShift || code == kGameKeyRightShift || code == kGameKeyShift) && world) {
        world->runFlag = 1;
        walkModifier = 1;
    }
    return false;
}

// A click while the game is held is not kept for the sequences it would cut short when it moves
// again. A replay plays while the journal holds the game: a click ends it unless something else
// holds it too.
bool CGame::OnLeftButtonReleased() {
    if (state == kGameReplay ? !IsReplayHeld() : !IsHeld())
        clicked = 1;
    return false;
}

bool CGame::OnRightButtonReleased() {
    if (state == kGameReplay ? !IsReplayHeld() : !IsHeld())
        clicked = 1;
    // Under a hold the info pages and the pointer stay as they are, as every other input does.
    if (IsHeld() || (interp && interp->ctrCursors) || buttonsLocked ||
        (state != kGamePlay && state != kGamePrologue) || !hud)
        return false;
    if (targetShown) {
        if (hud->IsInfoPageShown())
            hud->HideInfoPage();
        else
            hud->ShowInfoPage();
        return false;
    }
    CIntJeu::BarState bar = hud->GetBarState();
    if (bar == CIntJeu::kBarHidden || bar == CIntJeu::kBarSlidingOut)
        ShowPointer(true);
    else
        ShowPointer(false);
    hud->ToggleInfoPage();
    return false;
}

// A game already held (the pause key, the journal, a replay, a screen of its own) stays held when
// the application comes back: only its holder lets it go, and the game then goes on as it would
// have without the switch.
bool CGame::Activate(bool active) {
    if (!world)
        return false;
    if (active)
        LetGo(GameHolder::Window);
    else
        Hold(GameHolder::Window);
    return false;
}

// The script's clock is held with the world: its waits are counted in the world's time; the
// engine's clock too, or its first update after the hold would take the whole time held.
void CGame::Hold(GameHolder holder) {
    const uint32_t before = holders;
    holders |= HolderBit(holder);
    FollowHolders(before);
}

void CGame::LetGo(GameHolder holder) {
    const uint32_t before = holders;
    holders &= ~HolderBit(holder);
    FollowHolders(before);
}

namespace {

// A world with its engine and its script, stopped or set going together; the script's clock
// resumes first and the world last, so that nothing steps on a clock still held.
void PauseLayers(CLevelWorld *world, CAEngine *engine, CInterp *interp) {
    if (world)
        world->Pause();
    if (engine)
        engine->PauseClock();
    if (interp)
        interp->PauseClock();
}

void ResumeLayers(CLevelWorld *world, CAEngine *engine, CInterp *interp) {
    if (interp)
        interp->ResumeClock();
    if (engine)
        engine->ResumeClock();
    if (world)
        world->Resume();
}

} // namespace

void CGame::FollowHolders(uint32_t before) {
    gameClock.Hold(holders != 0);
    const bool replayWasHeld = (before & ~kReplayRunsUnder) != 0;
    if (!replayWasHeld && IsReplayHeld())
        PauseReplay();
    if (before == 0 && holders != 0) {
        PauseLayers(world, engine, interp);
        // A button of the bar clicked now would act when the game moves again.
        if (hud)
            hud->IgnoreClicks(true);
    } else if (before != 0 && holders == 0) {
        // A modal screen takes the keys while it is up, so a Shift let go or pressed under it never
        // reached the game: the run follows the keys as they are now, as it would have in play.
        const bool shiftHeld = IsKeyIndexHeld(kGameKeyLeftShift) || IsKeyIndexHeld(kGameKeyRightShift) ||
                               IsKeyIndexHeld(kGameKeyShift);
        walkModifier = shiftHeld ? 1 : 0;
        if (world)
            world->runFlag = walkModifier;
        if (hud)
            hud->IgnoreClicks(false);
        ResumeLayers(world, engine, interp);
    }
    if (replayWasHeld && !IsReplayHeld())
        ResumeReplay();
}

void CGame::PauseReplay() {
    PauseLayers(replayWorld, replayEngine, replayInterp);
}

void CGame::ResumeReplay() {
    ResumeLayers(replayWorld, replayEngine, replayInterp);
}
