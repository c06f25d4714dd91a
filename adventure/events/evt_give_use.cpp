/*
 * Runs the sequences in which the player gives or uses an inventory object, and groups such events
 * under one trigger. The idle call of RunSequence tests the start conditions, begins the animation
 * and sets a waiting status; the animation's end moves the status on through OnAnimEnd, and a
 * later call does the closing work. A use without an animation skips the wait and closes in its
 * first call. EvtMulti passes its calls to one running sub-event and takes over the requests it
 * posts.
 */
#include "adventure/events/evt_give_use.h"

#include "entities/objman.h"
#include "world/level_world.h"

namespace {

constexpr int32_t kGiveEventBase = 17;
const char *const kGiveStates[kEventHeightCount] = {"give 0 - pause", "give 1 - pause", "give 2 - pause",
                                                    "give 3 - pause"};
// Callback ids of a use's steps, added to the event id.
enum : int32_t {
    // RegisterStep adds the event id to the offset and OnAnimEnd subtracts it again: with event id
    // 12 the sound step is registered as 5012 and comes back as 5000. Offset 0 is left for the
    // main animation.
    kUseFxStart = 1000,
    kUseFxStop = 2000,
    kUseAttach = 3000,
    kUseDetach = 4000,
    kUseSound = 5000,
};
// The player's right hand.
constexpr int32_t kHandSlot = 1;

bool Named(const CStr &name) {
    return name.Text() && name.Text()[0];
}

bool PlayerInStandby(CLevelWorld *world) {
    ObjMan *objMan = EventObjMan(world);
    return objMan && objMan->IsStandby(-1);
}

bool Selects(const CEventSelection &selection, int32_t object, int32_t inventory) {
    return selection.object == object && selection.inventory == inventory;
}

} // namespace

EvtGive::EvtGive(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
                 int32_t inventory, int32_t height)
    : Event(world, soundBank, values), Object(object), Inventory(inventory), Height(height) {}

// Acts only in the waiting status, so a late or repeated callback changes nothing. RunSequence
// finds the new status at its next call and closes the sequence.
void EvtGive::OnAnimEnd(int32_t callbackId) {
    if (Status == kStatusFirstDone)
        Status = kStatusSecondWait;
}

int32_t EvtGive::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    int32_t result = 0;
    if (Status == kStatusIdle) {
        // Forced skips the trigger but neither the standby test nor the selection, which
        // ForcedStart fills with the give's own pair. Standby also proves that the object manager
        // exists, and the dereference below relies on that.
        if (!PlayerInStandby(world) || !(Forced || TriggerTest(world, -1)) ||
            !Selects(selection, Object, Inventory))
            return 0;
        ObjMan &objMan = *EventObjMan(world);
        LockPlayer(*this, world, true);
        if (IsEventHeight(Height))
            AddEventCallback(*this, world, id, kGiveStates[Height]);
        // For a valid height the callback is already registered, so the end of the animation
        // cannot pass unnoticed. Height 2 posts event 19 and waits for "give 2 - pause".
        objMan.PostEvent(kGiveEventBase + Height, -1);
        if (Fx != kAdvNone) {
            objMan.LinkFX(Fx, -1, FxFrame.Text(), true);
            objMan.StartFX(Fx);
        }
        // The object leaves the inventory before the animation.
        if (!Persist) {
            // A persistent give can run again, so it leaves the object in the inventory.
            Post(new CAdvRequest(ReqRemoveItem, Object, Inventory));
            result |= kEventInventoryChanged;
        }
        StartComment();
        PlaySound();
        Status = kStatusFirstDone;
    }
    // Read before the closing step, so the call that finishes the give still reports busy, and a
    // multi-event lets go of it only at a later call.
    result |= BusyBit(*this);
    if (Status == kStatusSecondWait) {
        StopAndUnlinkFx(*this, world);
        result |= FinishSequence(*this, world);
    }
    return result;
}

int32_t EvtGive::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    return RunSequence(world, perso, {Object, Inventory});
}

int32_t EvtGive::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    // The selection is read only in the idle status, so a running give needs none to go on.
    return RunSequence(world, perso, {});
}

EvtUse::EvtUse(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
               int32_t inventory, const CUseAnims &anims)
    : Event(world, soundBank, values), Object(object), Inventory(inventory), Anims(anims) {
    FxFrame = anims.FxFrame;
    if (Fx != kAdvNone && Anims.FxOnHeld && Anims.Held == kAdvNone) {
        // The unload comes first because it needs the id; clearing Fx then makes the later steps
        // skip the FX.
        if (ObjMan *objMan = EventObjMan(world))
            objMan->UnloadFX(Fx);
        Fx = kAdvNone;
    }
}

void EvtUse::RegisterStep(CLevelWorld *world, int32_t offset, const CStr &state) {
    AddEventCallback(*this, world, id + offset, state.Text());
}

void EvtUse::OnAnimEnd(int32_t callbackId) {
    ObjMan *objMan = EventObjMan(World);
    const int32_t step = callbackId - id;
    // The main step needs no object manager, so it is handled before the null test.
    if (step == 0) {
        if (Status == kStatusFirstDone)
            Status = kStatusSecondWait;
        return;
    }
    if (!objMan)
        return;
    switch (step) {
    case kUseFxStart:
        if (Fx != kAdvNone)
            objMan->StartFX(Fx);
        break;
    case kUseFxStop:
        StopAndUnlinkFx(*this, World);
        break;
    case kUseAttach:
        objMan->AttachHeld(EventPlayerId(World), Anims.Held, kHandSlot);
        break;
    case kUseDetach:
        objMan->DetachHeld(EventPlayerId(World), kHandSlot);
        break;
    case kUseSound:
        PlaySound();
        break;
    default:
        break;
    }
}

int32_t EvtUse::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    int32_t result = 0;
    if (Status == kStatusIdle) {
        // The player's scenario character carries no inventories yet: the selection, which the
        // HUD offers only from what the player holds, stands for the inventory check.
        if (!Forced && !PlayerInStandby(world))
            return 0;
        // A forced use passed the test above unchecked, so standby is asked for here as well; only
        // the trigger is waived.
        if (!(Forced || TriggerTest(world, -1)) || !PlayerInStandby(world) ||
            !Selects(selection, Object, Inventory))
            return 0;
        ObjMan &objMan = *EventObjMan(world);
        if (Anims.CommentFirst)
            StartComment();
        LockPlayer(*this, world, true);
        if (Named(Anims.SoundAnim))
            RegisterStep(world, kUseSound, Anims.SoundAnim);
        else
            PlaySound();
        // Without an animation no callback would move the status on, so it goes straight to the
        // closing status and the last block runs in this same call.
        if (!Named(Anims.Anim) || Anims.AnimEvent == kAdvNone) {
            Status = kStatusSecondWait;
        } else {
            RegisterStep(world, 0, Anims.Anim);
            objMan.PostEvent(Anims.AnimEvent, -1);
            Status = kStatusFirstDone;
        }
        // An unnamed attach happens now. An unnamed detach waits for the closing block, while a
        // named one is carried out by OnAnimEnd.
        if (Anims.Held != kAdvNone) {
            if (Named(Anims.AttachAnim))
                RegisterStep(world, kUseAttach, Anims.AttachAnim);
            else
                objMan.AttachHeld(EventPlayerId(world), Anims.Held, kHandSlot);
            if (Named(Anims.DetachAnim))
                RegisterStep(world, kUseDetach, Anims.DetachAnim);
        }
        if (Fx != kAdvNone) {
            objMan.LinkFX(Fx, Anims.FxOnHeld ? Anims.Held : -1, FxFrame.Text(), true);
            if (Named(Anims.FxStartAnim))
                RegisterStep(world, kUseFxStart, Anims.FxStartAnim);
            else
                objMan.StartFX(Fx);
            if (Named(Anims.FxStopAnim))
                RegisterStep(world, kUseFxStop, Anims.FxStopAnim);
        }
    }
    result |= BusyBit(*this);
    if (Status == kStatusSecondWait) {
        ObjMan *objMan = EventObjMan(world);
        if (!Anims.CommentFirst)
            StartComment();
        if (objMan && Anims.Held != kAdvNone && !Named(Anims.DetachAnim))
            objMan->DetachHeld(EventPlayerId(world), kHandSlot);
        if (!Named(Anims.FxStopAnim))
            StopAndUnlinkFx(*this, world);
        if (!Forced) {
            PostJournalRequests(world);
            LockPlayer(*this, world, false);
        }
        // A persistent use keeps its object and can start again. Otherwise the object is removed
        // only now, whereas EvtGive removes it at the start.
        if (Persist) {
            Status = kStatusIdle;
        } else {
            // The object is used up.
            Post(new CAdvRequest(ReqRemoveItem, Object, Inventory));
            Status = kStatusDone;
            result |= kEventInventoryChanged;
        }
        ++Count;
        if (Forced)
            result |= kEventForcedDone;
    }
    return result;
}

int32_t EvtUse::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    return RunSequence(world, perso, {Object, Inventory});
}

int32_t EvtUse::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    return RunSequence(world, perso, {});
}

EvtMulti::EvtMulti(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values)
    : Event(world, soundBank, values) {}

Event *EvtMulti::FindSub(int32_t subId) const {
    return static_cast<Event *>(SubEvents.FindById(subId));
}

void EvtMulti::AddSubEvent(Event *event) {
    event->ParentId = id;
    SubEvents.Insert(event);
}

void EvtGiveM::AddSubEvent(Event *event) {
    if (auto *give = dynamic_cast<EvtGive *>(event))
        give->Height = Height;
    EvtMulti::AddSubEvent(event);
}

bool EvtMulti::SetSubEventActive(int32_t subId, bool active) {
    Event *sub = FindSub(subId);
    if (!sub)
        return false;
    sub->SetActive(active);
    return true;
}

int32_t EvtMulti::RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) {
    if (!Running) {
        // Nothing is running, so only an idle group may look for a sub-event.
        if (Status != kStatusIdle)
            return 0;
        if (!Forced && !TriggerTest(world, -1))
            return 0;
        int32_t result = 0;
        if (!PlayerInStandby(world))
            return result;
        for (CNamedObject *object = SubEvents.GetHead(); object; object = object->next) {
            auto *sub = static_cast<Event *>(object);
            if (!sub->IsActive())
                continue;
            // Each active sub-event tests its own conditions; a give or use that does not start
            // returns without the busy bit, and the next one is tried. The first busy one ends the
            // search, so the order of the list is the order of priority.
            result = sub->RunSequence(world, perso, selection);
            // The sub-event's requests are passed up into the group's own list, since it lives
            // outside the scope trees.
            Requests.Splice(sub->Requests);
            if (result & kEventBusy) {
                Running = sub;
                Status = kStatusStarted;
                return result;
            }
        }
        return result;
    }
    const int32_t result = Running->RunSequence(world, perso, selection);
    Requests.Splice(Running->Requests);
    if (!(result & kEventBusy)) {
        if (Running->Speaking) {
            // The multi-event says the rest of the line; its own update ends it.
            CommentText = Running->CommentText;
            CommentTime = 0.0f;
            Speaking = true;
            // The text was copied first, so ending the sub-event's comment here cannot lose it.
            Running->FinishComment(nullptr, true);
        }
        LastSubEvent = Running->id;
        Running = nullptr;
        Status = Persist ? kStatusIdle : kStatusDone;
        ++Count;
    }
    return result;
}

int32_t EvtMulti::ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) {
    Event *sub = FindSub(arg);
    if (!sub)
        return kEventForcedDone;
    // Forced keeps the sub-event from locking the player and adds kEventForcedDone to its result
    // at the end. The group's own status and count stay as they are.
    sub->Forced = true;
    const int32_t result = sub->ForcedStart(world, perso, arg);
    Requests.Splice(sub->Requests);
    return result;
}

int32_t EvtMulti::ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) {
    Event *sub = FindSub(arg);
    if (!sub)
        return kEventForcedDone;
    sub->Forced = true;
    const int32_t result = sub->ForcedResume(world, perso, arg, continuing);
    Requests.Splice(sub->Requests);
    return result;
}

bool EvtMulti::LoadExtra() {
    for (CNamedObject *object = SubEvents.GetHead(); object; object = object->next) {
        auto *sub = static_cast<Event *>(object);
        sub->Status = kStatusIdle;
        sub->Count = 0;
    }
    // The sub-events were just reset to idle. A pointer left here would make RunSequence go on
    // calling that one instead of searching the list.
    Running = nullptr;
    LastSubEvent = 0;
    return true;
}
