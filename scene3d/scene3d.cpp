#include "scene3d/scene3d.h"

#include "gfx2d/primitives.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "warp/warp_view.h"

CScene3D::CScene3D(CWarpView *view, ObjMan *entityManager, CDecMan *decorManager, const CIntRect *viewportRect,
                   int32_t shadowMode)
    : warpView(view), entityManager(entityManager), decorManager(decorManager), shadowMode(shadowMode) {
    const int32_t screenWidth = DisplayWindow.GetWidth();
    const int32_t screenHeight = DisplayWindow.GetHeight();
    viewport = viewportRect ? *viewportRect : CIntRect(0, 0, screenWidth - 1, screenHeight - 1);
    projectionWidth = screenWidth;
    projectionHeight = screenHeight;
}

CScene3D::~CScene3D() = default;

void CScene3D::SetWarpView(CWarpView *view) {
    warpView = view;
}

void CScene3D::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    viewport = CIntRect(x, y, x + width - 1, y + height - 1);
    if (warpView)
        warpView->viewport = viewport;
}

void CScene3D::GetViewport(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const {
    x = viewport.left;
    y = viewport.top;
    width = viewport.right - viewport.left + 1;
    height = viewport.bottom - viewport.top + 1;
}

void CScene3D::SetProjectionArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    projectionX = x;
    projectionY = y;
    projectionWidth = width;
    projectionHeight = height;
}

void CScene3D::GetProjectionArea(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const {
    x = projectionX;
    y = projectionY;
    width = projectionWidth;
    height = projectionHeight;
}

void CScene3D::Render(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag) {
    if (!warpView)
        return;
    if (Software3D && target)
        DrawPlaquesSoftware(*target);
}

void CScene3D::RenderSoftware(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag) {
    if (!warpView)
        return;
    if (target)
        DrawPlaquesSoftware(*target);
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
