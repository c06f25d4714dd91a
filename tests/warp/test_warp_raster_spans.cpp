// The warp span members: each family against the plainly written reference of its member's rules
// (bit for bit) and against the portable family (within a texel, or 2^-10 of a depth), the
// identity picture, and the single cases of the run rules, sampling, depth entries and filtering.
#include "test_warp_raster_support.h"

#include "raster/coverage_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace warp_raster_test;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

using Polygon = std::vector<Corner>;

// A screen-aligned quad and five oblique polygons, one partly off the target, with the moderate
// perspective of a warp face (w varies by at most a third across a polygon).
const std::vector<Polygon> &Polygons() {
    static const std::vector<Polygon> polygons = {
        {{10, 10, 0.5f, 0.05f, 0.05f},
         {150, 10, 0.5f, 0.95f, 0.05f},
         {150, 110, 0.5f, 0.95f, 0.95f},
         {10, 110, 0.5f, 0.05f, 0.95f}},
        {{5.3f, 7.7f, 0.9f, 0.05f, 0.1f},
         {150.2f, 30.1f, 0.7f, 0.9f, 0.2f},
         {40.6f, 115.4f, 0.8f, 0.3f, 0.9f}},
        {{20.5f, 3.2f, 1.0f, 0.1f, 0.1f},
         {140.7f, 12.9f, 0.8f, 0.9f, 0.1f},
         {120.1f, 100.3f, 0.75f, 0.9f, 0.9f},
         {8.8f, 90.6f, 0.95f, 0.1f, 0.9f}},
        {{80.2f, 2.4f, 0.7f, 0.5f, 0.02f},
         {155.9f, 40.3f, 0.65f, 0.95f, 0.3f},
         {130.4f, 117.8f, 0.66f, 0.8f, 0.95f},
         {30.3f, 110.1f, 0.75f, 0.2f, 0.9f},
         {3.1f, 50.5f, 0.8f, 0.02f, 0.4f}},
        {{2.2f, 60.1f, 1.0f, 0.02f, 0.5f},
         {158.3f, 55.7f, 0.75f, 0.95f, 0.45f},
         {100.9f, 64.2f, 0.8f, 0.6f, 0.55f}},
        {{-40.5f, -20.2f, 0.6f, 0.02f, 0.02f},
         {200.1f, 10.8f, 0.5f, 0.95f, 0.1f},
         {90.3f, 160.6f, 0.55f, 0.5f, 0.95f}},
    };
    return polygons;
}

enum class Pass { Colour, Filtered, Depth32, Depth16, Depth32Final };

// One drawing of every polygon by a rasteriser under a feature word, or by its member's reference.
struct Scene {
    std::unique_ptr<CMipSurface> target = MakeSurface(kWidth, kHeight, kR5G6B5);
    std::unique_ptr<CMipSurface> z32 = MakeSurface(kWidth, kHeight, kZ32);
    std::unique_ptr<CMipSurface> z16 = MakeSurface(kWidth, kHeight, kZ16);
    std::unique_ptr<CMipSurface> colourFace = MakeSurface(256, 256, kR5G6B5);
    std::unique_ptr<CMipSurface> depthFace = MakeSurface(512, 512, kZ32);

    Scene() {
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                At<uint16_t>(*colourFace, x, y) = static_cast<uint16_t>(x + 256 * y);
        // 512 texels wide, as the 3DNow! depth members' fixed fraction bits ask; the stored depth
        // changes slowly, so that a texel's neighbour holds nearly the same.
        for (int32_t y = 0; y < 512; ++y)
            for (int32_t x = 0; x < 512; ++x)
                At<uint32_t>(*depthFace, x, y) = ((0x8001u + static_cast<uint32_t>(x + y) / 8) << 16) |
                                                 static_cast<uint32_t>((x + 512 * y) & 0xFFFF);
    }

    void Draw(uint32_t features, Pass pass, bool reference,
              const std::vector<Polygon> &polygons = Polygons(), const CCoverageMask *coverage = nullptr) {
        auto r = MakeRasterizer(features);
        const bool colour = pass == Pass::Colour || pass == Pass::Filtered;
        std::memset(target->data, 0xFF, static_cast<size_t>(kWidth) * kHeight * 2);
        std::memset(z32->data, 0, static_cast<size_t>(kWidth) * kHeight * 4);
        std::memset(z16->data, 0, static_cast<size_t>(kWidth) * kHeight * 2);
        CSurfaceDesc *z = pass == Pass::Depth16 ? z16.get() : z32.get();
        r->SetTarget(colour ? target.get() : nullptr);
        r->SetZBuffer(colour ? nullptr : z);
        if (coverage != nullptr)
            r->SetCoverageClip(*coverage);
        else
            r->SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
        r->BeginDraw();
        r->SetColourFace(colour ? colourFace.get() : nullptr);
        r->SetDepthFace(colour ? nullptr : depthFace.get());
        uint32_t mode = kWarpModeWord;
        if (pass == Pass::Filtered)
            mode |= kWarpModeBilinear;
        if (pass == Pass::Depth32Final)
            mode |= kWarpModeFinalDepth;
        // Depth planes in the face's fixed-point units: q runs over about 50000 to 60000. A full
        // run's integer step (an arithmetic shift of the difference) may drift q by up to 31 over
        // the run, so the families agree within 2^-10 where q is 32768 or more.
        const float unit = std::ldexp(1.0f, -r->textureShift);
        WarpRasterValues &w = SpanGlobals.warp;
        w.a32 = w.a16 = 0.5e-8f * unit;
        w.b32 = w.b16 = 0.4e-8f * unit;
        w.c32 = w.c16 = 1.0f / 60000.0f;
        w.o16 = 0x1234;
        for (const Polygon &p : polygons) {
            r->SelectWarpSpan(mode);
            selected = SpanGlobals.spanRoutine;
            if (reference) {
                referenceForm = FormOfSpan(selected);
                SpanGlobals.spanRoutine = &ReferenceSpan;
            }
            DrawCorners(p.data(), p.size());
        }
        r->EndDraw();
    }

    SpanRoutine selected = nullptr;
};

struct FamilyCase {
    uint32_t features;
    Pass pass;
};

class WarpRasterFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(WarpRasterFamilies, MatchesTheReferenceOfItsMemberBitForBit) {
    const FamilyCase c = GetParam();
    Scene family, reference;
    family.Draw(c.features, c.pass, false);
    reference.Draw(c.features, c.pass, true);
    ASSERT_EQ(family.selected, reference.selected);
    const size_t bytes16 = static_cast<size_t>(kWidth) * kHeight * 2;
    EXPECT_EQ(std::memcmp(family.target->data, reference.target->data, bytes16), 0);
    EXPECT_EQ(std::memcmp(family.z32->data, reference.z32->data, bytes16 * 2), 0);
    EXPECT_EQ(std::memcmp(family.z16->data, reference.z16->data, bytes16), 0);
}

// Point-sampled and depth members against the portable family: the same texel within one in each
// direction, the same depth within 2^-10; the covered pixels may differ at the very edges only.
TEST_P(WarpRasterFamilies, StaysCloseToThePortableFamily) {
    const FamilyCase c = GetParam();
    if (c.pass == Pass::Filtered || c.pass == Pass::Depth32Final)
        GTEST_SKIP() << "compared with their reference only";
    Scene family, portable;
    family.Draw(c.features, c.pass, false);
    portable.Draw(0, c.pass, false);
    int32_t compared = 0, edgeOnly = 0, far = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            if (c.pass == Pass::Colour) {
                const uint16_t a = At<uint16_t>(*family.target, x, y),
                               b = At<uint16_t>(*portable.target, x, y);
                if ((a == 0xFFFF) != (b == 0xFFFF)) {
                    ++edgeOnly;
                    continue;
                }
                if (a == 0xFFFF)
                    continue;
                ++compared;
                if (std::abs((a & 255) - (b & 255)) > 1 || std::abs((a >> 8) - (b >> 8)) > 1)
                    ++far;
            } else {
                double a, b;
                if (c.pass == Pass::Depth16) {
                    a = At<uint16_t>(*family.z16, x, y);
                    b = At<uint16_t>(*portable.z16, x, y);
                } else {
                    a = At<uint32_t>(*family.z32, x, y);
                    b = At<uint32_t>(*portable.z32, x, y);
                }
                if ((a == 0) != (b == 0)) {
                    ++edgeOnly;
                    continue;
                }
                if (a == 0)
                    continue;
                ++compared;
                if (std::fabs(a - b) > std::ldexp(std::fabs(b), -10) + (c.pass == Pass::Depth16 ? 1.0 : 0.0))
                    ++far;
            }
        }
    EXPECT_GT(compared, kWidth * kHeight / 2);
    EXPECT_EQ(far, 0);
    EXPECT_LE(edgeOnly, compared / 200);
}

// Polygons whose texture coordinates run past the face on every side, so that the first and
// last runs of their spans are clamped to the face's border.
const std::vector<Polygon> &BorderPolygons() {
    static const std::vector<Polygon> polygons = {
        {{3.5f, 4.2f, 0.8f, -0.3f, -0.2f},
         {156.1f, 9.7f, 0.6f, 1.3f, -0.1f},
         {150.8f, 116.3f, 0.7f, 1.2f, 1.25f},
         {6.4f, 112.9f, 0.9f, -0.2f, 1.3f}},
        {{20.2f, 100.6f, 0.7f, 1.4f, 0.5f},
         {140.9f, 20.3f, 0.8f, -0.4f, 0.3f},
         {150.3f, 110.2f, 0.75f, 0.6f, 1.4f}},
    };
    return polygons;
}

// The 256-bit and 512-bit bodies some spans take where the processor has them give the family's
// own values: drawn with and without them (the 512-bit ones on every span too), over spans that
// cross the face's border, each family's picture is the reference of its member's.
TEST_P(WarpRasterFamilies, WideAndNarrowBodiesMatchTheReferenceAcrossTheFaceBorder) {
    const FamilyCase c = GetParam();
    Scene reference;
    reference.Draw(c.features, c.pass, true, BorderPolygons());
    const size_t bytes16 = static_cast<size_t>(kWidth) * kHeight * 2;
    for (int32_t body : {0, 1, 2}) {
        gWarpWideSpans = body != 2;
        gWarpWindowEverySpan = body == 0;
        Scene family;
        family.Draw(c.features, c.pass, false, BorderPolygons());
        gWarpWideSpans = true;
        gWarpWindowEverySpan = false;
        EXPECT_EQ(std::memcmp(family.target->data, reference.target->data, bytes16), 0) << "body " << body;
        EXPECT_EQ(std::memcmp(family.z32->data, reference.z32->data, bytes16 * 2), 0) << "body " << body;
        EXPECT_EQ(std::memcmp(family.z16->data, reference.z16->data, bytes16), 0) << "body " << body;
    }
}

// Small tiles of the face at every slant and at magnifications from a tenth of a texel to two
// texels a pixel, some across the face's border: runs whose texels fit a few rows of the face and
// runs that spread over many, which the 512-bit bodies take by whole rows or leave to the others.
std::vector<Polygon> TilePolygons(int32_t scene) {
    constexpr float kPiF = 3.14159265f;
    const float texelsPerPixel[] = {0.1f, 0.3f, 0.55f, 0.8f, 1.1f, 2.0f};
    std::vector<Polygon> polygons;
    for (int32_t k = 0; k < 16; ++k) {
        const float x0 = 2.5f + 40.0f * static_cast<float>(k % 4), y0 = 1.5f + 30.0f * static_cast<float>(k / 4);
        const float x1 = x0 + 37.0f, y1 = y0 + 27.0f;
        const float angle = static_cast<float>(k * 23 + scene * 41) * kPiF / 180.0f;
        const float scale = texelsPerPixel[(k + scene) % 6] / 256.0f;
        // Centres inside the face, and near its corners so that runs leave it.
        const float cu = (k + scene) % 5 == 0 ? 0.995f : 0.1f + 0.8f * static_cast<float>((k * 7 + scene) % 11) / 10.0f;
        const float cv = (k + scene) % 7 == 0 ? 0.003f : 0.1f + 0.8f * static_cast<float>((k * 5 + scene) % 9) / 8.0f;
        const auto corner = [&](float x, float y, float w) {
            const float dx = x - (x0 + x1) / 2, dy = y - (y0 + y1) / 2;
            return Corner{x, y, w, cu + scale * (dx * std::cos(angle) - dy * std::sin(angle)),
                          cv + scale * (dx * std::sin(angle) + dy * std::cos(angle))};
        };
        polygons.push_back({corner(x0, y0, 0.5f), corner(x1, y0, 0.55f), corner(x1, y1, 0.6f), corner(x0, y1, 0.52f)});
    }
    return polygons;
}

// Bodies: 0 the 512-bit bodies on every span (where the processor has them), 1 the processor's
// own choice, 2 the narrow bodies only.
TEST_P(WarpRasterFamilies, WideAndNarrowBodiesMatchTheReferenceAtEverySlantAndMagnification) {
    const FamilyCase c = GetParam();
    const size_t bytes16 = static_cast<size_t>(kWidth) * kHeight * 2;
    for (int32_t scene = 0; scene < 3; ++scene) {
        Scene reference;
        reference.Draw(c.features, c.pass, true, TilePolygons(scene));
        for (int32_t body : {0, 1, 2}) {
            gWarpWideSpans = body != 2;
            gWarpWindowEverySpan = body == 0;
            Scene family;
            family.Draw(c.features, c.pass, false, TilePolygons(scene));
            gWarpWideSpans = true;
            gWarpWindowEverySpan = false;
            EXPECT_EQ(std::memcmp(family.target->data, reference.target->data, bytes16), 0)
                << "scene " << scene << " body " << body;
            EXPECT_EQ(std::memcmp(family.z32->data, reference.z32->data, bytes16 * 2), 0)
                << "scene " << scene << " body " << body;
            EXPECT_EQ(std::memcmp(family.z16->data, reference.z16->data, bytes16), 0)
                << "scene " << scene << " body " << body;
        }
    }
}

// The depth pass under a coverage clip makes one span call per touched run of blocks, most of
// them short: runs of every length from one block (four pixels here) to past a full 32-pixel run,
// starting anywhere, inside the face and across its border, each equal to the member's reference
// with and without the 256-bit bodies, and nothing written outside the touched blocks.
TEST(WarpRasterCoverageSpans, EveryTouchedRunMatchesTheReferenceOfItsMember) {
    CCoverageMask mask;
    mask.Resize(kWidth, kHeight);
    ASSERT_EQ(mask.blockWidth, 4u);
    mask.AddRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
    for (int32_t y = 0; y < kHeight; ++y) {
        // Alternating touched and untouched stretches whose lengths change from row to row.
        uint64_t word = 0;
        int32_t k = y % 5;
        for (int32_t stretch = 1 + y % 23; k < 64; stretch = 1 + (stretch * 7 + y) % 23) {
            for (int32_t j = k; j < std::min(k + stretch, 64); ++j)
                word |= uint64_t{1} << (63 - j);
            k += stretch + 1 + (stretch + y) % 3;
        }
        mask.rows[static_cast<size_t>(y)] = y % 17 == 0 ? ~uint64_t{0} : word;
    }
    std::vector<Polygon> polygons = Polygons();
    polygons.insert(polygons.end(), BorderPolygons().begin(), BorderPolygons().end());
    const size_t bytes32 = static_cast<size_t>(kWidth) * kHeight * 4;
    for (uint32_t word : kFeatureWords) {
        Scene reference;
        reference.Draw(word, Pass::Depth32, true, polygons, &mask);
        int32_t written = 0, outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                if (At<uint32_t>(*reference.z32, x, y) == 0)
                    continue;
                ++written;
                outside += (mask.rows[static_cast<size_t>(y)] >> (63 - x / 4) & 1) == 0;
            }
        EXPECT_GT(written, kWidth * kHeight / 3) << std::hex << word;
        // The portable family draws the bounding box of the touched area whole.
        if (std::string(SpanGlobals.routineName) != "warpZC") {
            EXPECT_EQ(outside, 0) << std::hex << word << " " << SpanGlobals.routineName;
        }
        // Bodies as in the slant test: every span through the 512-bit ones, the processor's own
        // choice, the narrow ones.
        for (int32_t body : {0, 1, 2}) {
            gWarpWideSpans = body != 2;
            gWarpWindowEverySpan = body == 0;
            Scene family;
            family.Draw(word, Pass::Depth32, false, polygons, &mask);
            gWarpWideSpans = true;
            gWarpWindowEverySpan = false;
            EXPECT_EQ(std::memcmp(family.z32->data, reference.z32->data, bytes32), 0)
                << std::hex << word << " body " << body;
        }
    }
}

std::vector<FamilyCase> FamilyCases() {
    std::vector<FamilyCase> cases;
    for (uint32_t word : kFeatureWords)
        for (Pass pass : {Pass::Colour, Pass::Filtered, Pass::Depth32, Pass::Depth16, Pass::Depth32Final})
            cases.push_back({word, pass});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ForcedWords, WarpRasterFamilies, ::testing::ValuesIn(FamilyCases()));

// A 256 x 256 face drawn one texel per pixel.
TEST(WarpRasterSpans, IdentityInEveryFamily) {
    auto face = MakeSurface(256, 256, kR5G6B5);
    auto depthFace = MakeSurface(256, 256, kZ32);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            At<uint16_t>(*face, x, y) = static_cast<uint16_t>(x + 256 * y);
            At<uint32_t>(*depthFace, x, y) = static_cast<uint32_t>(x + 256 * y) * 0x10001u;
        }
    auto target = MakeSurface(257, 257, kR5G6B5);
    auto z = MakeSurface(257, 257, kZ32);
    const std::initializer_list<Corner> quad = {{1, 1, 0.5f, 1.0f / 256, 1.0f / 256},
                                                {255, 1, 0.5f, 255.0f / 256, 1.0f / 256},
                                                {255, 255, 0.5f, 255.0f / 256, 255.0f / 256},
                                                {1, 255, 0.5f, 1.0f / 256, 255.0f / 256}};
    for (uint32_t word : kFeatureWords) {
        auto r = MakeRasterizer(word);
        r->SetTarget(target.get());
        r->SetClipRect(CIntRect(0, 0, 256, 256));
        r->BeginDraw();
        r->SetColourFace(face.get());
        r->SelectWarpSpan(kWarpModeWord);
        DrawCorners(quad);
        int32_t wrong = 0;
        for (int32_t y = 2; y <= 253; ++y)
            for (int32_t x = 2; x <= 253; ++x)
                wrong += At<uint16_t>(*target, x, y) != static_cast<uint16_t>(x + 256 * y);
        EXPECT_EQ(wrong, 0) << std::hex << word << " " << SpanGlobals.routineName;
    }
    // The copy member puts whole depth texels in place the same way.
    auto r = MakeRasterizer(0x808001);
    r->SetZBuffer(z.get());
    r->SetClipRect(CIntRect(0, 0, 256, 256));
    r->BeginDraw();
    r->SetDepthFace(depthFace.get());
    r->SelectWarpSpan(kWarpModeWord | kWarpModeFinalDepth);
    ASSERT_EQ(SpanGlobals.spanRoutine, &WarpSpanZCopyMMX);
    DrawCorners(quad);
    int32_t wrong = 0;
    for (int32_t y = 2; y <= 253; ++y)
        for (int32_t x = 2; x <= 253; ++x)
            wrong += At<uint32_t>(*z, x, y) != static_cast<uint32_t>(x + 256 * y) * 0x10001u;
    EXPECT_EQ(wrong, 0);
}

// Direct span calls over one row, face and context values set by hand.
class SpanBench {
public:
    SpanBench(int32_t faceWidth, int32_t faceHeight)
        : face(static_cast<size_t>(faceWidth) * faceHeight),
          depth(static_cast<size_t>(faceWidth) * faceHeight) {
        SpanGlobalsRecord &g = SpanGlobals;
        g.warp.colourFacePixels = reinterpret_cast<const uint8_t *>(face.data());
        g.warp.depthFacePixels = reinterpret_cast<const uint8_t *>(depth.data());
        g.warp.facePitch = faceWidth;
        g.warp.faceWidth = faceWidth;
        g.warp.faceHeight = faceHeight;
        g.warp.wordFractionBits = 6;
        g.warp.blueMaskPair = 0x001F001F;
        g.warp.greenMaskPair = 0x07E007E0;
        g.warp.redPosition = 11;
        g.targetRow = reinterpret_cast<uint8_t *>(row16.data());
        g.zRow = reinterpret_cast<uint8_t *>(row32.data());
        edge.x = 1.0f; // pixel 0's centre: the start values are the edge's own
    }
    void Run(SpanRoutine span, int32_t n, float u, float du, float w, float dw, float v = 0.0f,
             float dv = 0.0f) {
        SpanGlobalsRecord &g = SpanGlobals;
        if (g.zRow == reinterpret_cast<uint8_t *>(row32.data()) && span == &WarpSpanZ16C)
            g.zRow = reinterpret_cast<uint8_t *>(row16.data());
        edge.u = u;
        edge.v = v;
        edge.w = w;
        g.dUdx = du;
        g.dVdx = dv;
        g.dWdx = dw;
        g.dUdx32 = du * 32;
        g.dVdx32 = dv * 32;
        g.dWdx32 = dw * 32;
        span(0, n, &edge, &edge);
    }
    std::vector<uint16_t> face;
    std::vector<uint32_t> depth;
    std::vector<uint16_t> row16 = std::vector<uint16_t>(64, 0);
    std::vector<uint32_t> row32 = std::vector<uint32_t>(64, 0);
    ScanEdge edge;
};

struct RuleCase {
    SpanRoutine span;
    bool portable;
    float scale; // fixed-point units per texel
};

// u(x) = 0.1 x / (1 - 0.03 x) texels: 44.3 at pixel 31, 80 at pixel 32. The portable rule steps the
// last pixel of a 32-pixel span toward pixel 32's sample, the end-pixel rule toward its own.
TEST(WarpRasterSpans, RunsOfOneThirtyTwoAndThirtyThreePixelsUnderEachRule) {
    const RuleCase cases[] = {{&WarpSpanC, true, 256.0f},
                              {&WarpSpanP5, false, 256.0f},
                              {&WarpSpanMMX, false, 2097152.0f},
                              {&WarpSpanK63D, false, 2097152.0f}};
    for (const RuleCase &c : cases) {
        SpanBench bench(128, 1);
        for (int32_t x = 0; x < 128; ++x)
            bench.face[static_cast<size_t>(x)] = static_cast<uint16_t>(x);
        const float du = 0.1f * c.scale, dw = -0.03f;
        bench.Run(c.span, 1, 0.0f, 1.0e6f, 1.0f, 0.5f);
        EXPECT_EQ(bench.row16[0], 0) << "a single pixel takes the start sample";
        EXPECT_EQ(bench.row16[1], 0) << "and nothing more";
        bench.Run(c.span, 32, 0.0f, du, 1.0f, dw);
        EXPECT_NEAR(bench.row16[31], c.portable ? 77 : 44, 1);
        EXPECT_EQ(bench.row16[32], 0);
        bench.Run(c.span, 33, 0.0f, du, 1.0f, dw);
        EXPECT_NEAR(bench.row16[31], 77, 1);
        EXPECT_NEAR(bench.row16[32], 80, 1) << "a last run of one takes its sample";
        EXPECT_EQ(bench.row16[33], 0);
    }
}

// Slanted colour spans of every length from one pixel to past a full run, their last pixels
// running off the face's last column (clamped), through the 256-bit bodies and the narrow ones:
// each equal to the reference, pixel for pixel, and nothing written past the span's end.
TEST(WarpRasterSpans, SlantedSpansOfEveryLengthEndWhereTheyShould) {
    constexpr float kWord = 2097152.0f; // the MMX member's units per texel
    SpanBench bench(64, 64);
    for (size_t i = 0; i < bench.face.size(); ++i)
        bench.face[i] = static_cast<uint16_t>(i * 2654435761u >> 9);
    referenceForm = FormOfSpan(&WarpSpanMMX);
    for (int32_t n = 1; n <= 40; ++n) {
        const float u = (66.0f - 0.45f * static_cast<float>(n)) * kWord;
        std::fill(bench.row16.begin(), bench.row16.end(), uint16_t{0xBEEF});
        bench.Run(&ReferenceSpan, n, u, 0.45f * kWord, 1.0f, 0.002f, 10.3f * kWord, 0.37f * kWord);
        const std::vector<uint16_t> reference = bench.row16;
        ASSERT_EQ(reference[static_cast<size_t>(n)], 0xBEEF);
        for (bool wide : {true, false}) {
            gWarpWideSpans = wide;
            std::fill(bench.row16.begin(), bench.row16.end(), uint16_t{0xBEEF});
            bench.Run(&WarpSpanMMX, n, u, 0.45f * kWord, 1.0f, 0.002f, 10.3f * kWord, 0.37f * kWord);
            gWarpWideSpans = true;
            EXPECT_EQ(bench.row16, reference) << "length " << n << (wide ? " wide" : " narrow");
        }
    }
}

TEST(WarpRasterSpans, PointSamplingTruncates) {
    const RuleCase cases[] = {
        {&WarpSpanC, true, 256.0f}, {&WarpSpanP5, false, 256.0f}, {&WarpSpanMMX, false, 2097152.0f}};
    for (const RuleCase &c : cases) {
        SpanBench bench(8, 1);
        for (int32_t x = 0; x < 8; ++x)
            bench.face[static_cast<size_t>(x)] = static_cast<uint16_t>(100 + x);
        bench.Run(c.span, 1, 2.99f * c.scale, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(bench.row16[0], 102);
    }
}

TEST(WarpRasterSpans, DepthEntriesFromTheStoredDepthAndTheFactor) {
    const SpanRoutine z32[] = {&WarpSpanZ32C, &WarpSpanZ32MMX, &WarpSpanZ32K63D};
    const SpanRoutine z16[] = {&WarpSpanZ16C, &WarpSpanZ16MMX, &WarpSpanZ16SSE2, &WarpSpanZ16K63D};
    WarpRasterValues &w = SpanGlobals.warp;
    w.a32 = w.b32 = w.a16 = w.b16 = 0.0f;
    w.c32 = w.c16 = 1.0f / 32768.0f; // q = 32768
    w.o16 = 0xC100;
    for (SpanRoutine span : z32) {
        SpanBench bench(4, 4);
        std::fill(bench.depth.begin(), bench.depth.end(), 0x8001ABCDu);
        bench.Run(span, 5, 0.0f, 0.0f, 1.0f, 0.0f);
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(bench.row32[static_cast<size_t>(x)], 0x8001u * 32768u);
    }
    // The 16-bit entry is o16 + (t * q) / 2^16 with q signed (the 16-bit plane is negative), held
    // to the entry's range: beyond the far plane, as an open sky is, it stays the farthest entry.
    struct Depth16Case {
        float c16;
        int32_t o16;
        uint32_t texel;
        uint16_t entry;
    };
    const Depth16Case cases[] = {
        // (0x8001 * -0x8000) >> 16 = -0x4001 (rounded down), + 0xC100 = 0x80FF.
        {-1.0f / 32768.0f, 0xC100, 0x8001ABCDu, 0x80FF},
        // (0x8001 * 0x8000) >> 16 = 0x4000, + 0xC100 = 0x10100: farther than the farthest entry.
        {1.0f / 32768.0f, 0xC100, 0x8001ABCDu, 0xFFFF},
        // A depth of 0 (nothing there) with the offset of a far plane's A above 1.
        {-1.0f / 32768.0f, 0x10001, 0x0000FFFFu, 0xFFFF},
        // Never nearer than the nearest entry.
        {-1.0f / 32768.0f, 0x100, 0x8001ABCDu, 0x0000},
    };
    for (const Depth16Case &c : cases) {
        w.c16 = c.c16;
        w.o16 = c.o16;
        for (SpanRoutine span : z16) {
            SpanBench bench(4, 4);
            std::fill(bench.depth.begin(), bench.depth.end(), c.texel);
            SpanGlobals.zRow = reinterpret_cast<uint8_t *>(bench.row16.data());
            bench.Run(span, 5, 0.0f, 0.0f, 1.0f, 0.0f);
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_NEAR(bench.row16[static_cast<size_t>(x)], c.entry, 1) << std::hex << c.entry;
        }
    }
}

// The 16-bit depth members' 256-bit and 512-bit bodies saturate as the one-pixel loop does: spans
// of every length from one pixel to past a full run, slanted across a face of every stored depth,
// with depth factors of both signs up to 2^30 and offsets from 0 to past 2^31 (taken unsigned),
// each body's row equal to the narrow body's, nothing written past the span's end; the rows hold
// the nearest entry, the farthest and those between.
TEST(WarpRasterSpans, Depth16BodiesSaturateAsTheOnePixelLoop) {
    constexpr float kWord = 2097152.0f; // the word members' units per texel
    SpanBench bench(64, 64);
    for (size_t i = 0; i < bench.depth.size(); ++i)
        bench.depth[i] = static_cast<uint32_t>(i * 2654435761u) ^ (i % 7 == 0 ? 0xFFFF0000u : 0u);
    WarpRasterValues &w = SpanGlobals.warp;
    struct Plane {
        float a, c;
    };
    const Plane planes[] = {{1.0e-13f, 1.0f / 32768.0f},
                            {-1.0e-13f, -1.0f / 32768.0f},
                            {1.0e-18f, 1.0f / 1073741824.0f},
                            {-1.0e-18f, -1.0f / 1073741824.0f},
                            {2.0e-15f, 1.0f / 100000.0f}};
    const int32_t offsets[] = {0, 0x1234, 0xC100, 0x10001, 0x7FFEFFFF, 0x7FFF0000, -0x8000, -1};
    const SpanRoutine spans[] = {&WarpSpanZ16MMX, &WarpSpanZ16SSE2};
    int32_t nearest = 0, farthest = 0, between = 0;
    for (SpanRoutine span : spans)
        for (const Plane &plane : planes)
            for (int32_t o16 : offsets)
                for (int32_t n = 1; n <= 40; ++n) {
                    w.a16 = w.b16 = plane.a;
                    w.c16 = plane.c;
                    w.o16 = o16;
                    const float u = (60.0f - 0.45f * static_cast<float>(n)) * kWord;
                    std::vector<uint16_t> rows[3];
                    for (int32_t body : {2, 1, 0}) {
                        gWarpWideSpans = body != 2;
                        gWarpWindowEverySpan = body == 0;
                        std::fill(bench.row16.begin(), bench.row16.end(), uint16_t{0xBEEF});
                        SpanGlobals.zRow = reinterpret_cast<uint8_t *>(bench.row16.data());
                        bench.Run(span, n, u, 0.45f * kWord, 1.0f, 0.002f, 10.3f * kWord,
                                  (n % 3 == 0 ? 0.0f : 0.37f) * kWord);
                        gWarpWideSpans = true;
                        gWarpWindowEverySpan = false;
                        rows[body] = bench.row16;
                        EXPECT_EQ(rows[body][static_cast<size_t>(n)], 0xBEEF) << "length " << n << " body " << body;
                    }
                    EXPECT_EQ(rows[0], rows[2]) << std::hex << o16 << std::dec << " length " << n;
                    EXPECT_EQ(rows[1], rows[2]) << std::hex << o16 << std::dec << " length " << n;
                    for (int32_t x = 0; x < n; ++x) {
                        const uint16_t entry = rows[2][static_cast<size_t>(x)];
                        nearest += entry == 0;
                        farthest += entry == 0xFFFF;
                        between += entry != 0 && entry != 0xFFFF;
                    }
                }
    EXPECT_GT(nearest, 1000);
    EXPECT_GT(farthest, 1000);
    EXPECT_GT(between, 1000);
}

TEST(WarpRasterSpans, BilinearAtZeroFractionsReturnsTheTexel) {
    const RuleCase cases[] = {{&WarpSpanBilinearC, true, 256.0f}, {&WarpSpanBilinearMMX, false, 2097152.0f}};
    for (const RuleCase &c : cases) {
        SpanBench bench(8, 8);
        for (size_t i = 0; i < bench.face.size(); ++i)
            bench.face[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
        bench.Run(c.span, 1, 5.0f * c.scale, 0.0f, 1.0f, 0.0f, 3.0f * c.scale, 0.0f);
        EXPECT_EQ(bench.row16[0], bench.face[3 * 8 + 5]);
    }
}

// The right and lower neighbours of a sample on the face's last column and row are the sample's
// own texel: nothing beyond the face is read (the face here is exactly 64 texels).
TEST(WarpRasterSpans, BilinearOnTheLastColumnAndRowStaysInsideTheFace) {
    const RuleCase cases[] = {{&WarpSpanBilinearC, true, 256.0f}, {&WarpSpanBilinearMMX, false, 2097152.0f}};
    for (const RuleCase &c : cases) {
        SpanBench bench(8, 8);
        for (size_t i = 0; i < bench.face.size(); ++i)
            bench.face[i] = static_cast<uint16_t>(0x1000 + i);
        bench.face[63] = 0xFFFF;
        bench.Run(c.span, 1, 7.5f * c.scale, 0.0f, 1.0f, 0.0f, 7.5f * c.scale, 0.0f);
        EXPECT_EQ(bench.row16[0], 0xFFFF);
    }
}

} // namespace

namespace {

// The MMX bilinear member takes its channels from the target's masks: on a 5-5-5 target too it
// agrees with the reference, top bit set or not.
TEST(WarpRasterSpans, BilinearWithFiveFiveFiveMasks) {
    SpanBench bench(16, 16);
    for (size_t i = 0; i < bench.face.size(); ++i)
        bench.face[i] = static_cast<uint16_t>(i * 2654435761u >> 9);
    SpanGlobals.warp.blueMaskPair = 0x001F001F;
    SpanGlobals.warp.greenMaskPair = 0x03E003E0;
    SpanGlobals.warp.redPosition = 10;
    bench.Run(&WarpSpanBilinearMMX, 40, 1.3f * 2097152.0f, 0.23f * 2097152.0f, 1.0f, 0.001f,
              2.7f * 2097152.0f, 0.11f * 2097152.0f);
    const std::vector<uint16_t> family = bench.row16;
    std::fill(bench.row16.begin(), bench.row16.end(), 0);
    referenceForm = FormOfSpan(&WarpSpanBilinearMMX);
    bench.Run(&ReferenceSpan, 40, 1.3f * 2097152.0f, 0.23f * 2097152.0f, 1.0f, 0.001f, 2.7f * 2097152.0f,
              0.11f * 2097152.0f);
    EXPECT_EQ(family, bench.row16);
    EXPECT_NE(family[20], 0);
}

} // namespace
