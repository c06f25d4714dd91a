#pragma once
// The background renderer of a level: a cache of warps by name and the current warp, which the
// camera tracker switches by name. This build keeps the cache and places the camera at the warp's
// centre; the surfaces, the rasteriser and the drawing passes are not built yet. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "warp/warp_surfaces.h"

#include <cstdint>

class CCameraView;
class CWarp;

class CWarpView {
public:
    // The folder is where warps are named from (it ends with a backslash). A null viewport means
    // the whole display. The level world passes 512 x 512 faces.
    CWarpView(const char *warpFolder, const CPixelFormat &depthFormat, uint8_t cacheEnabled, uint8_t filter,
              const CIntRect *viewport, uint32_t faceWidth, uint32_t faceHeight);
    CWarpView(const CWarpView &) = delete;
    CWarpView &operator=(const CWarpView &) = delete;
    // Deletes the current warp when the cache does not hold it, then every cached warp.
    virtual ~CWarpView();

    // Makes the named warp (letter case ignored) current, taking it from the cache or creating and
    // loading it, and moves the camera view's frame to the warp's centre in the world. False when
    // the warp cannot be loaded: the current warp stays, and a warp created by this call stays in
    // the cache.
    bool SelectWarp(const char *name, CCameraView &camera);
    // The per-frame hook of the world update; a warp has no per-frame work: always true.
    bool Update();
    // Deletes every cached warp (and the current one when the cache does not hold it) and forgets
    // the current warp; the next selection creates a new one.
    void ClearCache();

    uint8_t cacheEnabled = 1;
    CIntRect viewport;
    uint8_t filter = 0;
    CObjList cache;
    CWarp *current = nullptr;
    // The view's surfaces do not show the current warp yet.
    uint8_t dirty = 0;
    uint32_t faceWidth = 512;
    uint32_t faceHeight = 512;
    CPixelFormat depthFormat;
    CStr warpFolder;
    // What every warp of the view loads into: faces in the display's format, depth maps in the
    // working depth format, and their pyramids.
    CWarpSurfaces surfaces;
};
