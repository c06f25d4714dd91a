/*
 * Sets up the scene renderer's lasting state and hands the screen rectangle on to whatever must
 * agree with it. The constructor ties the software pipeline to the scene's own rasteriser and draw
 * options, makes the device state when the 3D device draws, then prepares shadows, the plaque
 * texture and the default rectangles. A warp view may arrive later through SetWarpView, which does
 * not pass on the stored viewport. SetViewport does, to the view held at that moment, so call it
 * after SetWarpView.
 */
#include "scene3d/scene3d.h"

#include "entities/objman.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "warp/warp_view.h"

#include <string>

namespace {

constexpr uint32_t kFormatZ32 = 168;

} // namespace

CScene3D::CScene3D(CWarpView *view, ObjMan *entityManager, CDecMan *decorManager, const CIntRect *viewportRect,
                   int32_t shadowMode)
    : warpView(view), entityManager(entityManager), decorManager(decorManager), shadowMode(shadowMode) {
    // The warp view's working depth is the rasteriser's z-buffer format; a rasteriser without a
    // depth mode names none, and the warp view's own depth surfaces are "z32" then.
    depthFormat.SetFromCode(kFormatZ32);
    rasterizer.GetZBufferFormat(depthFormat);
    softwarePipeline.rasterizer = &rasterizer;
    softwarePipeline.drawOptions = &drawOptions;
    softwarePipeline.zPyramid = nullptr;
    drawOptions.gouraud = 1;
    drawOptions.depthTest = 1;
    if (!Software3D) {
        direct3DPipeline.zPyramid = nullptr;
        renderState = new CD3DRenderState();
        renderState->Init(0);
        renderState->modulateByVertexColour = 1;
    }

    InitShadows();
    LoadPlaqueTexture();
    const int32_t screenWidth = DisplayWindow.GetWidth();
    const int32_t screenHeight = DisplayWindow.GetHeight();
    // Corners are inclusive: a 640 x 480 display gives (0, 0) to (639, 479).
    viewport = viewportRect ? *viewportRect : CIntRect(0, 0, screenWidth - 1, screenHeight - 1);
    projectionWidth = screenWidth;
    projectionHeight = screenHeight;
}

CScene3D::~CScene3D() {
    // The plaques go with their list; the surfaces, textures and pipelines with their members.
    plaques.Clear();
    // Still null when the software renderer draws, which delete accepts.
    delete renderState;
}

std::string CScene3D::SceneTextureFolder() const {
    if (!entityManager)
        return std::string();
    return std::string(entityManager->baseFolder.Text()) + entityManager->textureFolder.Text();
}

void CScene3D::LoadPlaqueTexture() {
    if (!Software3D)
        CSceneTextureLib(SceneTextureFolder().c_str()).Load("Plak_ST.tga", plaqueTexture);
    plaqueMaterial.texture = &plaqueTexture;
}

void CScene3D::SetWarpView(CWarpView *view) {
    warpView = view;
    // The pointer is already replaced here, so a null view detaches the old one and ends the call.
    if (!view || shadowMode != SHADOW_PROJECTED)
        return;
    CPixelFormat z32;
    z32.SetFromCode(kFormatZ32);
    shadowDepth.Create(shadowMapWidth, shadowMapHeight, z32, 0, 1);
    view->SetTargetSize(shadowMapWidth, shadowMapHeight);
}

void CScene3D::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Inclusive corners again: x 10 and width 640 give right 649, so the depth mask below becomes
    // 650 wide, and GetViewport adds the 1 back to return 640. The rectangle is kept even while
    // there is no warp view.
    viewport = CIntRect(x, y, x + width - 1, y + height - 1);
    if (!warpView)
        return;
    warpView->viewport = viewport;
    // The depth mask is marked in screen coordinates: it must reach the viewport's far corner.
    warpView->depthMask.Resize(viewport.right + 1, viewport.bottom + 1);
    warpView->rasterizer.SetClipRect(viewport);
    if (!Software3D && D3DDevice)
        CDirect3DViewport::Viewport(viewport);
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
