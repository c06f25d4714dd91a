#pragma once
// The scene renderer: turns the level into a picture each frame through the camera of the moment.
// The warp view draws the background (into which the fixed decor objects are baked whenever its
// faces are restored) and its depth; the entities and effect objects are drawn over it by the
// software rasteriser or through the 3D device, with blob or projected shadows, and the screen
// plaques are darkened over the result. Main thread only.
#include "framework/named_object.h"
#include "geometry/camera_view.h"
#include "geometry/mesh_object.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/dd_surface.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"
#include "scene3d/texture_lib.h"

#include <cstdint>
#include <string>

class CD3DRenderState;
class CDecMan;
class CFrame3D;
class CMeshNodeGroup;
class CWarpView;
class Entite;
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
    // Neither manager nor the warp view is owned. The viewport is the given inclusive rectangle,
    // else the whole display; the projection area is the whole display. Loads the
    // shadow and plaque textures the display's renderer needs.
    CScene3D(CWarpView *view, ObjMan *entityManager, CDecMan *decorManager, const CIntRect *viewportRect,
             int32_t shadowMode);
    // What the level world builds: no warp view yet, the whole display.
    CScene3D(ObjMan *entityManager, CDecMan *decorManager, int32_t shadowMode)
        : CScene3D(nullptr, entityManager, decorManager, nullptr, shadowMode) {}
    CScene3D(const CScene3D &) = delete;
    CScene3D &operator=(const CScene3D &) = delete;
    // Deletes the plaques and every surface, texture and pipeline of the scene.
    ~CScene3D();

    // Frame set-up (scene_render.cpp).

    // In 3D-device mode the plaque texture "Plak_ST.tga" is loaded; either way it becomes the
    // plaque material's texture.
    void LoadPlaqueTexture();
    // The warp view is not owned. No frame is drawn before one is given. With projected shadows
    // the shadow depth surface is made and the view told the shadow map's size.
    void SetWarpView(CWarpView *view);
    // The screen rectangle of the 3D view; given to the warp view, its rasteriser's clip and, when
    // the 3D device draws, the device viewport too.
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetViewport(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;
    // Stored and returned unchanged.
    void SetProjectionArea(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetProjectionArea(int32_t &x, int32_t &y, int32_t &width, int32_t &height) const;

    // One frame through the camera into the target (the depth surface is the 3D device's z-buffer
    // or the display's software one), by the display's path. Nothing without a warp view. The
    // last argument is not read.
    void Render(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag);
    // One software frame into any 16-bit surface, whatever the display's path: the warp view's own
    // buffers are drawn and the result converted into the target.
    void RenderSoftware(GCamera *camera, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t flag);

    // The software pipeline's lights: the ambient lamp of the current module, then every
    // switched-on lamp of the given module.
    void SetupDecorLights(int32_t module);

    // Blends every row of every plaque 50% toward black, in list order; a 16-bit target in the
    // display's format. Nothing is locked when the list is empty.
    void DrawPlaquesSoftware(CSurfaceDesc &target);
    // The plaques as textured fans through the batch, each in its own level of grey.
    void DrawPlaquesDirect3D();

    // Object passes (scene_objects.cpp).

    // Visibility of every entity and effect object of the module against the warp's six faces,
    // the screen rectangles into the warp view's depth mask, and each entity's shadow state.
    void PrepareEntities(CCameraView &view, int32_t module, CMeshNodeGroup *lightGroup, bool shadowLight,
                         CObjList &blobs);
    void TestEntityVisibility(Entite *object, CCameraView &view);
    void DrawObjectsSoftware(CCameraView &view, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t module,
                             bool shadowLight, CObjList &blobs);
    void DrawObjectsDirect3D(CCameraView &view, int32_t module, bool shadowLight, CObjList &blobs);
    // One fixed decor object into the six warp faces (colour and depth); the caller holds the
    // faces locked.
    void BakeDecorObject(Entite *object);

    // Shadows (scene_shadows.cpp).

    // Blob texture and material, or the projected mode's cameras and shadow texture, by mode.
    void InitShadows();
    // The entity's tint toward light or shadow, then its blob record or projected shadow outline.
    void UpdateEntityShadow(Entite *entity, CCameraView &view, int32_t module, CMeshNodeGroup *lightGroup,
                            bool shadowLight, CObjList &blobs);
    void DrawBlobShadowsSoftware(CCameraView &view, CObjList &blobs);
    void DrawBlobShadowsDirect3D(CCameraView &view, CObjList &blobs);
    void RenderEntitySilhouette(Entite *entity);
    void RenderEntityShadowDepth(Entite *entity);
    void DrawProjectedShadows(int32_t module);

    // The folder of the scene's own textures: the entity manager's data folder and texture
    // subfolder (empty without a manager).
    std::string SceneTextureFolder() const;

    // Members, in construction order.
    CWarpView *warpView = nullptr;
    ObjMan *entityManager = nullptr;
    CDecMan *decorManager = nullptr;
    // The format of the software rasteriser's depth buffer ("z32" when it names none); the warp
    // view is built with it.
    CPixelFormat depthFormat;
    // 128 x 128, looking from the module's shadow light.
    CCameraView camShadows;
    // Character silhouettes into their light depth maps.
    CGeometryPipeline shadowPipeline{2048, 2048, 0};
    // Every 3D object in software: the scene's rasteriser and draw options.
    CGeometryPipeline softwarePipeline{2048, 2048, 16};
    // Every 3D object through the 3D device.
    CGeometryPipeline direct3DPipeline{2048, 2048, 16};
    // gouraud stays 1; depthTest is set per object by the passes.
    CSoftDrawOptions drawOptions;
    // The 3D-device switches of the passes; owned, made when the 3D device draws.
    CD3DRenderState *renderState = nullptr;
    CSoftRasterizer rasterizer;
    CD3DTriangleBatch batch;
    CIntRect viewport;
    CTexture blobTexture;
    CModelMaterial blobMaterial;
    // 256 x 256 "a4r4g4b4" with projected shadows, white between frames.
    CDirectDrawSurface shadowTexture;
    int32_t shadowTextureWidth = 256;
    int32_t shadowTextureHeight = 256;
    int32_t shadowMapWidth = 256;
    int32_t shadowMapHeight = 256;
    // 256 x 256 "z32", made by SetWarpView with projected shadows.
    CMipSurface shadowDepth;
    // The frame's camera at 256 x 256, for the screen-space shadow map.
    CCameraView Default;
    int32_t shadowMode = 0;
    int32_t projectionX = 0;
    int32_t projectionY = 0;
    int32_t projectionWidth = 0;
    int32_t projectionHeight = 0;
    CTexture plaqueTexture;
    // CScenePlaque records, added, removed and read by id by the level world.
    CObjList plaques;
    CModelMaterial plaqueMaterial;

private:
    void PrepareFrameView(CCameraView &view) const;
    // Paints the module's fixed decor objects into the just restored warp faces; false when the
    // module has none (no lights set up, nothing locked).
    bool BakeFixedDecor(int32_t module);
    bool FindShadowLight(int32_t module, CFrame3D *&frame) const;
    void PlaceShadowCameras(CFrame3D &lightFrame, CCameraView &view);
    // The frame's shadow cameras and entities, the same for both renders; true when the module
    // has a shadow light.
    bool PrepareFrameObjects(CCameraView &view, int32_t module, CObjList &blobs);
    bool WarpBuffered() const;
    void DrawObjects(CCameraView &view, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t module, bool shadowLight,
                     CObjList &blobs);
    // The warp view's picture into the target: whole when the viewport is the whole display,
    // else only the viewport's rectangle.
    void CopyWarpPicture(CSurfaceDesc &target);
    // The plaque texture on stage 0, the batch's colour and the blending its alpha allows.
    void BindPlaqueMaterial(host::D3DDeviceObject &device);
};
