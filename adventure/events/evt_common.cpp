/*
 * Supplies the steps that the object-handling sequences have in common. A sequence locks the
 * player and registers callbacks; the end of an animation then reaches the event through
 * OnAnimEnd, and FinishSequence posts the closing requests, unlocks the player and sets the
 * status. Helpers that need the object manager leave their work undone when the world or its
 * manager is null.
 */
#include "adventure/events/evt_common.h"

#include "adventure/perso.h"
#include "docdb/bj_info.h"
#include "entities/objman.h"
#include "geometry/frame.h"
#include "world/level_world.h"

CEventAnimCallback::CEventAnimCallback(Event &event, int32_t id, const char *stateName)
    : CAnimCallback(id, stateName, 0, &event, 0, 0, 0), event_(event.Alive) {}

void CEventAnimCallback::Fire(int32_t entityId, const char *entityName, int32_t value) {
    // The reference is weak, so a callback does not keep its event alive, and lock() gives null
    // once Alive has lost its owner. The id passed on is the callback's own, not the entity's.
    if (std::shared_ptr<Event *> event = event_.lock())
        (*event)->OnAnimEnd(id);
}

ObjMan *EventObjMan(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

int32_t EventPlayerId(CLevelWorld *world) {
    return world ? world->GetPlayerId() : -1;
}

bool AddEventCallback(Event &event, CLevelWorld *world, int32_t id, const char *stateName) {
    ObjMan *objMan = EventObjMan(world);
    if (!objMan)
        return false;
    auto *callback = new CEventAnimCallback(event, id, stateName);
    if (objMan->AddAnimCallback(callback, -1))
        return true;
    // A refused callback has not been taken over by the player, so it is freed here.
    delete callback;
    return false;
}

void LockPlayer(const Event &event, CLevelWorld *world, bool lock) {
    if (event.Forced)
        return;
    if (ObjMan *objMan = EventObjMan(world))
        objMan->Lock(-1, lock);
}

void StopAndUnlinkFx(const Event &event, CLevelWorld *world) {
    if (event.Fx == kAdvNone)
        return;
    if (ObjMan *objMan = EventObjMan(world)) {
        objMan->StopFX(event.Fx);
        objMan->UnlinkFX(event.Fx);
    }
}

int32_t PostGains(Event &event, const std::vector<CEventGain> &gains) {
    for (const CEventGain &gain : gains)
        event.Post(new CAdvRequest(ReqPutItem, gain.Object, gain.Inventory));
    return gains.empty() ? 0 : kEventInventoryChanged;
}

bool HoldsAnyGain(const Perso *perso, const std::vector<CEventGain> &gains) {
    if (!perso)
        return false;
    // Lists only: the events' library does not link the characters' code.
    for (const CEventGain &gain : gains) {
        // An inventory the character does not have counts as not holding the gain.
        const auto *inventory = static_cast<const Inventaire *>(perso->Inventories.FindById(gain.Inventory));
        if (inventory && inventory->Nodes.FindById(gain.Object))
            return true;
    }
    return false;
}

int32_t FinishSequence(Event &event, CLevelWorld *world, int32_t object, bool deadFlag) {
    // A forced run never locked the player and leaves no card or journal entry, so it goes
    // straight to the status and the count.
    if (!event.Forced) {
        if (event.DocEntry != kAdvNone)
            event.Post(new CAdvRequest(ReqDocCard, event.DocEntry));
        if (event.JournalEntry != kAdvNone) {
            const int32_t player = world ? world->GetPlayerId() : -1;
            std::unique_ptr<CBJInfo> record = event.MakeJournalRecord(world, player);
            if (object != kAdvNone) {
                record->characterId = object;
                if (ObjMan *objMan = EventObjMan(world)) {
                    objMan->GetFrame(object, record->characterFrame);
                    if (deadFlag)
                        record->characterDead = objMan->IsDead(object) ? 1 : 0;
                }
            }
            // The record is moved into the request, so it has to be complete by now.
            event.Post(new CAdvRequest(event.JournalEntry, std::move(record)));
        }
        LockPlayer(event, world, false);
    }
    event.Status = event.Persist ? kStatusIdle : kStatusDone;
    ++event.Count;
    return event.Forced ? kEventForcedDone : 0;
}
