/*
 * Keeps a character's lasting state and carries it over to the entity that stands for it while its
 * area is loaded. ArriveInArea builds the entity, has Apply push the stored state into it and
 * loads the effects; LeaveArea notes which effects have finished and takes it all down again. The
 * Pending bits say which groups of state the entity still has to receive, and Apply clears them
 * group by group. Save and Restore move the same state through the archive, and Take and Drop
 * manage the three slots for held objects.
 */
#include "adventure/perso.h"

#include "entities/objman.h"
#include "framework/save_archive.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <cstring>
#include <type_traits>

namespace {

// The automaton event a character gets once its entity has been set up.
constexpr int32_t kArrivedEvent = 28;
// The wider tolerance goes with the turn made at once in Apply, the narrower one with the stepwise
// turn in FaceTarget.
constexpr float kFaceAtOnceTolerance = 30.0f;
constexpr float kFaceStepTolerance = 15.0f;

ObjMan *Manager(CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

bool IsClass(const CStr &className, const char *expected) {
    return className.Text() && std::strcmp(className.Text(), expected) == 0;
}

// Negative numbers are written as their unsigned bit pattern; Restore casts them back to int32_t,
// which gives the same number again.
uint32_t Unsigned(int32_t value) {
    return static_cast<uint32_t>(value);
}

// A key read when present; false only when present and malformed.
template <class T> bool ReadOptional(const char *key, const char *format, T &out) {
    // A missing key leaves the output untouched, so a member passed here keeps the value it had
    // before Restore.
    SaveValue value = 0;
    int32_t count = 0;
    CStr text;
    if (!SaveFindKey(key, text))
        return true;
    if (!SaveReadKey(key, format, &value, count) || count != 1)
        return false;
    // For a bool only the value 1 counts as true; other types are simply cast.
    if constexpr (std::is_same_v<T, bool>)
        out = value == 1;
    else
        out = static_cast<T>(value);
    return true;
}

} // namespace

// No check is made for an item already held; each call makes a new node.
void Inventaire::Put(int32_t objectId) {
    Nodes.Insert(new CNamedObject(nullptr, objectId, 0));
}

bool Inventaire::Remove(int32_t objectId) {
    // An item that is not held is no failure: the result is true either way. The list only unlinks
    // the node, so it is deleted here.
    if (CNamedObject *node = Nodes.FindById(objectId)) {
        Nodes.Remove(node);
        delete node;
    }
    return true;
}

bool Inventaire::Has(int32_t objectId) const {
    return Nodes.FindById(objectId) != nullptr;
}

int32_t Inventaire::GetItem(int32_t n) const {
    // The position read is one past n: -1 reads position 0 and 0 reads position 1. A position
    // outside the list gives -1.
    const int32_t position = n + 1;
    if (position < 0 || position >= Nodes.GetCount())
        return -1;
    return Nodes.GetAt(position)->id;
}

Perso::Perso(int32_t characterId, int32_t scope, CLevelWorld *world, int32_t area, int32_t box)
    : CScenarioObject(characterId, scope), Area(area), Box(box), World(world) {
    flags = 1;
}

// Without an entity manager there is nothing live to take down. Otherwise the held objects of the
// left and right slots and the character's own effect go first.
Perso::~Perso() {
    ObjMan *objMan = Manager(World);
    if (!objMan)
        return;
    if (AccessG != kAdvNone)
        objMan->RemoveEntity(kListObjects, AccessG);
    if (AccessD != kAdvNone)
        objMan->RemoveEntity(kListObjects, AccessD);
    if (OwnFX != kAdvNone && objMan->IsFXLoaded(OwnFX))
        objMan->UnloadFX(OwnFX);
    // The linked effects are attached to the character's entity, so they are unloaded before it is
    // removed.
    if (HasEntity()) {
        for (CNamedObject *node = LinkedFX.GetHead(); node; node = node->next)
            if (objMan->IsFXLoaded(node->id))
                objMan->UnloadFX(node->id);
        objMan->RemoveEntity(kListCharacters, id);
    }
}

bool Perso::HasEntity() const {
    ObjMan *objMan = Manager(World);
    return objMan && objMan->lists[kListCharacters].FindById(id) != nullptr;
}

bool Perso::IsCurrent() const {
    int32_t current = kAdvNone;
    return World && World->decMan && World->decMan->GetCurrentAreaId(current) && current == Area;
}

void Perso::SetActive(bool active) {
    // Active and the base class's flag byte must change together, since IsActive reads the flag
    // byte while Apply and Save read Active.
    Active = active;
    flags = active ? 1 : 0;
    // Switching on only stores the state: effects stopped by an earlier switch-off are not started
    // again. The entity's own active state is not touched here; Apply sets it when the flags group
    // is pending.
    if (active)
        return;
    ObjMan *objMan = Manager(World);
    if (OwnFXStarted && OwnFX != kAdvNone && objMan && objMan->IsFXLoaded(OwnFX))
        objMan->StopFX(OwnFX);
    // The marks are cleared even without a manager, so ArriveInArea will not start these effects
    // later.
    OwnFXStarted = false;
    for (CNamedObject *node = LinkedFX.GetHead(); node; node = node->next) {
        if (objMan && objMan->IsFXLoaded(node->id))
            objMan->StopFX(node->id);
        static_cast<CLinkedFXNode *>(node)->Started = false;
    }
}

// Without an entity the call fails and keeps all Pending bits, so the state can still be pushed
// once there is one.
bool Perso::Apply() {
    ObjMan *objMan = Manager(World);
    if (!objMan || !HasEntity())
        return false;
    if (Pending & kPendingFlags) {
        if (Active != objMan->IsActive(id))
            objMan->SetActive(id, Active);
        if (Visible != objMan->IsVisible(id))
            objMan->SetVisible(id, Visible);
        objMan->SetCollideDecor(id, ColliD);
        objMan->SetCollideObjects(id, ColliO);
        // A dead character gets its death state, an empty string if none was stored, and is then
        // marked dead. Box collision is switched on only for a living one.
        if (Dead) {
            objMan->SetAutomatonState(id, DeadState.Text() ? DeadState.Text() : "");
            objMan->SetDead(id);
        } else if (ColliB) {
            objMan->SetCollideBox(id, true);
        }
        Pending &= ~kPendingFlags;
    }
    // A slot counts only while its link is set: after Drop the object's number is still there, but
    // the object is not attached again.
    if (Pending & kPendingHeld) {
        if (AccessG != kAdvNone && LinkG)
            objMan->AttachHeld(id, AccessG, kSlotLeft);
        if (AccessD != kAdvNone && LinkD)
            objMan->AttachHeld(id, AccessD, kSlotRight);
        if (AccessT != kAdvNone && LinkT)
            objMan->AttachHeld(id, AccessT, kSlotHead);
        Pending &= ~kPendingHeld;
    }
    // A dead character keeps its facing bit: it never turns to its target.
    if ((Pending & kPendingFacing) && !Dead) {
        if (AATarget != kAdvNone)
            objMan->FaceEntity(id, AATarget, true, kFaceAtOnceTolerance);
        // The event is posted with or without a target, and only after the flags and held objects
        // have been dealt with.
        objMan->PostEvent(kArrivedEvent, id);
        Pending &= ~kPendingFacing;
    }
    return true;
}

// With no target there is nothing to turn towards, which counts as success.
bool Perso::FaceTarget() {
    if (AATarget == kAdvNone)
        return true;
    ObjMan *objMan = Manager(World);
    return objMan && objMan->FaceEntity(id, AATarget, false, kFaceStepTolerance);
}

bool Perso::CreateEntity() {
    ObjMan *objMan = Manager(World);
    if (!objMan || !objMan->AddPerso(id, Box, Area, -1))
        return false;
    // The held objects must exist before Apply attaches them. One that already has an entity is
    // reused rather than added a second time.
    for (const int32_t object : {AccessG, AccessD}) {
        if (object != kAdvNone && !objMan->FindEntity(object) && !objMan->AddObject(object, -1, Area))
            return false;
    }
    // A new entity has received none of the stored state yet, so every group is marked pending,
    // whatever was applied to an earlier one.
    Pending = kPendingAll;
    return Apply();
}

void Perso::LeaveArea() {
    ObjMan *objMan = Manager(World);
    if (!objMan)
        return;
    // Whether an effect is done can be asked only while it is loaded, so this comes before the
    // unloading. A finished effect loses its mark and will not be replayed on arrival; one still
    // running keeps it and is started again.
    if (OwnFX != kAdvNone && objMan->IsFXLoaded(OwnFX) && objMan->IsFXDone(OwnFX))
        OwnFXStarted = false;
    for (CNamedObject *node = LinkedFX.GetHead(); node; node = node->next)
        if (objMan->IsFXLoaded(node->id) && objMan->IsFXDone(node->id))
            static_cast<CLinkedFXNode *>(node)->Started = false;
    // The entity's name is copied onto this object while the entity still exists.
    if (CNamedObject *entity = objMan->lists[kListCharacters].FindById(id))
        SetName(entity->GetName());
    if (OwnFX != kAdvNone)
        objMan->UnloadFX(OwnFX);
    for (CNamedObject *node = LinkedFX.GetHead(); node; node = node->next)
        objMan->UnloadFX(node->id);
    objMan->RemoveEntity(kListCharacters, id);
}

bool Perso::ArriveInArea() {
    ObjMan *objMan = Manager(World);
    // CreateEntity returns false when there is no manager, so objMan can be used without a test
    // from here on.
    if (!CreateEntity())
        return false;
    // The effect is loaded in any case but started only if it was marked as started when the
    // character left.
    if (OwnFX != kAdvNone && objMan->LoadFXOnPerso(OwnFX, id, 0) && OwnFXStarted)
        objMan->StartFX(OwnFX);
    for (CNamedObject *node = LinkedFX.GetHead(); node; node = node->next) {
        if (objMan->LoadFXLinked(node->id, id, node->GetName(), 0) &&
            static_cast<CLinkedFXNode *>(node)->Started)
            objMan->StartFX(node->id);
    }
    return true;
}

bool Perso::LoadOwnFX(int32_t effectId) {
    // Without an entity only the number is stored, and ArriveInArea loads the effect later. With
    // one, the previous effect is unloaded before the new one is loaded onto the character.
    if (HasEntity()) {
        ObjMan &objMan = *Manager(World);
        if (OwnFX != kAdvNone)
            objMan.UnloadFX(OwnFX);
        if (!objMan.LoadFXOnPerso(effectId, id, 0))
            return false;
    }
    OwnFX = effectId;
    return true;
}

bool Perso::Save() {
    ObjMan *objMan = Manager(World);
    // An effect that is not loaded never counts as finished, so its started mark is saved as it
    // stands.
    auto finished = [objMan](int32_t effect) {
        return objMan && objMan->IsFXLoaded(effect) && objMan->IsFXDone(effect);
    };
    // The character's record stays open after these fields: the inventories and effects below are
    // written nested inside it, and the very last SaveEndObject closes it.
    bool ok = SaveBeginObject() && SaveWriteString("Class    ", "Perso") &&
              SaveWriteUInt("ID       ", Unsigned(id)) && SaveWriteUInt("Scope    ", Unsigned(key)) &&
              SaveWriteUInt("Area     ", Unsigned(Area)) && SaveWriteBool("Active   ", Active) &&
              SaveWriteBool("Visible  ", Visible) && SaveWriteBool("ColliD   ", ColliD) &&
              SaveWriteBool("ColliO   ", ColliO) && SaveWriteBool("ColliB   ", ColliB) &&
              SaveWriteBool("Dead     ", Dead) &&
              SaveWriteString("DeadState", DeadState.Text() ? DeadState.Text() : "") &&
              SaveWriteUInt("AccessG  ", Unsigned(AccessG)) && SaveWriteBool("LinkG    ", LinkG) &&
              SaveWriteUInt("AccessD  ", Unsigned(AccessD)) && SaveWriteBool("LinkD    ", LinkD) &&
              SaveWriteUInt("AccessT  ", Unsigned(AccessT)) && SaveWriteBool("LinkT    ", LinkT);
    // Once a write has failed, ok ends both loops and keeps the remaining records from being
    // written.
    for (CNamedObject *node = Inventories.GetHead(); ok && node; node = node->next) {
        ok = SaveBeginObject() && SaveWriteString("Class", "Inventaire") &&
             SaveWriteUInt("ID", Unsigned(node->id));
        for (CNamedObject *item = static_cast<Inventaire *>(node)->Nodes.GetHead(); ok && item;
             item = item->next)
            ok = SaveBeginObject() && SaveWriteString("Class", "Node") &&
                 SaveWriteUInt("ID   ", Unsigned(item->id)) && SaveEndObject();
        ok = ok && SaveEndObject();
    }
    for (CNamedObject *node = LinkedFX.GetHead(); ok && node; node = node->next) {
        auto *linked = static_cast<CLinkedFXNode *>(node);
        // Saving also updates the live marks, so an effect that has run out is not recorded as
        // started.
        if (finished(linked->id))
            linked->Started = false;
        ok = SaveBeginObject() && SaveWriteString("Class  ", "FX") && SaveWriteInt("ID     ", linked->id) &&
             SaveWriteString("Frame  ", linked->GetName() ? linked->GetName() : "") &&
             SaveWriteInt("Scope  ", linked->key) && SaveWriteBool("Started", linked->Started) &&
             SaveEndObject();
    }
    if (OwnFX != kAdvNone && finished(OwnFX))
        OwnFXStarted = false;
    // This record is written even without an own effect; Restore then finds kAdvNone as its number
    // and loads nothing.
    return ok && SaveBeginObject() && SaveWriteString("Class  ", "FXP") &&
           SaveWriteUInt("ID     ", Unsigned(OwnFX)) && SaveWriteBool("Started", OwnFXStarted) &&
           SaveEndObject() && SaveEndObject();
}

bool Perso::Restore() {
    if (!SaveArchiveInfo.reader)
        return false;
    // Active is read into a local so that it can go through SetActive, which keeps the flag byte
    // in step.
    bool active = Active;
    if (!ReadOptional("Active", "b", active) || !ReadOptional("Visible", "b", Visible) ||
        !ReadOptional("ColliD", "b", ColliD) || !ReadOptional("ColliO", "b", ColliO) ||
        !ReadOptional("ColliB", "b", ColliB) || !ReadOptional("Dead", "b", Dead) ||
        !ReadOptional("AccessG", "u", AccessG) || !ReadOptional("LinkG", "b", LinkG) ||
        !ReadOptional("AccessD", "u", AccessD) || !ReadOptional("LinkD", "b", LinkD) ||
        !ReadOptional("AccessT", "u", AccessT) || !ReadOptional("LinkT", "b", LinkT))
        return false;
    // This has to come before the effect records are read: switching off clears the started marks,
    // and the FXP record sets OwnFXStarted afterwards.
    SetActive(active);
    CStr text;
    if (SaveFindKey("DeadState", text)) {
        SaveValue value = 0;
        int32_t count = 0;
        if (!SaveReadKey("DeadState", "s", &value, count) || count != 1)
            return false;
        // The text belongs to the archive value, so it is taken over before SaveFreeValues
        // releases it.
        DeadState = reinterpret_cast<const char *>(value);
        SaveFreeValues(&value, "s");
    }

    CStr className;
    uint32_t objectId = 0;
    bool firstFX = true;
    while (SaveNextObject(true, className, objectId)) {
        const int32_t object = static_cast<int32_t>(objectId);
        if (IsClass(className, "Inventaire")) {
            // An inventory number this character does not have is passed over by the block skip at
            // the end of the loop.
            if (Inventaire *inventory = FindInventory(object)) {
                // The saved contents replace the current ones; without the clear, items already
                // held would be listed twice.
                inventory->Nodes.Clear();
                CStr nodeClass;
                uint32_t item = 0;
                // The node walk ends past the inventory's closing brace; come back for the skip.
                SaveArchiveInfo.reader->PushPosition();
                while (SaveNextObject(true, nodeClass, item)) {
                    if (IsClass(nodeClass, "Node"))
                        inventory->Put(static_cast<int32_t>(item));
                    if (!SaveSkipBlock()) {
                        // The pushed position is popped on the failing path too, so the reader's
                        // position stack stays balanced.
                        SaveArchiveInfo.reader->PopPosition();
                        return false;
                    }
                }
                SaveArchiveInfo.reader->PopPosition();
            }
        } else if (IsClass(className, "FX")) {
            // Only the first effect record empties the list, so a save without any leaves
            // SavedLinkedFX as it was. LinkedFX itself is not changed here.
            if (firstFX)
                SavedLinkedFX.Clear();
            firstFX = false;
            SaveValue values[2] = {0, 0};
            int32_t count = 0;
            bool started = false;
            if (!SaveReadKey("Scope", "d", values, count) || count != 1 ||
                !ReadOptional("Started", "b", started))
                return false;
            // The scope has to be taken out now, because reading Frame reuses values[0].
            const int32_t scope = static_cast<int32_t>(values[0]);
            if (!SaveReadKey("Frame", "s", values, count) || count != 1)
                return false;
            auto *node = new CLinkedFXNode(object, scope, reinterpret_cast<const char *>(values[0]));
            SaveFreeValues(values, "s");
            node->Started = started;
            SavedLinkedFX.Insert(node);
        } else if (IsClass(className, "FXP")) {
            bool started = false;
            if (!ReadOptional("Started", "b", started))
                return false;
            // The number is set first and the mark after it. Nothing is started here; ArriveInArea
            // starts the effect if the mark is set.
            if (object != kAdvNone)
                LoadOwnFX(object);
            OwnFXStarted = started;
        }
        // Every record is left through this skip, including those of classes not handled above,
        // which are thereby ignored.
        if (!SaveSkipBlock())
            return false;
    }
    return true;
}

Inventaire *Perso::FindInventory(int32_t inventoryId) const {
    return static_cast<Inventaire *>(Inventories.FindById(inventoryId));
}

// Any slot other than left or right falls to the head field. The reference lets Take and Drop
// write to all three slots with the same code.
int32_t &Perso::SlotField(int32_t slot) {
    return slot == kSlotLeft ? AccessG : slot == kSlotRight ? AccessD : AccessT;
}

bool &Perso::SlotLink(int32_t slot) {
    return slot == kSlotLeft ? LinkG : slot == kSlotRight ? LinkD : LinkT;
}

bool Perso::Take(int32_t slot, int32_t objectId) {
    int32_t &field = SlotField(slot);
    bool &link = SlotLink(slot);
    const bool current = IsCurrent();
    ObjMan *objMan = Manager(World);
    // For an empty slot in the current area, the object's entity is found or added before anything
    // is stored, so a failure leaves the slot empty. Elsewhere only the number and link are kept,
    // and the object is attached when the character next arrives.
    if (field == kAdvNone) {
        if (current) {
            if (!objMan || (!objMan->FindEntity(objectId) && !objMan->AddObject(objectId, -1, Area)))
                return false;
        }
        field = objectId;
        link = true;
        if (current)
            objMan->AttachHeld(id, objectId, slot);
        return true;
    }
    // The same object, still linked, needs no work. If slot left holds object 5 with its link
    // cleared by Drop, taking 5 again gets past this test and is linked and attached anew.
    if (field == objectId && link)
        return true;
    field = objectId;
    link = true;
    if (current && objMan)
        objMan->AttachHeld(id, objectId, slot);
    return true;
}

bool Perso::Drop(int32_t slot) {
    int32_t &field = SlotField(slot);
    bool &link = SlotLink(slot);
    if (field == kAdvNone || !link)
        return false;
    // Only the link is cleared. The number stays in the slot, so it is still saved, and a second
    // Drop returns false because of the missing link.
    link = false;
    if (IsCurrent()) {
        if (ObjMan *objMan = Manager(World))
            objMan->DetachHeld(id, slot);
    }
    return true;
}
