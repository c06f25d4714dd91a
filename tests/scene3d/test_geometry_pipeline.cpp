// The transform of one mesh: box rejection, vertex codes, face codes, projection, capacities and
// the face-enable mask, on the portable form.
#include "framework/clock.h"
#include "pipeline_test_mesh.h"
#include "scene3d/geometry_pipeline.h"
#include "scene3d/z_pyramid.h"
#include "support/forced_features.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pipeline_test;

namespace {

// Runs the transform on the portable path with a camera view and one object placed 10 units in
// front of it. Tests move the object with Place and then read the pipeline's public arrays and
// counters.
class GeometryPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpView(view);
        object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10));
    }
    void Place(const Vec3 &p) { object.SetPosition(CFrame3D::WorldFrame(), p); }

    // Declared ahead of pipe, so it is built first and destroyed last: the empty feature word is
    // already in force while the pipeline is constructed.
    ForcedFeatures portable{0};
    CCameraView view;
    CFrame3D object;
    CGeometryPipeline pipe{2048, 2048, 0};
};

TEST_F(GeometryPipelineTest, CubeInsideTheViewIsUnclippedWithTwoFacesDrawn) {
    const CMeshGeometry cube = MakeCube();
    const uint32_t submitted = pipe.meshesSubmitted, passed = pipe.meshesPassed,
                   projected = pipe.projectedCount;
    // The returned codes are the pipeline's own faceCodes array, so a later call can overwrite
    // them. Tests that need them longer take a copy.
    const uint8_t *codes = pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    EXPECT_EQ(pipe.clipAnd, 0u);
    EXPECT_EQ(pipe.clipOr, 0u);
    int drawn = 0, culled = 0;
    for (uint32_t f = 0; f < cube.faceCount; ++f) {
        if (codes[f] == 0)
            ++drawn;
        else if (codes[f] == CLIP_CULLED)
            ++culled;
    }
    // The eye looks straight at the cube, so just the near side's two triangles face it; the other
    // ten are culled as facing away.
    EXPECT_EQ(drawn, 2);
    EXPECT_EQ(culled, 10);
    const float a = view.depthA, b = view.depthB;
    for (uint32_t i = 0; i < 8; ++i) {
        const Vec3 &p = cube.positions[i];
        // The four far corners belong to no drawn face. They get code 0, without CLIP_USED, and
        // are not projected.
        if (p.z > 0.0f) {
            EXPECT_EQ(pipe.vertexCodes[i], 0) << i;
            continue;
        }
        EXPECT_EQ(pipe.vertexCodes[i], CLIP_USED) << i;
        const ProjectedVertex &s = pipe.projectedVertices[i];
        // The near side lies at view depth 10 - 1 = 9. With the screen centre at (400, 300) and a
        // scale of 400, an x of 1 lands at 400 + 400 / 9, about 444.4.
        EXPECT_NEAR(s.sx, 400.0f + p.x * 400.0f / 9.0f, 1e-4);
        EXPECT_NEAR(s.sy, 300.0f + p.y * 400.0f / 9.0f, 1e-4);
        EXPECT_NEAR(s.depth, a - b / 9.0f, 1e-4);
        EXPECT_NEAR(s.w, 1.0f / 9.0f, 1e-4);
    }
    EXPECT_EQ(pipe.meshesSubmitted, submitted + 1);
    EXPECT_EQ(pipe.meshesPassed, passed + 1);
    // Four and not eight, because the count covers the used corners of the near side alone.
    EXPECT_EQ(pipe.projectedCount, projected + 4);
}

TEST_F(GeometryPipelineTest, VerticesBeforeTheNearPlaneAreNotProjected) {
    const CMeshGeometry cube = MakeCube();
    // Puts the near side at depth 0.5, before the near plane at 1, and the far side at 2.5.
    Place(Vec3(0, 0, 1.5f));
    // A marker no projection here would give, so an untouched slot can be told from a written one.
    for (ProjectedVertex &v : pipe.projectedVertices)
        v.sx = -12345.0f;
    const uint32_t projected = pipe.projectedCount;
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    for (uint32_t i = 0; i < 8; ++i) {
        if (cube.positions[i].z < 0.0f) {
            EXPECT_TRUE(pipe.vertexCodes[i] & CLIP_NEAR) << i;
            EXPECT_EQ(pipe.projectedVertices[i].sx, -12345.0f) << i;
        }
    }
    // Nothing is projected at all: the near corners lie before the near plane, and the far ones
    // belong to no face turned toward the eye.
    EXPECT_EQ(pipe.projectedCount, projected + 0);
}

TEST_F(GeometryPipelineTest, BoxOutsideOnePlaneRejectsWithoutTouchingCodes) {
    const CMeshGeometry cube = MakeCube();
    Place(Vec3(5000, 0, 10));
    // Fills both code arrays with a pattern, so that any write made after the box was rejected
    // would show.
    std::memset(pipe.faceCodes.Data(), 0xAA, pipe.faceCodes.Size());
    std::memset(pipe.vertexCodes.Data(), 0xAA, pipe.vertexCodes.Size());
    const uint32_t submitted = pipe.meshesSubmitted, passed = pipe.meshesPassed;
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    // The value 63 marks a rejected box. The mesh still counts as submitted, but not as passed.
    EXPECT_EQ(pipe.clipAnd, 63u);
    EXPECT_TRUE(pipe.clipOr & CLIP_CULLED);
    for (uint32_t f = 0; f < cube.faceCount; ++f)
        EXPECT_EQ(pipe.faceCodes[f], 0xAA);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(pipe.vertexCodes[i], 0xAA);
    EXPECT_EQ(pipe.meshesSubmitted, submitted + 1);
    EXPECT_EQ(pipe.meshesPassed, passed);
}

// Capacity grows when the count exceeds it, and then to the next multiple of 2048 above the count.
// So 2048 vertices fit the starting capacity, 2049 raise it to 4096, and 4096 raise it to 6144 and
// not to 4096.
TEST_F(GeometryPipelineTest, CapacitiesGrowInStepsOf2048StrictlyAboveTheCount) {
    struct Case {
        uint32_t vertices;
        uint32_t expected;
    };
    for (const Case c : {Case{2048, 2048}, Case{2049, 4096}, Case{4096, 6144}}) {
        CGeometryPipeline p(2048, 2048, 0);
        // A grid of c.vertices points in rows of 3, two triangles per cell.
        std::vector<Vec3> points;
        for (uint32_t i = 0; i < c.vertices; ++i)
            points.push_back(Vec3(float(i % 3) * 0.01f, float(i / 3) * 0.01f, 0.0f));
        std::vector<std::array<uint16_t, 3>> faces;
        // Takes whole rows only, so the indices stay in range when the count is no multiple of 3.
        // With 2048 points there are 682 rows and two spare points; the last row gives a = 2041
        // and d = 2044.
        for (uint32_t row = 0; row + 1 < c.vertices / 3; ++row)
            for (uint32_t col = 0; col < 2; ++col) {
                const uint16_t a = uint16_t(row * 3 + col), b = uint16_t(a + 1), d = uint16_t(a + 3);
                faces.push_back({a, b, d});
            }
        const CMeshGeometry grid = MakeMesh(points, faces);
        p.TransformMesh(view, object, grid, PIPE_TRANSFORM);
        EXPECT_EQ(p.vertexCapacity, c.expected) << c.vertices;
        EXPECT_EQ(p.colourCapacity, c.expected) << c.vertices;
        EXPECT_GE(p.viewVertices.Size(), c.vertices);
    }
    CGeometryPipeline p(2048, 2048, 0);
    // A mesh with counts but no arrays is enough here, because ReserveForMesh is tested on the
    // counts alone. Vertices and faces grow separately: 4096 vertices give 6144, while 2049 faces
    // give 4096.
    CMeshGeometry counts;
    counts.vertexCount = 4096;
    counts.faceCount = 2049;
    p.ReserveForMesh(counts);
    EXPECT_EQ(p.vertexCapacity, 6144u);
    EXPECT_EQ(p.faceCapacity, 4096u);
    EXPECT_EQ(p.faceNormals.Size(), 4096u);
    // Texture coordinates are held per face corner and not per vertex, hence three for each face
    // of capacity.
    EXPECT_EQ(p.texCoords[0].Size(), 3u * 4096u);
}

// One triangle in view space (the object frame at the camera), turned toward the eye.
struct TriangleCase {
    const char *name;
    Vec3 p[3];
    // The expected code after masking with CLIP_CULLED and CLIP_PLANES; other bits are not
    // compared.
    uint8_t faceCode;
};

class TriangleCodes : public GeometryPipelineTest, public ::testing::WithParamInterface<TriangleCase> {};

TEST_P(TriangleCodes, FaceCodeIsTheUnionOfItsVertexPlanesOrCulled) {
    const TriangleCase &c = GetParam();
    // With the object at the origin, mesh coordinates are also view coordinates, so the points in
    // the table can be read directly against the planes.
    Place(Vec3(0, 0, 0));
    // A second face inside the view keeps the box straddling the view's planes.
    std::vector<Vec3> p(c.p, c.p + 3);
    for (const Vec3 &q : {Vec3(0, 0, 10), Vec3(1, 0, 10), Vec3(0, 1, 10)})
        p.push_back(q);
    // FacingOrigin picks the winding that turns each face toward the eye, so that a culled result
    // comes from the clip planes and not from a face turned away.
    const CMeshGeometry mesh = MakeMesh(p, {FacingOrigin(p, {0, 1, 2}), FacingOrigin(p, {3, 4, 5})});
    const uint8_t *codes = pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_EQ(codes[0] & (CLIP_CULLED | CLIP_PLANES), c.faceCode);
}

// A face is culled when all its vertices lie outside one common plane, as in AllLeft. In
// LeftRightInside the vertices leave by different planes, so the face stays and its code joins
// both bits, 0x01 and 0x04. A vertex exactly at depth 1 counts as inside the near plane, while one
// at 1001 is beyond the far plane.
INSTANTIATE_TEST_SUITE_P(
    Faces, TriangleCodes,
    ::testing::Values(TriangleCase{"AllLeft", {{-100, 0, 10}, {-90, 0, 10}, {-95, 5, 10}}, CLIP_CULLED},
                      TriangleCase{"LeftRightInside", {{-100, 0, 10}, {100, 0, 10}, {0, 1, 10}}, 0x05},
                      TriangleCase{"OnNearPlane", {{0, 0, 1}, {0.5f, 0, 1}, {0, 0.5f, 1}}, 0},
                      TriangleCase{"OneBeyondFar", {{0, 0, 10}, {1, 0, 10}, {0, 1, 1001}}, CLIP_FAR}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GeometryPipelineTest, NearPlaneVertexIsProjectedAndFarVertexStillProjectedWhenUsed) {
    Place(Vec3(0, 0, 0));
    std::vector<Vec3> p = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1001}};
    const CMeshGeometry mesh = MakeMesh(p, {FacingOrigin(p, {0, 1, 2})});
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    EXPECT_FALSE(pipe.vertexCodes[0] & CLIP_NEAR);
    EXPECT_EQ(pipe.vertexCodes[2] & CLIP_FAR, CLIP_FAR);
    // Being beyond the far plane does not stop projection, unlike lying before the near plane: the
    // third vertex still gets w = 1 / 1001.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pipe.projectedVertices[i].w, 1.0f / p[i].z, 1e-7) << i;
}

TEST_F(GeometryPipelineTest, FaceEnableMaskCullsForOneCallOnly) {
    const CMeshGeometry cube = MakeCube();
    const uint8_t *plain = pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    // Copied because the next call writes its codes into the same array.
    std::vector<uint8_t> expected(plain, plain + cube.faceCount);
    // A zero entry disables its face, so this mask culls the whole cube.
    std::vector<uint8_t> mask(cube.faceCount, 0);
    pipe.faceEnableMask = mask.data();
    const uint8_t *masked = pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    for (uint32_t f = 0; f < cube.faceCount; ++f)
        EXPECT_EQ(masked[f], CLIP_CULLED);
    // The call drops the mask pointer itself. A caller has to set it again for each mesh, and the
    // third call matches the first.
    EXPECT_EQ(pipe.faceEnableMask, nullptr);
    const uint8_t *again = pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    EXPECT_EQ(std::vector<uint8_t>(again, again + cube.faceCount), expected);
}

TEST_F(GeometryPipelineTest, WithoutTransformOnlyTheFaceCodesArePublished) {
    const CMeshGeometry cube = MakeCube();
    // With no transform flag the call returns the array as it stands, so the pattern from here
    // must still be there.
    std::memset(pipe.faceCodes.Data(), 0x11, pipe.faceCodes.Size());
    const uint8_t *codes = pipe.TransformMesh(view, object, cube, 0);
    EXPECT_EQ(codes, pipe.faceCodes.Data());
    EXPECT_EQ(codes[0], 0x11);
}

TEST_F(GeometryPipelineTest, TwoFrameMeshWithSelectorsZeroEqualsTheRigidMesh) {
    CMeshGeometry cube = MakeCube();
    CFrame3D parent;
    parent.SetPosition(CFrame3D::WorldFrame(), Vec3(3, 0, 0));
    // Gives the object a parent at x = 3, the second frame that the vertex selectors can choose.
    object.SetParent(&parent, 1);
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    // Saved because the two-frame call below writes to the same view vertices.
    std::vector<ViewSpaceVertex> rigid(pipe.viewVertices.begin(), pipe.viewVertices.begin() + 8);
    for (int i = 0; i < 8; ++i)
        cube.vertexBones.PushBack(0);
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM | PIPE_TWO_FRAMES);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pipe.viewVertices[i].x, rigid[i].x);
        EXPECT_EQ(pipe.viewVertices[i].y, rigid[i].y);
        EXPECT_EQ(pipe.viewVertices[i].z, rigid[i].z);
    }
    // A selector with bit 0 set takes the parent's placement.
    cube.vertexBones[0] = 1;
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM | PIPE_TWO_FRAMES);
    // Vertex 0 now follows the parent alone: x moves by 3, and z lacks the 10 of the object's own
    // placement.
    EXPECT_NEAR(pipe.viewVertices[0].x, cube.positions[0].x + 3.0f, 1e-5);
    EXPECT_NEAR(pipe.viewVertices[0].z, cube.positions[0].z, 1e-5);
    // The parent is a local and dies before the fixture's object does, so the object must be
    // detached from it first.
    object.SetParent(CFrame3D::WorldFrame(), 1);
}

TEST_F(GeometryPipelineTest, PerFrameRunsTransformEveryVertexOnceByItsOwnFrame) {
    std::vector<Vec3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(Vec3(float(i), 0.0f, 0.0f));
    std::vector<std::array<uint16_t, 3>> faces = {{0, 1, 2}, {3, 4, 5}, {5, 6, 7}};
    CMeshGeometry mesh = MakeMesh(p, faces);
    // Consecutive runs of vertices, one for each frame: 0 to 2 use the first frame, none use the
    // second, and 3 to 7 use the third. The empty run must still move on to the next frame.
    for (uint16_t n : {3, 0, 5})
        mesh.boneVertexCounts.PushBack(n);
    CMeshFrameList list;
    for (int k = 0; k < 3; ++k) {
        list.frames.emplace_back();
        list.frames.back().frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, float(k) * 100.0f, 20.0f));
    }
    // A marker outside the expected x values 0 to 7, so a vertex that was skipped would show.
    for (ViewSpaceVertex &v : pipe.viewVertices)
        v.x = -1.0f;
    pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pipe.viewVertices[i].x, float(i)) << i;
        // The frames sit at y = 0, 100 and 200. A value of 100 would mean that the empty run had
        // been given vertices.
        EXPECT_EQ(pipe.viewVertices[i].y, i < 3 ? 0.0f : 200.0f) << i;
        EXPECT_EQ(pipe.viewVertices[i].z, 20.0f) << i;
    }
}

TEST_F(GeometryPipelineTest, OcclusionTestCullsABoxWhollyOffTheViewportWithoutThePyramid) {
    const CMeshGeometry cube = MakeCube();
    CFrameTransform t;
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(-200, 0, 10));
    t.Set(&view.frame, &object, 7);
    // No pyramid is set: the answer comes from the viewport alone.
    EXPECT_TRUE(pipe.OcclusionCullMesh(view, t, cube.box));
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 1.5f));
    t.Set(&view.frame, &object, 7);
    // At 1.5 the box reaches before the near plane, and it must then be kept.
    EXPECT_FALSE(pipe.OcclusionCullMesh(view, t, cube.box));
}

TEST_F(GeometryPipelineTest, OcclusionTestRejectsABoxBehindTheBackgroundOnRequestOnly) {
    const CMeshGeometry cube = MakeCube();
    CZPyramid z;
    z.Init(16);
    z.SetScreenScale(800.0f, 600.0f);
    pipe.zPyramid = &z;
    struct Case {
        // Stored as a reciprocal, so larger means nearer. 0x7FFF is a depth of about 1, in front
        // of the cube's near side at 9 (about 3640), and hides it; 100 is a depth of about 328,
        // behind the cube, and does not.
        uint16_t background; // 32768 / z of the background everywhere
        uint32_t flags;
        bool rejected;
    };
    // The first case is the one rejected. The next two keep the same near background but leave the
    // occlusion flag out or add PIPE_DEFORMED, and either is enough to skip the test.
    for (const Case c :
         {Case{0x7FFF, PIPE_TRANSFORM | PIPE_OCCLUSION_TEST, true}, Case{0x7FFF, PIPE_TRANSFORM, false},
          Case{0x7FFF, PIPE_TRANSFORM | PIPE_OCCLUSION_TEST | PIPE_DEFORMED, false},
          Case{100, PIPE_TRANSFORM | PIPE_OCCLUSION_TEST, false}}) {
        for (uint32_t i = 0; i < 16 * 16; ++i)
            z.Level0()[i] = c.background;
        // Has to follow each refill of level 0, so that the pyramid matches the new background
        // before the mesh is tested.
        z.BuildMMX();
        const uint32_t passed = pipe.meshesPassed;
        pipe.TransformMesh(view, object, cube, c.flags);
        EXPECT_EQ(pipe.clipAnd == 63u, c.rejected) << c.background << " " << std::hex << c.flags;
        EXPECT_EQ(pipe.meshesPassed, passed + (c.rejected ? 0 : 1));
    }
    // A box reaching before the near plane is never culled by the pyramid.
    Place(Vec3(0, 0, 1.5f));
    pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM | PIPE_OCCLUSION_TEST);
    EXPECT_NE(pipe.clipAnd, 63u);
}

TEST_F(GeometryPipelineTest, TimingPairsAndCountersOnlyGrow) {
    const CMeshGeometry cube = MakeCube();
    for (int i = 0; i < 3; ++i)
        pipe.TransformMesh(view, object, cube, PIPE_TRANSFORM);
    // Elapsed time cannot be predicted, so the totals are just checked for not being negative.
    EXPECT_GE(pipe.timings[CGeometryPipeline::kTimeVertices].total, 0.0);
    EXPECT_GE(pipe.timings[CGeometryPipeline::kTimeFaces].total, 0.0);
    // Three calls with four projected corners each, counted from zero in a fresh pipeline.
    EXPECT_EQ(pipe.projectedCount, 12u);
    EXPECT_EQ(pipe.meshesSubmitted, 3u);
}

// The order of preference shows where several bits are set: SSE wins over 3DNow, and 3DNow over
// Cmov. An empty word gives the portable path.
TEST(GeometryPipelinePath, FeatureWordChoosesSseThen3DNowThenCmov) {
    EXPECT_EQ(ChoosePipelinePath(0), PipelinePath::Portable);
    EXPECT_EQ(ChoosePipelinePath(kCpuCmov | kCpuMmx), PipelinePath::P6);
    EXPECT_EQ(ChoosePipelinePath(kCpu3DNow | kCpuCmov), PipelinePath::K6);
    EXPECT_EQ(ChoosePipelinePath(kCpuSse | kCpu3DNow | kCpuCmov), PipelinePath::Sse);
}

TEST(GeometryPipelinePath, EveryFeatureWordGivesThePortableResultsUntilAFormIsRegistered) {
    const CMeshGeometry cube = MakeCube();
    CCameraView view;
    SetUpView(view);
    CFrame3D object;
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0.5f, -0.25f, 6));
    std::vector<uint8_t> reference;
    std::vector<float> referenceSx;
    // The processor forms taken out for this test, so that every path runs the portable steps.
    PipelinePathForms saved[4];
    // The table of forms is global, so its entries are saved before being blanked. With blank
    // entries each path falls back to the portable steps.
    for (int k = 0; k < 4; ++k) {
        saved[k] = gPipelinePathForms[k];
        gPipelinePathForms[k] = PipelinePathForms{};
    }
    for (uint32_t word : {0u, uint32_t(kCpuCmov), uint32_t(kCpu3DNow), uint32_t(kCpuSse | kCpuMmxExt)}) {
        // Built before the pipeline in each pass, so that the pipeline is constructed and run
        // under the same feature word.
        ForcedFeatures forced(word);
        CGeometryPipeline p(2048, 2048, 0);
        const uint8_t *codes = p.TransformMesh(view, object, cube, PIPE_TRANSFORM);
        std::vector<uint8_t> got(codes, codes + cube.faceCount);
        std::vector<float> sx;
        // Vertices without CLIP_USED have no projection from this call, so their slots are left
        // out of the comparison.
        for (int i = 0; i < 8; ++i)
            if (p.vertexCodes[i] & CLIP_USED)
                sx.push_back(p.projectedVertices[i].sx);
        // The first word, 0, supplies the portable result against which the other three are
        // compared.
        if (reference.empty()) {
            reference = got;
            referenceSx = sx;
        }
        EXPECT_EQ(got, reference) << word;
        EXPECT_EQ(sx, referenceSx) << word;
    }
    // Puts the forms back for the tests that run later in the same process. The checks in the loop
    // are EXPECT and not ASSERT, so a mismatch does not leave the test before this point.
    for (int k = 0; k < 4; ++k)
        gPipelinePathForms[k] = saved[k];
}

} // namespace
