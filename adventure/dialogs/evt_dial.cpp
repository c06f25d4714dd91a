/*
 * Drives one conversation as a state machine in Status, advanced by Step, which both the normal
 * Update and the scripted ForcedUpdate call. Normal flow goes from idle through getting ready to
 * choosing, where input picks an entry; a finished entry leads back to choosing or to idle, and a
 * lost trigger leads through turning back. Mode names the current entry list and Sub the entry in
 * it, so the two must agree while an entry runs. Pending results (TestRet, ActObj, Action) steer
 * the next choice. Effects leave as posted requests, automaton events and player locks.
 */
#include "adventure/dialogs/evt_dial.h"

#include "adventure/dial_infos.h"
#include "adventure/events/evt_common.h"
#include "adventure/perso.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "world/level_world.h"

#include <cstring>
#include <utility>

namespace {

// Automaton events of the conversation.
enum : int32_t {
    // Posted through ObjMan either to the character's id or to -1, which stands for the player.
    kEvtTalk = 13,
    kEvtListen = 14,
    kEvtTakeAsked = 19,
    kEvtRefuse = 21,
    kEvtDialogEnd = 28,
    kEvtDialogStart = 29,
};
constexpr float kFaceTolerance = 30.0f;

} // namespace

EvtDial::EvtDial(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t character)
    : Event(world, soundBank, values), Character(character) {}

// The trigger's entity wins over the Character given at construction. Because the answer follows
// Trigger, it would change while SecondTriggerHolds has the two triggers swapped.
int32_t EvtDial::TalkingCharacter() const {
    return Trigger ? Trigger->Entity : Character;
}

// Ids need to be unique only within a list; on a duplicate the entry nearest the head wins. An
// out-of-range list gives null, so callers may pass Mode or a script value unchecked.
SubDial *EvtDial::FindEntry(int32_t list, int32_t id, bool activeOnly) const {
    if (list < 0 || list >= kDialKindCount)
        return nullptr;
    for (CNamedObject *o = Entries[list].GetHead(); o; o = o->next) {
        auto *entry = static_cast<SubDial *>(o);
        if (entry->id == id && (!activeOnly || entry->IsActive()))
            return entry;
    }
    return nullptr;
}

SubDial *EvtDial::FirstActive(int32_t list) const {
    if (list < 0 || list >= kDialKindCount)
        return nullptr;
    for (CNamedObject *o = Entries[list].GetHead(); o; o = o->next)
        if (static_cast<SubDial *>(o)->IsActive())
            return static_cast<SubDial *>(o);
    return nullptr;
}

// Depends on Mode and Sub together: changing Mode before this lookup finds another list's entry or
// none.
SubDial *EvtDial::Running() const {
    return FindEntry(Mode, Sub);
}

// Files the entry under its own Type(), which is what lets other code cast the members of a list
// to that kind's class. On false nothing has been stored, and the entry stays with the caller.
bool EvtDial::AttachEntry(SubDial *entry) {
    if (!entry || entry->Type() < 0 || entry->Type() >= kDialKindCount)
        return false;
    int32_t height = 0;
    // A give without its animation variant would wait for a callback that never comes.
    if (entry->GetGiveHeight(height) && !IsEventHeight(height)) {
        ShowWarning("Dialogue #%u:\nentr\xE9"
                    "e GIVE #%u refus\xE9"
                    "e\n(hauteur %d invalide)",
                    static_cast<uint32_t>(id), static_cast<uint32_t>(entry->id), height);
        return false;
    }
    Entries[entry->Type()].Insert(entry);
    entry->Attach(SoundBank, Level(), Character, id);
    return true;
}

// Switching off in mid-conversation is only noted in DeferredOff, so that Step can first undo what
// the current status set up: the HUD target, the player lock, the character's pose.
void EvtDial::SetActive(bool active) {
    if (active || Status == kDialIdle)
        Event::SetActive(active);
    else
        DeferredOff = true;
}

// Calls the base class directly: SetActive(false) on this class would just set DeferredOff again
// while Status is not idle, as it still is when Step leaves the choosing state.
void EvtDial::SwitchOff() {
    Event::SetActive(false);
}

// A forced run ignores where the player stands, so the trigger test is skipped altogether.
bool EvtDial::TriggerHolds(CLevelWorld *world) {
    return Forced || TriggerTest(world, -1);
}

// TriggerTest works on the Trigger member, so the second trigger is swapped in for the test and
// must be swapped back before anything else reads Trigger. Without a second trigger the condition
// counts as met.
bool EvtDial::SecondTriggerHolds(CLevelWorld *world) {
    if (!SecondTrigger)
        return true;
    std::swap(Trigger, SecondTrigger);
    const bool holds = TriggerTest(world, -1);
    std::swap(Trigger, SecondTrigger);
    return holds;
}

bool EvtDial::PlayerHolds(Perso *perso, int32_t object, int32_t inventory) const {
    if (!perso)
        return false;
    const auto *held = static_cast<const Inventaire *>(perso->Inventories.FindById(inventory));
    return held && held->Nodes.FindById(object);
}

// Entry ids double as item ids here: a subject matches a held clue, a give or use entry a held
// object. Inactive entries do not count.
bool EvtDial::AnyMatchingItem(Perso *perso) const {
    for (CNamedObject *o = Entries[kDialSujet].GetHead(); o; o = o->next)
        if (static_cast<SubDial *>(o)->IsActive() && PlayerHolds(perso, o->id, CluesInventory))
            return true;
    for (int32_t list : {kDialGive, kDialUse})
        for (CNamedObject *o = Entries[list].GetHead(); o; o = o->next)
            if (static_cast<SubDial *>(o)->IsActive() && PlayerHolds(perso, o->id, ObjectsInventory))
                return true;
    return false;
}

int32_t EvtDial::Update(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt, bool actionKey,
                        bool secondKey, const CEventSelection &selection) {
    // Runs before the activity test below, so the camera is given back even if the event already
    // counts as inactive. CameraOn is reset so that a later activation can select the camera
    // again.
    if (DeactivatePending) {
        if (world) {
            world->ReleaseCamera();
            world->DisableCamera(Camera, -1);
        }
        CameraOn = false;
        CScenarioObject::SetActive(false);
        DeactivatePending = false;
        return 0;
    }
    if (!IsActive() || (Status == kDialForcedOver && !Speaking))
        return 0;
    // CameraOn keeps the selection from being repeated on each update while the trigger holds.
    // Forced runs are not released here, since their trigger is not tested.
    if (Camera != kAdvNone) {
        if (!CameraOn && TriggerHolds(world)) {
            if (world) {
                world->EnableCamera(Camera, -1);
                world->SelectCamera(Camera, -1, false);
            }
            CameraOn = true;
        } else if (CameraOn && !Forced && !TriggerTest(world, -1) && world) {
            world->ReleaseCamera();
        }
    }
    return Step(world, perso, dialogTable, actionKey, secondKey, selection);
}

// The status blocks are separate tests in sequence, not alternatives, so one call can pass through
// several: a character on standby may go from getting ready to choosing, start an entry on the
// action key and step it at once. Reordering them would add a call's delay to such transitions.
// The result is a set of event bits.
int32_t EvtDial::Step(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, bool first, bool second,
                      const CEventSelection &selection) {
    Player = perso;
    // Kept because ChooseNext and ChooseByItem take no table and pass this one to StartEntry.
    Table = dialogTable;
    ObjMan *objMan = EventObjMan(world);
    const int32_t character = TalkingCharacter();
    int32_t result = 0;
    // A pending Test holds the dialog idle until ApplyOp code 6 delivers the result and clears it.
    if (Status == kDialIdle && Test == kAdvNone) {
        if (DeferredOff) {
            DeferredOff = false;
            SwitchOff();
        } else if (TriggerHolds(world) && objMan && !objMan->IsDead(character)) {
            Status = kDialGettingReady;
            objMan->PostEvent(kEvtDialogStart, character);
        }
    }
    if (Status == kDialGettingReady && objMan && objMan->IsStandby(character)) {
        // The trigger is tested again because the player may have left, or a switch-off arrived,
        // while the character was getting ready. It is then turned back without the HUD target
        // having been shown.
        if (!TriggerHolds(world) || DeferredOff) {
            Post(new CAdvRequest(ReqFaceTarget, 1, character, id));
            Status = kDialTurningBack;
        } else {
            Status = kDialChoosing;
            Post(new CAdvRequest(ReqHudTarget, 1, character));
        }
    }
    // The facing request is repeated on each step until FaceDone arrives through ApplyOp code 39.
    // The flag is consumed here so that the next turn waits for its own signal.
    if (Status == kDialTurningBack) {
        if (FaceDone) {
            FaceDone = false;
            if (objMan)
                objMan->PostEvent(kEvtDialogEnd, character);
            Status = kDialBackToAuto;
        } else {
            Post(new CAdvRequest(ReqFaceTarget, 1, character, id));
        }
    }
    if (Status == kDialBackToAuto && objMan) {
        CStr state;
        objMan->GetAutomatonState(character, state);
        // Compares just the first five characters, so a state name such as "aauto_x" counts too.
        // Until one is reached the end event is posted again on each step, and a deferred
        // switch-off waits for it.
        if (state.Text() && std::strncmp(state.Text(), "aauto", 5) == 0) {
            Status = kDialIdle;
            if (DeferredOff) {
                DeferredOff = false;
                SwitchOff();
            }
        } else {
            objMan->PostEvent(kEvtDialogEnd, character);
        }
    }
    if (Status == kDialChoosing) {
        if (!TriggerHolds(world) || DeferredOff) {
            // Gone makes the next ChooseNext prefer a RETOUR entry to a FIN one, and switches a
            // missing asked object to its negative reply.
            Gone = true;
            SetSubjectStates(false);
            if (DeferredOff) {
                DeferredOff = false;
                SwitchOff();
            }
            if (Mode != 0)
                Mode = 1;
            Post(new CAdvRequest(ReqHudTarget, 0, character));
            Post(new CAdvRequest(ReqFaceTarget, 1, character, id));
            Status = kDialTurningBack;
        } else if (objMan) {
            objMan->FaceEntity(character, EventPlayerId(world), false, kFaceTolerance);
            // Input is read only with the player on standby and, unless forced, the second trigger
            // holding. The action key takes precedence over a selected item; an item from an
            // inventory other than the two known ones gets the refusal event.
            if (objMan->IsStandby(-1) && (Forced || SecondTriggerHolds(world))) {
                if (first) {
                    ChooseNext(perso);
                } else if (selection.object != -1) {
                    if (selection.inventory == CluesInventory || selection.inventory == ObjectsInventory)
                        ChooseByItem(selection.object, selection.inventory);
                    else
                        objMan->PostEvent(kEvtRefuse, -1);
                }
            }
        }
    }
    if (Status == kDialEntryRunning) {
        // A switch-off during an entry skips the turning back: the HUD target and the player lock
        // are undone here, the entry is finished and the event goes off in the same call.
        if (DeferredOff) {
            Post(new CAdvRequest(ReqHudTarget, 0, character));
            LockPlayer(*this, world, false);
            EndConversationFromRun();
            DeferredOff = false;
            SwitchOff();
            return 0;
        }
        // StepEntry has already set Status to choosing or idle. A forced run overwrites that with
        // kDialForcedOver so no further choice is offered, and does not release the player here.
        if (!StepEntry(world, perso, dialogTable, second)) {
            if (Forced) {
                Status = kDialForcedOver;
                result |= kEventForcedDone;
            } else {
                LockPlayer(*this, world, false);
            }
        }
    }
    if (Status != kDialIdle && Status != kDialForcedOver)
        result |= kEventBusy;
    return result;
}

void EvtDial::EndConversationFromRun() {
    Status = kDialIdle;
    Gone = true;
    SetSubjectStates(false);
    // The entry must be looked up before Mode is reset below, since Running searches the list Mode
    // names.
    if (SubDial *entry = Running())
        entry->Finish();
    if (Mode != 0)
        Mode = 1;
}

// Picks by priority: the first meeting, a test result, an asked object, an action awaiting its
// outcome, an item already held, a new action, a new object request, and last the plain FIN or
// RETOUR line. Mode is set before StartEntry because Running later relies on it.
bool EvtDial::ChooseNext(Perso *perso) {
    Mode = kDialFin;
    // Once becomes true when an entry starts, so a refused first choice is tried again from here.
    // With no STAND entries, FromStand makes the FIN entry count as the one that closes the
    // opening.
    if (!Once) {
        if (Entries[kDialStand].GetCount() > 0)
            Mode = kDialStand;
        else
            FromStand = true;
        return StartEntry(FirstActive(Mode), Table);
    }
    if (Gone)
        Mode = kDialRetour;
    if (TestRet != kAdvNone) {
        Mode = TestRetOk ? kDialRetTcP : kDialRetTcN;
        return StartEntry(FindEntry(Mode, TestRet), Table);
    }
    // With ActObj 7 and object 7 held, the RetAobP entry 7 is sought and the object's removal
    // requested. Without it, a returning player gets RetAobN entry 7. Otherwise the first active
    // FIN entry serves, as FIN entries are not looked up by object id.
    if (ActObj != kAdvNone) {
        if (PlayerHolds(perso, ActObj, ObjectsInventory)) {
            Mode = kDialRetAobP;
            if (ObjMan *objMan = EventObjMan(World))
                objMan->PostEvent(kEvtTakeAsked, -1);
            Post(new CAdvRequest(ReqRemoveItem, ActObj, ObjectsInventory));
        } else if (Gone) {
            Mode = kDialRetAobN;
        } else {
            Mode = kDialFin;
        }
        return StartEntry(Mode == kDialFin ? FirstActive(Mode) : FindEntry(Mode, ActObj, true), Table);
    }
    // The action and its two replies share one id. An action entry that cannot be found counts as
    // not done.
    if (Action != kAdvNone) {
        auto *action = static_cast<SubDialAction *>(FindEntry(kDialAction, Action));
        Mode = action && action->ActDone ? kDialRetActP : kDialRetActN;
        return StartEntry(FindEntry(Mode, Action, true), Table);
    }
    // While the player holds something this character can react to, the plain line plays and no
    // new action or object request is put forward.
    if (AnyMatchingItem(perso))
        return StartEntry(FirstActive(Mode), Table);
    if (SubDial *action = FirstActive(kDialAction)) {
        Mode = kDialAction;
        return StartEntry(action, Table);
    }
    if (SubDial *actObj = FirstActive(kDialActObj)) {
        Mode = kDialActObj;
        return StartEntry(actObj, Table);
    }
    return StartEntry(FirstActive(Mode), Table);
}

// A clue without its own subject entry falls back to the first active subject. An object must
// match an active entry by id, with give tried before use; failing that, the character's list is
// left alone and the refusal event goes out.
bool EvtDial::ChooseByItem(int32_t object, int32_t inventory) {
    SubDial *entry = nullptr;
    if (inventory == CluesInventory) {
        entry = FindEntry(kDialSujet, object);
        if (!entry)
            entry = FirstActive(kDialSujet);
        Mode = kDialSujet;
    } else if (inventory == ObjectsInventory) {
        if ((entry = FindEntry(kDialGive, object, true)))
            Mode = kDialGive;
        else if ((entry = FindEntry(kDialUse, object, true)))
            Mode = kDialUse;
    }
    if (!entry) {
        if (ObjMan *objMan = EventObjMan(World))
            objMan->PostEvent(kEvtRefuse, -1);
        return false;
    }
    return StartEntry(entry, Table);
}

// Hands the entry's queued requests to the event's own list. With marksClues, a clue about to be
// given that is also an active subject here is highlighted at once, state 2 being the one
// SetSubjectStates uses.
void EvtDial::TakeRequests(SubDial &entry, bool marksClues) {
    if (marksClues)
        for (CNamedObject *o = entry.Requests.GetHead(); o; o = o->next) {
            auto *request = static_cast<CAdvRequest *>(o);
            if (request->Kind() == ReqPutItem && request->Arg1 == CluesInventory &&
                FindEntry(kDialSujet, request->Arg0, true))
                Post(new CAdvRequest(ReqItemState, request->Arg0, CluesInventory, 2));
        }
    Requests.Splice(entry.Requests);
}

// Uses just the flag of each line; the voice name is ignored. Lines set to kAdvNone or missing
// from the table post nothing, and when the player is included both receive the same event.
void EvtDial::AnimateLines(const SubDial &entry, CDialInfos *dialogTable, bool playerToo) {
    ObjMan *objMan = EventObjMan(World);
    if (!objMan || !dialogTable)
        return;
    for (int32_t line : {entry.PlayerLine, entry.NpcLine}) {
        const char *voice = nullptr;
        bool flag = false;
        if (line == kAdvNone || !dialogTable->Lookup(line, voice, flag))
            continue;
        const int32_t code = flag ? kEvtListen : kEvtTalk;
        if (playerToo)
            objMan->PostEvent(code, -1);
        objMan->PostEvent(code, TalkingCharacter());
    }
}

bool EvtDial::StartEntry(SubDial *entry, CDialInfos *dialogTable) {
    int32_t target = -1;
    if (World)
        World->GetTrackerTargetId(target);
    // A list without an active entry (or without the searched id) gives nothing to start: the
    // choice is refused and the dialog keeps waiting.
    if (!entry || !entry->Start(target)) {
        // Drops whatever the refused entry holds in its queue, so it cannot be passed on with a
        // later start.
        if (entry)
            entry->Requests.Clear();
        return false;
    }
    // State changes come after a successful Start, so a refusal leaves Status as it was. The
    // caller must have set Mode to this entry's list, because Sub alone does not identify it.
    Status = kDialEntryRunning;
    LockPlayer(*this, World, true);
    Gone = false;
    Once = true;
    Sub = entry->id;
    TakeRequests(*entry, false);
    AnimateLines(*entry, dialogTable, !entry->IsPlayerSilent());
    return true;
}

// True means an entry is still playing, including a FIN just started behind a STAND. On false,
// Status is already idle or choosing. If the running entry cannot be found, the dialog goes back
// to choosing.
bool EvtDial::StepEntry(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, bool continuing) {
    SubDial *entry = Running();
    bool end = false;
    if (entry) {
        const bool goesOn = entry->Step(EventPlayerId(world), continuing);
        // Taken before goesOn is looked at, so requests from the entry's last step are delivered
        // too.
        TakeRequests(*entry, true);
        if (goesOn) {
            AnimateLines(*entry, dialogTable, true);
            return true;
        }
        switch (Mode) {
        case kDialStand:
            entry->SetActive(false);
            Mode = kDialFin;
            FromStand = true;
            // The STAND entry's Break is held over until the FIN entry behind it has finished;
            // only then does it decide whether the conversation ends.
            StandBreak = entry->Break;
            if (StartEntry(FirstActive(kDialFin), dialogTable)) {
                // The STAND and FIN starts each asked for the player lock, while Step releases it
                // once at the end; this call evens them out.
                LockPlayer(*this, world, false);
                return true;
            }
            // No FIN entry to follow: as if it had ended at once.
            FromStand = false;
            end = StandBreak;
            StandBreak = false;
            break;
        case kDialFin:
            if (FromStand) {
                end = StandBreak;
                FromStand = false;
                StandBreak = false;
            }
            break;
        case kDialSujet:
        case kDialGive:
            entry->SetActive(false);
            // Test keeps the entry's id while the interlude runs, and ApplyOp code 6 turns it into
            // TestRet for the matching reply.
            if (entry->Test) {
                Post(new CAdvRequest(ReqInterlude, id, entry->id, entry->TestLine));
                Test = entry->id;
            }
            break;
        case kDialUse:
            entry->SetActive(false);
            break;
        case kDialRetTcP:
        case kDialRetTcN:
            TestRet = kAdvNone;
            break;
        case kDialAction:
            entry->SetActive(false);
            Action = entry->id;
            break;
        // Clearing Action here lets later choices move on. The RetActN reply falls to the default
        // case and leaves Action set, so the player is asked again next time; RetAobN does the
        // same for ActObj.
        case kDialRetActP:
            Action = kAdvNone;
            break;
        case kDialActObj:
            entry->SetActive(false);
            ActObj = entry->id;
            break;
        case kDialRetAobP:
            ActObj = kAdvNone;
            break;
        default:
            break;
        }
        if (Mode != kDialStand && Mode != kDialFin && entry->Break)
            end = true;
    }
    if (end) {
        Gone = true;
        SetSubjectStates(false);
        Status = kDialIdle;
        return false;
    }
    // Items are offered only with no test, action or object request pending. The clues command
    // needs, besides that, an active subject whose clue the player holds.
    if (Test == kAdvNone && Action == kAdvNone && ActObj == kAdvNone) {
        Post(new CAdvRequest(ReqHudCommand, 1, ObjectsInventory));
        SetSubjectStates(true);
        bool clueHeld = false;
        for (CNamedObject *o = Entries[kDialSujet].GetHead(); o && !clueHeld; o = o->next)
            clueHeld = static_cast<SubDial *>(o)->IsActive() && PlayerHolds(perso, o->id, CluesInventory);
        if (clueHeld)
            Post(new CAdvRequest(ReqHudCommand, 1, CluesInventory));
    } else {
        SetSubjectStates(false);
    }
    Status = kDialChoosing;
    return false;
}

// Highlighting touches active subjects only, but removing it covers the whole list, so a subject
// switched off since it was highlighted is reset as well.
void EvtDial::SetSubjectStates(bool highlight) {
    for (CNamedObject *o = Entries[kDialSujet].GetHead(); o; o = o->next)
        if (!highlight || static_cast<SubDial *>(o)->IsActive())
            Post(new CAdvRequest(ReqItemState, o->id, CluesInventory, highlight ? 2 : 1));
}

// The first call, made while idle, starts the entry packed in arg; later calls step it with no
// action key or item, so nothing new can be chosen. Completion is withheld by the first test while
// Speaking is still set.
int32_t EvtDial::ForcedUpdate(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt,
                              int32_t arg, bool continuing) {
    if (Status == kDialForcedOver && !Speaking)
        return kEventForcedDone;
    if (Camera != kAdvNone && !CameraOn) {
        if (world) {
            world->EnableCamera(Camera, -1);
            world->SelectCamera(Camera, -1, false);
        }
        CameraOn = true;
    }
    Forced = true;
    if (Status == kDialIdle) {
        Player = perso;
        Table = dialogTable;
        StartForcedEntry(arg, perso, dialogTable);
        return BusyBit(*this);
    }
    return Step(world, perso, dialogTable, false, continuing, {});
}

// The list is in the upper 16 bits of arg and the entry id in the lower 16: 0x00030007 gives Mode
// 3 and id 7. A list out of range ends the forced run immediately.
void EvtDial::StartForcedEntry(int32_t arg, Perso *perso, CDialInfos *dialogTable) {
    Mode = arg >> 16;
    const int32_t entryId = arg & 0xFFFF;
    if (Mode < 0 || Mode >= kDialKindCount) {
        Status = kDialForcedOver;
        return;
    }
    // Leaves just the wanted id active, so that choices made through FirstActive land on it.
    for (CNamedObject *o = Entries[Mode].GetHead(); o; o = o->next)
        static_cast<SubDial *>(o)->SetActive(o->id == entryId);
    if (Mode != kDialStand) {
        Once = true;
        Gone = true;
    }
    bool started = false;
    switch (Mode) {
    case kDialSujet:
        started = ChooseByItem(entryId, CluesInventory);
        break;
    case kDialGive:
    case kDialUse:
        started = ChooseByItem(entryId, ObjectsInventory);
        break;
    case kDialRetActP:
        // Marks the action as done first; otherwise ChooseNext would read ActDone as false and
        // pick the negative reply.
        ApplyOp(1, entryId, 1);
        Action = entryId;
        started = ChooseNext(perso);
        break;
    case kDialRetActN:
        Action = entryId;
        started = ChooseNext(perso);
        break;
    default:
        started = ChooseNext(perso);
        break;
    }
    // Nothing to play: the replayed scene is over at once.
    Status = started ? kDialEntryRunning : kDialForcedOver;
}

// Ends the dialog at once instead of deferring, undoing only what the current status set up: the
// HUD target while choosing, and the player lock as well during an entry. The character is not
// turned back.
void EvtDial::Close() {
    const int32_t character = TalkingCharacter();
    switch (Status) {
    case kDialChoosing:
        Post(new CAdvRequest(ReqHudTarget, 0, character));
        Status = kDialIdle;
        break;
    case kDialGettingReady:
    case kDialTurningBack:
    case kDialBackToAuto:
        Status = kDialIdle;
        break;
    case kDialEntryRunning:
        Post(new CAdvRequest(ReqHudTarget, 0, character));
        LockPlayer(*this, World, false);
        EndConversationFromRun();
        break;
    default:
        break;
    }
    SwitchOff();
}

// The callback id is the dialog's id plus a multiple of 1000: for id 12, 3012 sets AnimFlags[2].
// The fifth flag answers to 6000, and 5000 is ignored.
void EvtDial::OnAnimEnd(int32_t callbackId) {
    // Nothing registers callbacks for the dialog itself; the flags are kept for the scripts.
    switch (callbackId - id) {
    case 1000:
        AnimFlags[0] = true;
        break;
    case 2000:
        AnimFlags[1] = true;
        break;
    case 3000:
        AnimFlags[2] = true;
        break;
    case 4000:
        AnimFlags[3] = true;
        break;
    case 6000:
        AnimFlags[4] = true;
        break;
    default:
        break;
    }
}
