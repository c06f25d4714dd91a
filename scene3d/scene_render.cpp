// One frame of the scene: the background, the shadow cameras, the entities' preparation, the
// background depth, the object pass by the display's path and the plaques.
#include "entities/entite.h"
#include "entities/objman.h"
#include "geometry/camera.h"
#include "geometry/frame.h"
#include "geometry/light.h"
#include "gfx2d/primitives.h"
#include "gfx2d/rect_copy.h"
#include "gfx2d/surface_convert.h"
#include "platform/dd_surface.h"
#include "platform/directx_state.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "scene3d/scene3d.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"

namespace {

// Fixed decor objects are the entity manager's list 3.
constexpr int32_t kFixedDecorList = 3;

void PlaceAtWorld(CFrame3D &frame, CFrame3D &source) {
    Vec3 position;
    Quaternion orientation;
    source.GetPosition(position, CFrame3D::WorldFrame());
    source.GetOrientation(orientation, CFrame3D::WorldFrame());
    frame.SetPosition(CFrame3D::WorldFrame(), position);
    frame.SetOrientation(CFrame3D::WorldFrame(), orientation);
}

} // namespace

// The camera's view with the projection area's size, centre and rectangle.
void CScene3D::PrepareFrameView(CCameraView &view) const {
    view.SetWidth(projectionWidth);
    view.SetHeight(projectionHeight);
    const uint32_t halfWidth = static_cast<uint32_t>(projectionWidth) / 2;
    const uint32_t halfHeight = static_cast<uint32_t>(projectionHeight) / 2;
    view.SetCentre(static_cast<float>(static_cast<uint32_t>(projectionX) + halfWidth),
                   static_cast<float>(static_cast<uint32_t>(projectionY) + halfHeight));
    view.SetViewportRect(projectionY, projectionY + projectionHeight - 1, projectionX + projectionWidth - 1,
                         projectionX);
}

bool CScene3D::BakeFixedDecor(int32_t module) {
    if (!entityManager)
        return false;
    Entite *object = entityManager->IterFirstInList(kFixedDecorList, module, true, false, false);
    if (!object)
        return false;
    SetupDecorLights(module);
    warpView->LockFaces();
    for (; object; object = entityManager->IterNextInList(kFixedDecorList, -1, true, false, false))
        BakeDecorObject(object);
    warpView->UnlockFaces();
    return true;
}

bool CScene3D::FindShadowLight(int32_t module, CFrame3D *&frame) const {
    frame = nullptr;
    if (!decorManager)
        return false;
    if (shadowMode == SHADOW_BLOB) {
        float strength = 0.0f;
        return decorManager->GetShadowViewFrame(module, frame, strength) && frame;
    }
    if (shadowMode == SHADOW_PROJECTED)
        return decorManager->GetShadowLightFrame(module, frame) && frame;
    return false;
}

void CScene3D::PlaceShadowCameras(CFrame3D &lightFrame, CCameraView &view) {
    PlaceAtWorld(camShadows.frame, lightFrame);
    if (shadowMode != SHADOW_PROJECTED)
        return;
    // The shadow map sees what the screen sees, at its own size.
    PlaceAtWorld(Default.frame, view.frame);
    Default.SetFieldOfView(view.fieldOfView, -1, 0, 0, 0);
}

bool CScene3D::PrepareFrameObjects(CCameraView &view, int32_t module, CObjList &blobs) {
    CFrame3D *lightFrame = nullptr;
    const bool shadowLight = FindShadowLight(module, lightFrame);
    CMeshNodeGroup *lightGroup = decorManager ? decorManager->GetLumGroup(module) : nullptr;
    if (shadowLight)
        PlaceShadowCameras(*lightFrame, view);
    if (entityManager)
        PrepareEntities(view, module, lightGroup, shadowLight, blobs);
    return shadowLight;
}

void CScene3D::Render(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t) {
    if (!warpView || !camera)
        return;
    CCameraView view(camera->view);
    PrepareFrameView(view);
    const int32_t module = camera->owner;

    if (warpView->Draw(view, target)) {
        BakeFixedDecor(module);
        warpView->Draw(view, target);
    }

    CObjList blobs;
    const bool shadowLight = PrepareFrameObjects(view, module, blobs);

    // The game hands no depth surface to a display with a 3D device; the objects drawn through the
    // device are then tested against the device's own depth buffer, which must hold the background.
    CSurfaceDesc *backgroundDepth = depth;
    if (!Software3D && !backgroundDepth && D3DDevice && ZBufferSurface.surface)
        backgroundDepth = &ZBufferSurface;
    warpView->DrawDepth(view, backgroundDepth);
    if (shadowLight && shadowMode == SHADOW_PROJECTED && shadowDepth.width > 0)
        warpView->DrawIntoSurface(Default, shadowDepth);

    if (Software3D) {
        if (WarpBuffered()) {
            DrawObjects(view, &warpView->ownPicture, &warpView->ownZBuffer, module, shadowLight, blobs);
            if (target)
                CopyWarpPicture(*target);
        } else {
            // Without a 3D device the background depth is the view's own z-buffer.
            CSurfaceDesc *z = D3DDevice && depth ? depth : &warpView->ownZBuffer;
            DrawObjects(view, target, z, module, shadowLight, blobs);
        }
        if (target)
            DrawPlaquesSoftware(*target);
    } else {
        if (entityManager)
            DrawObjectsDirect3D(view, module, shadowLight, blobs);
        DrawPlaquesDirect3D();
    }
}

void CScene3D::RenderSoftware(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *, int32_t) {
    if (!warpView || !camera)
        return;
    // A view drawn through the 3D device has no picture of its own: the frame is drawn straight
    // into the target then, which is the same picture.
    CSurfaceDesc *picture = warpView->ownPicture.surface ? &warpView->ownPicture : target;
    if (!picture)
        return;
    CCameraView view(camera->view);
    PrepareFrameView(view);
    const int32_t module = camera->owner;

    if (warpView->DrawSoftware(view, picture)) {
        BakeFixedDecor(module);
        warpView->DrawSoftware(view, picture);
    }

    CObjList blobs;
    const bool shadowLight = PrepareFrameObjects(view, module, blobs);

    warpView->DrawDepthOwn(view);
    if (shadowLight && shadowMode == SHADOW_PROJECTED && shadowDepth.width > 0)
        warpView->DrawIntoSurface(Default, shadowDepth);

    DrawObjects(view, picture, &warpView->ownZBuffer, module, shadowLight, blobs);
    if (target) {
        if (picture != target)
            ConvertSurface(*target, *picture);
        DrawPlaquesSoftware(*target);
    }
}

bool CScene3D::WarpBuffered() const {
    // The view draws its background into its own picture exactly when it has one to draw into
    // and no 3D device to draw with; the objects then go over that picture.
    return warpView && warpView->Software() && D3DDevice == nullptr && warpView->ownPicture.surface != nullptr;
}

void CScene3D::DrawObjects(CCameraView &view, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t module,
                           bool shadowLight, CObjList &blobs) {
    if (entityManager && target && depth)
        DrawObjectsSoftware(view, target, depth, module, shadowLight, blobs);
}

void CScene3D::CopyWarpPicture(CSurfaceDesc &target) {
    CSurfaceDesc &picture = warpView->ownPicture;
    const int32_t width = viewport.right - viewport.left + 1;
    const int32_t height = viewport.bottom - viewport.top + 1;
    if (width == static_cast<int32_t>(DisplayWindow.GetWidth()) &&
        height == static_cast<int32_t>(DisplayWindow.GetHeight())) {
        // The copy writes every pixel of a screen-sized target: what the screen has not yet taken
        // of the last frame's picture there is handed over whole instead of copied first.
        auto *screen = dynamic_cast<CDirectDrawSurface *>(&target);
        if (screen && screen->surface && !screen->IsLocked() && picture.width == target.width &&
            picture.height == target.height && picture.format == target.format)
            screen->surface->WillOverwrite();
        ConvertSurface(target, picture);
    } else
        CopyRect16(target, viewport, picture, viewport);
}

void CScene3D::SetupDecorLights(int32_t module) {
    softwarePipeline.ClearLights();
    if (!decorManager)
        return;
    if (GLight *ambient = decorManager->GetAmbientLamp(-1))
        softwarePipeline.AddLight(&ambient->desc);
    for (GLight *lamp = decorManager->FirstLamp(module); lamp; lamp = decorManager->NextLamp(-1))
        softwarePipeline.AddLight(&lamp->desc);
}

void CScene3D::DrawPlaquesSoftware(CSurfaceDesc &target) {
    if (!plaques.GetHead())
        return;
    ColourARGB black;
    black.value = 0xFF000000u;
    CSurfaceLockScope lock(target, kSurfaceLockRead | kSurfaceLockWrite);
    for (CNamedObject *n = plaques.GetHead(); n; n = n->next) {
        const auto *plaque = static_cast<const CScenePlaque *>(n);
        for (int32_t y = plaque->y1; y <= plaque->y2; ++y)
            BlendHLine16(target, black, plaque->x1, plaque->x2, y);
    }
}
