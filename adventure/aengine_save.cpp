// The engine's section "Adv" of a save archive: the current area, the events, the free effects,
// the characters' states and every linker's objects. A loaded game has already rebuilt the chapter
// from its scripts, so the section only brings back the state of objects that exist again; records
// of objects the scripts no longer make are skipped.
#include "adventure/adv_objects.h"
#include "adventure/aengine.h"
#include "adventure/links.h"
#include "adventure/perso.h"

#include "entities/objman.h"
#include "framework/save_archive.h"
#include "world/level_world.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

uint32_t Unsigned(int32_t value) {
    return static_cast<uint32_t>(value);
}

bool IsClass(const CStr &className, const char *expected) {
    return className.Text() && std::strcmp(className.Text(), expected) == 0;
}

// The decor switches in the order of the save, each with the class of its records and the engine
// method that makes (or finds) and switches a link.
struct SwitchLinker {
    const char *object;
    const char *linkClass;
    CLinker CAEngine::*linker;
    bool (CAEngine::*set)(int32_t scope, int32_t id, int32_t area, bool active);
};

const SwitchLinker kSwitchLinkers[] = {
    {"CoLinker", "LinkColliObj", &CAEngine::CoLinker, &CAEngine::SetCollisionLinkActive},
    {"EZILinker", "LinkExitZI", &CAEngine::EZILinker, &CAEngine::SetExitZILinkActive},
    {"EMoLinker", "LinkExitMod", &CAEngine::EMoLinker, &CAEngine::SetExitModLinkActive},
    {"ELaLinker", "LinkExitLand", &CAEngine::ELaLinker, &CAEngine::SetExitLandLinkActive},
    {"ETeLinker", "LinkExitTel", &CAEngine::ETeLinker, &CAEngine::SetExitTelLinkActive},
    {"ODLinker", "LinkObjDec", &CAEngine::ODLinker, &CAEngine::SetObjectDecorLinkActive},
    {"SDLinker", "LinkDecSnd", &CAEngine::SDLinker, &CAEngine::SetDecorSoundLinkActive},
};
constexpr size_t kSwitchLinkerCount = std::size(kSwitchLinkers);

// ---- reading ----

// One required key of the current block.
bool ReadInt(const char *key, const char *format, int32_t &out) {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey(key, format, &value, count) || count != 1)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ReadBool(const char *key, bool &out) {
    int32_t value = 0;
    if (!ReadInt(key, "b", value))
        return false;
    out = value == 1;
    return true;
}

// The next object block of the current block must be of that class; the position is then inside it.
bool EnterObject(const char *expected) {
    CStr className;
    uint32_t id = 0;
    return SaveNextChild(false, className, id) == SaveChild::Object && IsClass(className, expected);
}

// Walks the object blocks of the current block up to its end, handing each to `record` with its
// class (and id, when wanted), which reads what it needs and leaves the block behind it; false at
// the first broken block or refused record.
template <typename Record> bool ReadRecords(Record record, bool wantId = true) {
    CStr className;
    uint32_t id = 0;
    for (;;) {
        const SaveChild next = SaveNextChild(wantId, className, id);
        if (next == SaveChild::End)
            return true;
        if (next == SaveChild::Broken || !record(className, id))
            return false;
    }
}

// Every object of the current block is well formed, nested ones included; the block is left.
bool CheckBlockShape(int32_t depth = 0) {
    return ReadRecords([depth](const CStr &, uint32_t) { return depth <= 8 && CheckBlockShape(depth + 1); },
                       false);
}

struct SavedPerso {
    int32_t id;
    int32_t area;
    int32_t scope;
};

struct SavedDoor {
    int32_t id;
    int32_t scope;
    int32_t area;
    bool locked;
    bool closed;
};

struct SavedLink {
    int32_t id;
    int32_t scope;
    int32_t area;
    bool active;
};

struct SavedFX {
    int32_t id;
    bool start;
    bool stop;
    bool done;
};

// What Restore applies, read and checked before anything changes.
struct SavedAdv {
    int32_t area = kAdvNone;
    std::vector<SavedPerso> persos;
    std::vector<SavedDoor> doors;
    std::vector<SavedLink> links[kSwitchLinkerCount];
    std::vector<SavedFX> effects;
};

// A character's sub-objects as Perso::Restore reads them: every one with its class and id, an
// inventory's nodes too, a linked effect with its scope and frame.
bool CheckPersoRecord() {
    return ReadRecords([](const CStr &className, uint32_t) {
        if (IsClass(className, "Inventaire"))
            return ReadRecords([](const CStr &, uint32_t) { return CheckBlockShape(); });
        if (IsClass(className, "FX")) {
            SaveValue frame = 0;
            int32_t count = 0;
            int32_t scope = 0;
            if (!ReadInt("Scope", "d", scope) || !SaveReadKey("Frame", "s", &frame, count) || count != 1)
                return false;
            SaveFreeValues(&frame, "s");
        }
        return CheckBlockShape();
    });
}

bool ReadPersos(SavedAdv &saved) {
    return ReadRecords([&saved](const CStr &className, uint32_t id) {
        if (!IsClass(className, "Perso"))
            return CheckBlockShape();
        SavedPerso perso{static_cast<int32_t>(id), kAdvNone, 0};
        if (!ReadInt("Area", "u", perso.area) || !ReadInt("Scope", "u", perso.scope) || !CheckPersoRecord())
            return false;
        saved.persos.push_back(perso);
        return true;
    });
}

bool ReadDoors(SavedAdv &saved) {
    return ReadRecords([&saved](const CStr &className, uint32_t id) {
        if (IsClass(className, "AdvDoor")) {
            SavedDoor door{static_cast<int32_t>(id), 0, kAdvNone, false, true};
            if (!ReadInt("Area", "u", door.area) || !ReadBool("Locked", door.locked) ||
                !ReadBool("Closed", door.closed) || !ReadInt("Scope", "u", door.scope))
                return false;
            saved.doors.push_back(door);
        }
        return CheckBlockShape();
    });
}

bool ReadLinks(const char *linkClass, std::vector<SavedLink> &out) {
    return ReadRecords([linkClass, &out](const CStr &className, uint32_t id) {
        if (IsClass(className, linkClass)) {
            SavedLink link{static_cast<int32_t>(id), 0, kAdvNone, true};
            if (!ReadInt("Area", "u", link.area) || !ReadInt("Scope", "d", link.scope) ||
                !ReadBool("Active", link.active))
                return false;
            out.push_back(link);
        }
        return CheckBlockShape();
    });
}

bool ReadPlacedFX(SavedAdv &saved) {
    return ReadRecords([&saved](const CStr &className, uint32_t id) {
        if (IsClass(className, "AdvFX")) {
            SavedFX fx{static_cast<int32_t>(id), false, false, false};
            if (!ReadBool("Start", fx.start) || !ReadBool("Stop", fx.stop) || !ReadBool("Done", fx.done))
                return false;
            saved.effects.push_back(fx);
        }
        return CheckBlockShape();
    });
}

// The whole section, read without changing anything; false at the first thing missing.
bool ReadAdvSection(SavedAdv &saved) {
    if (!SaveArchiveInfo.reader || !SaveSeekSection("Adv", false) || !ReadInt("Area", "u", saved.area))
        return false;
    if (!EnterObject("SrvEvt") || !CheckBlockShape() || !EnterObject("FloatFX") || !CheckBlockShape())
        return false;
    if (!EnterObject("PLinker") || !ReadPersos(saved))
        return false;
    if (!EnterObject("DLinker") || !ReadDoors(saved))
        return false;
    for (size_t i = 0; i < kSwitchLinkerCount; ++i)
        if (!EnterObject(kSwitchLinkers[i].object) || !ReadLinks(kSwitchLinkers[i].linkClass, saved.links[i]))
            return false;
    return EnterObject("FXLinker") && ReadPlacedFX(saved);
}

// Positions the reader inside the n-th "Perso" record of the section's character linker.
bool SeekPersoRecord(size_t n) {
    if (!SaveSeekSection("Adv", false) || !EnterObject("SrvEvt") || !SaveSkipBlock() ||
        !EnterObject("FloatFX") || !SaveSkipBlock() || !EnterObject("PLinker"))
        return false;
    CStr className;
    uint32_t id = 0;
    for (size_t seen = 0;;) {
        if (SaveNextChild(true, className, id) != SaveChild::Object)
            return false;
        if (IsClass(className, "Perso") && seen++ == n)
            return true;
        if (!SaveSkipBlock())
            return false;
    }
}

} // namespace

// ---- writing ----

bool CAEngine::Save() {
    if (!SaveWriteSection("Adv") || !SaveWriteUInt("Quest  ", Unsigned(Quest)) ||
        !SaveWriteUInt("Chapt  ", Unsigned(Chapter)) || !SaveWriteUInt("Area   ", Unsigned(Area)) ||
        !SaveWriteBool("Paladin", Paladin))
        return false;
    if (!EventServer.Save())
        return false;

    bool ok = SaveBeginObject() && SaveWriteString("Class", "FloatFX");
    for (int32_t scope = kScopeGame; ok && scope < kScopeCount; ++scope)
        for (CNamedObject *node = FloatFX[scope].GetHead(); ok && node; node = node->next)
            ok = SaveBeginObject() && SaveWriteString("Class", "FX") &&
                 SaveWriteUInt("ID   ", Unsigned(node->id)) && SaveWriteUInt("Scope", Unsigned(scope)) &&
                 SaveEndObject();
    ok = ok && SaveEndObject();

    ok = ok && SaveBeginObject() && SaveWriteString("Class", "PLinker");
    for (CNamedObject *node = PLinker.GetHead(); ok && node; node = node->next) {
        CScopeNode *root = &static_cast<CAreaNode *>(node)->Root;
        ScopeTreeRestart(root);
        while (CScenarioObject *object = ok ? ScopeTreeNext(root) : nullptr)
            ok = static_cast<Perso *>(object)->Save();
    }
    ok = ok && SaveEndObject();

    ok = ok && SaveBeginObject() && SaveWriteString("Class", "DLinker");
    DLinker.ForEach([&ok](CScenarioObject *object) {
        const auto *door = static_cast<const CAdvDoor *>(object);
        ok = ok && SaveBeginObject() && SaveWriteString("Class ", "AdvDoor") &&
             SaveWriteUInt("ID    ", Unsigned(door->id)) && SaveWriteUInt("Scope ", Unsigned(door->key)) &&
             SaveWriteUInt("Area  ", Unsigned(door->Area)) && SaveWriteBool("Locked", door->Locked()) &&
             SaveWriteBool("Closed", door->Closed) && SaveEndObject();
    });
    ok = ok && SaveEndObject();

    for (const SwitchLinker &switches : kSwitchLinkers) {
        ok = ok && SaveBeginObject() && SaveWriteString("Class", switches.object);
        (this->*switches.linker).ForEach([&ok](CScenarioObject *object) {
            ok = ok && static_cast<const LinkObject *>(object)->Save();
        });
        ok = ok && SaveEndObject();
    }

    ObjMan *objMan = World ? World->objMan : nullptr;
    ok = ok && SaveBeginObject() && SaveWriteString("Class", "FXLinker");
    FXLinker.ForEach([&ok, objMan](CScenarioObject *object) {
        auto *fx = static_cast<CAdvFX *>(object);
        // An effect that has run to its end is recorded as done, not as started: a loaded game would
        // otherwise play it once more.
        if (fx->Started && objMan && objMan->IsFXLoaded(fx->id) && objMan->IsFXDone(fx->id)) {
            fx->Started = false;
            fx->Done = true;
        }
        ok = ok && SaveBeginObject() && SaveWriteString("Class ", "AdvFX") &&
             SaveWriteUInt("ID    ", Unsigned(fx->id)) && SaveWriteInt("Scope ", fx->key) &&
             SaveWriteBool("Start ", fx->Started) && SaveWriteBool("Stop  ", fx->Stopped) &&
             SaveWriteBool("Done  ", fx->Done) && SaveEndObject();
    });
    return ok && SaveEndObject();
}

// ---- reading back ----

bool CAEngine::Restore() {
    SavedAdv saved;
    if (!ReadAdvSection(saved))
        return false;
    ObjMan *objMan = World ? World->objMan : nullptr;

    // The events restore themselves from inside their object.
    if (!SaveSeekSection("Adv", false) || !EnterObject("SrvEvt"))
        return false;
    SaveArchiveInfo.reader->PushPosition();
    const bool events = EventServer.Load();
    SaveArchiveInfo.reader->PopPosition();
    if (!events)
        return false;
    Area = saved.area;

    const int32_t current = GetCurrentArea();
    for (size_t n = 0; n < saved.persos.size(); ++n) {
        const SavedPerso &record = saved.persos[n];
        Perso *perso = FindPerso(record.id);
        if (!perso)
            continue;
        if (!SeekPersoRecord(n))
            return false;
        SaveArchiveInfo.reader->PushPosition();
        const bool read = perso->Restore();
        SaveArchiveInfo.reader->PopPosition();
        if (!read)
            return false;
        if (record.area == perso->Area) {
            perso->Pending = kPendingFlags;
            continue;
        }
        const bool hadEntity = perso->HasEntity();
        if (hadEntity && objMan) {
            if (perso->OwnFX != kAdvNone)
                objMan->UnloadFX(perso->OwnFX);
            for (CNamedObject *node = perso->LinkedFX.GetHead(); node; node = node->next)
                objMan->UnloadFX(node->id);
            objMan->RemoveEntity(kListCharacters, perso->id);
            perso->Pending = kPendingAll;
        }
        if (!MovePerso(record.id, record.area))
            continue;
        if (record.area != current || !objMan || !objMan->AddPerso(perso->id, perso->Box, perso->Area, -1))
            continue;
        for (const int32_t object : {perso->AccessG, perso->AccessD})
            if (object != kAdvNone && !objMan->FindEntity(object))
                objMan->AddObject(object, -1, perso->Area);
        perso->Pending = kPendingFlags | kPendingFacing;
        perso->Apply();
        // The held objects wait for the world's restore; a character with an alter ego also gets
        // its flags again then, on whichever of the two the world leaves in place.
        perso->Pending = kPendingHeld;
        if (objMan->lists[kListAlterEgos].FindById(perso->id))
            perso->Pending |= kPendingFlags;
    }

    for (const SavedDoor &door : saved.doors) {
        LockDoor(door.scope, door.id, door.area, door.locked);
        if (door.closed)
            CloseDoor(door.scope, door.id, door.area, true);
        else
            OpenDoor(door.scope, door.id, door.area, true);
    }
    for (size_t i = 0; i < kSwitchLinkerCount; ++i) {
        const auto set = kSwitchLinkers[i].set;
        for (const SavedLink &link : saved.links[i])
            (this->*set)(link.scope, link.id, link.area, link.active);
    }

    for (const SavedFX &record : saved.effects) {
        auto *fx = static_cast<CAdvFX *>(FXLinker.FindAnywhere(record.id));
        if (!fx)
            continue;
        const bool loaded = objMan && objMan->IsFXLoaded(fx->id);
        if (fx->Started && (record.done || record.stop)) {
            fx->Stopped = fx->Done = true;
            fx->Started = fx->Paused = fx->Resumed = false;
            if (loaded)
                objMan->StopFX(fx->id);
        } else if (!fx->Started && record.start && !record.done) {
            fx->Started = true;
            if (loaded)
                objMan->StartFX(fx->id);
        }
    }
    return true;
}

bool CAEngine::RestoreAreaState() {
    ObjMan *objMan = World ? World->objMan : nullptr;
    CAreaNode *node = static_cast<CAreaNode *>(PLinker.FindById(GetCurrentArea()));
    std::vector<Perso *> persos;
    if (node) {
        ScopeTreeRestart(&node->Root);
        while (CScenarioObject *object = ScopeTreeNext(&node->Root))
            persos.push_back(static_cast<Perso *>(object));
    }
    for (Perso *perso : persos) {
        perso->Apply();
        if (!objMan)
            continue;
        if (perso->OwnFX != kAdvNone) {
            if (!objMan->IsFXLoaded(perso->OwnFX))
                objMan->LoadFXOnPerso(perso->OwnFX, perso->id, 0);
            perso->OwnFXStarted ? objMan->StartFX(perso->OwnFX) : objMan->StopFX(perso->OwnFX);
        }
        for (CNamedObject *linked = perso->LinkedFX.GetHead(); linked; linked = linked->next) {
            if (objMan->IsFXLoaded(linked->id))
                continue;
            if (objMan->LoadFXLinked(linked->id, perso->id, linked->GetName(), 0) &&
                static_cast<CLinkedFXNode *>(linked)->Started)
                objMan->StartFX(linked->id);
        }

        // The links the scripts made give way to the saved ones; what the save no longer links
        // floats again. A character effect cannot leave its character (the entity manager refuses
        // to unlink it): it stays linked, since a free effect would outlive the entity it plays on.
        CObjList unlinked;
        CObjList kept;
        while (CNamedObject *linked = perso->LinkedFX.GetHead()) {
            perso->LinkedFX.Remove(linked);
            (objMan->UnlinkFX(linked->id) ? unlinked : kept).Insert(linked);
        }
        while (CNamedObject *linked = kept.GetHead()) {
            kept.Remove(linked);
            perso->LinkedFX.Insert(linked);
        }
        while (CNamedObject *saved = perso->SavedLinkedFX.GetHead()) {
            perso->SavedLinkedFX.Remove(saved);
            const auto *record = static_cast<CLinkedFXNode *>(saved);
            if (CNamedObject *stays = perso->LinkedFX.FindById(record->id)) {
                static_cast<CLinkedFXNode *>(stays)->Started = record->Started;
                record->Started ? objMan->StartFX(record->id) : objMan->StopFX(record->id);
                delete saved;
                continue;
            }
            bool found = false;
            if (CNamedObject *was = unlinked.FindById(record->id)) {
                unlinked.Remove(was);
                delete was;
                found = true;
            } else if (record->key >= kScopeGame && record->key < kScopeCount) {
                if (CNamedObject *free = FloatFX[record->key].FindById(record->id)) {
                    FloatFX[record->key].Remove(free);
                    delete free;
                    found = true;
                }
            }
            if (found && LoadLinkedFX(record->id, perso->id, record->GetName(), record->Started) &&
                !record->Started)
                objMan->StopFX(record->id);
            delete saved;
        }
        while (CNamedObject *left = unlinked.GetHead()) {
            unlinked.Remove(left);
            const int32_t scope = left->key >= kScopeGame && left->key < kScopeCount ? left->key : kScopeGame;
            if (!FloatFX[scope].FindById(left->id)) {
                if (!objMan->IsFXLoaded(left->id))
                    LoadFloatFX(scope, left->id);
                else
                    FloatFX[scope].Insert(new CNamedObject(nullptr, left->id, 0));
            }
            delete left;
        }
    }
    ItemsAdded.Clear();
    ItemsRemoved.Clear();
    ItemStates.Clear();
    HudCommands.Clear();
    RefreshItemStates();
    return true;
}
