// The MMX scan converters: the polygon in screenVertices is fanned into triangles, each sorted by
// row, rejected or clamped against the clip rows and cut into one or two sections of a left and
// a right edge; the set-up derives every horizontal gradient from the first section's two edge
// slopes with one division and walks the rows. Everything computes in double at nearest rounding
// with the same expressions as the portable converter, and only the conversions to integers
// truncate: rounding the arithmetic toward zero as well would push values that are whole in
// exact arithmetic (edges through pixel centres, texel boundaries) just below, so that their
// truncation would drop a pixel or a texel the portable family keeps.
#include "raster/mmx_family.h"
#include "raster/mmx_short_spans.h"
#include "raster/scan_sides.h"

#include "raster/span_registry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {

// Rows and columns are limited as floats before they are converted, so that a vertex far off
// the surface converts without overflow.
constexpr double kCoordinateLimit = 16777216.0;
constexpr double kTwoTo31 = 2147483648.0;

// The rows and columns the current polygon may touch: the clip rectangle cut to the bound
// surfaces, so that no span is asked to write outside them.
struct ScanLimits {
    int32_t top = 0;
    int32_t bottomEnd = 0;
    int32_t left = 0;
    int32_t rightEnd = 0;
};

ScanLimits gLimits;

// Whose limits gLimits holds: inside a polygon run (raster_context.h) the limits a fixed member
// computed, at nearest rounding, under a mode key, serve its later polygons of the run.
struct LimitsOwner {
    uint64_t run = 0;
    const void *member = nullptr;
    uint32_t modeKey = 0;
};

LimitsOwner gLimitsOwner;

template <class Member> constexpr char kMemberTag = 0;

} // namespace

bool gMmxWideShortSpans = true;

namespace {

// Nearest rounding for the polygon, the caller's own given back on return. The arithmetic runs in
// the SSE unit, so its rounding alone is asked: a library call that reads the x87 control word
// cost a fortieth of a crowd of characters. The engine changes rounding only through fesetround,
// which sets both units, so the SSE unit at nearest means both are.
//
// Nor is the control register read (a read waits for every floating-point instruction before it,
// so that its flags are whole, and the polygon could not start before the last one's rows were
// done): two sums tell the mode. 1 + 2^-60 and 1 - 2^-60 both round to 1 at nearest only; upward
// rounding raises the first, downward and toward zero lower the second.
inline bool RoundsToNearest() {
    double tiny = 0x1p-60;
    asm("" : "+x"(tiny)); // a value the compiler cannot fold
    const double up = 1.0 + tiny;
    const double down = 1.0 - tiny;
    return up == 1.0 && down == 1.0;
}

class NearestRoundingScope {
public:
    NearestRoundingScope() : saved_(RoundsToNearest() ? FE_TONEAREST : std::fegetround()) {
        if (saved_ != FE_TONEAREST)
            std::fesetround(FE_TONEAREST);
    }
    ~NearestRoundingScope() {
        if (saved_ != FE_TONEAREST)
            std::fesetround(saved_);
    }
    bool WasNearest() const { return saved_ == FE_TONEAREST; }
    NearestRoundingScope(const NearestRoundingScope &) = delete;
    NearestRoundingScope &operator=(const NearestRoundingScope &) = delete;

private:
    int saved_;
};

// The limits are exact in float, so the clamp and the truncation run there, as they would in
// double; a NaN passes both (each takes its second operand where one is NaN) and truncates to the
// integer indefinite, as the double's would.
int32_t RowOf(float y) {
    const __m128 limit = _mm_set_ss(static_cast<float>(kCoordinateLimit));
    const __m128 floor = _mm_set_ss(static_cast<float>(-kCoordinateLimit));
    return _mm_cvttss_si32(_mm_min_ss(limit, _mm_max_ss(floor, _mm_set_ss(y))));
}

template <class Member> bool ComputeLimits(const Member &member) {
    const SpanGlobalsRecord &g = SpanGlobals;
    int64_t top = std::max(g.clipTop, 0);
    int64_t bottomEnd = g.clipBottomEnd;
    int64_t left = std::max(g.clipLeft, 0);
    int64_t rightEnd = g.clipRightEnd;
    if (member.target) {
        if (g.targetPixels == nullptr || g.targetBytesPerPixel != 2)
            return false;
        bottomEnd = std::min<int64_t>(bottomEnd, g.targetHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.targetWidth);
    }
    if (member.zBuffer) {
        // The z-only members serve a 16-bit or a 32-bit z-buffer; the textured ones a 32-bit one.
        const int32_t cellBytes = member.target || member.z32Cells ? 4 : 2;
        if (g.zPixels == nullptr || g.zBytesPerPixel != cellBytes)
            return false;
        bottomEnd = std::min<int64_t>(bottomEnd, g.zHeight);
        rightEnd = std::min<int64_t>(rightEnd, g.zWidth);
    }
    if (member.texture) {
        // Paletted spans find their palette block in front of the texels; the binding takes a
        // paletted texture only with that block in place.
        const bool paletted = (SpanGlobals.modeKey & ModePalette) != 0;
        if (g.texturePixels == nullptr || g.textureTexelBytes != (paletted ? 1 : 2))
            return false;
    }
    if (top >= bottomEnd || left >= rightEnd)
        return false;
    gLimits.top = static_cast<int32_t>(top);
    gLimits.bottomEnd = static_cast<int32_t>(bottomEnd);
    gLimits.left = static_cast<int32_t>(left);
    gLimits.rightEnd = static_cast<int32_t>(rightEnd);
    return true;
}

// Vertex preparation, done once per vertex and call, in place.
template <class Member> void PrepareVertex(const Member &member, ScreenVertex &v) {
    v.x = static_cast<float>(static_cast<double>(v.x) + 0.5);
    v.y = static_cast<float>(static_cast<double>(v.y) + 0.5);
    if (member.gouraud) {
        if (v.b >= 1.0f)
            v.b = 1.0f;
        v.b = static_cast<float>(static_cast<double>(v.b) * 32767.0);
    }
    if (member.texture) {
        // U and V side by side, each lane with the same product (or two) in double and rounding.
        // Read one by one: the mesh back-end writes a vertex as two runs of four floats, u ending
        // the first and v starting the second, and one read across both could not be forwarded
        // from the writes (it would wait for them to retire).
        const __m128 uv = _mm_unpacklo_ps(_mm_load_ss(&v.u), _mm_load_ss(&v.v));
        const __m128 scales =
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&SpanGlobals.uScale));
        __m128d scaled = _mm_mul_pd(_mm_cvtps_pd(uv), _mm_cvtps_pd(scales));
        if (member.perspective)
            scaled = _mm_mul_pd(scaled, _mm_set1_pd(static_cast<double>(v.w)));
        _mm_storel_pi(reinterpret_cast<__m64 *>(&v.u), _mm_cvtpd_ps(scaled));
    }
    if (member.zBuffer && !member.perspective) {
        // Times 2^31 by adding 31 to the binary exponent.
        uint32_t bits;
        std::memcpy(&bits, &v.w, sizeof bits);
        bits += 0x0F800000u;
        std::memcpy(&v.w, &bits, sizeof bits);
    }
}

// A corner of the fan, its prepared values widened to double once: each takes part in two edges,
// the area and the reciprocal heights, which would otherwise widen them each again.
struct Corner {
    ScreenVertex *vertex;
    int32_t row;
    int order; // 0, 1, 2: V0, Vk-1, Vk
    __m128d xy; // x and y
    __m128d xw; // x and w
    __m128d uv; // u and v
    double b;
};

template <class Member> Corner CornerOf(const Member &member, ScreenVertex &v, int order) {
    Corner c{&v, RowOf(v.y), order, _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), 0.0};
    auto pair = [](const float *first) {
        return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(first)));
    };
    c.xy = pair(&v.x);
    c.xw = _mm_unpacklo_pd(c.xy, _mm_cvtps_pd(_mm_load_ss(&v.w)));
    if (member.texture)
        c.uv = pair(&v.u);
    if (member.gouraud)
        c.b = v.b;
    return c;
}

static_assert(offsetof(ScanEdge, w) == offsetof(ScanEdge, x) + 4 &&
              offsetof(ScanEdge, wStep) == offsetof(ScanEdge, xStep) + 4 &&
              offsetof(ScanEdge, v) == offsetof(ScanEdge, u) + 4 &&
              offsetof(ScanEdge, vStep) == offsetof(ScanEdge, uStep) + 4 &&
              offsetof(ScreenVertex, y) == offsetof(ScreenVertex, x) + 4 &&
              offsetof(ScreenVertex, v) == offsetof(ScreenVertex, u) + 4 &&
              offsetof(SpanGlobalsRecord, vScale) == offsetof(SpanGlobalsRecord, uScale) + 4);

// The edge from upper corner p to lower corner q, from row s to row end, with every attribute the
// member carries (or x only); inverse is 1 / (q's y - p's y), in double.
template <class Member>
[[gnu::always_inline]] inline void BuildEdge(const Member &member, const Corner &p, const Corner &q, int32_t s,
                                             int32_t end, ScanEdge &edge, bool xOnly, double inverse) {
    edge.firstRow = s;
    edge.endRow = end;
    const double prestep = (static_cast<double>(s) + 1.0) - _mm_cvtsd_f64(_mm_unpackhi_pd(p.xy, p.xy));
    auto set = [&](double av, double bv, float &value, float &step) {
        const double d = (bv - av) * inverse;
        step = static_cast<float>(d);
        value = static_cast<float>(av + d * prestep);
    };
    // Two attributes side by side, each lane with the very operations of set().
    const __m128d inverse2 = _mm_set1_pd(inverse), prestep2 = _mm_set1_pd(prestep);
    auto set2 = [&](__m128d from, __m128d to, float *value, float *step) {
        const __m128d d = _mm_mul_pd(_mm_sub_pd(to, from), inverse2);
        _mm_storel_pi(reinterpret_cast<__m64 *>(step), _mm_cvtpd_ps(d));
        _mm_storel_pi(reinterpret_cast<__m64 *>(value),
                      _mm_cvtpd_ps(_mm_add_pd(from, _mm_mul_pd(d, prestep2))));
    };
    if (xOnly || !(member.zBuffer || member.perspective)) {
        set(_mm_cvtsd_f64(p.xy), _mm_cvtsd_f64(q.xy), edge.x, edge.xStep);
        if (xOnly)
            return;
    } else {
        // x and w sit side by side in the edge, values then steps.
        set2(p.xw, q.xw, &edge.x, &edge.xStep);
    }
    if (member.texture)
        set2(p.uv, q.uv, &edge.u, &edge.uStep);
    if (member.gouraud)
        set(p.b, q.b, edge.intensity, edge.intensityStep);
}

// In line in the fan's loop: a call took the three corners through the stack, and so would a copy.
template <class Member>
[[gnu::always_inline]] inline void ConvertTriangle(const Member &member, ScanSideRule rule, const Corner &c0,
                                                   const Corner &c1, const Corner &c2) {
    // Non-finite corners and triangles of no area are dropped before anything divides. A corner
    // that is not finite makes the area so (a difference with it is infinite or NaN, its product
    // too, whatever the other factor, and so the area), so that the area's test drops it.
    // (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), the products side by side.
    const __m128d ab = _mm_sub_pd(c1.xy, c0.xy), ac = _mm_sub_pd(c2.xy, c0.xy);
    const __m128d products = _mm_mul_pd(ab, _mm_shuffle_pd(ac, ac, 1));
    const double area = _mm_cvtsd_f64(products) - _mm_cvtsd_f64(_mm_unpackhi_pd(products, products));
    if (area == 0.0 || !std::isfinite(area))
        return;
    // Stable by row: equal rows keep the fan's order. Three corners need no buffer (a library
    // stable sort allocates one per triangle), and their pointers are sorted rather than the
    // corners themselves: a corner swapped through memory in halves and read back whole could not
    // be forwarded from the stores and waited for them to retire.
    const Corner *v0 = &c0, *v1 = &c1, *v2 = &c2;
    if (v1->row < v0->row)
        std::swap(v0, v1);
    if (v2->row < v1->row) {
        std::swap(v1, v2);
        if (v1->row < v0->row)
            std::swap(v0, v1);
    }
    ScanEdge *left = nullptr;
    ScanEdge *right = nullptr;
    int32_t endRow = 0;
    // The edges' reciprocal heights, two in one division: the long edge's (top to bottom) and,
    // with a flat top, the lower edge's, else the upper one's; the lower edge of a triangle with
    // both sections divides alone. Each lane is the division BuildEdge would make, and a triangle
    // of one section divides once instead of twice (the divider is shared with the rows).
    auto yOf = [](const Corner &corner) { return _mm_cvtsd_f64(_mm_unpackhi_pd(corner.xy, corner.xy)); };
    const double topY = yOf(*v0), midY = yOf(*v1), bottomY = yOf(*v2);
    const bool flatTop = v0->row == v1->row;
    __m128d inverses = _mm_setzero_pd();
    bool divided = false;
    auto inverseOf = [&](const Corner &from, const Corner &to) __attribute__((always_inline)) {
        if (!divided) {
            inverses = _mm_div_pd(_mm_set1_pd(1.0),
                                  _mm_set_pd(flatTop ? bottomY - midY : midY - topY, bottomY - topY));
            divided = true;
        }
        if (&from == v0)
            return &to == v2 ? _mm_cvtsd_f64(inverses) : _mm_cvtsd_f64(_mm_unpackhi_pd(inverses, inverses));
        return flatTop ? _mm_cvtsd_f64(_mm_unpackhi_pd(inverses, inverses)) : 1.0 / (bottomY - midY);
    };
    if (!CutScanSides(
            rule, *v0, *v1, *v2, gLimits, scanEdges[0], scanEdges[1], scanEdges[2],
            [&](const Corner &from, const Corner &to, int32_t s, int32_t end, ScanEdge &edge, bool xOnly)
                __attribute__((always_inline)) {
                    BuildEdge(member, from, to, s, end, edge, xOnly, inverseOf(from, to));
                },
            left, right, endRow, SpanGlobals.nextLeftEdge, SpanGlobals.nextRightEdge))
        return;
    const int64_t row = left->firstRow;
    if (member.target && member.zBuffer) {
        // Both rows in one write: the row loop reads them as one pair, and a read across two
        // writes could not be forwarded from them; it would wait until they retire, after the
        // previous triangle's rows, so that no triangle's rows could overlap the previous one's.
        static_assert(offsetof(SpanGlobalsRecord, zRow) == offsetof(SpanGlobalsRecord, targetRow) + 8);
        const __m128i rows =
            _mm_set_epi64x(reinterpret_cast<int64_t>(SpanGlobals.zPixels + row * SpanGlobals.zPitch),
                           reinterpret_cast<int64_t>(SpanGlobals.targetPixels + row * SpanGlobals.targetPitch));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&SpanGlobals.targetRow), rows);
    } else if (member.target) {
        SpanGlobals.targetRow = SpanGlobals.targetPixels + row * SpanGlobals.targetPitch;
    } else if (member.zBuffer) {
        SpanGlobals.zRow = SpanGlobals.zPixels + row * SpanGlobals.zPitch;
    }
    if (SpanGlobals.setupRoutine != nullptr)
        SpanGlobals.setupRoutine(left, right, endRow);
}

// The edges step in float: the sum of two floats computed in double and rounded to float is the
// sum rounded to float at once (double carries more than twice float's precision, so the double
// rounding never differs), in every rounding mode, without the two widenings and the narrowing.
template <class Member> void StepLeft(const Member &member, ScanEdge &e) {
    e.x = e.x + e.xStep;
    if (member.zBuffer || member.perspective)
        e.w = e.w + e.wStep;
    if (member.texture) {
        e.u = e.u + e.uStep;
        e.v = e.v + e.vStep;
    }
    if (member.gouraud)
        e.intensity = e.intensity + e.intensityStep;
}

void StepRight(ScanEdge &e) {
    e.x = e.x + e.xStep;
}

uint64_t PairOf(uint32_t word) {
    return (static_cast<uint64_t>(word) << 32) | word;
}


template <class Member> void ConvertPolygon(const Member &member, ScanSideRule rule, ptrdiff_t count);

template <class Member> void ScanConvert(const Member &member, ScanSideRule rule) {
    const ptrdiff_t count = vertexCursor - screenVertices;
    if (count < 3 || count > kScreenVertexCount)
        return;
    // A later polygon of a run finds the rounding at nearest and its limits in place, as the
    // run's first one left them: neither is asked again.
    constexpr bool kFixed = !std::is_same_v<Member, MmxScanMember>;
    const uint64_t run = polygonRun;
    if (kFixed && run != 0 && gLimitsOwner.run == run && gLimitsOwner.member == &kMemberTag<Member> &&
        gLimitsOwner.modeKey == SpanGlobals.modeKey)
        return ConvertPolygon(member, rule, count);
    NearestRoundingScope rounding;
    gLimitsOwner.run = 0;
    if (!ComputeLimits(member))
        return;
    if (kFixed && run != 0 && rounding.WasNearest())
        gLimitsOwner = {run, &kMemberTag<Member>, SpanGlobals.modeKey};
    ConvertPolygon(member, rule, count);
}

template <class Member>
[[gnu::always_inline]] inline void ConvertPolygon(const Member &member, ScanSideRule rule, ptrdiff_t count) {
    PrepareVertex(member, screenVertices[0]);
    PrepareVertex(member, screenVertices[1]);
    const Corner first = CornerOf(member, screenVertices[0], 0);
    Corner previous = CornerOf(member, screenVertices[1], 1);
    for (ptrdiff_t k = 2; k < count; ++k) {
        PrepareVertex(member, screenVertices[k]);
        const Corner third = CornerOf(member, screenVertices[k], 2);
        ConvertTriangle(member, rule, first, previous, third);
        if (k + 1 < count) {
            previous = third;
            previous.order = 1;
        }
    }
}

// No row is drawn with the next one, nor with the next three.
struct NoRowPairs {
    bool operator()(int32_t, int32_t, int32_t, int32_t, float, float, const ScanEdge &, uint8_t *, uint8_t *) const {
        return false;
    }
};
struct NoRowFours {
    bool operator()(ScanEdge &, ScanEdge &, uint8_t *, uint8_t *, int32_t &, int32_t &) const {
        return false;
    }
};

template <bool kPublish, class Member, class DrawRow, class PairRows = NoRowPairs,
          class FourRows = NoRowFours>
[[gnu::always_inline]] inline void
WalkRows(const Member &member, ScanEdge *left, ScanEdge *right, int32_t endRow, const DrawRow &drawRow,
         const PairRows &pairRows = PairRows{}, const FourRows &fourRows = FourRows{});

// The in-line rows where the processor has the wide extensions: the same rows, each span's pixels
// tested and written under one mask, those of up to one perspective segment in line. Four
// consecutive rows of one section, none longer than eight pixels, else two of up to sixteen, go
// through the vector code in one pass (most rows are that short, and a row's vector work is mostly
// fixed).
template <bool kDepth, bool kKeyed, class Member>
[[gnu::noinline, gnu::flatten]] TBO_MMX_WIDE_TARGET void
WideShortRows(const Member &member, ScanEdge *left, ScanEdge *right, int32_t endRow, SpanRoutine span) {
    SpanGlobalsRecord &g = SpanGlobals;
    const MmxShortSpanTriangle triangle = MmxShortSpanTriangleOf(g);
    const MmxWideStores<kDepth, kKeyed> stores(triangle);
    auto drawRow = [&](int32_t xs, int32_t xe, ScanEdge *l, ScanEdge *r, uint8_t *targetRow,
                       uint8_t *zRow) TBO_MMX_WIDE_TARGET {
        if (xe - xs < 8) {
            MmxShortShadedSpanWide<kDepth, kKeyed>(triangle, stores, xs, xe - xs, *l, targetRow, zRow);
        } else if (xe - xs <= kMmxShortSegment) {
            MmxSegmentShadedSpanWide<kDepth, kKeyed>(triangle, stores, xs, xe - xs, *l, targetRow, zRow);
        } else if (xe - xs <= kMmxShortSegment * kSegmentTableSize) {
            MmxLongShadedSpanWide<kDepth, kKeyed>(triangle, stores, xs, xe - xs, *l, targetRow, zRow);
        } else {
            g.targetRow = targetRow;
            g.zRow = zRow;
            span(xs, xe, l, r);
        }
    };
    // Both rows of one segment's group or two: the second's edges are the first's stepped once, as
    // the walk steps them.
    const ptrdiff_t targetPitch = g.targetPitch, zPitch = g.zPitch;
    auto pairRows = [&](int32_t xs, int32_t xe, int32_t xsNext, int32_t xeNext, float lx, float lxNext,
                        const ScanEdge &l, uint8_t *targetRow, uint8_t *zRow) TBO_MMX_WIDE_TARGET {
        const int32_t n = xe - xs, nNext = xeNext - xsNext;
        if (n > 16 || nNext > 16)
            return false;
        const __m128 uv = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&l.u));
        const __m128 uvStep = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&l.uStep));
        const __m128 wi = _mm_setr_ps(l.w, l.intensity, 0.0f, 0.0f);
        const __m128 wiStep = _mm_setr_ps(l.wStep, l.intensityStep, 0.0f, 0.0f);
        const MmxRowPair rows{{xs, xsNext},
                              {n, nNext},
                              _mm_setr_ps(lx, lxNext, 0.0f, 0.0f),
                              _mm_movelh_ps(uv, _mm_add_ps(uv, uvStep)),
                              _mm_movelh_ps(wi, _mm_add_ps(wi, wiStep)),
                              {targetRow, targetRow + targetPitch},
                              {zRow, kDepth ? zRow + zPitch : zRow}};
        if (n > 8 || nNext > 8)
            MmxSegmentShadedPairWide<kDepth, kKeyed>(triangle, stores, rows);
        else
            MmxShortShadedPairWide<kDepth, kKeyed>(triangle, stores, rows);
        return true;
    };
    // Four short rows: their edges and columns as the walk would step and clamp them.
    const float leftLimit = static_cast<float>(gLimits.left),
                rightLimit = static_cast<float>(gLimits.rightEnd);
    auto fourRows = [&](ScanEdge &l, ScanEdge &r, uint8_t *targetRow, uint8_t *zRow, int32_t &xsLast,
                        int32_t &xeLast) TBO_MMX_WIDE_TARGET {
        return MmxShortShadedFourWide<kDepth, kKeyed>(
            triangle, stores, {leftLimit, rightLimit, targetRow, zRow, targetPitch, zPitch}, l, r, xsLast,
            xeLast);
    };
    WalkRows<false>(member, left, right, endRow, drawRow, pairRows, fourRows);
}

template <class Member> void SetupTriangle(const Member &member, ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SpanGlobalsRecord &g = SpanGlobals;
    // Equal slopes belong to a triangle of no area: every gradient would be infinite.
    const double slopes = static_cast<double>(right->xStep) - left->xStep;
    if (!(slopes != 0.0) || !std::isfinite(slopes))
        return;
    const double delta = 1.0 / slopes;
    if (member.zBuffer || member.perspective) {
        g.dWdx = static_cast<float>((static_cast<double>(right->wStep) - left->wStep) * delta);
        g.dWdx32 = static_cast<float>(static_cast<double>(g.dWdx) * 32.0);
        if (member.zBuffer) {
            const int32_t z = TruncToInt32Fast(member.perspective ? static_cast<double>(g.dWdx) * kTwoTo31 : g.dWdx);
            g.zStep = z;
            const uint32_t bits = static_cast<uint32_t>(z);
            g.zStepSwapped = static_cast<int32_t>((bits << 16) | (bits >> 16));
        }
    }
    if (member.texture) {
        g.dUdx = static_cast<float>((static_cast<double>(right->uStep) - left->uStep) * delta);
        g.dVdx = static_cast<float>((static_cast<double>(right->vStep) - left->vStep) * delta);
        if (member.perspective) {
            g.dUdx32 = static_cast<float>(static_cast<double>(g.dUdx) * 32.0);
            g.dVdx32 = static_cast<float>(static_cast<double>(g.dVdx) * 32.0);
        } else {
            const uint32_t du = static_cast<uint32_t>(TruncToInt32Fast(g.dUdx)) << 6;
            const uint32_t dv = static_cast<uint32_t>(TruncToInt32Fast(g.dVdx)) << 6;
            g.uvStep = (static_cast<uint64_t>(dv) << 32) | du;
            g.uStep2 = PairOf(du * 2);
            g.vStep2 = PairOf(dv * 2);
        }
    }
    if (member.gouraud) {
        g.dIdx =
            static_cast<float>((static_cast<double>(right->intensityStep) - left->intensityStep) * delta);
        g.intensityStep = TruncToInt32Fast(g.dIdx) & 0xFFFF;
        const uint64_t lane = static_cast<uint64_t>((g.intensityStep * 2) & 0xFFFF);
        g.intensityStep2 = lane * 0x0001000100010001ull;
    }

    // The short shaded perspective spans go in line, with what each reads taken once per triangle;
    // any other span, or a row of eight pixels or more without the wide extensions, is called (the
    // longer rows pay for the call).
    if (member.perspective && member.texture && member.gouraud && member.target &&
        static_cast<uint32_t>(g.splitMask) == 0x07E0F81Fu) {
        const SpanRoutine span = g.spanRoutine;
        auto inLine = [&]<bool kDepth, bool kKeyed>() {
            if (MmxWideShortSpans())
                return WideShortRows<kDepth, kKeyed>(member, left, right, endRow, span);
            const MmxShortSpanTriangle triangle = MmxShortSpanTriangleOf(g);
            WalkRows<false>(
                member, left, right, endRow,
                [&](int32_t xs, int32_t xe, ScanEdge *l, ScanEdge *r, uint8_t *targetRow, uint8_t *zRow) {
                    if (xe - xs < 8) {
                        MmxShortShadedSpan<kDepth, kKeyed>(triangle, xs, xe - xs, *l, targetRow, zRow);
                    } else {
                        g.targetRow = targetRow;
                        g.zRow = zRow;
                        span(xs, xe, l, r);
                    }
                });
        };
        if (member.zBuffer && span == &SpanZi32Texture16FastPerspectiveOpacityGouraudmono)
            return inLine.template operator()<true, true>();
        if (member.zBuffer && span == &SpanZi32Texture16FastPerspectiveGouraudmono)
            return inLine.template operator()<true, false>();
        if (span == &SpanTexture16FastPerspectiveOpacityGouraudmono)
            return inLine.template operator()<false, true>();
        if (span == &SpanTexture16FastPerspectiveGouraudmono)
            return inLine.template operator()<false, false>();
    }
    WalkRows<true>(member, left, right, endRow,
                   [&](int32_t xs, int32_t xe, ScanEdge *l, ScanEdge *r, uint8_t *, uint8_t *) {
                       g.spanRoutine(xs, xe, l, r);
                   });
}

// The rows of the triangle's sections, from the first section's edges: each row's columns clamped
// to the limits and drawn by drawRow(first, end, left, right, target row, depth row), the rows and
// edges stepped. The row state lives in registers; the record gets it where a span routine is
// called (kPublish: every row; else the caller's drawRow publishes what its calls read) and once
// at the end, as the row loop leaves it.
template <bool kPublish, class Member, class DrawRow, class PairRows, class FourRows>
[[gnu::always_inline]] inline void WalkRows(const Member &member, ScanEdge *left, ScanEdge *right,
                                            int32_t endRow, const DrawRow &drawRow, const PairRows &pairRows,
                                            const FourRows &fourRows) {
    SpanGlobalsRecord &g = SpanGlobals;
    g.splitRow = endRow;
    int32_t rowsLeft = endRow - left->firstRow;
    uint8_t *targetRow = g.targetRow;
    uint8_t *zRow = g.zRow;
    const ptrdiff_t targetPitch = g.targetPitch, zPitch = g.zPitch;
    int32_t xStart = g.xStart, xEnd = g.xEnd;
    // The limits are whole numbers far below 2^24, exact as floats: the columns clamp and truncate
    // in float as they would in double.
    const float leftLimit = static_cast<float>(gLimits.left);
    const float rightLimit = static_cast<float>(gLimits.rightEnd);
    auto firstColumn = [&](float lx) {
        return _mm_cvttss_si32(_mm_set_ss(std::min(std::max(lx, leftLimit), rightLimit)));
    };
    auto endColumn = [&](float rx) {
        return _mm_cvttss_si32(_mm_set_ss(std::max(std::min(rx, rightLimit), leftLimit)));
    };
    while (rowsLeft > 0) {
        const float lx = left->x;
        const float rx = right->x;
        if (!std::isnan(lx) && !std::isnan(rx)) {
            xStart = firstColumn(lx);
            xEnd = endColumn(rx);
            bool paired = false;
            if constexpr (!std::is_same_v<FourRows, NoRowFours>) {
                // This row and the next three of the section, drawn at once where fourRows takes
                // them all: it steps the edges to the fourth, and the walk goes on from there.
                if (xStart < xEnd && rowsLeft > 3) {
                    paired = fourRows(*left, *right, targetRow, zRow, xStart, xEnd);
                    if (paired) {
                        targetRow += 3 * targetPitch;
                        if (member.zBuffer)
                            zRow += 3 * zPitch;
                        rowsLeft -= 3;
                    }
                }
            }
            if constexpr (!std::is_same_v<PairRows, NoRowPairs>) {
                // The next row of the section, drawn with this one where pairRows takes both: its
                // edges as the steps below make them. The walk goes on from the second row, drawn.
                const float lxNext = lx + left->xStep, rxNext = rx + right->xStep;
                if (!paired && xStart < xEnd && rowsLeft > 1 && !std::isnan(lxNext) && !std::isnan(rxNext)) {
                    const int32_t xsNext = firstColumn(lxNext), xeNext = endColumn(rxNext);
                    paired = xsNext < xeNext &&
                             pairRows(xStart, xEnd, xsNext, xeNext, lx, lxNext, *left, targetRow, zRow);
                    if (paired) {
                        targetRow += targetPitch;
                        if (member.zBuffer)
                            zRow += zPitch;
                        --rowsLeft;
                        StepRight(*right);
                        StepLeft(member, *left);
                        xStart = xsNext;
                        xEnd = xeNext;
                    }
                }
            }
            if (!paired && xStart < xEnd) {
                if constexpr (kPublish) {
                    g.xStart = xStart;
                    g.xEnd = xEnd;
                    g.rowsLeft = rowsLeft;
                    g.targetRow = targetRow;
                    g.zRow = zRow;
                }
                drawRow(xStart, xEnd, left, right, targetRow, zRow);
            }
        }
        if (member.target)
            targetRow += targetPitch;
        if (member.zBuffer)
            zRow += zPitch;
        if (--rowsLeft > 0) {
            StepRight(*right);
            StepLeft(member, *left);
            continue;
        }
        StepRight(*right);
        ScanEdge *nextLeft = g.nextLeftEdge;
        if (nextLeft == nullptr)
            break;
        if (nextLeft == left)
            StepLeft(member, *left);
        left = nextLeft;
        right = g.nextRightEdge;
        g.nextLeftEdge = nullptr;
        rowsLeft = right->endRow - endRow;
    }
    g.rowsLeft = rowsLeft;
    g.xStart = xStart;
    g.xEnd = xEnd;
    g.targetRow = targetRow;
    g.zRow = zRow;
}

} // namespace

void MmxScanConvert(const MmxScanMember &member, ScanSideRule rule) {
    ScanConvert(member, rule);
}

void MmxSetupTriangle(const MmxScanMember &member, ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(member, left, right, endRow);
}

template <class Member> void MmxScanConvertOf(ScanSideRule rule) {
    ScanConvert(Member{}, rule);
}

template <class Member> void MmxSetupTriangleOf(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    SetupTriangle(Member{}, left, right, endRow);
}

#define TBO_MMX_FIXED_MEMBER(...)                                                                            \
    template void MmxScanConvertOf<__VA_ARGS__>(ScanSideRule);                                               \
    template void MmxSetupTriangleOf<__VA_ARGS__>(ScanEdge *, ScanEdge *, int32_t);
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<false, false, false>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<false, false, true>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<false, true, false>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<false, true, true>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<true, false, false>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<true, false, true>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<true, true, false>)
TBO_MMX_FIXED_MEMBER(MmxTexturedMember<true, true, true>)
TBO_MMX_FIXED_MEMBER(MmxDepthMember<false>)
TBO_MMX_FIXED_MEMBER(MmxDepthMember<true>)
TBO_MMX_FIXED_MEMBER(MmxShadowMember)
#undef TBO_MMX_FIXED_MEMBER

void DrawTextureFastPerspectiveGouraudmonoMX() {
    MmxScanConvertOf<MmxTexturedMember<true, false, true>>(ScanSideRule::Mmx);
}
void DrawTextureLinearGouraudmonoMX() {
    MmxScanConvertOf<MmxTexturedMember<false, false, true>>(ScanSideRule::Mmx);
}
void DrawTextureFastPerspectiveMX() {
    MmxScanConvertOf<MmxTexturedMember<true, false, false>>(ScanSideRule::Mmx);
}
void DrawTextureLinearMX() {
    MmxScanConvertOf<MmxTexturedMember<false, false, false>>(ScanSideRule::Mmx);
}
void DrawZi32TextureFastPerspectiveMX() {
    MmxScanConvertOf<MmxTexturedMember<true, true, false>>(ScanSideRule::Mmx);
}
void DrawZi32TextureLinearMX() {
    MmxScanConvertOf<MmxTexturedMember<false, true, false>>(ScanSideRule::Mmx);
}
void DrawZi32TextureFastPerspectiveGouraudmonoMX() {
    MmxScanConvertOf<MmxTexturedMember<true, true, true>>(ScanSideRule::Mmx);
}
void DrawZi32TextureLinearGouraudmonoMX() {
    MmxScanConvertOf<MmxTexturedMember<false, true, true>>(ScanSideRule::Mmx);
}
void DrawZi32bMX() {
    MmxScanConvertOf<MmxFixedMember<false, true, false, false, false>>(ScanSideRule::Mmx);
}

void SetupTextureFastPerspectiveGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, false, true>>(left, right, endRow);
}
void SetupTextureLinearGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, false, true>>(left, right, endRow);
}
void SetupTextureFastPerspectiveMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, false, false>>(left, right, endRow);
}
void SetupTextureLinearMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, false, false>>(left, right, endRow);
}
void SetupZi32TextureFastPerspectiveMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, true, false>>(left, right, endRow);
}
void SetupZi32TextureLinearMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, true, false>>(left, right, endRow);
}
void SetupZi32TextureFastPerspectiveGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<true, true, true>>(left, right, endRow);
}
void SetupZi32TextureLinearGouraudmonoMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxTexturedMember<false, true, true>>(left, right, endRow);
}
void SetupZi32bMX(ScanEdge *left, ScanEdge *right, int32_t endRow) {
    MmxSetupTriangleOf<MmxFixedMember<false, true, false, false, false>>(left, right, endRow);
}

MmxScanPair MmxScanPairForKey(uint32_t modeKey) {
    const uint32_t key = modeKey & ~ModeAutoAffine;
    if (key == 0x806)
        return {&DrawZi32bMX, &SetupZi32bMX};
    if ((key & ModeTexture) == 0)
        return {};
    const bool perspective = (key & ModePerspective) != 0;
    const bool depth = (key & ModeZBuffer) != 0;
    const bool gouraud = (key & ModeGouraudMono) != 0;
    if (depth) {
        if (gouraud)
            return perspective ? MmxScanPair{&DrawZi32TextureFastPerspectiveGouraudmonoMX,
                                             &SetupZi32TextureFastPerspectiveGouraudmonoMX}
                               : MmxScanPair{&DrawZi32TextureLinearGouraudmonoMX,
                                             &SetupZi32TextureLinearGouraudmonoMX};
        return perspective
                   ? MmxScanPair{&DrawZi32TextureFastPerspectiveMX, &SetupZi32TextureFastPerspectiveMX}
                   : MmxScanPair{&DrawZi32TextureLinearMX, &SetupZi32TextureLinearMX};
    }
    if (gouraud)
        return perspective ? MmxScanPair{&DrawTextureFastPerspectiveGouraudmonoMX,
                                         &SetupTextureFastPerspectiveGouraudmonoMX}
                           : MmxScanPair{&DrawTextureLinearGouraudmonoMX, &SetupTextureLinearGouraudmonoMX};
    return perspective ? MmxScanPair{&DrawTextureFastPerspectiveMX, &SetupTextureFastPerspectiveMX}
                       : MmxScanPair{&DrawTextureLinearMX, &SetupTextureLinearMX};
}
