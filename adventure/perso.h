#pragma once
// A character's scenario state: what the story has decided about it (area, box, flags, held
// objects, effects, inventories), kept by the engine per area while the character's entity exists
// in the entity manager only when its area is current. Main thread only.
#include "adventure/adv_request.h"
#include "adventure/events/scope_tree.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>

class CLevelWorld;

// One inventory: id = the inventory id; one id node per object, in insertion order, duplicates
// allowed.
class Inventaire : public CNamedObject {
public:
    explicit Inventaire(int32_t inventoryId) : CNamedObject(nullptr, inventoryId, 0) {}

    int32_t GetCount() const { return Nodes.GetCount(); }
    void Put(int32_t objectId);
    // Removes the first node of the object; true also when it is absent.
    bool Remove(int32_t objectId);
    bool Has(int32_t objectId) const;
    // The object at position n + 1 from 0 (n = -1: the first); -1 when n + 1 is not below the count.
    int32_t GetItem(int32_t n) const;

    CObjList Nodes;
};

// An effect bound to a named frame of the character: id = effect, key = scope, name = frame.
class CLinkedFXNode : public CNamedObject {
public:
    CLinkedFXNode(int32_t effectId, int32_t scope, const char *frame)
        : CNamedObject(frame, effectId, scope) {}
    bool Started = false;
};

// Held-object slots of the entity manager.
enum : int32_t { kSlotLeft = 0, kSlotRight = 1, kSlotHead = 3 };

// What Apply still has to do.
enum : uint32_t { kPendingFlags = 1, kPendingHeld = 2, kPendingFacing = 4, kPendingAll = 7 };

class Perso : public CScenarioObject {
public:
    Perso(int32_t characterId, int32_t scope, CLevelWorld *world, int32_t area, int32_t box);
    // Takes the character's held objects, effects and entity out of the entity manager.
    ~Perso() override;

    bool IsActive() const override { return Active; }
    // Deactivating stops the character's running effects.
    void SetActive(bool active) override;
    // Brings the entity in line with the state by the bits of Pending; false without entity.
    bool Apply() override;

    // One turning step toward AATarget; true at once without a target.
    bool FaceTarget();
    // The entity manager knows the character (in its current area).
    bool HasEntity() const;
    // The area is the decor manager's current area.
    bool IsCurrent() const;
    // Creates the entity at Box with its held objects, then applies the whole state. False, the
    // state left to be tried again at the next area entry, when a creation fails.
    bool CreateEntity();

    // The area changes: leaving records the entity's name and which effects still run, then takes
    // the effects and the entity out; arriving creates the entity and brings its effects back.
    void LeaveArea();
    bool ArriveInArea();

    // The own effect: the previous one unloaded and the new one loaded on the entity when it
    // exists (false when that fails), else only recorded.
    bool LoadOwnFX(int32_t effectId);

    // The "Perso" record with its inventories and effects; a started flag is cleared first when
    // its effect is loaded and done.
    bool Save();
    // Reads the record the reader is in, but its area and scope (the engine's): the keys present
    // and the sub-objects. Only inventories the character still has are refilled. False for a
    // malformed sub-object. The walk ends past the record's closing brace: a caller keeps its
    // position around the call, then skips the record.
    bool Restore();

    Inventaire *FindInventory(int32_t inventoryId) const;

    // Held objects by slot (kSlotLeft, kSlotRight, kSlotHead).
    bool Take(int32_t slot, int32_t objectId);
    bool Drop(int32_t slot);

    bool Active = true;
    int32_t Area;
    int32_t Box;
    int32_t AccessG = kAdvNone;
    int32_t AccessD = kAdvNone;
    int32_t AccessT = kAdvNone;
    bool LinkG = true;
    bool LinkD = true;
    bool LinkT = false;
    int32_t OwnFX = kAdvNone;
    bool OwnFXStarted = false;
    bool Visible = true;
    bool ColliD = true;
    bool ColliO = true;
    bool ColliB = false;
    bool Dead = false;
    CStr DeadState;
    CLevelWorld *World;     // not owned
    CObjList Inventories;   // Inventaire
    CObjList LinkedFX;      // CLinkedFXNode
    CObjList SavedLinkedFX; // CLinkedFXNode read from a save, until the area state is restored
    int32_t AATarget = kAdvNone;
    uint32_t Pending = 0;

private:
    int32_t &SlotField(int32_t slot);
    bool &SlotLink(int32_t slot);
};
