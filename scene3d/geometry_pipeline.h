#pragma once
// The per-mesh vertex engine both drawing back-ends share: for one mesh, one camera view and one
// object placement per call it rejects hidden meshes by their box (and, on request, the z
// pyramid), transforms and codes the vertices, culls the faces, projects the vertices that drawn
// faces use, then lights the colour vertices, adds fog and makes texture coordinates. Main thread
// only: a pipeline holds per-call state and serves one mesh at a time.
#include "geometry/camera_view.h"
#include "geometry/colour.h"
#include "geometry/light.h"
#include "geometry/mesh_geometry.h"
#include "geometry/mesh_object.h"
#include "meshdraw/software/deferred_records.h"

#include <cstdint>
#include <list>
#include <vector>

class CZPyramid;
class CSoftRasterizer;
class CSoftDrawOptions;
class CD3DRenderState;
class CD3DTriangleBatch;

// Draw-flag bits: one word per mesh, built by the caller, each pass adding the bits it owns.
enum : uint32_t {
    PIPE_STAGE1 = 0x1,
    PIPE_STAGE2 = 0x2,
    PIPE_VIEW_PARALLEL = 0x200,    // projection kind 2 shifted left by 8
    PIPE_VIEW_POINT = 0x400,       // projection kind 4 shifted left by 8
    PIPE_VIEW_POINT_FAR = 0x800,   // projection kind 8: served as PIPE_VIEW_POINT
    PIPE_FACES_DONE = 0x1000,      // a processor vertex step did the face step
    PIPE_PROJECTION_DONE = 0x2000, // a processor vertex step did the projection
    PIPE_UNCLIPPED = 0x4000,       // set when the clip-code OR is 0
    PIPE_DIFFUSE = 0x20000,
    PIPE_SPECULAR = 0x40000,
    PIPE_TWO_FRAMES = 0x80000,
    PIPE_TRANSFORM = 0x100000,
    PIPE_LIGHTING = 0x400000,
    PIPE_SPECULAR_LIGHTING = 0x800000,
    PIPE_DEFORMED = 0x1000000,
    PIPE_OCCLUSION_TEST = 0x2000000,
    PIPE_STORED_COLOURS = 0x10000000,
};

// Vertex clip codes (one byte per vertex) and face codes (one byte per face). The plane bits keep
// the values of the view's own classification.
enum : uint8_t {
    CLIP_LEFT = kClipLeft,
    CLIP_TOP = kClipTop,
    CLIP_RIGHT = kClipRight,
    CLIP_BOTTOM = kClipBottom,
    CLIP_NEAR = kClipNear,
    CLIP_FAR = kClipFar,
    CLIP_CULLED = kClipOutside,
    CLIP_USED = 0x80,
    CLIP_PLANES = 0x3F,
};

// Light flag bits as the lighting passes read them.
enum : uint32_t {
    LIGHT_AMBIENT = 0x1,
    LIGHT_DIRECTIONAL = 0x2,
    LIGHT_MESH_DIRECTION = 0x4,
    LIGHT_POINT = 0x8,
    LIGHT_SPOT = 0x10,
    LIGHT_SPECULAR = 0x100,
    LIGHT_ATTEN_CONSTANT = 0x1000,
    LIGHT_ATTEN_LINEAR = 0x2000,
    LIGHT_ATTEN_QUADRATIC = 0x4000,
    LIGHT_RIGID_SKIP = 0x10000000, // left out of the preparation for rigid meshes
    LIGHT_RANGE = 0x20000000,
};

// Texture-coordinate modes of a stage.
enum : uint32_t {
    TEXGEN_SOURCE = 0,
    TEXGEN_SPHERE = 1,
    TEXGEN_SCALED = 2,
    TEXGEN_LIGHT_DISC = 8,
    TEXGEN_PLANAR = 16,
    TEXGEN_NONE = 0x10000000,
};

// The value of the colour and fog modes that means "not set for this mesh".
constexpr uint32_t kPipeModeUnset = 0x10000000;

// View space: x right, y down, z forward. The fourth float is the processor forms' to use.
struct ViewSpaceVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, spare = 0.0f;
};
// Screen x and y in pixels, the depth value A - B/z and 1/z.
struct ProjectedVertex {
    float sx = 0.0f, sy = 0.0f, depth = 0.0f, w = 0.0f;
};
// A face normal of the view-space face steps (not normalised), fourth float 0.
struct FaceNormal {
    float x = 0.0f, y = 0.0f, z = 1.0f, w = 0.0f;
};
// Summed normal of one normal slot; `used` is 1 when a face touched it.
struct LightingNormal {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t used = 0;
};

// One prepared light in the space of the current mesh (object space for rigid meshes, view space
// for deformed ones). 136 bytes so that the processor forms can load whole quadruples. The range
// reciprocal of a range spot and the material's shininess live in separate fields, so a light that
// is both never sees one overwrite the other.
struct LightWorkRecord {
    Vec3 position;
    float shininess = 0.0f; // written per face group by the specular pass
    Vec3 direction;
    uint32_t flags = 0;
    ColourRGBA diffuseProduct;
    ColourRGBA specularProduct;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    ColourRGBA ambient255;
    ColourRGBA diffuse255;
    ColourRGBA specular255;
    float inverseRangeEnd = 0.0f;
    float coneCosine = 0.0f;
};
// A colour on the 0..255 scale packed as 0xAARRGGBB: each channel truncated toward zero and
// limited to 0..255 (NaN gives 0).
uint32_t PackColour255(const ColourRGBA &c);

// Adds one prepared light's diffuse term at point p with unit normal n (both in the record's
// space) to the accumulator, on the 0..255 scale.
void AddDiffuseLight(ColourRGBA &acc, const LightWorkRecord &record, const Vec3 &p, const Vec3 &n);
// Adds one light's specular term seen from the eye.
void AddSpecularLight(ColourRGBA &acc, const LightWorkRecord &record, const Vec3 &eye, const Vec3 &p,
                      const Vec3 &n);

static_assert(sizeof(ViewSpaceVertex) == 16 && sizeof(ProjectedVertex) == 16 && sizeof(FaceNormal) == 16 &&
              sizeof(LightingNormal) == 16 && sizeof(LightWorkRecord) == 136);

// A time pair: the start of the running step and the seconds accumulated across calls.
struct PipelineTiming {
    double start = 0.0;
    double total = 0.0;
};

// Which form of the heavy steps a call uses, from the processor feature word read once per call:
// SSE, then 3DNow!, then CMOV, else the portable form.
enum class PipelinePath : uint8_t { Portable, P6, K6, Sse };
PipelinePath ChoosePipelinePath(uint32_t features);

// The flag word the processor forms share: which per-mesh set-up they already made. Cleared by
// every path's set-up at the start of a mesh.
extern uint32_t TransformCacheFlags;

class CGeometryPipeline;

// The steps a processor path may replace. A path whose entry is null uses the portable step.
// Processor forms receive the draw flags by reference and may set PIPE_FACES_DONE and
// PIPE_PROJECTION_DONE.
struct PipelinePathForms {
    void (*setup)(CGeometryPipeline &) = nullptr;
    void (*transformRigid)(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &,
                           uint32_t &) = nullptr;
    void (*transformRigidDeformed)(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &,
                                   uint32_t &) = nullptr;
    void (*transformPerFrame)(CGeometryPipeline &, CCameraView &, std::list<CNamedFrame> &,
                              const CMeshGeometry &, uint32_t &) = nullptr;
    void (*cullFaces)(CGeometryPipeline &, CCameraView &, CFrame3D &, const CMeshGeometry &) = nullptr;
    void (*cullFacesUnclipped)(CGeometryPipeline &, CCameraView &, CFrame3D &,
                               const CMeshGeometry &) = nullptr;
    void (*cullFacesViewSpace)(CGeometryPipeline &, CCameraView &, CFrame3D &,
                               const CMeshGeometry &) = nullptr;
    void (*cullFacesViewSpaceUnclipped)(CGeometryPipeline &, CCameraView &, CFrame3D &,
                                        const CMeshGeometry &) = nullptr;
    void (*projectPerspective)(CGeometryPipeline &, const CCameraView &, const CMeshGeometry &) = nullptr;
    void (*projectPerspectiveDeformed)(CGeometryPipeline &, const CCameraView &,
                                       const CMeshGeometry &) = nullptr;
    void (*computeVertexNormals)(CGeometryPipeline &, const CMeshGeometry &) = nullptr;
};
// One entry per PipelinePath; the portable entry stays empty. The processor paths fill theirs.
extern PipelinePathForms gPipelinePathForms[4];

class CGeometryPipeline {
public:
    // Arrays at the given capacities (colour capacity = vertex capacity), stage 1 in mode 0, stage
    // 2 without coordinates, colour and fog modes unset.
    CGeometryPipeline(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t lightCapacity);
    CGeometryPipeline(const CGeometryPipeline &) = delete;
    CGeometryPipeline &operator=(const CGeometryPipeline &) = delete;

    // Replaces the groups whose capacity changed, zeroed; a light capacity of 0 keeps the records.
    void Resize(uint32_t vertexCapacity, uint32_t faceCapacity, uint32_t colourCapacity,
                uint32_t lightCapacity);
    // Grows the capacities in steps of 2048 strictly above a count that does not fit.
    void ReserveForMesh(const CMeshGeometry &mesh);

    // The whole transform of one mesh; returns the final face codes. The caller then reads
    // clipAnd (rejected when it has a bit of 0x3F) and clipOr.
    const uint8_t *TransformMesh(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                 uint32_t flags);
    // A mesh whose consecutive vertex runs (the mesh's per-frame run lengths) belong to the named
    // frames of the list, in order.
    const uint8_t *TransformMeshPerFrame(CCameraView &view, std::list<CNamedFrame> &frames,
                                         const CMeshGeometry &mesh, uint32_t flags);
    const uint8_t *TransformMeshPerFrame(CCameraView &view, CMeshFrameList &list, const CMeshGeometry &mesh,
                                         uint32_t flags) {
        return TransformMeshPerFrame(view, list.frames, mesh, flags);
    }
    const uint8_t *TransformMeshPerFrame(CCameraView &view, CBoneFrameList &list, const CMeshGeometry &mesh,
                                         uint32_t flags) {
        return TransformMeshPerFrame(view, list.frames, mesh, flags);
    }

    // Vertex steps (portable forms).
    void TransformVertices(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t &flags);
    void TransformVerticesTwoFrames(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                    uint32_t &flags);
    void TransformVerticesPerFrame(CCameraView &view, std::list<CNamedFrame> &frames,
                                   const CMeshGeometry &mesh, uint32_t &flags);
    // True when the box, placed by t, is hidden: off the viewport or behind the z pyramid.
    bool OcclusionCullMesh(const CCameraView &view, const CFrameTransform &t, const CBoundingBox &box);
    // The clip code of one view-space vertex by the view's projection kind; a coordinate that is
    // not finite codes CLIP_NEAR, so the vertex is never projected.
    static uint8_t CodeVertex(const CCameraView &view, const ViewSpaceVertex &v);

    // Face steps: the rigid forms test against the eye (or view direction) in object space, the
    // view-space forms against view-space positions.
    void CullFaces(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesParallel(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesParallelUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesPointView(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesPointViewUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesViewSpace(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesViewSpaceUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesViewSpaceParallel(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);
    void CullFacesViewSpaceParallelUnclipped(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh);

    // Projection steps: every vertex used and not nearer than the near plane.
    void ProjectPerspective(const CCameraView &view, const CMeshGeometry &mesh);
    void ProjectParallel(const CCameraView &view, const CMeshGeometry &mesh);
    void ProjectPointView(const CCameraView &view, const CMeshGeometry &mesh);

    // Applies the face-enable mask, if any, for this call only and returns the final codes.
    const uint8_t *FinishFaceCodes(const CMeshGeometry &mesh);

    // Lighting, colours and fog.
    void AddLight(GLightDesc *light);
    void ClearLights();
    void PrepareLights(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);
    uint32_t *ComputeSpecular(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);
    uint32_t *ComputeDiffuse(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);
    uint32_t StoredColourFlag(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);
    uint32_t ComputeFog(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);
    void EndMesh();
    // Per-slot normals of a deformed mesh from the view-space face normals.
    void ComputeVertexNormals(const CMeshGeometry &mesh);

    // Texture coordinates of both stages; returns PIPE_STAGE1 and PIPE_STAGE2 for the stages
    // that end with coordinates.
    uint32_t GenerateTexCoords(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t flags);

    // The path chosen at the start of the current call.
    PipelinePath Path() const { return path_; }

    // Timing pairs, in this order.
    enum TimingSlot {
        kTimeBoxTest,
        kTimeVertices,
        kTimeFaces,
        kTimeProjection,
        kTimeOcclusion,
        kTimeNormals,
        kTimeSpecular,
        kTimeDiffuse,
        kTimeFog,
        kTimeTexCoords,
        kTimeSlotCount
    };

    AlignedArray<ViewSpaceVertex> viewVertices;
    AlignedArray<ProjectedVertex> projectedVertices;
    AlignedArray<uint8_t> vertexCodes;
    AlignedArray<uint8_t> faceCodes;
    AlignedArray<uint8_t> maskedFaceCodes;
    const uint8_t *finalFaceCodes = nullptr;
    AlignedArray<FaceNormal> faceNormals;
    Vec3 eye;
    Vec3 viewDirection;
    AlignedArray<LightingNormal> lightingNormals;
    std::vector<CModelMaterial *> materials; // one per face group, null when the group has none
    std::vector<GLightDesc *> lights;
    AlignedArray<LightWorkRecord> lightRecords; // capacity = light capacity
    uint32_t lightRecordCount = 0;
    AlignedArray<uint32_t> diffuseColours;
    uint32_t *diffusePointer = nullptr;
    AlignedArray<uint32_t> specularColours;
    uint32_t *specularPointer = nullptr;
    uint32_t texMode[2] = {TEXGEN_SOURCE, TEXGEN_NONE};
    const Vec2 *texSource[2] = {nullptr, nullptr};
    Vec2 texOffset[2];
    Vec2 texScale[2];
    AlignedArray<Vec2> texCoords[2];
    const Vec2 *stageCoords[2] = {nullptr, nullptr};
    uint32_t colourMode = kPipeModeUnset;
    uint32_t fogMode = kPipeModeUnset;
    uint32_t clipOr = 0;
    uint32_t clipAnd = 0;
    CZPyramid *zPyramid = nullptr;
    const uint8_t *faceEnableMask = nullptr;
    uint32_t faceCapacity = 0;
    uint32_t vertexCapacity = 0;
    uint32_t lightCapacity = 0;
    uint32_t colourCapacity = 0;
    // Fog: no fog at 1/z of A and above, total below B, K the ramp's scale.
    float fogA = 0.0f;
    float fogB = 0.0f;
    float fogK = 0.0f;
    PipelineTiming timings[kTimeSlotCount];
    uint32_t projectedCount = 0;
    uint32_t meshesSubmitted = 0;
    uint32_t meshesPassed = 0;
    CSoftRasterizer *rasterizer = nullptr;
    CSoftDrawOptions *drawOptions = nullptr;

    // The software back-end (meshdraw/software/). Every draw runs between the rasteriser's
    // BeginDraw and EndDraw.
    // One mesh through transform, binding, texture coordinates, lighting and fog, then its
    // variant; the end-of-mesh reset always runs. Only the caller's bits 0xFFF00000 count.
    void RenderMeshSoftware(CCameraView &view, CFrame3D &frame, const CModelMesh &mesh, uint32_t flags,
                            int32_t level);
    // The variant of flags & 0x60EFF alone, for callers that ran the earlier steps.
    void DrawSoftware(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags);
    // One material per face group then a null entry; MAT_SNAPSHOT materials are bound as copies
    // kept in materialSnapshots.
    void BindMaterials(const CModelMesh &mesh, uint32_t flags);
    // Draws the translucent store far to near; the store is kept.
    void FlushTranslucentSoftware();

    // The 3D device back-end (meshdraw/direct3d/), through the scene's batch and render-state
    // record: each face group set up by its material, drawn faces batched, translucent ones set
    // aside. Nothing without both.
    void DrawDirect3D(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags, int32_t level);
    // The set-aside faces far to near through the batch; the store is kept.
    void FlushTranslucentD3D();
    CD3DTriangleBatch *batch = nullptr;
    CD3DRenderState *renderState = nullptr;
    // The name of the member the last DrawDirect3D ran, for the tools' logs.
    const char *d3dVariant = nullptr;
    // The twelve device variants, one per attribute set; DrawD3DDefault serves every other key.
    void DrawD3DDefault(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex1(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex2(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DDiffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex1Diffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex2Diffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex1Specular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex2Specular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex1DiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawD3DTex2DiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);

    void DrawUntextured(CCameraView &view, const CMeshGeometry &mesh);
    void DrawUntexturedDiffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawUntexturedSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawUntexturedDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawSingleTexture(CCameraView &view, const CMeshGeometry &mesh);
    void DrawSingleTextureDiffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawSingleTextureSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawSingleTextureDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawTwoStage(CCameraView &view, const CMeshGeometry &mesh);
    void DrawTwoStageDiffuse(CCameraView &view, const CMeshGeometry &mesh);
    void DrawTwoStageSpecular(CCameraView &view, const CMeshGeometry &mesh);
    void DrawTwoStageDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh);

    // Flat drawing for the projected shadows: every face not culled as screen positions and 1/z
    // only, in the rasteriser's current mode; faces crossing the near or far plane are cut there
    // and the cut points projected as the view's kind projects (perspective, parallel, toward the
    // view's centre point). Counts facesConsidered and facesDrawn.
    void DrawFlatPerspective(CCameraView &view, const CMeshGeometry &mesh);
    void DrawFlatParallel(CCameraView &view, const CMeshGeometry &mesh);
    void DrawFlatPointProjected(CCameraView &view, const CMeshGeometry &mesh);
    // The flat member for flags & 0x60EFF: 0, PIPE_VIEW_PARALLEL or PIPE_VIEW_POINT; any other
    // value draws nothing.
    void DrawFlat(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags);

    // Near and far clipping of the face under the cursors, emitted and drawn; no cursor moves.
    void ClipUntextured(const CCameraView &view);
    void ClipUntexturedDiffuse(const CCameraView &view);
    void ClipUntexturedSpecular(const CCameraView &view);
    void ClipUntexturedDiffuseSpecular(const CCameraView &view);
    void ClipSingleTexture(const CCameraView &view);
    void ClipSingleTextureDiffuse(const CCameraView &view);
    void ClipSingleTextureSpecular(const CCameraView &view);
    void ClipSingleTextureDiffuseSpecular(const CCameraView &view);
    void ClipTwoStage(const CCameraView &view);
    void ClipTwoStageDiffuse(const CCameraView &view);
    void ClipTwoStageSpecular(const CCameraView &view);
    void ClipTwoStageDiffuseSpecular(const CCameraView &view);

    // The face under the cursors, crossing the near or far plane, clipped at one plane (the near
    // one when the face code has CLIP_NEAR) and appended to the translucent store. A face that
    // leaves fewer than three vertices, or has a corner that is not finite, stores nothing.
    void ClipDeferredPlain(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredSpecular(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredTex1(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredDiffuseTex1(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredSpecularTex1(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredTex2(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredDiffuseTex2(const CCameraView &view, CModelMaterial *material, const void *tag);
    void ClipDeferredSpecularTex2(const CCameraView &view, CModelMaterial *material, const void *tag);
    // The same for the attribute sets 1, 3, 7 and 15 (meshdraw/direct3d/).
    void DeferClippedFaceDiffuse(const CCameraView &view, CModelMaterial *material, const void *tag);
    void DeferClippedFaceDiffuseSpecular(const CCameraView &view, CModelMaterial *material, const void *tag);
    void DeferClippedFaceTex1DiffuseSpecular(const CCameraView &view, CModelMaterial *material,
                                             const void *tag);
    void DeferClippedFaceTex2DiffuseSpecular(const CCameraView &view, CModelMaterial *material,
                                             const void *tag);

    std::list<CModelMaterial> materialSnapshots; // emptied by the scene renderer per object pass
    std::vector<CDeferredVertex> deferredVertices;
    std::vector<CDeferredTriangle> deferredTriangles;
    std::vector<CDeferredTriangle *> sortList;
    // The face loop's cursors: index triple, colour-index triple, face code.
    const uint16_t *positionCursor = nullptr;
    const uint16_t *colourCursor = nullptr;
    const uint8_t *faceCodeCursor = nullptr;
    int32_t textureLevel = 0;
    uint32_t facesConsidered = 0;
    uint32_t facesDrawn = 0;
    double lightingTime = 0.0;
    double lightingStart = 0.0;
    double drawTime = 0.0;
    double drawStart = 0.0;

private:
    void StartTiming(TimingSlot slot);
    void StopTiming(TimingSlot slot);
    const PipelinePathForms &Forms() const;
    void RunFaceStep(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh, uint32_t selector);
    void RunProjection(const CCameraView &view, const CMeshGeometry &mesh, uint32_t flags, bool perFrame);
    void RunVertexNormals(const CMeshGeometry &mesh);
    uint32_t TransformRun(const CCameraView &view, const CFrameTransform &t, const CMeshGeometry &mesh,
                          uint32_t first, uint32_t count);
    Vec3 EyeInObjectSpace(CCameraView &view, CFrame3D &frame);
    template <bool Unclipped, class Visible> void CullWith(const CMeshGeometry &mesh, Visible visible);
    template <class Place> void ProjectWith(const CCameraView &view, const CMeshGeometry &mesh, Place place);

    PipelinePath path_ = PipelinePath::Portable;
};
