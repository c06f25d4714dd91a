/*
 * Projects view-space points to pixels and back, and classifies points, spheres and boxes against
 * the view volume. Each setter ends in UpdateFrustum, directly or through UpdateFocal, which first
 * derives the focal scales from the field of view for kinds 1 and 2. UpdateFrustum derives the
 * edges, side planes and depth factors that the projection and clip methods only read, so a
 * setting written directly needs an update before it fully counts. Both box tests reduce their box
 * to a view-space centre and three half axes for ClipBoxInView, which hands parallel views to
 * ClipSphere.
 */
#include "geometry/camera_view.h"

#include "geometry/quaternion.h"
#include "geometry/scale_factor.h"

#include <cmath>

namespace {

constexpr float kDefaultFieldOfView = 1.3264503f; // 76 degrees

// Side planes have one zero component: left and right lie in x-z, top and bottom in y-z, and only
// the other two components take part (a zero never meets an infinite coordinate).
float DotXZ(const Vec3 &n, const Vec3 &p) {
    return n.x * p.x + n.z * p.z;
}

float DotYZ(const Vec3 &n, const Vec3 &p) {
    return n.y * p.y + n.z * p.z;
}

// The far side of the depth test, shared by spheres and boxes: 0x40 when wholly beyond far.
bool FarTest(float z, float r, float farDist, uint32_t &flags) {
    // False means wholly beyond far, and the callers then answer kClipOutside. With far 100 and r
    // 5, z 90 sets nothing, z 98 and z 103 set kClipFar, and z 106 returns false.
    if (z < farDist) {
        if (z + r > farDist)
            flags |= kClipFar;
        return true;
    }
    if (z - r > farDist)
        return false;
    flags |= kClipFar;
    return true;
}

} // namespace

CCameraView::CCameraView() {
    // Reads the member defaults for kind, near and far. With the rectangle and centre still 0, the
    // side edges reach only one pixel either way, about 1/409.6 at depth 1, until both are set.
    SetFieldOfView(kDefaultFieldOfView, 640, 480, 4, 3);
}

// Derived values are copied as they stand, not recomputed. The list is written by hand, so a new
// field left out of it would silently start at its default in the copy.
CCameraView::CCameraView(const CCameraView &other)
    : focalX(other.focalX), focalY(other.focalY), centreX(other.centreX), centreY(other.centreY),
      invFocalX(other.invFocalX), invFocalY(other.invFocalY), nearDist(other.nearDist),
      farDist(other.farDist), edgeLeft(other.edgeLeft), edgeTop(other.edgeTop), edgeRight(other.edgeRight),
      edgeBottom(other.edgeBottom), leftPlane(other.leftPlane), rightPlane(other.rightPlane),
      topPlane(other.topPlane), bottomPlane(other.bottomPlane), depthA(other.depthA), depthB(other.depthB),
      frame(CFrame3D::CFrame3DCopy(other.frame)), fieldOfView(other.fieldOfView), width(other.width),
      height(other.height), aspectX(other.aspectX), aspectY(other.aspectY), viewTop(other.viewTop),
      viewBottom(other.viewBottom), viewRight(other.viewRight), viewLeft(other.viewLeft),
      projectionKind(other.projectionKind), name(other.name), eyeX(other.eyeX), eyeY(other.eyeY),
      eyeZ(other.eyeZ), farSetting(other.farSetting) {}

void CCameraView::SetNear(float d) {
    nearDist = d < 1.0f ? 1.0f : d;
    UpdateFrustum();
}

void CCameraView::SetFar(float d) {
    farDist = farSetting = d;
    UpdateFrustum();
}

void CCameraView::SetCentre(float x, float y) {
    centreX = x;
    centreY = y;
    UpdateFrustum();
}

void CCameraView::SetFocalScales(float x, float y) {
    focalX = x;
    focalY = y;
    // Going through UpdateFocal would overwrite both scales for kinds 1 and 2. For those kinds the
    // values last until a setter that does so, such as SetWidth.
    UpdateFrustum();
}

void CCameraView::SetWidth(int32_t n) {
    width = n;
    UpdateFocal();
}

void CCameraView::SetHeight(int32_t n) {
    height = n;
    UpdateFocal();
}

void CCameraView::SetFieldOfView(float angle, int32_t w, int32_t h, int32_t aspX, int32_t aspY) {
    fieldOfView = angle;
    if (w != -1) {
        width = w;
        height = h;
        aspectX = aspX;
        aspectY = aspY;
    }
    UpdateFocal();
}

void CCameraView::SetViewportRect(int32_t top, int32_t bottom, int32_t right, int32_t left) {
    viewTop = top;
    viewBottom = bottom;
    viewRight = right;
    viewLeft = left;
    UpdateFocal();
}

int32_t CCameraView::UpdateFocal() {
    const int32_t kind = Kind();
    if (kind == kProjectionPerspective || kind == kProjectionParallel) {
        const float x = kind == kProjectionPerspective ? static_cast<float>(width) : 1.0f;
        // 640 pixels at 76 degrees give 320 / tan(38 degrees), about 409.6. A parallel view puts 1
        // in place of the width, so its focalX does not depend on the pixel count.
        focalX = x / (2.0f * std::tan(fieldOfView * 0.5f));
        // Square pixels when the viewport and the display aspect agree: the ratio of the two is
        // then exactly 1, whatever the rounding of the focal length itself.
        const float viewportRatio = static_cast<float>(width) / static_cast<float>(height);
        const float displayRatio = static_cast<float>(aspectX) / static_cast<float>(aspectY);
        focalY = focalX * (viewportRatio / displayRatio);
    }
    return UpdateFrustum();
}

int32_t CCameraView::UpdateFrustum() {
    invFocalX = 1.0f / focalX;
    invFocalY = 1.0f / focalY;
    const float left = static_cast<float>(viewLeft);
    const float right = static_cast<float>(viewRight);
    const float top = static_cast<float>(viewTop);
    const float bottom = static_cast<float>(viewBottom);
    const int32_t kind = Kind();
    if (kind == kProjectionPerspective) {
        // Each edge is pushed out by one pixel before the division. With pixels 0 to 639, centre
        // 320 and focal 409.6, edgeLeft is -321 / 409.6, about -0.784, and edgeRight is 320 /
        // 409.6, about 0.781.
        edgeLeft = (left - centreX - 1.0f) / focalX;
        edgeRight = (right - centreX + 1.0f) / focalX;
        edgeTop = (top - centreY - 1.0f) / focalY;
        edgeBottom = (bottom - centreY + 1.0f) / focalY;
        // The dot product with (-1, 0, edgeLeft) is z * edgeLeft - x, positive just when x lies
        // left of the edge at that depth. Normalizing turns it into a distance that ClipSphere can
        // compare with a radius.
        leftPlane = Vec3(-1.0f, 0.0f, edgeLeft).Normalized();
        rightPlane = Vec3(1.0f, 0.0f, -edgeRight).Normalized();
        topPlane = Vec3(0.0f, -1.0f, edgeTop).Normalized();
        bottomPlane = Vec3(0.0f, 1.0f, -edgeBottom).Normalized();
    } else if (kind == kProjectionEye || kind == kProjectionEyeFar) {
        // s and u run to the eye point from the top left and bottom right corners of the
        // rectangle, placed on the plane z = 0. The planes built from them pass through the eye,
        // not the origin, and their normals point outward when eyeZ is positive.
        const Vec3 s(eyeX - (left - centreX) / focalX, eyeY - (top - centreY) / focalY, eyeZ);
        const Vec3 u(eyeX - (right - centreX) / focalX, eyeY - (bottom - centreY) / focalY, eyeZ);
        leftPlane = Vec3(-s.z, 0.0f, s.x).Normalized();
        topPlane = Vec3(0.0f, -s.z, s.y).Normalized();
        rightPlane = Vec3(u.z, 0.0f, -u.x).Normalized();
        bottomPlane = Vec3(0.0f, u.z, -u.y).Normalized();
        // Kind 4 starts from farSetting because farDist is overwritten here, and subtracting from
        // it would change the answer at each update. An eyeZ of 1000 and a setting of 200 put far
        // at 800.
        if (kind == kProjectionEye)
            farDist = eyeZ - farSetting;
    }
    // Makes A - B/z equal 0 at near and 1 at far: near 1 and far 101 give A = B = 1.01, so z = 101
    // yields 1.01 - 0.01. Near and far must differ.
    depthA = farDist / (farDist - nearDist);
    depthB = nearDist * depthA;
    return 0;
}

Vec3 &CCameraView::Project(Vec3 &out, const Vec3 &p) const {
    switch (Kind()) {
    case kProjectionPerspective:
        out = Vec3(p.x * focalX / p.z + centreX, p.y * focalY / p.z + centreY, 1.0f / p.z);
        break;
    case kProjectionParallel:
        out = Vec3(p.x * focalX + centreX, p.y * focalY + centreY, 1.0f / p.z);
        break;
    case kProjectionEye:
    case kProjectionEyeFar: {
        // Carried to the plane z = 0 along its line toward the eye point.
        const float a = p.z / (p.z - eyeZ);
        // The weights a for the eye and 1 - a for the point make the z parts cancel. With eyeZ 100
        // and p.z 50, a is -1 and x becomes 2 * p.x - eyeX. p.z must not equal eyeZ.
        out = Vec3(centreX + focalX * (a * eyeX + (1.0f - a) * p.x),
                   centreY + focalY * ((1.0f - a) * p.y + a * eyeY), 1.0f / p.z);
        break;
    }
    default:
        out = Vec3(0.0f, 0.0f, 0.0f);
        break;
    }
    return out;
}

float *CCameraView::ProjectVertex(float out[4], const Vec3 &p) const {
    const float w = 1.0f / p.z;
    out[0] = p.x * focalX * w + centreX;
    out[1] = p.y * focalY * w + centreY;
    out[2] = depthA - depthB * w;
    out[3] = w;
    return out;
}

Vec3 &CCameraView::Unproject(Vec3 &out, const Vec3 &s) const {
    switch (Kind()) {
    case kProjectionPerspective: {
        // The third component carries 1/z, so the depth is recovered first and then undoes the
        // perspective divide.
        const float z = 1.0f / s.z;
        out = Vec3(z * (s.x - centreX) * invFocalX, z * (s.y - centreY) * invFocalY, z);
        break;
    }
    case kProjectionParallel:
        out = Vec3((s.x - centreX) / focalX, (s.y - centreY) / focalY, 1.0f / s.z);
        break;
    default:
        out = Vec3(0.0f, 0.0f, 0.0f);
        break;
    }
    return out;
}

// The bits name the sides the point is beyond, and kClipOutside is never among them. An unknown
// kind answers 0 even if the depth test set a bit.
uint32_t CCameraView::ClipPoint(const Vec3 &p) const {
    uint32_t flags = 0;
    if (p.z < nearDist)
        flags = kClipNear;
    else if (p.z > farDist)
        flags = kClipFar;
    switch (Kind()) {
    case kProjectionPerspective:
        if (p.z * edgeLeft > p.x)
            flags |= kClipLeft;
        else if (p.x > p.z * edgeRight)
            flags |= kClipRight;
        if (p.z * edgeTop > p.y)
            flags |= kClipTop;
        else if (p.y > p.z * edgeBottom)
            flags |= kClipBottom;
        return flags;
    case kProjectionParallel:
    case kProjectionEye:
    case kProjectionEyeFar: {
        Vec3 s;
        // These kinds compare pixels with the exact rectangle, without the one-pixel margin of the
        // perspective edges.
        Project(s, p);
        if (static_cast<float>(viewLeft) > s.x)
            flags |= kClipLeft;
        else if (s.x > static_cast<float>(viewRight))
            flags |= kClipRight;
        if (static_cast<float>(viewTop) > s.y)
            flags |= kClipTop;
        else if (s.y > static_cast<float>(viewBottom))
            flags |= kClipBottom;
        return flags;
    }
    default:
        return 0;
    }
}

uint32_t CCameraView::ClipSphere(const Vec3 &c, float r) const {
    const int32_t kind = Kind();
    if (kind != kProjectionPerspective && kind != kProjectionParallel)
        return 0;
    uint32_t flags = 0;
    if (c.z > nearDist) {
        if (c.z - r <= nearDist)
            flags |= kClipNear;
        if (!FarTest(c.z, r, farDist, flags))
            return kClipOutside;
    } else {
        // A sphere centred nearer than near can still be large enough to reach far, so far is
        // tested here as well.
        if (!FarTest(c.z, r, farDist, flags))
            return kClipOutside;
        if (c.z + r <= nearDist)
            return kClipOutside;
        flags |= kClipNear;
    }

    if (kind == kProjectionPerspective) {
        const struct {
            float d;
            uint32_t flag;
        } sides[4] = {{DotXZ(leftPlane, c), kClipLeft},
                      {DotXZ(rightPlane, c), kClipRight},
                      {DotYZ(topPlane, c), kClipTop},
                      {DotYZ(bottomPlane, c), kClipBottom}};
        for (const auto &side : sides) {
            // With r 5, a distance of 6 is wholly outside, 3 and -3 cross the plane, and -6 leaves
            // this side clear. Planes are taken one at a time, so a sphere just off a corner may
            // get two bits although it lies outside.
            if (side.d > 0.0f) {
                if (side.d > r)
                    return kClipOutside;
                flags |= side.flag;
            } else if (-side.d < r) {
                flags |= side.flag;
            }
        }
        return flags;
    }

    Vec3 s;
    Project(s, c);
    // A parallel view has no depth divide, so the focal scale alone turns the radius into pixels.
    const float rx = r * focalX;
    const float ry = r * focalY;
    const float left = static_cast<float>(viewLeft);
    const float right = static_cast<float>(viewRight);
    const float top = static_cast<float>(viewTop);
    const float bottom = static_cast<float>(viewBottom);
    if (s.x < left) {
        if (s.x + rx < left)
            return kClipOutside;
        flags |= kClipLeft;
    } else if (s.x > right) {
        if (s.x - rx > right)
            return kClipOutside;
        flags |= kClipRight;
    }
    if (s.y < top) {
        if (s.y + ry < top)
            return kClipOutside;
        flags |= kClipTop;
    } else if (s.y > bottom) {
        if (s.y - ry > bottom)
            return kClipOutside;
        flags |= kClipBottom;
    }
    return flags;
}

uint32_t CCameraView::ClipBoxInFrame(CFrame3D *boxFrame, const CBoundingBox &box) {
    // Both updates must come before the world placement, orientation and scale are read below.
    frame.UpdateWorld();
    boxFrame->UpdateWorld();
    const Vec3 c = frame.PointFromWorld(boxFrame->PointToWorld(box.centre));
    float product;
    float k;
    ScaleProduct(product, boxFrame->worldScale, 1.0f);
    ScaleQuotient(k, frame.worldScale, product);
    Vec3 h[3];
    // Half axes are directions, so they are turned to world space and back into the view without
    // any translation.
    for (int i = 0; i < 3; ++i)
        h[i] = Quaternion::RotateInverse(
            frame.worldOrientation,
            Quaternion::Rotate(boxFrame->worldOrientation, box.axes[i] * box.extents[i] * k));
    float sphereRadius = 0.0f;
    // Only a parallel view needs the radius, because ClipBoxInView tests a sphere there; a stored
    // radius of 0 counts as 1.
    if (Kind() == kProjectionParallel) {
        float scaled;
        ScaleProduct(scaled, box.radius == 0.0f ? 1.0f : box.radius, boxFrame->worldScale);
        ScaleQuotient(sphereRadius, frame.worldScale, scaled);
    }
    return ClipBoxInView(c, h, sphereRadius);
}

uint32_t CCameraView::ClipBox(const CFrameTransform &t, const CBoundingBox &box) const {
    const Vec3 c = t.matrix * box.centre + t.translation;
    Vec3 h[3];
    // The transform's scale is not applied to the half axes separately, so the matrix has to carry
    // it already.
    for (int i = 0; i < 3; ++i)
        h[i] = t.matrix * (box.axes[i] * box.extents[i]);
    float sphereRadius = 0.0f;
    if (Kind() == kProjectionParallel)
        ScaleProduct(sphereRadius, t.scale, box.radius == 0.0f ? 1.0f : box.radius);
    return ClipBoxInView(c, h, sphereRadius);
}

uint32_t CCameraView::ClipBoxInView(const Vec3 &c, const Vec3 h[3], float sphereRadius) const {
    const int32_t kind = Kind();
    if (kind == kProjectionParallel)
        return ClipSphere(c, sphereRadius);
    if (kind != kProjectionPerspective && kind != kProjectionEye && kind != kProjectionEyeFar)
        return 0;

    uint32_t flags = 0;
    // Half the depth of the box: each axis adds its |z| whichever way it points, so z parts of 1,
    // -2 and 0.5 give 3.5.
    const float r = std::fabs(h[0].z) + std::fabs(h[1].z) + std::fabs(h[2].z);
    if (c.z > nearDist) {
        if (c.z - r <= nearDist)
            flags |= kClipNear;
        if (!FarTest(c.z, r, farDist, flags))
            return kClipOutside;
    } else {
        // Nearer than near: the far plane is not tested.
        if (c.z + r <= nearDist)
            return kClipOutside;
        flags |= kClipNear;
    }

    // The side planes of eye views pass through the eye point, so the centre is measured from
    // there; the half axes are differences and need no shift.
    const Vec3 p = kind == kProjectionPerspective ? c : c - Vec3(eyeX, eyeY, eyeZ);
    const auto extentXZ = [&](const Vec3 &n) {
        return std::fabs(DotXZ(n, h[0])) + std::fabs(DotXZ(n, h[1])) + std::fabs(DotXZ(n, h[2]));
    };
    const auto extentYZ = [&](const Vec3 &n) {
        return std::fabs(DotYZ(n, h[0])) + std::fabs(DotYZ(n, h[1])) + std::fabs(DotYZ(n, h[2]));
    };
    const struct {
        float d;
        float e;
        uint32_t flag;
    } sides[4] = {{DotXZ(leftPlane, p), extentXZ(leftPlane), kClipLeft},
                  {DotXZ(rightPlane, p), extentXZ(rightPlane), kClipRight},
                  {DotYZ(topPlane, p), extentYZ(topPlane), kClipTop},
                  {DotYZ(bottomPlane, p), extentYZ(bottomPlane), kClipBottom}};
    for (const auto &side : sides) {
        // The sphere's test again, with e, the reach of the box along this plane's normal, in
        // place of the radius.
        if (side.d > 0.0f) {
            if (side.d > side.e)
                return kClipOutside;
            flags |= side.flag;
        } else if (side.e > -side.d) {
            flags |= side.flag;
        }
    }
    return flags;
}
