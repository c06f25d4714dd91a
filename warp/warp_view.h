#pragma once
// The background renderer of a level: a cache of warps by name and the current warp, which the
// camera tracker switches by name; each frame the scene renderer asks it for the background
// colour, then the background depth under the depth mask. It owns every surface a warp is loaded
// into and drawn from, the warp rasteriser, a software cube and a 3D-device cube with its batch,
// and the six capture cameras of the faces. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/camera.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "platform/dd_surface.h"
#include "raster/coverage_mask.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/device_texture.h"
#include "warp/warp_cube.h"
#include "warp/warp_rasterizer.h"
#include "warp/warp_surfaces.h"
#include "warp/warp_view_table.h"

#include <cstdint>

class CCameraView;
class CWarp;

class CWarpView {
public:
    // The folder is where warps are named from (it ends with a backslash). A null viewport means
    // the whole display. The level world passes 512 x 512 faces. Every surface is made here;
    // switching warps never allocates one. The view draws in software when SoftwareWarp is set
    // or the display has no 3D device.
    CWarpView(const char *warpFolder, const CPixelFormat &depthFormat, uint8_t cacheEnabled, uint8_t filter,
              const CIntRect *viewport, uint32_t faceWidth, uint32_t faceHeight);
    CWarpView(const CWarpView &) = delete;
    CWarpView &operator=(const CWarpView &) = delete;
    // Deletes the current warp when the cache does not hold it, then every cached warp.
    virtual ~CWarpView();

    // Makes the named warp (letter case ignored) current, taking it from the cache or creating and
    // loading it, and moves the camera view's frame (and the face cameras) to the warp's centre.
    // When the warp cannot be loaded (false, or the fatal error naming a damaged file, which passes
    // through): the previous warp is loaded back into the surfaces, stays current and shows as
    // before; a warp created by this call stays in the cache (state 0) or, without the cache, is
    // deleted. When the previous warp cannot be loaded back either, the view has no current warp
    // (it is left in the cache unloaded, or deleted without the cache) and draws nothing until a
    // selection succeeds; its damaged file is the fatal error when the selected warp only failed.
    bool SelectWarp(const char *name, CCameraView &camera);
    // Makes the face textures and depth copies show the current warp's faces and depth maps
    // (copies them where they are not the same memory).
    void RefreshFaces();
    // The background colour: true when this call refreshed the surfaces instead of drawing (the
    // caller may paint into the faces between LockFaces and UnlockFaces, then call again). In
    // software mode without a 3D device the view's own picture is drawn when it exists.
    bool Draw(CCameraView &camera, CSurfaceDesc *target);
    // The software colour draw alone, into a 16-bit target in the display's format.
    bool DrawSoftware(CCameraView &camera, CSurfaceDesc *target);
    // The 3D-device colour draw.
    bool DrawDirect3D(CCameraView &camera);
    // The background depth under the depth mask, refreshing first when needed: into the view's
    // own z-buffer without a 3D device, else into the given z surface.
    void DrawDepth(CCameraView &camera, CSurfaceDesc *zSurface);
    void DrawDepthOwn(CCameraView &camera);
    // The depth copies as they are, seen by another camera, into a z surface under the surface
    // mask; no refresh, no check for a current warp.
    void DrawIntoSurface(CCameraView &camera, CSurfaceDesc &zSurface);
    void LockFaces();
    void UnlockFaces();
    void SetTargetSize(int32_t width, int32_t height);
    // The per-frame hook of the world update; a warp has no per-frame work: always true.
    bool Update();
    // Deletes every cached warp (and the current one when the cache does not hold it) and forgets
    // the current warp; the next selection creates a new one.
    void ClearCache();

    // Software mode, decided at construction.
    bool Software() const { return software_; }
    // The face textures (software mode) and the depth copies describe the surfaces warps load
    // into instead of holding copies of them.
    bool FacesShared() const { return facesShared_; }
    bool DepthsShared() const { return depthsShared_; }

    uint8_t cacheEnabled = 1;
    CIntRect viewport;
    uint8_t filter = 0;
    CWarpCube softwareCube;
    CWarpRasterizer rasterizer;
    // The software colour pass of a still camera, gathered from a table of texel indices.
    CWarpViewTable table;
    uint8_t filterCopy = 0;
    CMipSurface depthCopies[6];
    // Cleared and marked by the scene renderer each frame: where the background depth is written.
    CCoverageMask depthMask;
    // Sized by SetTargetSize; clips DrawIntoSurface.
    CCoverageMask surfaceMask;
    CD3DTriangleBatch batch;
    uint32_t savedZStates[2] = {};
    CWarpCube direct3DCube;
    CDeviceTexture faceTextures[6];
    CDirectDrawSurface ownPicture;
    CMipSurface ownZBuffer;
    CObjList cache;
    CWarp *current = nullptr;
    // The capture cameras of the faces, at the current warp's centre.
    CCubeCamera faceCameras{512};
    CSurfaceDesc *depthCopyPointers[6] = {};
    // The driver's surfaces in 3D-device mode, the memory copies in software mode.
    CSurfaceDesc *faceTexturePointers[6] = {};
    CDirectDrawSurface *deviceTextures[6] = {};
    // The face textures and depth copies do not show the current warp yet.
    uint8_t dirty = 0;
    // Counts the refreshes of the faces and their locks for painting: the gather table keeps its
    // picture only while this stays the same.
    uint64_t faceChanges = 0;
    uint32_t faceWidth = 512;
    uint32_t faceHeight = 512;
    CPixelFormat depthFormat;
    CStr warpFolder;
    // What every warp of the view loads into: faces in the display's format, depth maps in the
    // working depth format, and their pyramids.
    CWarpSurfaces surfaces;

private:
    bool software_ = true;
    bool facesShared_ = false;
    bool depthsShared_ = false;
    // The faces were locked for painting since the last refresh.
    bool painted_ = false;
};
