#pragma once
// Fights: a combat stages its combatants at their boxes with their weapons, switches them into a
// fight state watched by an end callback, films them with a chosen camera and plays their sounds;
// a combat group is the player's choice of weapon, each entry an inventory object naming the
// combat it starts. Both live in the engine's linkers under their scope. Main thread only.
#include "adventure/events/scope_tree.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CLevelWorld;
class CSndBank;

// One combatant: id = the character (the first is the player's place), key = its position box.
class CCombatant : public CNamedObject {
public:
    CCombatant(int32_t character, int32_t box, int32_t left, int32_t right, int32_t animEvent,
               const char *state, bool dies, const char *sound, int32_t volume, CLevelWorld *world);

    int32_t Box() const { return key; }

    int32_t Left;
    int32_t Right;
    int32_t AnimEvent; // the script's own; the combat does not read it
    CStr State;
    bool Dies;
    CStr Sound;
    int32_t Volume;
    CLevelWorld *World;
};

class CCombat : public CScenarioObject {
public:
    // Takes every node of the combatant list (left empty). The hand objects are made inactive
    // objects of the entity manager now and removed from its object list with the combat.
    CCombat(int32_t id, int32_t level, CLevelWorld *world, int32_t area, CObjList &combatants, int32_t camera,
            int32_t cameraTarget, const char *soundFolder);
    ~CCombat() override;

    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    // The "Combat" record.
    bool Save() const;
    // A combatant's fight animation has ended.
    void OnAnimEnd();

    // Stages the fight; the weapon (none for none) goes to the player's right hand.
    void Begin(int32_t weapon);
    // False while not begun or while a fight animation is still playing; otherwise stops the
    // sounds, frees the hands, unlocks the player, marks the dying, puts the camera back and
    // records the end.
    bool CheckEnd();

    bool Active = true;
    CLevelWorld *World;
    int32_t Area;
    CObjList Combatants; // CCombatant, the player's first
    int32_t Camera;
    int32_t CameraTarget;
    bool Running = false;
    bool Done = false;
    int32_t Count = 0;
    int32_t PendingAnims = 0;
    int32_t SavedTarget;
    CNamedObject *DeadCursor = nullptr;
    std::unique_ptr<CSndBank> Bank;
    CStr SoundFolder;

private:
    void StageCombatant(CCombatant &combatant, int32_t callbackId);
    void CameraOn(int32_t module);
    void CameraOff(int32_t module);
    // The end callbacks still registered on entities, taken back when the combat goes first.
    void DropCallbacks();

    // The callbacks hold it weakly: a combat deleted first is never called.
    std::shared_ptr<CCombat *> Alive;
};

// A group entry: id = the inventory object that chooses it, key = the combat it starts, and the
// weapon the player takes into that combat (none for none).
class CCombatEntry : public CNamedObject {
public:
    CCombatEntry(int32_t object, int32_t combat, int32_t weapon)
        : CNamedObject(nullptr, object, combat), Weapon(weapon) {}

    int32_t Combat() const { return key; }

    int32_t Weapon;
};

class CCombatGroup : public CScenarioObject {
public:
    // Takes every node of the entry list (CCombatEntry, left empty). The entries' weapons are made
    // inactive objects of the entity manager now and removed from its object list with the group.
    CCombatGroup(int32_t id, int32_t level, CLevelWorld *world, int32_t area, CObjList &entries);
    ~CCombatGroup() override;

    bool IsActive() const override { return true; }
    void SetActive(bool) override {}

    bool Active = true;
    CLevelWorld *World;
    int32_t Area;
    CObjList Entries; // CCombatEntry
};
