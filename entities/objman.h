#pragma once
// The entity manager of the level world: it owns every entity of the current area in lists by
// role, gives the entities their elapsed time from a clock the world can pause, runs their
// per-frame update with the area changes and triggers of the player, queues automaton events,
// and saves and restores the entities' state as the "ObjMan" object of the world's section.
// Every other part of the game reaches an entity through it, by id (-1 stands for the player
// where an operation says so). Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <functional>
#include <memory>

class CAnimCallback;
class CDecMan;
class CDoor;
class CFrame3D;
class CNamedCallback;
class CSndVoice3D;
struct Vec3;
class CAutoEventList;
class CFXAutonome;
class CFXCallback;
class CFXMan;
class Entite;

// Indices of the manager's lists. The first six hold the entities that the lookup by id
// searches, in this order.
enum : int32_t {
    kListCharacters = 0,    // the player, when there is one, heads it
    kListActiveObjects = 1, // objects of the active layer
    kListDecorObjects = 2,
    kListFixedDecorObjects = 3,
    kListObjects = 4, // portable objects of the scenario
    kListDoorEntities = 5,
    kEntityListCount = 6,
    kListAlterEgos = 6,   // characters standing in for another character of the same id
    kListDoorRecords = 7, // one CDoor per door entity
    kListPrograms = 8,    // AutoProg of active-layer objects; a program's id is its entity's
    kObjManListCount = 9,
};

class ObjMan {
public:
    // Keeps the decor manager (not owned) and reads the automaton event names from base folder +
    // event-script file name (a missing or malformed script is fatal).
    ObjMan(const char *baseFolder, CDecMan *decMan, const char *eventScript);
    ObjMan(const ObjMan &) = delete;
    ObjMan &operator=(const ObjMan &) = delete;
    ~ObjMan();

    // One frame: the player's update and area change, then every other entity's update with the
    // teleport and module triggers, then the collision pass and the effects. -1 the player's update or an
    // area change failed; 0 another entity's update failed, or nothing changed; 1 the player changed area; 2
    // the followed entity was moved into another module by a module trigger.
    int32_t Update(Entite *followed);

    // Runs every program of the program list once (only running programs do anything).
    void RunPrograms(double seconds);

    // Queues the automaton event for the entity (-1: the player); false when there is none.
    bool PostEvent(int32_t code, int32_t entityId);

    // The first entity with that id in the six entity lists, in list order; no player shortcut.
    Entite *FindEntity(int32_t entityId) const;
    // The first entity of the six entity lists, in list order, whose name equals the text,
    // letter case ignored; null for a null text or when none does.
    Entite *FindEntityByName(const char *name) const;
    // FindEntity, except that -1 is the player.
    Entite *FindEntityOrPlayer(int32_t entityId) const;
    // The character made the player (playerId), which heads the character list; null when none
    // was made or it has been deleted. A character left at the head by the player's deletion is
    // not the player.
    Entite *GetPlayer() const;

    // Iteration over the valid entities of the current area. A module of -1 in a "next" call
    // keeps the filter set by the "first" call; a module filter of -1 takes every module.
    Entite *IterFirstInList(int32_t listIndex, int32_t module, bool visibleOnly, bool skipFixed,
                            bool includeInactive);
    Entite *IterNextInList(int32_t listIndex, int32_t module, bool visibleOnly, bool skipFixed,
                           bool includeInactive);
    Entite *IterFirst(int32_t module, bool visibleOnly, bool skipFixed, bool includeInactive);
    Entite *IterNext(int32_t module, bool visibleOnly, bool skipFixed, bool includeInactive);

    // Freezes the clock, remembering the time elapsed since the last update; the first update
    // after a pause is given that time and later paused updates 0. Pauses are counted: the clock
    // runs again at the resume of the last, so that a short pause taken while the world is held
    // (a camera switch, an area entry) never lets the clock run behind the hold. A resume without
    // a pause changes nothing.
    void PauseClock();
    void ResumeClock();

    // Area changes carried out by the next update. restorePlacement 1 puts the player back at its
    // last remembered placement after arriving.
    void RequestGotoZI(int32_t area, int32_t entryBox, int32_t restorePlacement);
    bool RequestLandscapeReturn(int32_t area, int32_t entryBox);
    // False when the current area has no return trigger with that id.
    bool RequestTriggerReturn(int32_t triggerId);

    // Puts the alter ego with that id in place of the entity with that id (into the character
    // list) and the entity among the alter egos; with place the alter ego takes the entity's
    // placement, area and module. False when either is missing.
    bool SwapAlterEgo(int32_t entityId, bool place);

    // Selects the character's module in the decor manager, makes it the player and the head of
    // the character list; false when there is no such character, and also when it already was the
    // player.
    bool MakePlayer(int32_t entityId);

    // By-id operations (-1: the player); false when the entity is missing.
    bool GetModule(int32_t entityId, int32_t &module) const;
    bool SetModule(int32_t entityId, int32_t module);
    // The lock count goes up by one with lock set, down by one otherwise, never below 0.
    bool Lock(int32_t entityId, bool lock);
    bool IsLocked(int32_t entityId) const;
    bool UserLock(int32_t entityId, bool lock);
    bool IsUserLocked(int32_t entityId) const;

    // --- the by-id operations: every one answers false (or null), changing nothing, when an
    // entity, box, door or definition it names is missing; -1 is the player where it says so ---
    // Entity state. GetArea, SetAreaAndModule, GetPulse and IsStandby take -1.
    bool GetArea(int32_t entityId, int32_t &area) const;
    bool SetAreaAndModule(int32_t entityId, int32_t area, int32_t module);
    bool SetActive(int32_t entityId, bool active);
    bool IsActive(int32_t entityId) const;
    // The alter ego with that id (if any) is shown or hidden with the entity.
    bool SetVisible(int32_t entityId, bool visible);
    bool IsVisible(int32_t entityId) const;
    bool SetCollideDecor(int32_t entityId, bool on);
    bool SetCollideBox(int32_t entityId, bool on);
    bool SetCollideObjects(int32_t entityId, bool on);
    bool IsDead(int32_t entityId) const;
    // Dead, no longer settled, not collided until placed again.
    bool SetDead(int32_t entityId);
    bool GetPulse(int32_t entityId) const;
    // A turn request is pending.
    bool IsTurning(int32_t entityId) const;
    bool IsStandby(int32_t entityId) const;
    // False when the entity has no automaton (its own, or its model's) to choose among.
    bool SetRandomAnim(int32_t entityId, bool on);
    // The current state's name; empty and false when the entity is not animated.
    bool GetAutomatonState(int32_t entityId, CStr &stateName) const;
    // Switches the state with an immediate update.
    bool SetAutomatonState(int32_t entityId, const char *stateName);
    // Restarts the animation on the next step; -1: every valid, active entity of the current area.
    bool ResetAnimTime(int32_t entityId);
    bool HasContact(int32_t entityId, int32_t otherId) const;
    // The name of the first placed entity of that definition id (else the definition's own) and
    // its type's name; false when the definition or its type is missing.
    bool GetEntityNames(int32_t definitionId, CStr &name, CStr &typeName) const;

    // Events and callbacks, all taking -1. A callback is taken (owned) only when the answer is true.
    bool ClearEvents(int32_t entityId);
    bool AddAnimCallback(CAnimCallback *callback, int32_t entityId);
    bool RemoveAnimCallback(int32_t callbackId, int32_t entityId);
    bool AddPulseCallback(CNamedCallback *callback, int32_t entityId);
    bool RemovePulseCallback(int32_t callbackId, int32_t entityId);
    bool AddGotoCallback(CNamedCallback *callback, int32_t entityId);
    bool RemoveGotoCallback(int32_t callbackId, int32_t entityId);

    // Placement, walking and turning. RememberPlacement takes -1. Distances are in thousandths of
    // a world unit, times the unit scale; tolerances are in degrees.
    // The frame takes the world position and orientation of the entity's root frame.
    bool GetFrame(int32_t entityId, CFrame3D &frame) const;
    bool SetBaseFrame(int32_t entityId, CFrame3D *frame);
    bool SnapEntity(int32_t entityId);
    bool MoveToBox(int32_t entityId, int32_t boxId, bool withOrientation);
    bool PlaceAtEntity(int32_t entityId, int32_t otherId, bool withOrientation);
    // Keeps the root frame's placement for the next area change that restores placement.
    bool RememberPlacement(int32_t entityId);
    bool GotoFrame(int32_t entityId, CFrame3D *frame, int32_t distance, bool faceAtEnd);
    bool GotoBox(int32_t entityId, int32_t boxId, int32_t distance, bool faceAtEnd);
    bool GotoIBox(int32_t entityId, int32_t entryBoxId, int32_t distance, bool faceAtEnd);
    bool GotoEntity(int32_t entityId, int32_t otherId, int32_t distance, bool faceAtEnd);
    // False also when the entity was neither walking nor turning at the end of a walk.
    bool StopGoto(int32_t entityId);
    // Whether the entity faces the point (turning it, at once or by a queued turn event, when not).
    bool TurnTowardPoint(int32_t entityId, const Vec3 &point, float tolerance, bool atOnce);
    bool FaceEntity(int32_t entityId, int32_t otherId, bool atOnce, float tolerance);
    bool FaceBox(int32_t entityId, int32_t boxId, bool atOnce, float tolerance);
    // A turn request continued by the entity's updates.
    bool OrientToPoint(int32_t entityId, const Vec3 &point, int32_t tolerance);
    bool OrientToEntity(int32_t entityId, int32_t otherId);
    bool OrientToBox(int32_t entityId, int32_t boxId);
    // The zone box is in the entity's module and holds its action frame.
    bool IsInZone(int32_t entityId, int32_t zoneBoxId) const;
    bool PlaceVoiceAtEntity(CSndVoice3D *voice, int32_t entityId, bool commit);
    bool PlaceVoiceAtBox(CSndVoice3D *voice, int32_t boxId, bool commit);

    // Holding, slots 0 to 3. The holder is a character (-1: the player); the held entity is the
    // object of that id, else the character (-1: the player).
    bool AttachHeld(int32_t holderId, int32_t heldId, int32_t slot);
    bool DetachHeld(int32_t holderId, int32_t slot);
    bool HasHeld(int32_t holderId, int32_t slot) const;
    bool IsHeldObject(int32_t objectId) const;

    // Doors by number, and fixed decor objects by their number in the area's decor script.
    bool SetDoorOpen(int32_t doorId, bool open, bool atOnce);
    bool SetDoorLocked(int32_t doorId, bool locked);
    bool IsDoorOpen(int32_t doorId) const;
    bool SetDecorObjectActive(int32_t number, bool active);
    bool IsDecorObjectActive(int32_t number) const;

    // Whether the two root frames' orientations differ by less than the tolerance, measured as
    // 1 - |dot| of their quaternions; false unless both stand in the same module.
    bool IsAligned(int32_t entityId, int32_t otherId, float tolerance) const;
    // IsNearAndFacing, the facing test holding both ways.
    bool AreFacingEachOther(int32_t entityId, int32_t otherId, float distance) const;
    // Distance 0: aligned within kNearAlignedTolerance; else also closer than the distance.
    bool IsNearAndAligned(int32_t entityId, int32_t otherId, float distance) const;
    // The alignment tolerance of IsNearAndAligned: 1 - cos(20 degrees), two orientations within
    // 40 degrees of each other, the angle its facing twins use.
    static constexpr float kNearAlignedTolerance = 0.06030738f;
    // --- end of the by-id operations ---

    // --- effects, forwarded to the effects manager: false (or null) without one ---
    // A box id of 0 or more names a position box that must exist in some module (else a warning
    // and false); a negative one loads the effect without a box. The value is the callers' own
    // and is not used.
    bool LoadFXAtBox(int32_t fxId, int32_t boxId, int32_t area, int32_t value);
    // Without a box, in no area.
    bool LoadFXFloating(int32_t fxId);
    // The character is looked for in the character list only (-1 is nobody there): a warning and
    // false when it is missing. LoadFXLinked follows the frame of that name (null: the frames the
    // effect names).
    bool LoadFXLinked(int32_t fxId, int32_t characterId, const char *frameName, int32_t value);
    bool LoadFXOnPerso(int32_t fxId, int32_t characterId, int32_t value);
    // The entity takes -1 for the player.
    bool LinkFX(int32_t fxId, int32_t entityId, const char *frameName, bool follow);
    bool UnlinkFX(int32_t fxId);
    bool UnloadFX(int32_t fxId);
    bool StartFX(int32_t fxId);
    bool StopFX(int32_t fxId);
    bool PauseFX(int32_t fxId);
    bool ResumeFX(int32_t fxId);
    bool IsFXDone(int32_t fxId) const;
    bool IsFXLoaded(int32_t fxId) const;
    bool GetFXArea(int32_t fxId, int32_t &area) const;
    // Taken (owned) only when the answer is true.
    bool AddFXCallback(CFXCallback *callback);
    bool RemoveFXCallback(int32_t callbackId, int32_t fxId);
    // The running effect parts seen from the module (see CFXMan).
    CFXAutonome *IterFirstFXObject(int32_t module);
    CFXAutonome *IterNextFXObject(int32_t module);
    // --- end of the effects ---

    // False unless both entities exist, are active and stand in the same module; else the
    // distance between their action frames, in world units.
    bool GetDistance(int32_t entityId, int32_t otherId, float &distance) const;
    // Whether the other entity lies within the angle (degrees) of the entity's forward axis;
    // with level set the test is horizontal. False unless both stand in the same module.
    bool IsFacing(int32_t entityId, int32_t otherId, float angle, bool level) const;
    // Distance 0: IsFacing (40 degrees, level); else also closer than the distance.
    bool IsNearAndFacing(int32_t entityId, int32_t otherId, float distance) const;

    // The world's door request for the entity (the player): when it stands in the zone of a
    // closed, unlocked door and faces it, queues the door gesture (event 19) and opens the door
    // when the gesture's animation ends.
    void DoorInFront(Entite *entity);
    // Fired at the end of the door gesture: opens the pending door with its animation.
    bool OnDoorGesture();

    // The "ObjMan" object of the world's save section. Restore expects the reader just inside
    // that object (its class already read).
    bool Save();
    bool Restore();

    CStr baseFolder; // ends with a backslash
    // Folders relative to the base folder, from the entity configuration.
    CStr meshFolder;
    CStr textureFolder;
    CStr animFolder;
    CStr automatonFolder;
    CStr programFolder;
    CStr soundFolder;
    CStr iconFolder;

    CDecMan *decMan = nullptr; // not owned

    // Iteration state.
    int32_t iterModule = -1;
    Entite *iterCursor = nullptr;
    int32_t iterList = 0;

    // The clock, in seconds of GetClockSeconds. The world resets it before a landscape or area
    // entry by setting pausedElapsed to 0 and lastTime to now.
    double pausedElapsed = 0.0;
    double lastTime = 0.0;
    int32_t clockPaused = 0; // the pauses not yet resumed

    // The configuration's unit: script distances, in thousandths, are multiplied by it.
    int32_t unitScale = 10;

    std::unique_ptr<CAutoEventList> eventNames;

    CObjList lists[kObjManListCount]; // owned, entities in insertion order

    // The id of the player: the character MakePlayer made the player, or the first character of
    // an empty character list; an alter ego swapped in keeps it. -1 once that character is
    // deleted, until the next is made.
    int32_t playerId = -1;

    // Pending area change.
    uint8_t areaChangeRequest = 0;
    uint8_t landscapeReturnRequest = 0;
    int32_t requestArea = 0;
    int32_t requestEntryBox = 0;
    int32_t restorePlacement = 0;

    CDoor *pendingDoor = nullptr; // a record of the door-record list, or null
    uint8_t teleported = 0;       // the player went through a teleport trigger this update

    // Members declared between these markers are destroyed after the entity lists have been
    // emptied, in reverse order of declaration, and before the event names.
    // --- definitions and placement ---
    // Reads "Entite.cfg" from the base folder into the folders, the unit scale, the families,
    // types and entity definitions, the entity sound bank, and the effects manager with the effect
    // ids (a VFX record without its flags is warned about and skipped). False, quietly, when the file is
    // missing or lacks its header; a syntax fault is fatal; a faulty definition is warned about and
    // skipped.
    bool LoadDefinitions();

    // Area population from the current area's entry lists (of the decor manager). Each rebuilds
    // its lists from scratch; an entry without a definition is warned about and skipped.
    void PlaceDecorObjects(const CObjList *fixedEntries, const CObjList *decorEntries, int32_t area);
    // Active-layer objects, each with the automaton program its entry names (in the program
    // list, loaded but not started); an entry whose program cannot be read places nothing.
    void PlaceActiveObjects(const CObjList *entries, int32_t area);
    // Door entities and their CDoor records.
    void PlaceDoors(const CObjList *entries, int32_t area);

    // A character at the position box (else the entry box of that id, else the first position
    // or entry box). Instance id -1 adds nothing when the definition's character is already
    // there; 0 or more always adds one with that id. False after a warning when no box exists,
    // or when the creation fails.
    bool AddPerso(int32_t definitionId, int32_t boxId, int32_t area, int32_t instanceId);
    // Takes (owns) a made character at the tail of the character list; the first character of an
    // empty list is the player.
    void AddCharacter(Entite *entity);
    // A portable object, at the position box when boxId is 0 or more; true when it already exists.
    bool AddObject(int32_t objectId, int32_t boxId, int32_t area);

    // Creation from a definition: null after a warning when the definition is unknown, null when
    // its model or automaton does not load. Without a box the entity starts inactive in module -1.
    // The caller puts the entity in a list.
    Entite *CreateEntity(int32_t definitionId, class CPolytope *box, int32_t area, int32_t instanceId);
    Entite *CreateFromDefinition(class CEntityType *definition, CPolytope *box, int32_t area,
                                 int32_t instanceId);

    // The cached model of a type (built on first use) or library of a family, its use count
    // raised; null when it cannot be built.
    class CMeshObject3D *GetTypeModel(int32_t typeId);
    class CModelLib *GetFamilyLibrary(int32_t familyId, bool shade);
    // Lower the use counts; models and libraries stay cached until the manager goes.
    void ReleaseTypeModel(int32_t typeId);
    void ReleaseFamilyLibrary(int32_t familyId);

    // Deletes an entity that is in no list, with its sound groups, releasing its type model. Every
    // entity the manager deletes while it lives goes through here, after the deletion notice.
    void DestroyEntity(Entite *entity);
    // Told of each entity just before DestroyEntity deletes it: whoever keeps a pointer to an
    // entity lets go of it here, rather than later comparing an address that may have been reused.
    std::function<void(Entite *)> entityDeleted;
    // Deletes the program of the entity with that id from the program list, when it has one.
    void RemoveProgram(int32_t entityId);
    // Unlinks and destroys the entity with that id in the list, with its alter ego and, for an
    // active-layer object, its program; false when the list holds none.
    bool RemoveEntity(int32_t listIndex, int32_t entityId);

    // Deletes the bank where its type is complete, so that this header need not include it.
    struct SoundBankDeleter {
        void operator()(class CSndBank *bank) const;
    };

    CObjList families;    // CEntityType records of the Squelette records
    CObjList types;       // CEntityType records of the Type records; parent id = family id
    CObjList definitions; // CEntityType records of the Entite records; parent id = type id
    // Made when the configuration gives at least one sound definition, on base + sound folder.
    std::unique_ptr<CSndBank, SoundBankDeleter> soundBank;
    // Made by LoadDefinitions on base folder + the configuration's effects folder; the destructor
    // deletes it before anything else, since its effects hold entities and their frames.
    std::unique_ptr<CFXMan> fxMan;
    CObjList familyLibraries; // CModelLib by family id
    CObjList typeModels;      // CMeshObject3D by type id
    // --- end of definitions and placement ---

private:
    // Elapsed time for this update from the clock; the paused time is then consumed.
    double TakeElapsed(double now);
    // The player's pending or triggered area change: -1 failed, 0 none, 1 done (the player may
    // then be its alter ego, and the elapsed time starts again).
    int32_t ChangePlayerArea(Entite *&player, double &elapsed);
    // Every entity but the player updates, then takes teleport and module triggers; false when an
    // update failed. result becomes 2 when the followed entity changed module.
    bool UpdateEntities(Entite *player, Entite *followed, double elapsed, int32_t &result);
    // Collision steps with the sound steps that follow them, and the contacts that have gone out
    // of reach.
    void CollisionPass(double elapsed);
};
