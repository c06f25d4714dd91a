#pragma once
// The event server embedded in the adventure engine: the queue of requests that the events hand
// to the engine, the player's three inventory ids, the story's quest, chapter and area, and the
// focused and forced events. It offers no event while none is registered. Main thread only.
#include "adventure/adv_request.h"
#include "framework/named_object.h"

#include <cstdint>

class CLevelWorld;
class CDialInfos;
class Perso;

// Result bits of the per-frame pass.
enum : int32_t {
    kEventInventoryChanged = 0x2,
    kEventBusy = 0x4,
    kEventForcedDone = 0x10,
};

class CEventServer {
public:
    explicit CEventServer(CLevelWorld *world);
    CEventServer(const CEventServer &) = delete;
    CEventServer &operator=(const CEventServer &) = delete;

    // The per-frame pass over the events of the player's area: result bits above. Without events
    // there is nothing to offer: 0.
    int32_t Update(Perso *perso, CDialInfos *dialogTable, float seconds, bool actionKey, bool secondKey,
                   int32_t clickedObject, int32_t clickedInventory);

    void SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations);
    void SetQuest(int32_t quest) { Quest = quest; }
    void SetChapter(int32_t chapter) { Chapter = chapter; }

    CLevelWorld *World;
    CObjList Requests; // CAdvRequest, emptied by the engine every update
    int32_t Quest = kAdvNone;
    int32_t Chapter = kAdvNone;
    int32_t Area = kAdvNone;
    CNamedObject *Current = nullptr; // the focused event (not owned)
    int32_t CluesInventory = 1;
    int32_t ObjectsInventory = 0;
    int32_t DestInventory = 2;
    int32_t ForcedArg = kAdvNone;
    CNamedObject *Forced = nullptr; // the forced event (not owned)
    bool ForcedContinuing = false;
};
