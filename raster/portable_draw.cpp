// The portable draw and set-up: fans the polygon, sorts and clips each triangle, builds its
// edges, derives the horizontal gradients from the first pair of edges and walks the rows.
// Computes at the default rounding; every float-to-integer conversion truncates.
#include "raster/portable_family.h"

#include "raster/span_registry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kTwoTo31 = 2147483648.0;
// Beyond this distance from a row, an attribute is evaluated from the edge's nearer end, so that
// a vertex far off-screen does not swamp the row's value with rounding.
constexpr double kFarPrestep = 1048576.0;
// Rows are computed from y values limited to this range, so that no conversion overflows.
constexpr float kRowLimit = 16777216.0f;

struct DrawMode {
    bool perspective = false;
    bool interpZ = false;
    bool zBuffer = false;
    bool texture = false;
    bool gouraud = false;
    bool shadow = false;
    bool target = false;
};

// The rows and columns this polygon may touch: the clip rectangle cut to the surfaces drawn.
struct DrawLimits {
    int32_t top = 0;
    int32_t bottomEnd = 0;
    float leftF = 0.0f;
    int32_t rightEnd = 0;
    float rightEndF = 0.0f;
};

DrawMode gMode;
DrawLimits gLimits;


int32_t RowOf(float y) {
    return TruncToInt32Fast(std::clamp(y, -kRowLimit, kRowLimit));
}

DrawMode ModeOf(uint32_t key) {
    DrawMode m;
    m.interpZ = (key & ModeW) != 0;
    m.perspective = m.interpZ && (key & ModePerspective) != 0;
    m.zBuffer = (key & ModeZBuffer) != 0;
    m.texture = (key & ModeTexture) != 0;
    m.gouraud = (key & ModeGouraudMono) != 0;
    m.shadow = (key & ModeShadow) != 0;
    m.target = (key & (ModeFlat | ModeTexture | ModeShadow)) != 0;
    return m;
}

// Cuts the clip to what the bound surfaces hold; false when nothing is left or when the
// published surfaces do not have the layout the spans read.
bool ComputeLimits(uint32_t key) {
    const SpanGlobalsRecord &g = SpanGlobals;
    int64_t top = std::max(g.clipTop, 0);
    int64_t bottomEnd = g.clipBottomEnd;
    int64_t left = std::max(g.clipLeft, 0);
    int64_t rightEnd = g.clipRightEnd;
    if (gMode.target) {
        if (g.targetPixels == nullptr || g.targetBytesPerPixel != 2)
            return false;
        bottomEnd = std::min<int64_t>(bottomEnd, g.targetHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.targetWidth);
    }
    if (gMode.zBuffer) {
        const int32_t cellBytes = (key & ModeZ16) != 0 && !gMode.target ? 2 : 4;
        if (g.zPixels == nullptr || g.zBytesPerPixel != cellBytes)
            return false;
        bottomEnd = std::min<int64_t>(bottomEnd, g.zHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.zWidth);
    }
    if (gMode.texture) {
        const int32_t texelBytes = (key & ModePalette) != 0 ? 1 : 2;
        if (g.texturePixels == nullptr || g.textureTexelBytes != texelBytes)
            return false;
        if ((key & ModePalette) != 0 && g.palettePixels == nullptr)
            return false;
    }
    if (gMode.shadow && (g.texturePixels == nullptr || g.textureTexelBytes != 2))
        return false;
    if (top >= bottomEnd || left >= rightEnd)
        return false;
    gLimits.top = static_cast<int32_t>(top);
    gLimits.bottomEnd = static_cast<int32_t>(bottomEnd);
    gLimits.leftF = static_cast<float>(left);
    gLimits.rightEnd = static_cast<int32_t>(rightEnd);
    gLimits.rightEndF = static_cast<float>(rightEnd);
    return true;
}

void PrepareVertex(ScreenVertex &v) {
    v.x += 0.5f;
    v.y += 0.5f;
    // Texture coordinates only where a texture reads them: a flat or depth-only polygon's
    // emitter leaves them as whatever the slot held, and scaling such leftovers again and again
    // ends in denormals, which cost the processor a slow assist on every multiply.
    if (gMode.texture) {
        v.u *= SpanGlobals.uScale;
        v.v *= SpanGlobals.vScale;
        if (gMode.perspective) {
            v.u *= v.w;
            v.v *= v.w;
        }
    }
    if (!gMode.perspective)
        v.w *= 2147483648.0f;
    if (gMode.gouraud) {
        if (!(v.b <= 1.0f))
            v.b = 1.0f;
        v.r *= 32767.0f;
        v.g *= 32767.0f;
        v.b *= 32767.0f;
        v.a *= 32767.0f;
    }
}

bool Finite(const ScreenVertex &v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Inlined where the triangles are drawn, so that the three edges' divisions overlap.
// topRow and bottomRow: RowOf the two ends' y, worked out once per corner by the triangle.
[[gnu::always_inline]] inline bool BuildEdge(const DrawMode &mode, const ScreenVertex &topVertex,
                                             const ScreenVertex &bottomVertex, int32_t topRow, int32_t bottomRow,
                                             ScanEdge &edge, bool xOnly) {
    const ScreenVertex *top = &topVertex;
    const ScreenVertex *bottom = &bottomVertex;
    edge.xStep = FLT_MAX;
    if (topRow == bottomRow)
        return false;
    if (top->y > bottom->y) {
        std::swap(top, bottom);
        std::swap(topRow, bottomRow);
    }
    int32_t firstRow = topRow;
    if (firstRow >= gLimits.bottomEnd - 1)
        return false;
    int32_t endRow = bottomRow;
    if (endRow <= gLimits.top)
        return false;
    // The last clip row is drawn by an edge that reaches it, as the original did.
    if (endRow >= gLimits.bottomEnd - 1)
        endRow = gLimits.bottomEnd;
    if (firstRow < gLimits.top)
        firstRow = gLimits.top;
    edge.firstRow = firstRow;
    edge.endRow = endRow;
    const double inverse = 1.0 / (static_cast<double>(bottom->y) - top->y);
    const double centre = static_cast<double>(firstRow) + 1.0;
    // The row centre is measured from the top vertex, or from the bottom one when the top lies
    // far away.
    const ScreenVertex *base = top;
    if (std::fabs(centre - top->y) > kFarPrestep &&
        std::fabs(centre - bottom->y) < std::fabs(centre - top->y))
        base = bottom;
    const double prestep = centre - base->y;
    auto set = [&](float ScreenVertex::*field, float &value, float &step) {
        const double s = (static_cast<double>(bottom->*field) - top->*field) * inverse;
        step = static_cast<float>(s);
        value = static_cast<float>(base->*field + prestep * s);
    };
    set(&ScreenVertex::x, edge.x, edge.xStep);
    if (xOnly)
        return true;
    if (mode.interpZ)
        set(&ScreenVertex::w, edge.w, edge.wStep);
    if (mode.texture) {
        set(&ScreenVertex::u, edge.u, edge.uStep);
        set(&ScreenVertex::v, edge.v, edge.vStep);
    }
    if (mode.gouraud)
        set(&ScreenVertex::b, edge.intensity, edge.intensityStep);
    return true;
}

// finish(left, right, endRow) draws the rows once the edges are built.
template <typename Finish>
[[gnu::always_inline]] inline void DrawTriangle(const DrawMode &mode, ScreenVertex *a, ScreenVertex *b,
                                                ScreenVertex *c, Finish &&finish) {
    // A triangle with a non-finite corner or no area is dropped before anything divides.
    if (!Finite(*a) || !Finite(*b) || !Finite(*c))
        return;
    const double area = (static_cast<double>(b->x) - a->x) * (static_cast<double>(c->y) - a->y) -
                        (static_cast<double>(c->x) - a->x) * (static_cast<double>(b->y) - a->y);
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Top to bottom, equal heights left to right. Two corners never compare equal here (they
    // would have left no area), so three exchanges give the one order any sort would.
    auto before = [](const ScreenVertex *p, const ScreenVertex *q) {
        return p->y < q->y || (p->y == q->y && p->x < q->x);
    };
    if (before(b, a))
        std::swap(a, b);
    if (before(c, b))
        std::swap(b, c);
    if (before(b, a))
        std::swap(a, b);
    if (b->y == c->y && b->x < c->x)
        std::swap(b, c);
    const ScreenVertex &top = *a;
    const ScreenVertex &middle = *b;
    const ScreenVertex &bottom = *c;

    const int32_t topRow = RowOf(top.y), middleRow = RowOf(middle.y), bottomRow = RowOf(bottom.y);
    ScanEdge &edgeA = scanEdges[0];
    ScanEdge &edgeB = scanEdges[1];
    ScanEdge &edgeC = scanEdges[2];
    if (!BuildEdge(mode, top, bottom, topRow, bottomRow, edgeA, false))
        return;
    ScanEdge *left;
    ScanEdge *right;
    SpanGlobals.nextLeftEdge = nullptr;
    SpanGlobals.nextRightEdge = nullptr;
    if (!BuildEdge(mode, top, middle, topRow, middleRow, edgeB, false)) {
        if (!BuildEdge(mode, middle, bottom, middleRow, bottomRow, edgeC, false))
            return;
        left = edgeA.x < edgeC.x ? &edgeA : &edgeC;
        right = left == &edgeA ? &edgeC : &edgeA;
    } else {
        left = edgeA.xStep < edgeB.xStep ? &edgeA : &edgeB;
        right = left == &edgeA ? &edgeB : &edgeA;
        const bool xOnly = middle.x > top.x && middle.x > bottom.x;
        if (BuildEdge(mode, middle, bottom, middleRow, bottomRow, edgeC, xOnly)) {
            if (left->endRow > right->endRow) {
                SpanGlobals.nextLeftEdge = left;
                SpanGlobals.nextRightEdge = &edgeC;
            } else {
                SpanGlobals.nextLeftEdge = &edgeC;
                SpanGlobals.nextRightEdge = right;
            }
        }
    }
    // Equal slopes would make every gradient infinite: the triangle covers no pixel centre.
    if (!(right->xStep != left->xStep) || !std::isfinite(right->xStep - left->xStep))
        return;
    finish(left, right, std::min(left->endRow, right->endRow));
}

// The depth-only keys (no target, affine 1/z) are the silhouettes of the projected shadows:
// thousands of triangles of a few pixels each, where calling the set-up and a span per row
// through pointers costs more than the pixels. Their set-up, row walk and span run here as one
// piece, with the same arithmetic in the same order as the portable routines they stand for.
constexpr DrawMode kDepthOnly = {false, true, true, false, false, false, false};

// The portable depth-only span of Cell-sized cells: 16-bit cells keep the greater high half,
// 32-bit ones take a strictly greater depth.
template <typename Cell> [[gnu::always_inline]] inline void DepthPixels(Cell *cells, int32_t xs, int32_t xe,
                                                                      uint32_t z, uint32_t step) {
    for (int32_t x = xs; x < xe; ++x, z += step) {
        if constexpr (sizeof(Cell) == 2) {
            const uint16_t high = static_cast<uint16_t>(z >> 16);
            cells[x] = high > cells[x] ? high : cells[x];
        } else if (z > cells[x]) {
            cells[x] = z;
        }
    }
}

// The steps of one triangle's depth across a row, as the wide form of the 16-bit span reads them.
struct DepthStep {
    uint32_t step;
#if defined(__SSE2__)
    __m128i lanes0; // 0, 1, 2 and 3 steps
    __m128i lanes1; // 4 to 7 steps
    __m128i eight;
#endif
    int32_t wideEnd; // cells of a row that eight-cell reads and writes may reach
};

#if defined(__SSE2__)
// Eight 16-bit cells at once: the spans of small triangles are a few pixels long, and a loop
// over them would mispredict its end on nearly every row. Lanes past the span store their old
// value again. Unsigned 16-bit maxima through the signed ones, with the top bits flipped.
inline void DepthPixels16Wide(uint16_t *cells, int32_t count, uint32_t z, const DepthStep &s) {
    const __m128i flip = _mm_set1_epi16(INT16_MIN);
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i zv = _mm_set1_epi32(static_cast<int32_t>(z));
    for (;;) {
        // The high halves less 2^15 fit the signed pack exactly, and are the halves flipped.
        const __m128i h0 = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(zv, s.lanes0), 16), bias);
        const __m128i h1 = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(zv, s.lanes1), 16), bias);
        const __m128i high = _mm_packs_epi32(h0, h1);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cells));
        const __m128i greater = _mm_xor_si128(_mm_max_epi16(high, _mm_xor_si128(old, flip)), flip);
        const __m128i inside = _mm_cmplt_epi16(index, _mm_set1_epi16(static_cast<int16_t>(std::min(count, 8))));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cells),
                         _mm_or_si128(_mm_and_si128(inside, greater), _mm_andnot_si128(inside, old)));
        if (count <= 8)
            return;
        count -= 8;
        cells += 8;
        zv = _mm_add_epi32(zv, s.eight);
    }
}
#endif

template <typename Cell>
[[gnu::always_inline]] inline void DepthSpan(Cell *cells, int32_t xs, int32_t xe, uint32_t z, const DepthStep &s) {
#if defined(__SSE2__)
    if constexpr (sizeof(Cell) == 2) {
        // Past the row's last eight cells the narrow loop takes over, so no read leaves the row.
        if (xs + ((xe - xs + 7) & ~7) <= s.wideEnd) {
            DepthPixels16Wide(cells + xs, xe - xs, z, s);
            return;
        }
    }
#endif
    DepthPixels(cells, xs, xe, z, s.step);
}

template <typename Cell>
[[gnu::always_inline]] inline void DepthRows(int32_t fromRow, int32_t endRow, ScanEdge *left, ScanEdge *right,
                                             const DrawLimits &limits, uint8_t *zPixels, int64_t zPitch,
                                             double dWdx, const DepthStep &step) {
    SpanGlobalsRecord &g = SpanGlobals;
    endRow = std::min(endRow, limits.bottomEnd);
    float lxEdge = left->x, rxEdge = right->x, lw = left->w;
    const float lStep = left->xStep, rStep = right->xStep, wStep = left->wStep;
    for (int32_t row = fromRow; row < endRow; ++row) {
        float lx = lxEdge;
        float rx = rxEdge;
        if (row >= limits.top && !std::isnan(lx) && !std::isnan(rx)) {
            lx = std::min(std::max(lx, limits.leftF), limits.rightEndF);
            rx = std::max(std::min(rx, limits.rightEndF), limits.leftF);
            const int32_t xs = TruncToInt32Fast(lx);
            const int32_t xe = TruncToInt32Fast(rx);
            if (xs < xe) {
                uint8_t *const zRow = zPixels + static_cast<int64_t>(row) * zPitch;
                g.xStart = xs;
                g.xEnd = xe;
                g.currentRow = row;
                g.zRow = zRow;
                const double d = (static_cast<double>(xs) + 1.0) - lxEdge;
                const uint32_t z = static_cast<uint32_t>(TruncToInt32Fast(lw + d * dWdx));
                DepthSpan(reinterpret_cast<Cell *>(zRow), xs, xe, z, step);
            }
        }
        rxEdge += rStep;
        lxEdge += lStep;
        lw += wStep;
    }
    left->x = lxEdge;
    right->x = rxEdge;
    left->w = lw;
}

// PrepareVertex in the depth-only mode.
[[gnu::always_inline]] inline void PrepareDepthVertex(ScreenVertex &v) {
    v.x += 0.5f;
    v.y += 0.5f;
    v.w *= 2147483648.0f;
}

template <typename Cell> void DrawDepthTriangle(ScreenVertex *a, ScreenVertex *b, ScreenVertex *c) {
    DrawTriangle(kDepthOnly, a, b, c, [](ScanEdge *left, ScanEdge *right, int32_t endRow) {
        SpanGlobalsRecord &g = SpanGlobals;
        g.currentLeftEdge = left;
        const double k = 1.0 / (static_cast<double>(right->xStep) - left->xStep);
        const double dz = (static_cast<double>(right->wStep) - left->wStep) * k;
        g.dWdx = static_cast<float>(dz);
        g.dWdx32 = static_cast<float>(dz * 32.0);
        g.zStep = TruncToInt32Fast(dz);
        const DrawLimits limits = gLimits;
        uint8_t *const zPixels = g.zPixels;
        const int64_t zPitch = g.zPitch;
        const double dWdx = g.dWdx;
        DepthStep step;
        step.step = static_cast<uint32_t>(g.zStep);
#if defined(__SSE2__)
        const uint32_t z1 = step.step;
        step.lanes0 = _mm_setr_epi32(0, static_cast<int32_t>(z1), static_cast<int32_t>(2 * z1),
                                     static_cast<int32_t>(3 * z1));
        step.lanes1 = _mm_add_epi32(step.lanes0, _mm_set1_epi32(static_cast<int32_t>(4 * z1)));
        step.eight = _mm_set1_epi32(static_cast<int32_t>(8 * z1));
#endif
        step.wideEnd = g.zWidth;
        DepthRows<Cell>(left->firstRow, endRow, left, right, limits, zPixels, zPitch, dWdx, step);
        if (ScanEdge *nextLeft = g.nextLeftEdge) {
            ScanEdge *nextRight = g.nextRightEdge;
            g.nextLeftEdge = nullptr;
            g.currentLeftEdge = nextLeft;
            DepthRows<Cell>(endRow, std::min(nextLeft->endRow, nextRight->endRow), nextLeft, nextRight, limits,
                            zPixels, zPitch, dWdx, step);
        }
    });
}

// Which cells the depth-only piece may stand in for, or 0 when the bound routines are not the
// portable ones of a depth-only key.
int DepthOnlyCellBytes(const SpanGlobalsRecord &g, const DrawMode &mode) {
    if (mode.target || mode.texture || mode.gouraud || mode.shadow || mode.perspective || !mode.interpZ ||
        !mode.zBuffer || g.setupRoutine != &PortableSetupTrapezoid)
        return 0;
    static const SpanRoutine span16 = PortableSpanForKey(ModeZ16 | ModeZBuffer | ModeW);
    static const SpanRoutine span32 = PortableSpanForKey(ModeZ32 | ModeZBuffer | ModeW);
    if (g.spanRoutine == span16 && g.zBytesPerPixel == 2)
        return 2;
    if (g.spanRoutine == span32 && g.zBytesPerPixel == 4)
        return 4;
    return 0;
}

// The polygon as a fan of depth-only triangles, each corner prepared once.
template <typename Cell>
void DrawDepthFan(ptrdiff_t count) {
    PrepareDepthVertex(screenVertices[0]);
    PrepareDepthVertex(screenVertices[1]);
    for (ptrdiff_t i = 2; i < count; ++i) {
        PrepareDepthVertex(screenVertices[i]);
        DrawDepthTriangle<Cell>(&screenVertices[0], &screenVertices[i - 1], &screenVertices[i]);
    }
}

} // namespace

void PortableDrawPolygon() {
    const uint32_t key = SpanGlobals.modeKey & ~ModeAutoAffine;
    gMode = ModeOf(key);
    const ptrdiff_t count = vertexCursor - screenVertices;
    if (count < 3 || count > kScreenVertexCount || !ComputeLimits(key))
        return;
    switch (DepthOnlyCellBytes(SpanGlobals, gMode)) {
    case 2:
        DrawDepthFan<uint16_t>(count);
        return;
    case 4:
        DrawDepthFan<uint32_t>(count);
        return;
    default:
        break;
    }
    PrepareVertex(screenVertices[0]);
    PrepareVertex(screenVertices[1]);
    for (ptrdiff_t i = 2; i < count; ++i) {
        PrepareVertex(screenVertices[i]);
        DrawTriangle(gMode, &screenVertices[0], &screenVertices[i - 1], &screenVertices[i],
                     [](ScanEdge *left, ScanEdge *right, int32_t endRow) {
                         if (SpanGlobals.setupRoutine != nullptr)
                             SpanGlobals.setupRoutine(left, right, endRow);
                     });
    }
}

bool PortableBuildEdge(const ScreenVertex &top, const ScreenVertex &bottom, ScanEdge &edge, bool xOnly) {
    return BuildEdge(gMode, top, bottom, RowOf(top.y), RowOf(bottom.y), edge, xOnly);
}

void PortableSetupTrapezoid(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SpanGlobalsRecord &g = SpanGlobals;
    g.currentLeftEdge = left;
    const int32_t row = left->firstRow;
    const double k = 1.0 / (static_cast<double>(right->xStep) - left->xStep);
    if (gMode.interpZ) {
        const double dz = (static_cast<double>(right->wStep) - left->wStep) * k;
        g.dWdx = static_cast<float>(dz);
        g.dWdx32 = static_cast<float>(dz * 32.0);
        g.zStep = TruncToInt32Fast(gMode.perspective ? dz * kTwoTo31 : dz);
    }
    if (gMode.texture) {
        const double du = (static_cast<double>(right->uStep) - left->uStep) * k;
        const double dv = (static_cast<double>(right->vStep) - left->vStep) * k;
        g.dUdx = static_cast<float>(du);
        g.dVdx = static_cast<float>(dv);
        if (gMode.perspective) {
            g.dUdx32 = static_cast<float>(du * 32.0);
            g.dVdx32 = static_cast<float>(dv * 32.0);
        } else {
            g.uStep = static_cast<int32_t>(static_cast<uint32_t>(TruncToInt32(du)) << 6);
            g.vStep = static_cast<int32_t>(static_cast<uint32_t>(TruncToInt32(dv)) << 6);
        }
    }
    if (gMode.gouraud) {
        const double di = (static_cast<double>(right->intensityStep) - left->intensityStep) * k;
        g.dIdx = static_cast<float>(di);
        g.iStep = TruncToInt32(di);
    }
    if (gMode.shadow) {
        g.shadowA = static_cast<float>(row * static_cast<double>(g.shadowAStepY) + g.shadowARow0);
        g.shadowB = static_cast<float>(row * static_cast<double>(g.shadowBStepY) + g.shadowBRow0);
        g.shadowC = static_cast<float>(row * static_cast<double>(g.shadowCStepY) + g.shadowCRow0);
    }
    PortableWalkRows(row, endRow, left, right);
    if (ScanEdge *nextLeft = g.nextLeftEdge) {
        ScanEdge *nextRight = g.nextRightEdge;
        g.nextLeftEdge = nullptr;
        g.currentLeftEdge = nextLeft;
        PortableWalkRows(endRow, std::min(nextLeft->endRow, nextRight->endRow), nextLeft, nextRight);
    }
}

void PortableWalkRows(int32_t fromRow, int32_t endRow, ScanEdge *left, ScanEdge *right) {
    SpanGlobalsRecord &g = SpanGlobals;
    // Held in locals: the span called on each row is opaque to the compiler, which would
    // otherwise read every one of them again on every row.
    const DrawMode mode = gMode;
    const DrawLimits limits = gLimits;
    endRow = std::min(endRow, limits.bottomEnd);
    for (int32_t row = fromRow; row < endRow; ++row) {
        float lx = left->x;
        float rx = right->x;
        if (row >= limits.top && !std::isnan(lx) && !std::isnan(rx)) {
            // Limited as floats first, so that an edge far outside converts without overflow.
            lx = std::min(std::max(lx, limits.leftF), limits.rightEndF);
            rx = std::max(std::min(rx, limits.rightEndF), limits.leftF);
            const int32_t xs = TruncToInt32Fast(lx);
            const int32_t xe = TruncToInt32Fast(rx);
            if (xs < xe) {
                g.xStart = xs;
                g.xEnd = xe;
                g.currentRow = row;
                if (mode.target)
                    g.targetRow = g.targetPixels + static_cast<int64_t>(row) * g.targetPitch;
                if (mode.zBuffer)
                    g.zRow = g.zPixels + static_cast<int64_t>(row) * g.zPitch;
                g.spanRoutine(xs, xe, left, right);
            }
        }
        right->x += right->xStep;
        left->x += left->xStep;
        if (mode.interpZ)
            left->w += left->wStep;
        if (mode.texture) {
            left->u += left->uStep;
            left->v += left->vStep;
        }
        if (mode.gouraud)
            left->intensity += left->intensityStep;
        if (mode.shadow) {
            g.shadowA += g.shadowAStepY;
            g.shadowB += g.shadowBStepY;
            g.shadowC += g.shadowCStepY;
        }
    }
}
