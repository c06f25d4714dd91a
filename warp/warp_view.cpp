#include "warp/warp_view.h"

#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "warp/warp.h"

CWarpView::CWarpView(const char *warpFolder, const CPixelFormat &depthFormat, uint8_t cacheEnabled,
                     uint8_t filter, const CIntRect *viewport, uint32_t faceWidth, uint32_t faceHeight)
    : cacheEnabled(cacheEnabled), filter(filter), faceWidth(faceWidth), faceHeight(faceHeight),
      depthFormat(depthFormat), warpFolder(warpFolder),
      surfaces(ScreenFormat, depthFormat, faceWidth, faceHeight) {
    if (viewport)
        this->viewport = *viewport;
    else
        this->viewport = CIntRect(0, 0, DisplayWindow.GetWidth() - 1, DisplayWindow.GetHeight() - 1);
}

CWarpView::~CWarpView() {
    ClearCache();
}

bool CWarpView::SelectWarp(const char *name, CCameraView &camera) {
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
    if (!warp->Load()) {
        if (!cacheEnabled)
            delete warp;
        return false;
    }

    camera.frame.SetPosition(CFrame3D::WorldFrame(), warp->position);

    if (current && current != warp) {
        // A packed warp keeps its chunks and is decoded again from memory when selected next; a
        // warp of face files is read again.
        current->state = current->IdleState();
        if (!cacheEnabled)
            delete current;
        dirty = 1;
    }
    current = warp;
    return true;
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
