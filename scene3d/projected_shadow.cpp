// Projected shadows: fitting the light camera to an entity, the outline of the ground its shadow
// can reach, and the shadow spans' projection between the shadow-map view and the light view.
#include "scene3d/projected_shadow.h"

#include "geometry/screen_rect.h"
#include "gfx2d/pixel_format.h"
#include "raster/coverage_mask.h"
#include "raster/raster_context.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Distinct integer points are at least 1 apart, so a result of 0 means the points are equal.
// Otherwise the fraction is lost: (0, 0) to (1, 1) gives 1.
int32_t TruncLength(const CIntPoint &a, const CIntPoint &b) {
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

bool SamePoint(const CIntPoint &a, const CIntPoint &b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

CProjectedShadow::CProjectedShadow() {
    // The map is square, so FitCamera works with equal width and height.
    lightDepthMap.Create(kMapSize, kMapSize, CPixelFormat::FromCode(166), 0, 1);
    colour.value = 0x7f7f7f7fu;
}

// Angle of a direction in the range 0 to 2 pi, growing from +x towards +y, which is downwards on
// screen. atan alone covers only half a turn, so the quadrant is restored from the signs: (-1, 1)
// gives -0.785 + pi = 2.356, and (1, -1) gives 5.498. The zero vector returns -1, below every real
// angle.
float ShadowPointAngle(float x, float y) {
    if (x != 0.0f) {
        const float a = std::atan(y / x);
        if (x < 0.0f)
            return a + kPi;
        if (y < 0.0f)
            return a + 2.0f * kPi;
        return a;
    }
    if (y > 0.0f)
        return 1.5707964f;
    if (y < 0.0f)
        return 4.712389f;
    return -1.0f;
}

// Orders points by angle around the pivot, then by distance on the same ray. A copy of the pivot
// has angle -1 and sorts first, right behind the pivot itself, where ShadowOutlineHull can remove
// it as a neighbouring duplicate.
bool CompareShadowPoints(const CIntPoint &a, const CIntPoint &b, const CIntPoint &pivot) {
    const float angleA = ShadowPointAngle(static_cast<float>(a.x - pivot.x), static_cast<float>(a.y - pivot.y));
    const float angleB = ShadowPointAngle(static_cast<float>(b.x - pivot.x), static_cast<float>(b.y - pivot.y));
    if (angleA != angleB)
        return angleA < angleB;
    return TruncLength(pivot, a) < TruncLength(pivot, b);
}

// Tells where p lies relative to the line from a to b. The results 0 and 1 are the two sides, and
// the higher ones are positions on the line itself. With a = (0, 0) and b = (4, 0), p = (2, 3)
// gives 0, (2, -3) gives 1, (-1, 0) gives 2, (6, 0) gives 3 and (2, 0) gives 4. When a equals b or
// p there is no direction to judge, and the result is 1.
int32_t ShadowTurn(const CIntPoint &p, const CIntPoint &a, const CIntPoint &b) {
    if (TruncLength(a, b) == 0 || TruncLength(a, p) == 0)
        return 1;
    const int64_t cross = static_cast<int64_t>(p.y - a.y) * (b.x - a.x) - static_cast<int64_t>(b.y - a.y) * (p.x - a.x);
    if (cross > 0)
        return 0;
    if (cross < 0)
        return 1;
    const int64_t along = static_cast<int64_t>(p.x - a.x) * (b.x - a.x) + static_cast<int64_t>(p.y - a.y) * (b.y - a.y);
    if (along < 0)
        return 2;
    if (TruncLength(a, b) < TruncLength(a, p))
        return 3;
    if (SamePoint(p, a))
        return 5;
    if (SamePoint(b, p))
        return 6;
    return 4;
}

// Builds the convex hull by sorting the points around a pivot and walking them once, dropping each
// corner that stops being convex. The result starts at the pivot and runs clockwise on screen,
// with y pointing down. It is empty when the points are fewer than three or all lie on one line,
// so callers need only check its size.
std::vector<CIntPoint> ShadowOutlineHull(std::vector<CIntPoint> points) {
    std::vector<CIntPoint> hull;
    if (points.size() < 3)
        return hull;
    // The pivot is the topmost point, the leftmost of those.
    size_t pivotIndex = 0;
    for (size_t k = 1; k < points.size(); ++k) {
        const CIntPoint &p = points[k];
        const CIntPoint &best = points[pivotIndex];
        if (p.y < best.y || (p.y == best.y && p.x < best.x))
            pivotIndex = k;
    }
    // With the topmost, leftmost point as pivot, all others lie within half a turn of it, so
    // sorting by angle never has to wrap around. The sort leaves index 0 alone.
    std::swap(points[0], points[pivotIndex]);
    const CIntPoint pivot = points[0];
    std::stable_sort(points.begin() + 1, points.end(),
                     [&pivot](const CIntPoint &a, const CIntPoint &b) { return CompareShadowPoints(a, b, pivot); });
    points.erase(std::unique(points.begin(), points.end(), SamePoint), points.end());
    // Equal points gone, there may be too few left to turn around.
    const size_t count = points.size();
    if (count < 3)
        return hull;

    // Of the points on the first ray from the pivot only the farthest is a corner.
    size_t k = 1;
    // For a pivot (0, 0) followed by (2, 0), (4, 0) and (4, 3), k moves to (4, 0) and stops,
    // because (4, 3) lies to the side.
    while (k + 1 < count && ShadowTurn(points[k + 1], pivot, points[1]) == 3)
        ++k;
    hull.push_back(pivot);
    hull.push_back(points[k]);
    for (size_t n = k + 1; n < count; ++n) {
        const CIntPoint &p = points[n];
        // Any result but 0 means the last corner is not a strict turn, so points in the middle of
        // an edge go as well. With (0, 0), (4, 0), (2, 1) on the hull, the point (4, 4) removes
        // (2, 1). The first two corners are never popped here.
        while (hull.size() > 2 && ShadowTurn(p, hull[hull.size() - 2], hull.back()) != 0)
            hull.pop_back();
        if (hull.size() == 2 && ShadowTurn(p, hull[0], hull[1]) != 0) {
            // On the line through the first two corners: a farther point replaces the second.
            if (ShadowTurn(p, hull[0], hull[1]) == 3)
                hull[1] = p;
            continue;
        }
        hull.push_back(p);
    }
    if (hull.size() < 3)
        hull.clear();
    return hull;
}

// Aims the light camera at the box's centre and moves it along its present line of sight to that
// centre until the bounding sphere fits the view, then narrows the view to the box's actual screen
// rectangle. The direction of the light is therefore kept while its distance changes. The camera's
// position before the call is an input, and the call overwrites it.
void CProjectedShadow::FitCamera() {
    if (!lightCamera)
        return;
    CCameraView &camera = *lightCamera;
    const int32_t mapWidth = lightDepthMap.width;
    const int32_t mapHeight = lightDepthMap.height;
    camera.SetFieldOfView(kPi / 9.0f, mapWidth, mapHeight, mapWidth, mapHeight);

    // A radius of zero would put the camera right at the centre, so such a box is treated as
    // having radius 1.
    const float radius = box.radius == 0.0f ? 1.0f : box.radius;
    frame.UpdateWorld();
    const float reach = radius * frame.worldScale;
    const float viewWidth = static_cast<float>(camera.viewRight - camera.viewLeft + 1);
    const float viewHeight = static_cast<float>(camera.viewBottom - camera.viewTop + 1);
    // A sphere touches a cone of half angle h at distance radius / sin(h). For a square view and
    // the 20 degree field set above, a reach of 1 gives 1 / sin(10 degrees), about 5.76.
    const float distance = (viewWidth * reach / viewHeight) / std::sin(camera.fieldOfView * 0.5f);

    const Vec3 centre = frame.PointToWorld(box.centre);
    Vec3 direction = centre - WorldPosition(&camera.frame);
    const float length = std::sqrt(direction.LengthSquared());
    // A light standing at the box's centre has no direction to look along: it stays as it is.
    if (!(length > 0.0f))
        return;
    direction = direction * (1.0f / length);
    camera.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::LookRotation(direction, Vec3(0.0f, -1.0f, 0.0f)));
    camera.frame.SetPosition(CFrame3D::WorldFrame(), centre - direction * distance);

    const COptIntRect seen = GetBoxScreenRect(camera, &frame, box);
    if (!seen.valid)
        return;
    const int32_t halfWidth = mapWidth / 2;
    const int32_t halfHeight = mapHeight / 2;
    // The smaller margin of the two sides is used, so that enlarging does not push the nearer side
    // out of the map.
    const int32_t marginX = std::min(seen.left, mapWidth - seen.right);
    const int32_t marginY = std::min(seen.top, mapHeight - seen.bottom);
    float focalX = camera.focalX;
    float focalY = camera.focalY;
    // With a half width of 128 and a margin of 32, the focal length grows by 128 / 96, moving a
    // point 96 from the middle out to 128. The upper limit keeps the divisor above zero; without a
    // positive margin the scale stays as it is.
    if (marginX > 0 && marginX < halfWidth)
        focalX *= static_cast<float>(halfWidth) / static_cast<float>(halfWidth - marginX);
    if (marginY > 0 && marginY < halfHeight)
        focalY *= static_cast<float>(halfHeight) / static_cast<float>(halfHeight - marginY);
    camera.SetFocalScales(focalX, focalY);
}

// Finds the screen polygon in the map view that the shadow can cover, adds it to the mask and
// keeps it in outline for DrawOutline. The outline is cleared first, so each early return leaves
// it empty and nothing is drawn from an earlier call. Otherwise it ends up with at least three
// corners.
void CProjectedShadow::BuildShadowOutline(CCoverageMask &mask) {
    outline.clear();
    if (!lightCamera || !mapCamera || !shadowTexture)
        return;
    CCameraView &light = *lightCamera;
    CCameraView &map = *mapCamera;

    std::vector<CIntPoint> candidates;
    const COptIntRect seen = GetBoxScreenRect(map, &frame, box);
    if (seen.valid) {
        candidates = {{seen.left, seen.bottom}, {seen.left, seen.top}, {seen.right, seen.top}, {seen.right, seen.bottom}};
    } else {
        // The third screen coordinate is 1/z, so this places the four corners of the light's view
        // at its far distance.
        const float farDepth = 1.0f / light.farDist;
        const Vec3 screenCorners[4] = {
            Vec3(static_cast<float>(light.viewLeft), static_cast<float>(light.viewTop), farDepth),
            Vec3(static_cast<float>(light.viewRight), static_cast<float>(light.viewTop), farDepth),
            Vec3(static_cast<float>(light.viewLeft), static_cast<float>(light.viewBottom), farDepth),
            Vec3(static_cast<float>(light.viewRight), static_cast<float>(light.viewBottom), farDepth),
        };
        const Vec3 eye = WorldPosition(&light.frame);
        for (const Vec3 &screen : screenCorners) {
            Vec3 local;
            light.Unproject(local, screen);
            const Vec3 far = light.frame.PointToWorld(local);
            // Where the ray from the light to the far corner meets the ground, when it does.
            Vec3 point = far;
            const float startSide = Vec3::Dot(planeNormal, eye) - planeDistance;
            const float endSide = Vec3::Dot(planeNormal, far) - planeDistance;
            if ((startSide > 0.0f) != (endSide > 0.0f) && startSide != endSide) {
                // The signed distances to the plane give the crossing point: the light 10 above
                // and the far corner 30 below give t = 10 / 40 = 0.25. When both lie on the same
                // side, the far corner itself is used.
                const float t = startSide / (startSide - endSide);
                point = eye + (far - eye) * t;
            }
            Vec3 inMap = map.frame.PointFromWorld(point);
            // A point at or behind the near plane is moved onto it, since projecting it as it
            // stands could divide by zero or mirror it.
            if (!(inMap.z > map.nearDist))
                inMap.z = map.nearDist;
            Vec3 projected;
            map.Project(projected, inMap);
            candidates.push_back({static_cast<int32_t>(projected.x), static_cast<int32_t>(projected.y)});
        }
    }
    if (candidates.size() < 3)
        return;

    CIntRect bounds(candidates[0].x, candidates[0].y, candidates[0].x, candidates[0].y);
    for (const CIntPoint &p : candidates) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.right = std::max(bounds.right, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    // Both rectangles include their right and bottom edges, hence the - 1. An outline whose bounds
    // miss the texture altogether never reaches the mask.
    const CIntRect textureRect(0, 0, shadowTexture->width - 1, shadowTexture->height - 1);
    if (!IntersectIntRects(bounds, textureRect).valid)
        return;

    outline = ShadowOutlineHull(std::move(candidates));
    if (outline.size() >= 3)
        mask.AddPolygon(outline.data(), static_cast<int32_t>(outline.size()));
    else
        outline.clear();
}

// Draws the polygon left by BuildShadowOutline into shadowTexture, with lightDepthMap as the
// texture. That call must come first, with the same cameras; after an empty outline no polygon is
// drawn.
void CProjectedShadow::DrawOutline() {
    if (!shadowTexture || !shadowDepth || !lightCamera || !mapCamera)
        return;
    rasterizer.SetTarget(shadowTexture);
    rasterizer.SetZBuffer(shadowDepth);
    rasterizer.SetClipRect(CIntRect(0, 0, shadowTexture->width - 1, shadowTexture->height - 1));
    SpanGlobals.shadowBias = bias;
    rasterizer.SetColour(colour);
    rasterizer.SetMode(0x10117);
    rasterizer.SetTexture(&lightDepthMap);
    rasterizer.BeginDraw();
    // This has to follow SetTexture, because it reads the size of the rasterizer's texture, and
    // precede the vertices, because it rewinds vertexCursor to the start of the buffer.
    SetShadowSpanProjection(rasterizer, 0, *mapCamera, *lightCamera);
    for (const CIntPoint &p : outline)
        rasterizer.EmitVertex(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f, 0.0f);
    if (outline.size() >= 3)
        rasterizer.DrawPolygon();
    vertexCursor = screenVertices;
    rasterizer.EndDraw();
}

// Prepares the factors that carry a map-view pixel (x, y) with w = 1/z into the light view.
// Dividing the light-space position by z makes it linear in x, y and w: C = CRow0 + x * CStepX + y
// * CStepY + w * P0, and A and B likewise with Q0 and R0. The light-view coordinates are then
// shadowCentreU + A / C and shadowCentreV + B / C, so one division per pixel is enough.
void SetShadowSpanProjection(CSoftRasterizer &rasterizer, uint32_t faceCode, CCameraView &mapView,
                             CCameraView &lightView) {
    const Quaternion mapOrientation = WorldOrientation(&mapView.frame);
    const Quaternion lightOrientation = WorldOrientation(&lightView.frame);
    // Column c of R is the map camera's axis c seen in the light camera's space.
    float r[3][3];
    const Vec3 axes[3] = {Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(0.0f, 0.0f, 1.0f)};
    for (int c = 0; c < 3; ++c) {
        const Vec3 column = Quaternion::RotateInverse(lightOrientation, Quaternion::Rotate(mapOrientation, axes[c]));
        r[0][c] = column.x;
        r[1][c] = column.y;
        r[2][c] = column.z;
    }
    // The map camera's position in light space is the part that does not grow with z, so after the
    // division by z it becomes the factor of w.
    const Vec3 t = lightView.frame.PointFromWorld(WorldPosition(&mapView.frame));

    const float ix = mapView.invFocalX;
    const float iy = mapView.invFocalY;
    const float cx = mapView.centreX;
    const float cy = mapView.centreY;
    const float fx = lightView.focalX;
    const float fy = lightView.focalY;
    SpanGlobalsRecord &g = SpanGlobals;
    g.shadowP0 = t.z;
    g.shadowQ0 = fx * t.x;
    g.shadowR0 = fy * t.y;
    g.shadowCStepX = r[2][0] * ix;
    g.shadowCStepY = r[2][1] * iy;
    g.shadowCRow0 = r[2][2] - cx * ix * r[2][0] - cy * iy * r[2][1];
    g.shadowAStepX = fx * (r[0][0] * ix);
    g.shadowAStepY = fx * (r[0][1] * iy);
    // The row constants fold in the shift by the screen centre. With equal orientations, ix =
    // 0.01, cx = 100 and fx = 200, the step is 2 and the constant -200, so x = 150 gives 100.
    g.shadowARow0 = fx * (r[0][2] - cx * ix * r[0][0] - cy * iy * r[0][1]);
    g.shadowBStepX = fy * (r[1][0] * ix);
    g.shadowBStepY = fy * (r[1][1] * iy);
    g.shadowBRow0 = fy * (r[1][2] - cx * ix * r[1][0] - cy * iy * r[1][1]);
    g.shadowCentreU = lightView.centreX;
    g.shadowCentreV = lightView.centreY;
    const float mapWidth = static_cast<float>(rasterizer.texture ? rasterizer.texture->width : CProjectedShadow::kMapSize);
    const float mapHeight = static_cast<float>(rasterizer.texture ? rasterizer.texture->height : CProjectedShadow::kMapSize);
    // The texture's edges measured from the light view's centre, so A / C and B / C can be
    // compared with them before the centre is added. A width of 256 with its centre at 128 gives
    // -128 and 128.
    g.shadowSlope1 = -lightView.centreX;
    g.shadowSlope2 = mapWidth - lightView.centreX;
    g.shadowSlope3 = -lightView.centreY;
    g.shadowSlope4 = mapHeight - lightView.centreY;
    // The face code needs no publishing: the draw routines clip every polygon to the clip
    // rectangle themselves.
    (void)faceCode;
    vertexCursor = screenVertices;
}
