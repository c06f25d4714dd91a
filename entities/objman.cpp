#include "entities/objman.h"

#include "app/anim_callback.h"
#include "entities/auto_events.h"
#include "entities/auto_prog.h"
#include "entities/entite.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "fx/fx_man.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "world/dec_man.h"
#include "world/door.h"
#include "world/polytope.h"

#include <algorithm>
#include <cmath>

namespace {

// The automaton event of the gesture a character makes to open a door.
constexpr int32_t kDoorGestureEvent = 19;
// The trigger number named in the arrival-box error when a request, not a trigger, moved the player.
constexpr uint32_t kRequestTriggerNumber = 888888;
// Degrees to radians as the facing test has always converted them (with 3.14 for pi).
constexpr double kFacingDegreesToRadians = 0.017444444444444446;

// Fired when the gesture of the door request ends; the manager then opens the pending door.
class CDoorGestureCallback : public CAnimCallback {
public:
    CDoorGestureCallback(int32_t entityId, ObjMan *manager)
        : CAnimCallback(entityId, "pause - give 2", 0, manager, 0, 0, 0) {}

    void Fire(int32_t, const char *, int32_t) override { static_cast<ObjMan *>(owner)->OnDoorGesture(); }
};

// Both active and in one module: the distance between their action frames.
bool DistanceBetween(Entite *entity, Entite *other, float &distance) {
    if (!entity || !other || !entity->IsActive() || !other->IsActive() || entity->Mod() != other->Mod())
        return false;
    const Vec3 d = WorldPosition(other->GetFrame()) - WorldPosition(entity->GetFrame());
    distance = std::sqrt(d.LengthSquared());
    return true;
}

// Whether the other lies within the angle of the entity's forward axis (0, 0, -1 of its action
// frame); level measures it at the other's height.
bool Faces(Entite *entity, Entite *other, float angle, bool level) {
    if (!entity || !other || entity->Mod() != other->Mod())
        return false;
    Vec3 position = WorldPosition(entity->GetFrame());
    const Quaternion orientation = WorldOrientation(entity->GetFrame());
    const Vec3 target = WorldPosition(other->GetFrame());
    if (level)
        position.y = target.y;
    const Vec3 forward = Quaternion::Rotate(orientation, Vec3(0.0f, 0.0f, -1.0f)).Normalized();
    Vec3 direction = target - position;
    if (direction.LengthSquared() > 0.0f)
        direction = direction.Normalized();
    // Rounding may put the cosine of aligned vectors just beyond 1.
    const double cosine = std::clamp(static_cast<double>(Vec3::Dot(forward, direction)), -1.0, 1.0);
    return std::acos(cosine) < angle * kFacingDegreesToRadians;
}

bool NearAndFacing(Entite *entity, Entite *other, float distance) {
    if (distance == 0.0f)
        return Faces(entity, other, 40.0f, true);
    float actual = 0.0f;
    return DistanceBetween(entity, other, actual) && actual < distance && Faces(entity, other, 40.0f, true);
}

} // namespace

ObjMan::ObjMan(const char *base, CDecMan *decorManager, const char *eventScript) : decMan(decorManager) {
    baseFolder.AssignText(base);
    CStr path(base ? base : "");
    path.AppendText(eventScript);
    eventNames = std::make_unique<CAutoEventList>(path.Text());
    lastTime = GetClockSeconds();
}

ObjMan::~ObjMan() {
    // Effects follow entities' frames and play on characters: they go before any entity.
    fxMan.reset();
    // Door records point at door entities: they go first. Alter egos go with the other entities,
    // while the models and libraries they use still exist.
    lists[kListDoorRecords].Clear();
    for (int32_t index : {kListCharacters, kListObjects, kListDoorEntities, kListDecorObjects,
                          kListFixedDecorObjects, kListActiveObjects, kListAlterEgos})
        lists[index].Clear();
    iterCursor = nullptr;
    pendingDoor = nullptr;
}

// ---- lookups ----

Entite *ObjMan::FindEntity(int32_t entityId) const {
    for (int32_t index = 0; index < kEntityListCount; ++index)
        if (CNamedObject *node = lists[index].FindById(entityId))
            return static_cast<Entite *>(node);
    return nullptr;
}

Entite *ObjMan::FindEntityByName(const char *name) const {
    if (!name)
        return nullptr;
    for (int32_t index = 0; index < kEntityListCount; ++index)
        if (CNamedObject *node = lists[index].FindByName(name, nullptr, true, true))
            return static_cast<Entite *>(node);
    return nullptr;
}

Entite *ObjMan::FindEntityOrPlayer(int32_t entityId) const {
    return entityId == -1 ? GetPlayer() : FindEntity(entityId);
}

Entite *ObjMan::GetPlayer() const {
    auto *head = static_cast<Entite *>(lists[kListCharacters].GetHead());
    return head && playerId != -1 && head->id == playerId ? head : nullptr;
}

// ---- iteration ----

Entite *ObjMan::IterFirstInList(int32_t listIndex, int32_t module, bool visibleOnly, bool skipFixed,
                                bool includeInactive) {
    iterModule = module;
    iterCursor = nullptr;
    return IterNextInList(listIndex, -1, visibleOnly, skipFixed, includeInactive);
}

Entite *ObjMan::IterNextInList(int32_t listIndex, int32_t module, bool visibleOnly, bool skipFixed,
                               bool includeInactive) {
    if (module >= 0)
        iterModule = module;
    int32_t areaId = -1;
    if (decMan)
        decMan->GetCurrentAreaId(areaId);
    // Only the lists that hold entities can be walked.
    if (listIndex < 0 || listIndex > kListAlterEgos || (listIndex == kListFixedDecorObjects && skipFixed)) {
        iterCursor = nullptr;
        return nullptr;
    }
    CNamedObject *node = iterCursor ? iterCursor->next : lists[listIndex].GetHead();
    for (; node; node = node->next) {
        auto *entity = static_cast<Entite *>(node);
        if (entity->Area != areaId || !entity->Valid)
            continue;
        if (iterModule != -1 && iterModule != entity->Mod() &&
            !(decMan && decMan->IsModuleLinked(entity->Mod(), iterModule)))
            continue;
        if (!includeInactive && !entity->IsActive())
            continue;
        if (visibleOnly && !entity->Visible)
            continue;
        break;
    }
    iterCursor = static_cast<Entite *>(node);
    return iterCursor;
}

Entite *ObjMan::IterFirst(int32_t module, bool visibleOnly, bool skipFixed, bool includeInactive) {
    iterModule = module;
    iterCursor = nullptr;
    iterList = 0;
    return IterNext(-1, visibleOnly, skipFixed, includeInactive);
}

Entite *ObjMan::IterNext(int32_t module, bool visibleOnly, bool skipFixed, bool includeInactive) {
    while (iterList < kEntityListCount) {
        if (Entite *entity = IterNextInList(iterList, module, visibleOnly, skipFixed, includeInactive))
            return entity;
        ++iterList;
    }
    return nullptr;
}

// ---- clock ----

void ObjMan::PauseClock() {
    if (clockPaused++ == 0)
        pausedElapsed = GetClockSeconds() - lastTime;
}

void ObjMan::ResumeClock() {
    if (clockPaused == 0 || --clockPaused != 0)
        return;
    lastTime = GetClockSeconds();
}

double ObjMan::TakeElapsed(double now) {
    const double elapsed = clockPaused ? pausedElapsed : now - lastTime + pausedElapsed;
    pausedElapsed = 0.0;
    lastTime = now;
    return elapsed;
}

// ---- update ----

int32_t ObjMan::Update(Entite *followed) {
    // The first valid, active entity of the area is the player only when it heads the character
    // list; no other entity is ever given the player's area changes.
    Entite *first = IterFirst(-1, false, false, false);
    Entite *player = first && first == GetPlayer() ? first : nullptr;
    double elapsed = TakeElapsed(GetClockSeconds());
    teleported = 0;

    decMan->ClearColGroups();
    RunPrograms(elapsed);

    int32_t result = 0;
    if (first) {
        if (player) {
            if (!player->Update(elapsed))
                return -1;
            result = ChangePlayerArea(player, elapsed);
            if (result < 0)
                return -1;
        }
        if (!UpdateEntities(player, followed, elapsed, result))
            return 0;
    }
    CollisionPass(elapsed);
    if (fxMan)
        fxMan->Update(elapsed);
    return result;
}

int32_t ObjMan::ChangePlayerArea(Entite *&player, double &elapsed) {
    const bool interiorBefore = decMan->areaKind == CDecMan::kInteriorArea;
    uint32_t triggerNumber = kRequestTriggerNumber;
    int32_t entryBox = -1;
    if (areaChangeRequest) {
        if (!decMan->ExitToZI(requestArea, requestEntryBox, entryBox))
            return -1;
        areaChangeRequest = 0;
    } else if (landscapeReturnRequest) {
        if (!decMan->ExitToLandscape(requestArea, requestEntryBox, entryBox))
            return -1;
        landscapeReturnRequest = 0;
    } else {
        restorePlacement = 0;
        // The transition deletes the area that holds the trigger: its number is taken first.
        if (CExitTrigger *trigger = decMan->FindExitToZITriggerAt(player)) {
            triggerNumber = static_cast<uint32_t>(trigger->id);
            if (!decMan->ExitToZIByTrigger(trigger, entryBox))
                return -1;
        } else if (interiorBefore) {
            CExitTrigger *back = decMan->FindBackTriggerAt(player);
            if (!back)
                return 0;
            triggerNumber = static_cast<uint32_t>(back->id);
            if (!decMan->ReturnToLandscape(back, entryBox))
                return -1;
        } else {
            return 0;
        }
    }

    CPolytope *box = decMan->FindEntryBox(entryBox, -1);
    if (!box)
        ThrowError("Trigger #%u: boite d'arriv\xE9"
                   "e #%u pas d\xE9"
                   "finie...",
                   triggerNumber, static_cast<uint32_t>(entryBox));

    const bool interiorAfter = decMan->areaKind == CDecMan::kInteriorArea;
    if (interiorBefore != interiorAfter && player->alterEgo) {
        player->SetAutomatonState("pause", true);
        player->eventQueue.Clear();
        SwapAlterEgo(player->id, false);
        player = GetPlayer();
    }

    player->eventQueue.Clear();
    player->SetBaseFrame(box->GetFrame());
    player->SnapToBase();
    player->UpdateShade();
    int32_t areaId = -1;
    if (decMan->GetCurrentAreaId(areaId)) {
        player->Area = areaId;
        player->SetModule(box->owner);
    }
    // Without a remembered placement the player stays at the arrival box.
    if (restorePlacement) {
        if (auto *placement = static_cast<CRememberedPlacement *>(player->rememberedPlacements.PopBack())) {
            player->PlaceAtFrame(&placement->frame, true);
            delete placement;
        }
    }
    restorePlacement = 0;

    player->SetAutomatonState("pause", true);
    pausedElapsed = 0.0;
    pendingDoor = nullptr;
    lastTime = GetClockSeconds();
    elapsed = TakeElapsed(GetClockSeconds());
    return 1;
}

bool ObjMan::UpdateEntities(Entite *player, Entite *followed, double elapsed, int32_t &result) {
    for (Entite *entity = IterFirst(-1, false, false, false); entity;
         entity = IterNext(-1, false, false, false)) {
        // The player's update has run already.
        if (entity != player && !entity->Update(elapsed))
            return false;

        if (CExitTrigger *teleport = decMan->FindTeleportTriggerAt(entity)) {
            if (entity == player) {
                decMan->NotifyTrigger(teleport);
                teleported = 1;
            }
            CPolytope *box = decMan->FindEntryBox(teleport->targetBox, -1);
            if (!box)
                ThrowError("Trigger t\xE9l\xE9portation #%u: boite de destination #%u pas d\xE9"
                           "finie...",
                           static_cast<uint32_t>(teleport->id), static_cast<uint32_t>(teleport->targetBox));
            entity->SetBaseFrame(box->GetFrame());
            entity->SnapToBase();
        }

        // Door entities never take module triggers.
        if (iterList == kListDoorEntities)
            continue;
        if (CExitTrigger *exit = decMan->FindExitToModuleTriggerAt(entity)) {
            CPolytope *box = decMan->FindEntryBox(exit->targetBox, -1);
            if (!box)
                ThrowError("Trigger #%u: boite de destination #%u pas d\xE9"
                           "finie...",
                           static_cast<uint32_t>(exit->id), static_cast<uint32_t>(exit->targetBox));
            // A linked trigger joins two modules that see each other: the entity stays where it is.
            if (!exit->link) {
                entity->SetBaseFrame(box->GetFrame());
                entity->SnapToBase();
            }
            if (entity == followed) {
                decMan->SelectModule(box->owner);
                result = 2;
            }
            entity->SetModule(box->owner);
        }
    }
    return true;
}

void ObjMan::CollisionPass(double elapsed) {
    for (Entite *entity = IterFirst(-1, false, false, false); entity;
         entity = IterNext(-1, false, false, false)) {
        if (!entity->ColDec || entity->ColBox)
            continue;
        entity->CollisionStep();
        entity->StepSounds(elapsed);
        const Vec3 here = WorldPosition(entity->GetFrame());
        CNamedObject *next = nullptr;
        for (CNamedObject *contact = entity->contacts.GetHead(); contact; contact = next) {
            next = contact->next;
            Entite *other = FindEntity(contact->id);
            bool drop = other == nullptr;
            if (other) {
                const Vec3 there = WorldPosition(other->bodyFrame ? other->bodyFrame : other->GetFrame());
                const double distance = std::sqrt(static_cast<double>((there - here).LengthSquared()));
                // Compared in thousandths, truncated, against the stored distance plus a margin.
                drop = std::trunc(distance * 1000.0) > static_cast<double>(contact->key) + 500.0;
            }
            if (drop) {
                entity->contacts.Remove(contact);
                delete contact;
            }
        }
    }
}

// ---- events and requests ----

void ObjMan::RunPrograms(double seconds) {
    for (CNamedObject *node = lists[kListPrograms].GetHead(); node; node = node->next)
        static_cast<AutoProg *>(node)->Run(seconds);
}

bool ObjMan::PostEvent(int32_t code, int32_t entityId) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    entity->QueueEvent(code);
    return true;
}

void ObjMan::RequestGotoZI(int32_t area, int32_t entryBox, int32_t restore) {
    areaChangeRequest = 1;
    requestArea = area;
    requestEntryBox = entryBox;
    restorePlacement = restore;
}

bool ObjMan::RequestLandscapeReturn(int32_t area, int32_t entryBox) {
    landscapeReturnRequest = 1;
    requestArea = area;
    requestEntryBox = entryBox;
    return true;
}

bool ObjMan::RequestTriggerReturn(int32_t triggerId) {
    CExitTrigger *trigger = decMan->FindVirtualTrigger(triggerId);
    if (!trigger)
        return false;
    return RequestLandscapeReturn(trigger->targetArea, trigger->targetBox);
}

// ---- the player and alter egos ----

bool ObjMan::SwapAlterEgo(int32_t entityId, bool place) {
    auto *alter = static_cast<Entite *>(lists[kListAlterEgos].FindById(entityId));
    Entite *found = FindEntity(entityId);
    // Only a character can be swapped: moving an entity of another list into the alter egos
    // would leave it linked in two lists.
    if (!alter || !found || lists[kListCharacters].FindById(entityId) != found)
        return false;
    const bool wasPlayer = found == GetPlayer();
    lists[kListAlterEgos].Remove(alter);
    lists[kListCharacters].Insert(alter, wasPlayer ? found : nullptr);
    lists[kListCharacters].Remove(found);
    lists[kListAlterEgos].Insert(found);
    if (iterCursor == found)
        iterCursor = nullptr;
    if (place) {
        alter->eventQueue.Clear();
        alter->SetBaseFrame(found->GetFrame());
        alter->SnapToBase();
        alter->Area = found->Area;
        alter->SetModule(found->Mod());
    }
    return true;
}

bool ObjMan::MakePlayer(int32_t entityId) {
    CObjList &characters = lists[kListCharacters];
    auto *entity = static_cast<Entite *>(characters.FindById(entityId));
    if (!entity)
        return false;
    decMan->SelectModule(entity->Mod());
    // A character left at the head by the player's deletion is made the player where it stands.
    const bool wasPlayer = entity == GetPlayer();
    playerId = entityId;
    if (wasPlayer)
        return false;
    if (entity == characters.GetHead())
        return true;
    characters.Remove(entity);
    characters.Insert(entity, characters.GetHead());
    return true;
}

// ---- by-id state ----

bool ObjMan::GetModule(int32_t entityId, int32_t &module) const {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    module = entity->Mod();
    return true;
}

bool ObjMan::SetModule(int32_t entityId, int32_t module) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    entity->SetModule(module);
    return true;
}

bool ObjMan::Lock(int32_t entityId, bool lock) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    // Never below 0: a restore keeps only the user lock, and an unlock after it must not leave a
    // count that blocks the walking keys for good.
    entity->Lock[0] = std::max(0, entity->Lock[0] + (lock ? 1 : -1));
    return true;
}

bool ObjMan::IsLocked(int32_t entityId) const {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->Lock[0] != 0;
}

bool ObjMan::UserLock(int32_t entityId, bool lock) {
    Entite *entity = FindEntityOrPlayer(entityId);
    if (!entity)
        return false;
    entity->Lock[1] = std::max(0, entity->Lock[1] + (lock ? 1 : -1));
    return true;
}

bool ObjMan::IsUserLocked(int32_t entityId) const {
    Entite *entity = FindEntityOrPlayer(entityId);
    return entity && entity->Lock[1] != 0;
}

// ---- distances and facing ----

bool ObjMan::GetDistance(int32_t entityId, int32_t otherId, float &distance) const {
    return DistanceBetween(FindEntity(entityId), FindEntity(otherId), distance);
}

bool ObjMan::IsFacing(int32_t entityId, int32_t otherId, float angle, bool level) const {
    return Faces(FindEntity(entityId), FindEntity(otherId), angle, level);
}

bool ObjMan::IsNearAndFacing(int32_t entityId, int32_t otherId, float distance) const {
    return NearAndFacing(FindEntity(entityId), FindEntity(otherId), distance);
}

// ---- doors ----

void ObjMan::DoorInFront(Entite *entity) {
    if (!entity)
        return;
    CDoor *door = nullptr;
    for (CNamedObject *node = lists[kListDoorRecords].GetHead(); node; node = node->next)
        if (decMan->IsInGameTrigger(entity, node->key)) {
            door = static_cast<CDoor *>(node);
            break;
        }
    if (!door || door->moving || door->open || door->locked || !door->entity)
        return;
    if (!NearAndFacing(entity, door->entity, 0.0f))
        return;
    auto *gesture = new CDoorGestureCallback(entity->id, this);
    if (!entity->AddAnimCallback(gesture))
        delete gesture;
    entity->QueueEvent(kDoorGestureEvent);
    pendingDoor = door;
}

bool ObjMan::OnDoorGesture() {
    // The door records may have been rebuilt since the gesture began: only a record still listed
    // is opened.
    for (CNamedObject *node = lists[kListDoorRecords].GetHead(); node && pendingDoor; node = node->next)
        if (node == pendingDoor) {
            pendingDoor->Open(false);
            break;
        }
    pendingDoor = nullptr;
    return true;
}
