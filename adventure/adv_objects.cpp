/*
 * Carries the stored state of doors, placed effects and bank sounds over to the world. Each object
 * remembers its area and keeps its state while that area is not loaded. Doors and effects reach
 * their entities through the entity manager of the world, by id, while a sound holds a voice made
 * by its bank. An effect goes through LoadInArea and LeaveArea in turn, and its Started flag links
 * one visit to the next.
 */
#include "adventure/adv_objects.h"

#include "entities/objman.h"
#include "media/sound_bank.h"
#include "world/dec_man.h"
#include "world/level_world.h"

namespace {

// Also false without a world or a decor manager, or when the manager reports no current area.
bool IsCurrentArea(const CLevelWorld *world, int32_t area) {
    int32_t current = -1;
    return world && world->decMan && world->decMan->GetCurrentAreaId(current) && current == area;
}

ObjMan *EntitiesOf(const CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

} // namespace

CAdvDoor::CAdvDoor(int32_t level, int32_t doorId, int32_t area, CLevelWorld *world)
    : CScenarioObject(doorId, level), Area(area), World(world) {
    flags = 0;
}

bool CAdvDoor::IsCurrent() const {
    return IsCurrentArea(World, Area);
}

bool CAdvDoor::Apply() {
    ObjMan *objMan = EntitiesOf(World);
    // Not being in the door's area is no failure: the state stays in this object for a later
    // Apply.
    if (!IsCurrent() || !objMan)
        return true;
    // The lock first: a locked door refuses to move.
    objMan->SetDoorLocked(id, Locked());
    objMan->SetDoorOpen(id, !Closed, true);
    return true;
}

CAdvFX::CAdvFX(int32_t level, int32_t effectId, int32_t area, int32_t box, bool active, CLevelWorld *world)
    : CScenarioObject(effectId, level), Active(active), Area(area), Box(box), World(world) {}

CAdvFX::~CAdvFX() {
    ObjMan *objMan = EntitiesOf(World);
    // LeaveArea may already have unloaded the effect.
    if (objMan && objMan->IsFXLoaded(id))
        objMan->UnloadFX(id);
}

bool CAdvFX::IsCurrent() const {
    return IsCurrentArea(World, Area);
}

bool CAdvFX::LoadInArea() {
    ObjMan *objMan = EntitiesOf(World);
    if (!objMan || !objMan->LoadFXAtBox(id, Box, Area, Active ? 1 : 0))
        return false;
    // Started outlives the unload, so an unfinished effect starts again on the next visit.
    if (Started)
        objMan->StartFX(id);
    return true;
}

void CAdvFX::LeaveArea() {
    ObjMan *objMan = EntitiesOf(World);
    if (!objMan)
        return;
    // Ask before unloading. A finished effect turns Started off and Done on, so the next
    // LoadInArea loads it without starting it.
    if (Started && objMan->IsFXDone(id)) {
        Started = false;
        Done = true;
    }
    objMan->UnloadFX(id);
}

CAdvDecorSound::CAdvDecorSound(int32_t level, const char *name, int32_t voiceId, int32_t area, int32_t box,
                               bool is3D, CSndBank *bank, CLevelWorld *world)
    : CScenarioObject(voiceId, level), Area(area), Box(box), Is3D(is3D), Bank(bank), World(world) {
    SetName(name);
    flags = 1;
}

CAdvDecorSound::~CAdvDecorSound() {
    DeleteVoice();
}

bool CAdvDecorSound::CreateVoice() {
    // The old voice goes first, so a failure below leaves Voice null.
    DeleteVoice();
    if (!Bank || !GetName())
        return false;
    if (Is3D) {
        CSndVoice3D *voice = Bank->CreateVoice3D(GetName(), id, true);
        // Without an entity manager the voice is kept, only not placed, and the call still
        // succeeds.
        if (voice && EntitiesOf(World))
            EntitiesOf(World)->PlaceVoiceAtBox(voice, Box, true);
        Voice = voice;
    } else {
        Voice = Bank->CreateVoice(GetName(), id, true);
    }
    return Voice != nullptr;
}

void CAdvDecorSound::DeleteVoice() {
    if (!Voice)
        return;
    // Only this sound's own voice: another sound of the bank may carry the same id.
    Voice->Stop();
    // Off the list before the delete, or the bank would keep a dangling pointer.
    Bank->voices.Remove(Voice);
    delete Voice;
    Voice = nullptr;
}
