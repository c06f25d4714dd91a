// Depth-only and projected-shadow records of every processor family: the depth maps they write,
// the equal-depth rule that sets the portable spans apart, the shadow test's threshold, its empty
// cells and its map border, and each family's shadow picture against its reference.
#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/portable_family.h"
#include "raster_harness.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <immintrin.h>

using namespace raster_test;

namespace {

constexpr uint32_t kClass1 = 0;
constexpr uint32_t kClass4 = 0x800000;
constexpr uint32_t kClass8 = 0x808000;
constexpr uint32_t kClass16 = 0x80800000;
constexpr uint32_t kClass32 = 0x2800000;

constexpr uint32_t kDepth16Key = 0x806;
constexpr uint32_t kDepth32Key = 0x106;
constexpr uint32_t kShadowKey = 0x10117;
constexpr uint16_t kShadowColour = 0xABCD;
constexpr uint16_t kBackground = 0x1234;

struct DepthCase {
    uint32_t features;
    uint32_t key;
    const char *record;
    uint32_t cell; // every covered cell for a quad at 1/z 0.5
};

class DepthOnly : public ::testing::TestWithParam<DepthCase> {};

// A depth map as the shadow pass draws it: no target bound, a quad over most of the map.
TEST_P(DepthOnly, AQuadAtHalfFillsItsCellsWithTheHalfDepth) {
    const DepthCase c = GetParam();
    ForcedFeatures features(c.features);
    const bool cells16 = c.key == kDepth16Key;
    auto z = MakeSurface(64, 64, cells16 ? kZ16 : kZ32);
    CSoftRasterizer r;
    r.SetTarget(nullptr);
    r.SetZBuffer(z.get());
    r.SetClipRect(CIntRect(0, 0, 63, 63));
    r.BeginDraw();
    r.SetMode(c.key);
    ASSERT_EQ(SpanRecordName(*r.currentRecord), c.record);
    DrawCorners(r, {{4, 4, 0.5f, 0, 0, 0}, {60, 4, 0.5f, 0, 0, 0}, {60, 60, 0.5f, 0, 0, 0}, {4, 60, 0.5f, 0, 0, 0}});
    int covered = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t cell = cells16 ? At<uint16_t>(*z, x, y) : At<uint32_t>(*z, x, y);
            const bool inside = x >= 4 && x < 60 && y >= 4 && y < 60;
            ASSERT_EQ(cell, inside ? c.cell : 0u) << x << "," << y;
            covered += inside;
        }
    EXPECT_EQ(covered, 56 * 56);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DepthOnly,
    ::testing::Values(DepthCase{kClass1, kDepth16Key, "Zi32b15C", 16384},
                      // Class 8's search starts after the Pentium II depth-only records.
                      DepthCase{kClass8, kDepth16Key, "Zi32b15C", 16384},
                      DepthCase{kClass4, kDepth16Key, "Zi32b15AsmMMX3", 16384},
                      DepthCase{kClass16, kDepth16Key, "Zi32b15AsmMMX3", 16384},
                      DepthCase{kClass32, kDepth16Key, "Zi32b15AsmMMX3", 16384},
                      DepthCase{kClass1, kDepth32Key, "Zi32b32C", 0x40000000},
                      DepthCase{kClass16, kDepth32Key, "Zi32b32AsmMMX3", 0x40000000},
                      DepthCase{kClass32, kDepth32Key, "Zi32b32AsmMMX3", 0x40000000}),
    [](const ::testing::TestParamInfo<DepthCase> &info) {
        return "Class" + std::to_string(info.index) + (info.param.key == kDepth16Key ? "Cells16" : "Cells32");
    });

TEST(DepthOnlyRecords, NoneKeepsAPortableStandIn) {
    const SpanRoutineRecord *registry = SpanRegistry();
    int seen = 0;
    for (size_t i = 0; i < kSpanRegistrySize; ++i) {
        const SpanRoutineRecord &record = registry[i];
        const uint32_t key = record.modeKey & ~ModeAutoAffine;
        if ((record.cpuFlags & 0xFF) == 1 || (key != kDepth16Key && key != kDepth32Key && key != kShadowKey))
            continue;
        ++seen;
        EXPECT_NE(record.drawRoutine, &PortableDrawPolygon) << SpanRecordName(record);
        EXPECT_NE(record.spanRoutine, nullptr) << SpanRecordName(record);
        EXPECT_NE(record.setupRoutine, &PortableSetupTrapezoid) << SpanRecordName(record);
    }
    EXPECT_EQ(seen, 8); // five depth-only, three shadow
    // The MMX record keeps its own scan converter and draws with the Pentium II span.
    for (size_t i = 0; i < kSpanRegistrySize; ++i)
        if (registry[i].cpuFlags == 0x604 && registry[i].modeKey == kDepth16Key) {
            EXPECT_EQ(registry[i].drawRoutine, &DrawZi32bMX);
            EXPECT_EQ(registry[i].spanRoutine, &SpanZi32b15II);
        }
}

// The portable flat span rejects a depth equal to the stored one; the processor families' depth
// spans accept it (a cell holding less is raised, one holding the same is stored again, one
// holding more is kept).
TEST(DepthOnlyRecords, AnEqualDepthFailsInThePortableFlatSpanAndPassesInTheOthers) {
    auto target = MakeSurface(32, 32, kR5G6B5);
    auto z = MakeSurface(32, 32, kZ32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            At<uint32_t>(*z, x, y) = 0x40000000;
            At<uint16_t>(*target, x, y) = kBackground;
        }
    CSoftRasterizer r;
    r.SetTarget(target.get());
    r.SetZBuffer(z.get());
    r.SetClipRect(CIntRect(0, 0, 31, 31));
    r.BeginDraw();
    r.SetMode(0x107);
    ASSERT_EQ(SpanRecordName(*r.currentRecord), "Zi32FlatC");
    DrawCorners(r, {{2, 2, 0.5f, 0, 0, 0}, {30, 2, 0.5f, 0, 0, 0}, {30, 30, 0.5f, 0, 0, 0}, {2, 30, 0.5f, 0, 0, 0}});
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(At<uint16_t>(*target, x, y), kBackground) << x << "," << y;

    // The spans alone, over cells below, equal to and above the polygon's depth.
    const SpanRoutine spans[] = {&SpanZi32b32II, &SpanZi32b32K63D};
    for (SpanRoutine span : spans) {
        uint32_t cells[3] = {0x3FFFFFFF, 0x40000000, 0x40000001};
        ScanEdge left;
        left.x = 1.0f; // the first pixel centre lies on the edge
        left.w = 1073741824.0f;
        SpanGlobals.zRow = reinterpret_cast<uint8_t *>(cells);
        SpanGlobals.dWdx = 0.0f;
        SpanGlobals.zStep = 0;
        span(0, 3, &left, &left);
        EXPECT_EQ(cells[0], 0x40000000u);
        EXPECT_EQ(cells[1], 0x40000000u);
        EXPECT_EQ(cells[2], 0x40000001u);
    }
    uint16_t cells16[3] = {0x3FFF, 0x4000, 0x4001};
    for (SpanRoutine span : {&SpanZi32b15II, &SpanZi32b15K63D}) {
        ScanEdge left;
        left.x = 1.0f;
        left.w = 1073741824.0f;
        SpanGlobals.zRow = reinterpret_cast<uint8_t *>(cells16);
        SpanGlobals.dWdx = 0.0f;
        SpanGlobals.zStep = 0;
        span(0, 3, &left, &left);
        EXPECT_EQ(cells16[0], 0x4000);
        EXPECT_EQ(cells16[1], 0x4000);
        EXPECT_EQ(cells16[2], 0x4001);
    }
}

// The seeded harness scene: every class's 16-bit cells within one unit of class 1's, covering the
// same cells. The K6-3D family differs by more only where its 14-bit reciprocal of the edge slopes
// moves the depth gradient of a steep triangle, which the z step then carries along the span:
// within two units for 99 cells in a hundred, by more than 2^-10 of the depth only on a few edges.
TEST(DepthOnlyRecords, HarnessCellsFollowTheReference) {
    for (uint32_t key : {kDepth16Key, kDepth32Key}) {
        const HarnessImage reference = DrawHarnessScene(key, kClass1, true);
        for (uint32_t word : {kClass4, kClass8, kClass16, kClass32}) {
            const HarnessImage image = DrawHarnessScene(key, word, true);
            const bool k6 = word == kClass16;
            const uint32_t tolerance = k6 ? 2 : 1;
            int onlyOne = 0, beyond = 0, far = 0, drawn = 0;
            for (size_t i = 0; i < image.depth.size(); ++i) {
                const uint32_t a = key == kDepth16Key ? reference.depth[i] : reference.depth[i] >> 16;
                const uint32_t b = key == kDepth16Key ? image.depth[i] : image.depth[i] >> 16;
                drawn += a != 0;
                if ((a == 0) != (b == 0)) {
                    ++onlyOne;
                    continue;
                }
                const uint32_t difference = a > b ? a - b : b - a;
                beyond += difference > tolerance;
                far += difference > (k6 ? a / 1024 : 0) + tolerance;
            }
            const std::string what = image.recordName + " features " + std::to_string(word);
            EXPECT_EQ(onlyOne, 0) << what;
            // A few edge cells of overlapping triangles where the estimate moves an edge by a pixel
            // hold the other triangle's depth.
            EXPECT_LE(far, k6 ? 8 : 0) << what;
            EXPECT_LE(beyond, k6 ? drawn / 100 : 0) << what << " " << beyond;
            EXPECT_GT(drawn, 5000);
        }
    }
}

// A shadow drawing: a 16-bit target of its own format (the shadow texture), the scene's 32-bit
// z-buffer, the light's 16-bit depth map as the texture.
struct ShadowScene {
    std::unique_ptr<CMipSurface> target = MakeSurface(32, 32, kZ16);
    std::unique_ptr<CMipSurface> z = MakeSurface(32, 32, kZ32);
    std::unique_ptr<CMipSurface> map = MakeSurface(64, 64, kZ16);

    ShadowScene(uint32_t cell, uint16_t texel) {
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                At<uint16_t>(*target, x, y) = kBackground;
                At<uint32_t>(*z, x, y) = cell;
            }
        Fill16(*map, texel);
    }

    // Null steps: A = B = 0 and C = 0 everywhere, so P = P0, Q = Q0 and R = R0 at every pixel.
    static void Inputs(float p0, float q0, float r0) {
        SpanGlobalsRecord &g = SpanGlobals;
        g.shadowAStepX = g.shadowAStepY = g.shadowARow0 = 0.0f;
        g.shadowBStepX = g.shadowBStepY = g.shadowBRow0 = 0.0f;
        g.shadowCStepX = g.shadowCStepY = g.shadowCRow0 = 0.0f;
        g.shadowP0 = p0;
        g.shadowQ0 = q0;
        g.shadowR0 = r0;
        g.shadowCentreU = 10.5f;
        g.shadowCentreV = 20.5f;
        g.shadowSlope1 = -10.5f;
        g.shadowSlope2 = 64.0f - 10.5f;
        g.shadowSlope3 = -20.5f;
        g.shadowSlope4 = 64.0f - 20.5f;
        g.shadowBias = 158;
    }

    // Draws the whole target as one outline with the record of the class; the count of pixels
    // that took the shadow colour.
    int Draw(uint32_t features, const char *record, float p0, float q0 = 0.0f, float r0 = 0.0f) {
        ForcedFeatures forced(features);
        CSoftRasterizer r;
        r.SetTarget(target.get());
        r.SetZBuffer(z.get());
        r.SetTexture(map.get());
        r.SetClipRect(CIntRect(0, 0, 31, 31));
        r.BeginDraw();
        r.SetMode(kShadowKey);
        EXPECT_EQ(SpanRecordName(*r.currentRecord), record);
        SpanGlobals.colourPixel = kShadowColour;
        Inputs(p0, q0, r0);
        DrawCorners(r, {{0, 0, 0, 0, 0, 0}, {32, 0, 0, 0, 0, 0}, {32, 32, 0, 0, 0, 0}, {0, 32, 0, 0, 0, 0}});
        int shadowed = 0;
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const uint16_t pixel = At<uint16_t>(*target, x, y);
                EXPECT_TRUE(pixel == kBackground || pixel == kShadowColour);
                shadowed += pixel == kShadowColour;
            }
        return shadowed;
    }
};

struct ThresholdCase {
    uint32_t features;
    const char *record;
    float p0;
    int32_t level; // the depth term 32767 / P as the record truncates it
};

class ShadowThreshold : public ::testing::TestWithParam<ThresholdCase> {};

// 32767 / P is whole for the first P (the portable test truncates after the subtraction), lies
// half-way for the others, so that a reciprocal estimate of 12 or 14 bits truncates as the
// exact division does; 32767 / P + 159 stays within the 15 bits of a depth cell.
TEST_P(ShadowThreshold, ATexelBiasAboveTheDepthTermIsLitAndOneMoreIsShadowed) {
    const ThresholdCase c = GetParam();
    {
        ShadowScene scene(0x40000000, static_cast<uint16_t>(c.level + 158));
        EXPECT_EQ(scene.Draw(c.features, c.record, c.p0), 0);
    }
    ShadowScene scene(0x40000000, static_cast<uint16_t>(c.level + 159));
    EXPECT_EQ(scene.Draw(c.features, c.record, c.p0), 32 * 32);
}

constexpr float kWholeP = 32767.0f / 8192.0f; // exactly representable: 32767 / P = 8192

INSTANTIATE_TEST_SUITE_P(Records, ShadowThreshold,
                         ::testing::Values(ThresholdCase{kClass1, "ShadowFlatC", kWholeP, 8192},
                                           ThresholdCase{kClass8, "ShadowFlatPII", kWholeP, 8192},
                                           ThresholdCase{kClass8, "ShadowFlatPII", 32.75f, 1000},
                                           ThresholdCase{kClass32, "ShadowFlatP!!!", 32.75f, 1000},
                                           ThresholdCase{kClass16, "ShadowFlatK63D", 32.75f, 1000},
                                           ThresholdCase{kClass16, "ShadowFlatK63D", 4.0f, 8191}),
                         [](const ::testing::TestParamInfo<ThresholdCase> &info) {
                             return "Case" + std::to_string(info.index);
                         });

struct ShadowRecord {
    uint32_t features;
    const char *record;
};
const ShadowRecord kShadowRecords[] = {{kClass1, "ShadowFlatC"},
                                       {kClass8, "ShadowFlatPII"},
                                       {kClass32, "ShadowFlatP!!!"},
                                       {kClass16, "ShadowFlatK63D"}};

TEST(ShadowRecords, AnEmptyCellIsNeverShadowed) {
    for (const ShadowRecord &record : kShadowRecords) {
        ShadowScene scene(0, 0x7FFF);
        EXPECT_EQ(scene.Draw(record.features, record.record, 1.0f), 0) << record.record;
        // A map holding nearer depths everywhere still shadows every drawn pixel.
        ShadowScene drawn(0x40000000, 0x7FFF);
        EXPECT_EQ(drawn.Draw(record.features, record.record, 2.0f), 32 * 32) << record.record;
    }
}

TEST(ShadowRecords, APointOutsideTheMapKeepsItsPixel) {
    // Q / P + cu and R / P + cv for P = 2: one column or row past each side, and far beyond.
    const std::pair<float, float> outside[] = {
        {2.0f * (64.0f - 10.5f + 0.25f), 0.0f}, {2.0f * (-10.5f - 1.25f), 0.0f},      {0.0f, 2.0f * (64.0f - 20.5f + 0.25f)},
        {0.0f, 2.0f * (-20.5f - 1.25f)},       {1e30f, 0.0f},                         {0.0f, -1e30f}};
    for (const ShadowRecord &record : kShadowRecords)
        for (const auto &[q0, r0] : outside) {
            ShadowScene scene(0x40000000, 0x7FFF);
            EXPECT_EQ(scene.Draw(record.features, record.record, 2.0f, q0, r0), 0)
                << record.record << " " << q0 << " " << r0;
        }
}

TEST(ShadowRecords, TheSseSpanGivesTheCallersControlWordBack) {
    const unsigned int original = _mm_getcsr();
    _mm_setcsr((original & ~0x6000u) | 0x2000u); // the caller rounds down
    const unsigned int before = _mm_getcsr();
    ShadowScene scene(0x40000000, 0x7FFF);
    EXPECT_EQ(scene.Draw(kClass32, "ShadowFlatP!!!", 2.0f), 32 * 32);
    EXPECT_EQ(_mm_getcsr(), before);
    _mm_setcsr(original);
}

} // namespace
