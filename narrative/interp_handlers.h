#pragma once
// The handlers through which a script reacts to the story: an event that was triggered, a dialog
// entry that was chosen, a combat that ended. Without PERM a handler fires once and is then done
// for good; with PERM it fires once for every new occurrence. Their state goes into the save.
#include "narrative/interp_statement.h"

#include <cstdint>

// first: the event id (number or variable operand).
class OnEvent : public CScriptHandler {
public:
    OnEvent(int32_t level, int32_t sourceLine) : CScriptHandler(HandlerOnEvent, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    void AfterBody(bool consume) override;
    bool Test(CInterp &interp, bool consume) override;
    // From the current object block of the save being read: "Done", then "Count" when present.
    // False without "Done"; the handler then keeps its state.
    bool Restore();

    uint8_t repeat = 0; // PERM
    uint32_t handledCount = 0;
};

// first: the dialog id; second: the entry id; entryKind: which of the dialog's entry lists.
class OnDial : public CScriptHandler {
public:
    OnDial(int32_t level, int32_t sourceLine) : CScriptHandler(HandlerOnDial, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    void AfterBody(bool consume) override;
    bool Test(CInterp &interp, bool consume) override;
    bool Restore();

    int32_t entryKind = 0; // DialogEntryKind 1-14
    uint8_t repeat = 0;
    uint32_t handledCount = 0;
};

// first: the combat id. Its handled count is not saved.
class OnFight : public CScriptHandler {
public:
    OnFight(int32_t level, int32_t sourceLine) : CScriptHandler(HandlerOnFight, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    void AfterBody(bool consume) override;
    bool Test(CInterp &interp, bool consume) override;
    bool Restore();

    uint8_t repeat = 0;
    uint32_t handledCount = 0;
};
