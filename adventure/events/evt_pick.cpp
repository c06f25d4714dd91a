/*
 * Runs the sequences in which the player picks up an object, explores a spot or searches a corpse.
 * The idle call of RunSequence checks the conditions, registers a callback for each awaited
 * animation state and posts the event that starts them. From there Status goes to and fro:
 * OnAnimEnd moves a waiting status to a done one, and the next RunSequence call does that step's
 * work, then waits again or finishes. The callbacks of a sequence share one id, so Status alone
 * tells which end has come.
 */
#include "adventure/events/evt_pick.h"

#include "entities/objman.h"

namespace {

constexpr int32_t kPickEventBase = 9;
constexpr int32_t kExploreEventBase = 23;
constexpr int32_t kExploreNothingEvent = 22;
constexpr int32_t kCorpseSearchEvent = 27;

// Indexed by step, then by height: step 1 at height 2 is "pick 2 - pause".
const char *const kPickStates[2][kEventHeightCount] = {
    {"pause - pick 0", "pause - pick 1", "pause - pick 2", "pause - pick 3"},
    {"pick 0 - pause", "pick 1 - pause", "pick 2 - pause", "pick 3 - pause"},
};
const char *const kExploreStates[3][kEventHeightCount] = {
    {"pause - obs pick 0", "pause - obs pick 1", "pause - obs pick 2", "pause - obs pick 3"},
    {"obs pick 0", "obs pick 1", "obs pick 2", "obs pick 3"},
    {"obs pick 0 - pause", "obs pick 1 - pause", "obs pick 2 - pause", "obs pick 3 - pause"},
};
const char *const kExploreNothingState = "trouve";
const char *const kCorpseStates[3] = {"fouille cad", "fouille cad - pick", "pick cad - releve"};

std::vector<CEventGain> CopyGains(const CEventGain *gains, int32_t count) {
    if (!gains || count <= 0)
        return {};
    return std::vector<CEventGain>(gains, gains + count);
}

// The explore with an object and the corpse search share their three callbacks.
void ThreeStepAnimEnd(Event &event) {
    // Only waiting statuses move on: Started to FirstDone, SecondWait to SecondDone, ThirdWait to
    // ThirdDone. A callback that comes while a step's work is still to be done changes nothing.
    switch (event.Status) {
    case kStatusStarted:
        event.Status = kStatusFirstDone;
        break;
    case kStatusSecondWait:
        event.Status = kStatusSecondDone;
        break;
    case kStatusThirdWait:
        event.Status = kStatusThirdDone;
        break;
    default:
        break;
    }
}

void BindFxToPlayer(const Event &event, ObjMan &objMan) {
    if (event.Fx != kAdvNone)
        objMan.LinkFX(event.Fx, -1, event.FxFrame.Text(), true);
}

void StartFx(const Event &event, CLevelWorld *world) {
    if (event.Fx == kAdvNone)
        return;
    if (ObjMan *objMan = EventObjMan(world))
        objMan->StartFX(event.Fx);
}

} // namespace

const char *PickStateName(int32_t height, int32_t step) {
    // Both ranges are tested before the table is read; step 2 or height 4 gives an empty name.
    return IsEventHeight(height) && step >= 0 && step < 2 ? kPickStates[step][height] : "";
}

const char *ExploreStateName(int32_t height, int32_t step) {
    return IsEventHeight(height) && step >= 0 && step < 3 ? kExploreStates[step][height] : "";
}

EvtPick::EvtPick(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
                 const CEventGain *gains, int32_t gainCount, int32_t height)
    : Event(world, soundBank, values), Object(object), Gains(CopyGains(gains, gainCount)), Height(height) {}

void EvtPick::OnAnimEnd(int32_t callbackId) {
    if (Status == kStatusStarted)
        Status = kStatusFirstDone;
    else if (Status == kStatusSecondWait)
        Status = kStatusSecondDone;
}

bool EvtPick::WaitsForCallbackAt(int32_t status) const {
    return status == kStatusStarted || status == kStatusSecondWait;
}

bool EvtPick::CanStart(CLevelWorld *world, Perso *perso) const {
    ObjMan *objMan = EventObjMan(world);
    if (!objMan)
        return false;
    // An inactive object cannot be picked up; a pick without an object skips this test.
    if (Object != kAdvNone && !objMan->IsActive(Object))
        return false;
    if (!objMan->IsStandby(-1))
        return false;
    // A forced pick may give again what the player already holds.
    return Forced || !HoldsAnyGain(perso, Gains);
}

int32_t EvtPick::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (Status == kStatusIdle) {
        // CanStart binds a forced pick too, and its success proves the object manager that is
        // dereferenced below.
        if (!CanStart(world, perso) || (!Forced && !TriggerTest(world, -1)))
            return 0;
        ObjMan &objMan = *EventObjMan(world);
        LockPlayer(*this, world, true);
        // Both callbacks are registered before the event is posted, so neither end can be missed.
        // Height 3 posts event 12.
        AddEventCallback(*this, world, id, PickStateName(Height, 0));
        AddEventCallback(*this, world, id, PickStateName(Height, 1));
        BindFxToPlayer(*this, objMan);
        objMan.PostEvent(kPickEventBase + Height, -1);
        Status = kStatusStarted;
        StartComment();
    }
    // Read before the steps, so the call that finishes the pick still reports busy.
    int32_t result = BusyBit(*this);
    // The object's removal and the gains are requested after the first state ends, without waiting
    // for the second.
    if (Status == kStatusFirstDone) {
        PlaySound();
        StartFx(*this, world);
        if (!Persist && Object != kAdvNone)
            Post(new CAdvRequest(ReqDisableCharacter, Object));
        result |= PostGains(*this, Gains);
        Status = kStatusSecondWait;
    }
    if (Status == kStatusSecondDone) {
        StopAndUnlinkFx(*this, world);
        result |= FinishSequence(*this, world, Object);
    }
    return result;
}

int32_t EvtPick::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    ObjMan *objMan = EventObjMan(world);
    // CanStart refuses an inactive object even when forced, so the object must be made active
    // first.
    if (objMan && Object != kAdvNone && !objMan->IsActive(Object))
        objMan->SetActive(Object, true);
    return RunSequence(world, perso, {});
}

int32_t EvtPick::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    return RunSequence(world, perso, {});
}

void EvtExplore::OnAnimEnd(int32_t callbackId) {
    ThreeStepAnimEnd(*this);
}

bool EvtExplore::WaitsForCallbackAt(int32_t status) const {
    // Without an object just one callback is registered, and the sequence goes from FirstDone
    // straight to its finish.
    if (Object == kAdvNone)
        return status == kStatusStarted;
    return status == kStatusStarted || status == kStatusSecondWait || status == kStatusThirdWait;
}

int32_t EvtExplore::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    int32_t result = 0;
    if (Status == kStatusIdle) {
        // Forced skips CanStart as a whole, standby and active object included, so the object
        // manager needs its own test below.
        if (!Forced && (!CanStart(world, perso) || !TriggerTest(world, -1)))
            return 0;
        ObjMan *objMan = EventObjMan(world);
        if (!objMan)
            return 0;
        LockPlayer(*this, world, true);
        if (Object == kAdvNone) {
            AddEventCallback(*this, world, id, kExploreNothingState);
            objMan->PostEvent(kExploreNothingEvent, -1);
        } else {
            // Height 1 posts event 24 and waits in turn for "pause - obs pick 1", "obs pick 1" and
            // "obs pick 1 - pause".
            for (int32_t step = 0; step < 3; ++step)
                AddEventCallback(*this, world, id, ExploreStateName(Height, step));
            BindFxToPlayer(*this, *objMan);
            objMan->PostEvent(kExploreEventBase + Height, -1);
        }
        Status = kStatusStarted;
    }
    if (Status == kStatusFirstDone) {
        StartComment();
        if (Object == kAdvNone) {
            // The gains come without the inventory bit here.
            PostGains(*this, Gains);
            result |= FinishSequence(*this, world);
        } else {
            Status = kStatusSecondWait;
        }
    }
    if (Status == kStatusSecondDone) {
        PlaySound();
        StartFx(*this, world);
        // The steps lead to this status only when there is an object, so Object is not tested
        // again.
        if (!Persist)
            Post(new CAdvRequest(ReqDisableCharacter, Object));
        result |= PostGains(*this, Gains);
        Status = kStatusThirdWait;
    }
    if (Status == kStatusThirdDone) {
        StopAndUnlinkFx(*this, world);
        result |= FinishSequence(*this, world);
    }
    // Read after the last step, so the finishing call no longer reports busy, unlike in EvtPick.
    return result | BusyBit(*this);
}

int32_t EvtExplore::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    return RunSequence(world, perso, {});
}

EvtPickCad::EvtPickCad(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t corpse,
                       const CEventGain *gains, int32_t gainCount)
    : Event(world, soundBank, values), Corpse(corpse), Gains(CopyGains(gains, gainCount)) {}

void EvtPickCad::OnAnimEnd(int32_t callbackId) {
    ThreeStepAnimEnd(*this);
}

bool EvtPickCad::WaitsForCallbackAt(int32_t status) const {
    return status == kStatusStarted || status == kStatusSecondWait || status == kStatusThirdWait;
}

int32_t EvtPickCad::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (Status == kStatusIdle) {
        ObjMan *objMan = EventObjMan(world);
        // These tests bind a forced search too, and so does the contact with the corpse below.
        // Forced waives only the trigger and the check for gains already held.
        if (!objMan || !objMan->IsActive(Corpse) || !objMan->IsStandby(-1) || !objMan->IsDead(Corpse))
            return 0;
        if (!Forced && HoldsAnyGain(perso, Gains))
            return 0;
        if (!(Forced || TriggerTest(world, -1)) || !objMan->HasContact(EventPlayerId(world), Corpse))
            return 0;
        LockPlayer(*this, world, true);
        for (const char *state : kCorpseStates)
            AddEventCallback(*this, world, id, state);
        BindFxToPlayer(*this, *objMan);
        objMan->PostEvent(kCorpseSearchEvent, -1);
        Status = kStatusStarted;
    }
    int32_t result = BusyBit(*this);
    if (Status == kStatusFirstDone) {
        StartComment();
        Status = kStatusSecondWait;
    }
    if (Status == kStatusSecondDone) {
        PlaySound();
        StartFx(*this, world);
        // The corpse stays where it lies.
        result |= PostGains(*this, Gains);
        Status = kStatusThirdWait;
    }
    if (Status == kStatusThirdDone) {
        StopAndUnlinkFx(*this, world);
        // Passing the corpse and true puts its id, its frame and its dead flag into the journal
        // record.
        result |= FinishSequence(*this, world, Corpse, true);
    }
    return result;
}

int32_t EvtPickCad::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    ObjMan *objMan = EventObjMan(world);
    // The idle step refuses an inactive corpse, forced or not, so it is made active before the
    // run.
    if (objMan && !objMan->IsActive(Corpse))
        objMan->SetActive(Corpse, true);
    return RunSequence(world, perso, {});
}

int32_t EvtPickCad::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    // The start tests belong to the idle status alone, so a sequence under way goes on from where
    // Status stands.
    return RunSequence(world, perso, {});
}
