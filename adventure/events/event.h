#pragma once
// Scenario events: the unit through which the story reacts to the player (picking, exploring,
// giving, using, acting, commenting, saving, playing a sound, talking). Every kind derives from
// Event, which holds what they share: identity and scope, the trigger with its chance and delay,
// the event camera, the comment line, the sound, the FX, the journal and encyclopaedia entries,
// the status and trigger count, and the requests handed to the adventure engine. The kinds supply
// the action sequence and their animation callbacks. Main thread only.
#include "adventure/adv_request.h"
#include "adventure/events/scope_tree.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CLevelWorld;
class CDialInfos;
class CSndBank;
class CSndVoice;
class Perso;
class CBJInfo;
class SubDial;

// Result bits of the update operations.
enum : int32_t {
    kEventInventoryChanged = 0x2,
    kEventBusy = 0x4,
    kEventForcedDone = 0x10,
};

// Status values shared by the kinds (each uses the subset its sequence needs).
enum : int32_t {
    kStatusIdle = 0,
    kStatusStarted = 1,    // waiting for the first animation callback
    kStatusFirstDone = 5,  // first animation over
    kStatusSecondWait = 6, // waiting for the next animation callback
    kStatusSecondDone = 7, // second animation over
    kStatusThirdWait = 8,  // waiting for the third animation callback
    kStatusThirdDone = 9,  // third animation over
    kStatusDone = 15,      // the event no longer runs
};

// The player's object selection of the frame: what is used or given, from which inventory; -1
// when nothing is selected.
struct CEventSelection {
    int32_t object = -1;
    int32_t inventory = -1;
};

// The trigger condition. Zone mode: the player stands in a decor trigger zone. Distance mode: the
// player is closer to Entity than the limit (hundredths of a world unit). Orient then tests the
// player against Entity: 0 nothing, 1 aligned, 2 facing it, 3 facing each other.
struct CEventTrigger {
    int32_t ZoneOrDistance = 0;
    int32_t Entity = kAdvNone;
    int32_t Orient = 0;
    bool ByDistance = false;
};

// The values every kind's constructor passes on.
struct CEventValues {
    int32_t Level = 0;
    int32_t Id = kAdvNone;
    int32_t Area = kAdvNone;
    int32_t Camera = kAdvNone;
    bool Active = true;
    bool NeedsAction = false;
    int32_t CommentText = kAdvNone;
    CStr Sound;
    int32_t SoundVolume = 100;
    int32_t Fx = kAdvNone;
    int32_t JournalEntry = kAdvNone;
    int32_t DocEntry = kAdvNone;
    bool Persist = false;
    int32_t Chance = 100;
    int32_t Delay = 0;
};

class Event : public CScenarioObject {
public:
    // Creates the voice in the bank's group of the event's level (none when the sound is missing)
    // and loads the FX as a free-floating effect (none when it cannot be loaded).
    Event(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values);
    // Unloads the FX; the voice belongs to the bank.
    ~Event() override;

    // While the camera is held a deactivation waits for the next update.
    void SetActive(bool active) override;
    // The "Event" record, then the kind's own.
    virtual bool Save();
    virtual bool IsEnabled(int32_t arg) { return IsActive(); }
    virtual int32_t GetLastSubEvent() const { return 0; }
    virtual bool IsDialog() const { return false; }
    virtual bool SetSubEventActive(int32_t id, bool active) { return false; }
    // The frame's pass for an offered event; result bits.
    virtual int32_t Update(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt,
                           bool actionKey, bool secondKey, const CEventSelection &selection);
    // The frame's pass for the forced event, instead of the area's events.
    virtual int32_t ForcedUpdate(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt,
                                 int32_t arg, bool continuing);
    virtual void OnAnimEnd(int32_t callbackId) = 0;
    virtual int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) = 0;
    virtual int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) = 0;
    virtual int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) = 0;
    virtual bool SaveExtra() = 0;
    virtual bool LoadExtra() = 0;
    // The dialog event's operations and queries, reached through the server; every other kind
    // refuses them.
    virtual bool ApplyOp(int32_t code, int32_t index, int32_t value) { return false; }
    virtual bool Query(int32_t code, int32_t id, int32_t &out) { return false; }
    // The dialog event takes the entry into the list of its kind, with its sound bank (and the
    // entry's voice in the group of its scope), its character and its id. False: the entry stays
    // with the caller.
    virtual bool AttachEntry(SubDial *entry) { return false; }
    // Whether the kind's sequence waits at that status for an animation callback. Such a wait
    // cannot survive a save (callbacks are not saved), so loading moves past it.
    virtual bool WaitsForCallbackAt(int32_t status) const { return false; }
    // The status a saved one is restored at: past an awaited callback, else as saved. A kind whose
    // running state is not saved takes its sequence back where it can resume.
    virtual int32_t StatusAfterLoad(int32_t saved) const;

    // The status the animation callback awaited at that status sets.
    static int32_t StatusAfterCallback(int32_t status);

    // Zone (none: no zone), distance (0: none). Neither leaves the trigger as it was.
    void SetTrigger(int32_t zone, int32_t distance, int32_t entity, int32_t orient);
    // Chance, delay and trigger condition; every call draws one roll and restarts the wait.
    bool TriggerTest(CLevelWorld *world, int32_t playerId);
    void FinishComment(CDialInfos *dialogTable, bool immediate);
    std::unique_ptr<CBJInfo> MakeJournalRecord(CLevelWorld *world, int32_t entity) const;
    // Reads the record the reader stands in; missing keys keep their values.
    bool Load();

    // Shared steps of the kinds.
    void StartComment();
    void PlaySound();
    // Kind 7 for the card, then kind 6 for the journal block with a record of the player.
    void PostJournalRequests(CLevelWorld *world);
    void Post(CAdvRequest *request) { Requests.Insert(request); }

    CLevelWorld *World;
    int32_t Area;
    int32_t CommentText;
    int32_t JournalEntry;
    int32_t DocEntry;
    bool NeedsAction;
    bool Persist;
    int32_t Chance;
    int32_t Delay;
    std::unique_ptr<CEventTrigger> Trigger;
    int32_t Camera;
    int32_t SoundVolume;
    int32_t Fx;
    CStr FxFrame;
    int32_t ParentId = kAdvNone;
    bool Speaking = false;
    bool CommentQueued = false;
    float Time = -1.0f;
    float PrevTime = 0.0f;
    float TriggerWait = 0.0f;
    float CommentTime = 0.0f;
    float ActiveTime = 0.0f;
    int32_t Status = kStatusIdle;
    bool CameraOn = false;
    CObjList Requests; // CAdvRequest, moved to the server's queue after each update
    uint32_t Count = 0;
    CSndBank *SoundBank;
    CSndVoice *Voice = nullptr; // owned by the bank's group
    bool DeactivatePending = false;
    bool Forced = false;
    // Animation callbacks outlive the event on the player; they reach it only through this.
    std::shared_ptr<Event *> Alive = std::make_shared<Event *>(this);

protected:
    // One draw of the process-wide generator, 0 to 32767; a test may stand in for it.
    virtual int32_t Roll();

private:
    float AdvanceClock(float dt);
    void EnableHeldCamera(CLevelWorld *world);
    void ReleaseCamera(CLevelWorld *world, bool disable);
};
