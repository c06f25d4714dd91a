// The engine's frame: the event test, the forced-scene and normal branches, the requests and the
// interludes.
#include "adventure/aengine.h"

#include "adventure/combat.h"
#include "adventure/dial_infos.h"
#include "adventure/perso.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "world/dec_man.h"
#include "world/level_world.h"

namespace {

// The area of the interlude and the companions' events that end it (set up with the quest).
constexpr int32_t kInterludeArea = 112;
constexpr int32_t kInterludeEntry = 3;
constexpr int32_t kInterludeSuccessEvent = 5000;
constexpr int32_t kInterludeFailureEvent = 5001;
constexpr int32_t kEventStateDone = 2;
// The automaton event the player gets when its action key was taken by no event.
constexpr int32_t kUnansweredAction = 21;
// Updates that a forced scene runs on after reporting its end.
constexpr int32_t kSceneEndFrames = 3;
// The dialog operation telling a dialog event that its character faces its target.
constexpr int32_t kDialogOpFacing = 39;

} // namespace

// The returned value is read in two ways by Update: as flag bits (kEventBusy, kEventForcedDone)
// and as a whole, where 0 means that no event took the action and 1 ends the update early.
int32_t CAEngine::OfferEvents(float seconds) {
    return EventServer.Update(PlayerPersoInCurrentArea(), DialogTable.get(), seconds, Action1, Action2,
                              ClickedObject, ClickedInventory);
}

// The order of the steps matters: line timers, then input filtering, then events, then the
// requests, then the world. It returns the world's own result, except for two early exits that
// skip the world: 0 when an ending scene has run out, and 2 when the events answer exactly 1.
int32_t CAEngine::Update() {
    // Without a camera only the world is updated: lines do not age, and events and requests wait.
    // The time base is still moved forward.
    if (!World->HasCurrentCamera()) {
        ExtraTime = 0.0;
        LastTime = GetClockSeconds();
        return World->Update();
    }
    const double elapsed = FrameElapsed(GetClockSeconds());
    // Both timers must advance before EndVoiceLine, which compares LineTime with the line's
    // length: a timed line without voice at 4.99 s ends in this update when 0.02 s have passed.
    LineTime += elapsed;
    LineShownTime += elapsed;
    EndVoiceLine(false);
    // These marks last one update: they are cleared here and raised again by the requests handled
    // further down.
    HudContinue = HudDialogue = HudShowTarget = HudPageZero = AutosaveWanted = false;
    // Only a combat armed from now on waits an extra update before counting down.
    ArmedThisUpdate = false;
    // Taken before the test on PendingGroup and CurrentCombat, so that if the click sets either of
    // them, the action keys are already dropped in this update.
    if (AttackClicked) {
        AttackClicked = false;
        TakeOfferedFight();
    }
    // The keys are dropped before the events are offered, so no event can answer them while a
    // weapon is being chosen or a fight is on.
    if (PendingGroup || CurrentCombat)
        Action1 = Action2 = false;
    // A locked player loses only the first action; Action2 still reaches the events.
    if (World->objMan && World->objMan->IsLocked(-1))
        Action1 = false;

    int32_t result = 0;
    // While a scene is ending no event is offered, so result stays 0. The counter starts at 0 when
    // the end is reported and grows by one each update: 1, 2 and 3 go on, and the fourth update is
    // the first that can finish the scene, provided that the voice and the script stream are both
    // silent.
    if (SceneEnding) {
        ++SceneEndFrames;
        if (SceneEndFrames > kSceneEndFrames && !VoicePlaying() && !ScriptStreamPlaying()) {
            SceneEnded = true;
            return 0;
        }
    } else {
        result = OfferEvents(static_cast<float>(FrameElapsed(GetClockSeconds())));
    }

    // Forced is read after the events have run, so a change they make to it picks the branch in
    // this same update.
    if (EventServer.Forced || SceneEnding) {
        if (result & kEventForcedDone) {
            SceneEnding = true;
            SceneEndFrames = 0;
        }
        HandleRequests(true);
        // Worked out after the requests, because a voice line handled there changes the answer.
        EventServer.ForcedContinuing = LineGoesOn();
    } else {
        EventBusy = (result & kEventBusy) != 0;
        // The whole value is compared, not a bit. Leaving here skips the requests, which stay
        // queued, and the world's update.
        if (result == 1)
            return 2;
        // The door request goes out with each first action, but the player's automaton hears of
        // the key only when the events returned 0.
        if (Action1) {
            World->doorRequest = 1;
            if (result == 0)
                SendEventToPlayer(kUnansweredAction);
        }
        // Requests come before the fight step, so a fight asked for by an event in this update is
        // started before StepCombat runs.
        HandleRequests(false);
        if (ClickedInventory == DestinationsInventory && World->objMan)
            World->objMan->RequestTriggerReturn(ClickedObject);
        // A click on an inventory without an object also counts, and then passes -1 on as the
        // choice.
        if (PendingGroup && (ClickedObject != -1 || ClickedInventory != -1))
            ChooseClickedEntry(ClickedObject);
        StepCombat();
        // In normal play a key or click lasts one update; it is cleared only after events,
        // destinations and the weapon choice have seen it.
        Action1 = Action2 = false;
        ClickedObject = ClickedInventory = -1;
    }

    ExtraTime = 0.0;
    LastTime = GetClockSeconds();
    const int32_t worldResult = World->Update();
    // A result of 1 means that an area has to be entered. The clock is read again afterwards, so
    // LastTime lies past whatever time EnterArea took.
    if (worldResult == 1) {
        EnterArea();
        ExtraTime = 0.0;
        LastTime = GetClockSeconds();
    }
    return worldResult;
}

// Each request leaves the queue here for good. During a forced scene the kinds that may not act
// are deleted, not kept for later.
void CAEngine::HandleRequests(bool forcedScene) {
    // Requests queued while these are handled (a line ending, an interlude's end) are taken in the
    // same pass.
    while (CNamedObject *node = EventServer.Requests.GetHead()) {
        // Unlinked before it is handled, because the handler may insert the same node into another
        // list.
        EventServer.Requests.Remove(node);
        CAdvRequest *request = static_cast<CAdvRequest *>(node);
        const bool acts = !forcedScene || request->Kind() == ReqVoiceLine ||
                          request->Kind() == ReqDisableCharacter || request->Kind() == ReqFaceTarget;
        if (!acts || !HandleRequest(request))
            delete request;
    }
}

// Returns true when one of the engine's lists has taken the request over; on false the caller
// deletes it, so a case that inserts the node must return true.
bool CAEngine::HandleRequest(CAdvRequest *request) {
    switch (request->Kind()) {
    case ReqPutItem:
        PutInPlayerInventory(request->Arg1, request->Arg0, false);
        return false;
    case ReqRemoveItem:
        RemoveFromPlayerInventory(request->Arg1, request->Arg0);
        return false;
    case ReqItemState:
        // The state is kept only if there is a player and it holds the object; otherwise the
        // request is dropped.
        if (GetPlayerId() == -1 || !HasObject(GetPlayerId(), request->Arg1, request->Arg0))
            return false;
        ItemStates.Insert(request);
        return true;
    case ReqDisableCharacter:
        DisableCharacter(request->Arg0);
        return false;
    case ReqFaceTarget: {
        // A character without scenario state has no target to wait for: its dialog goes on.
        Perso *perso = FindPerso(request->Arg1);
        if (!perso || perso->FaceTarget())
            EventServer.ApplyDialogOpAnyArea(request->Arg2, kDialogOpFacing, 0, 0);
        return false;
    }
    // Arg0 is the line, or kAdvNone to clear it, Arg1 its colour, and a nonzero Arg2 makes it
    // timed. An untimed request leaves TimedLine and LineTime as they are. StartVoiceLine reads
    // VoiceLine, so it has to come last.
    case ReqVoiceLine:
        VoiceLine = request->Arg0;
        VoiceColour = static_cast<uint32_t>(request->Arg1);
        LineShownTime = 0.0;
        if (request->Arg2 != 0) {
            TimedLine = request->Arg0;
            LineTime = 0.0;
        }
        StartVoiceLine();
        return false;
    case ReqJournalEntry:
        JournalEntries.Insert(request);
        return true;
    case ReqDocCard:
        DocCards.Insert(request);
        return true;
    case ReqInterlude:
        StartInterlude(*request);
        return false;
    case ReqEventState:
        EndInterlude(*request);
        return false;
    // Any Arg1 other than 1 withdraws the offer, but leaves FightEvent as it was.
    case ReqOfferFight:
        if (request->Arg1 == 1) {
            OfferedGroup = request->Arg0;
            FightEvent = EventServer.Current ? EventServer.Current->id : kAdvNone;
        } else {
            OfferedGroup = kAdvNone;
        }
        return false;
    case ReqStartFight:
        FightEvent = EventServer.Current ? EventServer.Current->id : kAdvNone;
        StartFight(request->Arg0, kAdvNone, true);
        return false;
    case ReqHudMode:
        if (request->Arg0 == 1)
            HudContinue = true;
        else
            HudDialogue = true;
        return false;
    case ReqHudTarget:
        if (request->Arg0 == 1) {
            HudShowTarget = true;
            HudTarget = request->Arg1;
        } else {
            HudPageZero = true;
        }
        return false;
    case ReqHudCommand:
        HudCommands.Insert(request);
        return true;
    case ReqAutosave:
        AutosaveWanted = true;
        return false;
    default:
        // Kind 4 and unknown kinds.
        return false;
    }
}

// Remembers the present area and entry box before asking for the move, since EndInterlude needs
// both to bring the player back.
void CAEngine::StartInterlude(const CAdvRequest &request) {
    InterludeReturnArea = Area;
    if (World->objMan) {
        int32_t module = -1;
        World->objMan->GetModule(-1, module);
        World->GetFirstEntryBoxId(module, InterludeBox);
    }
    if (World->decMan)
        World->decMan->SetAreaKept(true);
    if (World->objMan)
        World->objMan->RequestGotoZI(kInterludeArea, kInterludeEntry, 0);
    InterludeLine = request.Arg2;
    InterludeArriving = true;
    // Doubles as the sign that an interlude is on: EndInterlude ignores requests while it is
    // kAdvNone.
    InterludeMarker = request.Arg1;
    InterludeEvent = request.Arg0;
    HudPageZero = true;
}

// Any event state request arrives here, so the tests let through only a running interlude and one
// of its two closing events in the done state. Event 5000 with state 2 ends it as a success, 5001
// with state 2 as a failure.
void CAEngine::EndInterlude(const CAdvRequest &request) {
    if (InterludeMarker == kAdvNone || request.Arg1 != kEventStateDone)
        return;
    if (request.Arg0 != kInterludeSuccessEvent && request.Arg0 != kInterludeFailureEvent)
        return;
    // Cleared at once, so a second closing event in the same pass does not ask for the return
    // again.
    InterludeMarker = kAdvNone;
    if (TimedLine != kAdvNone)
        QueueRequest(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    if (World->objMan)
        World->objMan->RequestGotoZI(InterludeReturnArea, InterludeBox, 1);
    InterludeReturning = true;
    InterludeSuccess = request.Arg0 == kInterludeSuccessEvent;
}
