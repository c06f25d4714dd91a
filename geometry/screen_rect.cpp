/*
 * Projects oriented boxes and view rectangles to integer screen rectangles. Corners are taken into
 * the target view's space and tested against its near plane; those in front are projected, and
 * each edge that crosses the plane adds its crossing point. The bounds are then truncated and
 * widened by a pixel. The overlap of two views runs this projection there and back, cutting to a
 * viewport after each pass.
 */
#include "geometry/screen_rect.h"

#include "geometry/frame.h"
#include "geometry/geo_vector_ops.h"

#include <cstdint>

namespace {

// Screen coordinates far outside any surface are held here, so that widening by one pixel never
// leaves the integer range.
constexpr float kScreenLimit = 1073741824.0f;
constexpr float kFarInverseDepth = 0.0001f;

// Toward zero, as the rectangles are defined; a value outside the screen range (or not a
// number) is first brought into it.
int32_t Truncate(float v) {
    // Not-a-number fails both range comparisons below and would reach the integer cast, whose
    // result is then undefined.
    if (v != v)
        return 0;
    if (v > kScreenLimit)
        v = kScreenLimit;
    else if (v < -kScreenLimit)
        v = -kScreenLimit;
    return static_cast<int32_t>(v);
}

Vec3 Transform(const CFrameTransform &t, const Vec3 &p) {
    return t.matrix * p + t.translation;
}

// The near-plane point of the edge from a to b, on the view's screen.
Vec3 NearCut(const CCameraView &view, const Vec3 &a, const Vec3 &b) {
    // The share of the way from a to b at which z reaches the near plane: with nearDist 1, a.z = 0
    // and b.z = 4 it is 0.25. The ends must differ in z.
    const float t = (view.nearDist - a.z) / (b.z - a.z);
    // z is set to nearDist itself rather than interpolated, so rounding cannot move the cut off
    // the plane.
    const Vec3 cut(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), view.nearDist);
    Vec3 s;
    view.Project(s, cut);
    return s;
}

struct BoxProjection {
    bool valid = false;
    CIntRect rect;
    float depth = -geo_detail::kFloatMax;
};

// Shared by both box queries. The result stays invalid when ClipBox reports the box as outside or
// when no corner is in front of the near plane.
BoxProjection ProjectBox(CCameraView &view, CFrame3D *frame, const CBoundingBox &box) {
    BoxProjection out;
    CFrameTransform t;
    t.Set(&view.frame, frame, 7);
    const uint32_t q = view.ClipBox(t, box);
    if (q & kClipOutside)
        return out;

    const Vec3 c = Transform(t, box.centre);
    Vec3 h[3];
    for (int i = 0; i < 3; ++i)
        h[i] = t.matrix * (box.axes[i] * box.extents[i]);
    // Corner k takes +h[i] when bit i of k is set: neighbours differ in one bit.
    Vec3 corner[8];
    uint32_t flags[8] = {};
    for (int k = 0; k < 8; ++k) {
        corner[k] = c + ((k & 1) ? h[0] : h[0] * -1.0f) + ((k & 2) ? h[1] : h[1] * -1.0f) +
                    ((k & 4) ? h[2] : h[2] * -1.0f);
        // When ClipBox reports nothing, the corner tests are skipped and the flags stay 0, so all
        // eight corners are projected.
        if (q != 0)
            flags[k] = view.ClipPoint(corner[k]);
    }

    FloatScreenRect rect;
    bool taken = false;
    for (int k = 0; k < 8; ++k) {
        if (flags[k] & kClipNear)
            continue;
        const float w = 1.0f / corner[k].z;
        // Only x/z and y/z are gathered here; focal length and centre are applied once to the four
        // extremes afterwards. This relies on positive focal lengths, which keep a minimum a
        // minimum.
        rect.Widen(corner[k].x * w, corner[k].y * w);
        if (w > out.depth)
            out.depth = w;
        taken = true;
    }
    // The perspective formula, whatever the view's projection kind.
    rect.minX = rect.minX * view.focalX + view.centreX;
    rect.maxX = rect.maxX * view.focalX + view.centreX;
    rect.minY = rect.minY * view.focalY + view.centreY;
    rect.maxY = rect.maxY * view.focalY + view.centreY;

    // This has to follow the scaling above, because the crossing points arrive already in screen
    // coordinates.
    if (q & kClipNear) {
        for (int k = 0; k < 8; ++k) {
            if (!(flags[k] & kClipNear))
                continue;
            // Flipping one bit leads to the neighbour along one edge: corner 5 has the neighbours
            // 4, 7 and 1. Starting only from corners that fail the near test cuts each crossing
            // edge once.
            for (int bit = 1; bit < 8; bit <<= 1) {
                const int other = k ^ bit;
                if (!(flags[other] & kClipNear))
                    ClipEdgeAtNear(view, rect, corner[k], corner[other]);
            }
        }
        out.depth = 1.0f / view.nearDist;
    }
    // Without a corner in front there is no crossing edge either, so rect still holds its scaled
    // starting extremes and must not be used.
    if (!taken)
        return out;
    out.valid = true;
    // Truncation can move a bound inward by less than a pixel, which the extra pixel makes up for:
    // a span from -3.7 to 20.4 becomes -4 to 21.
    out.rect = CIntRect(Truncate(rect.minX) - 1, Truncate(rect.minY) - 1, Truncate(rect.maxX) + 1,
                        Truncate(rect.maxY) + 1);
    return out;
}

CIntRect Viewport(const CCameraView &view) {
    return CIntRect(view.viewLeft, view.viewTop, view.viewRight, view.viewBottom);
}

// The rectangle cut to the viewport; invalid when it lies wholly outside.
COptIntRect CutToViewport(const CIntRect &r, const CIntRect &v) {
    // The comparisons are strict because bounds are inclusive: rectangles that share a single row
    // or column still overlap.
    if (r.bottom < v.top || v.bottom < r.top || v.right < r.left || r.right < v.left)
        return COptIntRect();
    return COptIntRect(CIntRect(r.left > v.left ? r.left : v.left, r.top > v.top ? r.top : v.top,
                                r.right < v.right ? r.right : v.right,
                                r.bottom < v.bottom ? r.bottom : v.bottom),
                       true);
}

} // namespace

FloatScreenRect::FloatScreenRect()
    : minX(geo_detail::kFloatMax), maxX(-geo_detail::kFloatMax), minY(geo_detail::kFloatMax),
      maxY(-geo_detail::kFloatMax) {}

void FloatScreenRect::Widen(float x, float y) {
    if (x < minX)
        minX = x;
    if (x > maxX)
        maxX = x;
    if (y < minY)
        minY = y;
    if (y > maxY)
        maxY = y;
}

COptIntRect GetBoxScreenRect(CCameraView &view, CFrame3D *frame, const CBoundingBox &box) {
    const BoxProjection p = ProjectBox(view, frame, box);
    return p.valid ? COptIntRect(p.rect, true) : COptIntRect();
}

BoxScreenRectDepth GetBoxScreenRectDepth(CCameraView &view, CFrame3D *frame, const CBoundingBox &box) {
    const BoxProjection p = ProjectBox(view, frame, box);
    BoxScreenRectDepth out;
    if (p.valid) {
        out.rect = p.rect;
        out.depth = p.depth;
        out.valid = 1;
    }
    return out;
}

void ClipEdgeAtNear(const CCameraView &view, FloatScreenRect &rect, const Vec3 &a, const Vec3 &b) {
    const Vec3 s = NearCut(view, a, b);
    rect.Widen(s.x, s.y);
}

CIntRect ProjectViewRect(CCameraView &target, CCameraView &source, const CIntRect &rect) {
    CFrameTransform t;
    t.Set(&target.frame, &source.frame, 7);
    // The corners are listed in order around the rectangle, so corner i shares its edges with (i +
    // 1) % 4 and (i + 3) % 4. The near-plane cuts below depend on this order.
    const float xs[4] = {static_cast<float>(rect.left), static_cast<float>(rect.right),
                         static_cast<float>(rect.right), static_cast<float>(rect.left)};
    const float ys[4] = {static_cast<float>(rect.top), static_cast<float>(rect.top),
                         static_cast<float>(rect.bottom), static_cast<float>(rect.bottom)};
    Vec3 corner[4];
    uint32_t flags[4];
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -INT32_MAX, maxY = -INT32_MAX;
    const auto widen = [&](const Vec3 &s) {
        // Truncating before comparing gives the same bounds as truncating the final extremes,
        // since truncation preserves order.
        const int32_t x = Truncate(s.x), y = Truncate(s.y);
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    };
    bool projected = false;
    for (int i = 0; i < 4; ++i) {
        Vec3 v;
        // A screen point fixes only a direction, so a depth must be chosen for it. An inverse
        // depth of 0.0001 puts the corner 10000 units deep in the source view.
        source.Unproject(v, Vec3(xs[i], ys[i], kFarInverseDepth));
        corner[i] = Transform(t, v);
        flags[i] = target.ClipPoint(corner[i]);
        if (flags[i] & kClipNear)
            continue;
        Vec3 s;
        target.Project(s, corner[i]);
        widen(s);
        projected = true;
    }
    if (!projected)
        return CIntRect(0, 0, 0, 0);
    // These cuts need the flags of both neighbours, so they wait until all four corners have been
    // classified.
    for (int i = 0; i < 4; ++i) {
        if (!(flags[i] & kClipNear))
            continue;
        for (const int other : {(i + 3) % 4, (i + 1) % 4})
            if (!(flags[other] & kClipNear))
                widen(NearCut(target, corner[i], corner[other]));
    }
    return CIntRect(minX - 1, minY - 1, maxX + 1, maxY + 1);
}

COptIntRect ViewOverlapRect(CCameraView &p, CCameraView &q) {
    // A projection that found nothing comes back all zero, which would otherwise pass as a small
    // rectangle at the screen's corner.
    const CIntRect none(0, 0, 0, 0);
    // Both passes use the same far depth, so the result describes how the views overlap in the
    // distance, not for nearby objects.
    const CIntRect r = ProjectViewRect(q, p, Viewport(p));
    // A real result runs from minX - 1 to maxX + 1 and is therefore at least two wide, so it
    // cannot be mistaken for none.
    if (r == none)
        return COptIntRect();
    const COptIntRect onQ = CutToViewport(r, Viewport(q));
    if (!onQ.valid)
        return onQ;
    const CIntRect s = ProjectViewRect(p, q, onQ);
    if (s == none)
        return COptIntRect();
    return CutToViewport(s, Viewport(p));
}
