#pragma once
// The scene renderer: turns the level into a picture each frame through the camera of the moment,
// the warp view drawing the background behind the 3D objects, and darkens its screen plaques
// over the result. This build keeps the viewport, the projection area and the plaques; the
// background, the objects and the shadows are not drawn yet. Main thread only.
#include "framework/named_object.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"

#include <cstdint>

class CDecMan;
class CWarpView;
class GCamera;
class ObjMan;

// Shadow modes.
enum : int32_t {
    SHADOW_BLOB = 1,
    SHADOW_PROJECTED = 2,
};

// A screen rectangle darkened after the objects: id = the plaque's id, key = its level (255 when
// larger), corners inclusive.
class CScenePlaque : public CNamedObject {
public:
    CScenePlaque(int32_t id, int32_t level, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
        : CNamedObject(id, level > 255 ? 255 : level), x1(x1), y1(y1), x2(x2), y2(y2) {}

    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

class CScene3D {
public:
    // Neither manager is owned. The viewport and the projection area cover the whole display.
    CScene3D(ObjMan *entityManager, CDecMan *decorManager, int32_t shadowMode);
    CScene3D(const CScene3D &) = delete;
    CScene3D &operator=(const CScene3D &) = delete;
    // Deletes the plaques.
    ~CScene3D();

    // The warp view is not owned. No frame is drawn before one is given.
    void SetWarpView(CWarpView *view);

    // The screen rectangle of the 3D view; given to the warp view too when one is linked.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewport(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;
    // Stored and returned unchanged.
    void SetProjectionArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetProjectionArea(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;

    // One frame through the camera into the target, by the display's path (Software3D). Nothing
    // without a warp view. This build darkens the plaques on the software path only.
    void Render(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag);
    // One software frame into any surface, whatever the display's path.
    void RenderSoftware(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag);

    // Blends every row of every plaque 50% toward black, in list order; a 16-bit target in the
    // display's format. Nothing is locked when the list is empty.
    void DrawPlaquesSoftware(CSurfaceDesc &target);

    CWarpView *warpView = nullptr;
    ObjMan *entityManager = nullptr;
    CDecMan *decorManager = nullptr;
    // What the warp view is built with; the format of the software rasteriser's depth buffer,
    // which gives none in this build.
    CPixelFormat depthFormat;
    CIntRect viewport;
    int32_t shadowMode = 0;
    int32_t projectionX = 0;
    int32_t projectionY = 0;
    int32_t projectionWidth = 0;
    int32_t projectionHeight = 0;
    // CScenePlaque records, added, removed and read by id by the level world.
    CObjList plaques;
};
