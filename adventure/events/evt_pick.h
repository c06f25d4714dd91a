#pragma once
// The event kinds through which the player takes objects from the world: picking an object up,
// exploring a spot that may hold one, searching a corpse. Each plays animations of the player and
// moves on as their callbacks fire. Main thread only.
#include "adventure/events/evt_common.h"

#include <vector>

class EvtPick : public Event {
public:
    // The height must be 0 to 3 (the registration refuses others).
    EvtPick(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
            const CEventGain *gains, int32_t gainCount, int32_t height);

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    // A replayed pick brings its object back first.
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    bool WaitsForCallbackAt(int32_t status) const override;

    int32_t Object; // none allowed
    std::vector<CEventGain> Gains;
    int32_t Height;

protected:
    // The object, standby and gain checks of the first step.
    bool CanStart(CLevelWorld *world, Perso *perso) const;
};

// Object none: nothing lies there, and a single "trouve" animation gives the gains.
class EvtExplore : public EvtPick {
public:
    using EvtPick::EvtPick;

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    bool WaitsForCallbackAt(int32_t status) const override;
};

class EvtPickCad : public Event {
public:
    EvtPickCad(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t corpse,
               const CEventGain *gains, int32_t gainCount);

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    bool WaitsForCallbackAt(int32_t status) const override;

    int32_t Corpse;
    std::vector<CEventGain> Gains;
};

// The animation states of the sequences, by height.
const char *PickStateName(int32_t height, int32_t step);    // step 0 or 1
const char *ExploreStateName(int32_t height, int32_t step); // step 0 to 2
