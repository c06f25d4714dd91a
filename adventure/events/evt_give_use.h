#pragma once
// The event kinds through which the player acts with an object of his inventories: giving it,
// using it, and the multi-events that group several gives or uses under one trigger. A give or a
// use starts only in the frame the player selects exactly its object from exactly its inventory.
// Main thread only.
#include "adventure/events/evt_common.h"

class EvtGive : public Event {
public:
    EvtGive(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
            int32_t inventory, int32_t height);

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    // A replayed give selects its own object.
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    bool WaitsForCallbackAt(int32_t status) const override { return status == kStatusFirstDone; }

    int32_t Object;
    int32_t Inventory;
    int32_t Height;
};

// What a use plays besides its own animation; each name is an animation state of the player whose
// end carries out that step (empty: at once, or at the end for the detach and the FX stop).
struct CUseAnims {
    int32_t AnimEvent = kAdvNone; // none: no animation
    CStr Anim;
    int32_t Held = kAdvNone; // put into the player's right hand during the use
    CStr AttachAnim;
    CStr DetachAnim;
    CStr SoundAnim;
    bool FxOnHeld = false;
    CStr FxFrame;
    CStr FxStartAnim;
    CStr FxStopAnim;
    bool CommentFirst = false;
};

class EvtUse : public Event {
public:
    // An FX that should follow a missing held object is dropped.
    EvtUse(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t object,
           int32_t inventory, const CUseAnims &anims);

    void OnAnimEnd(int32_t callbackId) override;
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    bool LoadExtra() override { return true; }
    bool WaitsForCallbackAt(int32_t status) const override { return status == kStatusFirstDone; }

    int32_t Object;
    int32_t Inventory;
    CUseAnims Anims;

private:
    void RegisterStep(CLevelWorld *world, int32_t offset, const CStr &state);
};

// Several gives or uses under one trigger: the first active one that takes the focus runs, the
// others wait for later frames. The sub-events live here, outside every scope tree, and are not
// saved.
class EvtMulti : public Event {
public:
    EvtMulti(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values);

    void OnAnimEnd(int32_t callbackId) override {}
    int32_t RunSequence(CLevelWorld *world, Perso *perso, const CEventSelection &selection) override;
    // The sub-event named by the argument; 16 when there is none.
    int32_t ForcedStart(CLevelWorld *world, Perso *perso, int32_t arg) override;
    int32_t ForcedResume(CLevelWorld *world, Perso *perso, int32_t arg, bool continuing) override;
    bool SaveExtra() override { return true; }
    // The sub-events come back idle.
    bool LoadExtra() override;
    // Saved while a sub-event ran: that sub-event is not saved, so the multi-event is armed again.
    int32_t StatusAfterLoad(int32_t saved) const override {
        return saved == kStatusStarted ? kStatusIdle : saved;
    }
    int32_t GetLastSubEvent() const override { return LastSubEvent; }
    bool SetSubEventActive(int32_t id, bool active) override;
    // Takes the sub-event, at the tail.
    virtual void AddSubEvent(Event *event);

    int32_t LastSubEvent = 0;
    CObjList SubEvents; // owned
    Event *Running = nullptr;

private:
    Event *FindSub(int32_t id) const;
};

class EvtGiveM : public EvtMulti {
public:
    EvtGiveM(CLevelWorld *world, CSndBank *soundBank, const CEventValues &values, int32_t height)
        : EvtMulti(world, soundBank, values), Height(height) {}
    // The give takes the multi-event's height.
    void AddSubEvent(Event *event) override;

    int32_t Height;
};

class EvtUseM : public EvtMulti {
public:
    using EvtMulti::EvtMulti;
};
