/*
 * Gives scenario events their common frame: a clock, a trigger, a held camera, a spoken comment,
 * and saving. Update runs once per frame, advances the clock, tests the trigger for the camera,
 * lets the derived kind's RunSequence move Status on, and then closes the comment and the camera.
 * ForcedUpdate drives the same state without trigger tests, through ForcedStart and ForcedResume.
 * Both store Time in PrevTime at the end of a pass, which the next clock step depends on. Effects
 * for the engine are posted as requests, while camera, FX and sound are called directly.
 */
#include "adventure/events/event.h"

#include "docdb/bj_info.h"
#include "entities/objman.h"
#include "framework/random.h"
#include "framework/save_archive.h"
#include "adventure/dial_infos.h"
#include "geometry/frame.h"
#include "media/sound_bank.h"
#include "media/sound_front.h"
#include "media/sound_stream.h"
#include "world/level_world.h"

namespace {

// The nearest float to 1/32767: p = trunc(r * this * 100) runs from 0 to 99.
constexpr float kRollScale = 3.0518509e-05f;
// A comment line without voice stays this long.
constexpr float kCommentSeconds = 5.0f;
constexpr uint32_t kLineColour = 0xFFFFFF;

ObjMan *ObjManOf(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

} // namespace

Event::Event(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values)
    : CScenarioObject(values.Id, values.Level), World(world), Area(values.Area),
      CommentText(values.CommentText), JournalEntry(values.JournalEntry), DocEntry(values.DocEntry),
      NeedsAction(values.NeedsAction), Persist(values.Persist), Chance(values.Chance), Delay(values.Delay),
      Camera(values.Camera), SoundVolume(values.SoundVolume), Fx(values.Fx), SoundBank(soundBank) {
    // The base flags start clear; the declared active flag is then stored as it is.
    flags = values.Active ? 1 : 0;
    if (soundBank && values.Sound.Text() && values.Sound.Text()[0])
        Voice = soundBank->CreateGroupVoice(values.Level, values.Sound.Text(), values.Id, false);
    if (Fx != kAdvNone) {
        ObjMan *objMan = ObjManOf(world);
        // A failed load becomes no FX, so the destructor unloads only what was loaded.
        if (!objMan || !objMan->LoadFXFloating(Fx))
            Fx = kAdvNone;
        FxFrame = "mainD";
    }
}

Event::~Event() {
    if (Fx != kAdvNone)
        if (ObjMan *objMan = ObjManOf(World))
            objMan->UnloadFX(Fx);
}

// While the camera is held, switching off is put off to the next Update, which releases the camera
// first. Until then the event still counts as active.
void Event::SetActive(bool active) {
    if (!active && CameraOn) {
        DeactivatePending = true;
        return;
    }
    CScenarioObject::SetActive(active);
}

// The step that the end of an animation brings: a started event goes to first done, a second wait
// to second done. A status that waits for nothing comes back unchanged.
int32_t Event::StatusAfterCallback(int32_t status) {
    switch (status) {
    case kStatusStarted:
        return kStatusFirstDone;
    case kStatusFirstDone:
        // The give and use wait here for their one animation.
        return kStatusSecondWait;
    case kStatusSecondWait:
        return kStatusSecondDone;
    case kStatusThirdWait:
        return kStatusThirdDone;
    default:
        return status;
    }
}

int32_t Event::StatusAfterLoad(int32_t saved) const {
    // A wait for an animation callback would never end: callbacks are not saved. The sequence
    // goes on from where that callback would have taken it.
    return WaitsForCallbackAt(saved) ? StatusAfterCallback(saved) : saved;
}

// A zone wins over a distance when both are given. With neither, the trigger already set stays in
// place.
void Event::SetTrigger(int32_t zone, int32_t distance, int32_t entity, int32_t orient) {
    auto trigger = std::make_unique<CEventTrigger>();
    if (zone != kAdvNone) {
        trigger->ZoneOrDistance = zone;
    } else if (distance != kAdvNone) {
        trigger->ZoneOrDistance = distance;
        trigger->ByDistance = true;
    } else {
        return;
    }
    trigger->Entity = entity;
    trigger->Orient = orient;
    Trigger = std::move(trigger);
}

int32_t Event::Roll() {
    return EngineRand();
}

// Not a plain query: once Delay has passed, each call rolls and restarts the wait. The roll, the
// place and the orientation must all pass; without a trigger the roll alone decides.
bool Event::TriggerTest(CLevelWorld *world, int32_t playerId) {
    if (static_cast<float>(Delay) > TriggerWait)
        return false;
    const int32_t r = Roll();
    // In double: in float the product for 32767 would round up to 100.
    const auto p = static_cast<int32_t>(static_cast<double>(r) * static_cast<double>(kRollScale) * 100.0);
    // Reset before the result is known, so a failed roll or a player out of place also waits a
    // full Delay before the next try.
    TriggerWait = 0.0f;
    if (p > Chance)
        return false;
    if (!Trigger)
        return true;
    ObjMan *objMan = ObjManOf(world);
    if (!objMan)
        return false;
    // The kinds name the player -1; the entity manager's tests know it by its own id.
    if (playerId == -1)
        playerId = world->GetPlayerId();
    if (Trigger->ByDistance) {
        float distance = 0.0f;
        if (!objMan->GetDistance(playerId, Trigger->Entity, distance))
            return false;
        // The limit is in hundredths of the measured unit and is itself outside: a distance of 1.5
        // becomes 150, which passes a limit of 200 but not one of 150.
        if (static_cast<int32_t>(distance * 100.0f) >= Trigger->ZoneOrDistance)
            return false;
    } else if (!objMan->IsInZone(playerId, Trigger->ZoneOrDistance)) {
        return false;
    }
    switch (Trigger->Orient) {
    case 1:
        return objMan->IsNearAndAligned(playerId, Trigger->Entity, 0.0f);
    case 2:
        return objMan->IsNearAndFacing(playerId, Trigger->Entity, 0.0f);
    case 3:
        return objMan->AreFacingEachOther(playerId, Trigger->Entity, 0.0f);
    default:
        return true;
    }
}

float Event::AdvanceClock(float dt) {
    // A negative Time marks a clock that has not started. The first call sets it to zero and
    // returns 0, so the frame before the event existed is not counted.
    if (Time < 0.0f) {
        Time = 0.0f;
        PrevTime = 0.0f;
    } else {
        Time += dt;
    }
    const float d = Time - PrevTime;
    CommentTime += d;
    return d;
}

void Event::EnableHeldCamera(CLevelWorld *world) {
    if (world) {
        world->EnableCamera(Camera, -1);
        world->SelectCamera(Camera, -1, false);
    }
    CameraOn = true;
}

// CameraOn is cleared even without a world, since SetActive would otherwise keep putting off the
// switch to inactive.
void Event::ReleaseCamera(CLevelWorld *world, bool disable) {
    if (world) {
        world->ReleaseCamera();
        if (disable)
            world->DisableCamera(Camera, -1);
    }
    CameraOn = false;
}

// The order matters: a pending switch-off comes first, the sequence runs before the comment is
// closed, and the camera is judged last, when Status and Speaking have their values for this
// frame.
int32_t Event::Update(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt, bool actionKey,
                      bool secondKey, const CEventSelection &selection) {
    CommentQueued = false;
    if (DeactivatePending) {
        ReleaseCamera(world, true);
        CScenarioObject::SetActive(false);
        DeactivatePending = false;
        return 0;
    }
    const float d = AdvanceClock(dt);
    int32_t result = 0;
    // A done event is still run while its comment is being spoken.
    if (IsActive() && (Status != kStatusDone || Speaking)) {
        TriggerWait += d;
        ActiveTime += d;
        if (Camera != kAdvNone) {
            if (!CameraOn) {
                if (Forced || TriggerTest(world, -1))
                    EnableHeldCamera(world);
            } else if (!Forced && !TriggerTest(world, -1)) {
                if (world)
                    world->ReleaseCamera();
            }
        }
        // The action key is needed only to leave idle; a sequence already begun goes on without
        // it.
        if (!(Status == kStatusIdle && NeedsAction && !actionKey))
            result = RunSequence(world, perso, selection);
    }
    // A comment queued in this frame is only a request so far and its voice is not yet playing, so
    // testing it now would close it at once.
    if (!CommentQueued)
        FinishComment(dialogTable, false);
    if (CameraOn) {
        const bool done = Status == kStatusDone && !Speaking;
        // An event that has run before and is idle again gives the camera back when its trigger
        // fails. TriggerTest stands last because calling it uses up the wait.
        if (done || (Count > 0 && !Speaking && Status == kStatusIdle && !Forced && !TriggerTest(world, -1)))
            ReleaseCamera(world, true);
    }
    if (Speaking)
        result |= kEventBusy;
    PrevTime = Time;
    return result;
}

// Reports the end only when the sequence is done and the comment has finished too. The camera is
// taken without a trigger test.
int32_t Event::ForcedUpdate(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt, int32_t arg,
                            bool continuing) {
    const float d = AdvanceClock(dt);
    if (Status == kStatusDone && !Speaking)
        return kEventForcedDone;
    TriggerWait += d;
    ActiveTime += d;
    if (Camera != kAdvNone && !CameraOn)
        EnableHeldCamera(world);
    Forced = true;
    const int32_t result =
        Status == kStatusIdle ? ForcedStart(world, perso, arg) : ForcedResume(world, perso, arg, continuing);
    PrevTime = Time;
    return result;
}

// The immediate form only drops the flag and posts nothing. Otherwise the line is cleared by a
// request once its voice or its time has run out.
void Event::FinishComment(CDialInfos *dialogTable, bool immediate) {
    if (immediate) {
        Speaking = false;
        return;
    }
    if (!Speaking)
        return;
    // A voiced comment lasts as long as its voice on channel 0; one without voice its five seconds.
    bool flag = false;
    CStr voice;
    if (SoundStreamsEnabled && dialogTable && dialogTable->LookupText(CommentText, flag, voice) &&
        voice.Length() > 0) {
        if (SoundStreams[0] && SoundStreams[0]->State() == kStreamPlaying)
            return;
        delete SoundStreams[0];
        // At 4.9 seconds a line without voice stays; at 5.0 it is closed.
        SoundStreams[0] = nullptr;
    } else if (CommentTime < kCommentSeconds) {
        return;
    }
    Post(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    Speaking = false;
}

void Event::StartComment() {
    if (CommentText == kAdvNone)
        return;
    Post(new CAdvRequest(ReqVoiceLine, CommentText, static_cast<int32_t>(kLineColour), 0));
    // Restarts the time that FinishComment measures; AdvanceClock adds to it on every pass.
    CommentTime = 0.0f;
    Speaking = true;
    CommentQueued = true;
}

void Event::PlaySound() {
    if (!SoundBank || !Voice)
        return;
    Voice->Play(0);
    Voice->SetVolume(SoundVolume);
}

std::unique_ptr<CBJInfo> Event::MakeJournalRecord(CLevelWorld *world, int32_t entity) const {
    auto record = std::make_unique<CBJInfo>(ParentId, id);
    record->playerId = entity;
    CFrame3D frame;
    // Without an entity manager the frame keeps its constructor's value, and the record is still
    // made.
    if (ObjMan *objMan = ObjManOf(world))
        objMan->GetFrame(entity, frame);
    record->playerFrame = frame;
    // The second frame stays at the world origin without rotation (the constructor's).
    return record;
}

void Event::PostJournalRequests(CLevelWorld *world) {
    if (DocEntry != kAdvNone)
        Post(new CAdvRequest(ReqDocCard, DocEntry));
    if (JournalEntry != kAdvNone) {
        const int32_t player = world ? world->GetPlayerId() : -1;
        Post(new CAdvRequest(JournalEntry, MakeJournalRecord(world, player)));
    }
}

bool Event::Save() {
    if (!SaveBeginObject() || !SaveWriteString("Class ", "Event") ||
        !SaveWriteUInt("ID    ", static_cast<uint32_t>(id)) ||
        !SaveWriteUInt("Status", static_cast<uint32_t>(Status)) || !SaveWriteUInt("Count ", Count) ||
        !SaveWriteBool("Active", IsActive()))
        return false;
    // The derived kind writes its part before the record is closed, so it lies inside the event's
    // own object.
    return SaveExtra() && SaveEndObject();
}

// Missing keys leave their fields as they are. A saved wait for an animation is moved on by
// StatusAfterLoad.
bool Event::Load() {
    SaveValue value = 0;
    int32_t count = 0;
    if (SaveReadKey("Status", "u", &value, count))
        Status = StatusAfterLoad(static_cast<int32_t>(value));
    if (SaveReadKey("Count", "u", &value, count))
        Count = static_cast<uint32_t>(value);
    if (SaveReadKey("Active", "b", &value, count))
        flags = value == 1 ? 1 : 0;
    CSaveReader *reader = SaveArchiveInfo.reader;
    // LoadExtra may move the reader; the saved position brings it back to the event's record
    // whatever the result.
    if (reader)
        reader->PushPosition();
    const bool loaded = LoadExtra();
    if (reader)
        reader->PopPosition();
    return loaded;
}
