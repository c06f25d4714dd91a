// The dialog event's operations and queries for the scripts, and its save record.
#include "adventure/dialogs/evt_dial.h"

#include "entities/objman.h"
#include "framework/save_archive.h"
#include "world/level_world.h"

#include <cstring>

namespace {

// Ties a script code to one list and the state it sets. Several codes may share a meaning, as 2
// and 15 do. The pairs are not uniformly adjacent: for the test replies 29 and 30 switch on, 31
// and 32 off.
struct SwitchCode {
    int32_t code;
    int32_t list;
    bool on;
};

// The codes that switch an entry of one list on or off.
constexpr SwitchCode kSwitchCodes[] = {
    {2, kDialSujet, true},    {15, kDialSujet, true},    {3, kDialSujet, false},   {16, kDialSujet, false},
    {4, kDialRetour, true},   {5, kDialRetour, false},   {7, kDialActObj, true},   {8, kDialActObj, false},
    {9, kDialAction, true},   {10, kDialAction, false},  {11, kDialStand, true},   {12, kDialStand, false},
    {13, kDialFin, true},     {14, kDialFin, false},     {17, kDialUse, true},     {18, kDialUse, false},
    {19, kDialGive, true},    {20, kDialGive, false},    {21, kDialRetActN, true}, {22, kDialRetActN, false},
    {23, kDialRetActP, true}, {24, kDialRetActP, false}, {29, kDialRetTcN, true},  {31, kDialRetTcN, false},
    {30, kDialRetTcP, true},  {32, kDialRetTcP, false},
};

// The list each query code asks about (codes 1 to 14).
constexpr int32_t kQueryLists[] = {kDialStand,   kDialRetour,  kDialFin,     kDialSujet,   kDialGive,
                                   kDialUse,     kDialAction,  kDialRetActN, kDialRetActP, kDialActObj,
                                   kDialRetAobN, kDialRetAobP, kDialRetTcP,  kDialRetTcN};

} // namespace

// Tries the switch table first, then the special codes. False means the named entry does not
// exist; an unknown code still returns true. Code 10 with index 4 switches off entry 4 of the
// action list.
bool EvtDial::ApplyOp(int32_t code, int32_t index, int32_t value) {
    for (const SwitchCode &s : kSwitchCodes)
        if (s.code == code) {
            // Searched without the active filter, or an entry that is off could not be switched on
            // again.
            SubDial *entry = FindEntry(s.list, index);
            if (!entry)
                return false;
            entry->SetActive(s.on);
            return true;
        }
    switch (code) {
    case 1: {
        auto *entry = static_cast<SubDialAction *>(FindEntry(kDialAction, index));
        if (!entry)
            return false;
        entry->ActDone = value == 1;
        return true;
    }
    case 6:
        // Test must be copied before it is cleared. With Test 5 and index 1, TestRet becomes 5 and
        // TestRetOk true, so the next ChooseNext looks for RetTcP entry 5. Clearing Test also lets
        // Step leave idle again, with the character put in "pause" and its old events dropped.
        TestRet = Test;
        TestRetOk = index == 1;
        Test = kAdvNone;
        if (ObjMan *objMan = World ? World->objMan : nullptr) {
            objMan->ClearEvents(TalkingCharacter());
            objMan->SetAutomatonState(TalkingCharacter(), "pause");
        }
        Status = kDialIdle;
        return true;
    case 33:
    case 34:
    case 35:
    case 36:
    case 37: {
        // For codes 33 to 37 the arguments shift: index is the list and value the entry id.
        SubDial *entry = FindEntry(index, value);
        if (!entry)
            return false;
        if (code == 33 || code == 34)
            entry->Optc = code == 33;
        else if (code == 35 || code == 36)
            entry->Att = code == 35;
        else
            entry->Reset();
        return true;
    }
    case 38:
        Close();
        return true;
    case 39:
        // Stays set until Step consumes it in the turning-back state.
        FaceDone = true;
        return true;
    default:
        // 25 to 28 among them: accepted, nothing to change.
        return true;
    }
}

// For codes 1 to 14, out receives the entry's count and the result tells whether it was chosen;
// code 5 reads kQueryLists[4], the give list. When the entry is missing, out is left untouched.
bool EvtDial::Query(int32_t code, int32_t id, int32_t &out) {
    if (code >= 1 && code <= 14) {
        const SubDial *entry = FindEntry(kQueryLists[code - 1], id);
        if (!entry)
            return false;
        out = static_cast<int32_t>(entry->Count);
        return entry->IsChosen();
    }
    switch (code) {
    case 15: {
        const auto *entry = static_cast<const SubDialAction *>(FindEntry(kDialAction, id));
        if (!entry)
            return false;
        out = static_cast<int32_t>(entry->Count);
        // Same entry as code 7, but the answer is whether the action was carried out, not whether
        // it was chosen.
        return entry->ActDone;
    }
    case 16:
        // Here out is an input: the caller puts the list number in it before the call.
        return FindEntry(out, id) != nullptr;
    case 17:
        // The value comes back through out although the result is false, so the caller cannot use
        // the result to tell whether it was filled.
        out = Character;
        return false;
    default:
        return false;
    }
}

// Writes the choice state, then a nested block per entry, and stops at the first failed write. Ids
// pass through unsigned and are cast back on loading, which keeps negative values. FromStand,
// StandBreak, FaceDone and DeferredOff are not part of the record.
bool EvtDial::SaveExtra() {
    if (!SaveBeginObject() || !SaveWriteString("Class  ", "EvtDial") ||
        !SaveWriteUInt("Mode   ", static_cast<uint32_t>(Mode)) ||
        !SaveWriteUInt("Sub    ", static_cast<uint32_t>(Sub)) ||
        !SaveWriteUInt("Test   ", static_cast<uint32_t>(Test)) ||
        !SaveWriteUIntBool("TestRet", static_cast<uint32_t>(TestRet), TestRetOk) ||
        !SaveWriteUInt("Action ", static_cast<uint32_t>(Action)) ||
        !SaveWriteUInt("ActObj ", static_cast<uint32_t>(ActObj)) || !SaveWriteBool("Gone   ", Gone) ||
        !SaveWriteBool("Once   ", Once))
        return false;
    for (const CObjList &list : Entries)
        for (CNamedObject *o = list.GetHead(); o; o = o->next)
            if (!static_cast<SubDial *>(o)->Save())
                return false;
    return SaveEndObject();
}

// The entries must already be attached, because saved blocks are matched to them and none are
// created. A key that cannot be read leaves its field at the current value.
bool EvtDial::LoadExtra() {
    CStr className;
    uint32_t unused = 0;
    if (!SaveNextObject(false, className, unused) || !className.Text() ||
        std::strcmp(className.Text(), "EvtDial") != 0)
        return false;
    SaveValue values[2] = {};
    int32_t count = 0;
    auto readId = [&](const char *key, int32_t &field) {
        if (SaveReadKey(key, "u", values, count))
            field = static_cast<int32_t>(values[0]);
    };
    auto readFlag = [&](const char *key, bool &field) {
        if (SaveReadKey(key, "b", values, count))
            field = values[0] == 1;
    };
    readId("Mode", Mode);
    readId("Sub", Sub);
    readId("Test", Test);
    if (SaveReadKey("TestRet", "ub", values, count) && count == 2) {
        TestRet = static_cast<int32_t>(values[0]);
        TestRetOk = values[1] == 1;
    }
    readId("Action", Action);
    readId("ActObj", ActObj);
    readFlag("Gone", Gone);
    readFlag("Once", Once);
    // Mode selects a list, so a value outside the range is replaced by the STAND list.
    if (Mode < 0 || Mode >= kDialKindCount)
        Mode = kDialStand;
    while (SaveNextObject(false, className, unused) && className.Text() &&
           std::strcmp(className.Text(), "SubDial") == 0) {
        int32_t type = -1;
        int32_t entryId = kAdvNone;
        readId("Type", type);
        readId("ID", entryId);
        // Matched by type and id together. A block without a counterpart is passed over by
        // SaveSkipBlock, so the entries after it still load.
        if (SubDial *entry = FindEntry(type, entryId))
            if (!entry->Load())
                return false;
        if (!SaveSkipBlock())
            return false;
    }
    // The approach and the turning back are not saved: an active dialog brings its character
    // back to the player from a standing pose, an inactive one waits idle.
    if (Status >= kDialChoosing && Status <= kDialBackToAuto) {
        // Covers status values 1 to 4 and so depends on the enum's order. A running entry, value
        // 5, is kept and found again through Mode and Sub.
        if (IsActive()) {
            Status = kDialGettingReady;
            if (ObjMan *objMan = World ? World->objMan : nullptr) {
                objMan->ClearEvents(TalkingCharacter());
                objMan->SetAutomatonState(TalkingCharacter(), "pause");
            }
        } else {
            Status = kDialIdle;
        }
    }
    return true;
}
