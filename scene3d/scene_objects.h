#pragma once
// What the object passes share: the per-object set-up and node loop over one pipeline, and the
// skeletal mesh sequence. The scene renderer's passes (scene_objects.cpp) are their users.
#include "scene3d/geometry_pipeline.h"

#include <cstdint>
#include <functional>

class CDecMan;
class CMeshNodeGroup;
class CWarpView;
class Entite;

// The last step of a mesh's sequence: the software variant or the 3D device's draw.
using MeshDrawStep = std::function<void(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags, int32_t level)>;
// A rigid mesh's whole sequence with the flag constant (already shifted) and texture level.
using RigidMeshStep =
    std::function<void(CCameraView &view, CFrame3D &frame, const CModelMesh &mesh, uint32_t flags, int32_t level)>;

// One pass's drawing state: entities first, then effect objects, through one pipeline.
struct ObjectPass {
    ObjectPass(CGeometryPipeline &pipeline, CCameraView &view, CDecMan *decorManager, CMeshNodeGroup *lightGroup,
               int32_t module, bool direct3D)
        : pipeline(pipeline), view(view), decorManager(decorManager), lightGroup(lightGroup), module(module),
          direct3D(direct3D) {}

    CGeometryPipeline &pipeline;
    CCameraView &view;
    CDecMan *decorManager = nullptr;
    CMeshNodeGroup *lightGroup = nullptr;
    int32_t module = -1;
    bool direct3D = false;
    // Where the object's depth-test byte goes.
    std::function<void(uint8_t)> depthTest;
    MeshDrawStep drawMesh;
    RigidMeshStep drawRigid;
    // An entity with an effect switched stage 1 to the effect's coordinates.
    bool effectCoordinates = false;
    // The first map lamp met joins the lights once per pass.
    bool mapLampAdded = false;

    // Node culling, stage-1 coordinates, depth test, texture level or effect materials.
    void SetUpObject(Entite *object, bool effectObject);
    // Each visible node's part materials and mesh, with a running part index.
    void DrawNodes(Entite *object, bool effectObject);

private:
    void SetEffectCoordinates(Entite *object, uint32_t part);
    void TintMapLamps(Entite *object);
};

// The skeletal sequence: per-frame transform, materials, coordinates, lighting and fog from the
// object's lighting frame, then the draw step; the end-of-mesh reset always runs.
void DrawSkeletalMesh(CGeometryPipeline &pipeline, CCameraView &view, Entite *object, const CModelMesh &mesh,
                      uint32_t constant, int32_t level, const MeshDrawStep &draw);
// The view of warp face 0..5.
CCameraView &WarpFaceView(CWarpView &warp, int32_t face);
// Whether some mesh node of the entity is drawn this frame (a hidden root node does not count).
bool HasDrawnNode(Entite *entity);
