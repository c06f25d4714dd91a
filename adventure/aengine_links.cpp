// The engine's decor state by area: doors, effects placed at boxes, scenario sounds and the decor
// switches, kept in the linkers so that they outlive the area's decor and are applied again when
// the area is entered.
#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/links.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "media/sound_bank.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <vector>

namespace {

// The range is half open, and a scope that passes is used directly as an index into Sounds2D, so
// the loaders below test it before touching that array.
bool IsScope(int32_t scope) {
    return scope >= kScopeGame && scope < kScopeCount;
}

// Answers false when there is no world, no decor manager or no area being reported, so a caller
// then only files its object and leaves the live side alone.
bool IsCurrentArea(const CLevelWorld *world, int32_t area) {
    int32_t current = -1;
    return world && world->decMan && world->decMan->GetCurrentAreaId(current) && current == area;
}

} // namespace

// The bank stays owned by the engine and the caller gets a borrowed pointer. A scope outside the
// three levels gives null.
CSndBank *CAEngine::ScopeBank(int32_t scope) const {
    switch (scope) {
    case kScopeGame:
        return GameBank.get();
    case kScopeQuest:
        return QuestBank.get();
    case kScopeChapter:
        return ChapterBank.get();
    default:
        return nullptr;
    }
}

// ---- doors ----

CAdvDoor *CAEngine::FindOrAddDoor(int32_t scope, int32_t doorId, int32_t area) {
    if (!IsScope(scope))
        return nullptr;
    // The lookup is limited to the given level, so one door id in one area can have separate
    // records at game, quest and chapter scope. IsDoorLocked, in contrast, asks without a level.
    if (CScenarioObject *found = DLinker.FindAtLevel(area, scope, doorId))
        return static_cast<CAdvDoor *>(found);
    auto *door = new CAdvDoor(scope, doorId, area, World);
    // A refused insertion leaves the new door with this function, which must free it. Callers see
    // null both for this and for a bad scope.
    if (!DLinker.Insert(area, door, Quest, Chapter)) {
        delete door;
        return nullptr;
    }
    return door;
}

// The lock is kept as the active flag of the door's record. Away from the current area true means
// only that the lock was recorded; in the current area the answer is that of the object manager,
// and the record keeps the new state even if that is false.
bool CAEngine::LockDoor(int32_t scope, int32_t doorId, int32_t area, bool lock) {
    CAdvDoor *door = FindOrAddDoor(scope, doorId, area);
    if (!door)
        return false;
    door->SetActive(lock);
    if (door->IsCurrent() && World->objMan)
        return World->objMan->SetDoorLocked(doorId, lock);
    return true;
}

bool CAEngine::OpenDoor(int32_t scope, int32_t doorId, int32_t area, bool atOnce) {
    CAdvDoor *door = FindOrAddDoor(scope, doorId, area);
    if (!door)
        return false;
    bool result = true;
    if (door->IsCurrent() && World->objMan)
        result = World->objMan->SetDoorOpen(doorId, true, atOnce);
    // The record is written after the live call and whatever its result, so the wanted position is
    // remembered even when the door could not be moved now. The same holds in CloseDoor.
    door->Closed = false;
    return result;
}

bool CAEngine::CloseDoor(int32_t scope, int32_t doorId, int32_t area, bool atOnce) {
    CAdvDoor *door = FindOrAddDoor(scope, doorId, area);
    if (!door)
        return false;
    bool result = true;
    if (door->IsCurrent() && World->objMan)
        result = World->objMan->SetDoorOpen(doorId, false, atOnce);
    door->Closed = true;
    return result;
}

// A door that was never locked, opened or closed through the engine has no record here and counts
// as unlocked.
bool CAEngine::IsDoorLocked(int32_t doorId, int32_t area) const {
    const auto *door = static_cast<const CAdvDoor *>(DLinker.Find(area, doorId));
    return door && door->Locked();
}

// ---- effects placed at boxes ----

CAdvFX *CAEngine::FindPlacedFX(int32_t effectId) const {
    // Searches every area but only effects filed at boxes. Null is what sends the start, stop,
    // pause and resume methods below to their fallback for effects carried by characters.
    return static_cast<CAdvFX *>(FXLinker.FindAnywhere(effectId));
}

bool CAEngine::LoadFXAtBox(int32_t scope, int32_t effectId, int32_t boxId, int32_t area, bool active) {
    if (!IsScope(scope))
        return false;
    auto *fx = new CAdvFX(scope, effectId, area, boxId, active, World);
    if (!FXLinker.Insert(area, fx, Quest, Chapter)) {
        // Not loaded yet, so its destructor must not unload an effect of the same id.
        fx->World = nullptr;
        delete fx;
        return false;
    }
    // For another area, filing is all that happens now, and MovePlacedFX loads the effect when
    // that area is entered. In the current area the result is that of the load, and the effect
    // stays filed even if it fails.
    if (fx->IsCurrent())
        return fx->LoadInArea();
    return true;
}

// Works in three passes: sort the old area's effects into those that follow and those that leave,
// load what is filed in the new area, then refile the followers. With effects 7 and 8 filed in
// area 3 and a move to area 4, if the object manager places 7 in area 4, then 7 is refiled there
// and 8 leaves its area.
void CAEngine::MovePlacedFX(int32_t oldArea, int32_t newArea) {
    ObjMan *objMan = World ? World->objMan : nullptr;
    std::vector<CAdvFX *> followers;
    if (CAreaNode *node = FXLinker.FindArea(oldArea)) {
        // ScopeTreeNext is given nothing but the node, so the walk's position is kept outside this
        // function. Each walk must restart it, and the tree must not be changed midway, which is
        // why followers are collected first and moved later.
        ScopeTreeRestart(&node->Root);
        while (CScenarioObject *object = ScopeTreeNext(&node->Root)) {
            auto *fx = static_cast<CAdvFX *>(object);
            int32_t area = kAdvNone;
            if (objMan && objMan->GetFXArea(fx->id, area) && area == newArea)
                followers.push_back(fx);
            else
                fx->LeaveArea();
        }
    }
    // The node is created when nothing was ever filed in the new area, so the walk needs no null
    // test. Followers are still filed under the old area here, so this pass does not load them a
    // second time.
    CAreaNode *node = FXLinker.FindOrAddArea(newArea);
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *object = ScopeTreeNext(&node->Root))
        static_cast<CAdvFX *>(object)->LoadInArea();
    for (CAdvFX *fx : followers) {
        // The record is taken out while Area still names the node that holds it, and Area is
        // changed before the insertion so that both agree again.
        FXLinker.Remove(fx);
        fx->Area = newArea;
        if (!FXLinker.Insert(newArea, fx, Quest, Chapter)) {
            // The new area already holds that effect at this level: the follower stays filed where
            // it was rather than being lost.
            fx->Area = oldArea;
            FXLinker.Insert(oldArea, fx, Quest, Chapter);
        }
    }
}

// Handles only effects placed at boxes. The effect leaves the linker before it is deleted, so no
// node keeps a pointer to freed memory.
bool CAEngine::UnloadFX(int32_t effectId) {
    CAdvFX *fx = FindPlacedFX(effectId);
    if (!fx)
        return false;
    FXLinker.Remove(fx);
    delete fx;
    return true;
}

namespace {

// The first character of the area nodes (all of them, or only the one of onlyArea) that carries
// the effect as its own or bound to a frame records the started state; a loaded effect follows.
bool SwitchCharacterFX(const CObjList &areas, int32_t onlyArea, ObjMan *objMan, int32_t effectId,
                       bool start) {
    for (CNamedObject *node = areas.GetHead(); node; node = node->next) {
        if (onlyArea != kAdvNone && node->id != onlyArea)
            continue;
        CScopeNode *root = &static_cast<CAreaNode *>(node)->Root;
        ScopeTreeRestart(root);
        while (CScenarioObject *object = ScopeTreeNext(root)) {
            auto *perso = static_cast<Perso *>(object);
            // Points at the flag to write, in the character or in its linked node. The character's
            // own effect is tested first, and null means this character does not carry the effect.
            bool *started = nullptr;
            if (perso->OwnFX == effectId)
                started = &perso->OwnFXStarted;
            else if (CNamedObject *linked = perso->LinkedFX.FindById(effectId))
                started = &static_cast<CLinkedFXNode *>(linked)->Started;
            if (!started)
                continue;
            *started = start;
            // The flag above is written even when the effect is not loaded, so the true returned
            // next means that a carrier was found, not that anything is playing.
            if (objMan && objMan->IsFXLoaded(effectId))
                start ? objMan->StartFX(effectId) : objMan->StopFX(effectId);
            return true;
        }
    }
    return false;
}

} // namespace

// A placed effect takes precedence over one carried by a character. The fallback passes kAdvNone
// as the area, so characters in all areas are searched.
bool CAEngine::StartFX(int32_t effectId) {
    ObjMan *objMan = World ? World->objMan : nullptr;
    if (CAdvFX *fx = FindPlacedFX(effectId)) {
        fx->Started = true;
        // Starting wipes the other four flags, so a paused or finished effect begins again from a
        // plain started state. StopFX does the same around Stopped.
        fx->Stopped = fx->Paused = fx->Resumed = fx->Done = false;
        if (fx->IsCurrent() && objMan)
            objMan->StartFX(effectId);
        return true;
    }
    return SwitchCharacterFX(PLinker, kAdvNone, objMan, effectId, true);
}

bool CAEngine::StopFX(int32_t effectId) {
    ObjMan *objMan = World ? World->objMan : nullptr;
    if (CAdvFX *fx = FindPlacedFX(effectId)) {
        fx->Stopped = true;
        fx->Started = fx->Paused = fx->Resumed = fx->Done = false;
        if (fx->IsCurrent() && objMan)
            objMan->StopFX(effectId);
        return true;
    }
    // Unlike StartFX, stopping a character's effect looks only in the current area, and fails when
    // no area is current.
    int32_t current = kAdvNone;
    if (!World || !World->decMan || !World->decMan->GetCurrentAreaId(current))
        return false;
    return SwitchCharacterFX(PLinker, current, objMan, effectId, false);
}

bool CAEngine::PauseFX(int32_t effectId) {
    ObjMan *objMan = World ? World->objMan : nullptr;
    if (CAdvFX *fx = FindPlacedFX(effectId)) {
        // Started and Stopped are left as they were, so a pause is recorded on top of the running
        // state. Only Paused and Resumed exclude each other.
        fx->Paused = true;
        fx->Resumed = false;
        if (fx->IsCurrent() && objMan)
            objMan->PauseFX(effectId);
        return true;
    }
    // For an effect with no placed record the request goes straight to the object manager and
    // nothing is remembered, so IsFXPaused will still answer false for it.
    return objMan && objMan->PauseFX(effectId);
}

bool CAEngine::ResumeFX(int32_t effectId) {
    ObjMan *objMan = World ? World->objMan : nullptr;
    if (CAdvFX *fx = FindPlacedFX(effectId)) {
        fx->Resumed = true;
        fx->Paused = false;
        if (fx->IsCurrent() && objMan)
            objMan->ResumeFX(effectId);
        return true;
    }
    return objMan && objMan->ResumeFX(effectId);
}

bool CAEngine::IsFXPaused(int32_t effectId) const {
    const CAdvFX *fx = FindPlacedFX(effectId);
    return fx && fx->Paused;
}

// False also covers an effect that is not placed at a box. Both StartFX and StopFX clear the flag,
// so it speaks only of the time since the last of them.
bool CAEngine::IsFXDone(int32_t effectId) const {
    const CAdvFX *fx = FindPlacedFX(effectId);
    return fx && fx->Done;
}

// ---- scenario sounds ----

CAdvDecorSound *CAEngine::FindSound(int32_t voiceId) const {
    // Sounds filed by area are searched before the flat lists, so if one id is used in both, the
    // area's sound is the one played or stopped.
    if (CScenarioObject *sound = DecorSounds.FindAnywhere(voiceId))
        return static_cast<CAdvDecorSound *>(sound);
    for (const CObjList &scope : Sounds2D)
        if (CNamedObject *sound = scope.FindById(voiceId))
            return static_cast<CAdvDecorSound *>(sound);
    return nullptr;
}

bool CAEngine::LoadSound2D(int32_t scope, const char *name, int32_t voiceId) {
    if (!IsScope(scope) || !name)
        return false;
    auto *sound =
        new CAdvDecorSound(scope, name, voiceId, kAdvNone, kAdvNone, false, ScopeBank(scope), World);
    // The sound is filed before its voice is created, so a false result still leaves it in the
    // list, to be removed with UnloadSound.
    Sounds2D[scope].Insert(sound);
    return sound->CreateVoice();
}

bool CAEngine::LoadSound3D(int32_t scope, const char *name, int32_t voiceId, int32_t boxId, int32_t area) {
    if (!IsScope(scope) || !name)
        return false;
    auto *sound = new CAdvDecorSound(scope, name, voiceId, area, boxId, true, ScopeBank(scope), World);
    if (!DecorSounds.Insert(area, sound, Quest, Chapter)) {
        delete sound;
        return false;
    }
    // A voice exists only while the sound's area is current; otherwise MoveDecorSoundVoices
    // creates it on entry. True therefore means the sound was filed, not that it can be played
    // yet.
    if (IsCurrentArea(World, area))
        sound->CreateVoice();
    return true;
}

// Follows the search order of FindSound and stops at the first match, so a second sound with the
// same id survives and needs another call.
bool CAEngine::UnloadSound(int32_t voiceId) {
    if (CScenarioObject *sound = DecorSounds.FindAnywhere(voiceId)) {
        DecorSounds.Remove(sound);
        delete sound;
        return true;
    }
    for (CObjList &scope : Sounds2D) {
        if (CNamedObject *sound = scope.FindById(voiceId)) {
            scope.Remove(sound);
            delete sound;
            return true;
        }
    }
    return false;
}

bool CAEngine::PlaySound(int32_t voiceId, int32_t volume, bool loop) {
    CAdvDecorSound *sound = FindSound(voiceId);
    if (!sound || !sound->Voice)
        return false;
    // The volume is set before playback begins, so the first samples are not heard at an earlier
    // level. A sound without a voice, such as one filed for another area, is refused above.
    sound->Voice->SetVolume(volume);
    return sound->Voice->Play(loop ? 1 : 0);
}

bool CAEngine::StopSound(int32_t voiceId) {
    CAdvDecorSound *sound = FindSound(voiceId);
    if (!sound || !sound->Voice)
        return false;
    sound->Voice->Stop();
    return true;
}

// The sounds stay filed and only their voices change hands: those of the old area are deleted
// before those of the new one are created. Sounds in Sounds2D belong to no area and are not
// touched.
void CAEngine::MoveDecorSoundVoices(int32_t oldArea, int32_t newArea) {
    if (CAreaNode *node = DecorSounds.FindArea(oldArea)) {
        ScopeTreeRestart(&node->Root);
        while (CScenarioObject *sound = ScopeTreeNext(&node->Root))
            static_cast<CAdvDecorSound *>(sound)->DeleteVoice();
    }
    CAreaNode *node = DecorSounds.FindOrAddArea(newArea);
    ScopeTreeRestart(&node->Root);
    while (CScenarioObject *sound = ScopeTreeNext(&node->Root))
        static_cast<CAdvDecorSound *>(sound)->CreateVoice();
}

// ---- decor switches ----

template <class Link>
bool CAEngine::SetLinkActive(CLinker &linker, int32_t scope, int32_t id, int32_t area, bool active) {
    if (!IsScope(scope))
        return false;
    linker.FindOrAddArea(area);
    // The lookup takes no scope, so an existing link is reused whatever level was asked for, and
    // scope matters only when a link is created. A second call for the same id and area switches
    // the same record instead of adding another.
    CScenarioObject *link = linker.Find(area, id);
    if (!link) {
        link = new Link(scope, id, area, World);
        if (!linker.Insert(area, link, Quest, Chapter)) {
            delete link;
            return false;
        }
    }
    link->SetActive(active);
    return true;
}

// This and the six wrappers below each pair one linker with its own link class. The template casts
// nothing and checks nothing about the pair, so a new switch needs both to match.
bool CAEngine::SetCollisionLinkActive(int32_t scope, int32_t objectId, int32_t area, bool active) {
    return SetLinkActive<LinkColliObj>(CoLinker, scope, objectId, area, active);
}

bool CAEngine::SetObjectDecorLinkActive(int32_t scope, int32_t objectId, int32_t area, bool active) {
    return SetLinkActive<LinkObjDec>(ODLinker, scope, objectId, area, active);
}

bool CAEngine::SetDecorSoundLinkActive(int32_t scope, int32_t soundId, int32_t area, bool active) {
    return SetLinkActive<LinkDecSnd>(SDLinker, scope, soundId, area, active);
}

// The four kinds of exit are kept in separate linkers, so one trigger id can be switched off for
// one kind and remain on for another.
bool CAEngine::SetExitZILinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active) {
    return SetLinkActive<LinkExitZI>(EZILinker, scope, triggerId, area, active);
}

bool CAEngine::SetExitModLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active) {
    return SetLinkActive<LinkExitMod>(EMoLinker, scope, triggerId, area, active);
}

bool CAEngine::SetExitTelLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active) {
    return SetLinkActive<LinkExitTel>(ETeLinker, scope, triggerId, area, active);
}

bool CAEngine::SetExitLandLinkActive(int32_t scope, int32_t triggerId, int32_t area, bool active) {
    return SetLinkActive<LinkExitLand>(ELaLinker, scope, triggerId, area, active);
}

// Covers doors and switches only. Placed effects and area sounds also depend on the area, but they
// go through MovePlacedFX and MoveDecorSoundVoices, which need the old area as well as the new
// one.
void CAEngine::ApplyDecorLinks(int32_t area) {
    CoLinker.ApplyArea(area);
    EZILinker.ApplyArea(area);
    ELaLinker.ApplyArea(area);
    EMoLinker.ApplyArea(area);
    ETeLinker.ApplyArea(area);
    DLinker.ApplyArea(area);
    // A decor-object link's Apply sets it active again to its own state.
    ODLinker.ApplyArea(area);
    SDLinker.ApplyArea(area);
}

// Characters in PLinker and the unbound effects in FloatFX are not cleared here.
void CAEngine::DeleteLinkedObjects() {
    for (CLinker *linker : {&CoLinker, &EZILinker, &EMoLinker, &ELaLinker, &ETeLinker, &SDLinker, &ODLinker,
                            &DLinker, &FXLinker, &DecorSounds})
        linker->Clear();
    for (CObjList &scope : Sounds2D)
        scope.Clear();
}
