// The depth-only mesh form (vertices prepared once, each triangle drawn by one routine) gives,
// cell for cell, what the bound depth-only draw routine gives for the same triangles handed over
// one polygon at a time, including the ties its side rules decide: corners on a quarter-pixel
// lattice shared by many triangles, flat tops and bottoms, faces past the clip and the map, of no
// area and not finite.
#include "raster/depth_mesh.h"
#include "raster/span_registry.h"
#include "raster_fixture.h"
#include "support/depth_twin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace raster_test;

namespace {

constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 36;

using depth_twin::FormCase;

// Points and index triples made from one seed. Triangles name their corners by index, so both
// drawing paths read identical coordinates and many faces share a corner.
struct Lattice {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;

    explicit Lattice(uint32_t seed) {
        std::mt19937 random(seed);
        // In quarter pixels: -24 to 184 is -6 to 46 pixels. It serves both axes, so points fall
        // outside the 40 by 36 map on every side. Quarters are exact in a float, which keeps ties
        // exact.
        std::uniform_int_distribution<int> quarter(-24, 4 * kWidth + 24);
        std::uniform_real_distribution<float> depth(0.01f, 1.0f);
        for (int n = 0; n < 160; ++n)
            points.push_back({static_cast<float>(quarter(random)) * 0.25f,
                              static_cast<float>(quarter(random)) * 0.25f, depth(random)});
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Four awkward points join the pool: a NaN column, an infinite row, a position far off the
        // map, and a NaN depth at an ordinary position.
        points.push_back({nan, 3.0f, 0.5f});
        points.push_back({5.0f, inf, 0.5f});
        points.push_back({1e9f, -1e9f, 0.5f});
        points.push_back({10.0f, 10.0f, nan});
        // Taken before the loop, which appends more points. Random picks therefore stay among the
        // first 164, and those corners are reused often.
        const int count = static_cast<int>(points.size());
        std::uniform_int_distribution<int> any(0, count - 1);
        std::uniform_int_distribution<int> near(-3, 3);
        for (int n = 0; n < 2500; ++n) {
            // Mostly small triangles of neighbouring lattice points, some across the map.
            const int a = any(random);
            std::array<int, 3> t{a, any(random), any(random)};
            if (n % 4 != 0) {
                // Copied, not bound by reference: the push_back calls below may reallocate points
                // and would leave a reference dangling.
                const auto [x, y, w] = points[static_cast<size_t>(a)];
                const int b = static_cast<int>(points.size());
                // Keeps the row and depth of point a, which gives the triangle a level edge, or a
                // zero-length one when the offset is 0.
                points.push_back({x + static_cast<float>(near(random)) * 0.5f, y, w});
                points.push_back({x + static_cast<float>(near(random)) * 0.5f,
                                  y + static_cast<float>(near(random)) * 0.5f, depth(random)});
                t = {a, b, b + 1};
            }
            // A repeated corner gives a triangle without area. This happens 26 times in 2500, at n
            // = 0, 97, 194 and so on.
            if (n % 97 == 0)
                t[2] = t[1];
            triangles.push_back(t);
            // Two lower corners in one column and one row under a third: the side rules decide.
            const auto [x, y, w] = points[static_cast<size_t>(a)];
            const int b = static_cast<int>(points.size());
            // The upper corner is 3 to 7 rows above point a and at most 6 columns aside. The next
            // point lies in a's own column, 0, 0.25 or 0.5 rows lower; with n = 4 the two
            // distances are 7 and 0.25.
            points.push_back(
                {x + static_cast<float>(near(random)) * 2.0f, y - 3.0f - static_cast<float>(n % 5), w});
            points.push_back({x, y + 0.25f * static_cast<float>(n % 3), depth(random)});
            std::array<int, 3> tie{b, b + 1, a};
            // Corner order varies, and with it the winding, so the result can't depend on which
            // corner comes first.
            std::shuffle(tie.begin(), tie.end(), random);
            triangles.push_back(tie);
        }
    }
};

class DepthMeshTwin : public ::testing::TestWithParam<FormCase> {
protected:
    // Draws the whole lattice on a freshly filled depth surface and returns its cells row by row.
    // meshForm reports which path really ran, so the caller can tell a true comparison from one
    // path compared with itself.
    std::vector<uint32_t> Draw(const Lattice &lattice, bool polygonPath, bool &meshForm) {
        ForcedFeatures features(GetParam().word);
        auto z = MakeSurface(kWidth, kHeight, GetParam().format);
        const bool cells16 = GetParam().format == kZ16;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                // Starting depths stay below 0x2000, in the lowest eighth of the range, and the
                // 32-bit format holds the same value in its upper half. The test recomputes this
                // expression to find changed cells, so the two must stay alike.
                if (cells16)
                    At<uint16_t>(*z, x, y) = static_cast<uint16_t>((x * 977 + y * 131) & 0x1FFF);
                else
                    At<uint32_t>(*z, x, y) = static_cast<uint32_t>((x * 977 + y * 131) & 0x1FFF) << 16;
            }
        CSoftRasterizer r;
        r.SetCpuClass(GetParam().word);
        r.SetTarget(nullptr);
        r.SetZBuffer(z.get());
        r.SetClipRect(CIntRect(1, 2, kWidth - 3, kHeight - 2));
        r.BeginDraw();
        r.SetMode(GetParam().mode);
        if (polygonPath)
            depth_twin::TakePolygonPath();
        {
            // Built after SetMode and the optional TakePolygonPath, so that Active answers for the
            // routine bound by then. The enclosing block destroys it before EndDraw.
            const CDepthMeshDraw mesh;
            meshForm = mesh.Active();
            if (meshForm) {
                std::vector<DepthMeshVertex> prepared;
                // Every point is prepared once, in order, so a triangle's indices into points also
                // fit prepared.
                for (const auto &[x, y, w] : lattice.points)
                    mesh.Prepare(x, y, w, prepared.emplace_back());
                for (const auto &t : lattice.triangles)
                    mesh.DrawTriangle(prepared[static_cast<size_t>(t[0])],
                                      prepared[static_cast<size_t>(t[1])],
                                      prepared[static_cast<size_t>(t[2])]);
            } else {
                for (const auto &t : lattice.triangles) {
                    // Back to the start of the shared vertex array, so each polygon holds just its
                    // own three corners.
                    vertexCursor = screenVertices;
                    for (int k : t) {
                        const auto &[x, y, w] = lattice.points[static_cast<size_t>(k)];
                        r.EmitVertex(x, y, 0.0f, w);
                    }
                    r.DrawPolygon();
                }
            }
        }
        r.EndDraw();
        std::vector<uint32_t> cells;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                cells.push_back(cells16 ? At<uint16_t>(*z, x, y) : At<uint32_t>(*z, x, y));
        return cells;
    }
};

TEST_P(DepthMeshTwin, DrawsTheCellsOfTheBoundRoutineTriangleByTriangle) {
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        const Lattice lattice(seed);
        // Both flags start opposite to what is asserted below, so a Draw that failed to set them
        // would be noticed.
        bool meshForm = false, polygonForm = true;
        const std::vector<uint32_t> direct = Draw(lattice, false, meshForm);
        const std::vector<uint32_t> polygons = Draw(lattice, true, polygonForm);
        ASSERT_TRUE(meshForm);
        ASSERT_FALSE(polygonForm);
        int32_t raised = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            ASSERT_EQ(direct[i], polygons[i])
                << "seed " << seed << " cell " << i % kWidth << "," << i / kWidth;
            const uint32_t x = static_cast<uint32_t>(i % kWidth), y = static_cast<uint32_t>(i / kWidth);
            const uint32_t before = (x * 977 + y * 131) & 0x1FFF;
            raised += direct[i] != (GetParam().format == kZ16 ? before : before << 16);
        }
        // Two untouched surfaces would also be equal. More than 36 * 32 / 2 = 576 cells must have
        // changed, out of the 37 * 33 inside the clip, for the match to count.
        EXPECT_GT(raised, (kWidth - 4) * (kHeight - 4) / 2) << "seed " << seed;
    }
}

// Where the bound routine is another family's, or nothing is left to draw, the mesh form stands
// aside (and the caller draws its polygons as before).
TEST(DepthMeshForm, StandsAsideForOtherFamiliesAndEmptyLimits) {
    auto z = MakeSurface(8, 8, kZ16);
    // Rows that give no rounding value use round-to-nearest.
    const struct {
        uint32_t word;
        bool depthSurface;
        CIntRect clip;
        bool active;
        int rounding = FE_TONEAREST;
    } cases[] = {
        {0, true, CIntRect(0, 0, 7, 7), false},             // portable
        {0x80800000, true, CIntRect(0, 0, 7, 7), false},    // K6-3D
        {0x2800000, false, CIntRect(0, 0, 7, 7), false},    // no depth surface
        {0x2800000, true, CIntRect(20, 20, 30, 30), false}, // clip beside the map
        {0x2800000, true, CIntRect(0, 0, 7, 7), true},
        {0x800000, true, CIntRect(0, 0, 7, 7), true},
        // Under another rounding mode the polygons keep their own scopes.
        {0x2800000, true, CIntRect(0, 0, 7, 7), false, FE_TOWARDZERO},
    };
    for (const auto &c : cases) {
        ForcedFeatures features(c.word);
        // The shared state is otherwise reset once per test, and these cases all run within one,
        // so nothing may carry over from the case before.
        SpanGlobals = SpanGlobalsRecord{};
        CSoftRasterizer r;
        r.SetCpuClass(c.word);
        r.SetTarget(nullptr);
        r.SetZBuffer(c.depthSurface ? z.get() : nullptr);
        r.SetClipRect(c.clip);
        r.BeginDraw();
        r.SetMode(0x806);
        std::fesetround(c.rounding);
        // The temporary is built and destroyed under the chosen rounding mode. EXPECT, unlike
        // ASSERT, does not return on failure, so the mode is put back either way.
        EXPECT_EQ(CDepthMeshDraw().Active(), c.active) << std::hex << c.word;
        std::fesetround(FE_TONEAREST);
        r.EndDraw();
    }
}

// Key and surface format must agree: the 16-bit forms use 0x806 with kZ16 and the 32-bit form uses
// 6 with kZ32. Draw takes the surface from one and the routine from the other.
INSTANTIATE_TEST_SUITE_P(Forms, DepthMeshTwin,
                         ::testing::Values(FormCase{"Sse16", 0x2800000, 0x806, kZ16},
                                           FormCase{"Sse32", 0x2800000, 6, kZ32},
                                           FormCase{"Mmx16", 0x800000, 0x806, kZ16}),
                         depth_twin::FormName);

} // namespace
