#pragma once
// The running level: it owns the decor manager, the entity manager, the 3D scene renderer, the warp
// view and the camera tracker, and fixes the order in which they are created, updated, rendered,
// saved and restored. It turns the arrow keys into movement events for the player, keeps the
// scripts' timers and three snapshot surfaces used for screen transitions. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>

class CDecMan;
class ObjMan;
class CWarpView;
class Tracker;
class CScene3D;
class Entite;
class CMipSurface;
class CSurfaceDesc;
class CIntRect;

// A script timer: id = the timer's number. Two independent pause sources (the script and the
// world); a timer counts only while it runs and neither source holds it.
class CWorldTimer : public CNamedObject {
public:
    explicit CWorldTimer(int32_t timerId) : CNamedObject(nullptr, timerId, 0) {}

    double start = 0.0;       // engine clock seconds
    double accumulated = 0.0; // seconds
    uint8_t running = 0;
    uint8_t pausedByScript = 0;
    uint8_t pausedByWorld = 0;
};

// Movement codes the arrow keys post to the player.
enum : int32_t {
    kMoveWalk = 1,
    kMoveBack = 2,
    kMoveTurnLeft = 3,
    kMoveTurnRight = 4,
    kMoveRun = 5,
};

// Logical key numbers of the arrow keys in the key tables.
enum : int32_t {
    kKeyIndexUp = 109,
    kKeyIndexLeft = 111,
    kKeyIndexRight = 112,
    kKeyIndexDown = 114,
};

class CLevelWorld {
public:
    // Folders end with a backslash. Creates the decor manager and the entity manager.
    CLevelWorld(const char *decorScriptFolder, const char *decorModuleFolder, const char *objectsFolder,
                const char *warpsFolder, const char *soundFolder, const char *automatonScript,
                int32_t sceneOption, uint8_t warpOptionA, uint8_t warpOptionB);
    CLevelWorld(const CLevelWorld &) = delete;
    CLevelWorld &operator=(const CLevelWorld &) = delete;
    ~CLevelWorld();

    // Loads the entity definitions, then creates the scene renderer and the warp view.
    bool Init();

    bool LoadLandscape(int32_t landscape, bool enterFirstArea);
    bool EnterArea(int32_t area, bool keep, bool keepPrevious);

    // 0 before the first area set-up, -1 on failure, else the entity manager's result: 1 the
    // player changed area, 2 the player changed module.
    int32_t Update();
    void Render(CSurfaceDesc *target, CSurfaceDesc *second, int32_t flag);
    void RenderSoftware(CSurfaceDesc *surface, CSurfaceDesc *second, int32_t flag);

    bool CreateAreaExitSnapshot(bool softwarePass);
    bool CreateFrameSnapshot();
    bool CreateTriggerSnapshot(bool softwarePass);
    // Renders the current view into the area-exit or trigger snapshot (the decor manager's
    // listeners call these).
    void TakeAreaExitSnapshot();
    void TakeTriggerSnapshot();

    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewport(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;
    void SetProjectionArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetProjectionArea(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;
    bool AddShadeRect(int32_t rectId, const CIntRect &rect, int32_t level);
    bool RemoveShadeRect(int32_t rectId);
    bool GetShadeRect(int32_t rectId, CIntRect &rect) const;

    int32_t GetPlayerId() const;
    bool SetPlayer(int32_t entityId);
    bool SetTrackerTarget(int32_t entityId);
    bool GetTrackerTargetId(int32_t &entityId) const;
    bool GetFirstEntryBoxId(int32_t module, int32_t &boxId) const;

    bool HoldCamera();
    bool ReleaseCamera();
    bool IsCameraHeld() const;
    bool FixCameraAim();
    bool ReleaseCameraAim();
    bool IsCameraAimFixed() const;
    bool SelectCamera(int32_t camera, int32_t module, bool aim);
    bool AimCamera(bool gradual);
    bool IsCurrentCamera(int32_t cameraId) const;
    bool HasCurrentCamera() const;
    bool EnableCamera(int32_t camera, int32_t module);
    bool DisableCamera(int32_t camera, int32_t module);
    bool IsCurrentCameraZone(int32_t zoneId) const;
    bool EnableCameraZone(int32_t zone, int32_t module);
    bool DisableCameraZone(int32_t zone, int32_t module);

    // A walking key down at the pause and up at the resume was let go while the world stood still:
    // the resume ends the player's walk there, where letting go in play would have ended it at the
    // walk cycle's end, steps and all, after a pause the player took for the end of it.
    void Pause();
    void Resume();

    bool CreateTimer(int32_t timerId);
    bool DeleteTimer(int32_t timerId);
    bool StartTimer(int32_t timerId);
    bool StopTimer(int32_t timerId);
    bool PauseTimer(int32_t timerId, bool byWorld);
    bool ResumeTimer(int32_t timerId, bool byWorld);
    uint32_t GetTimerMs(int32_t timerId) const;
    bool IsTimerRunning(int32_t timerId) const;
    bool IsTimerPaused(int32_t timerId) const;

    // The "Eng" section of a save archive.
    bool Save();
    bool Restore();

    CDecMan *decMan = nullptr;
    ObjMan *objMan = nullptr;
    CWarpView *warpView = nullptr;
    Tracker *tracker = nullptr;
    CScene3D *scene = nullptr;
    CStr objectsFolder;
    CStr decorScriptFolder;
    CStr decorModuleFolder;
    CStr soundFolder;
    CStr warpsFolder;
    uint8_t paused = 0;
    uint8_t walkingKeysAtPause = 0;
    uint8_t runFlag = 0;
    uint8_t doorRequest = 0;
    uint8_t areaExitSnapshotExists = 0;
    uint8_t areaExitSoftwarePass = 0;
    CMipSurface *areaExitSnapshot = nullptr;
    uint8_t frameSnapshotRequested = 0;
    uint8_t frameSnapshotExists = 0;
    CMipSurface *frameSnapshot = nullptr;
    uint8_t triggerSnapshotExists = 0;
    uint8_t triggerSoftwarePass = 0;
    CMipSurface *triggerSnapshot = nullptr;
    CSurfaceDesc *lastTarget = nullptr;
    CSurfaceDesc *lastSecond = nullptr;
    uint8_t areaChanged = 0;
    CObjList timers;
    int32_t sceneOption = 0;
    uint8_t warpOptionA = 0;
    uint8_t warpOptionB = 0;

private:
    bool SetUpArea();
    // The new area's camera sets go to the tracker (created on the first call).
    void GiveCameraSetsToTracker();
    void PlaceAreaObjects();
    // Empties the warp cache and moves the tracker to the module's camera set, with no current
    // camera or zone.
    void ShowModule(int32_t module);
    // ShowModule of the current module, with its sound rolloff.
    void SwitchToCurrentModule();
    void PostArrowKeys();
    // The walking keys down now, one bit each.
    static uint8_t WalkingKeysDown();
    void StandPlayer();
    // The entity the camera followed was deleted when no player stood in for it (a scope closing
    // takes every character of the level, the next one's are made after): whatever reads the
    // target next makes the camera follow the player, once there is one.
    void FollowPlayerIfUntargeted();
    CMipSurface *NewSnapshotSurface() const;
    void RenderInto(CMipSurface *snapshot, bool softwarePass);
    CWorldTimer *FindTimer(int32_t timerId) const;
};
