// Depth-only and projected-shadow records of every processor family: the depth maps they write,
// the equal-depth rule that sets the portable spans apart, the shadow test's threshold, its empty
// cells and its map border, and each family's shadow picture against its reference.
#include "raster/depth_shadow.h"
#include "raster/mmx_family.h"
#include "raster/portable_family.h"
#include "raster_harness.h"

#include <gtest/gtest.h>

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

// Triangles the families' converters must drop or clamp: a non-finite corner and no area draw
// nothing; a corner far outside is clamped as a float and fills only the clip.
// Depth-only drawing prepares x, y and z alone: the texture coordinates left in the shared vertices
// by an earlier mode are neither read nor scaled by a texture scale left from an earlier binding.
TEST(DepthOnlyRecords, ThePreparationLeavesTheTextureCoordinatesAlone) {
    for (uint32_t word : {kClass1, kClass4, kClass8, kClass16, kClass32}) {
        for (uint32_t key : {kDepth16Key, kDepth32Key}) {
            ForcedFeatures features(word);
            auto z = MakeSurface(32, 32, key == kDepth16Key ? kZ16 : kZ32);
            CSoftRasterizer r;
            r.SetTarget(nullptr);
            r.SetZBuffer(z.get());
            r.SetClipRect(CIntRect(0, 0, 31, 31));
            r.BeginDraw();
            r.SetMode(key);
            SpanGlobals.uScale = 1e-30f;
            SpanGlobals.vScale = 3e-25f;
            DrawCorners(r, {{2, 2, 0.5f, 1e-10f, 0.25f, 0}, {30, 2, 0.5f, 0.5f, 1e-14f, 0}, {30, 30, 0.5f, 7.0f, 0.75f, 0}});
            const float us[] = {1e-10f, 0.5f, 7.0f}, vs[] = {0.25f, 1e-14f, 0.75f};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(screenVertices[i].u, us[i]) << word << " " << key << " vertex " << i;
                EXPECT_EQ(screenVertices[i].v, vs[i]) << word << " " << key << " vertex " << i;
            }
            const uint32_t cell = key == kDepth16Key ? At<uint16_t>(*z, 28, 4) : At<uint32_t>(*z, 28, 4);
            EXPECT_NE(cell, 0u) << word << " " << key << ": the triangle is drawn";
        }
    }
}

TEST(DepthOnlyRecords, BadTrianglesAreDroppedAndFarOnesClamped) {
    const float nan = std::nanf("");
    for (uint32_t word : {kClass1, kClass4, kClass16, kClass32}) {
        ForcedFeatures features(word);
        auto z = MakeSurface(32, 32, kZ16);
        CSoftRasterizer r;
        r.SetTarget(nullptr);
        r.SetZBuffer(z.get());
        r.SetClipRect(CIntRect(2, 2, 29, 29));
        r.BeginDraw();
        r.SetMode(kDepth16Key);
        DrawCorners(r, {{nan, 4, 0.5f, 0, 0, 0}, {30, 4, 0.5f, 0, 0, 0}, {30, 30, 0.5f, 0, 0, 0}});
        DrawCorners(r, {{4, 4, 0.5f, 0, 0, 0}, {30, 4, 0.5f, 0, 0, 0}, {4, INFINITY, 0.5f, 0, 0, 0}});
        DrawCorners(r, {{4, 4, 0.5f, 0, 0, 0}, {10, 10, 0.5f, 0, 0, 0}, {20, 20, 0.5f, 0, 0, 0}});
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                ASSERT_EQ(At<uint16_t>(*z, x, y), 0) << word << ": " << x << "," << y;
        DrawCorners(r, {{-1e30f, -1e30f, 0.5f, 0, 0, 0}, {1e30f, -1e30f, 0.5f, 0, 0, 0}, {0, 1e30f, 0.5f, 0, 0, 0}});
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const bool inClip = x >= 2 && x <= 29 && y >= 2 && y <= 29;
                if (!inClip) {
                    ASSERT_EQ(At<uint16_t>(*z, x, y), 0) << word << ": " << x << "," << y;
                }
            }
        EXPECT_EQ(At<uint16_t>(*z, 16, 16), 16384) << word;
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

// A seeded scene of one caster, as the projected-shadow pass draws it: the light's 128 x 128 map
// holds one triangle drawn depth-only from the light; the scene's z-buffer holds a slanted ground
// (and an empty band); the light looks the scene camera's way from an offset, so that the shadow
// functions are A = fx (x - cx) / f, B = fy (y - cy) / f, C = 1 with offsets (fy tx, fy ty, tz).
class SeededShadowScene {
public:
    static constexpr int32_t kSize = 128;

    explicit SeededShadowScene(uint32_t seed) {
        SceneRandom random(seed);
        map_ = MakeSurface(kSize, kSize, kZ16);
        z_ = MakeSurface(kSize, kSize, kZ32);
        {
            CSoftRasterizer r;
            r.SetTarget(nullptr);
            r.SetZBuffer(map_.get());
            r.SetClipRect(CIntRect(0, 0, kSize - 1, kSize - 1));
            r.BeginDraw();
            r.SetMode(kDepth16Key);
            DrawCorners(r, {{random.Uniform(20, 60), random.Uniform(10, 40), 1.0f / random.Uniform(14, 18), 0, 0, 0},
                            {random.Uniform(90, 125), random.Uniform(30, 70), 1.0f / random.Uniform(14, 18), 0, 0, 0},
                            {random.Uniform(30, 80), random.Uniform(90, 125), 1.0f / random.Uniform(18, 24), 0, 0, 0}});
        }
        const double dx = random.Uniform(0.05f, 0.15f), dy = random.Uniform(0.1f, 0.2f);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                At<uint32_t>(*z_, x, y) = y < 6 ? 0 : static_cast<uint32_t>(2147483648.0 / (20.0 + dx * x + dy * y));
        tx_ = random.Uniform(1.0f, 4.0f);
        ty_ = random.Uniform(-3.0f, 0.0f);
    }

    void Inputs() const {
        SpanGlobalsRecord &g = SpanGlobals;
        const float f = 128.0f, c = 64.0f, fl = 100.0f, lc = 64.0f;
        g.shadowAStepX = fl / f;
        g.shadowAStepY = 0.0f;
        g.shadowARow0 = -fl * c / f;
        g.shadowBStepX = 0.0f;
        g.shadowBStepY = fl / f;
        g.shadowBRow0 = -fl * c / f;
        g.shadowCStepX = g.shadowCStepY = 0.0f;
        g.shadowCRow0 = 1.0f;
        g.shadowP0 = kTz;
        g.shadowQ0 = fl * tx_;
        g.shadowR0 = fl * ty_;
        g.shadowCentreU = g.shadowCentreV = lc;
        g.shadowSlope1 = g.shadowSlope3 = -lc;
        g.shadowSlope2 = g.shadowSlope4 = kSize - lc;
        g.shadowBias = 158;
    }

    std::vector<uint16_t> Draw(uint32_t features, const char *record) const {
        ForcedFeatures forced(features);
        auto target = MakeSurface(kSize, kSize, kZ16);
        Fill16(*target, kBackground);
        CSoftRasterizer r;
        r.SetTarget(target.get());
        r.SetZBuffer(z_.get());
        r.SetTexture(map_.get());
        r.SetClipRect(CIntRect(0, 0, kSize - 1, kSize - 1));
        r.BeginDraw();
        r.SetMode(kShadowKey);
        EXPECT_EQ(SpanRecordName(*r.currentRecord), record);
        SpanGlobals.colourPixel = kShadowColour;
        Inputs();
        // The outline: a pentagon over most of the picture, fanned into three triangles.
        DrawCorners(r, {{2, 1, 0, 0, 0, 0}, {126, 3, 0, 0, 0, 0}, {127, 90, 0, 0, 0, 0}, {70, 127, 0, 0, 0, 0},
                        {0, 110, 0, 0, 0, 0}});
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                pixels.push_back(At<uint16_t>(*target, x, y));
        return pixels;
    }

    // The pixel's map point and shadow margin (t - 32767 / P - bias) in exact arithmetic.
    struct Point {
        bool empty = true;
        double u = 0.0, v = 0.0, p = 0.0;
    };
    Point PointAt(int32_t x, int32_t y) const {
        Point point;
        const uint32_t cell = At<uint32_t>(*z_, x, y);
        if (cell == 0)
            return point;
        point.empty = false;
        const double w = 2147483648.0 / cell;
        point.p = kTz + w;
        point.u = 100.0 * (tx_ + w * (x - 64.0) / 128.0) / point.p + 64.0;
        point.v = 100.0 * (ty_ + w * (y - 64.0) / 128.0) / point.p + 64.0;
        return point;
    }
    // The test at texel (u, v) for depth term 32767 / p; false outside the map.
    bool Shadowed(int32_t u, int32_t v, double p) const {
        if (u < 0 || v < 0 || u >= kSize || v >= kSize)
            return false;
        return At<uint16_t>(*map_, u, v) - 32767.0 / p > 158.0;
    }
    double Margin(const Point &point) const {
        const int32_t u = static_cast<int32_t>(std::floor(point.u)), v = static_cast<int32_t>(std::floor(point.v));
        if (u < 0 || v < 0 || u >= kSize || v >= kSize)
            return 1e9;
        return At<uint16_t>(*map_, u, v) - 32767.0 / point.p - 158.0;
    }

private:
    static constexpr float kTz = 10.0f;
    std::unique_ptr<CMipSurface> map_, z_;
    float tx_ = 0.0f, ty_ = 0.0f;
};

TEST(ShadowRecords, EachFamilyDrawsTheSeededSceneLikeItsReference) {
    for (uint32_t seed : {11u, 29u, 4242u}) {
        const SeededShadowScene scene(seed);
        const std::vector<uint16_t> portable = scene.Draw(kClass1, "ShadowFlatC");
        const std::vector<uint16_t> pentiumII = scene.Draw(kClass8, "ShadowFlatPII");
        const std::vector<uint16_t> sse = scene.Draw(kClass32, "ShadowFlatP!!!");
        const std::vector<uint16_t> k6 = scene.Draw(kClass16, "ShadowFlatK63D");
        int shadowed = 0, exempt = 0;
        for (int32_t y = 0; y < SeededShadowScene::kSize; ++y)
            for (int32_t x = 0; x < SeededShadowScene::kSize; ++x) {
                const size_t i = static_cast<size_t>(y) * SeededShadowScene::kSize + x;
                shadowed += pentiumII[i] == kShadowColour;
                const SeededShadowScene::Point point = scene.PointAt(x, y);
                if (point.empty) {
                    EXPECT_EQ(portable[i], kBackground);
                    EXPECT_EQ(pentiumII[i], kBackground);
                    EXPECT_EQ(sse[i], kBackground);
                    EXPECT_EQ(k6[i], kBackground);
                    continue;
                }
                const bool nearBias = std::fabs(scene.Margin(point)) <= 1.0;
                // The portable inside test is on the window of slopes, the others' on the map's
                // columns and rows after truncation: they differ within a texel of the border.
                const bool nearBorder = point.u < 1.0 || point.v < 1.0 || point.u >= SeededShadowScene::kSize - 1 ||
                                        point.v >= SeededShadowScene::kSize - 1;
                if (!nearBias && !nearBorder) {
                    EXPECT_EQ(pentiumII[i], portable[i]) << seed << ": " << x << "," << y;
                }
                // The estimates may read the neighbouring texel: pixels whose outcome changes
                // within one texel of their map point may differ.
                bool edge = false;
                const int32_t u = static_cast<int32_t>(std::floor(point.u)), v = static_cast<int32_t>(std::floor(point.v));
                for (int32_t dv = -1; dv <= 1; ++dv)
                    for (int32_t du = -1; du <= 1; ++du)
                        edge |= scene.Shadowed(u + du, v + dv, point.p) != scene.Shadowed(u, v, point.p);
                exempt += nearBias || edge;
                if (!nearBias && !edge) {
                    EXPECT_EQ(sse[i], pentiumII[i]) << seed << ": " << x << "," << y;
                    EXPECT_EQ(k6[i], pentiumII[i]) << seed << ": " << x << "," << y;
                }
            }
        // Not a vacuous comparison: a real shadow, most of it away from its outline.
        EXPECT_GT(shadowed, 800) << seed;
        EXPECT_LT(exempt, shadowed / 2) << seed;
    }
}

TEST(ShadowRecords, TheSseSpanGivesTheCallersControlWordBack) {
    const unsigned int original = _mm_getcsr();
    _mm_setcsr((original & ~0x6000u) | 0x2000u); // the caller rounds down
    // Rounding, exception masks, flush-to-zero and denormals-are-zero; the exception flags below
    // them are sticky and record what any earlier code raised.
    constexpr unsigned int kControlBits = 0xFFC0u;
    const unsigned int before = _mm_getcsr() & kControlBits;
    ShadowScene scene(0x40000000, 0x7FFF);
    EXPECT_EQ(scene.Draw(kClass32, "ShadowFlatP!!!", 2.0f), 32 * 32);
    EXPECT_EQ(_mm_getcsr() & kControlBits, before);
    _mm_setcsr(original);
}

} // namespace
