#pragma once
// The handlers through which a script reacts to the story: an event that was triggered, a dialog
// entry that was chosen, a combat that ended. Without PERM a handler fires once and is then done
// for good; with PERM it fires once for every new occurrence. Their state goes into the save.
#include "narrative/interp_statement.h"

#include <cstdint>

// What the three kinds share: PERM, and the occurrences already answered.
class CStoryHandler : public CScriptHandler {
public:
    using CScriptHandler::CScriptHandler;

    // Without PERM the handler is done for good once its body has run.
    void AfterBody(bool consume) override;

    uint8_t repeat = 0; // PERM
    uint32_t handledCount = 0;
};

// first: the event id (number or variable operand).
class OnEvent : public CStoryHandler {
public:
    OnEvent(int32_t level, int32_t sourceLine) : CStoryHandler(HandlerOnEvent, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    bool Test(CInterp &interp, bool consume) override;
    // From the current object block of the save being read: "Done", then "Count" when present.
    // False without "Done"; the handler then keeps its state.
    bool Restore();
};

// first: the dialog id; second: the entry id; entryKind: which of the dialog's entry lists.
class OnDial : public CStoryHandler {
public:
    OnDial(int32_t level, int32_t sourceLine) : CStoryHandler(HandlerOnDial, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    bool Test(CInterp &interp, bool consume) override;
    bool Restore();

    int32_t entryKind = 0; // DialogEntryKind 1-14
};

// first: the combat id. Its handled count is not saved.
class OnFight : public CStoryHandler {
public:
    OnFight(int32_t level, int32_t sourceLine) : CStoryHandler(HandlerOnFight, level, sourceLine) {}

    bool Save(CInterp &interp) override;
    bool Test(CInterp &interp, bool consume) override;
    bool Restore();
};
