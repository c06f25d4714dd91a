// Flat drawing for the projected shadows: a transformed mesh into a 16-bit depth map, the cut
// points of faces crossing the near and far planes by projection kind, the face counters and the
// dispatch by draw flags.
#include "meshdraw_fixture.h"
#include "scene3d/pipeline_test_mesh.h"

#include "raster/depth_mesh.h"
#include "support/depth_twin.h"

#include <cmath>
#include <cstring>
#include <random>

using namespace meshdraw_test;

namespace {

// Drives the pipeline's flat draws and checks them in two ways. Where cells matter, a mesh is
// transformed and drawn into a locked, zeroed depth surface and its cells are read back; where the
// cut polygon matters, one face is drawn after RecordDraws and its points are read from Recorded.
// SpanGlobals and vertexCursor are global state, so the depth set-ups reset them before
// configuring a rasteriser. That set-up runs from target and z-buffer through clip rectangle and
// mode to BeginDraw, and EndDraw closes it. The random sheets compare two drawing paths with each
// other instead of with fixed numbers.
constexpr uint32_t kZ16 = 166;
constexpr uint32_t kDepthOnly16 = 0x806;

// A depth map of side 128 as the shadow pass binds it: no target, the map as z-buffer, mode 0x806.
struct DepthMap {
    // The rasteriser's processor class from a feature word; the pipeline stays portable.
    DepthMap(int32_t side, uint32_t cpuClassWord) : side(side) {
        // The span state is global and outlives a test, so whatever an earlier one left is wiped
        // before the rasteriser is set up.
        SpanGlobals = SpanGlobalsRecord{};
        vertexCursor = screenVertices;
        map.Create(side, side, Format(kZ16));
        // The surface stays locked from here on, because Row hands out cell pointers both for the
        // clearing below and for the checks after the draw.
        map.Lock(0);
        for (int32_t y = 0; y < side; ++y)
            std::fill_n(Row(y), side, uint16_t{0});
        rasterizer.SetCpuClass(cpuClassWord);
        rasterizer.SetTarget(nullptr);
        rasterizer.SetZBuffer(&map);
        rasterizer.SetClipRect(CIntRect(0, 0, side - 1, side - 1));
        rasterizer.SetMode(kDepthOnly16);
        rasterizer.BeginDraw();
    }
    // A destructor body runs before the members are destroyed, so drawing ends while the map and
    // the rasteriser still exist.
    ~DepthMap() { rasterizer.EndDraw(); }
    // Views a row as 16-bit cells, which fits kZ16; a map of 32-bit cells would be misread.
    uint16_t *Row(int32_t y) { return reinterpret_cast<uint16_t *>(map.Row(y)); }

    // Declared first, hence built before the rasteriser and destroyed after it, so the forced
    // feature word holds for the rasteriser's whole life.
    ForcedFeatures portable{0};
    int32_t side;
    CMipSurface map;
    CSoftRasterizer rasterizer;
};

// Centre and focal scale are both half the side, so x/z from -1 to 1 spans the whole map. With
// side 128, x = 1 at z = 2 lands at 64 + 64 x 1/2 = 96. The frustum is updated after the scales
// and the near and far distances are set; a caller that changes one of them later has to update it
// again.
void SetUpSquareView(CCameraView &view, int32_t side, int32_t kind = kProjectionPerspective) {
    view.projectionKind = kind;
    view.SetViewportRect(0, side - 1, side - 1, 0);
    view.SetCentre(0.5f * static_cast<float>(side), 0.5f * static_cast<float>(side));
    view.SetFocalScales(0.5f * static_cast<float>(side), 0.5f * static_cast<float>(side));
    view.SetNear(1.0f);
    view.SetFar(100.0f);
    view.UpdateFrustum();
    view.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    view.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());
}

struct ClassCase {
    uint32_t word;
    // A prefix of the expected record name; the test cuts the real name to this length before
    // comparing.
    const char *record;
};
class FlatQuad : public ::testing::TestWithParam<ClassCase> {};

// With the near plane at 1, a cell holds 1/z scaled by 0x8000: at z = 2 that is 0.5 x 32768 =
// 16384, or 0x4000. The same figure is expected of each processor class, whichever record it
// selects.
TEST_P(FlatQuad, AtDepthTwoFillsTheMapWithHalfOfFullScale) {
    DepthMap depth(128, GetParam().word);
    ASSERT_NE(depth.rasterizer.currentRecord, nullptr);
    EXPECT_EQ(std::string(depth.rasterizer.currentRecord->name).substr(0, std::strlen(GetParam().record)),
              GetParam().record);
    CCameraView view;
    SetUpSquareView(view, 128);
    const std::vector<Vec3> p = {Vec3(-1, -1, 2), Vec3(1, -1, 2), Vec3(1, 1, 2), Vec3(-1, 1, 2)};
    using pipeline_test::FacingOrigin;
    // The two faces share the diagonal from corner 0 to corner 2, so together they cover the
    // square without a gap.
    const CMeshGeometry quad = pipeline_test::MakeMesh(p, {FacingOrigin(p, {0, 1, 2}), FacingOrigin(p, {0, 2, 3})});
    CGeometryPipeline pipeline(64, 64, 0);
    pipeline.rasterizer = &depth.rasterizer;
    pipeline.TransformMesh(view, ObjectFrame(), quad, PIPE_TRANSFORM);
    // The quad lies wholly in view, so a plane bit left here would mean the transform went wrong
    // before any drawing.
    ASSERT_EQ(pipeline.clipAnd & CLIP_PLANES, 0u);
    pipeline.DrawFlatPerspective(view, quad);
    EXPECT_EQ(pipeline.facesConsidered, 2u);
    EXPECT_EQ(pipeline.facesDrawn, 2u);
    // The quad covers columns and rows 32 to 95.
    const std::pair<int, int> inside[] = {{64, 64}, {40, 40}, {90, 50}, {33, 94}};
    for (const auto &[x, y] : inside)
        EXPECT_EQ(depth.Row(y)[x], 0x4000) << x << "," << y;
    // (20, 64) and (64, 110) share a row or a column with the quad, so they catch spans that run
    // too far sideways or down. These cells keep the zero written by the constructor.
    const std::pair<int, int> outside[] = {{0, 0}, {20, 64}, {64, 110}, {127, 127}};
    for (const auto &[x, y] : outside)
        EXPECT_EQ(depth.Row(y)[x], 0) << x << "," << y;
}

// The one-face mesh wants texture coordinates for its corners, while the checks here look only at
// positions and w.
const Vec2 kNoUv[3] = {};

// The portable, MMX, Pentium II, K6-3D and SSE classes.
INSTANTIATE_TEST_SUITE_P(Classes, FlatQuad,
                         ::testing::Values(ClassCase{0, "Zi32b15C"}, ClassCase{0x800000, "Zi32b15AsmMMX3"},
                                           ClassCase{0x808000, "Zi32b15C"}, ClassCase{0x80800000, "Zi32b15AsmMMX3"},
                                           ClassCase{0x2800000, "Zi32b15AsmMMX3"}));

// A face placed by hand (view space, codes, projection) with a one-face mesh around it.
struct FlatFace : OneFaceMesh {
    // The view is taken at construction, so the tests set its kind, eye point and planes
    // beforehand.
    FlatFace(const CCameraView &view, const Vec3 (&corners)[3]) : OneFaceMesh(view, corners, kNoUv, nullptr) {}
};

// One far cut is put through the three projection routines. The cut point in view space is the
// same for all of them; only its mapping to the screen differs.
TEST(FlatDraw, CutPointsAreProjectedByTheViewsKind) {
    // Corner 2 lies beyond the far plane (100): the edge (2, 0) is cut first, from corner 2.
    const Vec3 corners[3] = {Vec3(2, 4, 50), Vec3(10, 4, 50), Vec3(-6, 12, 200)};
    // t = -100 / -150 = 2/3 of the way from corner 2 to corner 0, which puts the cut at x =
    // -0.667, y = 6.667 on the plane z = 100.
    const float t = (100.0f - 200.0f) / (50.0f - 200.0f);
    const float x = -6.0f + (2.0f - -6.0f) * t, y = 12.0f + (4.0f - 12.0f) * t;
    const float px = 30.0f, py = -20.0f, pz = -50.0f;
    // The line from the cut point to the eye at z = -50 meets z = 0 after 100 / 150 = 2/3 of its
    // length, so the image is one third the point's own x and y and two thirds the eye's.
    const float h = 100.0f / (100.0f - pz);
    const struct {
        int32_t kind;
        void (CGeometryPipeline::*draw)(CCameraView &, const CMeshGeometry &);
        float sx, sy;
    } cases[] = {
        {kProjectionPerspective, &CGeometryPipeline::DrawFlatPerspective, 32.0f + 32.0f * x / 100.0f,
         32.0f + 32.0f * y / 100.0f},
        {kProjectionParallel, &CGeometryPipeline::DrawFlatParallel, 32.0f + 32.0f * x, 32.0f + 32.0f * y},
        // Between the point's own (parallel) image and the centre point's, by h.
        {kProjectionEye, &CGeometryPipeline::DrawFlatPointProjected, 32.0f + 32.0f * ((1 - h) * x + h * px),
         32.0f + 32.0f * ((1 - h) * y + h * py)},
    };
    for (const auto &c : cases) {
        CCameraView view;
        SetUpView(view, 1.0f, 100.0f);
        view.projectionKind = c.kind;
        // The eye point is set in all three cases, though only the point projection's expected
        // position depends on it.
        view.eyeX = px;
        view.eyeY = py;
        view.eyeZ = pz;
        FlatFace face(view, corners);
        // Starts a fresh recording, which is why each pass of the loop can expect exactly one
        // polygon.
        RecordDraws();
        (face.pipeline.*c.draw)(view, face.mesh);
        ASSERT_EQ(Recorded().size(), 1u) << c.kind;
        const auto &poly = Recorded()[0];
        // One corner outside gives four points: the cut on edge (2, 0), corners 0 and 1, then the
        // cut on edge (1, 2).
        ASSERT_EQ(poly.size(), 4u);
        EXPECT_NEAR(poly[0].x, c.sx, 1e-3f) << c.kind;
        EXPECT_NEAR(poly[0].y, c.sy, 1e-3f) << c.kind;
        // w on the far plane is 1/100 for each kind, the parallel one included.
        EXPECT_FLOAT_EQ(poly[0].w, 1.0f / 100.0f);
        // The inside corners come from their projected vertices; the edge (1, 2) ends on the plane.
        EXPECT_EQ(poly[1].x, face.pipeline.projectedVertices[0].sx);
        EXPECT_EQ(poly[2].w, face.pipeline.projectedVertices[1].w);
        EXPECT_FLOAT_EQ(poly[3].w, 1.0f / 100.0f);
    }
}

// The eye sits on the axis, so its image is the screen centre. The cut has t = 0.8 and y = 0.8,
// its own image is at 32 + 25.6 = 57.6, and half way back to 32 gives 44.8.
TEST(FlatDraw, PointProjectedFarCutLiesBetweenTheParallelImageAndTheCentrePoint) {
    CCameraView view;
    SetUpView(view, 1.0f, 100.0f);
    view.projectionKind = kProjectionEye;
    view.eyeX = 0.0f;
    view.eyeY = 0.0f;
    view.eyeZ = -100.0f;
    const Vec3 corners[3] = {Vec3(1, 1, 50), Vec3(2, 1, 50), Vec3(1, 0, 300)};
    FlatFace face(view, corners);
    RecordDraws();
    face.pipeline.DrawFlatPointProjected(view, face.mesh);
    ASSERT_EQ(Recorded().size(), 1u);
    const float t = (100.0f - 300.0f) / (50.0f - 300.0f);
    const float y = 0.0f + (1.0f - 0.0f) * t;
    const float own = 32.0f + 32.0f * y, centre = 32.0f;
    // h = 100 / 200: half way.
    EXPECT_NEAR(Recorded()[0][0].y, own + (centre - own) * 0.5f, 1e-4f);
}

// Corner 0 lies in front of the near plane at 2, so both edges that meet there are cut and those
// two points come first in the polygon.
TEST(FlatDraw, NearCutTakesOneOverNear) {
    CCameraView view;
    SetUpView(view, 2.0f, 100.0f);
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    FlatFace face(view, corners);
    RecordDraws();
    face.pipeline.DrawFlatPerspective(view, face.mesh);
    ASSERT_EQ(Recorded().size(), 1u);
    const auto &poly = Recorded()[0];
    ASSERT_EQ(poly.size(), 4u);
    EXPECT_FLOAT_EQ(poly[0].w, 0.5f);
    EXPECT_FLOAT_EQ(poly[1].w, 0.5f);
    // Measured from corner 2 again, although it is now the inside end: t0 = -3 / -4.5 = 2/3, so x
    // = -0.667 and the screen position is 32 - 32 x 0.667 / 2 = 21.33.
    const float t0 = (2.0f - 5.0f) / (0.5f - 5.0f);
    EXPECT_NEAR(poly[0].x, 32.0f + 32.0f * (0.0f + (-1.0f - 0.0f) * t0) / 2.0f, 1e-4f);
}

TEST(FlatDraw, CulledFaceCountsAsConsideredOnly) {
    CCameraView view;
    SetUpView(view);
    const Vec3 corners[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    FlatFace face(view, corners);
    // Written after construction, since building the face sets its codes too.
    face.pipeline.faceCodes[0] = CLIP_CULLED;
    RecordDraws();
    face.pipeline.DrawFlatPerspective(view, face.mesh);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(face.pipeline.facesConsidered, 1u);
    EXPECT_EQ(face.pipeline.facesDrawn, 0u);
}

// The view and the face stay the same throughout, so the flags alone decide. The face lies between
// the planes and needs no cut. A refused combination leaves facesConsidered at 0: the faces are
// not even walked.
TEST(FlatDraw, DispatchByDrawFlags) {
    const struct {
        uint32_t flags;
        size_t polygons;
    } cases[] = {{0, 1}, {PIPE_VIEW_PARALLEL, 1}, {PIPE_VIEW_POINT, 1}, {PIPE_VIEW_POINT_FAR, 0},
                 {PIPE_VIEW_POINT | PIPE_VIEW_POINT_FAR, 0}, {PIPE_STAGE1, 0}, {0x7300000, 1}};
    for (const auto &c : cases) {
        CCameraView view;
        SetUpView(view);
        const Vec3 corners[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
        FlatFace face(view, corners);
        RecordDraws();
        face.pipeline.DrawFlat(view, face.mesh, c.flags);
        EXPECT_EQ(Recorded().size(), c.polygons) << std::hex << c.flags;
        EXPECT_EQ(face.pipeline.facesConsidered, static_cast<uint32_t>(c.polygons)) << std::hex << c.flags;
    }
}

// The first face lies wholly in front of the near plane, so nothing is left after cutting.
TEST(FlatDraw, FaceLeftWithFewerThanThreePointsOrNotFiniteDrawsNothing) {
    CCameraView view;
    SetUpView(view);
    const Vec3 behind[3] = {Vec3(-1, -1, 0.1f), Vec3(1, -1, 0.2f), Vec3(0, 1, 0.3f)};
    FlatFace allNear(view, behind);
    RecordDraws();
    allNear.pipeline.DrawFlatPerspective(view, allNear.mesh);
    EXPECT_TRUE(Recorded().empty());
    // facesDrawn counts faces that passed the cull test, not polygons handed on: this one counts
    // although its cut left nothing.
    EXPECT_EQ(allNear.pipeline.facesDrawn, 1u);

    const Vec3 corners[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    FlatFace broken(view, corners);
    // The bad value goes straight into the projected vertex, past the transform, so the draw
    // itself has to drop the face.
    broken.pipeline.projectedVertices[1].sx = std::nanf("");
    RecordDraws();
    broken.pipeline.DrawFlatPerspective(view, broken.mesh);
    EXPECT_TRUE(Recorded().empty());
}

// The silhouettes' mesh form (each vertex prepared once, the faces inside both planes drawn from
// the prepared vertices) against the polygon path, which the same set-up routine bound under
// another address selects: the same cells, over random sheets of shared vertices with faces off
// the map, across the near and far planes, turned away, of no area and on pixel edges.
using depth_twin::FormCase;

struct RandomSheet {
    std::vector<Vec3> points;
    std::vector<std::array<uint16_t, 3>> faces;

    // The seed fixes the sheet, and the order of the random calls below is part of it: adding or
    // moving one changes the points and faces that follow.
    explicit RandomSheet(uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
        std::uniform_real_distribution<float> depth(1.5f, 30.0f);
        // Each of the values 0 to 19 is equally likely, so about one point in twenty takes each
        // special case below.
        std::uniform_int_distribution<int> kind(0, 19);
        constexpr int kSide = 14;
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c) {
                const int k = kind(random);
                // Mostly in front, some nearer than the near plane or beyond the far one.
                const float z = k == 0 ? 0.5f : k == 1 ? 60.0f : depth(random);
                // Scaling by z cancels the perspective division, so the grid keeps a pitch of
                // 32/12 = 2.67 cells at any depth. On a map of side 64, column 0 lands near 32 -
                // 32 x 7/12 = 13.3 and column 13 near 48.
                const float x = (static_cast<float>(c) - kSide / 2 + jitter(random)) * z / 12.0f;
                const float y = (static_cast<float>(r) - kSide / 2 + jitter(random)) * z / 12.0f;
                points.push_back(k == 2 ? Vec3(std::round(x), std::round(y), z) : Vec3(x, y, z));
            }
        auto at = [](int r, int c) { return static_cast<uint16_t>(r * kSide + c); };
        for (int r = 0; r + 1 < kSide; ++r)
            for (int c = 0; c + 1 < kSide; ++c) {
                const bool away = kind(random) == 0;
                // The two faces of a grid square meet along the edge from (r + 1, c) to (r, c +
                // 1), so both use the same two vertices there.
                std::array<uint16_t, 3> a =
                    pipeline_test::FacingOrigin(points, {at(r, c), at(r + 1, c), at(r, c + 1)});
                std::array<uint16_t, 3> b =
                    pipeline_test::FacingOrigin(points, {at(r + 1, c), at(r + 1, c + 1), at(r, c + 1)});
                // Swapping two corners reverses the winding. Just the first face of the square is
                // turned, so its neighbour still faces the eye.
                if (away)
                    std::swap(a[1], a[2]);
                faces.push_back(a);
                faces.push_back(b);
            }
        // Long faces across the sheet, and faces of no area (a repeated corner).
        std::uniform_int_distribution<int> any(0, kSide * kSide - 1);
        for (int n = 0; n < 40; ++n) {
            const auto a = static_cast<uint16_t>(any(random)), b = static_cast<uint16_t>(any(random));
            // With n at 0, 8, 16, 24 and 32 the third corner repeats the first, which guarantees
            // five faces of no area.
            const auto c = n % 8 == 0 ? a : static_cast<uint16_t>(any(random));
            faces.push_back(pipeline_test::FacingOrigin(points, {a, b, c}));
        }
    }
};

class FlatMeshTwin : public ::testing::TestWithParam<FormCase> {
protected:
    // Draws the sheet once and returns the cells row by row; meshForm reports which path was
    // active.
    std::vector<uint32_t> Draw(const RandomSheet &sheet, bool polygonPath, bool &meshForm) {
        ForcedFeatures features(GetParam().word);
        SpanGlobals = SpanGlobalsRecord{};
        vertexCursor = screenVertices;
        constexpr int32_t side = 64;
        CMipSurface map;
        map.Create(side, side, Format(GetParam().format));
        map.Lock(0);
        // Any format other than kZ32 is taken as 16-bit, which sets both the bytes cleared and the
        // width read back.
        const bool cells16 = GetParam().format != kZ32;
        for (int32_t y = 0; y < side; ++y)
            std::memset(map.Row(y), 0, static_cast<size_t>(side) * (cells16 ? 2 : 4));
        CSoftRasterizer rasterizer;
        rasterizer.SetCpuClass(GetParam().word);
        rasterizer.SetTarget(nullptr);
        rasterizer.SetZBuffer(&map);
        // Leaves a border of one or two cells that neither path may write.
        rasterizer.SetClipRect(CIntRect(1, 2, side - 3, side - 2));
        rasterizer.SetMode(GetParam().mode);
        rasterizer.BeginDraw();
        // Done after the mode is set and drawing has begun, and before Active is asked and the
        // mesh is drawn, so both see the changed binding.
        if (polygonPath)
            depth_twin::TakePolygonPath();
        meshForm = CDepthMeshDraw().Active();
        CCameraView view;
        SetUpSquareView(view, side);
        // Brings the far plane from 100 to 40, so the sheet's points at depth 60 lie beyond it.
        // Without the second update the frustum would still be the one built for 100.
        view.SetFar(40.0f);
        view.UpdateFrustum();
        const CMeshGeometry mesh = pipeline_test::MakeMesh(sheet.points, sheet.faces);
        // The sheet has 14 x 14 = 196 points and 2 x 13 x 13 + 40 = 378 faces, under the two sizes
        // given here.
        CGeometryPipeline pipeline(256, 512, 0);
        pipeline.rasterizer = &rasterizer;
        pipeline.TransformMesh(view, ObjectFrame(), mesh, PIPE_TRANSFORM);
        pipeline.DrawFlatPerspective(view, mesh);
        rasterizer.EndDraw();
        // Cells are widened to 32 bits so that both formats compare as one type, and copied out
        // before the map is unlocked.
        std::vector<uint32_t> cells;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                cells.push_back(cells16 ? reinterpret_cast<const uint16_t *>(map.Row(y))[x]
                                        : reinterpret_cast<const uint32_t *>(map.Row(y))[x]);
        map.Unlock();
        return cells;
    }
};

TEST_P(FlatMeshTwin, MeshFormDrawsTheSameCellsAsThePolygonPath) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const RandomSheet sheet(seed);
        // Each flag starts at the opposite of what is expected, so a Draw that left it unset would
        // fail. The two checks also keep a path from being compared with itself.
        bool meshForm = false, polygonForm = true;
        const std::vector<uint32_t> direct = Draw(sheet, false, meshForm);
        const std::vector<uint32_t> polygons = Draw(sheet, true, polygonForm);
        EXPECT_TRUE(meshForm);
        EXPECT_FALSE(polygonForm);
        int32_t covered = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            ASSERT_EQ(direct[i], polygons[i]) << "seed " << seed << " cell " << i % 64 << "," << i / 64;
            covered += direct[i] != 0;
        }
        // Two empty maps would compare equal, so more than 1024 of the 4096 cells must have been
        // drawn.
        EXPECT_GT(covered, 64 * 64 / 4) << "seed " << seed;
    }
}

// The Pentium II and SSE classes' depth-only draw into 16-bit and 32-bit cells, and the MMX
// class's own converter into 16-bit cells.
INSTANTIATE_TEST_SUITE_P(Forms, FlatMeshTwin,
                         ::testing::Values(FormCase{"Sse16", 0x2800000, kDepthOnly16, kZ16},
                                           FormCase{"Sse32", 0x2800000, 6, kZ32},
                                           FormCase{"Mmx16", 0x800000, kDepthOnly16, kZ16}),
                         depth_twin::FormName);

} // namespace
