// The SSE record form places and codes vertices four at a time and sums the sides of faces four
// at a time, with a one-at-a-time path for what is left. Every lane must give exactly what the
// one-at-a-time path gives: the same mesh cut into runs that start anywhere, or with its faces
// shifted to other places in their groups, gives bit-identical records, codes and normals.
#include "pipeline_paths_fixture.h"
#include "scene3d/pipeline_paths.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pipeline_paths_test;

namespace {

constexpr uint32_t kSse = 0x2C08000u;

class SseLanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gProcessorFeatures;
        ForceProcessorFeatures(kSse);
        SetUpView(view);
    }
    void TearDown() override { ForceProcessorFeatures(saved_); }

    // Every run placed by the same pose.
    Snapshot RunIn(CMeshGeometry mesh, const std::vector<uint16_t> &runs, const Pose &pose) {
        mesh.boneVertexCounts.AssignZero(0);
        list.frames.clear();
        for (uint16_t n : runs) {
            mesh.boneVertexCounts.PushBack(n);
            list.frames.emplace_back();
            Place(list.frames.back().frame, pose);
        }
        const uint8_t *codes = pipe.TransformMeshPerFrame(view, list, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
        EXPECT_EQ(pipe.Path(), PipelinePath::Sse);
        return Take(pipe, mesh, codes);
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CMeshFrameList list;
    CGeometryPipeline pipe{2048, 4096, 0};
};

template <class T> bool SameBits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// 42 vertices and 70 faces: neither count a multiple of four.
CMeshGeometry Ball() {
    CMeshGeometry m = MakeSphere(6, 7);
    EXPECT_EQ(m.vertexCount, 42u);
    EXPECT_EQ(m.faceCount, 70u);
    return m;
}

TEST_F(SseLanesTest, RunsStartingAnywhereGiveTheSameRecordsAndCodes) {
    const CMeshGeometry ball = Ball();
    const std::vector<Pose> poses = MakePoses(40, 23);
    const std::vector<std::vector<uint16_t>> cuts = {{1, 2, 3, 36}, {5, 0, 30, 7}, {41, 1}};
    for (size_t k = 0; k < poses.size(); ++k) {
        const Snapshot whole = RunIn(ball, {42}, poses[k]);
        for (const auto &cut : cuts) {
            const Snapshot parts = RunIn(ball, cut, poses[k]);
            EXPECT_TRUE(SameBits(whole.view, parts.view)) << "pose " << k;
            EXPECT_EQ(whole.vertexCodes, parts.vertexCodes) << "pose " << k;
            EXPECT_EQ(whole.faceCodes, parts.faceCodes) << "pose " << k;
            EXPECT_TRUE(SameBits(whole.normals, parts.normals)) << "pose " << k;
            EXPECT_EQ(whole.clipAnd, parts.clipAnd) << "pose " << k;
            EXPECT_EQ(whole.clipOr, parts.clipOr) << "pose " << k;
        }
    }
}

TEST_F(SseLanesTest, AFaceGivesTheSameNormalAndSideInEveryPlaceOfItsGroup) {
    const CMeshGeometry ball = Ball();
    const uint32_t nf = ball.faceCount;
    const std::vector<Pose> poses = MakePoses(40, 29);
    int tested = 0;
    for (uint32_t shift : {1u, 2u, 3u}) {
        // Face f of the shifted mesh is face (f + shift) mod nf of the ball.
        CMeshGeometry shifted = ball;
        for (uint32_t f = 0; f < nf; ++f)
            for (int c = 0; c < 3; ++c)
                shifted.indices[3 * f + c] = ball.indices[3 * ((f + shift) % nf) + c];
        for (size_t k = 0; k < poses.size(); ++k) {
            const Snapshot a = RunIn(ball, {42}, poses[k]);
            const Snapshot b = RunIn(shifted, {42}, poses[k]);
            EXPECT_EQ(a.vertexCodes, b.vertexCodes) << "shift " << shift << " pose " << k;
            if (a.clipAnd & CLIP_PLANES)
                continue; // wholly outside: no face was tested
            ++tested;
            for (uint32_t f = 0; f < nf; ++f) {
                const uint32_t g = (f + shift) % nf;
                EXPECT_EQ(a.faceCodes[g], b.faceCodes[f]) << "face " << g << " pose " << k;
                EXPECT_EQ(std::memcmp(&a.normals[g], &b.normals[f], sizeof(FaceNormal)), 0)
                    << "face " << g << " pose " << k;
            }
        }
    }
    EXPECT_GT(tested, 60);
}

} // namespace
