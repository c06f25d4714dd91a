#pragma once
// The camera tracker: every frame it chooses, among the fixed cameras of the current area's
// modules, the one whose camera zone holds its target, has the warp view show that camera's warp,
// and turns the camera smoothly toward the target. The level world owns it and drives it once per
// frame. Main thread only.
#include "framework/named_object.h"

#include <cstdint>

class CCameraSet;
class CTriggerPolytope;
class CWarpView;
class Entite;
class GCamera;
struct Quaternion;

class Tracker {
public:
    // Takes the camera sets (one CCameraSet per module of the area, the first the current
    // module's) and lays their cameras out for a viewport of width x height. The warp view is not
    // owned.
    Tracker(CObjList *cameraSets, CWarpView *warpView, int32_t width, int32_t height);
    Tracker(const Tracker &) = delete;
    Tracker &operator=(const Tracker &) = delete;
    // Deletes the camera sets with their camera and zone copies.
    ~Tracker();

    // Deletes the old sets and takes the new ones (laid out); the current camera, zone and set
    // are forgotten, the current module id is kept.
    void SetCameraSets(CObjList *cameraSets);
    // Gives every camera the tracker's viewport, centre and field of view.
    void LayoutCameras();
    // Makes the set of that module the first one; false when no set has that id.
    bool SetModule(int32_t moduleId);
    void SetTarget(Entite *entity) { target = entity; }
    Entite *GetTarget() const { return target; }

    // One frame: zone choice, camera and warp switch, turning toward the target. False only when
    // a warp switch failed.
    bool Update();

    // Switches to camera `cameraId` of the module's set (module -1: the first set) and locks it;
    // with aim the camera then turns toward the target over the next frames. False without such
    // a set or active camera, or when the warp switch fails.
    bool SelectCamera(int32_t cameraId, int32_t module, bool aim);
    // Gradual: asks for a turn over the next frames; otherwise turns the current camera toward
    // the target at once. False while an aim is pending or without a current camera.
    bool AimCamera(bool gradual);
    // False without a current camera.
    bool SetCameraLocked(bool on);
    bool SetCameraFixed(bool on);
    bool IsCameraFixed() const;
    bool IsCameraLocked() const;
    // In the module's set (any negative module: the first set); false when the camera or zone
    // is not there.
    bool SetCameraActive(int32_t cameraId, int32_t module, bool on);
    bool SetZoneActive(int32_t zoneId, int32_t module, bool on);

    // Switches to the first active camera of the first set unless the current camera still
    // stands (current, active and with a current zone). True only when it switched; false when
    // it kept the camera, found none, or the warp switch failed.
    bool FallbackCamera();

    // Writes the "Tracker" object block of the "Eng" section. Always true.
    bool Save() const;
    // Reads "Mod" from inside the block and makes that module current; false without it.
    bool Restore();

    // Fraction of the way to the look-at orientation applied each frame (0 to about 0.1).
    float blendFactor = 0.0f;
    Entite *target = nullptr; // not owned
    CObjList *cameraSets = nullptr;
    GCamera *currentCamera = nullptr;        // owned by its set
    CTriggerPolytope *currentZone = nullptr; // owned by its set
    CWarpView *warpView = nullptr;           // not owned
    CCameraSet *currentSet = nullptr;
    int32_t currentModule = -1;
    int32_t width = 0;
    int32_t height = 0;
    // A gradual aim is under way.
    uint8_t aimRequest = 0;

private:
    // Shows the camera's warp, then makes it current facing the target (unless fixed).
    bool SwitchView(CCameraSet *set, GCamera *camera, CTriggerPolytope *zone);
    // The first volume of an active camera's zone holding the target; makes its module current.
    CTriggerPolytope *FindZone(CCameraSet *&foundIn);
    // The camera FallbackCamera would switch to, or null when it keeps the current one.
    GCamera *FallbackChoice() const;
    // The orientation that makes the camera look at the target; false without a target.
    bool LookAt(GCamera *camera, Quaternion &out) const;
    CCameraSet *FindSet(int32_t module) const;
    bool IsTargetMoving() const;
};
