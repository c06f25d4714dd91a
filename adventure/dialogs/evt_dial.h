#pragma once
// The conversation with one character: a scenario event holding the conversation's entries, one
// list per entry kind, and the state machine that brings the character to the player, plays the
// entries the player's actions choose and lets the character go back to its own behaviour. It acts
// only through adventure-engine requests, automaton events, the player lock and the dialog text
// table. Main thread only.
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"

#include <cstdint>
#include <memory>

// Dialog status values.
enum : int32_t {
    kDialIdle = 0,
    kDialChoosing = 1,
    kDialGettingReady = 2,
    kDialTurningBack = 3,
    kDialBackToAuto = 4,
    kDialEntryRunning = 5,
    kDialForcedOver = 15,
};

class EvtDial : public Event {
public:
    EvtDial(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t character);

    void SetActive(bool active) override;
    bool IsDialog() const override { return true; }
    int32_t Update(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt, bool actionKey,
                   bool secondKey, const CEventSelection &selection) override;
    int32_t ForcedUpdate(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, float dt, int32_t arg,
                         bool continuing) override;
    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override {
        return 0;
    }
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override { return kEventForcedDone; }
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override {
        return kEventForcedDone;
    }
    bool SaveExtra() override;
    bool LoadExtra() override;
    // The running state is restored by LoadExtra.
    int32_t StatusAfterLoad(int32_t saved) const override { return saved; }
    bool ApplyOp(int32_t code, int32_t index, int32_t value) override;
    bool Query(int32_t code, int32_t id, int32_t &out) override;
    // Refused (left with the caller, with a warning for a bad height) for a kind out of range or a
    // give height without its animation.
    bool AttachEntry(SubDial *entry) override;

    int32_t Step(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, bool first, bool second,
                 const CEventSelection &selection);
    // False when no entry could be started: the choice is refused and the dialog keeps waiting.
    bool ChooseNext(Perso *perso);
    bool ChooseByItem(int32_t object, int32_t inventory);
    // Null entry: the first active entry of list Mode.
    bool StartEntry(SubDial *entry, CDialInfos *dialogTable);
    bool StepEntry(CLevelWorld *world, Perso *perso, CDialInfos *dialogTable, bool continuing);
    void SetSubjectStates(bool highlight);
    void StartForcedEntry(int32_t arg, Perso *perso, CDialInfos *dialogTable);
    void Close();

    // The entity that turns and talks: the one of the primary trigger.
    int32_t TalkingCharacter() const;
    SubDial *FindEntry(int32_t list, int32_t id, bool activeOnly = false) const;
    SubDial *FirstActive(int32_t list) const;

    std::unique_ptr<CEventTrigger> SecondTrigger;
    CObjList Entries[kDialKindCount];
    int32_t Character;
    int32_t Mode = 0;
    int32_t Sub = kAdvNone;
    bool FromStand = false;
    bool StandBreak = false;
    int32_t Test = kAdvNone;
    int32_t TestRet = kAdvNone;
    bool TestRetOk = false;
    int32_t Action = kAdvNone;
    int32_t ActObj = kAdvNone;
    bool Gone = true;
    bool Once = false;
    int32_t ObjectsInventory = 0;
    int32_t CluesInventory = 1;
    bool AnimFlags[5] = {};
    bool FaceDone = false;
    bool DeferredOff = false;

private:
    bool TriggerHolds(CLevelWorld *world);
    bool SecondTriggerHolds(CLevelWorld *world);
    void SwitchOff();
    void EndConversationFromRun();
    void TakeRequests(SubDial &entry, bool marksClues);
    void AnimateLines(const SubDial &entry, CDialInfos *dialogTable, bool playerToo);
    bool PlayerHolds(Perso *perso, int32_t object, int32_t inventory) const;
    bool AnyMatchingItem(Perso *perso) const;
    SubDial *Running() const;
    Perso *Player = nullptr;
    CDialInfos *Table = nullptr;
};
