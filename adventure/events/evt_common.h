#pragma once
// What the object-handling event kinds share: the gains, the animation callback that moves a
// sequence on, the height variants, and the steps of a sequence (player lock, FX, finish, the busy
// bit). Main thread only.
#include "adventure/events/event.h"
#include "app/anim_callback.h"

#include <cstdint>
#include <memory>
#include <vector>

class ObjMan;

// An object the player receives into one of his inventories.
struct CEventGain {
    int32_t Object = kAdvNone;
    int32_t Inventory = kAdvNone;
};

// Heights at which the player bends or reaches; each has its own animation variant.
constexpr int32_t kEventHeightCount = 4;
inline bool IsEventHeight(int32_t height) {
    return height >= 0 && height < kEventHeightCount;
}

// Fires once, when the player's automaton state of exactly that name ends, and hands its id to
// the owning event. The player entity owns it; an event destroyed first is never called.
class CEventAnimCallback : public CAnimCallback {
public:
    CEventAnimCallback(Event &event, int32_t id, const char *stateName);
    void Fire(int32_t entityId, const char *entityName, int32_t value) override;

private:
    std::weak_ptr<Event *> event_;
};

ObjMan *EventObjMan(CLevelWorld *world);
// The player character's own id, for the operations that find an entity without the player
// shortcut (the contact list, the hand slots); -1 without a world.
int32_t EventPlayerId(CLevelWorld *world);
// Registers the callback on the player; false (nothing registered) when the player or the state
// is missing.
bool AddEventCallback(Event &event, CLevelWorld *world, int32_t id, const char *stateName);
// Locks (or unlocks) the player, unless the event is forced.
void LockPlayer(const Event &event, CLevelWorld *world, bool lock);
void StopAndUnlinkFx(const Event &event, CLevelWorld *world);
// Kind 1 for every gain; bit 2 when there was one.
int32_t PostGains(Event &event, const std::vector<CEventGain> &gains);
// Whether the player already holds one of the gains in its inventory. The player's scenario
// character carries no inventories yet, so nothing is ever found.
bool HoldsAnyGain(const Perso *perso, const std::vector<CEventGain> &gains);
// Unless forced: the card and journal requests (the record naming the object and its frame when
// one is given, and its dead flag when asked), then the player unlocked. Status 0 when
// persistent, else 15; one more in the count. Bit 16 when forced.
int32_t FinishSequence(Event &event, CLevelWorld *world, int32_t object = kAdvNone, bool deadFlag = false);
// Bit 4 while the sequence runs.
inline int32_t BusyBit(const Event &event) {
    return event.Status != kStatusIdle && event.Status != kStatusDone ? kEventBusy : 0;
}
