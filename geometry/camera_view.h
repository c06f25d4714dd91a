#pragma once
// One point of view: its placement, how it projects, which pixels it covers and the side planes of
// its view volume. View space looks along +z, with x to the right and y downward on the screen.
// Main thread only.
#include "geometry/bounding_box.h"
#include "geometry/frame.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <string>

// Flags of the classification operations.
enum : uint32_t {
    kClipInside = 0x00,
    kClipLeft = 0x01,
    kClipTop = 0x02,
    kClipRight = 0x04,
    kClipBottom = 0x08,
    kClipNear = 0x10,
    kClipFar = 0x20,
    kClipOutside = 0x40, // entirely outside; no other bit is then meaningful
};

// Projection kinds, in the low 4 bits of projectionKind.
enum : int32_t {
    kProjectionPerspective = 1,
    kProjectionParallel = 2,
    kProjectionEye = 4,    // toward the eye point; far is measured back from the eye
    kProjectionEyeFar = 8, // toward the eye point, far as given
};

class CCameraView {
public:
    // 76 degrees across 640 x 480 pixels at a 4:3 display, near 1, far 32000, perspective, the
    // frame under the world frame. The viewport rectangle and the centre start at 0.
    CCameraView();
    // Every number, the name and the eye point; the frame gets the same parent and local
    // placement and no children.
    CCameraView(const CCameraView &other);
    CCameraView &operator=(const CCameraView &) = delete;
    ~CCameraView() = default;

    // Below 1.0 stores 1.0.
    void SetNear(float d);
    void SetFar(float d);
    void SetCentre(float x, float y);
    void SetFocalScales(float x, float y);
    void SetWidth(int32_t n);
    void SetHeight(int32_t n);
    // A width of -1 keeps the viewport size and the aspect ratio.
    void SetFieldOfView(float angle, int32_t w, int32_t h, int32_t aspX, int32_t aspY);
    void SetViewportRect(int32_t top, int32_t bottom, int32_t right, int32_t left);
    // Recompute what depends on the settings; the results mean nothing.
    int32_t UpdateFocal();
    int32_t UpdateFrustum();

    // (screen x, screen y, 1/z). A point at z = 0 gives non-finite values.
    Vec3 &Project(Vec3 &out, const Vec3 &p) const;
    // (screen x, screen y, depth-buffer value A - B/z, 1/z), perspective whatever the kind.
    float *ProjectVertex(float out[4], const Vec3 &p) const;
    // From (screen x, screen y, 1/z) back to view space; kinds 1 and 2 only, (0, 0, 0) otherwise.
    Vec3 &Unproject(Vec3 &out, const Vec3 &s) const;

    uint32_t ClipPoint(const Vec3 &p) const;
    uint32_t ClipSphere(const Vec3 &c, float r) const;
    // A box given in the coordinates of a frame; makes both frames current.
    uint32_t ClipBoxInFrame(CFrame3D *boxFrame, const CBoundingBox &box);
    // A box mapped into view space by the transform.
    uint32_t ClipBox(const CFrameTransform &t, const CBoundingBox &box) const;

    int32_t Kind() const { return projectionKind & 0xF; }

    float focalX = 0.0f, focalY = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    float invFocalX = 0.0f, invFocalY = 0.0f;
    float nearDist = 1.0f;
    float farDist = 32000.0f;
    // Kind 1: x or y of the viewport's edges at depth 1, widened by one pixel.
    float edgeLeft = 0.0f, edgeTop = 0.0f, edgeRight = 0.0f, edgeBottom = 0.0f;
    // Unit normals; a point is inside a plane when its signed distance is 0 or less.
    Vec3 leftPlane, rightPlane, topPlane, bottomPlane;
    // Depth-buffer value of view depth z: A - B/z.
    float depthA = 0.0f, depthB = 0.0f;
    CFrame3D frame;
    float fieldOfView = 0.0f; // horizontal, radians
    int32_t width = 0, height = 0;
    int32_t aspectX = 0, aspectY = 0;
    // Inclusive pixel rectangle.
    int32_t viewTop = 0, viewBottom = 0, viewRight = 0, viewLeft = 0;
    // Owners that use kinds 2, 4 or 8 write it (and the eye point), then call a setter.
    int32_t projectionKind = kProjectionPerspective;
    std::string name;
    float eyeX = 0.0f, eyeY = 0.0f, eyeZ = 0.0f;
    // The far distance last given to SetFar; kind 4 measures far from the eye with it.
    float farSetting = 0.0f;

private:
    uint32_t ClipBoxInView(const Vec3 &c, const Vec3 h[3], float sphereRadius) const;
};
