// The portable depth-only drawing of many small triangles (the silhouettes of the projected
// shadows) gives, cell for cell, what its set-up and span routines give when called through the
// published pointers one row at a time.
#include "raster/portable_family.h"
#include "raster/span_registry.h"
#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace raster_test;

namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 40;

// The portable set-up under another address: the draw then walks the rows through the span
// pointer instead of drawing them itself.
void ForwardedSetup(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    PortableSetupTrapezoid(left, right, endRow);
}

struct Scatter {
    // Mostly triangles of a few pixels, some long enough for spans of many cells, some reaching
    // past the clip and the map, some fans of four and five corners.
    std::vector<std::vector<Corner>> polygons;

    explicit Scatter(uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> anywhere(-6.0f, static_cast<float>(kWidth) + 6.0f);
        std::uniform_real_distribution<float> small(-4.0f, 4.0f);
        std::uniform_real_distribution<float> large(-30.0f, 30.0f);
        std::uniform_real_distribution<float> depth(0.01f, 1.0f);
        std::uniform_int_distribution<int> kind(0, 9);
        for (int n = 0; n < 3000; ++n) {
            const int k = kind(random);
            const int corners = k == 9 ? 5 : k == 8 ? 4 : 3;
            auto &spread = k >= 6 ? large : small;
            const float cx = anywhere(random), cy = anywhere(random);
            std::vector<Corner> polygon;
            for (int c = 0; c < corners; ++c)
                polygon.push_back({cx + spread(random), cy + spread(random), depth(random), 0, 0, 0});
            polygons.push_back(std::move(polygon));
        }
        // Rows and corners on exact pixel edges, where the row rounding decides.
        polygons.push_back({{3, 3, 0.5f, 0, 0, 0}, {11, 3, 0.25f, 0, 0, 0}, {3, 9, 0.75f, 0, 0, 0}});
        polygons.push_back({{20, 5, 0.5f, 0, 0, 0}, {28, 5.5f, 0.5f, 0, 0, 0}, {24, 5.25f, 0.5f, 0, 0, 0}});
    }
};

struct DepthCase {
    uint32_t key;
    uint32_t format;
};

class PortableDepthTriangles : public ::testing::TestWithParam<DepthCase> {
protected:
    std::vector<uint32_t> Draw(const Scatter &scatter, bool throughPointers) {
        auto z = MakeSurface(kWidth, kHeight, GetParam().format);
        CSoftRasterizer r;
        r.SetTarget(nullptr);
        r.SetZBuffer(z.get());
        r.SetClipRect(CIntRect(1, 2, kWidth - 3, kHeight - 2));
        r.BeginDraw();
        r.SetMode(GetParam().key);
        EXPECT_EQ(SpanGlobals.setupRoutine, &PortableSetupTrapezoid);
        if (throughPointers)
            SpanGlobals.setupRoutine = &ForwardedSetup;
        for (const auto &polygon : scatter.polygons) {
            vertexCursor = screenVertices;
            for (const Corner &c : polygon)
                r.EmitVertex(c.x, c.y, 0.0f, c.w);
            r.DrawPolygon();
        }
        std::vector<uint32_t> cells;
        const bool cells16 = GetParam().format == kZ16;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                cells.push_back(cells16 ? At<uint16_t>(*z, x, y) : At<uint32_t>(*z, x, y));
        return cells;
    }
};

TEST_P(PortableDepthTriangles, DrawTheSameCellsAsTheRowByRowRoutines) {
    ForcedFeatures features(0);
    for (uint32_t seed : {1u, 2u, 3u}) {
        const Scatter scatter(seed);
        const std::vector<uint32_t> direct = Draw(scatter, false);
        const std::vector<uint32_t> rowByRow = Draw(scatter, true);
        int32_t covered = 0;
        for (size_t i = 0; i < direct.size(); ++i) {
            ASSERT_EQ(direct[i], rowByRow[i]) << "seed " << seed << " cell " << i % kWidth << "," << i / kWidth;
            covered += direct[i] != 0;
        }
        // Drawn inside the clip only, and most of it covered.
        EXPECT_GT(covered, (kWidth - 4) * (kHeight - 4) / 2);
        for (int32_t x = 0; x < kWidth; ++x) {
            EXPECT_EQ(direct[x], 0u);
            EXPECT_EQ(direct[static_cast<size_t>(kHeight - 1) * kWidth + x], 0u);
        }
        for (int32_t y = 0; y < kHeight; ++y) {
            EXPECT_EQ(direct[static_cast<size_t>(y) * kWidth], 0u);
            EXPECT_EQ(direct[static_cast<size_t>(y) * kWidth + kWidth - 1], 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, PortableDepthTriangles,
                         ::testing::Values(DepthCase{ModeZ16 | ModeZBuffer | ModeW, kZ16},
                                           DepthCase{ModeZ32 | ModeZBuffer | ModeW, kZ32}),
                         [](const ::testing::TestParamInfo<DepthCase> &info) {
                             return info.param.format == kZ16 ? std::string("Cells16") : std::string("Cells32");
                         });

} // namespace
