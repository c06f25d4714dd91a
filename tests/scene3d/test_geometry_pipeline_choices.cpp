// The pipeline's own decisions where its steps leave a case open, and its behaviour on meshes
// with broken numbers.
#include "framework/clock.h"
#include "pipeline_test_mesh.h"
#include "scene3d/geometry_pipeline.h"
#include "scene3d/z_pyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pipeline_test;

namespace {

// Runs small meshes through CGeometryPipeline and reads the outcome from the pipeline's own
// arrays: the face codes, vertex codes and projected vertices that a transform leaves behind. The
// fixture forces the global feature word to zero, so the portable steps serve a test unless it
// registers a form and raises the feature bits itself. View, object frame and pipeline belong to
// the fixture, and a test changes them before its transform call. BrokenNumbers reuses all this
// with NaN and huge coordinates and carries on through the texture, light, colour and fog steps.
class PipelineChoices : public ::testing::Test {
protected:
    // The feature word is shared by the whole process, so it is saved before it is forced and put
    // back in TearDown; otherwise later tests would run on the path chosen here.
    void SetUp() override {
        saved_ = gProcessorFeatures;
        ForceProcessorFeatures(0);
        SetUpView(view);
    }
    void TearDown() override { ForceProcessorFeatures(saved_); }

    // Two triangles at z = 10, the first turned toward the eye and the second away from it.
    static CMeshGeometry FrontAndBack() {
        std::vector<Vec3> p = {{-1, -1, 10}, {1, -1, 10}, {0, 1, 10}, {-1, -1, 12}, {1, -1, 12}, {0, 1, 12}};
        std::array<uint16_t, 3> front = FacingOrigin(p, {0, 1, 2});
        std::array<uint16_t, 3> back = FacingOrigin(p, {3, 4, 5});
        // Swapping two corners reverses the winding. FacingOrigin alone would leave both triangles
        // turned toward the eye.
        std::swap(back[1], back[2]);
        return MakeMesh(p, {front, back});
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CFrame3D object; // at the camera: object space is view space
    CGeometryPipeline pipe{2048, 2048, 0};
};

TEST_F(PipelineChoices, DeformedMeshInAPointViewIsTestedAgainstTheViewOrigin) {
    view.projectionKind = kProjectionEye;
    view.eyeZ = -500.0f;
    const CMeshGeometry mesh = FrontAndBack();
    // A stale pattern in both codes keeps values left from before the call from being taken for
    // its results.
    std::memset(pipe.faceCodes.Data(), 0xAA, 2);
    const uint8_t *codes =
        pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM | PIPE_DEFORMED | PIPE_VIEW_POINT);
    // A kept face may carry other bits, so just the culled bit is tested; a culled face's whole
    // code must be CLIP_CULLED.
    EXPECT_EQ(codes[0] & CLIP_CULLED, 0);
    EXPECT_EQ(codes[1], CLIP_CULLED);
    // The view-space normals were written.
    EXPECT_NE(pipe.faceNormals[0].z, 1.0f);
}

TEST_F(PipelineChoices, PerFrameMeshWithoutTheDeformedBitStillGetsItsFacesTested) {
    CMeshGeometry mesh = FrontAndBack();
    // The one count covers all six vertices and pairs with the one frame in the list.
    mesh.boneVertexCounts.PushBack(6);
    CMeshFrameList list;
    list.frames.emplace_back();
    std::memset(pipe.faceCodes.Data(), 0xAA, 2);
    const uint8_t *codes = pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM);
    // Copied out because the next call writes its codes into the pipeline's buffer again.
    std::vector<uint8_t> plain(codes, codes + 2);
    EXPECT_EQ(plain[0] & CLIP_CULLED, 0);
    EXPECT_EQ(plain[1], CLIP_CULLED);
    codes = pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 2), plain);
}

TEST_F(PipelineChoices, AViewOfKind8IsServedAsKind4) {
    const CMeshGeometry mesh = FrontAndBack();
    view.eyeZ = -500.0f;
    view.eyeX = 30.0f;
    view.projectionKind = kProjectionEye;
    const uint8_t *codes = pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM | PIPE_VIEW_POINT);
    const std::vector<uint8_t> expected(codes, codes + 2);
    const ProjectedVertex first = pipe.projectedVertices[0];
    // Face 0 uses vertices 0 to 2. If it were culled they would not be projected, and comparing
    // vertex 0 below would prove nothing.
    ASSERT_EQ(expected[0] & CLIP_CULLED, 0);

    view.projectionKind = kProjectionEyeFar;
    // Cleared so that the second call has to project these vertices again; results left from the
    // first call would match by themselves.
    for (int i = 0; i < 3; ++i)
        pipe.projectedVertices[i] = ProjectedVertex{};
    codes = pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM | PIPE_VIEW_POINT_FAR);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 2), expected);
    EXPECT_EQ(pipe.projectedVertices[0].sx, first.sx);
    EXPECT_EQ(pipe.projectedVertices[0].sy, first.sy);
}

TEST_F(PipelineChoices, AMeshWithoutFacesSkipsTheFaceStep) {
    std::vector<Vec3> p = {{0, 0, 10}, {1, 0, 10}, {0, 1, 30}};
    const CMeshGeometry mesh = MakeMesh(p, {});
    pipe.faceCodes[0] = 0x33;
    // No face marks a vertex as used, so nothing may be projected and the running count has to
    // stay where it was.
    const uint32_t projected = pipe.projectedCount;
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_EQ(pipe.faceCodes[0], 0x33);
    EXPECT_EQ(pipe.projectedCount, projected);
}

TEST_F(PipelineChoices, APerFrameCallForATwoFrameMeshRejectsIt) {
    CMeshGeometry mesh = FrontAndBack();
    mesh.boneVertexCounts.PushBack(6);
    CMeshFrameList list;
    list.frames.emplace_back();
    // A previous mesh leaves the clip words as they are.
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    // With clipAnd at 0 here, the 63 expected below must have been set by the rejected per-frame
    // call.
    ASSERT_EQ(pipe.clipAnd, 0u);
    pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM | PIPE_TWO_FRAMES);
    EXPECT_EQ(pipe.clipAnd, 63u);
}

// A processor path's registered face step replaces the portable one; the other steps stay
// portable while their entries are empty.
int gRegisteredFaceSteps = 0;
// Counts the call and hands on to the portable step, so the faces are still culled as usual.
void CountingCullFacesUnclipped(CGeometryPipeline &pipe, CCameraView &view, CFrame3D &frame,
                                const CMeshGeometry &mesh) {
    ++gRegisteredFaceSteps;
    pipe.CullFacesUnclipped(view, frame, mesh);
}

TEST_F(PipelineChoices, ARegisteredProcessorFormIsChosenByTheFeatureWord) {
    const CMeshGeometry mesh = FrontAndBack();
    // The table of forms is global as well; the entry is copied here and restored at the end for
    // the tests that follow.
    const PipelinePathForms saved = gPipelinePathForms[int(PipelinePath::P6)];
    // Only the face step registered: the path's own vertex step would do the faces itself.
    gPipelinePathForms[int(PipelinePath::P6)] = PipelinePathForms{};
    gPipelinePathForms[int(PipelinePath::P6)].cullFacesUnclipped = &CountingCullFacesUnclipped;
    gRegisteredFaceSteps = 0;
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_EQ(gRegisteredFaceSteps, 0);
    ForceProcessorFeatures(kCpuCmov);
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_EQ(pipe.Path(), PipelinePath::P6);
    EXPECT_EQ(gRegisteredFaceSteps, 1);
    // Adding kCpuSse moves the choice on to another path, so the P6 entry is no longer called and
    // the count stays at 1.
    ForceProcessorFeatures(kCpuCmov | kCpuSse);
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_EQ(gRegisteredFaceSteps, 1);
    gPipelinePathForms[int(PipelinePath::P6)] = saved;
}

// One run of the suite: where the object stands and which flags are added to the common set.
struct BrokenCase {
    const char *name;
    Vec3 placement;
    uint32_t flags;
};

class BrokenNumbers : public PipelineChoices, public ::testing::WithParamInterface<BrokenCase> {};

// A vertex that is not a number and one at 1e30 go through every step: nothing crashes and no
// vertex that a drawn face uses is projected from a value that is not a number.
TEST_P(BrokenNumbers, EveryStepRunsWithoutProjectingANaN) {
    const BrokenCase &c = GetParam();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> p = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {nan, 0, 0}, {1e30f, 0, 0}, {0, 1e30f, 1e30f}};
    std::vector<std::array<uint16_t, 3>> faces = {{0, 1, 2}, {0, 1, 3}, {3, 4, 5}, {1, 4, 2}, {2, 5, 0}};
    CMeshGeometry mesh = MakeMesh(p, faces);
    // The indices alternate 0, 1, 0, 1, 0, 1, so ordinary vertices (0 to 2) and broken ones (3 to
    // 5) both have each value.
    for (int i = 0; i < 6; ++i)
        mesh.vertexBones.PushBack(uint8_t(i & 1));
    object.SetPosition(CFrame3D::WorldFrame(), c.placement);
    CZPyramid z;
    z.Init(16);
    z.SetScreenScale(800.0f, 600.0f);
    z.BuildMMX();
    pipe.zPyramid = &z;
    CModelMaterial material;
    material.colourA = ColourRGBA(1, 1, 1, 1);
    pipe.materials = {&material};
    GLightDesc lights[3];
    lights[0].flags = LIGHT_POINT | LIGHT_SPECULAR | LIGHT_ATTEN_LINEAR;
    lights[1].flags = LIGHT_SPOT | LIGHT_RANGE;
    lights[2].flags = LIGHT_MESH_DIRECTION;
    for (GLightDesc &l : lights)
        pipe.AddLight(&l);

    uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING | PIPE_OCCLUSION_TEST | c.flags;
    pipe.TransformMesh(view, object, mesh, flags);
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // One masked compare asks for CLIP_USED set and CLIP_NEAR clear. Vertices that fail it
        // have no projection to check.
        if ((pipe.vertexCodes[i] & (CLIP_USED | CLIP_NEAR)) != CLIP_USED)
            continue;
        const ProjectedVertex &v = pipe.projectedVertices[i];
        EXPECT_FALSE(std::isnan(v.sx) || std::isnan(v.sy) || std::isnan(v.depth) || std::isnan(v.w)) << i;
    }
    EXPECT_TRUE(pipe.vertexCodes[3] & CLIP_NEAR);
    // The calls from here on have no expected values: running to the end with these inputs is what
    // they test.
    for (uint32_t mode : {TEXGEN_SPHERE, TEXGEN_PLANAR, TEXGEN_LIGHT_DISC}) {
        pipe.texMode[0] = mode;
        pipe.texScale[0] = Vec2(5, 0);
        pipe.GenerateTexCoords(view, object, mesh, flags);
    }
    pipe.PrepareLights(view, object, mesh, flags);
    pipe.ComputeSpecular(view, object, mesh, flags);
    pipe.ComputeDiffuse(view, object, mesh, flags);
    pipe.fogMode = 1;
    pipe.fogA = 0.5f;
    pipe.fogB = 0.0f;
    // Any w between fogB and fogA now gives a factor far outside a byte: 0.1 x 1e30 = 1e29.
    pipe.fogK = 1e30f;
    pipe.ComputeFog(view, object, mesh, flags);
    pipe.EndMesh();
}

// The last argument turns BrokenCase::name into the test's suffix. GoogleTest needs these suffixes
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Meshes, BrokenNumbers,
    ::testing::Values(BrokenCase{"Rigid", {0, 0, 10}, 0}, BrokenCase{"Deformed", {0, 0, 10}, PIPE_DEFORMED},
                      BrokenCase{"TwoFrames", {0, 0, 10}, PIPE_TWO_FRAMES},
                      BrokenCase{"Parallel", {0, 0, 10}, PIPE_VIEW_PARALLEL},
                      BrokenCase{"DeformedParallel", {0, 0, 10}, PIPE_DEFORMED | PIPE_VIEW_PARALLEL}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
