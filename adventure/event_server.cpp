/*
 * Builds the journal form of an engine request, which owns its record, and sets up the event
 * server with its world and the player's three inventory ids.
 */
#include "adventure/event_server.h"

#include "docdb/bj_info.h"

CAdvRequest::CAdvRequest(int32_t textBlock, std::unique_ptr<CBJInfo> record)
    : CNamedObject(nullptr, ReqJournalEntry, 0), Arg0(textBlock), Arg1(0), Arg2(0), Arg3(0),
      Record(std::move(record)) {}

// Defined here because deleting the owned record needs the complete CBJInfo.
CAdvRequest::~CAdvRequest() = default;

CEventServer::CEventServer(CLevelWorld *world) : World(world) {}

int32_t CEventServer::Update(Perso *perso, CDialInfos *dialogTable, float seconds, bool actionKey,
                             bool secondKey, int32_t clickedObject, int32_t clickedInventory) {
    return 0;
}

void CEventServer::SetInventoryIds(int32_t objects, int32_t clues, int32_t destinations) {
    ObjectsInventory = objects;
    CluesInventory = clues;
    DestInventory = destinations;
}
