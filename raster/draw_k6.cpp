// The K6-3D scan converters: the Pentium II design step for step (vertex preparation, fan, rows,
// clipping, edges, sides, gradients, row walk, second trapezoid) computed in paired floats, with
// the reciprocal estimate in place of every division and conversions that truncate and saturate.
// The packed arithmetic rounds to nearest whatever the caller's rounding (it is not the x87 unit),
// so these routines change no floating-point mode.
#include "raster/3dnow_emulation.h"
#include "raster/k6_family.h"
#include "raster/span_registry.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

struct K6Member {
    bool perspective = false;
    bool zBuffer = false;
    bool gouraud = false;
    bool target = true;  // colour rows published and advanced
    bool texture = true; // a texture (the light's depth map for a shadow member) must be bound
    bool shadow = false; // edges carry x alone; the shadow functions are stepped per row
};

// The rows and columns a polygon may touch: the clip rectangle cut to the bound surfaces.
struct K6Limits {
    int32_t top = 0;
    int32_t bottomEnd = 0;
    float leftF = 0.0f;
    float rightEndF = 0.0f;
};

K6Limits gLimits;

bool ComputeLimits(const K6Member &member) {
    const SpanGlobalsRecord &g = SpanGlobals;
    const bool paletted = (g.modeKey & ModePalette) != 0;
    if (member.target && (g.targetPixels == nullptr || g.targetBytesPerPixel != 2))
        return false;
    if (member.texture && (g.texturePixels == nullptr || g.textureTexelBytes != (paletted ? 1 : 2)))
        return false;
    int64_t top = std::max(g.clipTop, 0);
    int64_t bottomEnd = g.clipBottomEnd;
    int64_t left = std::max(g.clipLeft, 0);
    int64_t rightEnd = g.clipRightEnd;
    if (member.target) {
        bottomEnd = std::min<int64_t>(bottomEnd, g.targetHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.targetWidth);
    }
    if (member.zBuffer) {
        // Depth maps without a target hold 16-bit cells when the key asks for them.
        const int32_t cellBytes = !member.target && (g.modeKey & ModeZ16) != 0 ? 2 : 4;
        if (g.zPixels == nullptr || g.zBytesPerPixel != cellBytes)
            return false;
        bottomEnd = std::min<int64_t>(bottomEnd, g.zHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.zWidth);
    }
    if (top >= bottomEnd || left >= rightEnd)
        return false;
    gLimits.top = static_cast<int32_t>(top);
    gLimits.bottomEnd = static_cast<int32_t>(bottomEnd);
    gLimits.leftF = static_cast<float>(left);
    gLimits.rightEndF = static_cast<float>(rightEnd);
    return true;
}

// w times 2^31 by adding 31 to the exponent, as the packed code does (a w of 0 becomes about
// 1.3e-29, which converts to the same 0); values whose exponent would overflow are multiplied.
float ScaleBy2To31(float w) {
    const uint32_t bits = std::bit_cast<uint32_t>(w);
    if (((bits >> 23) & 0xFFu) >= 0xE0u)
        return w * 2147483648.0f;
    return std::bit_cast<float>(bits + 0x0F800000u);
}

void PrepareVertex(const K6Member &member, ScreenVertex &v) {
    const PackedFloat2 xy = Pfadd({v.x, v.y}, {0.5f, 0.5f});
    v.x = xy.lo;
    v.y = xy.hi;
    if (!member.target && !member.texture) {
        // Depth only: x, y and z. The u and v left in the vertex by an earlier mode are not
        // read, and scaling them could decay them into denormals.
        if (member.zBuffer)
            v.w = ScaleBy2To31(v.w);
        return;
    }
    PackedFloat2 uv = Pfmul({v.u, v.v}, {SpanGlobals.uScale, SpanGlobals.vScale});
    if (member.perspective)
        uv = Pfmul(uv, {v.w, v.w});
    else if (member.zBuffer)
        v.w = ScaleBy2To31(v.w);
    v.u = uv.lo;
    v.v = uv.hi;
    if (member.gouraud)
        v.b = (v.b <= 1.0f ? v.b : 1.0f) * 32767.0f; // NaN counts as above 1
}

struct Corner {
    ScreenVertex *vertex;
    int32_t row;
    int order; // 0 for the fan's first vertex, 1 for the previous one, 2 for the newest
};

void BuildEdge(const K6Member &member, const Corner &p, const Corner &q, int32_t firstRow, int32_t endRow,
               ScanEdge &edge, bool full) {
    const ScreenVertex &a = *p.vertex;
    const ScreenVertex &b = *q.vertex;
    edge.firstRow = firstRow;
    edge.endRow = endRow;
    const float inverse = Pfrcp(b.y - a.y);
    const float prestep = static_cast<float>(firstRow + 1) - a.y;
    const PackedFloat2 inverses{inverse, inverse};
    const PackedFloat2 presteps{prestep, prestep};
    auto pair = [&](float a0, float a1, float b0, float b1, float &v0, float &v1, float &s0, float &s1) {
        const PackedFloat2 steps = Pfmul(Pfsub({b0, b1}, {a0, a1}), inverses);
        const PackedFloat2 values = Pfadd({a0, a1}, Pfmul(presteps, steps));
        s0 = steps.lo;
        s1 = steps.hi;
        v0 = values.lo;
        v1 = values.hi;
    };
    float unused = 0.0f, unusedStep = 0.0f;
    if (!full || member.shadow) {
        pair(a.x, 0.0f, b.x, 0.0f, edge.x, unused, edge.xStep, unusedStep);
        return;
    }
    if (member.perspective || member.zBuffer)
        pair(a.x, a.w, b.x, b.w, edge.x, edge.w, edge.xStep, edge.wStep);
    else
        pair(a.x, 0.0f, b.x, 0.0f, edge.x, unused, edge.xStep, unusedStep);
    if (!member.target && !member.texture)
        return; // depth only: the edges carry x and z
    pair(a.u, a.v, b.u, b.v, edge.u, edge.v, edge.uStep, edge.vStep);
    if (member.gouraud)
        pair(a.b, 0.0f, b.b, 0.0f, edge.intensity, unused, edge.intensityStep, unusedStep);
}

bool Finite(const ScreenVertex &v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void ConvertTriangle(const K6Member &member, Corner c0, Corner c1, Corner c2) {
    // Non-finite corners and triangles of no area are dropped before anything divides.
    const ScreenVertex &a = *c0.vertex, &b = *c1.vertex, &c = *c2.vertex;
    if (!Finite(a) || !Finite(b) || !Finite(c))
        return;
    const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                        (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Stable by row: equal rows keep the fan's order. Sorted in place, three corners need no
    // buffer (a library stable sort allocates one per triangle).
    Corner v[3] = {c0, c1, c2};
    if (v[1].row < v[0].row)
        std::swap(v[0], v[1]);
    if (v[2].row < v[1].row) {
        std::swap(v[1], v[2]);
        if (v[1].row < v[0].row)
            std::swap(v[0], v[1]);
    }
    const Corner &top = v[0];
    const Corner &mid = v[1];
    const Corner &bottom = v[2];
    if (top.row == bottom.row)
        return;
    if (top.row >= gLimits.bottomEnd || bottom.row <= gLimits.top)
        return;
    const int32_t firstRow = std::max(top.row, gLimits.top);
    const int32_t bottomRow = std::min(bottom.row, gLimits.bottomEnd);
    const int32_t midRow = std::min(mid.row, gLimits.bottomEnd);

    ScanEdge &longEdge = scanEdges[0];
    ScanEdge &upperEdge = scanEdges[1];
    ScanEdge &lowerEdge = scanEdges[2];
    ScanEdge *left = nullptr;
    ScanEdge *right = nullptr;
    int32_t endRow = bottomRow;
    SpanGlobals.nextLeftEdge = nullptr;
    SpanGlobals.nextRightEdge = nullptr;

    if (top.row == mid.row) {
        // Flat top: the edge from the top vertex that lies further left; on a tie, the edge from
        // the vertex that comes first in the triangle.
        BuildEdge(member, top, bottom, firstRow, bottomRow, longEdge, true);
        BuildEdge(member, mid, bottom, firstRow, bottomRow, upperEdge, true);
        const bool topFirst =
            longEdge.x < upperEdge.x || (longEdge.x == upperEdge.x && top.order < mid.order);
        left = topFirst ? &longEdge : &upperEdge;
        right = topFirst ? &upperEdge : &longEdge;
    } else if (mid.row == bottom.row) {
        // Flat bottom: the edge to the bottom vertex with the smaller x; on a tie, the edge to the
        // triangle's newest vertex when it is at the bottom, else to its first vertex.
        BuildEdge(member, top, mid, firstRow, bottomRow, upperEdge, true);
        BuildEdge(member, top, bottom, firstRow, bottomRow, longEdge, true);
        bool midLeft = mid.vertex->x < bottom.vertex->x;
        if (mid.vertex->x == bottom.vertex->x) {
            const int wanted = (mid.order == 2 || bottom.order == 2) ? 2 : 0;
            midLeft = mid.order == wanted;
        }
        left = midLeft ? &upperEdge : &longEdge;
        right = midLeft ? &longEdge : &upperEdge;
    } else if (mid.row > gLimits.top) {
        BuildEdge(member, top, bottom, firstRow, bottomRow, longEdge, true);
        BuildEdge(member, top, mid, firstRow, midRow, upperEdge, true);
        const bool upperLeft = longEdge.xStep >= upperEdge.xStep;
        left = upperLeft ? &upperEdge : &longEdge;
        right = upperLeft ? &longEdge : &upperEdge;
        endRow = midRow;
        if (midRow != gLimits.bottomEnd) {
            BuildEdge(member, mid, bottom, midRow, bottomRow, lowerEdge, upperLeft);
            SpanGlobals.nextLeftEdge = upperLeft ? &lowerEdge : &longEdge;
            SpanGlobals.nextRightEdge = upperLeft ? &longEdge : &lowerEdge;
        }
    } else {
        // The upper part lies above the clip: the lower and long edges meet at the bottom vertex,
        // so the one with the larger slope is on the left.
        BuildEdge(member, top, bottom, firstRow, bottomRow, longEdge, true);
        BuildEdge(member, mid, bottom, firstRow, bottomRow, lowerEdge, true);
        const bool longLeft = longEdge.xStep >= lowerEdge.xStep;
        left = longLeft ? &longEdge : &lowerEdge;
        right = longLeft ? &lowerEdge : &longEdge;
    }
    const SpanGlobalsRecord &g = SpanGlobals;
    if (member.target)
        SpanGlobals.targetRow = g.targetPixels + static_cast<intptr_t>(g.targetPitch) * left->firstRow;
    if (member.zBuffer)
        SpanGlobals.zRow = g.zPixels + static_cast<intptr_t>(g.zPitch) * left->firstRow;
    if (SpanGlobals.setupRoutine != nullptr)
        SpanGlobals.setupRoutine(left, right, endRow);
}

void ScanConvert(const K6Member &member) {
    const ptrdiff_t count = vertexCursor - screenVertices;
    if (count < 3 || count > kScreenVertexCount || !ComputeLimits(member))
        return;
    auto rowOf = [](const ScreenVertex &v) { return Pf2id(v.y); };
    PrepareVertex(member, screenVertices[0]);
    PrepareVertex(member, screenVertices[1]);
    const int32_t row0 = rowOf(screenVertices[0]);
    int32_t previousRow = rowOf(screenVertices[1]);
    for (ptrdiff_t i = 2; i < count; ++i) {
        PrepareVertex(member, screenVertices[i]);
        const int32_t row = rowOf(screenVertices[i]);
        ConvertTriangle(member, {&screenVertices[0], row0, 0}, {&screenVertices[i - 1], previousRow, 1},
                        {&screenVertices[i], row, 2});
        previousRow = row;
    }
}

void StepLeft(const K6Member &member, ScanEdge &e) {
    const PackedFloat2 xw = Pfadd({e.x, e.w}, {e.xStep, e.wStep});
    e.x = xw.lo;
    if (member.perspective || member.zBuffer)
        e.w = xw.hi;
    const PackedFloat2 uv = Pfadd({e.u, e.v}, {e.uStep, e.vStep});
    e.u = uv.lo;
    e.v = uv.hi;
    if (member.gouraud)
        e.intensity += e.intensityStep;
}

void WalkRows(const K6Member &member, ScanEdge *left, ScanEdge *right, int32_t rows) {
    const SpanGlobalsRecord &g = SpanGlobals;
    for (int32_t r = 0; r < rows; ++r) {
        if (r > 0) {
            right->x += right->xStep;
            StepLeft(member, *left);
        }
        const int32_t xStart = Pf2id(Pfmax({left->x, 0.0f}, {gLimits.leftF, 0.0f}).lo);
        const int32_t xEnd = Pf2id(Pfmin({right->x, 0.0f}, {gLimits.rightEndF, 0.0f}).lo);
        if (xStart < xEnd) {
            SpanGlobals.xStart = xStart;
            SpanGlobals.xEnd = xEnd;
            if (g.spanRoutine != nullptr)
                g.spanRoutine(xStart, xEnd, left, right);
        }
        if (member.target)
            SpanGlobals.targetRow += g.targetPitch;
        if (member.zBuffer)
            SpanGlobals.zRow += g.zPitch;
        if (member.shadow) {
            const PackedFloat2 ab =
                Pfadd({g.shadowA, g.shadowB}, {g.shadowAStepY, g.shadowBStepY});
            SpanGlobals.shadowA = ab.lo;
            SpanGlobals.shadowB = ab.hi;
            SpanGlobals.shadowC = g.shadowC + g.shadowCStepY;
        }
    }
}

uint64_t Pair(uint32_t word) {
    return (static_cast<uint64_t>(word) << 32) | word;
}

void SetupTriangle(const K6Member &member, ScanEdge *left, ScanEdge *right, int32_t endRow) {
    const float slopes = right->xStep - left->xStep;
    // Equal slopes would make every gradient infinite: the triangle covers no pixel centre.
    if (!(slopes != 0.0f) || !std::isfinite(slopes))
        return;
    const float k = Pfrcp(slopes);
    const PackedFloat2 ks{k, k};
    SpanGlobalsRecord &g = SpanGlobals;
    const PackedFloat2 duv = Pfmul(Pfsub({right->uStep, right->vStep}, {left->uStep, left->vStep}), ks);
    g.dUdx = duv.lo;
    g.dVdx = duv.hi;
    if (member.perspective || member.zBuffer)
        g.dWdx = (right->wStep - left->wStep) * k;
    if (member.gouraud) {
        g.dIdx = (right->intensityStep - left->intensityStep) * k;
        const uint32_t step = static_cast<uint32_t>(Pf2id(g.dIdx)) & 0xFFFFu;
        const uint64_t lane = (step * 2u) & 0xFFFFu;
        g.intensityStep = static_cast<int32_t>(step);
        g.intensityStep2 = lane | (lane << 16) | (lane << 32) | (lane << 48);
    }
    if (member.perspective) {
        const PackedFloat2 uv32 = Pfmul(duv, {32.0f, 32.0f});
        g.dUdx32 = uv32.lo;
        g.dVdx32 = uv32.hi;
        g.dWdx32 = g.dWdx * 32.0f;
        if (member.zBuffer)
            g.zStep = Pf2id(g.dWdx * 2147483648.0f);
    } else {
        const PackedInt2 steps = Pf2id(duv);
        const uint32_t uStep = static_cast<uint32_t>(steps.lo) << 6;
        const uint32_t vStep = static_cast<uint32_t>(steps.hi) << 6;
        g.uvStep = (static_cast<uint64_t>(vStep) << 32) | uStep;
        g.uStep2 = Pair(uStep * 2u);
        g.vStep2 = Pair(vStep * 2u);
        if (member.zBuffer)
            g.zStep = Pf2id(g.dWdx);
    }
    if (member.zBuffer) {
        const uint32_t z = static_cast<uint32_t>(g.zStep);
        g.zStepSwapped = static_cast<int32_t>((z << 16) | (z >> 16));
    }

    if (member.shadow) {
        // The shadow functions at the triangle's first row; the rows step them on.
        const float row = static_cast<float>(left->firstRow);
        const PackedFloat2 ab = Pfadd(Pfmul({row, row}, {g.shadowAStepY, g.shadowBStepY}),
                                      {g.shadowARow0, g.shadowBRow0});
        g.shadowA = ab.lo;
        g.shadowB = ab.hi;
        g.shadowC = row * g.shadowCStepY + g.shadowCRow0;
    }

    g.splitRow = endRow;
    g.rowsLeft = endRow - left->firstRow;
    g.currentLeftEdge = left;
    WalkRows(member, left, right, g.rowsLeft);
    right->x += right->xStep;
    ScanEdge *nextLeft = g.nextLeftEdge;
    if (nextLeft == nullptr)
        return;
    if (nextLeft == left)
        StepLeft(member, *left);
    ScanEdge *nextRight = g.nextRightEdge;
    g.nextLeftEdge = nullptr;
    g.currentLeftEdge = nextLeft;
    g.rowsLeft = nextRight->endRow - endRow;
    WalkRows(member, nextLeft, nextRight, g.rowsLeft);
}

constexpr K6Member kLinear{false, false, false};
constexpr K6Member kPerspective{true, false, false};
constexpr K6Member kLinearGouraud{false, false, true};
constexpr K6Member kPerspectiveGouraud{true, false, true};
constexpr K6Member kZLinear{false, true, false};
constexpr K6Member kZPerspective{true, true, false};
constexpr K6Member kZLinearGouraud{false, true, true};
constexpr K6Member kZPerspectiveGouraud{true, true, true};
constexpr K6Member kDepth{.zBuffer = true, .target = false, .texture = false};
constexpr K6Member kShadow{.zBuffer = true, .shadow = true};

} // namespace

void DrawPolygonLinearK63D() {
    ScanConvert(kLinear);
}
void DrawPolygonPerspectiveK63D() {
    ScanConvert(kPerspective);
}
void DrawPolygonLinearGouraudK63D() {
    ScanConvert(kLinearGouraud);
}
void DrawPolygonPerspectiveGouraudK63D() {
    ScanConvert(kPerspectiveGouraud);
}
void DrawPolygonZLinearK63D() {
    ScanConvert(kZLinear);
}
void DrawPolygonZPerspectiveK63D() {
    ScanConvert(kZPerspective);
}
void DrawPolygonZLinearGouraudK63D() {
    ScanConvert(kZLinearGouraud);
}
void DrawPolygonZPerspectiveGouraudK63D() {
    ScanConvert(kZPerspectiveGouraud);
}
void SetupTrapezoidLinearK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kLinear, left, right, endRow);
}
void SetupTrapezoidPerspectiveK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kPerspective, left, right, endRow);
}
void SetupTrapezoidLinearGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kLinearGouraud, left, right, endRow);
}
void SetupTrapezoidPerspectiveGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kPerspectiveGouraud, left, right, endRow);
}
void SetupTrapezoidZLinearK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kZLinear, left, right, endRow);
}
void SetupTrapezoidZPerspectiveK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kZPerspective, left, right, endRow);
}
void SetupTrapezoidZLinearGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kZLinearGouraud, left, right, endRow);
}
void SetupTrapezoidZPerspectiveGouraudK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kZPerspectiveGouraud, left, right, endRow);
}

void DrawPolygonDepthK63D() {
    ScanConvert(kDepth);
}
void SetupTrapezoidDepthK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kDepth, left, right, endRow);
}
void DrawPolygonShadowK63D() {
    ScanConvert(kShadow);
}
void SetupTrapezoidShadowK63D(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(kShadow, left, right, endRow);
}

K6ScanPair K6ScanPairForKey(uint32_t modeKey) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    if ((key & ModeTexture) == 0 || (key & (ModeFlat | ModeShadow | ModeWireframe | ModeDepthTexture)) != 0)
        return {};
    const bool perspective = (key & ModePerspective) != 0 && (key & ModeW) != 0;
    const bool gouraud = (key & ModeGouraudMono) != 0;
    if ((key & ModeZBuffer) != 0) {
        if (perspective)
            return gouraud ? K6ScanPair{&DrawPolygonZPerspectiveGouraudK63D,
                                        &SetupTrapezoidZPerspectiveGouraudK63D}
                           : K6ScanPair{&DrawPolygonZPerspectiveK63D, &SetupTrapezoidZPerspectiveK63D};
        return gouraud ? K6ScanPair{&DrawPolygonZLinearGouraudK63D, &SetupTrapezoidZLinearGouraudK63D}
                       : K6ScanPair{&DrawPolygonZLinearK63D, &SetupTrapezoidZLinearK63D};
    }
    if (perspective)
        return gouraud ? K6ScanPair{&DrawPolygonPerspectiveGouraudK63D, &SetupTrapezoidPerspectiveGouraudK63D}
                       : K6ScanPair{&DrawPolygonPerspectiveK63D, &SetupTrapezoidPerspectiveK63D};
    return gouraud ? K6ScanPair{&DrawPolygonLinearGouraudK63D, &SetupTrapezoidLinearGouraudK63D}
                   : K6ScanPair{&DrawPolygonLinearK63D, &SetupTrapezoidLinearK63D};
}
