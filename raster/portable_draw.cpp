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

// TruncToInt32 as the processor's own truncating conversion computes it (0x80000000 for NaN or
// out of range), without the range tests: these run several times per triangle.
inline int32_t Truncate(double value) {
#if defined(__SSE2__)
    return _mm_cvttsd_si32(_mm_set_sd(value));
#else
    return TruncToInt32(value);
#endif
}

int32_t RowOf(float y) {
    return Truncate(std::clamp(y, -kRowLimit, kRowLimit));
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
inline bool BuildEdge(const ScreenVertex &topVertex, const ScreenVertex &bottomVertex, ScanEdge &edge, bool xOnly) {
    const ScreenVertex *top = &topVertex;
    const ScreenVertex *bottom = &bottomVertex;
    edge.xStep = FLT_MAX;
    if (RowOf(top->y) == RowOf(bottom->y))
        return false;
    if (top->y > bottom->y)
        std::swap(top, bottom);
    int32_t firstRow = RowOf(top->y);
    if (firstRow >= gLimits.bottomEnd - 1)
        return false;
    int32_t endRow = RowOf(bottom->y);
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
    if (gMode.interpZ)
        set(&ScreenVertex::w, edge.w, edge.wStep);
    if (gMode.texture) {
        set(&ScreenVertex::u, edge.u, edge.uStep);
        set(&ScreenVertex::v, edge.v, edge.vStep);
    }
    if (gMode.gouraud)
        set(&ScreenVertex::b, edge.intensity, edge.intensityStep);
    return true;
}

void DrawTriangle(ScreenVertex *a, ScreenVertex *b, ScreenVertex *c) {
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

    ScanEdge &edgeA = scanEdges[0];
    ScanEdge &edgeB = scanEdges[1];
    ScanEdge &edgeC = scanEdges[2];
    if (!BuildEdge(top, bottom, edgeA, false))
        return;
    ScanEdge *left;
    ScanEdge *right;
    SpanGlobals.nextLeftEdge = nullptr;
    SpanGlobals.nextRightEdge = nullptr;
    if (!BuildEdge(top, middle, edgeB, false)) {
        if (!BuildEdge(middle, bottom, edgeC, false))
            return;
        left = edgeA.x < edgeC.x ? &edgeA : &edgeC;
        right = left == &edgeA ? &edgeC : &edgeA;
    } else {
        left = edgeA.xStep < edgeB.xStep ? &edgeA : &edgeB;
        right = left == &edgeA ? &edgeB : &edgeA;
        const bool xOnly = middle.x > top.x && middle.x > bottom.x;
        if (BuildEdge(middle, bottom, edgeC, xOnly)) {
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
    if (SpanGlobals.setupRoutine != nullptr)
        SpanGlobals.setupRoutine(left, right, std::min(left->endRow, right->endRow));
}

} // namespace

void PortableDrawPolygon() {
    const uint32_t key = SpanGlobals.modeKey & ~ModeAutoAffine;
    gMode = ModeOf(key);
    const ptrdiff_t count = vertexCursor - screenVertices;
    if (count < 3 || count > kScreenVertexCount || !ComputeLimits(key))
        return;
    PrepareVertex(screenVertices[0]);
    PrepareVertex(screenVertices[1]);
    for (ptrdiff_t i = 2; i < count; ++i) {
        PrepareVertex(screenVertices[i]);
        DrawTriangle(&screenVertices[0], &screenVertices[i - 1], &screenVertices[i]);
    }
}

bool PortableBuildEdge(const ScreenVertex &top, const ScreenVertex &bottom, ScanEdge &edge, bool xOnly) {
    return BuildEdge(top, bottom, edge, xOnly);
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
        g.zStep = Truncate(gMode.perspective ? dz * kTwoTo31 : dz);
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
            const int32_t xs = Truncate(lx);
            const int32_t xe = Truncate(rx);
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
