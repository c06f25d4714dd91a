// The SSE record form places and codes vertices four at a time and sums the sides of faces four
// at a time, with a one-at-a-time path for what is left. Every lane must give exactly what the
// one-at-a-time path gives: the same mesh cut into runs that start anywhere, or with its faces
// shifted to other places in their groups, gives bit-identical records, codes and normals.
#include "pipeline_paths_fixture.h"
#include "scene3d/pipeline_paths.h"
#include "scene3d/transform_state.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <xmmintrin.h>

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

// A mesh of `vertices` vertices at the origin and no corners yet, for the vertex normal steps,
// which read the corners' vertices and slots and never the positions.
CMeshGeometry NormalsMesh(uint32_t vertices, uint32_t faces, uint32_t slots) {
    CMeshGeometry mesh;
    mesh.vertexCount = vertices;
    mesh.faceCount = faces;
    mesh.renderNormalCount = slots;
    for (uint32_t i = 0; i < vertices; ++i)
        mesh.positions.PushBack(Vec3());
    return mesh;
}

template <class T> bool SameBits(const std::vector<T> &a, const std::vector<T> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The placed vertices, their codes and the clip summaries of two runs, bit for bit.
void ExpectSamePlacement(const Snapshot &a, const Snapshot &b, size_t pose) {
    EXPECT_TRUE(SameBits(a.view, b.view)) << "pose " << pose;
    EXPECT_EQ(a.vertexCodes, b.vertexCodes) << "pose " << pose;
    EXPECT_EQ(a.faceCodes, b.faceCodes) << "pose " << pose;
    EXPECT_EQ(a.clipAnd, b.clipAnd) << "pose " << pose;
    EXPECT_EQ(a.clipOr, b.clipOr) << "pose " << pose;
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
            ExpectSamePlacement(whole, parts, k);
            EXPECT_TRUE(SameBits(whole.normals, parts.normals)) << "pose " << k;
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

// The SSE form sums and normalises the normal slots four lanes at a time: every slot must hold
// exactly what the slot-by-slot arithmetic gives (the processor's reciprocal square root estimate,
// a zero scale for a zero or undefined length, untouched slots zero), whatever the slots held
// before. Slots shared by several faces, culled faces with and without used corners, corners whose
// slot is past the mesh's or whose vertex is, zero-length and undefined face normals, and a slot
// count that is not a multiple of four.
TEST_F(SseLanesTest, VertexNormalsSumAndNormaliseEverySlotAsOnItsOwn) {
    constexpr uint32_t kFaces = 600, kVertices = 900, kSlots = 403;
    std::mt19937 random(65);
    std::uniform_real_distribution<float> along(-4.0f, 4.0f);
    CMeshGeometry mesh = NormalsMesh(kVertices, kFaces, kSlots);
    for (uint32_t c = 0; c < 3 * kFaces; ++c) {
        // A few corners past the mesh's vertices, whose codes say used: they must not count.
        mesh.indices.PushBack(static_cast<uint16_t>(random() % (kVertices + 40)));
        // One corner in sixteen names a slot the mesh does not have; no corner names slots 200 to
        // 218 (four groups of four untouched slots, then three next to a touched one).
        uint16_t slot = static_cast<uint16_t>(random() % 16 == 0 ? kSlots + random() % 50 : random() % kSlots);
        if (slot >= 200 && slot < 219)
            slot = static_cast<uint16_t>(slot - 100);
        mesh.cornerNormalIndex.PushBack(slot);
    }
    for (uint32_t i = 0; i < kVertices + 40; ++i)
        pipe.vertexCodes[i] = i >= kVertices || random() % 3 == 0 ? uint8_t{CLIP_USED} : uint8_t{0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t f = 0; f < kFaces; ++f) {
        pipe.faceCodes[f] = random() % 2 ? uint8_t{CLIP_CULLED} : uint8_t{0};
        FaceNormal &n = pipe.faceNormals[f];
        n = FaceNormal{along(random), along(random), along(random), along(random)};
        if (f % 97 == 5)
            n = FaceNormal{0.0f, -0.0f, 0.0f, 1.0f};
        if (f % 89 == 7)
            n.y = nan;
    }
    for (uint32_t s = 0; s < kSlots + 8; ++s)
        pipe.lightingNormals[s] = LightingNormal{1.5f, -2.0f, 3.0f, 7u};
    gPipelinePathForms[int(PipelinePath::Sse)].computeVertexNormals(pipe, mesh);

    // The slot-by-slot arithmetic under the control word the form runs with (truncating).
    CSseTransformScope scope;
    auto estimate = [](float x) { return x > 0.0f ? _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))) : 0.0f; };
    std::vector<LightingNormal> expected(kSlots);
    for (uint32_t f = 0; f < kFaces; ++f) {
        bool take = !(pipe.faceCodes[f] & CLIP_CULLED);
        for (uint32_t k = 0; k < 3; ++k)
            take = take || (mesh.indices[3 * f + k] < kVertices &&
                            (pipe.vertexCodes[mesh.indices[3 * f + k]] & CLIP_USED) != 0);
        if (!take)
            continue;
        const FaceNormal &n = pipe.faceNormals[f];
        const float r = estimate(n.x * n.x + n.y * n.y + n.z * n.z);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t slot = mesh.cornerNormalIndex[3 * f + k];
            if (slot >= kSlots)
                continue;
            expected[slot].x += n.x * r;
            expected[slot].y += n.y * r;
            expected[slot].z += n.z * r;
            expected[slot].used = 0xFFFFFFFFu;
        }
    }
    int used = 0, undefined = 0;
    for (uint32_t s = 0; s < kSlots; ++s) {
        LightingNormal &e = expected[s];
        if (e.used) {
            ++used;
            undefined += std::isnan(e.y);
            const float r = estimate(e.x * e.x + e.y * e.y + e.z * e.z);
            e.x *= r;
            e.y *= r;
            e.z *= r;
        }
        EXPECT_EQ(std::memcmp(&e, &pipe.lightingNormals[s], sizeof(LightingNormal)), 0) << "slot " << s;
    }
    // Slots past the mesh's are left as they were.
    EXPECT_EQ(pipe.lightingNormals[kSlots].used, 7u);
    EXPECT_GT(used, 300);
    EXPECT_LT(used, static_cast<int>(kSlots));
    EXPECT_GT(undefined, 0);
}

// The projection writes vertices in pairs: every record of a pair with a wanted vertex (used, not
// before the near plane) must be what one record gives on its own, lane for lane, and the records
// of other pairs are left as they were. Poses cross the near plane and the sides.
TEST_F(SseLanesTest, ProjectionGivesEveryRecordWhatItGivesOnItsOwn) {
    const CMeshGeometry ball = Ball();
    const std::vector<Pose> poses = MakePoses(60, 37);
    const ProjectedVertex untouched{-1.5f, 2.5f, -3.5f, 4.5f};
    int written = 0, kept = 0;
    for (size_t k = 0; k < poses.size(); ++k) {
        for (uint32_t i = 0; i < ball.vertexCount; ++i)
            pipe.projectedVertices[i] = untouched;
        const Snapshot got = RunIn(ball, {42}, poses[k]);
        if (got.clipAnd & CLIP_PLANES)
            continue;
        CSseTransformScope scope;
        auto wanted = [&](uint32_t i) { return (got.vertexCodes[i] & (CLIP_USED | CLIP_NEAR)) == CLIP_USED; };
        for (uint32_t i = 0; i < ball.vertexCount; ++i) {
            const uint32_t a = i & ~1u, b = a + 1;
            ProjectedVertex expected = untouched;
            if (wanted(a) || (b < ball.vertexCount && wanted(b))) {
                // (x sx w + cx, y sy w + cy, A - B w, w) as one record's lanes form it.
                const __m128 record = _mm_loadu_ps(&got.view[i].x);
                const __m128 v = _mm_and_ps(record, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)));
                const __m128 w = _mm_rcp_ps(_mm_shuffle_ps(record, record, _MM_SHUFFLE(2, 2, 2, 2)));
                const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(v, _mm_setr_ps(view.focalX, view.focalY, 0, 0)), w),
                                             _mm_setr_ps(view.centreX, view.centreY, view.depthA, 0));
                _mm_storeu_ps(&expected.sx,
                              _mm_sub_ps(xy, _mm_mul_ps(_mm_setr_ps(0.0f, 0.0f, view.depthB, -1.0f), w)));
                ++written;
            } else {
                ++kept;
            }
            EXPECT_EQ(std::memcmp(&expected, &got.projected[i], sizeof(ProjectedVertex)), 0)
                << "pose " << k << " vertex " << i;
        }
    }
    EXPECT_GT(written, 400);
    EXPECT_GT(kept, 100);
}

// The spare float of a placed vertex is what the matrix's fourth row (0, 0, 0, 0) gives: +0 for a
// finite vertex, and for one that is not finite the first NaN of (0 x + 0 y) + (0 z + 0): the
// coordinate's own NaN quieted, or the default NaN of an infinity. In the four-lane steps and in
// the vertices left over.
TEST_F(SseLanesTest, TheSpareFloatIsTheFourthRowsProductForEveryVertex) {
    CMeshGeometry ball = Ball();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::bit_cast<float>(0x7FC12345u), signalling = std::bit_cast<float>(0xFF812345u);
    const Vec3 odd[] = {{inf, 1, 2},        {1, -inf, 2},       {1, 2, nan},     {nan, inf, 1},
                        {inf, nan, signalling}, {-inf, -inf, inf}, {signalling, 1, nan}};
    const uint32_t at[] = {2, 5, 6, 7, 40, 41, 13};
    for (size_t k = 0; k < std::size(at); ++k)
        ball.positions[at[k]] = ball.positions[at[k]] + odd[k];
    const std::vector<Pose> poses = MakePoses(4, 41);
    int undefined = 0;
    for (const Pose &pose : poses) {
        for (const auto &cut : std::vector<std::vector<uint16_t>>{{42}, {1, 2, 3, 36}}) {
            const Snapshot got = RunIn(ball, cut, pose);
            CSseTransformScope scope;
            for (uint32_t i = 0; i < ball.vertexCount; ++i) {
                const Vec3 &p = ball.positions[i];
                const __m128 zero = _mm_setzero_ps();
                const __m128 product = _mm_add_ps(
                    _mm_add_ps(_mm_mul_ps(zero, _mm_set_ss(p.x)), _mm_mul_ps(zero, _mm_set_ss(p.y))),
                    _mm_add_ps(_mm_mul_ps(zero, _mm_set_ss(p.z)), zero));
                const uint32_t expected = std::bit_cast<uint32_t>(_mm_cvtss_f32(product));
                EXPECT_EQ(std::bit_cast<uint32_t>(got.view[i].spare), expected) << "vertex " << i;
                undefined += std::isnan(got.view[i].spare);
            }
        }
    }
    EXPECT_EQ(undefined, static_cast<int>(8 * std::size(at)));
}

// Where the processor has 256-bit lanes, the vertices are placed eight a step, and sixteen a step
// where it has 512-bit ones: the records, codes and clip words must be those of the four-lane
// steps, bit for bit, non-finite vertices included, whatever the runs' lengths (on a processor
// without them both runs take the four-lane steps).
TEST_F(SseLanesTest, EightLaneStepsGiveTheFourLaneRecordsAndCodes) {
    CMeshGeometry ball = Ball();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::bit_cast<float>(0x7FC12345u);
    ball.positions[3] = ball.positions[3] + Vec3(inf, nan, 1);
    ball.positions[12] = ball.positions[12] + Vec3(1, 1, -inf);
    ball.positions[38] = ball.positions[38] + Vec3(nan, 1, 1);
    const std::vector<Pose> poses = MakePoses(40, 43);
    const std::vector<std::vector<uint16_t>> cuts = {{42}, {9, 17, 16}, {3, 8, 31}, {41, 1}, {33, 9}};
    for (size_t k = 0; k < poses.size(); ++k) {
        for (const auto &cut : cuts) {
            gPipelineWideLanes = false;
            const Snapshot narrow = RunIn(ball, cut, poses[k]);
            gPipelineWideLanes = true;
            const Snapshot wide = RunIn(ball, cut, poses[k]);
            ExpectSamePlacement(narrow, wide, k);
            EXPECT_TRUE(SameBits(narrow.projected, wide.projected)) << "pose " << k;
        }
    }
}

// Where the processor has 512-bit lanes, the face step judges sixteen faces at once, reading each
// corner's code four bytes at a time at a place kept inside the codes. Culled faces whose corners lie
// on the last vertices of a pipeline filled to its capacity must be judged as face by face: the
// slots come out the same, bit for bit, with the wide steps and without (on a processor without
// them both runs take the face-by-face step).
TEST_F(SseLanesTest, VertexNormalsJudgeFacesOnThePipelinesLastVertices) {
    constexpr uint32_t kVertices = 64, kFaces = 80, kSlots = 40;
    std::mt19937 random(7365);
    std::uniform_real_distribution<float> along(-4.0f, 4.0f);
    CMeshGeometry mesh = NormalsMesh(kVertices, kFaces, kSlots);
    for (uint32_t c = 0; c < 3 * kFaces; ++c) {
        // Most corners on the last five vertices, of which only 63 and 60 are used.
        const uint32_t i = random() % 4 ? kVertices - 1 - random() % 5 : random() % kVertices;
        mesh.indices.PushBack(static_cast<uint16_t>(i));
        mesh.cornerNormalIndex.PushBack(static_cast<uint16_t>(random() % kSlots));
    }
    CGeometryPipeline full{kVertices, kFaces, 0};
    ASSERT_EQ(full.vertexCodes.Size(), kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
        full.vertexCodes[i] = i == 63 || i == 60 || (i < 58 && random() % 4 == 0) ? uint8_t{CLIP_USED} : uint8_t{0};
    for (uint32_t f = 0; f < kFaces; ++f) {
        full.faceCodes[f] = random() % 8 ? uint8_t{CLIP_CULLED} : uint8_t{0};
        full.faceNormals[f] = FaceNormal{along(random), along(random), along(random), 0.0f};
    }
    auto run = [&](bool wide) {
        gPipelineWideLanes = wide;
        gPipelinePathForms[int(PipelinePath::Sse)].computeVertexNormals(full, mesh);
        gPipelineWideLanes = true;
        return std::vector<LightingNormal>(full.lightingNormals.Data(), full.lightingNormals.Data() + kSlots);
    };
    const std::vector<LightingNormal> narrow = run(false), wide = run(true);
    EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), kSlots * sizeof(LightingNormal)), 0);
    // Culled faces on the used last vertices reached slots that no drawn face reaches.
    std::vector<bool> drawnSlot(kSlots);
    for (uint32_t f = 0; f < kFaces; ++f)
        if (!(full.faceCodes[f] & CLIP_CULLED))
            for (uint32_t k = 0; k < 3; ++k)
                drawnSlot[mesh.cornerNormalIndex[3 * f + k]] = true;
    int fromCulled = 0;
    for (uint32_t s = 0; s < kSlots; ++s)
        fromCulled += narrow[s].used != 0 && !drawnSlot[s];
    EXPECT_GT(fromCulled, 3);
}

} // namespace

// Where the processor has byte permutes, the sixteen-face step looks each corner's used mark up in
// a bit table of the codes while fewer than 2048 vertices lie inside both the mesh and the codes,
// and gathers the marks otherwise. Corners on either side of the table's two register pairs, on its
// last vertex, on the mesh's last vertex and just past it, far past it, whose codes say used (as
// vertex 0's, which a corner past the table must not reach): the slots must be those of the
// face-by-face step, bit for bit, by the table and by the gathers.
TEST_F(SseLanesTest, VertexNormalsLookTheCornersUpAsTheGathersReadThem) {
    constexpr uint32_t kFaces = 700, kSlots = 1500;
    const uint16_t edges[] = {0, 7, 8, 1016, 1023, 1024, 1031, 2040, 2046, 2047, 2048, 2055, 4095, 65535};
    for (uint32_t vertices : {1100u, 2047u, 2048u}) {
        std::mt19937 random(vertices);
        std::uniform_real_distribution<float> along(-4.0f, 4.0f);
        CMeshGeometry mesh = NormalsMesh(vertices, kFaces, kSlots);
        for (uint32_t c = 0; c < 3 * kFaces; ++c) {
            const uint32_t pick = random() % 12;
            const uint16_t i = pick == 0   ? edges[random() % std::size(edges)]
                               : pick == 1 ? static_cast<uint16_t>(vertices - random() % 2)
                                           : static_cast<uint16_t>(random() % vertices);
            mesh.indices.PushBack(i);
            mesh.cornerNormalIndex.PushBack(static_cast<uint16_t>(random() % kSlots));
        }
        ASSERT_EQ(pipe.vertexCodes.Size(), 2048u);
        for (uint32_t i = 0; i < 2048; ++i)
            pipe.vertexCodes[i] =
                i >= 2040 || i == 0 || i == 1023 || i == 1024 || i == vertices || random() % 7 == 0
                    ? static_cast<uint8_t>(CLIP_USED | (random() % 2 ? CLIP_NEAR : 0))
                    : static_cast<uint8_t>(random() % 2 ? CLIP_LEFT : 0);
        for (uint32_t f = 0; f < kFaces; ++f) {
            pipe.faceCodes[f] = random() % 6 ? uint8_t{CLIP_CULLED} : uint8_t{0};
            pipe.faceNormals[f] = FaceNormal{along(random), along(random), along(random), 0.0f};
        }
        auto run = [&](bool wide, bool table) {
            gPipelineWideLanes = wide;
            gPipelineNormalTable = table;
            gPipelinePathForms[int(PipelinePath::Sse)].computeVertexNormals(pipe, mesh);
            gPipelineWideLanes = true;
            gPipelineNormalTable = true;
            return std::vector<LightingNormal>(pipe.lightingNormals.Data(),
                                               pipe.lightingNormals.Data() + kSlots);
        };
        const std::vector<LightingNormal> narrow = run(false, true);
        EXPECT_EQ(std::memcmp(narrow.data(), run(true, false).data(), kSlots * sizeof(LightingNormal)), 0)
            << vertices << " vertices, gathered";
        EXPECT_EQ(std::memcmp(narrow.data(), run(true, true).data(), kSlots * sizeof(LightingNormal)), 0)
            << vertices << " vertices, looked up";
        // Culled faces reached slots that no drawn face reaches, through used corners on both
        // sides of vertex 1024.
        std::vector<bool> drawnSlot(kSlots);
        for (uint32_t f = 0; f < kFaces; ++f)
            if (!(pipe.faceCodes[f] & CLIP_CULLED))
                for (uint32_t k = 0; k < 3; ++k)
                    drawnSlot[mesh.cornerNormalIndex[3 * f + k]] = true;
        int fromCulled = 0;
        for (uint32_t s = 0; s < kSlots; ++s)
            fromCulled += narrow[s].used != 0 && !drawnSlot[s];
        EXPECT_GT(fromCulled, 100) << vertices << " vertices";
    }
}
