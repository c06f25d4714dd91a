#pragma once
// A door of the decor: the record that remembers whether its entity is open, locked or moving and
// drives the entity's "open" and "close" automaton states. The entity manager creates one per door
// entity of the current area and reads and sets its fields directly. Main thread only.
#include "app/anim_callback.h"
#include "framework/named_object.h"

#include <cstdint>

class Entite;

// Automaton events the door queues on its entity.
enum : int32_t {
    kDoorEventOpen = 7,
    kDoorEventClose = 8,
};

// id = the door id, key = its approach zone's id, flags = the definition's last flag byte.
class CDoor : public CNamedObject {
public:
    // A door defined open shows its "open" state near the end of its animation at once, with no
    // event queued. The entity is not owned.
    CDoor(int32_t doorId, Entite *entity, int32_t zoneId, int32_t doorAngle, uint8_t open, uint8_t locked,
          uint8_t flag);

    // False, changing nothing, when the door is locked, moving or already open. Immediate: the
    // entity jumps near the end of its "open" state and the door is open. Otherwise the entity
    // is sent event 7 and the door stays moving until the "open" animation ends.
    bool Open(bool immediate);
    // The mirror of Open with "close", event 8; false when locked, moving or not open.
    bool Close(bool immediate);
    // The end of an animated opening or closing; always true.
    bool OnAnimDone();

    Entite *entity = nullptr; // not owned
    uint8_t open = 0;
    uint8_t locked = 0;
    int32_t moving = 0; // 0 still, 1 opening, 2 closing
    int32_t doorAngle = 40;

private:
    bool Switch(const char *stateName, int32_t event, int32_t movingValue, bool immediate, uint8_t openAfter);
};

// Registered on the door entity's "open" or "close" state; the entity owns it once registered.
// id = the door id, owner = the door.
class CDoorAnimCallback : public CAnimCallback {
public:
    CDoorAnimCallback(const char *stateName, CDoor *door);

    void Fire(int32_t entityId, const char *entityName, int32_t value) override;

    CDoor *door = nullptr;
};
