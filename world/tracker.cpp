/*
 * Picks which camera shows a target entity and turns that camera to follow it. Update is the
 * per-frame path: it keeps the current camera while its zone or a lock allows, otherwise asks
 * FindZone for a volume holding the target, then tries the fallback. Switching to another camera
 * goes through SwitchView, which sets currentSet, currentCamera and currentZone together once the
 * warp is selected. The order of cameraSets is shared state: SetModule moves the current module's
 * set to the front, where both the zone search and the fallback begin. blendFactor and aimRequest
 * carry the smooth turn from frame to frame.
 */
#include "world/tracker.h"

#include "entities/entite.h"
#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "warp/warp_view.h"
#include "world/dec_area.h"
#include "world/polytope.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBlendStep = 0.005f;
constexpr float kBlendMax = 0.1f;
constexpr float kAimTolerance = 0.001f;

Quaternion Normalised(const Quaternion &q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also catches a NaN length, so a zero or NaN quaternion comes back unchanged
    // instead of being divided.
    if (!(length > 0.0f))
        return q;
    return Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
}

bool Within(const Quaternion &a, const Quaternion &b, float tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance && std::fabs(a.w - b.w) < tolerance;
}

// An unknown id gives null, which the cast passes through, so callers test the result.
GCamera *CameraOf(CCameraSet *set, int32_t id) {
    return static_cast<GCamera *>(set->cameras.FindById(id));
}

// A zone carries the id of the camera it serves, so one id finds both; a camera may have no zone,
// and the result is then null.
CTriggerPolytope *ZoneOf(CCameraSet *set, int32_t id) {
    return static_cast<CTriggerPolytope *>(set->zones.FindById(id));
}

} // namespace

Tracker::Tracker(CObjList *cameraSets, CWarpView *warpView, int32_t width, int32_t height)
    : cameraSets(cameraSets), warpView(warpView), width(width), height(height) {
    // Must follow the initialisers, because the layout reads width and height.
    LayoutCameras();
}

Tracker::~Tracker() {
    delete cameraSets;
}

// Handing in the list already held deletes nothing, but its cameras are laid out again and the
// current choice is still dropped.
void Tracker::SetCameraSets(CObjList *sets) {
    if (sets != cameraSets)
        delete cameraSets;
    cameraSets = sets;
    LayoutCameras();
    currentCamera = nullptr;
    currentZone = nullptr;
    // The current set belonged to the list just deleted.
    currentSet = nullptr;
}

void Tracker::LayoutCameras() {
    if (!cameraSets)
        return;
    for (CNamedObject *s = cameraSets->GetHead(); s; s = s->next) {
        auto *set = static_cast<CCameraSet *>(s);
        for (CNamedObject *c = set->cameras.GetHead(); c; c = c->next) {
            auto *camera = static_cast<GCamera *>(c);
            camera->width = width;
            camera->height = height;
            camera->view.SetCentre(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
            // Bounds are the last pixel indices: a 640 x 480 viewport passes 479 and 639.
            camera->view.SetViewportRect(0, height - 1, width - 1, 0);
            // The camera stores its field of view in degrees and the view takes radians: 90
            // becomes about 1.571.
            camera->view.SetFieldOfView(static_cast<float>(camera->fieldOfView) * kPi / 180.0f, width, height,
                                        width, height);
        }
    }
}

bool Tracker::SetModule(int32_t moduleId) {
    CNamedObject *first = cameraSets ? cameraSets->GetHead() : nullptr;
    // A new list of sets comes in area order: the current module's set is only known to be in
    // front when it is the head.
    if (moduleId == currentModule && first && first->id == moduleId)
        return true;
    CNamedObject *set = cameraSets ? cameraSets->FindById(moduleId) : nullptr;
    if (!set)
        return false;
    // Reached only when the set exists, so a failed call leaves both the current module and the
    // list order as they were.
    currentModule = moduleId;
    if (set != first) {
        cameraSets->Remove(set);
        cameraSets->Insert(set, cameraSets->GetHead());
    }
    return true;
}

CCameraSet *Tracker::FindSet(int32_t module) const {
    if (!cameraSets)
        return nullptr;
    if (module < 0)
        return static_cast<CCameraSet *>(cameraSets->GetHead());
    return static_cast<CCameraSet *>(cameraSets->FindById(module));
}

// Leaves out untouched when it returns false, so callers use it only after true or when they know
// there is a target.
bool Tracker::LookAt(GCamera *camera, Quaternion &out) const {
    if (!target)
        return false;
    Vec3 targetPosition, cameraPosition;
    CFrame3D *world = CFrame3D::WorldFrame();
    target->GetFrame()->GetPosition(targetPosition, world);
    camera->view.frame.GetPosition(cameraPosition, world);
    out = Normalised(Quaternion::LookRotation(targetPosition - cameraPosition, Vec3(0.0f, -1.0f, 0.0f)));
    return true;
}

bool Tracker::IsTargetMoving() const {
    return target && target->HasCameraMotion();
}

bool Tracker::SwitchView(CCameraSet *set, GCamera *camera, CTriggerPolytope *zone) {
    char warpName[300];
    // The warp is named after the set and the camera id, padded to at least two digits: set "ABC"
    // gives "ABC07" for camera 7 and "ABC123" for camera 123.
    std::snprintf(warpName, sizeof warpName, "%s%02u", set->GetName() ? set->GetName() : "",
                  static_cast<unsigned>(camera->id));
    // Comes before any change of state, so a failed switch leaves the previous camera, zone and
    // blend in force.
    if (!warpView || !warpView->SelectWarp(warpName, camera->view))
        return false;
    // The new camera is set facing the target at once below, so the smooth turn starts again from
    // nothing.
    blendFactor = 0.0f;
    Quaternion q;
    if (!camera->fixed && LookAt(camera, q))
        camera->view.frame.SetOrientation(CFrame3D::WorldFrame(), q);
    currentSet = set;
    currentCamera = camera;
    currentZone = zone;
    return true;
}

CTriggerPolytope *Tracker::FindZone(CCameraSet *&foundIn) {
    foundIn = nullptr;
    if (!target || !cameraSets)
        return nullptr;
    const int32_t module = target->Mod();
    CFrame3D *frame = target->GetFrame();
    for (CNamedObject *s = cameraSets->GetHead(); s; s = s->next) {
        auto *set = static_cast<CCameraSet *>(s);
        for (CNamedObject *z = set->zones.GetHead(); z; z = z->next) {
            // A zone can be several volumes chained through extra; the target needs to be in just
            // one of them.
            for (auto *volume = static_cast<CTriggerPolytope *>(z); volume; volume = volume->extra.get()) {
                if (volume->owner != module || !volume->Contains(frame))
                    continue;
                // A volume whose camera is absent or inactive is passed over and the search goes
                // on, so a caller given a volume can rely on its camera existing.
                GCamera *camera = CameraOf(set, volume->id);
                if (!camera || !camera->IsActive())
                    continue;
                // This reorders the list being walked, which is harmless only because the function
                // returns straight afterwards. The module therefore changes even if the warp
                // switch that follows fails.
                if (set != cameraSets->GetHead())
                    SetModule(set->id);
                foundIn = set;
                return volume;
            }
        }
    }
    return nullptr;
}

GCamera *Tracker::FallbackChoice() const {
    // A target standing between zones does not lose its camera: while the current one is active
    // and has a zone, no fallback is offered.
    if (currentCamera && currentZone && currentCamera->IsActive())
        return nullptr;
    CCameraSet *first = FindSet(-1);
    if (!first)
        return nullptr;
    for (CNamedObject *c = first->cameras.GetHead(); c; c = c->next)
        if (static_cast<GCamera *>(c)->IsActive())
            return static_cast<GCamera *>(c);
    return nullptr;
}

bool Tracker::FallbackCamera() {
    GCamera *camera = FallbackChoice();
    if (!camera)
        return false;
    CCameraSet *first = FindSet(-1);
    return SwitchView(first, camera, ZoneOf(first, camera->id));
}

bool Tracker::Update() {
    if (!target)
        return true;

    // A lock holds the camera wherever the target goes, but not once the camera is inactive.
    // Without a lock, the target must still be in the current volume and belong to that volume's
    // module.
    const bool keep = currentCamera && currentCamera->IsActive() &&
                      (currentCamera->locked || (currentZone && currentZone->owner == target->Mod() &&
                                                 currentZone->Contains(target->GetFrame())));
    if (!keep) {
        CCameraSet *set = nullptr;
        if (CTriggerPolytope *zone = FindZone(set)) {
            GCamera *camera = CameraOf(set, zone->id);
            // The target moved to another volume of the same camera: only the zone pointer
            // follows, with no warp selection and no restart of the blend.
            if (camera == currentCamera)
                currentZone = zone;
            else
                return SwitchView(set, camera, zone);
        } else if (FallbackChoice()) {
            // A failed warp switch fails the frame like any other.
            return FallbackCamera();
        }
    }

    if (!currentCamera)
        return true;

    Quaternion q0, q1;
    // q0 is the orientation before this frame's turn, q1 the one wanted; LookAt fills q1 because a
    // missing target has already returned above.
    currentCamera->view.frame.GetOrientation(q0, CFrame3D::WorldFrame());
    LookAt(currentCamera, q1);
    if (!currentCamera->fixed) {
        Quaternion turned;
        // The fraction applies to the angle still left, so the turn slows as it closes in: at 0.1,
        // 20 degrees left become 18, then 16.2.
        Quaternion::Slerp(turned, q0, q1, blendFactor);
        currentCamera->view.frame.SetOrientation(CFrame3D::WorldFrame(), Normalised(turned));
    }

    // The factor climbs to its maximum in about twenty frames and falls at the same rate, so turns
    // start and stop softly. A pending aim keeps it climbing even when the target stands still.
    if (IsTargetMoving() || aimRequest) {
        if (blendFactor < kBlendMax)
            blendFactor += kBlendStep;
    } else if (blendFactor > 0.0f) {
        blendFactor -= kBlendStep;
    }
    // A remainder smaller than one step would otherwise go negative and turn the camera away from
    // the target.
    if (blendFactor < 0.0f)
        blendFactor = 0.0f;

    // q and -q are one orientation, and the turn may close in on either.
    const Quaternion minusQ1(-q1.x, -q1.y, -q1.z, -q1.w);
    if (aimRequest && (Within(q1, q0, kAimTolerance) || Within(minusQ1, q0, kAimTolerance)))
        aimRequest = 0;
    return true;
}

bool Tracker::SelectCamera(int32_t cameraId, int32_t module, bool aim) {
    // Only -1 names the first set here; another negative module is no module.
    CCameraSet *set = module == -1 ? FindSet(-1) : (module < 0 ? nullptr : FindSet(module));
    if (!set)
        return false;
    GCamera *camera = CameraOf(set, cameraId);
    if (!camera || !camera->IsActive())
        return false;
    // Choosing the camera already shown skips the warp selection and only locks it. After a failed
    // switch nothing gets locked.
    if (camera != currentCamera && !SwitchView(set, camera, ZoneOf(set, cameraId)))
        return false;
    currentCamera->locked = 1;
    // The result is ignored: if an aim is already pending, that one simply carries on.
    if (aim)
        AimCamera(true);
    return true;
}

// A gradual request only raises the flag; Update does the turning and clears it on arrival. The
// immediate form does not consult the camera's fixed flag.
bool Tracker::AimCamera(bool gradual) {
    if (aimRequest || !currentCamera)
        return false;
    if (gradual) {
        aimRequest = 1;
    } else {
        Quaternion q;
        if (LookAt(currentCamera, q))
            currentCamera->view.frame.SetOrientation(CFrame3D::WorldFrame(), q);
    }
    return true;
}

// The flag lives in the camera, not the tracker, so it stays set after a switch elsewhere and
// counts again when that camera returns.
bool Tracker::SetCameraLocked(bool on) {
    if (!currentCamera)
        return false;
    currentCamera->locked = on ? 1 : 0;
    return true;
}

bool Tracker::SetCameraFixed(bool on) {
    if (!currentCamera)
        return false;
    currentCamera->fixed = on ? 1 : 0;
    return true;
}

bool Tracker::IsCameraFixed() const {
    return currentCamera && currentCamera->fixed;
}

bool Tracker::IsCameraLocked() const {
    return currentCamera && currentCamera->locked;
}

// Switching off the current camera takes effect at the next Update, which then no longer keeps it.
bool Tracker::SetCameraActive(int32_t cameraId, int32_t module, bool on) {
    CCameraSet *set = FindSet(module);
    GCamera *camera = set ? CameraOf(set, cameraId) : nullptr;
    if (!camera)
        return false;
    camera->SetActive(on ? 1 : 0);
    return true;
}

bool Tracker::SetZoneActive(int32_t zoneId, int32_t module, bool on) {
    CCameraSet *set = FindSet(module);
    CTriggerPolytope *zone = set ? ZoneOf(set, zoneId) : nullptr;
    if (!zone)
        return false;
    zone->SetActive(on ? 1 : 0);
    return true;
}

// Sets are written in list order, so the one SetModule brought to the front comes first; extra
// volumes follow the zone they hang from.
bool Tracker::Save() const {
    SaveBeginObject();
    SaveWriteString("Class", "Tracker");
    // Both signed, as Restore and the level world read them: -1 stands for no target.
    SaveWriteInt("Target", target ? target->id : -1);
    SaveWriteInt("Mod", currentModule);
    if (cameraSets) {
        for (CNamedObject *s = cameraSets->GetHead(); s; s = s->next) {
            auto *set = static_cast<CCameraSet *>(s);
            for (CNamedObject *c = set->cameras.GetHead(); c; c = c->next)
                static_cast<GCamera *>(c)->Save();
            for (CNamedObject *z = set->zones.GetHead(); z; z = z->next)
                for (auto *volume = static_cast<CTriggerPolytope *>(z); volume; volume = volume->extra.get())
                    volume->Save();
        }
    }
    SaveEndObject();
    return true;
}

bool Tracker::Restore() {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("Mod", "d", &value, count))
        return false;
    // The result is not passed on: an id that no set has leaves the current module alone and
    // Restore still answers true.
    SetModule(static_cast<int32_t>(value));
    return true;
}
