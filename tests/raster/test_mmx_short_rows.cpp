// The shaded perspective rows that the MMX set-up draws in line (with the wide extensions where the
// processor has them, and without) against the same rows drawn by their span routine called row by
// row, and all of them against the general span's scalar form called row by row: small triangles
// of every shape over a keyed texture, rows from one pixel to past a perspective segment (short
// rows four or two at a time, rows of up to sixteen pixels in pairs, mixed or not), a
// z-buffer whose cells pass and fail, intensities below zero and above one; pixel for pixel and
// cell for cell.
#include "raster/mmx_family.h"

#include "raster_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

extern bool gMmxWideShortSpans;

using namespace raster_test;

namespace {

SpanRoutine gRealSpan = nullptr;

// A span routine the set-up does not know: every row goes to the real one through a call.
void CallRealSpan(int32_t xs, int32_t xe, ScanEdge *left, ScanEdge *right) {
    gRealSpan(xs, xe, left, right);
}

enum class Path { General, RowByRow, InLine, InLineWide };

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr uint16_t kKeyTexel = 0x1234;

struct Pictures {
    std::vector<uint16_t> pixels;
    std::vector<uint32_t> cells;
};

struct ShortRowsCase {
    uint32_t key;
    SpanRoutine span;
};

// What the row loop leaves in the record after a triangle: the segment table's first entry, the
// last row's columns, the rows left and where the target and (with depth) depth rows stand.
using RowRecord = std::array<int64_t, 7>;

Pictures DrawSmallTriangles(const ShortRowsCase &c, Path path, std::vector<RowRecord> *records = nullptr) {
    ForcedFeatures mmx{0x800000};
    auto target = MakeSurface(kWidth, kHeight, kR5G6B5);
    auto z = MakeSurface(kWidth, kHeight, kZ32);
    auto texture = MakeSurface(64, 64, kR5G6B5);
    uint32_t seed = 77;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            At<uint16_t>(*texture, x, y) = next() % 6 == 0 ? kKeyTexel : static_cast<uint16_t>(next());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            At<uint16_t>(*target, x, y) = static_cast<uint16_t>(next());
            At<uint32_t>(*z, x, y) = (next() << 8) ^ next();
        }
    CSoftRasterizer raster;
    raster.SetTarget(target.get());
    raster.SetZBuffer(z.get());
    raster.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
    raster.BeginDraw();
    raster.SetTexture(texture.get());
    raster.SetMode(c.key);
    EXPECT_EQ(SpanGlobals.spanRoutine, c.span) << std::hex << "key 0x" << c.key;
    SpanGlobals.colourKeyPixel = kKeyTexel;
    if (path == Path::RowByRow || path == Path::General) {
        gRealSpan =
            path == Path::General ? MmxSpanForKey(c.key, MmxSpanForm::Scalar) : SpanGlobals.spanRoutine;
        SpanGlobals.spanRoutine = &CallRealSpan;
    }
    gMmxWideShortSpans = path == Path::InLineWide;
    auto uniform = [&](float low, float high) {
        return low + (high - low) * static_cast<float>(next() % 10000) / 10000.0f;
    };
    auto record = [&] {
        if (records != nullptr) {
            const SpanGlobalsRecord &g = SpanGlobals;
            records->push_back({g.segmentTable[0][0], g.segmentTable[0][1], g.xStart, g.xEnd, g.rowsLeft,
                                g.targetRow - g.targetPixels,
                                (c.key & ModeZBuffer) != 0 ? g.zRow - g.zPixels : 0});
        }
    };
    for (int i = 0; i < 400; ++i) {
        // Mostly a few pixels across, some wide enough for whole segments and longer rows; some
        // partly off the clip rectangle.
        const float size = next() % 5 == 0 ? uniform(8.0f, 48.0f) : uniform(0.5f, 9.0f);
        const float cx = uniform(-8.0f, kWidth + 8.0f), cy = uniform(-8.0f, kHeight + 8.0f);
        auto corner = [&] {
            return Corner{cx + uniform(-size, size), cy + uniform(-size, size), uniform(0.02f, 1.0f),
                          uniform(-0.5f, 2.0f),      uniform(-0.5f, 2.0f),      uniform(-0.3f, 1.3f)};
        };
        DrawCorners(raster, {corner(), corner(), corner()});
        record();
    }
    // Then sections of a given number of rows, two to twelve, of one to sixteen pixels: narrowing
    // to a point (each row shorter than the last) or widening from one, upright or leaning (each
    // row's columns moved from the last one's), some crossing the clip rectangle's sides, some
    // with a row of no pixel or longer than eight between short ones, or rows of nine to sixteen
    // pixels drawn in pairs.
    for (int rows = 2; rows <= 12; ++rows) {
        for (float width : {1.2f, 2.5f, 4.0f, 6.5f, 8.0f, 11.0f, 16.0f}) {
            const float cx = uniform(-4.0f, kWidth - 12.0f), cy = uniform(-2.0f, kHeight - 14.0f);
            const float top = std::floor(cy) + uniform(0.05f, 0.95f);
            const float height = static_cast<float>(rows) + uniform(-0.4f, 0.4f);
            auto at = [&](float x, float y) {
                return Corner{x,
                              y,
                              uniform(0.02f, 1.0f),
                              uniform(-0.5f, 2.0f),
                              uniform(-0.5f, 2.0f),
                              uniform(-0.3f, 1.3f)};
            };
            const float lean = uniform(-1.5f, 1.5f) * height;
            const float bottom = static_cast<float>(rows) + uniform(0.05f, 0.95f);
            const float slant = uniform(-1.5f, 1.5f) * (bottom + 40.0f);
            for (const std::array<Corner, 3> &c :
                 {std::array<Corner, 3>{at(cx, top), at(cx + width, top),
                                        at(cx + uniform(0.0f, width), top + height)},
                  std::array<Corner, 3>{at(cx, top), at(cx + lean - width * 0.5f, top + height),
                                        at(cx + lean + width * 0.5f, top + height)},
                  std::array<Corner, 3>{at(cx, top), at(cx + width, top + 0.2f), at(cx + lean, top + height)},
                  std::array<Corner, 3>{at(cx, top), at(cx + width, top + height * uniform(0.3f, 0.7f)),
                                        at(cx + lean * 0.3f, top + height)},
                  // From above the clip rectangle: no apex row, each row keeps pixels to the last.
                  std::array<Corner, 3>{at(cx, -40.0f), at(cx + slant - width * 0.5f, bottom),
                                        at(cx + slant + width * 0.5f, bottom)}}) {
                DrawCorners(raster, {c[0], c[1], c[2]});
                record();
            }
        }
    }
    // Then tall narrow ones whose rows shrink or grow slowly through nine to sixteen pixels: runs of
    // such rows, and rows of nine to sixteen next to rows of eight or fewer, some of them partly
    // off the clip rectangle's sides.
    for (int i = 0; i < 48; ++i) {
        const float width = uniform(8.5f, 17.0f), height = uniform(10.0f, 40.0f);
        const float cx = i % 6 == 0 ? uniform(-12.0f, -2.0f)
                         : i % 6 == 1 ? uniform(kWidth - 14.0f, kWidth - 4.0f)
                                      : uniform(0.0f, kWidth - 20.0f);
        const float top = uniform(-4.0f, kHeight - 10.0f) + uniform(0.05f, 0.95f);
        auto at = [&](float x, float y) {
            return Corner{x, y, uniform(0.02f, 1.0f), uniform(-0.5f, 2.0f), uniform(-0.5f, 2.0f),
                          uniform(-0.3f, 1.3f)};
        };
        const float lean = uniform(-0.6f, 0.6f) * height;
        const std::array<Corner, 3> c =
            i % 2 == 0 ? std::array<Corner, 3>{at(cx, top), at(cx + width, top),
                                               at(cx + lean + uniform(0.0f, width), top + height)}
                       : std::array<Corner, 3>{at(cx + lean, top), at(cx - width * 0.5f, top + height),
                                               at(cx + width * 0.5f, top + height)};
        DrawCorners(raster, {c[0], c[1], c[2]});
        record();
    }
    // Then a few large ones, whose rows run over several perspective segments.
    for (int i = 0; i < 40; ++i) {
        const float size = uniform(24.0f, 64.0f);
        const float cx = uniform(0.0f, kWidth), cy = uniform(0.0f, kHeight);
        auto corner = [&] {
            return Corner{cx + uniform(-size, size), cy + uniform(-size, size), uniform(0.02f, 1.0f),
                          uniform(-0.5f, 2.0f),      uniform(-0.5f, 2.0f),      uniform(-0.3f, 1.3f)};
        };
        DrawCorners(raster, {corner(), corner(), corner()});
    }
    gMmxWideShortSpans = true;
    Pictures p;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            p.pixels.push_back(At<uint16_t>(*target, x, y));
            p.cells.push_back(At<uint32_t>(*z, x, y));
        }
    return p;
}

class MmxShortRows : public ::testing::TestWithParam<ShortRowsCase> {};

TEST_P(MmxShortRows, InLineRowsDrawWhatTheSpanRoutineDraws) {
    const Pictures reference = DrawSmallTriangles(GetParam(), Path::General);
    for (Path path : {Path::RowByRow, Path::InLine, Path::InLineWide}) {
        const Pictures drawn = DrawSmallTriangles(GetParam(), path);
        int pixels = 0, cells = 0;
        for (size_t i = 0; i < reference.pixels.size(); ++i) {
            pixels += drawn.pixels[i] != reference.pixels[i];
            cells += drawn.cells[i] != reference.cells[i];
        }
        const char *name = path == Path::RowByRow ? "row by row"
                           : path == Path::InLine ? "in line"
                                                  : "in line, wide";
        EXPECT_EQ(pixels, 0) << name;
        EXPECT_EQ(cells, 0) << name;
    }
}

// The rows drawn in line, four or two at a time where they are short, leave the record as the span routine
// called row by row does: the last row's segment start above all, which a later span may read.
TEST_P(MmxShortRows, InLineRowsLeaveTheRecordAsTheSpanRoutine) {
    std::vector<RowRecord> reference, drawn;
    // Each drawing starts from the same record (a triangle with no row leaves it as it was).
    SpanGlobals.segmentTable[0][0] = SpanGlobals.segmentTable[0][1] = 0;
    DrawSmallTriangles(GetParam(), Path::RowByRow, &reference);
    for (Path path : {Path::InLine, Path::InLineWide}) {
        drawn.clear();
        SpanGlobals.segmentTable[0][0] = SpanGlobals.segmentTable[0][1] = 0;
        DrawSmallTriangles(GetParam(), path, &drawn);
        ASSERT_EQ(drawn.size(), reference.size());
        int differing = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            differing += drawn[i] != reference[i];
        EXPECT_EQ(differing, 0) << (path == Path::InLine ? "in line" : "in line, wide");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MmxShortRows,
    ::testing::Values(ShortRowsCase{0x4030000Au, &SpanTexture16FastPerspectiveGouraudmono},
                      ShortRowsCase{0x4070000Au, &SpanTexture16FastPerspectiveOpacityGouraudmono},
                      ShortRowsCase{0x4030010Eu, &SpanZi32Texture16FastPerspectiveGouraudmono},
                      ShortRowsCase{0x4070010Eu, &SpanZi32Texture16FastPerspectiveOpacityGouraudmono}));

} // namespace
