/*
 * Fits boxes around points, either along given axes or along directions found from the points
 * themselves. Aligned bounds start from an inverted box and are widened point by point. For an
 * oriented box, the convex hull's triangles are summed into a covariance matrix, JacobiEigen3
 * finds its principal axes, and the points are then measured along each of them. Apart from the
 * world placements that TransformBox refreshes, the results depend only on the arguments.
 */
#include "geometry/bounding_volume.h"

#include "geometry/convex_hull.h"
#include "geometry/frame.h"
#include "geometry/geo_vector_ops.h"
#include "geometry/quaternion.h"

#include <cmath>

using geo_detail::kFloatMax;

AxisBox AxisBox::Empty() {
    return AxisBox{Vec3(kFloatMax, kFloatMax, kFloatMax), Vec3(-kFloatMax, -kFloatMax, -kFloatMax)};
}

void AxisBox::Widen(const Vec3 &p) {
    // The two tests for a coordinate are independent, not else-if, because the first point put
    // into an empty box has to set both its minimum and its maximum.
    if (p.x < minimum.x)
        minimum.x = p.x;
    if (p.y < minimum.y)
        minimum.y = p.y;
    if (p.z < minimum.z)
        minimum.z = p.z;
    if (p.x > maximum.x)
        maximum.x = p.x;
    if (p.y > maximum.y)
        maximum.y = p.y;
    if (p.z > maximum.z)
        maximum.z = p.z;
}

Vec3 EigenResult::Column(int k) const {
    const auto at = [k](const Vec3 &row) { return k == 0 ? row.x : (k == 1 ? row.y : row.z); };
    return Vec3(at(rows[0]), at(rows[1]), at(rows[2]));
}

// Without points the result is still the inverted empty box, so a caller has to check for that
// before using it as a volume.
AxisBox PointBounds(std::span<const Vec3> points) {
    AxisBox box = AxisBox::Empty();
    for (const Vec3 &p : points)
        box.Widen(p);
    return box;
}

AxisBox TransformBox(CFrame3D *target, CFrame3D *source, const AxisBox &box) {
    // Both refreshes must come before the loop, which reads the world placements directly.
    source->UpdateWorld();
    target->UpdateWorld();
    AxisBox out = AxisBox::Empty();
    for (int corner = 0; corner < 8; ++corner) {
        // Each bit of the number picks one side: corner 5, binary 101, takes maximum x, minimum y
        // and maximum z.
        const Vec3 p((corner & 1) ? box.maximum.x : box.minimum.x,
                     (corner & 2) ? box.maximum.y : box.minimum.y,
                     (corner & 4) ? box.maximum.z : box.minimum.z);
        const Vec3 w =
            source->worldPosition + Quaternion::Rotate(source->worldOrientation, p * source->worldScale);
        // Undoes the target's placement in the reverse order: translation, rotation, then scale.
        // All eight corners are needed, because after a rotation any of them can be the extreme
        // one.
        out.Widen(Vec3::DivideBy(target->worldScale, Quaternion::RotateInverse(target->worldOrientation,
                                                                               w - target->worldPosition)));
    }
    return out;
}

namespace {

float Component(const Vec3 &v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

} // namespace

CBoundingBox ComputeOrientedBox(std::span<const Vec3> points) {
    if (points.empty()) {
        CBoundingBox zero;
        zero.axes[0] = Vec3(1.0f, 0.0f, 0.0f);
        zero.axes[1] = Vec3(0.0f, 1.0f, 0.0f);
        zero.axes[2] = Vec3(0.0f, 0.0f, 1.0f);
        return zero;
    }
    const std::vector<HullTriangle> hull = ConvexHull3D(points);

    // The corners are pointers into the caller's points, which stay in place for the whole call.
    struct Weighted {
        float w;
        Vec3 m;
        const Vec3 *corner[3];
    };
    std::vector<Weighted> triangles;
    triangles.reserve(hull.size());
    float area = 0.0f;
    Vec3 mean;
    for (const HullTriangle &t : hull) {
        const Vec3 &p = points[t.index[0]];
        const Vec3 &q = points[t.index[1]];
        const Vec3 &r = points[t.index[2]];
        // Half the length of the cross product is the triangle's area: corners (0,0,0), (2,0,0)
        // and (0,2,0) give 4 * 0.5 = 2.
        const float w = geo_detail::Length(geo_detail::Cross(p - r, p - q)) * 0.5f;
        const Vec3 m = (p + q + r) * 0.33333334f;
        triangles.push_back(Weighted{w, m, {&p, &q, &r}});
        area += w;
        mean = mean + m * w;
    }
    // A hull without area (none found, or flat) leaves the covariance zero: the box then follows
    // the coordinate axes.
    mean = area > 0.0f ? mean * (1.0f / area) : Vec3();

    float c[3][3];
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
            float sum = 0.0f;
            for (const Weighted &t : triangles) {
                const float mk = Component(t.m, k), ml = Component(t.m, l);
                // This is the exact integral of a product of coordinates over a triangle: area /
                // 12 * (9 * mk * ml + the corner products). For the triangle with area 2 above and
                // x in both places, it is 2 / 12 * (4 + 4), about 1.33.
                float s = 9.0f * mk * ml;
                for (const Vec3 *corner : t.corner)
                    s += Component(*corner, k) * Component(*corner, l);
                sum += t.w * s * 0.083333336f;
            }
            // Moves the sum to the surface's mean. It is not divided by the area, which scales the
            // eigenvalues but leaves the axes as they are.
            c[k][l] = sum - Component(mean, k) * Component(mean, l) * area;
        }

    const EigenResult eigen = JacobiEigen3(c);
    CBoundingBox box;
    for (int a = 0; a < 3; ++a) {
        const Vec3 u = eigen.Column(a).Normalized();
        float lo = kFloatMax, hi = -kFloatMax;
        // Measures the input points themselves, not the hull, so the box encloses them even when
        // no hull was found.
        for (const Vec3 &p : points) {
            const float x = Vec3::Dot(p, u);
            if (x < lo)
                lo = x;
            if (x > hi)
                hi = x;
        }
        box.axes[a] = u;
        box.extents[a] = (hi - lo) * 0.5f;
        // With lo = 1 and hi = 5 the half extent is 2 and the midpoint 3. Adding up the midpoints
        // along the axes gives the centre only because the axes are perpendicular unit vectors.
        box.centre = box.centre + u * ((lo + hi) * 0.5f);
    }
    box.radius = geo_detail::Length(Vec3(box.extents[0], box.extents[1], box.extents[2]));
    return box;
}

EigenResult JacobiEigen3(const float matrix[3][3]) {
    constexpr int n = 3;
    float a[n][n];
    float v[n][n];
    float d[n], b[n], z[n];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a[i][j] = matrix[i][j];
            v[i][j] = i == j ? 1.0f : 0.0f;
        }
        // d holds the current diagonal, b the diagonal at the start of the sweep, and z the
        // changes gathered during it. v starts as the identity and collects the rotations.
        b[i] = d[i] = a[i][i];
        z[i] = 0.0f;
    }
    const auto rotate = [](float m[n][n], int i, int j, int k, int l, float s, float tau) {
        // Both entries are read before either is written, since each new value depends on both old
        // ones.
        const float g = m[i][j];
        const float h = m[k][l];
        m[i][j] = g - s * (h + g * tau);
        m[k][l] = h + s * (g - h * tau);
    };

    for (int sweep = 1; sweep <= 50; ++sweep) {
        float sum = 0.0f;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                sum += std::fabs(a[p][q]);
        if (sum == 0.0f)
            break;
        // The first three sweeps rotate only the larger entries: a sum of 9 gives a threshold of
        // 0.2. Later sweeps take any entry that is not zero.
        const float threshold = sweep < 4 ? 0.2f * sum / (n * n) : 0.0f;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const float g = 100.0f * std::fabs(a[p][q]);
                // Late in the process, an entry too small to alter either diagonal value in float
                // precision, even a hundredfold, is cleared without a rotation.
                if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    a[p][q] = 0.0f;
                    continue;
                }
                if (!(std::fabs(a[p][q]) > threshold))
                    continue;
                float h = d[q] - d[p];
                float t;
                // When h dwarfs the entry, t is taken as a / h, which avoids squaring a huge
                // theta.
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const float theta = 0.5f * h / a[p][q];
                    // Takes the smaller root, so the rotation is at most 45 degrees. Equal
                    // diagonal values give theta = 0 and t = 1.
                    t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                    if (theta < 0.0f)
                        t = -t;
                }
                const float c = 1.0f / std::sqrt(1.0f + t * t);
                const float s = t * c;
                const float tau = s / (1.0f + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                a[p][q] = 0.0f;
                // The three loops keep the row index below the column index, so only the upper
                // triangle is touched. With n = 3, just one of them runs for a given pair, and
                // only once.
                for (int j = 0; j < p; ++j)
                    rotate(a, j, p, j, q, s, tau);
                for (int j = p + 1; j < q; ++j)
                    rotate(a, p, j, j, q, s, tau);
                for (int j = q + 1; j < n; ++j)
                    rotate(a, p, j, q, j, s, tau);
                for (int j = 0; j < n; ++j)
                    rotate(v, j, p, j, q, s, tau);
            }
        }
        // Rebuilding the diagonal from the sweep's starting values and summed changes keeps
        // rounding errors from piling up.
        for (int p = 0; p < n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0f;
        }
    }

    EigenResult out;
    for (int i = 0; i < n; ++i) {
        // The values are not sorted; value i belongs to column i of the rows.
        out.values[i] = d[i];
        out.rows[i] = Vec3(v[i][0], v[i][1], v[i][2]);
    }
    return out;
}
