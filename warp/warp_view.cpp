#include "warp/warp_view.h"

#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "gfx2d/surface_convert.h"
#include "platform/directx_state.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "warp/warp.h"

#include <exception>

namespace {

constexpr uint32_t kFormatZ32 = 168;
constexpr uint32_t kFaceTextureFlags = kDDSurfaceTexture | kDDSurfaceManaged; // 0x11
constexpr uint32_t kOwnPictureFlags = kDDSurfaceSystemMemory;                 // 2

void LockForWriting(CSurfaceDesc &surface, uint32_t mode = kSurfaceLockWrite) {
    surface.Lock(mode, 0);
}

void Unlock(CSurfaceDesc &surface) {
    surface.flags &= kSurfaceUnlockMask;
    surface.Unlock();
}

// Whether `copy` can describe the pixels of `loaded` instead of holding a copy of them: a copy
// between two surfaces of one size and format is the same bytes.
bool CanShare(const CMipSurface &loaded, int32_t width, int32_t height, const CPixelFormat &format) {
    return loaded.data != nullptr && loaded.levelCount <= 1 && loaded.width == width && loaded.height == height &&
           loaded.pitch == width && loaded.format == format;
}

void Share(CMipSurface &copy, const CMipSurface &loaded) {
    copy.Set(loaded.width, loaded.height, loaded.format, loaded.pitch, 0, 1);
    copy.data = loaded.data;
}

} // namespace

CWarpView::CWarpView(const char *warpFolder, const CPixelFormat &depthFormat, uint8_t cacheEnabled,
                     uint8_t filter, const CIntRect *viewport, uint32_t faceWidth, uint32_t faceHeight)
    : cacheEnabled(cacheEnabled), filter(filter), faceWidth(faceWidth), faceHeight(faceHeight),
      depthFormat(depthFormat), warpFolder(warpFolder),
      surfaces(ScreenFormat, depthFormat, faceWidth, faceHeight) {
    softwareCube.Init(512);
    direct3DCube.Init(512);
    softwareCube.rasterizer = &rasterizer;
    softwareCube.filterOption = &filterCopy;
    // Without a 3D device there is nothing to make device textures with, whatever the flag says.
    software_ = SoftwareWarp != 0 || D3DDevice == nullptr;

    if (viewport)
        this->viewport = *viewport;
    else
        this->viewport = CIntRect(0, 0, DisplayWindow.GetWidth() - 1, DisplayWindow.GetHeight() - 1);
    const int32_t width = this->viewport.right - this->viewport.left + 1;
    const int32_t height = this->viewport.bottom - this->viewport.top + 1;
    depthMask.Resize(width, height);
    rasterizer.SetClipRect(this->viewport);
    if (D3DDevice) {
        CDirect3DViewport::Viewport(this->viewport);
        direct3DCube.batch = &batch;
        direct3DCube.savedZStates = savedZStates;
    }

    CPixelFormat z32;
    z32.SetFromCode(kFormatZ32);
    ownZBuffer.Create(width, height, z32);
    if (software_)
        ownPicture.Initialize(width, height, ScreenFormat, kOwnPictureFlags);

    for (int i = 0; i < 6; ++i) {
        if (!software_) {
            faceTextures[i].surface.Initialize(512, 512, ScreenFormat, kFaceTextureFlags);
            faceTexturePointers[i] = &faceTextures[i].surface;
        } else {
            faceTexturePointers[i] = &faceTextures[i].memory;
        }
        deviceTextures[i] = &faceTextures[i].surface;
        depthCopyPointers[i] = &depthCopies[i];
    }
    // The memory face textures and the depth copies are the loaded faces and depth maps
    // themselves whenever they would be byte copies of them: a warp loads straight into what the
    // passes draw from, and a switch neither copies nor touches a second set of pages. What the
    // decor paints into them after a switch is lost at the next load, which is the next switch:
    // a failed one loads the previous warp back and asks for the decor again (SelectWarp).
    facesShared_ = software_;
    depthsShared_ = true;
    for (int i = 0; i < 6; ++i) {
        facesShared_ = facesShared_ && CanShare(surfaces.faces[i], 512, 512, ScreenFormat);
        depthsShared_ = depthsShared_ && CanShare(surfaces.depths[i], 512, 512, depthFormat);
    }
    for (int i = 0; i < 6; ++i) {
        if (facesShared_)
            Share(faceTextures[i].memory, surfaces.faces[i]);
        else if (software_)
            faceTextures[i].memory.Create(512, 512, ScreenFormat);
        if (depthsShared_)
            Share(depthCopies[i], surfaces.depths[i]);
        else
            depthCopies[i].Create(512, 512, depthFormat);
    }
}

CWarpView::~CWarpView() {
    ClearCache();
}

bool CWarpView::SelectWarp(const char *name, CCameraView &camera) {
    const uint8_t dirtyBefore = dirty;
    auto *warp = static_cast<CWarp *>(cache.FindByName(name, nullptr, true, true));
    if (!warp) {
        // Warps of one view all draw into its surfaces, in the display's format and the view's
        // working depth format, 512 x 512.
        warp = new CWarp(name, surfaces.facePointers, surfaces.depthPointers, surfaces.pyramids,
                         warpFolder.Text(), ScreenFormat, depthFormat, 512, 512);
        if (cacheEnabled)
            cache.Insert(warp);
        dirty = 1;
    }
    // A warp not yet in the surfaces reads or decodes into them, which are what the passes draw
    // from when shared.
    const bool writes = warp->state != 3;
    if (writes && (facesShared_ || depthsShared_))
        ++faceChanges;
    // Answers the previous warp's fatal error when loading it back met a damaged file.
    const auto forgetFailed = [&]() -> std::exception_ptr {
        if (!cacheEnabled)
            delete warp;
        // The failed load may have overwritten some of the surfaces: the previous warp is loaded
        // back (from its chunks or its files), so the face copies made from it stay right. Shared
        // surfaces lose the decor painted since the last refresh: a refresh asks for it again.
        bool restored = true;
        std::exception_ptr reloadError;
        if (current && current != warp) {
            current->state = current->IdleState();
            try {
                restored = current->Load();
            } catch (...) {
                restored = false;
                reloadError = std::current_exception();
            }
        }
        if (!restored) {
            // The surfaces hold parts of two warps: the view shows no warp until one is selected
            // and loads whole again.
            current->state = current->IdleState();
            if (!cacheEnabled)
                delete current;
            current = nullptr;
            dirty = 1;
            return reloadError;
        }
        dirty = dirtyBefore;
        if (current && writes && painted_ && (facesShared_ || depthsShared_))
            dirty = 1;
        return nullptr;
    };
    bool loaded = false;
    try {
        loaded = warp->Load();
    } catch (...) {
        // A damaged file is the fatal error: the view is left as it was (or without a warp, when
        // the previous one cannot be loaded back) for whoever reports it.
        forgetFailed();
        throw;
    }
    if (!loaded) {
        if (const std::exception_ptr reloadError = forgetFailed())
            std::rethrow_exception(reloadError);
        return false;
    }

    camera.frame.SetPosition(CFrame3D::WorldFrame(), warp->position);
    Vec3 position;
    camera.frame.GetPosition(position, CFrame3D::WorldFrame());
    faceCameras.view.frame.SetPosition(CFrame3D::WorldFrame(), position);

    if (current && current != warp) {
        // A packed warp keeps its chunks and is decoded again from memory when selected next; a
        // warp of face files is read again.
        current->state = current->IdleState();
        if (!cacheEnabled)
            delete current;
        dirty = 1;
    }
    // The surfaces now hold this warp as loaded, not what was shown from them before.
    if (writes)
        dirty = 1;
    current = warp;
    return true;
}

void CWarpView::RefreshFaces() {
    for (int i = 0; i < 6; ++i) {
        if (!facesShared_)
            ConvertSurface(*faceTexturePointers[i], surfaces.faces[i]);
        if (!depthsShared_)
            ConvertSurface(depthCopies[i], surfaces.depths[i]);
    }
    ++faceChanges;
    painted_ = false;
    dirty = 0;
}

bool CWarpView::Draw(CCameraView &camera, CSurfaceDesc *target) {
    if (!software_)
        return DrawDirect3D(camera);
    // The display without a 3D device draws the background into the view's own picture (made
    // when a display driver was open at construction).
    if (D3DDevice == nullptr && ownPicture.surface != nullptr)
        target = &ownPicture;
    return DrawSoftware(camera, target);
}

bool CWarpView::DrawSoftware(CCameraView &camera, CSurfaceDesc *target) {
    if (!current)
        return false;
    filterCopy = filter;
    if (dirty) {
        RefreshFaces();
        return true;
    }
    if (!target)
        return false;
    LockForWriting(*target);
    rasterizer.SetTarget(target);
    rasterizer.SetZBuffer(nullptr);
    rasterizer.SetClipRect(viewport);
    rasterizer.BeginDraw();
    table.Draw(softwareCube, rasterizer, camera, faceTexturePointers, filterCopy != 0, faceChanges);
    rasterizer.EndDraw();
    Unlock(*target);
    return false;
}

bool CWarpView::DrawDirect3D(CCameraView &camera) {
    if (!current)
        return false;
    if (dirty) {
        RefreshFaces();
        return true;
    }
    if (!D3DDevice)
        return false;
    CDirect3DViewport::Viewport(viewport);
    batch.Clear();
    D3DDevice->BeginScene();
    direct3DCube.DrawDirect3D(camera, deviceTextures);
    if (batch.count > 0)
        batch.Flush(D3DDevice);
    D3DDevice->EndScene();
    return false;
}

void CWarpView::DrawDepth(CCameraView &camera, CSurfaceDesc *zSurface) {
    if (!current)
        return;
    if (dirty)
        RefreshFaces();
    if (!D3DDevice || !zSurface) {
        DrawDepthOwn(camera);
        return;
    }
    LockForWriting(*zSurface);
    rasterizer.SetTarget(nullptr);
    rasterizer.SetZBuffer(zSurface);
    rasterizer.SetCoverageClip(depthMask);
    rasterizer.BeginDraw();
    softwareCube.DrawDepth(camera, depthCopyPointers, faceCameras);
    rasterizer.EndDraw();
    Unlock(*zSurface);
}

void CWarpView::DrawDepthOwn(CCameraView &camera) {
    rasterizer.SetTarget(nullptr);
    rasterizer.SetCoverageClip(depthMask);
    rasterizer.SetZBuffer(&ownZBuffer);
    LockForWriting(ownZBuffer);
    rasterizer.BeginDraw();
    softwareCube.DrawDepth(camera, depthCopyPointers, faceCameras);
    rasterizer.EndDraw();
    Unlock(ownZBuffer);
}

void CWarpView::DrawIntoSurface(CCameraView &camera, CSurfaceDesc &zSurface) {
    rasterizer.SetCoverageClip(surfaceMask);
    LockForWriting(zSurface, 0xA0000000u);
    rasterizer.SetTarget(nullptr);
    rasterizer.SetZBuffer(&zSurface);
    rasterizer.BeginDraw();
    softwareCube.DrawDepth(camera, depthCopyPointers, faceCameras);
    rasterizer.EndDraw();
    Unlock(zSurface);
}

void CWarpView::LockFaces() {
    ++faceChanges;
    painted_ = true;
    for (int i = 0; i < 6; ++i) {
        LockForWriting(*faceTexturePointers[i], kSurfaceLockRead | kSurfaceLockWrite);
        LockForWriting(depthCopies[i], kSurfaceLockRead | kSurfaceLockWrite);
    }
}

void CWarpView::UnlockFaces() {
    ++faceChanges;
    for (int i = 0; i < 6; ++i) {
        Unlock(*faceTexturePointers[i]);
        Unlock(depthCopies[i]);
    }
}

void CWarpView::SetTargetSize(int32_t width, int32_t height) {
    surfaceMask.Resize(width, height);
}

bool CWarpView::Update() {
    return true;
}

void CWarpView::ClearCache() {
    if (!cacheEnabled)
        delete current;
    current = nullptr;
    cache.Clear();
}
