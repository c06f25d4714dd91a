#pragma once
// The launch flow that comes before each game: the optional front end with the write-back of its
// options, the choice between a new game, the newest autosave and a saved slot, the display and
// sound changes the front end asked for, and the request for the data CD. Main thread only.
#include "framework/task.h"

#include <cstdint>

class CAccueil;

// What LaunchGame decides and the game task is built from.
struct LaunchResults {
    bool fromSave = false;
    int32_t slot = 0; // 0: the autosave ("continue")
    int32_t side = 0; // 0 celte, 1 paladin
    bool warpCache = true;
    bool softBilinear = false;
    int32_t voicesVolume = 100;
    int32_t moviesVolume = 100;
    // The player chose in the front end: after a game that could not start, the front end offers
    // the choice again; without it the same game would be built from the same data every frame.
    bool fromFrontEnd = false;
};

// A game was started since the program began (the front end offers "continue" then).
extern bool GameStartedOnce;
// Set by the game task when the installation's data ends a game it had started (the chosen side's
// scripts or icon database at the prologue's end): without a front end the next game would be built
// from the same data and end the same way.
extern bool GameDataFailed;
// The disc the player gave up at the game task's data-disc question (0: none), so that a game that
// ends for it is told as such and not as one that could not start.
extern int32_t GameDiscRefused;
// The exit code when the player gave up at a data-disc question of a game started without the front
// end: not the failure's 1, since the player chose it.
constexpr int kExitDiscRefused = 3;
// 2 with the front end's shadows option, else 1.
extern int32_t ShadowLevel;

// Builds the game task "Game" from the launch results. Installed by the game task; while it is
// null the frame callback runs no launch flow and no game starts.
using GameTaskFactory = CTask *(*)(const LaunchResults &results);
extern GameTaskFactory CreateGameTask;

// Fills the results; false when the player quit in the front end.
bool LaunchGame(LaunchResults &results);
// Writes the front end's choices to the registry; the chosen user becomes CurrentUser.
void SaveOptions(CAccueil &frontEnd);
// True when the data medium is there (or not needed); false when the player cancelled.
bool PromptForDataCd();

// The side of the newer autosave of CurrentUser in the profile folder: 1 when only the paladin one
// opens or it is newer, else 0.
int32_t NewerAutosaveSide();
