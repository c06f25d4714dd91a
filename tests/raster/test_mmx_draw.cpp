// The MMX scan converters and their set-up: rows and columns covered, the fan, either winding,
// clipping, the gradients and their packed forms, and the caller's rounding kept.
#include "raster/mmx_family.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <vector>

using namespace raster_test;

namespace {

struct Recorded {
    int32_t row;
    int32_t xs;
    int32_t xe;
    bool operator==(const Recorded &o) const { return row == o.row && xs == o.xs && xe == o.xe; }
    bool operator<(const Recorded &o) const { return row < o.row || (row == o.row && xs < o.xs); }
};

std::vector<Recorded> gSpans;
int gTriangles = 0;
SetupRoutine gRealSetup = nullptr;

void RecordSpan(int32_t xs, int32_t xe, ScanEdge *, ScanEdge *) {
    const bool z = SpanGlobals.targetRow == nullptr;
    const uint8_t *row = z ? SpanGlobals.zRow : SpanGlobals.targetRow;
    const uint8_t *base = z ? SpanGlobals.zPixels : SpanGlobals.targetPixels;
    const int32_t pitch = z ? SpanGlobals.zPitch : SpanGlobals.targetPitch;
    gSpans.push_back({static_cast<int32_t>((row - base) / pitch), xs, xe});
}

void CountingSetup(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    ++gTriangles;
    gRealSetup(left, right, endRow);
}

// A 640 x 480 drawing with a texture and a z-buffer bound and one MMX mode selected; the spans
// are recorded instead of drawn.
class MmxDraw : public ::testing::Test {
protected:
    void Select(uint32_t key) {
        target_ = MakeSurface(640, 480, kR5G6B5);
        z_ = MakeSurface(640, 480, kZ32);
        texture_ = MakeSurface(64, 64, kR5G6B5);
        raster_ = std::make_unique<CSoftRasterizer>();
        raster_->SetTarget(target_.get());
        raster_->SetZBuffer(z_.get());
        raster_->SetClipRect(CIntRect(0, 0, 639, 479));
        raster_->BeginDraw();
        raster_->SetTexture(texture_.get());
        raster_->SetMode(key);
        ASSERT_EQ(SpanRecordName(*raster_->currentRecord)
                      .substr(SpanRecordName(*raster_->currentRecord).size() - 2),
                  "MX");
        gRealSetup = SpanGlobals.setupRoutine;
        SpanGlobals.setupRoutine = &CountingSetup;
        SpanGlobals.spanRoutine = &RecordSpan;
        gSpans.clear();
        gTriangles = 0;
    }

    std::vector<Recorded> Draw(std::initializer_list<Corner> corners) {
        gSpans.clear();
        DrawCorners(*raster_, corners);
        std::vector<Recorded> spans = gSpans;
        std::sort(spans.begin(), spans.end());
        return spans;
    }

    ForcedFeatures mmx_{0x800000};
    std::unique_ptr<CMipSurface> target_, z_, texture_;
    std::unique_ptr<CSoftRasterizer> raster_;
};

const Corner kA{10.2f, 5.3f, 0.5f, 0.1f, 0.2f, 0.3f};
const Corner kB{100.7f, 40.2f, 0.25f, 0.9f, 0.3f, 0.8f};
const Corner kC{30.1f, 80.9f, 0.1f, 0.4f, 0.9f, 0.05f};

TEST_F(MmxDraw, TheTriangleCoversRowsFiveToEighty) {
    Select(ModeTexture);
    const std::vector<Recorded> spans = Draw({kA, kB, kC});
    ASSERT_EQ(spans.size(), 76u);
    for (size_t i = 0; i < spans.size(); ++i)
        EXPECT_EQ(spans[i].row, static_cast<int32_t>(5 + i));
    EXPECT_EQ(spans[0], (Recorded{5, 10, 11}));
    EXPECT_EQ(spans[1], (Recorded{6, 11, 13}));
    EXPECT_EQ(gTriangles, 1);
}

TEST_F(MmxDraw, ACornerHalfAPixelAboveARowStartsAtThatRow) {
    Select(ModeTexture);
    // y = r - 0.5 starts at row r; a bottom corner at r + 0.5 still draws row r.
    const std::vector<Recorded> spans = Draw(
        {{10, 9.5f, 1, 0, 0, 0}, {60, 9.5f, 1, 0, 0, 0}, {60, 20.5f, 1, 0, 0, 0}, {10, 20.5f, 1, 0, 0, 0}});
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().row, 10);
    EXPECT_EQ(spans.back().row, 20);
}

TEST_F(MmxDraw, APixelCentreLyingOnARightEdgeIsDrawn) {
    Select(ModeTexture);
    // The right edge x = 10 + y passes through the centres (10.5, 0.5), (11.5, 1.5), (12.5, 2.5);
    // its slope comes from a division by 3, so only nearest rounding keeps the centres on it.
    const std::vector<Recorded> spans = Draw({{10, 0, 1, 0, 0, 0}, {13, 3, 1, 0, 0, 0}, {0, 3, 1, 0, 0, 0}});
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0], (Recorded{0, 8, 11}));
    EXPECT_EQ(spans[1].xe, 12);
    EXPECT_EQ(spans[2].xe, 13);
}

TEST_F(MmxDraw, EitherWindingCoversTheSamePixels) {
    const uint32_t keys[] = {ModeTexture, 0x4030010E, 0x10E, 0x4220000A};
    for (uint32_t key : keys) {
        Select(key);
        const std::vector<Recorded> forward = Draw({kA, kB, kC});
        const std::vector<Recorded> backward = Draw({kA, kC, kB});
        const std::vector<Recorded> rotated = Draw({kC, kA, kB});
        EXPECT_EQ(forward, backward) << std::hex << key;
        EXPECT_EQ(forward, rotated) << std::hex << key;
    }
}

TEST_F(MmxDraw, AFiveVertexFanDrawsThreeTrianglesEvenWhenTheFirstIsRejected) {
    Select(ModeTexture);
    Draw({{10, 10, 1, 0, 0, 0},
          {60, 12, 1, 0, 0, 0},
          {70, 40, 1, 0, 0, 0},
          {40, 70, 1, 0, 0, 0},
          {5, 50, 1, 0, 0, 0}});
    EXPECT_EQ(gTriangles, 3);
    // The first triangle lies wholly above the clip rectangle; the two others are drawn.
    gTriangles = 0;
    Draw({{10, -50, 1, 0, 0, 0},
          {60, -40, 1, 0, 0, 0},
          {70, -30, 1, 0, 0, 0},
          {40, 70, 1, 0, 0, 0},
          {5, 50, 1, 0, 0, 0}});
    EXPECT_EQ(gTriangles, 2);
}

TEST_F(MmxDraw, DrawingTheSameVerticesAgainDrawsThemShiftedByHalfAPixel) {
    Select(ModeTexture);
    Draw({kA, kB, kC});
    gSpans.clear();
    raster_->DrawPolygon(); // the cursor still ends the same three, now prepared
    std::vector<Recorded> again = gSpans;
    std::sort(again.begin(), again.end());
    auto shifted = [](Corner c) {
        c.x += 0.5f;
        c.y += 0.5f;
        return c;
    };
    EXPECT_EQ(again, Draw({shifted(kA), shifted(kB), shifted(kC)}));
}

TEST_F(MmxDraw, RowsBeyondTheClipAndDegenerateTrianglesDrawNothing) {
    Select(ModeTexture);
    EXPECT_TRUE(Draw({{10, 20.2f, 1, 0, 0, 0}, {50, 20.4f, 1, 0, 0, 0}, {30, 20.1f, 1, 0, 0, 0}}).empty());
    EXPECT_TRUE(Draw({{10, -20, 1, 0, 0, 0}, {50, -20, 1, 0, 0, 0}, {30, -0.6f, 1, 0, 0, 0}}).empty());
    EXPECT_TRUE(Draw({{10, 479.5f, 1, 0, 0, 0}, {50, 500, 1, 0, 0, 0}, {30, 600, 1, 0, 0, 0}}).empty());
    // Collinear corners on three rows, and a corner that is not a number.
    EXPECT_TRUE(Draw({{10, 10, 1, 0, 0, 0}, {20, 20, 1, 0, 0, 0}, {30, 30, 1, 0, 0, 0}}).empty());
    EXPECT_TRUE(Draw({{10, 10, 1, 0, 0, 0}, {NAN, 20, 1, 0, 0, 0}, {30, 50, 1, 0, 0, 0}}).empty());
    EXPECT_EQ(gTriangles, 0);
}

TEST_F(MmxDraw, ACornerWithAnInfiniteOrMissingCoordinateDropsTheTriangleWhereverItIs) {
    const float bad[] = {INFINITY, -INFINITY, NAN};
    for (uint32_t key : {ModeTexture, 0x10Eu, 0x30010Eu}) {
        Select(key);
        for (int corner = 0; corner < 3; ++corner) {
            for (int coordinate = 0; coordinate < 2; ++coordinate) {
                for (float value : bad) {
                    Corner corners[3] = {{10, 10, 0.5f, 0.1f, 0.2f, 0.3f},
                                         {200, 60, 0.25f, 0.9f, 0.3f, 0.8f},
                                         {40, 300, 0.1f, 0.4f, 0.9f, 0.05f}};
                    (coordinate == 0 ? corners[corner].x : corners[corner].y) = value;
                    EXPECT_TRUE(Draw({corners[0], corners[1], corners[2]}).empty())
                        << std::hex << key << std::dec << " corner " << corner << " coordinate " << coordinate
                        << " value " << value;
                }
            }
        }
        EXPECT_EQ(gTriangles, 0) << std::hex << key;
        // The same corners, all finite, reach the set-up.
        Draw({{10, 10, 0.5f, 0.1f, 0.2f, 0.3f}, {200, 60, 0.25f, 0.9f, 0.3f, 0.8f}, {40, 300, 0.1f, 0.4f, 0.9f, 0.05f}});
        EXPECT_EQ(gTriangles, 1) << std::hex << key;
    }
}

TEST_F(MmxDraw, ACornerFarBelowTheSurfaceEndsTheTriangleAtTheClipsLastRow) {
    // Its row is limited before it is converted (a row past the integers would sort it first).
    for (float farY : {1e12f, 3e9f, 16777300.0f}) {
        Select(ModeTexture);
        const std::vector<Recorded> spans =
            Draw({{100, 10, 1, 0, 0, 0}, {300, 200, 1, 0, 0, 0}, {200.25f, farY, 1, 0, 0, 0}});
        ASSERT_EQ(spans.size(), 470u) << farY;
        for (size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].row, static_cast<int32_t>(10 + i)) << farY;
        // The left edge runs from (100.5, 10.5) toward x = 200.75, nearly straight down.
        EXPECT_EQ(spans.front().xs, 100);
        EXPECT_EQ(spans.back().xs, 100) << farY;
        EXPECT_EQ(gTriangles, 1) << farY;
    }
}

TEST_F(MmxDraw, ClipRowsCutTheTriangle) {
    Select(ModeTexture);
    // Middle row above the clip top: one section of the lower and long edges from row 0.
    std::vector<Recorded> spans = Draw({{10, -30, 1, 0, 0, 0}, {80, -5, 1, 0, 0, 0}, {40, 30, 1, 0, 0, 0}});
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().row, 0);
    EXPECT_EQ(spans.back().row, 29);
    // Middle row below the clip bottom: the last row drawn is the clip's last.
    spans = Draw({{10, 450, 1, 0, 0, 0}, {280, 700, 1, 0, 0, 0}, {-200, 900, 1, 0, 0, 0}});
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().row, 450);
    EXPECT_EQ(spans.size(), 30u);
    EXPECT_EQ(spans.back().row, 479);
    // A left edge beyond the clip's left starts at column 0; a right one is cut at 640.
    spans = Draw({{-100, 100, 1, 0, 0, 0}, {900, 120, 1, 0, 0, 0}, {300, 160, 1, 0, 0, 0}});
    for (const Recorded &s : spans) {
        EXPECT_GE(s.xs, 0);
        EXPECT_LE(s.xe, 640);
    }
    EXPECT_EQ(spans.front().xs, 0);
}

TEST_F(MmxDraw, ATwoSectionTriangleDrawsEveryRowOnceWhicheverSideTheLongEdgeIs) {
    Select(ModeTexture);
    for (float middleX : {5.0f, 95.0f}) {
        const std::vector<Recorded> spans =
            Draw({{50, 10, 1, 0, 0, 0}, {middleX, 40, 1, 0, 0, 0}, {50, 70, 1, 0, 0, 0}});
        ASSERT_EQ(spans.size(), 60u) << middleX;
        for (size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].row, static_cast<int32_t>(10 + i));
        // The widest row is the middle corner's.
        const auto widest =
            std::max_element(spans.begin(), spans.end(),
                             [](const Recorded &a, const Recorded &b) { return a.xe - a.xs < b.xe - b.xs; });
        EXPECT_NEAR(widest->row, 40, 1) << middleX;
    }
}

TEST_F(MmxDraw, TheGradientsOfTheTriangleAndTheirPackedForms) {
    for (bool reversed : {false, true}) {
        Select(0x4030010E); // z-buffered, perspective, Gouraud mono
        if (reversed)
            Draw({kA, kC, kB});
        else
            Draw({kA, kB, kC});
        const SpanGlobalsRecord &g = SpanGlobals;
        EXPECT_NEAR(g.dWdx, -0.0008036, 2e-7);
        EXPECT_NEAR(g.dIdx, 247.99, 0.01);
        EXPECT_EQ(g.intensityStep, 247);
        EXPECT_EQ(g.intensityStep2, 494u * 0x0001000100010001ull);
        EXPECT_EQ(g.zStep, TruncToInt32(static_cast<double>(g.dWdx) * 2147483648.0));
        EXPECT_NEAR(g.zStep, -1.726e6, 1e3);
        EXPECT_EQ(static_cast<uint32_t>(g.zStepSwapped),
                  (static_cast<uint32_t>(g.zStep) << 16) | (static_cast<uint32_t>(g.zStep) >> 16));
        EXPECT_FLOAT_EQ(g.dWdx32, g.dWdx * 32.0f);
    }
}

TEST_F(MmxDraw, LinearStepsAreWholeUnitsTimesSixtyFour) {
    Select(0x10E);
    Draw({kA, kB, kC});
    const SpanGlobalsRecord &g = SpanGlobals;
    const uint32_t du = static_cast<uint32_t>(TruncToInt32(g.dUdx)) << 6;
    const uint32_t dv = static_cast<uint32_t>(TruncToInt32(g.dVdx)) << 6;
    EXPECT_EQ(g.uvStep, (static_cast<uint64_t>(dv) << 32) | du);
    EXPECT_EQ(g.uStep2, (static_cast<uint64_t>(2 * du) << 32) | (2 * du));
    EXPECT_EQ(g.vStep2, (static_cast<uint64_t>(2 * dv) << 32) | (2 * dv));
    // w carries 2^31 in the linear z member: its step is the z step.
    EXPECT_EQ(g.zStep, TruncToInt32(g.dWdx));
    EXPECT_LT(g.zStep, -1000000);
}

TEST(MmxSetup, ANegativeIntensityStepFillsItsSixteenBitLanes) {
    ScanEdge left, right;
    left.firstRow = right.firstRow = 3;
    left.endRow = right.endRow = 3;
    left.xStep = 0.0f;
    right.xStep = 1.0f;
    left.intensityStep = 0.0f;
    right.intensityStep = -100.0f;
    MmxScanMember member;
    member.texture = false;
    member.gouraud = true;
    MmxSetupTriangle(member, &left, &right, 3);
    EXPECT_EQ(SpanGlobals.intensityStep, 0xFF9C);
    EXPECT_EQ(SpanGlobals.intensityStep2, 0xFF38FF38FF38FF38ull);
}

TEST_F(MmxDraw, TheDepthOnlyMemberTouchesNoTargetRow) {
    auto z16 = MakeSurface(640, 480, kZ16);
    Select(ModeTexture);
    raster_->SetZBuffer(z16.get());
    raster_->BeginDraw();
    SpanGlobals.setupRoutine = &SetupZi32bMX;
    SpanGlobals.targetRow = nullptr;
    gSpans.clear();
    vertexCursor = screenVertices;
    for (const Corner &c : {kA, kB, kC}) {
        vertexCursor->u = 0.7f;
        raster_->EmitVertex(c.x, c.y, 0.0f, c.w);
    }
    DrawZi32bMX();
    EXPECT_EQ(SpanGlobals.targetRow, nullptr);
    EXPECT_EQ(gSpans.size(), 76u);
    EXPECT_EQ(screenVertices[0].u, 0.7f); // no texture coordinates prepared
    EXPECT_EQ(screenVertices[0].w, 0.5f * 2147483648.0f);
}

TEST_F(MmxDraw, TheCallersRoundingIsGivenBack) {
    Select(0x4030010E);
    std::fesetround(FE_UPWARD);
    Draw({kA, kB, kC});
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
}

// Inside a polygon run the converter keeps the limits and the rounding check of the run's first
// polygon; a new run, or a polygon outside any, asks for them again.
TEST_F(MmxDraw, APolygonRunKeepsTheClipItBeganWithAndTheNextRunTakesTheNewOne) {
    Select(ModeTexture);
    const std::initializer_list<Corner> wide = {
        {-100, 100, 1, 0, 0, 0}, {900, 120, 1, 0, 0, 0}, {300, 160, 1, 0, 0, 0}};
    // The triangle drawn twice in one run: the second polygon must draw what the first drew.
    auto twiceInRun = [&] {
        CPolygonRun run;
        const std::vector<Recorded> first = Draw(wide);
        EXPECT_EQ(Draw(wide), first);
        return first;
    };
    const std::vector<Recorded> full = twiceInRun();
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(full.front().xs, 0);
    raster_->SetClipRect(CIntRect(100, 110, 199, 479));
    const std::vector<Recorded> narrow = twiceInRun();
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow.front().row, 110);
    for (const Recorded &s : narrow) {
        EXPECT_GE(s.xs, 100);
        EXPECT_LE(s.xe, 200);
    }
    EXPECT_EQ(Draw(wide), narrow);
    raster_->SetClipRect(CIntRect(0, 0, 639, 479));
    EXPECT_EQ(Draw(wide), full);
}

TEST_F(MmxDraw, APolygonRunBegunAtAnotherRoundingDrawsEveryPolygonAtNearestAndGivesItBack) {
    Select(0x4030010E);
    const std::vector<Recorded> nearest = Draw({kA, kB, kC});
    std::fesetround(FE_UPWARD);
    std::vector<Recorded> first, second;
    {
        CPolygonRun run;
        first = Draw({kA, kB, kC});
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
        second = Draw({kA, kB, kC});
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
    }
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(first, nearest);
    EXPECT_EQ(second, nearest);
}

TEST_F(MmxDraw, VertexPreparation) {
    Select(0x10010E); // z-buffered linear Gouraud mono
    Draw({{10, 10, 0.5f, 0.5f, 0.25f, 1.5f}, {60, 12, 0.25f, 1, 0, 0.5f}, {30, 40, 0.1f, 0, 1, 0}});
    EXPECT_EQ(screenVertices[0].x, 10.5f);
    EXPECT_EQ(screenVertices[0].b, 32767.0f); // limited to 1 first
    EXPECT_EQ(screenVertices[0].w, 0.5f * 2147483648.0f);
    EXPECT_EQ(screenVertices[0].u, 0.5f * SpanGlobals.uScale);
    Select(0x4020000A); // perspective: U and V carry w, w stays
    Draw({{10, 10, 0.5f, 0.5f, 0.25f, 1}, {60, 12, 0.25f, 1, 0, 1}, {30, 40, 0.1f, 0, 1, 1}});
    EXPECT_EQ(screenVertices[0].w, 0.5f);
    EXPECT_EQ(screenVertices[1].u, SpanGlobals.uScale * 0.25f);
}

} // namespace
