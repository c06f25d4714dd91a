// The object passes: which entities and effect objects the camera sees through the warp's faces,
// their drawing in software or through the 3D device with their shadows, and the fixed decor baked
// into the warp's faces.
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/clock.h"
#include "fx/fx_autonome.h"
#include "geometry/light.h"
#include "geometry/screen_rect.h"
#include "meshdraw/software/deferred.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "platform/display_format.h"
#include "platform/display_window.h"
#include "scene3d/d3d_render_state.h"
#include "raster/coverage_mask.h"
#include "raster/raster_context.h"
#include "scene3d/scene3d.h"
#include "scene3d/scene_objects.h"
#include "scene3d/z_pyramid.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"

namespace {

// Meshes without this flag skip the lighting steps below. On the rigid device path they skip fog
// too, while DrawSkeletalMesh computes fog for them all the same.
constexpr uint32_t kMeshLit = 0x20;
constexpr int32_t kWarpFaceCount = 6;

// The flag words' constants: object pass with the screen-size texture level, object pass, and
// the skeletal counterparts of both.
constexpr uint32_t kRigidLevelled = 0x7000;
// These constants are stored 8 bits lower than the pipeline's flags. Rigid callers shift them, so
// 0x67000 becomes 0x6700000; DrawSkeletalMesh shifts after merging in the view kind.
constexpr uint32_t kRigid = 0x67000;
constexpr uint32_t kSkeletalLevelled = 0x17000;
constexpr uint32_t kSkeletal = 0x77000;

// A skeletal model whose bone frames are still empty counts as rigid, so DrawSkeletalMesh is not
// called for it without bones to place its vertices.
bool IsSkeletal(Entite *object) {
    return object->model && object->model->IsSkeletal() && !object->boneFrames.frames.empty();
}

// The frame that lights and fogs a skinned object's meshes.
CFrame3D &LightingFrame(Entite *object) {
    return object->boneFrames.frames.empty() ? *object->rootFrame : object->boneFrames.frames.front().frame;
}

// Every drawn caster into the shadow map, the casters' shadows into the shadow texture, and the
// texture darkening the target under the shadow mask; the texture is left white again.
void DrawSoftwareProjectedShadows(CScene3D &scene, CSurfaceDesc &target, int32_t module) {
    if (!scene.entityManager || !scene.warpView)
        return;
    for (Entite *entity = scene.entityManager->IterFirst(module, true, true, false); entity;
         entity = scene.entityManager->IterNext(-1, true, true, false)) {
        // HasDrawnNode reads the node words that SetUpObject wrote, so this loop has to follow the
        // object pass of the same frame.
        if (entity->faceMask != 0 && HasDrawnNode(entity))
            scene.RenderEntityShadowDepth(entity);
    }
    scene.DrawProjectedShadows(module);
    if (scene.shadowTexture.width <= 0)
        return;
    {
        // The inner scope releases the lock before the clear below works on the same surface.
        CSurfaceLockScope lock(scene.shadowTexture, kSurfaceLockRead);
        ApplyShadowBuffer16(target, scene.shadowTexture, scene.warpView->surfaceMask);
    }
    ClearDirectDrawSurface(scene.shadowTexture, ColourARGB{255, 255, 255, 255});
}

// Render states and texture stage states of the shadow texture's multiply, numbered as the device
// numbers them.

// The rigid sequence of the software pass with the 3D device's draw in place of the variant.
void RenderMeshDirect3D(CGeometryPipeline &pipeline, CCameraView &view, CFrame3D &frame, const CModelMesh &mesh,
                        uint32_t constant, int32_t level) {
    constexpr uint32_t kMeshTwoFrames = 0x10;
    pipeline.textureLevel = level;
    // The top twelve bits of the constant are kept and bits 1 and 2 of the view kind move up to
    // bits 9 and 10: a kind of 2 with 0x6700000 gives 0x6700200.
    uint32_t f = ((mesh.flags & kMeshTwoFrames) ? uint32_t{PIPE_DEFORMED | PIPE_TWO_FRAMES} : 0u) |
                 (static_cast<uint32_t>(view.Kind() & 6) << 8) | (constant & 0xFFF00000);
    // With no lights the lighting bits go, so the colour choice further down falls through to a
    // pointer already set or to stored colours.
    if (pipeline.lights.empty())
        f &= ~uint32_t{PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING};
    pipeline.TransformMesh(view, frame, mesh, f);
    // A clip-plane bit left in clipAnd by the transform skips the whole draw. EndMesh stands
    // outside the test, so a skipped mesh is closed like a drawn one.
    if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
        pipeline.BindMaterials(mesh, f);
        f |= pipeline.GenerateTexCoords(view, frame, mesh, f);
        if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
            if (mesh.flags & kMeshLit) {
                if (pipeline.colourMode != kPipeModeUnset) {
                    f |= pipeline.StoredColourFlag(view, frame, mesh, f);
                    pipeline.diffusePointer = pipeline.diffuseColours.Data();
                }
                // The diffuse colour comes from the first source that applies: computed lighting,
                // a pointer already set, then stored colours. Lighting replaces the pointer set
                // just above; with no source the mesh goes on without PIPE_DIFFUSE from this
                // block.
                if (f & PIPE_LIGHTING) {
                    pipeline.lightingStart = GetClockSeconds();
                    pipeline.PrepareLights(view, frame, mesh, f);
                    if (f & PIPE_SPECULAR_LIGHTING) {
                        pipeline.specularPointer = pipeline.ComputeSpecular(view, frame, mesh, f);
                        f |= PIPE_SPECULAR;
                    }
                    pipeline.diffusePointer = pipeline.ComputeDiffuse(view, frame, mesh, f);
                    f |= PIPE_DIFFUSE;
                    pipeline.lightingTime += GetClockSeconds() - pipeline.lightingStart;
                } else if (pipeline.diffusePointer != nullptr) {
                    f |= PIPE_DIFFUSE;
                } else if (f & PIPE_STORED_COLOURS) {
                    pipeline.diffusePointer = pipeline.diffuseColours.Data();
                    f |= PIPE_DIFFUSE;
                }
                if (pipeline.fogMode != kPipeModeUnset)
                    f |= pipeline.ComputeFog(view, frame, mesh, f);
            }
            pipeline.DrawDirect3D(view, mesh, f, level);
        }
    }
    pipeline.EndMesh();
}

// The shadow texture multiplied onto the whole screen as one quad.
void MultiplyShadowTexture(CScene3D &scene, host::D3DDeviceObject &device) {
    device.SetRenderState(kStateAlphaBlendEnable, 0);
    device.SetRenderState(kStateZWriteEnable, 0);
    device.SetRenderState(kStateZEnable, 0);
    device.SetTextureStageState(0, kStageColourOp, kOpSelectArg1);
    device.SetRenderState(kStateAlphaBlendEnable, 1);
    // Source factor zero and destination factor source colour make the result target x texture: a
    // texel of 0.5 turns 200 into 100, and a white one leaves the pixel as it was.
    device.SetRenderState(kStateSrcBlend, kBlendZero);
    device.SetRenderState(kStateDestBlend, kBlendSrcColour);
    device.SetTextureStageState(0, kStageMagFilter, kFilterLinear);
    device.SetTextureStageState(0, kStageMinFilter, kFilterLinear);
    device.SetTexture(0, scene.shadowTexture.texture);
    CD3DTriangleBatch &batch = scene.batch;
    batch.Flush();
    const float width = static_cast<float>(DisplayWindow.GetWidth());
    const float height = static_cast<float>(DisplayWindow.GetHeight());
    batch.useCurrentColour = 0;
    batch.replaceAlpha = 0;
    batch.BeginFan();
    // The texture is stretched over the whole display whatever its size: at 1024 x 768 a texel of
    // the 256 x 256 texture covers 4 x 3 pixels, and the linear filter softens the steps between
    // them.
    batch.AddVertex(0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f);
    batch.AddVertex(width, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f);
    batch.AddVertex(width, height, 0.5f, 0.5f, 1.0f, 1.0f);
    batch.AddVertex(0.0f, height, 0.5f, 0.5f, 0.0f, 1.0f);
    batch.Flush();
    // White is the neutral value of the multiply, so areas that the next frame's shadows leave
    // untouched will not darken the picture.
    ClearDirectDrawSurface(scene.shadowTexture, ColourARGB{255, 255, 255, 255});
}

} // namespace

// The answer rests on the node words of the last SetUpObject, so it is valid for the view that
// pass used. A root hidden by its model does not count, just as DrawNodes passes over it.
bool HasDrawnNode(Entite *entity) {
    const bool hideRoot = entity->model && entity->model->hideRootNode;
    for (CNamedFrame &node : entity->meshFrames.frames)
        if (node.mesh && node.word != 0 && !(hideRoot && &node.frame == entity->rootFrame))
            return true;
    return false;
}

// There is no range check here; the callers in this code pass 0 to 5.
CCameraView &WarpFaceView(CWarpView &warp, int32_t face) {
    return warp.faceCameras.SelectFace(face);
}

namespace {

// Whether the box, seen through the face's camera inside the rectangle, stands nearer than the
// face's background somewhere (the face's depth pyramid).
template <typename Rect>
bool BoxSeenOnFace(CWarpView &warp, int32_t face, CCameraView &faceView, CFrame3D *frame, const CBoundingBox &box,
                   const Rect &rect) {
    const BoxScreenRectDepth seen = GetBoxScreenRectDepth(faceView, frame, box);
    if (!seen.valid)
        return false;
    // Visibility tests hand in an optional rectangle and baking a plain one, which is why the type
    // is a template parameter.
    const COptIntRect onFace = IntersectIntRects(seen.rect, rect);
    // Callers take a true OcclusionTest as "seen". The rectangle is cut to the given area first,
    // so parts of the box beyond it cannot make the object visible, and an empty overlap ends the
    // test before the pyramid is read.
    return onFace.valid && warp.surfaces.pyramids[face].OcclusionTest(
                               static_cast<float>(onFace.left), static_cast<float>(onFace.top),
                               static_cast<float>(onFace.right), static_cast<float>(onFace.bottom), seen.depth);
}

} // namespace

// One sequence serves both renderers: the draw callback decides whether the prepared mesh goes to
// the rasteriser or to the device. Vertices are placed by the object's bone frames, so the node's
// own frame is not needed.
void DrawSkeletalMesh(CGeometryPipeline &pipeline, CCameraView &view, Entite *object, const CModelMesh &mesh,
                      uint32_t constant, int32_t level, const MeshDrawStep &draw) {
    pipeline.textureLevel = level;
    // Kind and constant are merged first and shifted together: kind 2 with 0x77000 gives
    // 0x7700200.
    uint32_t flags = (static_cast<uint32_t>(view.Kind() & 6) | constant) << 8;
    if (pipeline.lights.empty())
        flags &= ~uint32_t{PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING};
    pipeline.TransformMeshPerFrame(view, object->boneFrames, mesh, flags);
    if ((pipeline.clipAnd & CLIP_PLANES) == 0) {
        // Lights and fog need one frame for the whole mesh although its vertices follow several
        // bones; the first bone's frame stands for all of them.
        CFrame3D &lighting = LightingFrame(object);
        pipeline.BindMaterials(mesh, flags);
        // No single node frame places a skinned mesh, so texture coordinates are generated against
        // the world frame.
        flags |= pipeline.GenerateTexCoords(view, *CFrame3D::WorldFrame(), mesh, flags);
        if (mesh.flags & kMeshLit) {
            if (flags & PIPE_LIGHTING) {
                const double start = GetClockSeconds();
                pipeline.PrepareLights(view, lighting, mesh, flags);
                pipeline.diffusePointer = pipeline.ComputeDiffuse(view, lighting, mesh, flags);
                flags |= PIPE_DIFFUSE;
                pipeline.lightingTime += GetClockSeconds() - start;
            } else if (pipeline.diffusePointer != nullptr) {
                flags |= PIPE_DIFFUSE;
            } else if (flags & PIPE_STORED_COLOURS) {
                pipeline.diffusePointer = pipeline.diffuseColours.Data();
                flags |= PIPE_DIFFUSE;
            }
        }
        // Fog is outside the lit test, so unlit skinned meshes are fogged as well.
        flags |= pipeline.ComputeFog(view, lighting, mesh, flags);
        draw(view, mesh, flags, level);
    }
    pipeline.EndMesh();
}

// Call this before DrawNodes for the same object: it writes the node words that DrawNodes obeys
// and sets the texture mode, depth test and materials the object starts with.
void ObjectPass::SetUpObject(Entite *object, bool effectObject) {
    // Nodes the view cannot see at all are culled for this pass.
    // A skeletal object's nodes all answer with its one box, tested once.
    const bool skeletal = IsSkeletal(object);
    bool boxTested = false;
    uint32_t boxCode = 0;
    for (CNamedFrame &node : object->meshFrames.frames) {
        if (!node.mesh)
            continue;
        // The box is tested at the first node that has a mesh and its code reused for the rest, so
        // a skeletal object with 20 mesh nodes costs one clip test, and one without meshes costs
        // none.
        if (skeletal && !boxTested) {
            boxCode = view.ClipBoxInFrame(object->rootFrame, object->GetBoundingBox());
            boxTested = true;
        }
        const uint32_t code = skeletal ? boxCode : view.ClipBoxInFrame(&node.frame, node.mesh->box);
        // Just a node wholly outside gets 0; one cut by the view's edge still gets 1 and is drawn.
        // HasDrawnNode reads the same word later in the frame.
        node.word = code == kClipOutside ? 0 : 1;
    }
    // The effectCoordinates flag remembers that an entity switched the texture mode, so the next
    // entity without an effect puts the source coordinates back. Effect objects leave the flag
    // alone because they set their own coordinates every time.
    if (effectObject || object->VFX >= 0) {
        SetEffectCoordinates(object, 0);
        if (!effectObject)
            effectCoordinates = true;
    } else if (effectCoordinates) {
        pipeline.texMode[0] = TEXGEN_SOURCE;
        effectCoordinates = false;
    }
    // The callback hides where the switch lives: the draw options in software, the render state
    // for the device.
    depthTest(object->depthTest);
    // Entities choose their detail level here and get their materials part by part in DrawNodes.
    // An effect object gets its effect's materials, or, without an effect number, its model's own
    // part materials back.
    if (!effectObject)
        object->SelectDetailLevel(view);
    else if (object->VFX >= 0)
        object->ApplyEffectMaterials();
    else if (object->model)
        object->model->RestorePartMaterials();
}

// The scale belongs to the whole object, the offset to a part. A part beyond the list gets no
// offset: with two entries, part 2 uses (0, 0). DrawNodes passes the running part for effect
// objects and 0 for entities.
void ObjectPass::SetEffectCoordinates(Entite *object, uint32_t part) {
    pipeline.texMode[0] = TEXGEN_SCALED;
    pipeline.texScale[0] = Vec2(object->textureScale[0], object->textureScale[1]);
    if (part < object->partOffsets.size())
        pipeline.texOffset[0] = Vec2(object->partOffsets[part].u, object->partOffsets[part].v);
    else
        pipeline.texOffset[0] = Vec2(0.0f, 0.0f);
}

// Gives the module's map lamps the object's light colour before a node is drawn. Without a decor
// manager, or with neither a shadow map nor a light group, the lamps and the pipeline stay as they
// are.
void ObjectPass::TintMapLamps(Entite *object) {
    if (!decorManager || !(decorManager->HasShadowMap(-1) || lightGroup))
        return;
    const ColourRGBA tint = object->lightColour.ToRGBA();
    for (GLight *lamp = decorManager->FirstMapLamp(module); lamp; lamp = decorManager->NextMapLamp(-1)) {
        lamp->desc.colour2 = tint;
        // All the lamps are tinted, but just the first joins the pipeline, once for the pass: with
        // 3 lamps and 10 nodes colour2 is written 30 times and AddLight called once.
        if (!mapLampAdded) {
            pipeline.AddLight(&lamp->desc);
            mapLampAdded = true;
        }
    }
}

void ObjectPass::DrawNodes(Entite *object, bool effectObject) {
    if (!object->model)
        return;
    const bool skeletal = IsSkeletal(object);
    // Detail levels apply to entities drawn in software whose model has thirdFlag set; other
    // objects are drawn at level 0 with the plain constant.
    const bool levelled = !effectObject && !direct3D && object->model->thirdFlag;
    const int32_t level = levelled ? object->detailLevel : 0;
    uint32_t part = 0;
    for (CNamedFrame &node : object->meshFrames.frames) {
        if (!node.mesh)
            continue;
        const bool root = &node.frame == object->rootFrame;
        if (node.word == 0 || (root && object->model->hideRootNode)) {
            // Skipped mesh nodes still use up a part number, because materials and offsets are
            // looked up by it. If the root mesh is part 0 and hidden, the next mesh must still be
            // part 1.
            ++part;
            continue;
        }
        if (!effectObject)
            TintMapLamps(object);
        // Every mesh ends with the texture-coordinate modes reset: an effect's coordinates are
        // set again before each node, not only before the first.
        if (effectObject || object->VFX >= 0)
            SetEffectCoordinates(object, effectObject ? part : 0);
        if (object->VFX >= 0)
            object->ApplyEffectPartMaterials(part);
        else
            object->model->ApplyPartMaterials(part);
        ++part;

        const CModelMesh &mesh = *node.mesh;
        // Skinned meshes take the shared skeletal sequence, while rigid ones go to the renderer's
        // own sequence with their node frame. The rigid constant is shifted here because drawRigid
        // expects finished flag positions.
        if (skeletal)
            DrawSkeletalMesh(pipeline, view, object, mesh, levelled ? kSkeletalLevelled : kSkeletal, level, drawMesh);
        else
            drawRigid(view, node.frame, mesh, (levelled ? kRigidLevelled : kRigid) << 8, level);
    }
}

void CScene3D::PrepareEntities(CCameraView &view, int32_t module, CMeshNodeGroup *lightGroup, bool shadowLight,
                               CObjList &blobs) {
    if (!warpView || !entityManager)
        return;
    // The mask is refilled from nothing by the visibility tests below, so rectangles of the
    // previous frame do not linger.
    warpView->depthMask.Clear();
    if (shadowMode == SHADOW_PROJECTED && shadowLight)
        warpView->surfaceMask.Clear();
    // Fitting the light camera to an entity's box moves the camera back from the light. Its
    // position is saved here and restored after each entity, so that the next fit starts from the
    // light and not from the last entity's place.
    const Vec3 lightPosition = WorldPosition(&camShadows.frame);
    for (Entite *entity = entityManager->IterFirst(module, true, true, false); entity;
         entity = entityManager->IterNext(-1, true, true, false)) {
        TestEntityVisibility(entity, view);
        UpdateEntityShadow(entity, view, module, lightGroup, shadowLight, blobs);
        camShadows.frame.SetPosition(CFrame3D::WorldFrame(), lightPosition);
    }
    // Effect objects are tested for visibility but get no shadow state.
    for (CFXAutonome *effect = entityManager->IterFirstFXObject(module); effect;
         effect = entityManager->IterNextFXObject(-1))
        TestEntityVisibility(effect, view);
}

// Fills faceMask and drawVisible, which the drawing passes use to choose objects, and marks the
// object's screen rectangle in the depth mask. Both fields are reset first, so without a warp view
// the object counts as unseen.
void CScene3D::TestEntityVisibility(Entite *object, CCameraView &view) {
    object->OrientSprites(&view.frame);
    object->faceMask = 0;
    object->drawVisible = 0;
    if (!warpView)
        return;
    const CBoundingBox &box = object->GetBoundingBox();
    for (int32_t face = 0; face < kWarpFaceCount; ++face) {
        CCameraView &faceView = WarpFaceView(*warpView, face);
        // Faces that the camera's picture does not touch are dropped before the costlier box and
        // pyramid tests.
        const COptIntRect faceRect = ViewOverlapRect(faceView, view);
        if (!faceRect.valid)
            continue;
        if (!BoxSeenOnFace(*warpView, face, faceView, object->rootFrame, box, faceRect))
            continue;
        // One bit for each face: face 3 sets 8.
        object->faceMask |= 1u << face;
        object->drawVisible = 1;
        const COptIntRect onScreen = GetBoxScreenRect(view, object->rootFrame, box);
        if (!onScreen.valid)
            continue;
        const COptIntRect inViewport = IntersectIntRects(onScreen, viewport);
        if (!inViewport.valid)
            continue;
        warpView->depthMask.AddRect(inViewport);
        // The screen rectangle does not depend on the face, so marking it once is enough and the
        // search ends. As a result faceMask may lack later faces that also see the object; use it
        // as zero or not zero, not as the full set.
        return;
    }
}

void CScene3D::DrawObjectsSoftware(CCameraView &view, CSurfaceDesc *target, CSurfaceDesc *depth, int32_t module,
                                   bool shadowLight, CObjList &blobs) {
    if (!target || !depth || !entityManager)
        return;
    // Both locks last until the function returns, so the shadow step in the middle also works on
    // the locked target.
    CSurfaceLockScope targetLock(*target, kSurfaceLockRead | kSurfaceLockWrite);
    CSurfaceLockScope depthLock(*depth, kSurfaceLockRead | kSurfaceLockWrite);
    CMeshNodeGroup *lightGroup = decorManager ? decorManager->GetLumGroup(module) : nullptr;
    SetupDecorLights(module);

    CGeometryPipeline &pipeline = softwarePipeline;
    auto setUpRasterizer = [&] {
        rasterizer.SetTarget(target);
        rasterizer.SetZBuffer(depth);
        rasterizer.SetClipRect(viewport);
    };
    setUpRasterizer();
    // Blob shadows go down without a depth test and before the objects, which are then drawn over
    // them. SetUpObject sets the switch again for each object.
    drawOptions.depthTest = 0;
    if (shadowMode == SHADOW_BLOB && shadowLight)
        DrawBlobShadowsSoftware(view, blobs);

    // Each begin starts with empty queues, so translucent triangles put off in an earlier pass
    // cannot turn up in this one.
    auto beginObjects = [&] {
        rasterizer.BeginDraw();
        pipeline.deferredVertices.clear();
        pipeline.deferredTriangles.clear();
        pipeline.materialSnapshots.clear();
    };
    beginObjects();
    pipeline.texMode[0] = TEXGEN_SOURCE;

    // The pass object holds the steps common to both renderers; false selects software, and the
    // three callbacks below supply what differs.
    ObjectPass pass(pipeline, view, decorManager, lightGroup, module, false);
    pass.depthTest = [this](uint8_t value) { drawOptions.depthTest = value; };
    pass.drawMesh = [&pipeline](CCameraView &v, const CMeshGeometry &mesh, uint32_t flags, int32_t) {
        pipeline.DrawSoftware(v, mesh, flags);
    };
    pass.drawRigid = [&pipeline](CCameraView &v, CFrame3D &frame, const CModelMesh &mesh, uint32_t flags,
                                 int32_t level) { pipeline.RenderMeshSoftware(v, frame, mesh, flags, level); };
    for (Entite *entity = entityManager->IterFirst(module, true, true, false); entity;
         entity = entityManager->IterNext(-1, true, true, false)) {
        if (entity->faceMask == 0)
            continue;
        pass.SetUpObject(entity, false);
        pass.DrawNodes(entity, false);
    }

    if (shadowMode == SHADOW_PROJECTED && shadowLight) {
        // The entities' translucent faces go down before the shadows darken what lies under them.
        pipeline.FlushTranslucentSoftware();
        rasterizer.EndDraw();
        DrawSoftwareProjectedShadows(*this, *target, module);
        // The target, depth buffer and clip are set again and a new drawing pair opened, so the
        // effect objects do not depend on what the shadow step left in the rasteriser. Drawn after
        // the darkening, they are not shaded by it.
        setUpRasterizer();
        beginObjects();
    }

    for (CFXAutonome *effect = entityManager->IterFirstFXObject(module); effect;
         effect = entityManager->IterNextFXObject(-1)) {
        if (effect->faceMask == 0)
            continue;
        pass.SetUpObject(effect, true);
        pass.DrawNodes(effect, true);
    }
    // Translucent triangles wait in the queue until the opaque ones are down; they have to be
    // flushed while the rasteriser's drawing pair is still open.
    pipeline.FlushTranslucentSoftware();
    rasterizer.EndDraw();
}

void CScene3D::BakeDecorObject(Entite *object) {
    if (!object || !warpView || !object->model)
        return;
    CGeometryPipeline &pipeline = softwarePipeline;
    rasterizer.SetTarget(nullptr);
    drawOptions.depthTest = 1;
    // Inclusive corners: a face 256 pixels wide ends at 255.
    const CIntRect faceRect(0, 0, static_cast<int32_t>(warpView->faceWidth) - 1,
                            static_cast<int32_t>(warpView->faceHeight) - 1);
    rasterizer.SetClipRect(faceRect);
    const bool skeletal = IsSkeletal(object);
    const CBoundingBox &box = object->GetBoundingBox();
    for (int32_t face = 0; face < kWarpFaceCount; ++face) {
        CCameraView &faceView = WarpFaceView(*warpView, face);
        // The whole face is tested, not just the part the camera sees now, because the baked
        // picture stays in the face while the camera turns.
        if (!BoxSeenOnFace(*warpView, face, faceView, object->rootFrame, box, faceRect))
            continue;
        for (CNamedFrame &node : object->meshFrames.frames) {
            if (!node.mesh)
                continue;
            if (&node.frame == object->rootFrame && object->model->hideRootNode)
                continue;
            // Rigid nodes are clipped one by one. A skeletal object's nodes are left to the
            // object's box, already tested against this face.
            if (!skeletal && faceView.ClipBoxInFrame(&node.frame, node.mesh->box) == kClipOutside)
                continue;
            // The faces the view draws from (locked by the caller), not the warp's loaded
            // surfaces: those were already copied into them when the view answered "refreshed".
            rasterizer.SetTarget(warpView->faceTexturePointers[face]);
            // Colour and depth are both written, so entities drawn later can be hidden by the
            // baked object as by the background.
            rasterizer.SetZBuffer(&warpView->depthCopies[face]);
            rasterizer.BeginDraw();
            pipeline.deferredVertices.clear();
            pipeline.deferredTriangles.clear();
            pipeline.materialSnapshots.clear();
            pipeline.texMode[0] = TEXGEN_SOURCE;
            if (skeletal) {
                DrawSkeletalMesh(pipeline, faceView, object, *node.mesh, kSkeletal, 0,
                                 [&pipeline](CCameraView &v, const CMeshGeometry &m, uint32_t f, int32_t) {
                                     pipeline.DrawSoftware(v, m, f);
                                 });
            } else {
                pipeline.RenderMeshSoftware(faceView, node.frame, *node.mesh, kRigid << 8, 0);
            }
            // Flushed per node, so translucent faces are held back behind the opaque ones of their
            // own node, not of the whole object.
            pipeline.FlushTranslucentSoftware();
            rasterizer.EndDraw();
        }
    }
}

void CScene3D::DrawObjectsDirect3D(CCameraView &view, int32_t module, bool shadowLight, CObjList &blobs) {
    host::D3DDeviceObject *device = D3DDevice;
    if (!entityManager || !renderState || !device)
        return;
    CGeometryPipeline &pipeline = direct3DPipeline;
    pipeline.batch = &batch;
    pipeline.renderState = renderState;
    // The light list is rebuilt for each call; without the clear the lamps of earlier frames would
    // pile up in it.
    pipeline.ClearLights();
    CMeshNodeGroup *lightGroup = nullptr;
    if (decorManager) {
        lightGroup = decorManager->GetLumGroup(module);
        if (GLight *ambient = decorManager->GetAmbientLamp(-1))
            pipeline.AddLight(&ambient->desc);
        for (GLight *lamp = decorManager->FirstLamp(module); lamp; lamp = decorManager->NextLamp(-1))
            pipeline.AddLight(&lamp->desc);
    }
    if (Viewport)
        CDirect3DViewport::Viewport(viewport);
    renderState->depthTestWanted = 0;

    if (shadowMode == SHADOW_BLOB && shadowLight)
        DrawBlobShadowsDirect3D(view, blobs);

    // Comes after the blob shadows so that the pass defaults replace whatever render states they
    // left.
    CD3DRenderState::SetPassDefaults();
    renderState->colourCounter = 0;
    batch.Clear();
    device->BeginScene();
    pipeline.deferredVertices.clear();
    pipeline.deferredTriangles.clear();
    pipeline.materialSnapshots.clear();
    pipeline.texMode[0] = TEXGEN_SOURCE;

    ObjectPass pass(pipeline, view, decorManager, lightGroup, module, true);
    // The value is recorded as a wish in the render state, in place of the software pass's draw
    // option.
    pass.depthTest = [this](uint8_t value) { renderState->depthTestWanted = value; };
    pass.drawMesh = [&pipeline](CCameraView &v, const CMeshGeometry &mesh, uint32_t flags, int32_t level) {
        pipeline.DrawDirect3D(v, mesh, flags, level);
    };
    pass.drawRigid = [&pipeline](CCameraView &v, CFrame3D &frame, const CModelMesh &mesh, uint32_t flags,
                                 int32_t level) { RenderMeshDirect3D(pipeline, v, frame, mesh, flags, level); };
    for (Entite *entity = entityManager->IterFirst(module, true, true, false); entity;
         entity = entityManager->IterNext(-1, true, true, false)) {
        if (entity->faceMask == 0)
            continue;
        pass.SetUpObject(entity, false);
        pass.DrawNodes(entity, false);
    }

    // The same three steps as in software: depth maps, spans, darkening. Here the translucent
    // faces the entities put off stay queued until the end, so they are drawn after the darkening,
    // while the software path flushes them before it.
    if (shadowMode == SHADOW_PROJECTED && shadowLight && shadowTexture.width > 0) {
        for (Entite *entity = entityManager->IterFirst(module, true, true, false); entity;
             entity = entityManager->IterNext(-1, true, true, false)) {
            if (entity->faceMask != 0 && HasDrawnNode(entity))
                RenderEntityShadowDepth(entity);
        }
        DrawProjectedShadows(module);
        MultiplyShadowTexture(*this, *device);
    }

    // Effect objects go unlit through the device.
    pipeline.ClearLights();
    // DrawNodes tints and adds map lamps for entities alone, so the light list just cleared stays
    // empty through this loop.
    for (CFXAutonome *effect = entityManager->IterFirstFXObject(module); effect;
         effect = entityManager->IterNextFXObject(-1)) {
        if (effect->faceMask == 0)
            continue;
        pass.SetUpObject(effect, true);
        pass.DrawNodes(effect, true);
    }
    // The order matters: the put-off translucent faces follow all opaque ones, and the batch must
    // send its last triangles before the scene is closed.
    pipeline.FlushTranslucentD3D();
    batch.Flush();
    device->EndScene();
}
