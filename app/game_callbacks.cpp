/*
 * Carries events from the interpreter, the decor manager and the entities to the game task. Each
 * constructor hands the CGame to its base class, which keeps it as the untyped owner; when the
 * event comes, Fire or Call casts that owner back and forwards just the arguments the game's
 * handler takes. The quest-end callback alone never reaches the game and simply answers true.
 */
#include "app/game_callbacks.h"

#include "app/game.h"

namespace {

// The cast is unchecked, so the owner must be the very CGame pointer given to the constructor.
CGame *GameOf(void *owner) {
    return static_cast<CGame *>(owner);
}

} // namespace

CQuestStartCallback::CQuestStartCallback(const char *name, int32_t id, int32_t key, CGame *game,
                                         int32_t value)
    : CNamedCallback(name, id, key, game, value) {
    // Set after the base constructor, which has no parameter for it; callbacks here that leave
    // keep alone fire once.
    keep = 1;
}

bool CQuestStartCallback::Fire(int32_t quest, const char *, int32_t side, int32_t disc) {
    return GameOf(owner)->OnQuestStart(quest, side, disc);
}

CQuestEndCallback::CQuestEndCallback(const char *name, int32_t id, int32_t key, CGame *game, int32_t value)
    : CNamedCallback(name, id, key, game, value) {
    keep = 1;
}

bool CQuestEndCallback::Fire(int32_t, const char *, int32_t, int32_t) {
    return true;
}

CAreaEnterCallback::CAreaEnterCallback(int32_t key, CGame *game, int32_t value_)
    : CAreaEnterListener(key, game, true), value(value_) {}

void CAreaEnterCallback::Call(int32_t area, int32_t entryBox, void *) {
    GameOf(owner)->OnAreaEnter(area, entryBox);
}

CAreaExitCallback::CAreaExitCallback(int32_t key, CGame *game, int32_t value_)
    : CAreaExitListener(key, game, true), value(value_) {}

void CAreaExitCallback::Call(int32_t destination, bool toLandscape, void *) {
    GameOf(owner)->OnAreaExit(destination, toLandscape ? 1 : 0);
}

CLandscapeEnterCallback::CLandscapeEnterCallback(int32_t key, CGame *game, int32_t value_)
    : CLandscapeEnterListener(key, game, true), value(value_) {}

void CLandscapeEnterCallback::Call(int32_t entryBox, void *) {
    GameOf(owner)->OnLandscapeEnter(entryBox);
}

CPrologueGotoCallback::CPrologueGotoCallback(const char *name, int32_t id, int32_t key, CGame *game,
                                             int32_t value)
    : CNamedCallback(name, id, key, game, value) {}

bool CPrologueGotoCallback::Fire(int32_t, const char *, int32_t, int32_t) {
    return GameOf(owner)->OnPrologueGoto() != 0;
}

CMountCallback::CMountCallback(int32_t id, const char *stateName, int32_t key, CGame *game, int32_t value,
                               uint8_t prefix, uint8_t start)
    : CAnimCallback(id, stateName, key, game, value, prefix, start) {}

void CMountCallback::Fire(int32_t, const char *, int32_t) {
    // The callback's own id is not passed on: the game tells mounting, release and pause apart by
    // its mountPending and dismountPending flags.
    GameOf(owner)->OnMountAnimationEnd();
}
