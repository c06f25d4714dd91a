#pragma once
// One area of a landscape's decor: an interior area (ZINTER section) or a landscape area (LAND
// section), made of decor modules; the first module is the current one. The area owns the
// waypoint graph its modules fill. Main thread only.
#include "framework/named_object.h"
#include "world/waypoints.h"

#include <cstdint>
#include <string>

class CDecModule;
class CFrame3D;
class CMeshNodeGroup;
class GLight;
class CDecorScript;

// The cameras of one module, copied for the camera tracker: named after the module, id = module id.
class CCameraSet : public CNamedObject {
public:
    CCameraSet(const char *moduleName, int32_t moduleId) : CNamedObject(moduleName, moduleId, 0) {}

    CObjList cameras;
    CObjList zones;
};

// The module lists a search by id can walk.
enum class DecList {
    PositionBoxes,
    EntryBoxes,
    GameTriggers,
    ExitsToModule,
    ExitsToArea,
    BackToLandscape,
    Teleports,
    CameraZones,
    CollisionObjects,
    Voices,
};

class DecArea : public CNamedObject {
public:
    // Named from the first NAME line of ZINTER [def, 1]; section type 3; new flag set.
    DecArea(int32_t areaId, CDecorScript *script, const char *folder, bool keep);
    ~DecArea() override;

    // Interior areas answer false, landscape areas true.
    virtual bool IsLandscape() const { return false; }

    // Builds the modules of the area's section in block order, stopping at the first module
    // block without FILE or whose model is missing (false then; the modules before it stay).
    virtual bool LoadModules();
    // Runs the current module's per-frame work.
    bool Update(double seconds);
    // With force, the next selection activates the module even if it is already current.
    void SelectModule(int32_t moduleId, bool force);
    void DeactivateCurrentModule();
    // One record per module, in module order; the caller owns the list.
    CObjList *BuildCameraSets() const;

    // m = -1 is the first (current) module; null when none or when m is not one of this area's.
    CDecModule *FindModule(int32_t m) const;
    CDecModule *CurrentModule() const;
    // By id over one list kind: m = -1 every module in order, else module m only.
    CNamedObject *FindById(DecList list, int32_t id, int32_t m) const;
    // The first entry box or position box of module m (m = -1: the first module with one).
    CNamedObject *FirstOf(DecList list, int32_t m) const;
    // The first object with that id in module order gets the active flag; false when none.
    bool SetActiveById(DecList list, int32_t id, bool active);
    // The game trigger (any module) must belong to the frame's module and hold its position.
    bool IsInGameTrigger(CFrame3D *frame, int32_t frameModule, int32_t triggerId) const;
    // In the frame's module (the first module when frameModule is negative).
    CNamedObject *FindTriggerAt(CFrame3D *frame, int32_t frameModule, DecList list) const;
    // Landscape areas only; null / false otherwise.
    CNamedObject *FindVirtualTrigger(int32_t triggerId) const;
    bool IsVirtualTriggerActive(int32_t triggerId) const;
    // Per-module values; m = -1 is the first module. Null or false without that module.
    GLight *GetAmbientLamp(int32_t m) const;
    CNamedObject *FirstLamp(int32_t m, bool mapLamps) const;
    CNamedObject *NextLamp(int32_t m, bool mapLamps) const;
    CMeshNodeGroup *GetGroup(int32_t m, bool light) const;
    bool GetSoundDistances(int32_t m, float &minimum, float &maximum) const;
    // AENV of the module's block; 0 when absent.
    int32_t GetSoundEnvironment(int32_t m) const;
    bool GetDoorAngle(int32_t m, uint32_t &angle) const;
    void ClearColGroups();
    void DeactivateCollisionObjects();
    // The current module's rolloff; true when it is 0 or more.
    bool GetRolloff(float &factor) const;
    // Interior areas: the first value of the first PARENT line of ZINTER [def, 1].
    bool GetParent(int32_t &areaId) const;

    // One object block inside the decor manager's record.
    bool Save() const;
    // Reads from the current position inside the area's block.
    bool Restore();

    uint8_t keep = 0;
    CDecorScript *script = nullptr;
    int32_t sectionType = 3;
    int32_t firstModuleBlock = -1;
    std::string folder;
    CObjList modules;
    CObjList decorObjects;
    CObjList fixedObjects;
    CObjList activeObjects;
    CObjList doorDefs;
    CObjList virtualTriggers;
    uint8_t newFlag = 1;
    CWaypointGraph waypoints;

protected:
    // Renames the area from NAME of [def, 1] of the section.
    void TakeNameFrom(int32_t section);
};

// A landscape area: named from LAND [def, 1], section type 2.
class DecLandArea : public DecArea {
public:
    DecLandArea(int32_t areaId, CDecorScript *script, const char *folder, bool keep);
    bool IsLandscape() const override { return true; }
};
