#pragma once
// The front end "Accueil": the screens where the player picks a profile, a side, a new game, the
// continue or a saved slot, and the display and sound options. This is its face as the launch
// flow uses it; the screens themselves come with the interface screens, which install their
// constructor in CreateAccueil. Until then there is no front end (CreateAccueil is null).
#include "framework/str.h"

#include <cstdint>

class CAccueil {
public:
    // Exit codes of Execute.
    enum : int32_t { kNewGame = 2, kContinue = 3, kLoadSlot = 4 };

    CAccueil(int32_t user, bool accelerated, bool stereoInverted, bool shadows, bool warpCache,
             bool size800x600, bool startedBefore, int32_t value75, int32_t zero1, int32_t zero2,
             int32_t zero3)
        : user(user), accelerated(accelerated), stereoInverted(stereoInverted), shadows(shadows),
          warpCache(warpCache), size800x600(size800x600), startedBefore(startedBefore) {}
    virtual ~CAccueil() = default;

    // Runs the front end modally: 2 new game, 3 continue, 4 load a slot, any other value quit.
    virtual int32_t Execute() = 0;
    // The chosen drivers; empty when none.
    virtual CStr GetDisplayDriverName() = 0;
    virtual CStr GetSoundDriverName() = 0;

    // What the player chose, read after Execute.
    int32_t user;
    int32_t side = 0; // 0 celte, otherwise paladin
    int32_t soundDriverIndex = 0;
    bool accelerated;
    bool stereoInverted;
    bool shadows;
    bool warpCache;
    bool size800x600;
    bool startedBefore;
    int32_t slot = 0;
};

using AccueilFactory = CAccueil *(*)(int32_t user, bool accelerated, bool stereoInverted, bool shadows,
                                     bool warpCache, bool size800x600, bool startedBefore, int32_t value75,
                                     int32_t zero1, int32_t zero2, int32_t zero3);
// Builds the front end; null while the engine has none.
extern AccueilFactory CreateAccueil;
