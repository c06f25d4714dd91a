#pragma once
// The event kinds that handle no object: an action of the player's, a comment line that may give
// objects, a request for a save, a sound. Main thread only.
#include "adventure/events/evt_common.h"

#include <vector>

// Plays an animation of the player (or none) and reports its completion to the scripts (kind 9).
class EvtAction : public Event {
public:
    EvtAction(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t animEvent,
              const char *anim, bool waitStandby);

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    bool WaitsForCallbackAt(int32_t status) const override;

    int32_t AnimEvent;
    CStr Anim; // empty: no animation
    bool WaitStandby;

private:
    bool HasAnim() const { return Anim.Text() && Anim.Text()[0]; }
};

// Says its comment line, gives its objects as it starts, and completes when the line is over.
class EvtComment : public Event {
public:
    EvtComment(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, const CEventGain *gains,
               int32_t gainCount);

    void OnAnimEnd(int32_t callbackId) override {}
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    // A comment is never replayed.
    int32_t ForcedStart(CLevelWorld *, Perso *, int32_t) override { return kEventForcedDone; }
    int32_t ForcedResume(CLevelWorld *, Perso *, int32_t, bool) override { return kEventForcedDone; }
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }

    std::vector<CEventGain> Gains;
};

// Asks the adventure engine for a save (kind 17) when the player reaches its trigger. A persistent
// one asks again each time the player comes back, and counts when he leaves.
class EvtSave : public Event {
public:
    EvtSave(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values);

    void OnAnimEnd(int32_t callbackId) override {}
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *, Perso *, int32_t) override { return kEventForcedDone; }
    int32_t ForcedResume(CLevelWorld *, Perso *, int32_t, bool) override { return kEventForcedDone; }
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
};

// Plays its sound and completes when the voice has stopped (at once without a voice, but never in
// the update that started it).
class EvtSound : public Event {
public:
    EvtSound(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values);

    void OnAnimEnd(int32_t callbackId) override {}
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *, Perso *, int32_t) override { return kEventForcedDone; }
    int32_t ForcedResume(CLevelWorld *, Perso *, int32_t, bool) override { return kEventForcedDone; }
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
};
