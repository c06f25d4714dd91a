#pragma once
// The decor manager: the decor script of the current landscape, the current decor area with its
// modules, the areas kept in memory, the listeners of area changes, and the four transitions
// (enter an area by number, leave for an interior area, leave for a landscape area, return to the
// landscape from an interior area). Every other decor question is forwarded to the current area,
// answering null, false or 0 when no area is current. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <memory>
#include <string>

class CDecorScript;
class DecArea;
class Entite;
class CFrame3D;
class CPolytope;
class CTriggerPolytope;
class CExitTrigger;
class CMeshNodeGroup;
class CColNodeGroup;
class GLight;
class CWaypointGraph;

// Listener records. Their owners derive the concrete classes; the decor manager owns a record once
// it is added. key = sort key (higher first, equal keys in insertion order). A record whose
// permanent byte is 0 is deleted after its first call.

// Called once an area entry is complete; areaFilter -1 = any area.
class CAreaEnterListener : public CNamedObject {
public:
    CAreaEnterListener(int32_t sortKey, void *ownerObject, bool isPermanent, int32_t filter = -1)
        : CNamedObject(nullptr, 0, sortKey), owner(ownerObject), permanent(isPermanent ? 1 : 0),
          areaFilter(filter) {}
    virtual void Call(int32_t areaId, int32_t lastEntryBox, void *ownerObject) = 0;

    void *owner = nullptr;
    uint8_t permanent = 1;
    int32_t areaFilter = -1;
};

// Called once an entry into a landscape area is complete.
class CLandscapeEnterListener : public CNamedObject {
public:
    CLandscapeEnterListener(int32_t sortKey, void *ownerObject, bool isPermanent)
        : CNamedObject(nullptr, 0, sortKey), owner(ownerObject), permanent(isPermanent ? 1 : 0) {}
    virtual void Call(int32_t lastEntryBox, void *ownerObject) = 0;

    void *owner = nullptr;
    uint8_t permanent = 1;
};

// Called by a transition before it drops the current area; areaFilter -1 = any area (the filter
// is compared with the area being left).
class CAreaExitListener : public CNamedObject {
public:
    CAreaExitListener(int32_t sortKey, void *ownerObject, bool isPermanent, int32_t filter = -1)
        : CNamedObject(nullptr, 0, sortKey), owner(ownerObject), permanent(isPermanent ? 1 : 0),
          areaFilter(filter) {}
    virtual void Call(int32_t destinationArea, bool toLandscape, void *ownerObject) = 0;

    void *owner = nullptr;
    uint8_t permanent = 1;
    int32_t areaFilter = -1;
};

// Called when the player enters a teleport trigger, with the trigger's target box.
class CTriggerListener : public CNamedObject {
public:
    CTriggerListener(int32_t sortKey, void *ownerObject, bool isPermanent)
        : CNamedObject(nullptr, 0, sortKey), owner(ownerObject), permanent(isPermanent ? 1 : 0) {}
    virtual void Call(int32_t targetBox, void *ownerObject) = 0;

    void *owner = nullptr;
    uint8_t permanent = 1;
};

class CDecMan {
public:
    // Area kinds: the decor script's section types.
    static constexpr int32_t kLandscapeArea = 2;
    static constexpr int32_t kInteriorArea = 3;

    // Transition kinds: the last transition begun, set before its area-exit listeners are told.
    // Leaving for a landscape area is the trip the destinations page and the horse make.
    static constexpr int32_t kNoTransition = 0;
    static constexpr int32_t kTransitionEnterArea = 1;
    static constexpr int32_t kTransitionToInterior = 2;
    static constexpr int32_t kTransitionToLandscape = 3;
    static constexpr int32_t kTransitionBackToLandscape = 4;

    // The folders end with a backslash; decor scripts are "<scriptFolder>Q<nnn>.sdc".
    CDecMan(const char *scriptFolder, const char *moduleFolder);
    CDecMan(const CDecMan &) = delete;
    CDecMan &operator=(const CDecMan &) = delete;
    // Unload, then every listener is deleted.
    virtual ~CDecMan();

    // Loads the landscape's decor script unless it is the one loaded; with enterFirstArea enters
    // the first AREA of its IN section. False when the script cannot be loaded, when it names no
    // first area, or when entering that area fails.
    bool LoadLandscape(int32_t landscape, bool enterFirstArea);
    // Forgets the script and every area, kept ones included.
    void Unload();

    // Transitions. Each stops the decor clock. The exits raise a fatal error (std::domain_error)
    // when the destination area or entry box does not exist.
    bool EnterArea(int32_t area, bool keep, bool keepPrevious);
    // entryBox -1 = the first entry box of the area's first module.
    bool ExitToZI(int32_t area, int32_t entryBox, int32_t &outEntryBox);
    bool ExitToZIByTrigger(CExitTrigger *trigger, int32_t &outEntryBox);
    bool ExitToLandscape(int32_t area, int32_t entryBox, int32_t &outEntryBox);
    // Back to the parent landscape area, at the trigger's target box.
    bool ReturnToLandscape(CExitTrigger *trigger, int32_t &outEntryBox);
    // A current area marked to be kept goes to the kept areas (its module deactivated) unless
    // forDelete; otherwise it is deleted.
    void DropCurrentArea(bool forDelete);

    // The decor manager owns the records from then on.
    void AddAreaEnterListener(CAreaEnterListener *record);
    void AddLandscapeEnterListener(CLandscapeEnterListener *record);
    void AddAreaExitListener(CAreaExitListener *record);
    void AddTriggerListener(CTriggerListener *record);
    // Once an area entry is complete: nothing without a current area or with last entry box -1.
    void NotifyAreaEntered();
    void NotifyAreaExit(int32_t destination, bool toLandscape);
    void NotifyTrigger(CExitTrigger *trigger);

    // Per frame: runs the current module's sounds on the decor clock (restarted at 0 by the first
    // call after a transition).
    bool Update();
    // Empties the per-frame colliders of every module's "Col" group; false when no area.
    bool ClearColGroups();

    bool GetCurrentAreaId(int32_t &areaId) const;
    bool GetCurrentModuleId(int32_t &moduleId) const;
    bool SetAreaKept(bool keep);
    bool GetAreaParent(int32_t &areaId) const;
    // False when no area is current.
    bool SelectModule(int32_t moduleId);
    // One camera set per module of the current area; the caller owns it. Null when no area.
    CObjList *BuildCameraSets() const;

    // m: a module id, or -1 for the first module or, for searches by id, every module in order.
    CPolytope *FindPositionBox(int32_t boxId, int32_t m = -1) const;
    CPolytope *FirstPositionBox(int32_t m = -1) const;
    CPolytope *FindEntryBox(int32_t boxId, int32_t m = -1) const;
    CPolytope *FirstEntryBox(int32_t m = -1) const;
    // The module of entry box boxId (any module).
    bool GetEntryBoxModule(int32_t boxId, int32_t &moduleId) const;
    CTriggerPolytope *FindGameTrigger(int32_t triggerId, int32_t m = -1) const;
    bool IsInGameTrigger(Entite *entity, int32_t triggerId) const;
    // In the entity's module (the first module when it is negative), the first trigger of that
    // kind that holds the entity.
    CExitTrigger *FindExitToModuleTriggerAt(Entite *entity) const;
    CExitTrigger *FindExitToZITriggerAt(Entite *entity) const;
    CExitTrigger *FindBackTriggerAt(Entite *entity) const;
    CExitTrigger *FindTeleportTriggerAt(Entite *entity) const;
    // The first trigger of that kind with that id, in module order; false when none.
    bool EnableExitToZITrigger(int32_t triggerId, bool on);
    bool EnableExitToModuleTrigger(int32_t triggerId, bool on);
    bool EnableExitToLandscapeTrigger(int32_t triggerId, bool on);
    bool EnableTeleportTrigger(int32_t triggerId, bool on);
    bool IsExitToZITriggerActive(int32_t triggerId) const;
    bool IsExitToModuleTriggerActive(int32_t triggerId) const;
    bool IsExitToLandscapeTriggerActive(int32_t triggerId) const;
    bool IsTeleportTriggerActive(int32_t triggerId) const;
    // Landscape areas only.
    CExitTrigger *FindVirtualTrigger(int32_t triggerId) const;
    bool IsVirtualTriggerActive(int32_t triggerId) const;
    bool SetCameraZoneActive(int32_t zoneId, bool on);
    bool SetCollisionObjectActive(int32_t objectId, bool on);
    bool IsCollisionObjectActive(int32_t objectId) const;
    bool SetDecorSoundEnabled(int32_t soundId, bool on);
    bool IsDecorSoundEnabled(int32_t soundId) const;
    // True when moduleId is module m itself, or the module of the position box that a linked
    // exit-to-module trigger of m leads to (active or not).
    bool IsModuleLinked(int32_t moduleId, int32_t m) const;
    bool GetModuleDoorAngle(int32_t m, uint32_t &angle) const;
    bool GetModuleSoundDistances(int32_t m, float &nearDistance, float &farDistance) const;
    int32_t GetModuleSoundEnvironment(int32_t m) const;
    // Gives the current module's rolloff in every case; true when it is 0 or more.
    bool GetModuleRolloff(float &factor) const;
    // m = -1: the first module that has one (a "Lum" group counts only when it holds a node).
    CColNodeGroup *GetColGroup(int32_t m = -1) const;
    CMeshNodeGroup *GetLumGroup(int32_t m = -1) const;
    // Switched-on lamps of module m, walked through the module's cursors.
    GLight *FirstLamp(int32_t m = -1) const;
    GLight *NextLamp(int32_t m = -1) const;
    GLight *FirstMapLamp(int32_t m = -1) const;
    GLight *NextMapLamp(int32_t m = -1) const;
    GLight *GetAmbientLamp(int32_t m = -1) const;
    // The module's frames (not copies); false when the module is absent or has no shadow light.
    bool GetShadowViewFrame(int32_t m, CFrame3D *&frame, float &strength) const;
    bool GetShadowLightFrame(int32_t m, CFrame3D *&frame) const;
    bool IsInShadow(const Vec3 &position, int32_t m = -1) const;
    bool HasShadowMap(int32_t m = -1) const;
    // The current area's gathered lists (OBJ, OBJF, ACT, DOOR); null when no area.
    CObjList *GetDecorObjects() const;
    CObjList *GetFixedDecorObjects() const;
    CObjList *GetActiveObjects() const;
    CObjList *GetDoors() const;
    CWaypointGraph *GetWaypointGraph() const;
    // REGION and ICON of [def, 1] of the area's ZINTER section, else of its LAND section.
    bool GetAreaRegionAndIcon(int32_t area, CStr &region, CStr &icon) const;
    void DeactivateCollisionObjects();

    // The "DecMan" object block, inside the "Eng" section.
    bool Save() const;
    // Reads the fields from the current "DecMan" block and lets the current area read its own.
    bool Restore();

    std::string scriptFolder;
    std::string moduleFolder;
    std::unique_ptr<CDecorScript> script;
    int32_t landscape = -1;
    int32_t areaKind = kLandscapeArea;
    int32_t transitionKind = kNoTransition;
    int32_t areaId = -1;
    int32_t parentAreaId = -1;
    std::unique_ptr<DecArea> area;
    CObjList keptAreas;
    CObjList areaEnterListeners;
    CObjList landscapeEnterListeners;
    CObjList areaExitListeners;
    CObjList triggerListeners;
    uint8_t clockStarted = 0;
    double clockStart = 0.0;
    int32_t LastInBox = -1;

private:
    void StopClock() { clockStarted = 0; }
    // Builds and loads a new area of that kind; the load result in loaded.
    DecArea *NewArea(int32_t areaNumber, int32_t kind, bool keep, bool &loaded);
    // Takes the area out of the kept areas; null when it is not there.
    DecArea *TakeKept(int32_t areaNumber);
    // In the entity's module, the first trigger of that DecList kind that holds it.
    CExitTrigger *TriggerAt(Entite *entity, int32_t list) const;
    // The module holding entry box boxId, or -1.
    int32_t EntryBoxModule(int32_t boxId) const;
};
