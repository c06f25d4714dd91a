// The entity manager's by-id operations: what the events, the combats, the adventure engine and the
// script commands may do to an entity, a door or a fixed decor object. Each looks its subject up
// and forwards to it; a missing subject answers false and changes nothing.
#include "entities/objman.h"

#include "app/anim_callback.h"
#include "app/named_callback.h"
#include "entities/entite.h"
#include "entities/entity_script.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "media/sound_bank.h"
#include "world/dec_man.h"
#include "world/door.h"
#include "world/polytope.h"

#include <cmath>

namespace {

// The turn tolerance of OrientToEntity and OrientToBox, in degrees.
constexpr int32_t kOrientTolerance = 20;
// The facing angle of the nearness tests, in degrees.
constexpr float kNearFacingAngle = 40.0f;

// The two entities must be in the same module, whatever their orientations. The test then compares
// their world orientations, so a parent frame that is turned counts as well.
bool Aligned(Entite *entity, Entite *other, float tolerance) {
    if (!entity || !other || entity->Mod() != other->Mod())
        return false;
    const Quaternion a = WorldOrientation(entity->rootFrame);
    const Quaternion b = WorldOrientation(other->rootFrame);
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // orientations. Its sign is dropped because q and -q describe the same rotation. Two entities
    // 90 degrees apart give 0.707, so 1 - 0.707 = 0.293 has to be below the tolerance; a tolerance
    // of 0.01 accepts about 16 degrees.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return 1.0f - std::fabs(dot) < tolerance;
}

} // namespace

// ---- entity state ----

bool ObjMan::GetArea(int32_t entityId, int32_t &area) const {
    // When the lookup fails, area keeps the value the caller put there, so the caller must test
    // the result before using it.
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    area = entity->Area;
    return true;
}

bool ObjMan::SetAreaAndModule(int32_t entityId, int32_t area, int32_t module) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    entity->Area = area;
    entity->SetModule(module);
    return true;
}

bool ObjMan::SetActive(int32_t entityId, bool active) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->SetActive(active ? 1 : 0);
    return true;
}

// False stands both for an inactive entity and for an id that finds nothing; a caller that must
// tell them apart has to look the entity up itself.
bool ObjMan::IsActive(int32_t entityId) const {
    Entite *entity = FindEntity(entityId);
    return entity && entity->IsActive();
}

bool ObjMan::SetVisible(int32_t entityId, bool visible) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->Visible = visible ? 1 : 0;
    // An alter ego carries the same id as its entity, because CreateFromDefinition passes that id
    // to AddPerso, and so the one id finds both. The pair is shown and hidden together; having no
    // alter ego is normal and still answers true.
    if (auto *alter = static_cast<Entite *>(lists[kListAlterEgos].FindById(entityId)))
        alter->Visible = entity->Visible;
    return true;
}

bool ObjMan::IsVisible(int32_t entityId) const {
    Entite *entity = FindEntity(entityId);
    return entity && entity->Visible;
}

bool ObjMan::SetCollideDecor(int32_t entityId, bool on) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->ColDec = on ? 1 : 0;
    return true;
}

bool ObjMan::SetCollideBox(int32_t entityId, bool on) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->ColBox = on ? 1 : 0;
    return true;
}

bool ObjMan::SetCollideObjects(int32_t entityId, bool on) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->ColEnt = on ? 1 : 0;
    return true;
}

bool ObjMan::IsDead(int32_t entityId) const {
    Entite *entity = FindEntity(entityId);
    return entity && entity->Dead;
}

// Death also clears settled and collisionActive, so the three fields change together. Setting Dead
// elsewhere without the other two would leave the entity in a state this method does not produce.
bool ObjMan::SetDead(int32_t entityId) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->Dead = 1;
    entity->settled = 0;
    entity->collisionActive = 0;
    return true;
}

bool ObjMan::GetPulse(int32_t entityId) const {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->Pulse;
}

bool ObjMan::IsTurning(int32_t entityId) const {
    Entite *entity = FindEntity(entityId);
    return entity && entity->turnPending;
}

bool ObjMan::IsStandby(int32_t entityId) const {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->IsStandby();
}

bool ObjMan::SetRandomAnim(int32_t entityId, bool on) {
    Entite *entity = FindEntity(entityId);
    // An entity without an effective automaton is refused and keeps its RndAni value, so true
    // means that the flag was really stored.
    if (!entity || !entity->GetEffectiveAutomaton())
        return false;
    entity->RndAni = on ? 1 : 0;
    return true;
}

bool ObjMan::GetAutomatonState(int32_t entityId, CStr &stateName) const {
    // The output is emptied before the lookup, so a caller that ignores the result sees an empty
    // name and not one left from an earlier call.
    stateName.AssignText("");
    Entite *entity = FindEntity(entityId);
    if (!entity || !entity->animated)
        return false;
    stateName.AssignText(entity->stateName.Text());
    return true;
}

bool ObjMan::SetAutomatonState(int32_t entityId, const char *stateName) {
    Entite *entity = FindEntity(entityId);
    return entity && entity->SetAutomatonState(stateName, true);
}

// An id of -1 addresses the entities of the current area that are both Valid and active, and that
// branch answers true even when none matches. Any other id addresses one entity, with no test of
// its area or activity.
bool ObjMan::ResetAnimTime(int32_t entityId) {
    if (entityId != -1) {
        Entite *entity = FindEntity(entityId);
        if (!entity)
            return false;
        entity->animTime = -1.0;
        return true;
    }
    // The same selection as the update's iteration, walked without its cursor: a callback fired
    // during the update may call this.
    int32_t areaId = -1;
    // Without a decor manager areaId stays -1, and the loop then matches only entities whose Area
    // is -1.
    if (decMan)
        decMan->GetCurrentAreaId(areaId);
    // The cast in this loop holds only while the first kEntityListCount lists contain nothing but
    // Entite nodes. Lists of another node type, such as the door records and the programs, must
    // stay behind that bound.
    for (int32_t index = 0; index < kEntityListCount; ++index)
        for (CNamedObject *node = lists[index].GetHead(); node; node = node->next) {
            auto *entity = static_cast<Entite *>(node);
            if (entity->Area == areaId && entity->Valid && entity->IsActive())
                entity->animTime = -1.0;
        }
    return true;
}

// The test is one-sided: it searches the contacts of entityId alone and does not ask whether
// otherId still names an entity.
bool ObjMan::HasContact(int32_t entityId, int32_t otherId) const {
    Entite *entity = FindEntity(entityId);
    return entity && entity->contacts.FindById(otherId) != nullptr;
}

// Climbs from the definition to its type through parentId. Both outputs are written only after the
// two lookups have succeeded, so on false they are untouched.
bool ObjMan::GetEntityNames(int32_t definitionId, CStr &name, CStr &typeName) const {
    const CNamedObject *definition = definitions.FindById(definitionId);
    if (!definition)
        return false;
    const CNamedObject *type = types.FindById(static_cast<const CEntityType *>(definition)->parentId);
    if (!type)
        return false;
    // An entity made without an instance id takes the id of its definition, so the definition id
    // can find the placed entity too. Its own name is preferred, and the definition's name serves
    // when nothing is placed.
    const Entite *placed = FindEntity(definitionId);
    name.AssignText(placed ? placed->GetName() : definition->GetName());
    typeName.AssignText(type->GetName());
    return true;
}

// ---- events and callbacks ----

bool ObjMan::ClearEvents(int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    entity->eventQueue.Clear();
    return true;
}

// When the entity is missing the callback has been passed to nobody, so the caller still holds it.
// The same goes for the pulse and goto callbacks below.
bool ObjMan::AddAnimCallback(CAnimCallback *callback, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->AddAnimCallback(callback);
}

bool ObjMan::RemoveAnimCallback(int32_t callbackId, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->RemoveAnimCallback(callbackId);
}

bool ObjMan::AddPulseCallback(CNamedCallback *callback, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->AddPulseCallback(callback);
}

bool ObjMan::RemovePulseCallback(int32_t callbackId, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->RemovePulseCallback(callbackId);
}

bool ObjMan::AddGotoCallback(CNamedCallback *callback, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->AddGotoCallback(callback);
}

bool ObjMan::RemoveGotoCallback(int32_t callbackId, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->RemoveGotoCallback(callbackId);
}

// ---- placement, walking and turning ----

bool ObjMan::GetFrame(int32_t entityId, CFrame3D &frame) const {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    frame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(entity->rootFrame));
    frame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(entity->rootFrame));
    return true;
}

bool ObjMan::SetBaseFrame(int32_t entityId, CFrame3D *frame) {
    Entite *entity = FindEntity(entityId);
    if (!entity || !frame)
        return false;
    entity->SetBaseFrame(frame);
    return true;
}

bool ObjMan::SnapEntity(int32_t entityId) {
    Entite *entity = FindEntity(entityId);
    if (!entity)
        return false;
    entity->SnapToBase();
    return true;
}

bool ObjMan::MoveToBox(int32_t entityId, int32_t boxId, bool withOrientation) {
    Entite *entity = FindEntity(entityId);
    return entity && entity->MoveToBox(boxId, withOrientation);
}

// Both entities are looked up before anything moves, so a missing target leaves the first one
// where it stands.
bool ObjMan::PlaceAtEntity(int32_t entityId, int32_t otherId, bool withOrientation) {
    Entite *entity = FindEntity(entityId);
    Entite *other = FindEntity(otherId);
    if (!entity || !other)
        return false;
    entity->PlaceAtFrame(other->rootFrame, withOrientation);
    return true;
}

// Each call adds another record to the entity's list and replaces none. The record holds world
// coordinates, so it keeps its meaning when the entity moves or its parent frame changes.
bool ObjMan::RememberPlacement(int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    auto *placement = new CRememberedPlacement();
    placement->frame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(entity->rootFrame));
    placement->frame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(entity->rootFrame));
    // The list takes over the allocated record; nothing here deletes it.
    entity->rememberedPlacements.Insert(placement);
    return true;
}

bool ObjMan::GotoFrame(int32_t entityId, CFrame3D *frame, int32_t distance, bool faceAtEnd) {
    Entite *entity = FindEntity(entityId);
    if (!entity || !frame)
        return false;
    // The distance is given in script units. With the default unitScale of 10, a distance of 500
    // becomes 500 * 10 * 0.001 = 5.0. The first product is made in 32-bit integers, so distance
    // times unitScale must fit that range.
    entity->GotoFrame(frame, static_cast<float>(distance * unitScale * 0.001), faceAtEnd);
    return true;
}

bool ObjMan::GotoBox(int32_t entityId, int32_t boxId, int32_t distance, bool faceAtEnd) {
    // The search is skipped without a decor manager, and the null box then gives false, as an
    // unknown box id does. The other box methods here follow the same pattern.
    CPolytope *box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
    return box && GotoFrame(entityId, box->GetFrame(), distance, faceAtEnd);
}

bool ObjMan::GotoIBox(int32_t entityId, int32_t entryBoxId, int32_t distance, bool faceAtEnd) {
    // Differs from GotoBox only in the set of boxes searched: entry boxes here, position boxes
    // there. The same number can therefore lead to two different places.
    CPolytope *box = decMan ? decMan->FindEntryBox(entryBoxId, -1) : nullptr;
    return box && GotoFrame(entityId, box->GetFrame(), distance, faceAtEnd);
}

bool ObjMan::GotoEntity(int32_t entityId, int32_t otherId, int32_t distance, bool faceAtEnd) {
    Entite *other = FindEntity(otherId);
    // The other entity's own frame is handed on, not a copy of its position, and this is the
    // pointer that the walking entity's GotoFrame receives.
    return other && GotoFrame(entityId, other->GetFrame(), distance, faceAtEnd);
}

bool ObjMan::StopGoto(int32_t entityId) {
    Entite *entity = FindEntity(entityId);
    return entity && entity->StopRoute();
}

bool ObjMan::TurnTowardPoint(int32_t entityId, const Vec3 &point, float tolerance, bool atOnce) {
    Entite *entity = FindEntity(entityId);
    return entity && entity->TurnToward(point, tolerance, atOnce);
}

// The last two parameters stand in the opposite order to those of TurnTowardPoint. A bool and a
// float convert into each other silently, so swapped arguments would still compile.
bool ObjMan::FaceEntity(int32_t entityId, int32_t otherId, bool atOnce, float tolerance) {
    Entite *other = FindEntity(otherId);
    return other && TurnTowardPoint(entityId, WorldPosition(other->GetFrame()), tolerance, atOnce);
}

bool ObjMan::FaceBox(int32_t entityId, int32_t boxId, bool atOnce, float tolerance) {
    CPolytope *box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
    return box && TurnTowardPoint(entityId, WorldPosition(box->GetFrame()), tolerance, atOnce);
}

// Goes through the entity's RequestTurn with a whole-number tolerance, whereas TurnTowardPoint
// calls TurnToward with a float and an atOnce choice. The two paths are separate, so changing one
// does not change the other.
bool ObjMan::OrientToPoint(int32_t entityId, const Vec3 &point, int32_t tolerance) {
    Entite *entity = FindEntity(entityId);
    return entity && entity->RequestTurn(point, tolerance);
}

bool ObjMan::OrientToEntity(int32_t entityId, int32_t otherId) {
    Entite *other = FindEntity(otherId);
    return other && OrientToPoint(entityId, WorldPosition(other->GetFrame()), kOrientTolerance);
}

bool ObjMan::OrientToBox(int32_t entityId, int32_t boxId) {
    CPolytope *box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
    return box && OrientToPoint(entityId, WorldPosition(box->GetFrame()), kOrientTolerance);
}

bool ObjMan::IsInZone(int32_t entityId, int32_t zoneBoxId) const {
    Entite *entity = FindEntity(entityId);
    return entity && decMan && decMan->IsInGameTrigger(entity, zoneBoxId);
}

bool ObjMan::PlaceVoiceAtEntity(CSndVoice3D *voice, int32_t entityId, bool commit) {
    Entite *entity = FindEntity(entityId);
    if (!entity || !voice)
        return false;
    voice->SetPosition(WorldPosition(entity->GetFrame()), commit);
    return true;
}

bool ObjMan::PlaceVoiceAtBox(CSndVoice3D *voice, int32_t boxId, bool commit) {
    CPolytope *box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
    if (!box || !voice)
        return false;
    voice->SetPosition(WorldPosition(box->GetFrame()), commit);
    return true;
}

// ---- holding ----

namespace {

// An id of -1 means the first character in the list, which is null when the list is empty. That
// character is not necessarily the player: after the player is removed, another one may stand at
// the head.
Entite *Character(const CObjList &characters, int32_t entityId) {
    return static_cast<Entite *>(entityId == -1 ? characters.GetHead() : characters.FindById(entityId));
}

// The slot indexes the held array directly in HasHeld, so this check has to come before each such
// access.
bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < Entite::kHoldSlots;
}

} // namespace

bool ObjMan::AttachHeld(int32_t holderId, int32_t heldId, int32_t slot) {
    Entite *holder = Character(lists[kListCharacters], holderId);
    // Objects are searched first, so an object hides a character that has the same id. The
    // characters come second, which lets one character hold another.
    Entite *held = static_cast<Entite *>(lists[kListObjects].FindById(heldId));
    if (!held)
        held = Character(lists[kListCharacters], heldId);
    // Comparing the pointers also catches the same character named in two ways, for example once
    // by -1 and once by its own id.
    if (!holder || !held || holder == held || !ValidSlot(slot))
        return false;
    return holder->AttachHeld(held, slot);
}

bool ObjMan::DetachHeld(int32_t holderId, int32_t slot) {
    Entite *holder = Character(lists[kListCharacters], holderId);
    return holder && ValidSlot(slot) && holder->DetachHeld(slot);
}

bool ObjMan::HasHeld(int32_t holderId, int32_t slot) const {
    Entite *holder = Character(lists[kListCharacters], holderId);
    // The order of the conditions matters: held[slot] is read only after the holder and the slot
    // range have been checked.
    return holder && ValidSlot(slot) && holder->held[slot] != nullptr;
}

// Looks among the objects alone, so a character that is being held answers false here.
bool ObjMan::IsHeldObject(int32_t objectId) const {
    auto *object = static_cast<Entite *>(lists[kListObjects].FindById(objectId));
    return object && object->holder != nullptr;
}

// ---- doors and fixed decor objects ----

bool ObjMan::SetDoorOpen(int32_t doorId, bool open, bool atOnce) {
    // The id is that of the door record, which PlaceDoors takes from the area's door entry. The
    // door's entity has the id of its definition instead, so that id must not be used here.
    auto *door = static_cast<CDoor *>(lists[kListDoorRecords].FindById(doorId));
    if (!door)
        return false;
    return open ? door->Open(atOnce) : door->Close(atOnce);
}

bool ObjMan::SetDoorLocked(int32_t doorId, bool locked) {
    auto *door = static_cast<CDoor *>(lists[kListDoorRecords].FindById(doorId));
    if (!door)
        return false;
    // Only the flag changes; a door that stands open is not closed by locking it.
    door->locked = locked ? 1 : 0;
    return true;
}

bool ObjMan::IsDoorOpen(int32_t doorId) const {
    auto *door = static_cast<CDoor *>(lists[kListDoorRecords].FindById(doorId));
    return door && door->open;
}

namespace {

// The entity of the fixed decor list named by the area's fixed decor entry of that number.
Entite *FixedDecorObject(const CDecMan *decMan, const CObjList &fixedObjects, int32_t number) {
    // The entry number cannot be used on the entity list directly, since CreateNamedEntity gives
    // an entity the id of its definition and not of its entry. The name is the link between the
    // two. Two entries with the same name therefore lead to the same entity, whichever number is
    // asked for.
    const CObjList *entries = decMan ? decMan->GetFixedDecorObjects() : nullptr;
    const CNamedObject *entry = entries ? entries->FindById(number) : nullptr;
    if (!entry || !entry->GetName())
        return nullptr;
    return static_cast<Entite *>(fixedObjects.FindByName(entry->GetName(), nullptr, true, true));
}

} // namespace

bool ObjMan::SetDecorObjectActive(int32_t number, bool active) {
    Entite *entity = FixedDecorObject(decMan, lists[kListFixedDecorObjects], number);
    if (!entity)
        return false;
    entity->SetActive(active ? 1 : 0);
    return true;
}

bool ObjMan::IsDecorObjectActive(int32_t number) const {
    Entite *entity = FixedDecorObject(decMan, lists[kListFixedDecorObjects], number);
    return entity && entity->IsActive();
}

// ---- alignment and facing both ways ----

bool ObjMan::IsAligned(int32_t entityId, int32_t otherId, float tolerance) const {
    return Aligned(FindEntity(entityId), FindEntity(otherId), tolerance);
}

bool ObjMan::AreFacingEachOther(int32_t entityId, int32_t otherId, float distance) const {
    // A distance of exactly 0 switches the nearness test off. Otherwise the actual distance must
    // be strictly smaller, so with a limit of 200 an entity at 200 fails. Writing the test as a
    // negated less-than also rejects a distance that is not a number.
    if (distance != 0.0f) {
        float actual = 0.0f;
        if (!GetDistance(entityId, otherId, actual) || !(actual < distance))
            return false;
    }
    // Facing has a direction: the first may look at the second while the second looks away. It is
    // therefore tested once each way with the same angle.
    return IsFacing(entityId, otherId, kNearFacingAngle, true) &&
           IsFacing(otherId, entityId, kNearFacingAngle, true);
}

bool ObjMan::IsNearAndAligned(int32_t entityId, int32_t otherId, float distance) const {
    if (distance != 0.0f) {
        float actual = 0.0f;
        if (!GetDistance(entityId, otherId, actual) || !(actual < distance))
            return false;
    }
    // Reaches Aligned, so two entities in different modules fail even when they are within the
    // distance.
    return IsAligned(entityId, otherId, kNearAlignedTolerance);
}
