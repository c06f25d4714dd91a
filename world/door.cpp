#include "world/door.h"

#include "entities/automaton.h"
#include "entities/entite.h"

namespace {

// The door shows its state 0.1 second before the end of the state's animation. Animation time
// runs in frames.
double NearEndTime(const Entite &entity) {
    const double duration = entity.currentState ? entity.currentState->lastFrame / entity.animSpeed : 0.0;
    return (duration - 0.1) * entity.animSpeed;
}

} // namespace

CDoor::CDoor(int32_t doorId, Entite *entity_, int32_t zoneId, int32_t doorAngle_, uint8_t open_,
             uint8_t locked_, uint8_t flag)
    : CNamedObject(nullptr, doorId, zoneId), entity(entity_), open(open_), locked(locked_),
      doorAngle(doorAngle_) {
    flags = flag;
    if (open && entity && entity->SetAutomatonState("open", false))
        entity->SetStateTime(NearEndTime(*entity), true);
}

bool CDoor::Open(bool immediate) {
    if (locked || moving || open)
        return false;
    return Switch("open", kDoorEventOpen, 1, immediate, 1);
}

bool CDoor::Close(bool immediate) {
    if (locked || moving || !open)
        return false;
    return Switch("close", kDoorEventClose, 2, immediate, 0);
}

bool CDoor::Switch(const char *stateName, int32_t event, int32_t movingValue, bool immediate,
                   uint8_t openAfter) {
    if (immediate) {
        // Whether or not the entity has that state, the door counts as switched.
        if (entity && entity->SetAutomatonState(stateName, false))
            entity->SetStateTime(NearEndTime(*entity), true);
        open = openAfter;
        return true;
    }
    auto *callback = new CDoorAnimCallback(stateName, this);
    if (!entity || !entity->AddAnimCallback(callback)) {
        // Nothing would ever end the move: a door entity without that state switches at once
        // rather than staying moving for good.
        delete callback;
        if (entity)
            entity->QueueEvent(event);
        open = openAfter;
        return true;
    }
    entity->QueueEvent(event);
    moving = movingValue;
    return true;
}

bool CDoor::OnAnimDone() {
    if (moving == 1)
        open = 1;
    else if (moving == 2)
        open = 0;
    else
        return true;
    moving = 0;
    return true;
}

CDoorAnimCallback::CDoorAnimCallback(const char *stateName, CDoor *door_)
    : CAnimCallback(door_ ? door_->id : 0, stateName, 0, door_, 0, 0, 0), door(door_) {}

void CDoorAnimCallback::Fire(int32_t, const char *, int32_t) {
    if (door)
        door->OnAnimDone();
}
