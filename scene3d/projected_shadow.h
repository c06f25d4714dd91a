#pragma once
// One entity's projected shadow: the entity drawn from the module's shadow light into a small
// depth map of its own, and the convex outline, on the scene's low-resolution shadow view, of the
// ground area its shadow can fall on. The scene renderer fills the shadow texture inside that
// outline with shadow spans that compare the light's depth with the scene's. Every entity embeds
// one; the scene renderer owns the cameras and the two shared surfaces. Main thread only.
#include "geometry/bounding_box.h"
#include "geometry/camera_view.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/matrix3.h"
#include "geometry/vec3.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "raster/soft_rasterizer.h"

#include <cstdint>
#include <vector>

class CCoverageMask;

class CProjectedShadow {
public:
    static constexpr int32_t kMapSize = 128;
    static constexpr int32_t kDefaultBias = 158;

    // The light depth map is made at once (128 x 128, "z16", one level); the ground plane faces
    // +z through the origin until the first PrepareShadow.
    CProjectedShadow();
    CProjectedShadow(const CProjectedShadow &) = delete;
    CProjectedShadow &operator=(const CProjectedShadow &) = delete;
    ~CProjectedShadow() = default;

    // Turns the light camera toward the box from where it stands and moves it back until the
    // box's sphere fills its field of view, then widens the focal scales so that the box's screen
    // rectangle reaches the map's edges on the side where it comes nearest. A scale is widened
    // only while the margin is under half the map, so a box seen as a point leaves it alone.
    void FitCamera();
    // Gathers the outline on the shadow-map view: the box's rectangle there when it is seen, else
    // the light camera's far corners brought down onto the ground plane; keeps their convex hull
    // and marks it in the mask. Fewer than 3 points, or points wholly off the shadow texture,
    // leave the outline empty.
    void BuildShadowOutline(CCoverageMask &mask);
    // Fills the outline on the shadow texture with the shadow colour where the light's depth map
    // says the scene point is hidden from the light. The caller has locked the shadow texture, the
    // shadow depth surface and the light depth map.
    void DrawOutline();

    // The light's depth from the shadow light, drawn by the scene renderer.
    CMipSurface lightDepthMap;
    // The scene's, not owned.
    CSurfaceDesc *shadowDepth = nullptr;
    CSurfaceDesc *shadowTexture = nullptr;
    CIntRect clipRect{0, 0, kMapSize - 1, kMapSize - 1};
    CCameraView *lightCamera = nullptr; // the scene's shadow-light camera, not owned
    CCameraView *mapCamera = nullptr;   // the scene's shadow-map view, not owned
    // Ground plane: points p with planeNormal . p = planeDistance receive the shadow.
    Vec3 planeNormal{0.0f, 0.0f, 1.0f};
    float planeDistance = 0.0f;
    // The box placed by frame (under the world frame).
    CFrame3D frame;
    CFrame3D spareFrame;
    CBoundingBox box;
    Vec3 spare[3];
    Matrix3 basis;
    // Pixels of the shadow-map view, in order around the hull.
    std::vector<CIntPoint> outline;
    int32_t bias = kDefaultBias;
    ColourARGB colour;
    CSoftRasterizer rasterizer;
    int32_t width = kMapSize;
};

// The angle of (x, y) in [0, 2 pi); -1 for the origin.
float ShadowPointAngle(float x, float y);
// Whether a comes before b around the pivot: smaller angle first, then nearer first.
bool CompareShadowPoints(const CIntPoint &a, const CIntPoint &b, const CIntPoint &pivot);
// Where p lies against the directed line a -> b: 0 to the left, 1 to the right (or a degenerate
// line), and for collinear points 2 (p behind a), 3 (p beyond b), 5 (p at a), 6 (p at b), 4 (p
// between a and b).
int32_t ShadowTurn(const CIntPoint &p, const CIntPoint &a, const CIntPoint &b);
// The convex hull of the points in order (turning left in the pixel axes), or none when fewer
// than 3 distinct points or all of them on one line.
std::vector<CIntPoint> ShadowOutlineHull(std::vector<CIntPoint> points);

// Publishes the shadow spans' inputs: the shadow-map view's pixel (x, y) at depth w is carried
// into the light view's pixels. The shared vertex cursor returns to the first vertex.
void SetShadowSpanProjection(CSoftRasterizer &rasterizer, uint32_t faceCode, CCameraView &mapView,
                             CCameraView &lightView);
