// The scene's shadows: each visible entity's tint toward light or shade, blob records and their
// quads, and the projected shadows drawn from the light into the shadow texture.
#include "scene3d/projected_shadow.h"

#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "geometry/light.h"
#include "geometry/screen_rect.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/directx_state.h"
#include "platform/display_format.h"
#include "scene3d/d3d_render_state.h"
#include "platform/display_window.h"
#include "raster/coverage_mask.h"
#include "raster/raster_context.h"
#include "scene3d/scene3d.h"
#include "scene3d/scene_shadows.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/mesh_node_group.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

constexpr uint32_t kFormatA4R4G4B4 = 140;
// Depth only into 16-bit cells (the light depth maps) and into 32-bit cells (the shadow map).
constexpr uint32_t kModeDepth16 = 0x806;
constexpr uint32_t kModeDepth32 = 6;
constexpr uint32_t kMeshTwoFrames = 0x10;
// The darkest projected shadow, whatever the strength.
constexpr int32_t kDarkestShadow = 151;
// The change per call, not the final tint: a channel needs eleven calls to go from 255 to 0.
constexpr int32_t kTintStep = 25;

// The stored polygons point into the vertex store by index, so the stores are emptied together;
// clearing one alone would leave polygons naming the wrong vertices.
void EmptyDeferredStores(CGeometryPipeline &pipeline) {
    pipeline.deferredVertices.clear();
    pipeline.deferredTriangles.clear();
    pipeline.materialSnapshots.clear();
}

// Every mesh of the entity, flat, into the rasteriser's depth buffer in its current mode.
void DrawShadowCaster(CGeometryPipeline &pipeline, CSoftRasterizer &rasterizer, Entite *entity, CCameraView &camera) {
    // The caller sets the depth buffer, clip rectangle and mode on the rasteriser first; here the
    // pipeline is just pointed at it. Bones or plain node frames are chosen once for the entity,
    // and nodes without a mesh are skipped.
    pipeline.rasterizer = &rasterizer;
    const uint32_t kind = static_cast<uint32_t>(camera.Kind() & 6);
    const bool skeletal = entity->HasBones();
    rasterizer.BeginDraw();
    for (CNamedFrame &node : entity->meshFrames.frames) {
        if (!node.mesh)
            continue;
        const CModelMesh &mesh = *node.mesh;
        uint32_t flags = 0;
        if (skeletal) {
            flags = (kind | 0x73000) << 8;
            pipeline.TransformMeshPerFrame(camera, entity->boneFrames, mesh, flags);
        } else {
            flags = (kind | 0x63000) << 8;
            if (mesh.flags & kMeshTwoFrames)
                flags |= 0x1080000;
            pipeline.TransformMesh(camera, node.frame, mesh, flags);
        }
        // A mesh with a clip plane bit left in the combined code lies wholly beyond that plane and
        // is not drawn. EndMesh still runs for it, because the transform has already happened.
        if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
            const double start = GetClockSeconds();
            pipeline.DrawFlat(camera, mesh, flags);
            pipeline.drawTime += GetClockSeconds() - start;
        }
        pipeline.EndMesh();
    }
    rasterizer.EndDraw();
}

// The sum is done in int, so it can leave the byte range and be clamped instead of wrapping: 240
// lit becomes 265 and then 255, and 10 unlit becomes -15 and then 0.
int32_t StepChannel(uint8_t value, bool lit) {
    return std::clamp(lit ? value + kTintStep : value - kTintStep, 0, 255);
}

} // namespace

// Adds a corner to the last polygon in the store, which the caller must have pushed already. A
// vertex count of 0xFFFFFFFF marks a polygon as given up, and later corners then return at once.
// The other clip codes are gathered in faceCode and the w values summed in depthKey, which
// EndShadowPolygon turns into a mean.
void AddShadowCorner(CGeometryPipeline &pipeline, const CCameraView &view, const CFrameTransform &t,
                     const Vec3 &corner, float u, float v, uint32_t colour) {
    CDeferredTriangle &polygon = pipeline.deferredTriangles.back();
    if (polygon.vertexCount == 0xFFFFFFFFu)
        return;
    const Vec3 p = t.TransformPoint(corner);
    const uint32_t code = view.ClipPoint(p);
    // A corner before the near plane gives up the whole polygon, since nothing here cuts it at the
    // plane. The corners stored so far stay until EndShadowPolygon removes them.
    if (code & kClipNear) {
        polygon.vertexCount = 0xFFFFFFFFu;
        return;
    }
    float projected[4];
    view.ProjectVertex(projected, p);
    CDeferredVertex vertex;
    vertex.x = projected[0];
    vertex.y = projected[1];
    vertex.depth = projected[2];
    vertex.w = projected[3];
    vertex.u1 = vertex.u2 = u;
    vertex.v1 = vertex.v2 = v;
    vertex.diffuse = colour;
    vertex.specular = 0;
    pipeline.deferredVertices.push_back(vertex);
    polygon.faceCode |= code;
    polygon.depthKey += projected[3];
    ++polygon.vertexCount;
}

// Must follow the last AddShadowCorner, as it settles the polygon either way: a given-up one is
// taken out of the store, and a good one gets its depth key averaged over its corners.
void EndShadowPolygon(CGeometryPipeline &pipeline) {
    CDeferredTriangle &polygon = pipeline.deferredTriangles.back();
    if (polygon.vertexCount == 0xFFFFFFFFu) {
        // Cutting back to firstVertex also drops corners stored before the bad one. If the third
        // of four corners fails, two vertices are already there and both go.
        pipeline.deferredVertices.resize(polygon.firstVertex);
        pipeline.deferredTriangles.pop_back();
        return;
    }
    if (polygon.vertexCount > 0)
        polygon.depthKey /= static_cast<float>(polygon.vertexCount);
}

// Builds one blob quad in the deferred stores and returns false when the near plane made it drop
// out. The blob's colour is written into the shared material, to which the polygon keeps a
// pointer, so each quad has to be flushed before the next blob is stored.
bool StoreBlobPolygon(CGeometryPipeline &pipeline, CCameraView &view, const CBlobShadow &blob,
                      CModelMaterial &material, uint32_t vertexColour) {
    CFrame3D place;
    place.SetPosition(CFrame3D::WorldFrame(), blob.position);
    // The corners are relative to this place, so the whole quad shifts 0.1 along world y and does
    // not lie exactly in the plane of the ground position.
    place.Translate(CFrame3D::WorldFrame(), Vec3(0.0f, -0.1f, 0.0f));
    CFrameTransform toCamera;
    toCamera.Set(&view.frame, &place, 7);

    const ColourARGB packed{static_cast<int32_t>((blob.colour >> 16) & 0xFF),
                            static_cast<int32_t>((blob.colour >> 8) & 0xFF), static_cast<int32_t>(blob.colour & 0xFF),
                            static_cast<int32_t>(blob.colour >> 24)};
    material.colourB = packed.ToRGBA();

    CDeferredTriangle polygon;
    polygon.faceCode = 0;
    polygon.attributeFlags = kDeferDiffuse | kDeferSpecular | kDeferStage1 | kDeferStage2;
    polygon.vertexCount = 0;
    polygon.depthKey = 0.0f;
    polygon.material = &material;
    polygon.tag = nullptr;
    polygon.firstVertex = static_cast<uint32_t>(pipeline.deferredVertices.size());
    polygon.textureLevel = 0;
    pipeline.deferredTriangles.push_back(polygon);
    pipeline.textureLevel = 0;
    static const float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static const float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int k = 0; k < 4; ++k)
        AddShadowCorner(pipeline, view, toCamera, blob.corners[k], kU[k], kV[k], vertexColour);
    // The count already includes the new polygon. If it is dropped, the count falls by one and the
    // comparison gives false.
    const size_t before = pipeline.deferredTriangles.size();
    EndShadowPolygon(pipeline);
    return pipeline.deferredTriangles.size() == before;
}

// Takes x and z from the reference frame but the height from the root. With the root at (10, 2, 5)
// and the reference at (12, 3, 6), the result is (12, 2, 6). Without a separate reference frame it
// is the root position.
Vec3 ShadowGroundPosition(Entite *entity) {
    const Vec3 main = WorldPosition(entity->rootFrame);
    if (!entity->referenceFrame || entity->referenceFrame == entity->rootFrame)
        return main;
    const Vec3 reference = WorldPosition(entity->referenceFrame);
    return Vec3(reference.x, main.y, reference.z);
}

// Moves the three colour channels one step and forces the fourth to 255, whatever the tint held
// there.
ColourARGB StepShadowTint(ColourARGB tint, bool lit) {
    return ColourARGB(StepChannel(tint.GetChannel(0), lit), StepChannel(tint.GetChannel(1), lit),
                      StepChannel(tint.GetChannel(2), lit), 255);
}

// A stronger shadow gives a lower grey, down to the floor: 0.2 gives 204, while 0.5 would give 127
// and is raised to 151. Strengths above about 0.41 therefore all look alike.
int32_t ProjectedShadowGrey(float strength) {
    return std::max(static_cast<int32_t>((1.0f - strength) * 255.0f), kDarkestShadow);
}

CBlobShadow::CBlobShadow(const Vec3 blobCorners[4], const Vec3 &position, float strength, bool software)
    : CNamedObject(0, 0), position(position) {
    for (int k = 0; k < 4; ++k)
        corners[k] = blobCorners[k];
    // The software path uses a smaller scale: strength 0.5 gives level 52 there, packed as
    // 0x34343434, against 127 or 0x7F7F7F7F for the device. A negative strength ends at 0 and a
    // level past 255 becomes full white, so no channel spills into its neighbour.
    const int32_t level = static_cast<int32_t>(strength * (software ? 104.0f : 255.0f));
    if (level >= 256) {
        colour = 0xFFFFFFFFu;
    } else {
        const uint32_t b = static_cast<uint32_t>(std::max(level, 0));
        colour = b << 24 | b << 16 | b << 8 | b;
    }
}

// Prepares only what the current shadow mode needs: the blob texture and material, or the two
// cameras, the shadow pipeline and the shadow texture. Any other mode leaves everything untouched.
void CScene3D::InitShadows() {
    if (shadowMode == SHADOW_BLOB) {
        std::string folder;
        if (entityManager)
            folder = std::string(entityManager->baseFolder.Text()) + entityManager->textureFolder.Text();
        CSceneTextureLib(folder.c_str()).Load(Software3D ? "ombre.tga" : "ombreH.tga", blobTexture);
        blobMaterial.texture = &blobTexture;
        // Only a starting value, as StoreBlobPolygon overwrites this colour for each blob.
        blobMaterial.colourB = ColourRGBA(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        blobMaterial.flags = MAT_TRANSLUCENT | MAT_SNAPSHOT | MAT_COLOUR_KEY;
        return;
    }
    if (shadowMode != SHADOW_PROJECTED)
        return;
    camShadows.SetFieldOfView(kPi / 9.0f, CProjectedShadow::kMapSize, CProjectedShadow::kMapSize,
                              CProjectedShadow::kMapSize, CProjectedShadow::kMapSize);
    camShadows.SetNear(1.0f);
    camShadows.SetFar(1000.0f);
    camShadows.SetCentre(64.0f, 64.0f);
    camShadows.SetViewportRect(0, CProjectedShadow::kMapSize - 1, CProjectedShadow::kMapSize - 1, 0);
    // About 76 degrees to begin with. PlaceShadowCameras replaces the angle with the screen view's
    // own in each frame that has a shadow light.
    Default.SetFieldOfView(0.42222f * kPi, shadowMapWidth, shadowMapHeight, static_cast<int32_t>(DisplayWindow.GetHeight()),
                           static_cast<int32_t>(DisplayWindow.GetWidth()));
    Default.SetNear(1.5f);
    Default.SetFar(100000.0f);
    Default.SetCentre(static_cast<float>(shadowMapWidth / 2), static_cast<float>(shadowMapHeight / 2));
    Default.SetViewportRect(0, shadowMapHeight - 1, shadowMapWidth - 1, 0);
    shadowPipeline.rasterizer = &rasterizer;
    shadowPipeline.zPyramid = nullptr;
    shadowTexture.Initialize(shadowTextureWidth, shadowTextureHeight, CPixelFormat::FromCode(kFormatA4R4G4B4),
                             kDDSurfaceTexture | kDDSurfaceManaged);
    // A width of zero means there is no texture to clear; DrawProjectedShadows tests the same
    // width before it draws.
    if (shadowTexture.width > 0)
        ClearDirectDrawSurface(shadowTexture, ColourARGB{255, 255, 255, 255});
}

// Does two separate jobs for an entity with a non-zero face mask. It steps the tint toward light
// or shade, even for entities that cast nothing, and then records a blob or prepares the projected
// shadow for casters. In projected mode the shadow cameras must already be placed for the frame.
void CScene3D::UpdateEntityShadow(Entite *entity, CCameraView &view, int32_t module, CMeshNodeGroup *lightGroup,
                                  bool shadowLight, CObjList &blobs) {
    if (!entity || entity->faceMask == 0)
        return;
    const bool casts = entity->castsShadow != 0;
    bool tinted = false;
    const Vec3 ground = ShadowGroundPosition(entity);
    if (entity->shadowInUse && decorManager) {
        bool known = false;
        bool lit = false;
        // The decor's shadow map decides when there is one, and the lamp test is only the
        // fallback. With neither, known stays false and the tint is left as it was.
        if (decorManager->HasShadowMap(-1)) {
            known = true;
            lit = !decorManager->IsInShadow(ground, -1);
        } else if (lightGroup) {
            known = true;
            CFrame3D standing;
            standing.SetPosition(CFrame3D::WorldFrame(), ground);
            for (GLight *lamp = decorManager->FirstMapLamp(module); lamp; lamp = decorManager->NextMapLamp(-1)) {
                // One lamp with a clear line to the ground position is enough to count as lit, so
                // the search stops there.
                if (lightGroup->IsSegmentClear(&lamp->desc.frame, &standing)) {
                    lit = true;
                    break;
                }
            }
        }
        if (known) {
            tinted = true;
            // The step builds on the tint of the last call, so an entity crossing a shadow edge
            // fades over several calls. The inShade flag switches at once.
            entity->lightColour = StepShadowTint(entity->lightColour, lit);
            entity->inShade = lit ? 0 : 1;
            if (shadowLight && casts)
                entity->shaded = entity->inShade;
        }
    }
    // With no light or shade decision this time, a caster must not keep the shaded flag from an
    // earlier call.
    if (!tinted && shadowLight && casts)
        entity->shaded = 0;
    if (!shadowLight || !casts)
        return;

    if (shadowMode == SHADOW_BLOB) {
        auto *blob = new CBlobShadow(entity->footprint, ground, entity->lightFactor, Software3D != 0);
        blob->id = entity->id;
        blobs.Insert(blob, nullptr);
        // Copied from the light camera to keep its orientation; only the position is then moved to
        // the blob, so the footprint box is turned as the light is.
        CFrame3D place(camShadows.frame);
        place.SetPosition(CFrame3D::WorldFrame(), blob->position);
        place.Translate(CFrame3D::WorldFrame(), Vec3(0.0f, -0.02f, 0.0f));
        const COptIntRect seen = GetBoxScreenRect(view, CFrame3D::WorldFrame(), entity->GetFootprintBox(&place));
        // The box's screen rectangle is cut to the viewport before it joins the depth mask, and
        // one that misses the screen adds nothing.
        if (seen.valid && warpView) {
            const COptIntRect onScreen = IntersectIntRects(seen, viewport);
            if (onScreen.valid)
                warpView->depthMask.AddRect(onScreen);
        }
    } else if (shadowMode == SHADOW_PROJECTED && warpView) {
        entity->PrepareShadow(&Default, &camShadows, &shadowTexture, &shadowDepth, warpView->surfaceMask);
    }
}

void CScene3D::DrawBlobShadowsSoftware(CCameraView &view, CObjList &blobs) {
    if (!blobs.GetHead())
        return;
    CGeometryPipeline &pipeline = softwarePipeline;
    pipeline.texMode[0] = TEXGEN_SOURCE;
    // Every blob draws on the same target and depth, so one draw serves them all; each is still
    // flushed on its own, in list order, with its own grey in the shared material.
    rasterizer.BeginDraw();
    for (CNamedObject *node = blobs.GetHead(); node; node = node->next) {
        const CBlobShadow &blob = *static_cast<CBlobShadow *>(node);
        EmptyDeferredStores(pipeline);
        // A quad given up at the near plane has left the stores empty, so there is nothing to
        // flush.
        if (StoreBlobPolygon(pipeline, view, blob, blobMaterial, 0x0FFFFFFFu))
            pipeline.FlushTranslucentSoftware();
    }
    rasterizer.EndDraw();
}

void CScene3D::RenderEntitySilhouette(Entite *entity) {
    CProjectedShadow &shadow = entity->projectedShadow;
    // The fit comes first because the clip rectangle and the light camera used below belong to the
    // fitted shadow.
    shadow.FitCamera();
    ClearSurface(shadow.lightDepthMap, ColourARGB());
    rasterizer.SetTarget(nullptr);
    rasterizer.SetZBuffer(&shadow.lightDepthMap);
    rasterizer.SetClipRect(shadow.clipRect);
    rasterizer.SetMode(kModeDepth16);
    CSurfaceLockScope lock(shadow.lightDepthMap, kSurfaceLockWrite);
    DrawShadowCaster(shadowPipeline, rasterizer, entity, camShadows);
}

// Adds the entity's depth as seen by the Default camera to the screen-side shadow map. The map is
// not cleared here, so depths already in it, such as the background that Render draws there,
// remain for the comparison.
void CScene3D::RenderEntityShadowDepth(Entite *entity) {
    rasterizer.SetTarget(nullptr);
    rasterizer.SetZBuffer(&shadowDepth);
    rasterizer.SetClipRect(CIntRect(0, 0, shadowDepth.width - 1, shadowDepth.height - 1));
    rasterizer.SetMode(kModeDepth32);
    CSurfaceLockScope lock(shadowDepth, kSurfaceLockWrite);
    DrawShadowCaster(shadowPipeline, rasterizer, entity, Default);
}

// For each caster in turn, draws its depth from the light and then its outline into the shadow
// texture. Entities with an empty outline are skipped, as are those with no face mask.
void CScene3D::DrawProjectedShadows(int32_t module) {
    if (!entityManager || shadowTexture.width <= 0 || shadowDepth.width <= 0)
        return;
    const Vec3 lightPosition = WorldPosition(&camShadows.frame);
    for (Entite *entity = entityManager->IterFirst(module, true, true, false); entity;
         entity = entityManager->IterNext(-1, true, true, false)) {
        CProjectedShadow &shadow = entity->projectedShadow;
        if (entity->faceMask == 0 || !entity->castsShadow || shadow.outline.empty())
            continue;
        RenderEntitySilhouette(entity);
        const int32_t grey = ProjectedShadowGrey(entity->lightFactor);
        shadow.colour = ColourARGB(grey, grey, grey, grey);
        {
            // The silhouette step locks and releases the light depth map itself, so these locks
            // are taken only after it. The inner scope releases all three before the next entity
            // clears and redraws its own map.
            CSurfaceLockScope texture(shadowTexture, kSurfaceLockWrite);
            CSurfaceLockScope depth(shadowDepth, kSurfaceLockWrite);
            CSurfaceLockScope map(shadow.lightDepthMap, kSurfaceLockWrite);
            shadow.DrawOutline();
        }
        // The light camera is shared by all casters. Putting its position back keeps one entity's
        // fitting from shifting the next one's shadow.
        camShadows.frame.SetPosition(CFrame3D::WorldFrame(), lightPosition);
    }
}

void CScene3D::DrawBlobShadowsDirect3D(CCameraView &view, CObjList &blobs) {
    host::D3DDeviceObject *device = D3DDevice;
    if (!blobs.GetHead() || !device || !renderState)
        return;
    CGeometryPipeline &pipeline = direct3DPipeline;
    pipeline.batch = &batch;
    pipeline.renderState = renderState;
    pipeline.texMode[0] = TEXGEN_SOURCE;
    for (CNamedObject *node = blobs.GetHead(); node; node = node->next) {
        const CBlobShadow &blob = *static_cast<CBlobShadow *>(node);
        // Each blob starts again from the pass defaults, so states left by the previous blob's
        // translucent flush do not carry over.
        CD3DRenderState::SetPassDefaults();
        renderState->colourCounter = 0;
        batch.Clear();
        device->BeginScene();
        EmptyDeferredStores(pipeline);
        const bool stored = StoreBlobPolygon(pipeline, view, blob, blobMaterial, 0xFFFFFFFFu);
        // The device's translucent set-up takes its opacity from the material's own colour, not
        // from the transparency colour the record's strength went into; a blob material left
        // with its colour at zero would draw every blob fully transparent.
        blobMaterial.colourA = blobMaterial.colourB;
        if (stored)
            pipeline.FlushTranslucentD3D();
        // The batch is emptied inside the scene of its own blob, before the next one rewrites the
        // shared material.
        batch.Flush();
        device->EndScene();
    }
}
