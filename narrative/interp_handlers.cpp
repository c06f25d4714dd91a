// The three handlers: their tests against the story's progress, and their save records.
#include "narrative/interp_handlers.h"

#include "adventure/aengine.h"
#include "adventure/events/event.h"
#include "framework/save_archive.h"
#include "narrative/interp.h"

namespace {

// What a handler whose condition holds answers: without PERM simply yes; with PERM (when the test
// consumes) yes once for every occurrence it has not answered yet.
bool Fire(uint8_t repeat, bool consume, uint32_t &handled, uint32_t occurrences) {
    if (repeat && consume) {
        if (handled >= occurrences)
            return false;
        ++handled;
    }
    return true;
}

bool RestoreState(uint8_t &done, uint32_t *handled) {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("Done", "b", &value, count))
        return false;
    done = value == 1 ? 1 : 0;
    if (handled && SaveReadKey("Count", "u", &value, count))
        *handled = static_cast<uint32_t>(value);
    return true;
}

} // namespace

void CStoryHandler::AfterBody(bool) {
    if (!repeat)
        done = 1;
}

// ---- OnEvent ----

bool OnEvent::Test(CInterp &interp, bool consume) {
    if (done || !interp.engine)
        return false;
    const int32_t eventId = static_cast<int32_t>(OperandWord(first.get(), interp, Level()));
    const Event *event = interp.engine->EventServer.FindEvent(eventId);
    // An event still speaking its comment has not finished: its handler waits for the silence.
    if (!event || event->Count == 0 || event->Speaking)
        return false;
    return Fire(repeat, consume, handledCount, event->Count);
}

bool OnEvent::Save(CInterp &interp) {
    return SaveBeginObject() && SaveWriteString("Class", "OnEvent") &&
           SaveWriteUInt("ID   ", OperandWord(first.get(), interp, Level())) &&
           SaveWriteBool("Done ", done != 0) && SaveWriteUInt("Count", handledCount) && SaveEndObject();
}

bool OnEvent::Restore() {
    return RestoreState(done, &handledCount);
}

// ---- OnDial ----

bool OnDial::Test(CInterp &interp, bool consume) {
    if (done || !interp.engine)
        return false;
    const int32_t entryId = static_cast<int32_t>(OperandWord(second.get(), interp, Level()));
    const int32_t dialogId = static_cast<int32_t>(OperandWord(first.get(), interp, Level()));
    int32_t chosen = 0;
    if (!interp.engine->EventServer.QueryDialogAnyArea(dialogId, entryKind, entryId, chosen))
        return false;
    return Fire(repeat, consume, handledCount, static_cast<uint32_t>(chosen));
}

bool OnDial::Save(CInterp &interp) {
    return SaveBeginObject() && SaveWriteString("Class", "OnDial") &&
           SaveWriteUInt("ID  ", OperandWord(first.get(), interp, Level())) &&
           SaveWriteUInt2("Sub  ", static_cast<uint32_t>(entryKind),
                          OperandWord(second.get(), interp, Level())) &&
           SaveWriteBool("Done", done != 0) && SaveWriteUInt("Count", handledCount) && SaveEndObject();
}

bool OnDial::Restore() {
    return RestoreState(done, &handledCount);
}

// ---- OnFight ----

bool OnFight::Test(CInterp &interp, bool consume) {
    if (done || !interp.engine)
        return false;
    const int32_t combatId = static_cast<int32_t>(OperandWord(first.get(), interp, Level()));
    int32_t ends = 0;
    if (!interp.engine->GetCombatState(combatId, ends))
        return false;
    return Fire(repeat, consume, handledCount, static_cast<uint32_t>(ends));
}

bool OnFight::Save(CInterp &interp) {
    return SaveBeginObject() && SaveWriteString("Class ", "OnFight") &&
           SaveWriteUInt("ID    ", OperandWord(first.get(), interp, Level())) &&
           SaveWriteBool("Done  ", done != 0) && SaveEndObject();
}

bool OnFight::Restore() {
    // The number of ends already answered is not kept across a save.
    return RestoreState(done, nullptr);
}
