/*
 * Advances four kinds of event through Status, one step at a time as RunSequence is called. A run
 * leaves idle when its trigger test passes or it is forced, and ends in idle again if Persist is
 * set, otherwise in done. An action with an animation waits for OnAnimEnd, while the others poll
 * their comment line, trigger or voice. Forced runs skip the trigger test and the journal
 * requests.
 */
#include "adventure/events/evt_action.h"

#include "entities/objman.h"
#include "media/sound_bank.h"

namespace {

// The value of the completion request that tells the scripts an action is over.
constexpr int32_t kActionCompleted = 2;

// Without an object manager the answer is false, so an action that needs standby keeps waiting.
bool PlayerInStandby(CLevelWorld *world) {
    ObjMan *objMan = EventObjMan(world);
    return objMan && objMan->IsStandby(-1);
}

std::vector<CEventGain> CopyGains(const CEventGain *gains, int32_t count) {
    if (!gains || count <= 0)
        return {};
    return std::vector<CEventGain>(gains, gains + count);
}

} // namespace

EvtAction::EvtAction(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t animEvent,
                     const char *anim, bool waitStandby)
    : Event(world, soundBank, values), AnimEvent(animEvent), Anim(anim ? anim : ""),
      WaitStandby(waitStandby) {}

void EvtAction::OnAnimEnd(int32_t callbackId) {
    // A late or repeated callback finds another status and changes nothing, so a finished action
    // cannot complete twice.
    if (Status == kStatusStarted)
        Status = kStatusFirstDone;
}

bool EvtAction::WaitsForCallbackAt(int32_t status) const {
    return status == kStatusStarted && HasAnim();
}

int32_t EvtAction::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (Status == kStatusIdle) {
        // Nothing has changed yet at this point, so the next call simply tries again.
        if ((WaitStandby || HasAnim()) && !PlayerInStandby(world))
            return 0;
        if (!Forced && !TriggerTest(world, -1))
            return 0;
        LockPlayer(*this, world, true);
        if (HasAnim()) {
            if (ObjMan *objMan = EventObjMan(world))
                objMan->PostEvent(AnimEvent, -1);
            AddEventCallback(*this, world, id, Anim.Text());
            Status = kStatusStarted;
        } else {
            // With no animation to wait for, the completion below runs in this same call.
            Status = kStatusFirstDone;
        }
        StartComment();
        PlaySound();
    }
    // Read before the completion changes Status, so the finishing call still reports the state it
    // came in with.
    int32_t result = BusyBit(*this);
    if (Status == kStatusFirstDone) {
        if (!Forced)
            PostJournalRequests(world);
        Status = Persist ? kStatusIdle : kStatusDone;
        Post(new CAdvRequest(ReqEventState, id, kActionCompleted));
        // A forced run signals its end by this bit and does not release the player lock taken at
        // the start.
        if (Forced)
            result |= kEventForcedDone;
        else
            LockPlayer(*this, world, false);
        ++Count;
    }
    return result;
}

int32_t EvtAction::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    return HasAnim() ? RunSequence(world, perso, {}) : kEventForcedDone;
}

int32_t EvtAction::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    return HasAnim() ? RunSequence(world, perso, {}) : kEventForcedDone;
}

EvtComment::EvtComment(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values,
                       const CEventGain *gains, int32_t gainCount)
    : Event(world, soundBank, values), Gains(CopyGains(gains, gainCount)) {}

int32_t EvtComment::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (Status == kStatusIdle && (Forced || TriggerTest(world, -1))) {
        StartComment();
        PlaySound();
        Status = kStatusStarted;
        // Status is already started, so returning early here cannot post the gains twice;
        // completion waits for a later call.
        if (const int32_t gained = PostGains(*this, Gains))
            return gained;
    }
    if (Status == kStatusStarted && !Speaking) {
        if (!Forced)
            PostJournalRequests(world);
        Status = Persist ? kStatusIdle : kStatusDone;
        ++Count;
    }
    return BusyBit(*this);
}

EvtSave::EvtSave(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values)
    : Event(world, soundBank, values) {}

int32_t EvtSave::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (Status == kStatusIdle) {
        if (Forced || TriggerTest(world, -1)) {
            Post(new CAdvRequest(ReqAutosave, id));
            if (Persist) {
                // Staying in started while the player remains on the trigger prevents a save
                // request on every call.
                Status = kStatusStarted;
            } else {
                Status = kStatusDone;
                ++Count;
            }
        }
    } else if (Status == kStatusStarted && !Forced && !TriggerTest(world, -1)) {
        // The player has left: the next visit asks again.
        Status = kStatusIdle;
        ++Count;
    }
    return BusyBit(*this);
}

EvtSound::EvtSound(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values)
    : Event(world, soundBank, values) {}

int32_t EvtSound::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    // The completion comes first, so a sound never ends in the update that started it.
    if (Status == kStatusStarted && (!Voice || !Voice->IsPlaying())) {
        if (!Forced)
            PostJournalRequests(world);
        Status = Persist ? kStatusIdle : kStatusDone;
        ++Count;
    }
    // A persistent sound that has just completed is idle again, so it can restart in this same
    // call.
    if (Status == kStatusIdle && (Forced || TriggerTest(world, -1))) {
        StartComment();
        PlaySound();
        Status = kStatusStarted;
    }
    return BusyBit(*this);
}
