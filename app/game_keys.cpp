// The game task's keys and mouse buttons, and its activation with the application.
#include "adventure/aengine.h"
#include "app/game.h"
#include "narrative/interp.h"
#include "ui/int_jeu.h"
#include "world/level_world.h"

#include <utility>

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
    // While the game is held still (paused, or under the journal, which is no modal screen) it
    // still hears the keys; an act taken then would wait for the first update after the game moves
    // again and answer a key that nothing answered when it was pressed. Over the journal the pause
    // key would wait the same way.
    const bool overJournal = state == kGameJournal || state == kGameReplay;
    const bool act = code == kGameKeyEnter || code == kGameKeySpace;
    if ((act && (overJournal || paused)) || (overJournal && code == kGameKeyErase))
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
        // The script's clock is held with the world: its waits are counted in the world's time.
        if (paused) {
            paused = 0;
            if (interp)
                interp->ResumeClock();
            if (world)
                world->Resume();
        } else {
            paused = 1;
            if (world)
                world->Pause();
            if (interp)
                interp->PauseClock();
        }
        if (hud)
            hud->IgnoreClicks(paused != 0);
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

// A click while paused is not kept for the sequences it would cut short at the resume.
bool CGame::OnLeftButtonReleased() {
    if (!paused)
        clicked = 1;
    return false;
}

bool CGame::OnRightButtonReleased() {
    if (!paused)
        clicked = 1;
    if ((interp && interp->ctrCursors) || buttonsLocked || (state != kGamePlay && state != kGamePrologue) ||
        !hud)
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
    if (active) {
        if (std::exchange(inactiveHeldWorld, 0))
            world->Resume();
        if (std::exchange(inactiveHeldClock, 0) && interp)
            interp->ResumeClock();
    } else {
        if (!world->paused) {
            world->Pause();
            inactiveHeldWorld = 1;
        }
        if (interp && !interp->paused) {
            interp->PauseClock();
            inactiveHeldClock = 1;
        }
    }
    return false;
}
