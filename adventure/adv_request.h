#pragma once
// The adventure engine's request record and the values shared by the engine and its scenario
// objects. Events, dialogs and commands queue requests; the engine carries them out in its next
// update or hands them, unchanged, to the game task through its notification lists.
#include "docdb/bj_info.h"
#include "framework/named_object.h"

#include <cstdint>
#include <memory>

// "No object" throughout the engine, its events, dialogs and combats.
constexpr int32_t kAdvNone = 0x8888888;

// Request kinds (the record's id).
enum : int32_t {
    ReqPutItem = 1,
    ReqRemoveItem = 2,
    ReqItemState = 3,
    ReqVoiceLine = 5,
    ReqJournalEntry = 6,
    ReqDocCard = 7,
    ReqInterlude = 8,
    ReqEventState = 9,
    ReqOfferFight = 10,
    ReqStartFight = 11,
    ReqDisableCharacter = 12,
    ReqHudMode = 13,
    ReqHudTarget = 14,
    ReqHudCommand = 15,
    ReqFaceTarget = 16,
    ReqAutosave = 17,
};

class CAdvRequest : public CNamedObject {
public:
    CAdvRequest(int32_t kind, int32_t arg0 = 0, int32_t arg1 = 0, int32_t arg2 = 0, int32_t arg3 = 0)
        : CNamedObject(nullptr, kind, 0), Arg0(arg0), Arg1(arg1), Arg2(arg2), Arg3(arg3) {}
    // A journal entry: the text block and its scene record, which the request owns until the game
    // task takes it.
    CAdvRequest(int32_t textBlock, std::unique_ptr<CBJInfo> record);
    ~CAdvRequest() override;

    int32_t Kind() const { return id; }

    int32_t Arg0;
    int32_t Arg1;
    int32_t Arg2;
    int32_t Arg3;
    // Kind 6 only; where the original kept the record's address in the second value.
    std::unique_ptr<CBJInfo> Record;
};
