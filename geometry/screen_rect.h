#pragma once
// Which pixels of a view an oriented box, or another view's screen area, can touch: integer
// rectangles with inclusive bounds, widened by one pixel on every side. Main thread only.
#include "geometry/bounding_box.h"
#include "geometry/camera_view.h"
#include "gfx2d/surface.h"

#include <cstdint>

class CFrame3D;

// A box's rectangle and the box's nearest depth as the largest 1/z. Invalid: all zero.
struct BoxScreenRectDepth {
    CIntRect rect;
    float depth = 0.0f;
    uint8_t valid = 0;
};

// Screen bounds gathered in floats; empty, the minima are the largest float and the maxima its
// negative.
struct FloatScreenRect {
    float minX;
    float maxX;
    float minY;
    float maxY;

    FloatScreenRect();
    void Widen(float x, float y);
};

// The box is given in frame's coordinates. Invalid when no part of the box lies in front of the
// near plane or the box is wholly outside the view.
COptIntRect GetBoxScreenRect(CCameraView &view, CFrame3D *frame, const CBoundingBox &box);
// The same, with the box's largest 1/z (1/near when the box reaches the near plane).
BoxScreenRectDepth GetBoxScreenRectDepth(CCameraView &view, CFrame3D *frame, const CBoundingBox &box);
// Widens rect by the screen point where the view-space edge from a to b meets the near plane.
void ClipEdgeAtNear(const CCameraView &view, FloatScreenRect &rect, const Vec3 &a, const Vec3 &b);
// The part of target's screen that the rectangle on source's screen (taken far away, at 1/z =
// 0.0001) covers. All zero when none of it lies in front of target's near plane.
CIntRect ProjectViewRect(CCameraView &target, CCameraView &source, const CIntRect &rect);
// The part of p's viewport that q sees too, on p's screen.
COptIntRect ViewOverlapRect(CCameraView &p, CCameraView &q);
