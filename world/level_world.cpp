/*
 * Drives one running level, from loading through each frame to save and restore. A landscape or
 * area entry makes the decor manager current first, then hands its camera sets to the tracker and
 * its objects and doors to the entity manager. Each update runs decor, player input, entities,
 * camera, sound streams and warp view in that order, because each later step works on what the
 * earlier ones settled. Rendering draws through the tracker's current camera and also feeds the
 * snapshot surfaces. Init must succeed before the first area is entered, and the tracker exists
 * only from that first area on.
 */
#include "world/level_world.h"

#include "entities/automaton.h"
#include "entities/entite.h"
#include "entities/entite_sounds.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "gfx2d/surface.h"
#include "gfx2d/surface_convert.h"
#include "media/sound_front.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "platform/input_state.h"
#include "scene3d/scene3d.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/polytope.h"
#include "world/tracker.h"

#include <cstring>
#include <memory>

namespace {

// The world's listeners on the decor manager: they render the view of the moment into a snapshot.
class CAreaExitSnapshotListener : public CAreaExitListener {
public:
    // The world is registered as the listener's owner and comes back in Call as an untyped
    // pointer, so it must be passed as exactly a CLevelWorld for the cast to hold.
    explicit CAreaExitSnapshotListener(CLevelWorld *world) : CAreaExitListener(500, world, true, -1) {}
    void Call(int32_t, bool, void *ownerObject) override {
        static_cast<CLevelWorld *>(ownerObject)->TakeAreaExitSnapshot();
    }
};

// Works like the area-exit listener, but for triggers and with its own snapshot surface, so one
// kind of event does not overwrite the other's picture.
class CTriggerSnapshotListener : public CTriggerListener {
public:
    explicit CTriggerSnapshotListener(CLevelWorld *world) : CTriggerListener(0, world, true) {}
    void Call(int32_t, void *ownerObject) override {
        static_cast<CLevelWorld *>(ownerObject)->TakeTriggerSnapshot();
    }
};

// Keeps the entity clock still while the world does work that is no game time (a landscape or
// area entry, a camera switch, the tracker's step). The clock counts its pauses, so one the
// world's hold has paused stays paused after this one ends. With reset the clock also starts again
// from now: loading time is not game time.
class CClockPause {
public:
    CClockPause(ObjMan *manager, bool reset) : manager_(manager) {
        // Without reset the time already gathered is kept, which suits short work inside a frame;
        // the loads pass true.
        if (reset) {
            manager_->pausedElapsed = 0.0;
            manager_->lastTime = GetClockSeconds();
        }
        manager_->PauseClock();
    }
    // Resuming in the destructor pairs each pause with one resume on every return path, early
    // failures included.
    ~CClockPause() { manager_->ResumeClock(); }
    // A copy would resume the clock a second time for a single pause and upset its count.
    CClockPause(const CClockPause &) = delete;
    CClockPause &operator=(const CClockPause &) = delete;

private:
    ObjMan *manager_;
};

// The rolloff starts at 0, so that is what gets set if the decor manager leaves the value
// untouched.
void SetRolloffOfCurrentModule(CDecMan *decMan) {
    float rolloff = 0.0f;
    decMan->GetModuleRolloff(rolloff);
    SetSoundRolloff(rolloff, false);
}
} // namespace

// Creates the two managers only. The scene and warp view wait for Init, and the tracker for the
// first area.
CLevelWorld::CLevelWorld(const char *decorScriptFolderText, const char *decorModuleFolderText,
                         const char *objectsFolderText, const char *warpsFolderText,
                         const char *soundFolderText, const char *automatonScript, int32_t sceneOptionValue,
                         uint8_t warpOptionAValue, uint8_t warpOptionBValue)
    : objectsFolder(objectsFolderText), decorScriptFolder(decorScriptFolderText),
      decorModuleFolder(decorModuleFolderText), soundFolder(soundFolderText), warpsFolder(warpsFolderText),
      sceneOption(sceneOptionValue), warpOptionA(warpOptionAValue), warpOptionB(warpOptionBValue) {
    // The entity manager throws on a missing or malformed event script, and a constructor that
    // throws runs no destructor: the decor manager is owned here until both exist.
    auto decor = std::make_unique<CDecMan>(decorScriptFolder.Text(), decorModuleFolder.Text());
    objMan = new ObjMan(objectsFolder.Text(), decor.get(), automatonScript);
    // Ownership passes to the raw member only now that the entity manager has been built; from
    // here the destructor deletes both.
    decMan = decor.release();
    // A closing scope may delete the entity the camera follows: the camera lets it go at once,
    // before anything can read the target or a new entity can be made at the freed address, and
    // takes the player when it next looks for one: none while the deleted player's successor is
    // not yet made, whoever stays at the head of the characters.
    objMan->entityDeleted = [this](Entite *entity) {
        if (tracker && tracker->GetTarget() == entity)
            tracker->SetTarget(nullptr);
    };
}

CLevelWorld::~CLevelWorld() {
    delete scene;
    delete warpView;
    // Clearing the hook first keeps entities deleted along with their manager from calling back
    // into a world that is being torn down. The tracker is still alive here, but its target no
    // longer matters.
    objMan->entityDeleted = nullptr;
    delete objMan;
    delete decMan;
    delete areaExitSnapshot;
    delete frameSnapshot;
    delete triggerSnapshot;
    delete tracker;
    timers.Clear();
}

// If the definitions fail to load, the scene and warp view stay null. Call it once: a second call
// would overwrite both pointers without deleting the old objects.
bool CLevelWorld::Init() {
    if (!objMan->LoadDefinitions())
        return false;
    scene = new CScene3D(objMan, decMan, sceneOption);
    // The filter option is only worth its cost where the warp is drawn in software beside a 3D
    // device and the processor has SSE2.
    const bool filterable = SoftwareWarp && !Software3D && (gProcessorFeatures & (1u << 26)) != 0;
    // The warp view needs the scene's depth format, so the scene is made first and is given the
    // warp view afterwards. Option B is passed as 0 where the filter does not apply.
    warpView = new CWarpView(warpsFolder.Text(), scene->depthFormat, warpOptionA,
                             filterable ? warpOptionB : 0, nullptr, 512, 512);
    scene->SetWarpView(warpView);
    return true;
}

// The pause lasts for the whole function, so the area set-up counts as loading time too. With
// enterFirstArea false no area is set up, and on a new world Update keeps returning 0 until
// EnterArea succeeds.
bool CLevelWorld::LoadLandscape(int32_t landscape, bool enterFirstArea) {
    CClockPause pause(objMan, true);
    if (!decMan->LoadLandscape(landscape, enterFirstArea))
        return false;
    return !enterFirstArea || SetUpArea();
}

bool CLevelWorld::EnterArea(int32_t area, bool keep, bool keepPrevious) {
    CClockPause pause(objMan, true);
    // The set-up asks the decor manager for the current area, so it may run only after the entry
    // has succeeded.
    if (!decMan->EnterArea(area, keep, keepPrevious) || !SetUpArea())
        return false;
    SetRolloffOfCurrentModule(decMan);
    return true;
}

void CLevelWorld::GiveCameraSetsToTracker() {
    CObjList *sets = decMan->BuildCameraSets();
    if (tracker) {
        tracker->SetCameraSets(sets);
        return;
    }
    // The tracker takes the warp view and the window size as they are at this first call; Init
    // must therefore have run. Later areas reuse the same tracker.
    tracker = new Tracker(sets, warpView, DisplayWindow.GetWidth(), DisplayWindow.GetHeight());
}

// Needs a current area: SetUpArea checks for one before calling, and Update calls only when the
// entity manager reports an area change.
void CLevelWorld::PlaceAreaObjects() {
    int32_t areaId = -1;
    decMan->GetCurrentAreaId(areaId);
    objMan->PlaceDecorObjects(decMan->GetFixedDecorObjects(), decMan->GetDecorObjects(), areaId);
    objMan->PlaceActiveObjects(decMan->GetActiveObjects(), areaId);
    objMan->PlaceDoors(decMan->GetDoors(), areaId);
}

bool CLevelWorld::SetUpArea() {
    int32_t areaId = -1;
    if (!decMan->GetCurrentAreaId(areaId))
        return false;
    GiveCameraSetsToTracker();
    PlaceAreaObjects();
    return true;
}

// The tracker must exist; both callers see to that. With the camera cleared, Render draws no scene
// until the tracker has chosen a new one.
void CLevelWorld::ShowModule(int32_t module) {
    if (warpView)
        warpView->ClearCache();
    tracker->SetModule(module);
    tracker->currentCamera = nullptr;
    tracker->currentZone = nullptr;
}

void CLevelWorld::SwitchToCurrentModule() {
    int32_t module = -1;
    if (!decMan->GetCurrentModuleId(module))
        return;
    ShowModule(module);
    SetRolloffOfCurrentModule(decMan);
}

// Posts at most one move and one turn per frame. Up wins over down and right over left, so up,
// down and right held together with runFlag set post kMoveRun and kMoveTurnRight. Either lock on
// the player silences the keys.
void CLevelWorld::PostArrowKeys() {
    Entite *player = objMan->GetPlayer();
    if (!player || player->Lock[0] != 0 || player->Lock[1] != 0)
        return;
    if (IsKeyIndexHeld(kKeyIndexUp))
        objMan->PostEvent(runFlag ? kMoveRun : kMoveWalk, -1);
    else if (IsKeyIndexHeld(kKeyIndexDown))
        objMan->PostEvent(kMoveBack, -1);
    // A separate test rather than another else, so that the player can turn while walking.
    if (IsKeyIndexHeld(kKeyIndexRight))
        objMan->PostEvent(kMoveTurnRight, -1);
    else if (IsKeyIndexHeld(kKeyIndexLeft))
        objMan->PostEvent(kMoveTurnLeft, -1);
}

// Bit i stands for keys[i]: up is 1, down 2, left 4 and right 8, so up and right together give 9.
// Resume compares two such masks, so only a consistent order matters.
uint8_t CLevelWorld::WalkingKeysDown() {
    uint8_t down = 0;
    const int32_t keys[] = {kKeyIndexUp, kKeyIndexDown, kKeyIndexLeft, kKeyIndexRight};
    for (int i = 0; i < 4; ++i)
        if (IsKeyIndexHeld(keys[i]))
            down |= uint8_t(1u << i);
    return down;
}

// Only a walk the keys drive: a locked player moves for the story, which the keys never stopped.
void CLevelWorld::StandPlayer() {
    Entite *player = objMan->GetPlayer();
    if (!player || player->Lock[0] != 0 || player->Lock[1] != 0)
        return;
    // A player already in the default state is left alone, since setting the state again would
    // restart its pose for nothing.
    const CAutomaton *automaton = player->GetEffectiveAutomaton();
    if (!automaton || !automaton->defaultState || player->currentState == automaton->defaultState)
        return;
    // The walk's stride so far is carried by its animation: standing starts a pose of its own, so
    // the body is set back where the stride had taken it.
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 before, after, root;
    player->GetFrame()->GetPosition(before, world);
    player->SetAutomatonState(automaton->defaultState->name.c_str(), true);
    player->GetFrame()->GetPosition(after, world);
    player->rootFrame->GetPosition(root, world);
    // Shifts the root by what the change of state moved the body. If the body stood at x 10 and
    // the new pose puts it at x 7 with the root also at 7, the root goes to 7 + 10 - 7 = 10.
    // Height is left to the new pose.
    player->rootFrame->SetPosition(world,
                                   Vec3(root.x + before.x - after.x, root.y, root.z + before.z - after.z));
    // The root has moved since the state was set, so bounds worked out earlier no longer fit.
    player->InvalidateBounds();
}

void CLevelWorld::FollowPlayerIfUntargeted() {
    if (tracker && !tracker->GetTarget())
        tracker->SetTarget(objMan->GetPlayer());
}

int32_t CLevelWorld::Update() {
    if (!tracker)
        return 0;
    // Holds for one update only, so a reader must look at it before the next call.
    areaChanged = 0;
    FollowPlayerIfUntargeted();
    decMan->Update();
    PostArrowKeys();
    // The request is used up even when the lock check refuses it, so a door asked for during a
    // lock does not open later by surprise.
    if (doorRequest) {
        doorRequest = 0;
        if (!objMan->IsLocked(-1))
            objMan->DoorInFront(objMan->GetPlayer());
    }

    // The target goes to the entity manager, which is why it was settled at the top of the update.
    const int32_t rc = objMan->Update(tracker->GetTarget());
    if (rc == -1)
        return -1;
    // On a change of area the tracker must hold the new camera sets before SwitchToCurrentModule
    // below selects one of them. A result of 2 stays within the same area and needs just that
    // switch.
    if (rc == 1) {
        GiveCameraSetsToTracker();
        tracker->SetTarget(objMan->GetPlayer());
        PlaceAreaObjects();
        areaChanged = 1;
    }
    if (rc == 1 || rc == 2)
        SwitchToCurrentModule();

    {
        // No reset here: this runs every frame, and restarting the clock would throw away game
        // time. The braces end the pause before the sound and warp work.
        CClockPause pause(objMan, false);
        if (!tracker->Update())
            return -1;
        // Without a current camera the listener stays where it was.
        if (tracker->currentCamera)
            SetSoundListenerFrame(tracker->currentCamera->view.frame, false);
    }

    UpdateSoundStreams();
    if (warpView && !warpView->Update())
        return -1;
    return rc;
}

void CLevelWorld::Render(CSurfaceDesc *target, CSurfaceDesc *second, int32_t flag) {
    if (!tracker)
        return;
    // Remembered before the camera test, so that a hardware snapshot taken later can draw to the
    // same surfaces. They are not owned and must stay valid as long as a snapshot may be taken.
    lastTarget = target;
    lastSecond = second;
    // Sound changes are still committed when there is nothing to draw, for instance just after a
    // module switch.
    if (!tracker->currentCamera) {
        CommitSound3D();
        return;
    }
    scene->Render(tracker->currentCamera, target, second, flag);
    CommitSound3D();
    // The request stays pending until a frame has both a snapshot surface and a target, then it is
    // served once.
    if (frameSnapshotExists && frameSnapshotRequested && target) {
        ConvertSurface(*frameSnapshot, *target);
        frameSnapshotRequested = 0;
    }
}

// Neither records the surfaces nor commits sound, so drawing into a snapshot leaves lastTarget as
// the last Render call set it.
void CLevelWorld::RenderSoftware(CSurfaceDesc *surface, CSurfaceDesc *second, int32_t flag) {
    if (tracker && tracker->currentCamera && scene)
        scene->RenderSoftware(tracker->currentCamera, surface, second, flag);
    if (frameSnapshotExists && frameSnapshotRequested && surface) {
        ConvertSurface(*frameSnapshot, *surface);
        frameSnapshotRequested = 0;
    }
}

// The size is that of the viewport at creation and does not follow later changes. Without a scene
// the sizes stay 0 and the surface object is returned without storage. The caller owns it.
CMipSurface *CLevelWorld::NewSnapshotSurface() const {
    int32_t x = 0, y = 0, width = 0, height = 0;
    GetViewport(x, y, width, height);
    auto *surface = new CMipSurface();
    if (width > 0 && height > 0)
        surface->Create(width, height, ScreenFormat, 0, 1);
    return surface;
}

// The software pass draws straight into the snapshot. The other way redraws the last frame's
// target and copies it, and leaves the snapshot untouched if nothing was ever rendered. Both go
// through the normal render methods, so a pending frame snapshot request can be served here as
// well.
void CLevelWorld::RenderInto(CMipSurface *snapshot, bool softwarePass) {
    if (!snapshot)
        return;
    if (softwarePass) {
        RenderSoftware(snapshot, nullptr, 0);
        return;
    }
    Render(lastTarget, lastSecond, 0);
    if (lastTarget)
        ConvertSurface(*snapshot, *lastTarget);
}

// The first call fixes the surface size and the kind of pass; later calls return true and ignore
// their argument. This also keeps a second listener from being registered.
bool CLevelWorld::CreateAreaExitSnapshot(bool softwarePass) {
    if (areaExitSnapshotExists)
        return true;
    areaExitSnapshot = NewSnapshotSurface();
    areaExitSnapshotExists = 1;
    areaExitSoftwarePass = softwarePass ? 1 : 0;
    decMan->AddAreaExitListener(new CAreaExitSnapshotListener(this));
    return true;
}

// Needs no listener: the render methods fill this surface when frameSnapshotRequested is set.
bool CLevelWorld::CreateFrameSnapshot() {
    if (frameSnapshotExists)
        return true;
    frameSnapshot = NewSnapshotSurface();
    frameSnapshotExists = 1;
    return true;
}

bool CLevelWorld::CreateTriggerSnapshot(bool softwarePass) {
    if (triggerSnapshotExists)
        return true;
    triggerSnapshot = NewSnapshotSurface();
    triggerSnapshotExists = 1;
    triggerSoftwarePass = softwarePass ? 1 : 0;
    decMan->AddTriggerListener(new CTriggerSnapshotListener(this));
    return true;
}

void CLevelWorld::TakeAreaExitSnapshot() {
    RenderInto(areaExitSnapshot, areaExitSoftwarePass != 0);
}

void CLevelWorld::TakeTriggerSnapshot() {
    RenderInto(triggerSnapshot, triggerSoftwarePass != 0);
}

void CLevelWorld::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (scene)
        scene->SetViewport(x, y, width, height);
}

// Without a scene the outputs are left alone, so callers should initialise them, as
// NewSnapshotSurface does.
void CLevelWorld::GetViewport(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const {
    if (scene)
        scene->GetViewport(x, y, width, height);
}

void CLevelWorld::SetProjectionArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (scene)
        scene->SetProjectionArea(x, y, width, height);
}

void CLevelWorld::GetProjectionArea(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const {
    if (scene)
        scene->GetProjectionArea(x, y, width, height);
}

bool CLevelWorld::AddShadeRect(int32_t rectId, const CIntRect &rect, int32_t level) {
    if (!scene)
        return false;
    scene->plaques.Insert(new CScenePlaque(rectId, level, rect.left, rect.top, rect.right, rect.bottom));
    return true;
}

bool CLevelWorld::RemoveShadeRect(int32_t rectId) {
    if (!scene)
        return false;
    CNamedObject *plaque = scene->plaques.FindById(rectId);
    if (!plaque)
        return false;
    // Unlinked before it is deleted, so the scene's list never holds a freed plaque.
    scene->plaques.Remove(plaque);
    delete plaque;
    return true;
}

bool CLevelWorld::GetShadeRect(int32_t rectId, CIntRect &rect) const {
    if (!scene)
        return false;
    // The cast relies on the plaque list holding nothing but CScenePlaque objects.
    auto *plaque = static_cast<CScenePlaque *>(scene->plaques.FindById(rectId));
    if (!plaque)
        return false;
    rect = CIntRect(plaque->x1, plaque->y1, plaque->x2, plaque->y2);
    return true;
}

int32_t CLevelWorld::GetPlayerId() const {
    Entite *player = objMan->GetPlayer();
    return player ? player->id : -1;
}

// Making another entity the player can change the current module, so the module is read on both
// sides of the call. Only a real change resets the camera; a switch within one module keeps the
// current view. With no current module it fails before touching the player.
bool CLevelWorld::SetPlayer(int32_t entityId) {
    int32_t before = -1;
    if (!decMan->GetCurrentModuleId(before))
        return false;
    if (!objMan->MakePlayer(entityId))
        return false;
    int32_t after = -1;
    decMan->GetCurrentModuleId(after);
    if (after != before && tracker)
        ShowModule(after);
    return true;
}

bool CLevelWorld::SetTrackerTarget(int32_t entityId) {
    Entite *entity = objMan->FindEntity(entityId);
    if (!entity || !tracker)
        return false;
    tracker->SetTarget(entity);
    return true;
}

// Without a target the camera takes the player at its next look: that is whom it follows.
bool CLevelWorld::GetTrackerTargetId(int32_t &entityId) const {
    if (!tracker)
        return false;
    // On failure entityId keeps the caller's value; Save relies on this to write -1 when there is
    // nobody to follow.
    const Entite *target = tracker->GetTarget() ? tracker->GetTarget() : objMan->GetPlayer();
    if (!target)
        return false;
    entityId = target->id;
    return true;
}

bool CLevelWorld::GetFirstEntryBoxId(int32_t module, int32_t &boxId) const {
    CPolytope *box = decMan->FirstEntryBox(module);
    if (!box)
        return false;
    boxId = box->id;
    return true;
}

// Holding the camera and fixing its aim are two separate tracker settings, each released by its
// own method. All of these return false while there is no tracker.
bool CLevelWorld::HoldCamera() {
    return tracker && tracker->SetCameraLocked(true);
}
bool CLevelWorld::ReleaseCamera() {
    return tracker && tracker->SetCameraLocked(false);
}
bool CLevelWorld::IsCameraHeld() const {
    return tracker && tracker->IsCameraLocked();
}
bool CLevelWorld::FixCameraAim() {
    return tracker && tracker->SetCameraFixed(true);
}
bool CLevelWorld::ReleaseCameraAim() {
    return tracker && tracker->SetCameraFixed(false);
}
bool CLevelWorld::IsCameraAimFixed() const {
    return tracker && tracker->IsCameraFixed();
}

bool CLevelWorld::SelectCamera(int32_t camera, int32_t module, bool aim) {
    if (!tracker)
        return false;
    // A switch turns the new camera toward the target at once.
    FollowPlayerIfUntargeted();
    // The pause keeps the time spent on the switch out of the entities' clock, without restarting
    // it as a load does.
    CClockPause pause(objMan, false);
    return tracker->SelectCamera(camera, module, aim);
}

bool CLevelWorld::AimCamera(bool gradual) {
    FollowPlayerIfUntargeted();
    return tracker && tracker->AimCamera(gradual);
}

bool CLevelWorld::IsCurrentCamera(int32_t cameraId) const {
    return tracker && tracker->currentCamera && tracker->currentCamera->id == cameraId;
}

bool CLevelWorld::HasCurrentCamera() const {
    return tracker && tracker->currentCamera;
}

bool CLevelWorld::EnableCamera(int32_t camera, int32_t module) {
    return tracker && tracker->SetCameraActive(camera, module, true);
}

bool CLevelWorld::DisableCamera(int32_t camera, int32_t module) {
    return tracker && tracker->SetCameraActive(camera, module, false);
}

bool CLevelWorld::IsCurrentCameraZone(int32_t zoneId) const {
    return tracker && tracker->currentZone && tracker->currentZone->id == zoneId;
}

// The decor manager decides first, and its refusal leaves the tracker unchanged. Without a tracker
// its success is enough.
bool CLevelWorld::EnableCameraZone(int32_t zone, int32_t module) {
    if (!decMan->SetCameraZoneActive(zone, true))
        return false;
    return !tracker || tracker->SetZoneActive(zone, module, true);
}

bool CLevelWorld::DisableCameraZone(int32_t zone, int32_t module) {
    if (!decMan->SetCameraZoneActive(zone, false))
        return false;
    return !tracker || tracker->SetZoneActive(zone, module, false);
}

// The entities' sounds are held with the world's clocks (a hero's looped steps would walk on under
// the pause); the decor's ambient loops go on.
void CLevelWorld::Pause() {
    // The entity clock counts its pauses, so a second Pause must not add one that the single
    // Resume would leave standing.
    if (paused)
        return;
    objMan->PauseClock();
    // CreateTimer copies this flag, so a timer made during the hold starts out held and is
    // released with the rest.
    paused = 1;
    walkingKeysAtPause = WalkingKeysDown();
    // Sets only the world's pause flag; a timer the script has paused as well stays paused after
    // Resume.
    for (CNamedObject *timer = timers.GetHead(); timer; timer = timer->next)
        PauseTimer(timer->id, true);
    HoldEntitySounds(objMan->soundBank.get(), true);
}

void CLevelWorld::Resume() {
    if (!paused)
        return;
    objMan->ResumeClock();
    paused = 0;
    const uint8_t down = WalkingKeysDown();
    // Stands the player only if a key held at the pause was let go and no walking key is down now.
    // Up at the pause and nothing now gives 1 & ~0 = 1, so the walk ends; up at the pause and
    // right now gives down = 8, so the player keeps moving.
    if ((walkingKeysAtPause & ~down) != 0 && down == 0)
        StandPlayer();
    walkingKeysAtPause = 0;
    for (CNamedObject *timer = timers.GetHead(); timer; timer = timer->next)
        ResumeTimer(timer->id, true);
    HoldEntitySounds(objMan->soundBank.get(), false);
}

// The world writes just two ids itself, then each owner adds its own block. Restore reads them in
// this same order, so a change here needs the same change there. The target is settled first, so
// that a player standing in for a deleted target is saved as the target.
bool CLevelWorld::Save() {
    SaveWriteSection("Eng");
    FollowPlayerIfUntargeted();
    int32_t targetId = -1;
    GetTrackerTargetId(targetId);
    SaveWriteInt("Player", GetPlayerId());
    SaveWriteInt("Target", targetId);
    if (decMan && !decMan->Save())
        return false;
    if (objMan && !objMan->Save())
        return false;
    if (tracker && !tracker->Save())
        return false;
    return true;
}

namespace {
// Reads one object block of the expected class with its owner's reader, then moves past it.
template <typename Reader> bool RestoreBlock(const char *expectedClass, Reader read) {
    CStr className;
    uint32_t id = 0;
    if (!SaveNextObject(false, className, id) || std::strcmp(className.Text(), expectedClass) != 0)
        return false;
    CSaveReader *reader = SaveArchiveInfo.reader;
    // The saved position lets the reader consume as much or as little of the block as it likes:
    // after the pop the archive is back where it was, and SaveSkipBlock moves past the whole
    // block. The pop also happens when the read fails.
    reader->PushPosition();
    const bool ok = read();
    reader->PopPosition();
    return ok && SaveSkipBlock();
}
} // namespace

// A failure part way returns false with the earlier blocks already restored; nothing is rolled
// back.
bool CLevelWorld::Restore() {
    if (!SaveArchiveInfo.reader || !SaveSeekSection("Eng", false))
        return false;
    SaveValue player = 0;
    SaveValue target = 0;
    int32_t count = 0;
    if (!SaveReadKey("Player", "d", &player, count) || !SaveReadKey("Target", "d", &target, count))
        return false;
    if (!RestoreBlock("DecMan", [this] { return decMan->Restore(); }))
        return false;
    if (!RestoreBlock("ObjMan", [this] { return objMan->Restore(); }))
        return false;
    const auto playerId = static_cast<int32_t>(player);
    // The decor manager's block is already restored, so its current module is the saved one. The
    // player's entity is put in that module before SetPlayer makes it the player.
    objMan->SetModule(playerId, [this] {
        int32_t module = -1;
        decMan->GetCurrentModuleId(module);
        return module;
    }());
    // Must come before the tracker's block: a module change here clears the current camera and
    // zone, which would undo what the tracker had just restored.
    SetPlayer(playerId);
    // The block must be present even when there is no tracker; it is then skipped unread.
    if (!RestoreBlock("Tracker", [this] { return !tracker || tracker->Restore(); }))
        return false;
    // The saved id may be -1 or name an entity that is not there now; the camera then follows the
    // player.
    Entite *newTarget = objMan->FindEntity(static_cast<int32_t>(target));
    if (!newTarget)
        newTarget = objMan->GetPlayer();
    if (newTarget && tracker)
        tracker->SetTarget(newTarget);
    return true;
}
