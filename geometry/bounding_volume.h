#pragma once
// Bounding volumes: axis-aligned bounds of points, a box carried between frames, the bounds of a
// skinned mesh in a reference frame, and the oriented box fitted to a point set through the
// surface of its convex hull.
#include "geometry/bounding_box.h"
#include "geometry/vec3.h"

#include <span>

class CFrame3D;
class CMeshGeometry;
struct CBoneFrameList;

// Minimum corner, then maximum corner. The empty box runs from the largest finite float down to
// its negative, so that widening it by one point gives that point.
struct AxisBox {
    Vec3 minimum;
    Vec3 maximum;

    static AxisBox Empty();
    void Widen(const Vec3 &p);
};

// Three eigenvalues and the matrix of eigenvectors stored by rows: the eigenvector of value k is
// column k, (rows[0][k], rows[1][k], rows[2][k]).
struct EigenResult {
    float values[3] = {0.0f, 0.0f, 0.0f};
    Vec3 rows[3];

    Vec3 Column(int k) const;
};

AxisBox PointBounds(std::span<const Vec3> points);

// The box given in source's coordinates, as bounds in target's coordinates of its 8 corners.
// Refreshes both frames' world placements.
AxisBox TransformBox(CFrame3D *target, CFrame3D *source, const AxisBox &box);

// Bounds, aligned with the reference frame's axes, of a mesh bound to its skeleton: its positions
// are runs in bone space, one run per bone frame of the list, with the lengths in
// boneVertexCounts. Runs past the end of the positions are cut short.
CBoundingBox ComputeBoundingBox(CFrame3D *reference, CBoneFrameList &bones, const CMeshGeometry &mesh);

// The box along the principal axes of the hull surface's area-weighted covariance, holding every
// point. A point set whose hull has no area or cannot be built (its cavities outgrow the hull's
// limit) gets a box along the coordinate axes; an empty one a zero box at the origin.
CBoundingBox ComputeOrientedBox(std::span<const Vec3> points);

// Cyclic Jacobi rotations of a symmetric matrix (only the upper triangle is read), at most 50
// sweeps.
EigenResult JacobiEigen3(const float matrix[3][3]);
