// The edge decisions each processor form of the pipeline makes on purpose, the cache flags, the
// control word, and the meshes the forms must not read past.
#include "pipeline_paths_fixture.h"
#include "scene3d/pipeline_paths.h"

#include <gtest/gtest.h>

#include <limits>
#include <xmmintrin.h>

using namespace pipeline_paths_test;

namespace {

constexpr uint32_t kPortable = 0, kP6 = 0x808000u, k3DNow = 0x80800000u, kSse = 0x2C08000u;

class PathEdges : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gProcessorFeatures;
        SetUpView(view);
    }
    void TearDown() override {
        ForceProcessorFeatures(saved_);
        gSseStepProbe = nullptr;
    }
    const uint8_t *Transform(uint32_t features, const CMeshGeometry &mesh, uint32_t flags) {
        ForceProcessorFeatures(features);
        return pipe.TransformMesh(view, object, mesh, flags);
    }
    void VertexNormals(uint32_t features, const CMeshGeometry &mesh) {
        const PipelinePath path = ChoosePipelinePath(features);
        if (path == PipelinePath::Portable)
            pipe.ComputeVertexNormals(mesh);
        else
            gPipelinePathForms[int(path)].computeVertexNormals(pipe, mesh);
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CFrame3D object; // at the camera: object space is view space
    CGeometryPipeline pipe{2048, 2048, 0};
};

TEST_F(PathEdges, TheFeatureWordChoosesTheForm) {
    const struct {
        uint32_t word;
        PipelinePath path;
    } cases[] = {{kP6, PipelinePath::P6},
                 {k3DNow, PipelinePath::K6},
                 {kSse, PipelinePath::Sse},
                 {kPortable, PipelinePath::Portable}};
    const CMeshGeometry cube = WithBlocks(MakeCube());
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10));
    for (const auto &c : cases) {
        Transform(c.word, cube, PIPE_TRANSFORM);
        EXPECT_EQ(pipe.Path(), c.path) << std::hex << c.word;
        const PipelinePathForms &forms = gPipelinePathForms[int(c.path)];
        const bool processor = c.path != PipelinePath::Portable;
        for (bool filled : {forms.setup != nullptr, forms.transformRigid != nullptr,
                            forms.transformRigidDeformed != nullptr, forms.transformPerFrame != nullptr,
                            forms.cullFaces != nullptr, forms.cullFacesUnclipped != nullptr,
                            forms.cullFacesViewSpace != nullptr, forms.cullFacesViewSpaceUnclipped != nullptr,
                            forms.projectPerspective != nullptr, forms.projectPerspectiveDeformed != nullptr,
                            forms.computeVertexNormals != nullptr})
            EXPECT_EQ(filled, processor) << std::hex << c.word;
    }
}

// A vertex exactly on the far plane: flagged only by the forms whose far test is inclusive.
TEST_F(PathEdges, AVertexOnTheFarPlaneIsFlaggedOnlyWhereTheFarTestIsInclusive) {
    // The last vertex lies right of the view, so that the box straddles a plane and every vertex
    // is coded.
    std::vector<Vec3> p = {{0, 0, 700}, {-1, -1, 10}, {1, -1, 10}, {0, 1, 10}, {50, 0, 10}};
    const CMeshGeometry mesh = WithBlocks(MakeMesh(p, {FacingOrigin(p, {1, 2, 3})}));
    const struct {
        uint32_t word;
        uint32_t flags;
        bool far;
    } cases[] = {{kPortable, 0, false},       {kP6, 0, false},
                 {k3DNow, 0, true},           {kSse, 0, false},
                 {kSse, PIPE_DEFORMED, true}, {kPortable, PIPE_DEFORMED, false}};
    for (const auto &c : cases) {
        view.farDist = 1000.0f;
        Transform(c.word, mesh, PIPE_TRANSFORM | c.flags);
        ASSERT_EQ(pipe.vertexCodes[0] & CLIP_FAR, 0) << std::hex << c.word;
        // The far plane moved onto the vertex as this form placed it.
        view.farDist = pipe.viewVertices[0].z;
        Transform(c.word, mesh, PIPE_TRANSFORM | c.flags);
        EXPECT_EQ((pipe.vertexCodes[0] & CLIP_FAR) != 0, c.far) << std::hex << c.word << " " << c.flags;
    }
}

// A face whose plane holds the eye: front-facing in the P6 and 3DNow! forms, culled in the
// portable and rigid SSE forms.
TEST_F(PathEdges, AFaceWhosePlaneHoldsTheEyeIsFrontFacingOnlyInTheP6And3DNowForms) {
    std::vector<Vec3> p = {{0, -1, 5}, {0, 1, 5}, {0, 0, 8}, {-1, -1, 12}, {1, -1, 12}, {0, 1, 12}};
    const CMeshGeometry mesh = WithBlocks(MakeMesh(p, {{0, 1, 2}, FacingOrigin(p, {3, 4, 5})}));
    const struct {
        uint32_t word;
        bool front;
    } cases[] = {{kPortable, false}, {kP6, true}, {k3DNow, true}, {kSse, false}};
    for (const auto &c : cases) {
        const uint8_t *codes = Transform(c.word, mesh, PIPE_TRANSFORM);
        EXPECT_EQ(codes[0] != CLIP_CULLED, c.front) << std::hex << c.word;
        EXPECT_NE(codes[1], CLIP_CULLED) << std::hex << c.word;
    }
}

// A culled face with one used vertex adds its normal to all three of its slots in the processor
// forms, to the used corner's slot only in the portable form.
TEST_F(PathEdges, ACulledFaceWithAUsedVertexReachesTheSlotsItsFormSays) {
    std::vector<Vec3> p = {{-1, -1, 10}, {1, -1, 10}, {0, 1, 10}, {3, -1, 12}, {2, 1, 11}};
    std::array<uint16_t, 3> front = FacingOrigin(p, {0, 1, 2});
    std::array<uint16_t, 3> back = FacingOrigin(p, {1, 3, 4});
    std::swap(back[1], back[2]);
    const CMeshGeometry mesh = WithBlocks(MakeMesh(p, {front, back}));
    const struct {
        uint32_t word;
        bool allSlots;
    } cases[] = {{kPortable, false}, {kP6, true}, {k3DNow, true}, {kSse, true}};
    for (const auto &c : cases) {
        const uint8_t *codes = Transform(c.word, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
        ASSERT_EQ(codes[1], CLIP_CULLED);
        ASSERT_EQ(pipe.vertexCodes[3] & CLIP_USED, 0);
        VertexNormals(c.word, mesh);
        EXPECT_EQ(pipe.lightingNormals[3].used != 0, c.allSlots) << std::hex << c.word;
        EXPECT_EQ(pipe.lightingNormals[4].used != 0, c.allSlots) << std::hex << c.word;
        EXPECT_NE(pipe.lightingNormals[1].used, 0u);
    }
}

// Not a number in every coordinate of a vertex: the rigid SSE form codes it near, left and top,
// and no form projects it.
TEST_F(PathEdges, AVertexThatIsNotANumberIsNeverProjected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> p = {{-1, -1, 0.5f}, {1, -1, 3}, {0, 1, 3}, {nan, nan, nan}};
    const CMeshGeometry mesh = WithBlocks(MakeMesh(p, {FacingOrigin(p, {0, 1, 2}), {1, 2, 3}}));
    for (uint32_t word : {kPortable, kP6, k3DNow, kSse}) {
        for (uint32_t flags : {0u, uint32_t(PIPE_DEFORMED)}) {
            Transform(word, mesh, PIPE_TRANSFORM | flags);
            EXPECT_NE(pipe.vertexCodes[3] & CLIP_NEAR, 0) << std::hex << word;
            if (word == kSse && !flags) {
                EXPECT_EQ(pipe.vertexCodes[3] & CLIP_PLANES, CLIP_NEAR | CLIP_LEFT | CLIP_TOP);
            }
        }
    }
}

// The transform control word holds inside the SSE steps only: the caller's own is back after
// every call.
std::vector<uint32_t> gSeen;
void RecordControl() {
    gSeen.push_back(_mm_getcsr() & 0xFFC0);
}

TEST_F(PathEdges, TheSseControlWordHoldsOnlyInsideTheSseSteps) {
    const CMeshGeometry sphere = MakeSphere(10, 12);
    CMeshGeometry strip = MakeStrip();
    CMeshFrameList list;
    for (int k = 0; k < 3; ++k) {
        list.frames.emplace_back();
        list.frames.back().frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 5));
    }
    const uint32_t original = _mm_getcsr();
    _mm_setcsr((original & ~0x6000u) | 0x4000u); // the caller rounds down
    const uint32_t before = _mm_getcsr() & 0xFFC0;
    gSeen.clear();
    gSseStepProbe = &RecordControl;
    ForceProcessorFeatures(kSse);
    for (const Vec3 &at : {Vec3(0, 0, 1.2f), Vec3(0, 0, 10)}) {
        object.SetPosition(CFrame3D::WorldFrame(), at);
        pipe.TransformMesh(view, object, sphere, PIPE_TRANSFORM);
        EXPECT_EQ(_mm_getcsr() & 0xFFC0, before);
        pipe.TransformMesh(view, object, sphere, PIPE_TRANSFORM | PIPE_DEFORMED);
        VertexNormals(kSse, sphere);
        EXPECT_EQ(_mm_getcsr() & 0xFFC0, before);
    }
    pipe.TransformMeshPerFrame(view, list, strip, PIPE_TRANSFORM | PIPE_DEFORMED);
    const uint32_t after = _mm_getcsr() & 0xFFC0;
    _mm_setcsr(original);
    EXPECT_EQ(after, before);
    ASSERT_GE(gSeen.size(), 8u);
    for (uint32_t seen : gSeen)
        EXPECT_EQ(seen, 0x7F80u);
}

TEST_F(PathEdges, EverySetUpClearsTheCacheFlagsAndTheStepsRecordWhatTheyMade) {
    for (void (*setup)() : {&CpuPathSetupP6, &CpuPathSetup3DNow, &CpuPathSetupSSE}) {
        TransformCacheFlags = 0xF;
        setup();
        EXPECT_EQ(TransformCacheFlags, 0u);
    }
    const CMeshGeometry cube = WithBlocks(MakeCube());
    for (uint32_t word : {kP6, k3DNow}) {
        object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 1.5f)); // across the near plane
        Transform(word, cube, PIPE_TRANSFORM);
        EXPECT_EQ(TransformCacheFlags, uint32_t(XFORM_MATRIX_READY | XFORM_BOX_READY | XFORM_FRUSTUM_READY));
        object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10)); // wholly inside
        Transform(word, cube, PIPE_TRANSFORM);
        EXPECT_EQ(TransformCacheFlags, uint32_t(XFORM_MATRIX_READY | XFORM_BOX_READY | XFORM_SCREEN_SCALED));
    }
}

// A mesh bound to its skeleton keeps blocks of positions from before the binding: the rigid SSE
// form must take the positions themselves.
TEST_F(PathEdges, ABoundMeshNeverReadsItsStaleBlocks) {
    CMeshGeometry mesh = WithBlocks(MakeCube());
    for (uint32_t i = 0; i < mesh.vertexCount; ++i)
        mesh.positions[i] = mesh.positions[i] * 0.5f + Vec3(0.25f, 0, 0);
    mesh.boneVertexCounts.PushBack(uint16_t(mesh.vertexCount));
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 1.2f));
    Transform(kPortable, mesh, PIPE_TRANSFORM);
    const std::vector<uint8_t> refCodes(pipe.vertexCodes.Data(), pipe.vertexCodes.Data() + 8);
    const std::vector<ProjectedVertex> ref(pipe.projectedVertices.Data(), pipe.projectedVertices.Data() + 8);
    Transform(kSse, mesh, PIPE_TRANSFORM);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(pipe.vertexCodes[i], refCodes[i]) << i;
        if ((refCodes[i] & 0x90) == 0x80) {
            EXPECT_NEAR(pipe.projectedVertices[i].sx, ref[i].sx,
                        0.05 + std::fabs(ref[i].sx - 400.0f) / 2048.0)
                << i;
        }
    }
}

// A mesh without faces: no form reads a face, none marks a vertex.
TEST_F(PathEdges, AMeshWithoutFacesSkipsEveryFaceStep) {
    std::vector<Vec3> p = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    CMeshGeometry mesh = WithBlocks(MakeMesh(p, {}));
    mesh.boneVertexCounts.PushBack(5);
    CMeshFrameList list;
    list.frames.emplace_back();
    list.frames.back().frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 1.2f));
    for (uint32_t word : {kP6, k3DNow, kSse})
        for (const Vec3 &at : {Vec3(0, 0, 1.2f), Vec3(0, 0, 10)})
            for (uint32_t flags : {0u, uint32_t(PIPE_DEFORMED)}) {
                object.SetPosition(CFrame3D::WorldFrame(), at);
                CMeshGeometry rigid = mesh;
                rigid.boneVertexCounts.AssignZero(0);
                Transform(word, rigid, PIPE_TRANSFORM | flags);
                for (uint32_t i = 0; i < 5; ++i)
                    EXPECT_EQ(pipe.vertexCodes[i] & CLIP_USED, 0) << std::hex << word << " " << i;
                pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
                for (uint32_t i = 0; i < 5; ++i)
                    EXPECT_EQ(pipe.vertexCodes[i] & CLIP_USED, 0) << std::hex << word << " " << i;
            }
}

} // namespace
