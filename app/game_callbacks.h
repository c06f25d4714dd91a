#pragma once
// The callbacks through which the interpreter, the decor manager and the entities call the game
// task back. Each holds the game as its owner (not owned) and is owned by whoever it is registered
// with. Main thread only.
#include "app/anim_callback.h"
#include "app/named_callback.h"
#include "world/dec_man.h"

#include <cstdint>

class CGame;

// The interpreter's quest-start listener: (quest, side, disc) go to CGame::OnQuestStart, whose
// answer lets the quest load go on. Kept after it fires.
class CQuestStartCallback : public CNamedCallback {
public:
    CQuestStartCallback(const char *name, int32_t id, int32_t key, CGame *game, int32_t value);
    bool Fire(int32_t quest, const char *text, int32_t side, int32_t disc) override;

    int32_t extra = -1; // carried, never read
};

// The interpreter's quest-end listener: agrees and does nothing else. Kept after it fires.
class CQuestEndCallback : public CNamedCallback {
public:
    CQuestEndCallback(const char *name, int32_t id, int32_t key, CGame *game, int32_t value);
    bool Fire(int32_t quest, const char *text, int32_t side, int32_t disc) override;

    int32_t extra = -1; // carried, never read
};

// The decor manager keeps its listeners in records of its own kinds, so the game's area and
// landscape callbacks are of those kinds; each stays registered for the whole game.
class CAreaEnterCallback : public CAreaEnterListener {
public:
    CAreaEnterCallback(int32_t key, CGame *game, int32_t value);
    void Call(int32_t area, int32_t entryBox, void *owner) override;

    int32_t value = 0;
    int32_t extra = -1; // carried, never read
};

class CAreaExitCallback : public CAreaExitListener {
public:
    CAreaExitCallback(int32_t key, CGame *game, int32_t value);
    void Call(int32_t destination, bool toLandscape, void *owner) override;

    int32_t value = 0;
    int32_t extra = -1; // carried, never read
};

class CLandscapeEnterCallback : public CLandscapeEnterListener {
public:
    CLandscapeEnterCallback(int32_t key, CGame *game, int32_t value);
    void Call(int32_t entryBox, void *owner) override;

    int32_t value = 0;
};

// A walk of the prologue reached its target: CGame::OnPrologueGoto. Fires once.
class CPrologueGotoCallback : public CNamedCallback {
public:
    CPrologueGotoCallback(const char *name, int32_t id, int32_t key, CGame *game, int32_t value);
    bool Fire(int32_t entity, const char *entityName, int32_t value, int32_t unused) override;
};

// The end of a mount or dismount animation: CGame::OnMountAnimationEnd. Fires once.
class CMountCallback : public CAnimCallback {
public:
    CMountCallback(int32_t id, const char *stateName, int32_t key, CGame *game, int32_t value, uint8_t prefix,
                   uint8_t start);
    void Fire(int32_t entityId, const char *entityName, int32_t value) override;
};
