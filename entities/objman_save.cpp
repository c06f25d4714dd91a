// The "ObjMan" object of the world's save section: the alter egos, the entities of the current
// area, then the effects manager's object. Entities are matched on restore by name (alter egos) or by id; the
// object holds neither definitions nor lists nor the clock, which the area's population and the world
// rebuild.
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/save_archive.h"
#include "fx/fx_man.h"

#include <cstring>

namespace {

bool IsClass(const CStr &className, const char *expected) {
    return className.Text() && std::strcmp(className.Text(), expected) == 0;
}

// The first entity of the list whose name is the text, letter case ignored.
Entite *FindByName(const CObjList &list, const char *name) {
    return static_cast<Entite *>(list.FindByName(name, nullptr, true, true));
}

} // namespace

bool ObjMan::Save() {
    if (!SaveBeginObject() || !SaveWriteString("Class", "ObjMan"))
        return false;

    if (!SaveBeginObject() || !SaveWriteString("Class", "Alter"))
        return false;
    for (CNamedObject *node = lists[kListAlterEgos].GetHead(); node; node = node->next)
        if (!static_cast<Entite *>(node)->Save())
            return false;
    if (!SaveEndObject())
        return false;

    if (!SaveBeginObject() || !SaveWriteString("Class", "Standard"))
        return false;
    for (Entite *entity = IterFirst(-1, false, false, true); entity;
         entity = IterNext(-1, false, false, true))
        if (!entity->Save())
            return false;
    if (!SaveEndObject())
        return false;

    if (fxMan && !fxMan->Save())
        return false;
    return SaveEndObject();
}

bool ObjMan::Restore() {
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader)
        return false;
    CStr className;
    uint32_t objectId = 0;

    if (!SaveNextObject(false, className, objectId) || !IsClass(className, "Alter"))
        return false;
    reader->PushPosition();
    while (SaveNextObject(true, className, objectId) && IsClass(className, "Entite")) {
        SaveValue name = 0;
        int32_t count = 0;
        if (!SaveReadKey("Name", "s", &name, count)) {
            reader->PopPosition();
            return false;
        }
        const char *text = reinterpret_cast<const char *>(name);
        if (Entite *alter = FindByName(lists[kListAlterEgos], text)) {
            alter->Restore();
        } else {
            // The character saved as the active one of its pair is among the entities now: it
            // goes back among the alter egos before taking its state.
            Entite *entity = nullptr;
            for (int32_t index = 0; index < kEntityListCount && !entity; ++index)
                entity = FindByName(lists[index], text);
            if (entity) {
                SwapAlterEgo(static_cast<int32_t>(objectId), false);
                entity->Restore();
            }
        }
        SaveFreeValues(&name, "s");
        if (!SaveSkipBlock()) {
            reader->PopPosition();
            return false;
        }
    }
    reader->PopPosition();
    if (!SaveSkipBlock())
        return false;

    if (!SaveNextObject(false, className, objectId) || !IsClass(className, "Standard"))
        return false;
    reader->PushPosition();
    while (SaveNextObject(true, className, objectId)) {
        if (IsClass(className, "Entite"))
            if (Entite *entity = FindEntity(static_cast<int32_t>(objectId)))
                entity->Restore();
        if (!SaveSkipBlock()) {
            reader->PopPosition();
            return false;
        }
    }
    reader->PopPosition();
    if (!SaveSkipBlock())
        return false;
    return !fxMan || fxMan->Restore();
}
