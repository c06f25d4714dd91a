// The warp draw and set-up routines: fan order, the rows a triangle covers, edge cases of the
// edges, the clip, and the runs of a coverage clip.
#include "test_warp_raster_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace warp_raster_test;

namespace {

// The four draw families, each drawing the colour pass of a 64 x 64 target with a recording span.
const uint32_t kDrawFamilies[] = {0x0, 0x1, 0x808001, 0x80800001};

class WarpRasterDraw : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        rasterizer = MakeRasterizer(GetParam());
        target = MakeSurface(64, 64, kR5G6B5);
        face = MakeSurface(16, 16, kR5G6B5);
        rasterizer->SetTarget(target.get());
        rasterizer->SetZBuffer(nullptr);
        rasterizer->SetClipRect(CIntRect(0, 0, 63, 63));
        rasterizer->BeginDraw();
        rasterizer->SetColourFace(face.get());
        rasterizer->SetDepthFace(nullptr);
        Select();
    }
    void Select() {
        rasterizer->SelectWarpSpan(kWarpModeWord);
        SpanGlobals.spanRoutine = &RecordingSpan;
        recordedSpans.clear();
    }
    std::set<int32_t> Rows() const {
        std::set<int32_t> rows;
        for (const SpanCall &c : recordedSpans)
            rows.insert(c.row);
        return rows;
    }
    std::unique_ptr<CWarpRasterizer> rasterizer;
    std::unique_ptr<CMipSurface> target, face;
};

TEST_P(WarpRasterDraw, ATopAtTenPointTwoStartsOnRowTenAndAtTenPointSixOnRowEleven) {
    DrawCorners({{5, 10.2f, 1, 0.1f, 0.1f}, {40, 10.2f, 1, 0.9f, 0.1f}, {20, 40, 1, 0.5f, 0.9f}});
    ASSERT_FALSE(recordedSpans.empty());
    EXPECT_EQ(*Rows().begin(), 10);
    EXPECT_LE(*Rows().rbegin(), 39);
    recordedSpans.clear();
    DrawCorners({{5, 10.6f, 1, 0.1f, 0.1f}, {40, 10.6f, 1, 0.9f, 0.1f}, {20, 40, 1, 0.5f, 0.9f}});
    ASSERT_FALSE(recordedSpans.empty());
    EXPECT_EQ(*Rows().begin(), 11);
}

// The left edge's coordinates each span call finds, by row.
struct EdgeAtRow {
    float u, v, w;
};
std::map<int32_t, EdgeAtRow> edgesAtRows;
void EdgeRecordingSpan(int32_t, int32_t, ScanEdge *left, ScanEdge *) {
    edgesAtRows[SpanGlobals.currentRow] = {left->u, left->v, left->w};
}

// Triangles whose upper rows (some, or all of the upper part) lie left of the clip draw nothing
// on them, yet their left edge, which runs on into the lower part, steps on every row: the rows
// they draw find the very coordinates that the same triangle moved right finds there (its edges'
// u, v and w do not depend on x), drawing those rows too.
TEST_P(WarpRasterDraw, RowsBelowRowsThatDrawNothingFindTheEdgeSteppedOverThem) {
    const auto draw = [&](const std::vector<Corner> &corners, float shift) {
        Select();
        SpanGlobals.spanRoutine = &EdgeRecordingSpan;
        edgesAtRows.clear();
        std::vector<Corner> moved = corners;
        for (Corner &c : moved)
            c.x += shift;
        DrawCorners(moved.data(), moved.size());
        return edgesAtRows;
    };
    // The first rows cut; then the whole upper part cut, the lower part drawn.
    const std::vector<std::vector<Corner>> triangles = {
        {{-40, 2, 0.9f, 0.1f, 0.1f}, {60, 30, 0.6f, 0.9f, 0.2f}, {10, 60, 0.75f, 0.4f, 0.9f}},
        {{-40, 2, 0.9f, 0.1f, 0.1f}, {-3, 30, 0.6f, 0.9f, 0.2f}, {30, 60, 0.75f, 0.4f, 0.9f}},
    };
    for (const std::vector<Corner> &corners : triangles) {
        const std::map<int32_t, EdgeAtRow> cut = draw(corners, 0), moved = draw(corners, 40);
        int32_t common = 0;
        for (const auto &[row, edge] : cut) {
            if (moved.count(row) == 0)
                continue;
            ++common;
            const EdgeAtRow &expected = moved.at(row);
            EXPECT_EQ(edge.u, expected.u) << row;
            EXPECT_EQ(edge.v, expected.v) << row;
            EXPECT_EQ(edge.w, expected.w) << row;
        }
        EXPECT_GE(common, 15) << corners[1].x;
        ASSERT_FALSE(cut.empty());
        EXPECT_GT(cut.begin()->first, 4);
        EXPECT_LT(cut.begin()->first, 35);
    }
}

struct SetupCall {
    int32_t first, end;
};
std::vector<SetupCall> setupCalls;
void RecordingSetup(ScanEdge *left, ScanEdge *right, int32_t splitRow) {
    int32_t end = splitRow;
    if (SpanGlobals.nextLeftEdge != nullptr)
        end = std::min(SpanGlobals.nextLeftEdge->endRow, SpanGlobals.nextRightEdge->endRow);
    setupCalls.push_back({left->firstRow, end});
}

TEST_P(WarpRasterDraw, FiveVerticesDrawAFanAroundTheFirst) {
    SpanGlobals.setupRoutine = &RecordingSetup;
    setupCalls.clear();
    DrawCorners({{0, 20, 1, 0.1f, 0.5f},
                 {10, 0, 1, 0.3f, 0.1f},
                 {30, 10, 1, 0.9f, 0.3f},
                 {30, 30, 1, 0.9f, 0.7f},
                 {10, 45, 1, 0.3f, 0.9f}});
    ASSERT_EQ(setupCalls.size(), 3u);
    // (0, 1, 2) spans y 0..20, (0, 2, 3) 10..30, (0, 3, 4) 20..45.
    EXPECT_EQ(setupCalls[0].first, 0);
    EXPECT_EQ(setupCalls[0].end, 20);
    EXPECT_EQ(setupCalls[1].first, 10);
    EXPECT_EQ(setupCalls[1].end, 30);
    EXPECT_EQ(setupCalls[2].first, 20);
    EXPECT_EQ(setupCalls[2].end, 45);
}

TEST_P(WarpRasterDraw, ATopOnOneRowDrawsOnePart) {
    SpanGlobals.setupRoutine = &RecordingSetup;
    setupCalls.clear();
    DrawCorners({{10, 5, 1, 0.1f, 0.1f}, {30, 5, 1, 0.9f, 0.1f}, {20, 25, 1, 0.5f, 0.9f}});
    ASSERT_EQ(setupCalls.size(), 1u);
    EXPECT_EQ(setupCalls[0].first, 5);
    EXPECT_EQ(setupCalls[0].end, 25);
    EXPECT_EQ(SpanGlobals.nextLeftEdge, nullptr);
    // And drawn for real, every row 5..24 gets one span that narrows downwards.
    Select();
    DrawCorners({{10, 5, 1, 0.1f, 0.1f}, {30, 5, 1, 0.9f, 0.1f}, {20, 25, 1, 0.5f, 0.9f}});
    // Rows 5 to 24; the apex row may hold no pixel centre.
    ASSERT_GE(recordedSpans.size(), 19u);
    ASSERT_LE(recordedSpans.size(), 20u);
    EXPECT_EQ(recordedSpans.front().row, 5);
    EXPECT_GT(recordedSpans.front().x1 - recordedSpans.front().x0,
              recordedSpans.back().x1 - recordedSpans.back().x0);
}

TEST_P(WarpRasterDraw, TheClipsLastRowIsDrawnAndAnEndOnItStopsAbove) {
    rasterizer->SetClipRect(CIntRect(0, 0, 63, 19));
    Select();
    DrawCorners({{5, 19.2f, 1, 0.1f, 0.1f}, {40, 19.2f, 1, 0.9f, 0.1f}, {20, 40, 1, 0.5f, 0.9f}});
    EXPECT_EQ(Rows(), std::set<int32_t>{19});
    recordedSpans.clear();
    DrawCorners({{5, 2, 1, 0.1f, 0.1f}, {30, 19.2f, 1, 0.5f, 0.9f}, {2, 19.2f, 1, 0.1f, 0.9f}});
    ASSERT_FALSE(recordedSpans.empty());
    EXPECT_EQ(*Rows().rbegin(), 18);
}

TEST_P(WarpRasterDraw, ColumnsAreCutAtTheClipAndDegenerateTrianglesDrawNothing) {
    rasterizer->SetClipRect(CIntRect(10, 0, 19, 63));
    Select();
    DrawCorners({{0, 0, 1, 0, 0}, {60, 0, 1, 1, 0}, {60, 30, 1, 1, 1}, {0, 30, 1, 0, 1}});
    ASSERT_FALSE(recordedSpans.empty());
    for (const SpanCall &c : recordedSpans) {
        EXPECT_GE(c.x0, 10);
        EXPECT_LE(c.x1, 20);
    }
    recordedSpans.clear();
    DrawCorners({{5, 5.1f, 1, 0, 0}, {40, 5.3f, 1, 1, 0}, {20, 5.2f, 1, 1, 1}});
    DrawCorners({{5, 5, 1, 0, 0}, {5, 30, 1, 1, 0}, {5, 50, 1, 1, 1}});
    EXPECT_TRUE(recordedSpans.empty());
}

// A clip larger than the surfaces bound at BeginDraw never reaches past them.
TEST_P(WarpRasterDraw, AClipBeyondTheTargetStaysInsideIt) {
    rasterizer->SetClipRect(CIntRect(-100, -100, 1000, 1000));
    Select();
    DrawCorners({{-50, -50, 1, 0, 0}, {500, -50, 1, 1, 0}, {500, 500, 1, 1, 1}, {-50, 500, 1, 0, 1}});
    ASSERT_FALSE(recordedSpans.empty());
    std::set<int32_t> rows;
    for (const SpanCall &c : recordedSpans) {
        EXPECT_GE(c.x0, 0);
        EXPECT_LE(c.x1, 64);
        EXPECT_GE(c.row, 0);
        EXPECT_LT(c.row, 64);
        rows.insert(c.row);
    }
    EXPECT_EQ(rows.size(), 64u);
}

INSTANTIATE_TEST_SUITE_P(Families, WarpRasterDraw, ::testing::ValuesIn(kDrawFamilies));

// The coverage set-ups: a 1024-column area has 16-column blocks.
class WarpRasterCoverage : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        rasterizer = MakeRasterizer(GetParam());
        zBuffer = MakeSurface(1024, 8, kZ32);
        depth = MakeSurface(16, 16, kZ32);
        mask.Resize(1024, 8);
    }
    void Draw(float top, float x0, float x1) {
        rasterizer->SetTarget(nullptr);
        rasterizer->SetCoverageClip(mask);
        rasterizer->SetZBuffer(zBuffer.get());
        rasterizer->BeginDraw();
        rasterizer->SetColourFace(nullptr);
        rasterizer->SetDepthFace(depth.get());
        rasterizer->SelectWarpSpan(kWarpModeWord);
        SpanGlobals.spanRoutine = &RecordingSpan;
        recordedSpans.clear();
        // One triangle whose row `top` runs from x0 to x1; the clip keeps the touched rows only.
        DrawCorners({{x0 - 0.4f, top - 0.4f, 1, 0.1f, 0.1f},
                     {x1 - 0.4f, top - 0.4f, 1, 0.9f, 0.1f},
                     {x0 - 0.4f, top + 100000.0f, 1, 0.1f, 0.9f}});
    }
    std::unique_ptr<CWarpRasterizer> rasterizer;
    std::unique_ptr<CMipSurface> zBuffer, depth;
    CCoverageMask mask;
};

TEST_P(WarpRasterCoverage, TouchedRunsGiveOneSpanEach) {
    mask.AddRect(CIntRect(48, 0, 63, 0));     // block 3
    mask.AddRect(CIntRect(80, 0, 111, 0));    // blocks 5 and 6
    mask.AddRect(CIntRect(0, 0, 0, 0));       // block 0 and
    mask.AddRect(CIntRect(1023, 0, 1023, 0)); // block 63 widen the bounds
    Draw(0, 40, 120);                         // blocks 2 to 7
    const std::vector<SpanCall> expected = {{0, 48, 64}, {0, 80, 112}};
    EXPECT_EQ(recordedSpans, expected);
}

TEST_P(WarpRasterCoverage, AWholeTouchedRowGivesOneSpanUpToThirtyTwoBlocksThenSplits) {
    mask.AddRect(CIntRect(0, 2, 1023, 2));
    Draw(2, 20, 500); // blocks 1 to 31
    EXPECT_EQ(recordedSpans, (std::vector<SpanCall>{{2, 20, 500}}));
    Draw(2, 20, 660); // blocks 1 to 41: the 33rd is block 33, column 528
    EXPECT_EQ(recordedSpans, (std::vector<SpanCall>{{2, 20, 528}, {2, 528, 660}}));
}

TEST_P(WarpRasterCoverage, AnUntouchedMaskDrawsNothing) {
    Draw(3, 20, 500);
    EXPECT_TRUE(recordedSpans.empty());
}

// Classes 1 and 2 use the rectangle set-up under a coverage clip: the touched bounds drawn whole.
TEST(WarpRasterCoverageC, TheBoundingBoxIsDrawnWhole) {
    auto r = MakeRasterizer(0x1);
    auto z = MakeSurface(1024, 8, kZ32);
    auto depth = MakeSurface(16, 16, kZ32);
    CCoverageMask mask;
    mask.Resize(1024, 8);
    mask.AddRect(CIntRect(48, 0, 63, 0));
    mask.AddRect(CIntRect(80, 0, 111, 0));
    r->SetCoverageClip(mask);
    r->SetZBuffer(z.get());
    r->BeginDraw();
    r->SetDepthFace(depth.get());
    r->SelectWarpSpan(kWarpModeWord);
    EXPECT_EQ(SpanGlobals.setupRoutine, &WarpSetupC);
    SpanGlobals.spanRoutine = &RecordingSpan;
    recordedSpans.clear();
    DrawCorners({{0, -0.4f, 1, 0.1f, 0.1f}, {200, -0.4f, 1, 0.9f, 0.1f}, {0, 100000.0f, 1, 0.1f, 0.9f}});
    EXPECT_EQ(recordedSpans, (std::vector<SpanCall>{{0, 48, 112}}));
}

// A mask of a width that 64 does not divide: a touched run over the last columns is drawn up to the
// row's end.
TEST_P(WarpRasterCoverage, TheLastColumnsOfAnyWidthAreDrawn) {
    for (const int32_t width : {520, 576, 1030}) {
        zBuffer = MakeSurface(width, 8, kZ32);
        mask.Resize(width, 8);
        mask.AddRect(CIntRect(width - 8, 1, width - 1, 1));
        Draw(1, static_cast<float>(width - 40), static_cast<float>(width));
        ASSERT_FALSE(recordedSpans.empty()) << width;
        EXPECT_EQ(recordedSpans.back().row, 1) << width;
        EXPECT_EQ(recordedSpans.back().x1, width) << width;
        EXPECT_LE(recordedSpans.back().x0, width - 8) << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, WarpRasterCoverage,
                         ::testing::Values(0x800001u, 0x808001u, 0x80800001u, 0x04808001u));

} // namespace
