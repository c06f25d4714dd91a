#include "geometry/convex_hull.h"

#include "framework/random.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>

namespace {

// Every point lies inside the first tetrahedron's sphere: its squared radius is the largest float.
constexpr double kFirstRadiusSquared = 3.4028234663852886e38;
constexpr uint32_t kHullSeed = 367;
constexpr double kJitterScale = 0.00001;

using Triple = std::array<uint32_t, 3>;

struct Tetrahedron {
    uint32_t v[4] = {0, 0, 0, 0};
    double centre[3] = {0.0, 0.0, 0.0};
    double radiusSquared = 0.0;
    bool live = false;
};

struct PointBox {
    double minimum[3] = {0.0, 0.0, 0.0};
    double size[3] = {0.0, 0.0, 0.0};
};

PointBox BoxOf(std::span<const HullPoint> points) {
    PointBox box;
    if (points.empty())
        return box;
    double hi[3];
    for (int c = 0; c < 3; ++c)
        box.minimum[c] = hi[c] = points[0].v[c];
    for (const HullPoint &p : points)
        for (int c = 0; c < 3; ++c) {
            box.minimum[c] = std::min(box.minimum[c], p.v[c]);
            hi[c] = std::max(hi[c], p.v[c]);
        }
    for (int c = 0; c < 3; ++c)
        box.size[c] = hi[c] - box.minimum[c];
    return box;
}

std::vector<HullPoint> ToDouble(std::span<const Vec3> points) {
    std::vector<HullPoint> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        out[i] = HullPoint{{points[i].x, points[i].y, points[i].z}};
    return out;
}

void Jitter(std::vector<HullPoint> &points, const PointBox &box) {
    const double epsilon = kJitterScale * std::max({box.size[0], box.size[1], box.size[2]});
    EngineSrand(kHullSeed);
    // A floating-point quotient: with an integer one the move would be the same for nearly every
    // coordinate and would break nothing.
    for (HullPoint &p : points)
        for (double &c : p.v)
            c += (0.5 - static_cast<double>(EngineRand()) / 32767.0) * epsilon;
}

// The sphere through a, b, c and p, from the three bisector planes of p with the others, solved
// by Cramer's rule relative to p. A flat tetrahedron gets a sphere that holds nothing.
void SetCircumsphere(Tetrahedron &t, const HullPoint &a, const HullPoint &b, const HullPoint &c,
                     const HullPoint &p) {
    double u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = a.v[k] - p.v[k];
        v[k] = b.v[k] - p.v[k];
        w[k] = c.v[k] - p.v[k];
    }
    const auto cross = [](const double x[3], const double y[3], double out[3]) {
        out[0] = x[1] * y[2] - x[2] * y[1];
        out[1] = x[2] * y[0] - x[0] * y[2];
        out[2] = x[0] * y[1] - x[1] * y[0];
    };
    const auto dot = [](const double x[3], const double y[3]) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    double vw[3], wu[3], uv[3];
    cross(v, w, vw);
    cross(w, u, wu);
    cross(u, v, uv);
    const double det = dot(u, vw);
    if (det == 0.0) {
        for (double &x : t.centre)
            x = 0.0;
        t.radiusSquared = -1.0;
        return;
    }
    const double uu = dot(u, u), vv = dot(v, v), ww = dot(w, w);
    const double scale = 0.5 / det;
    double y[3];
    for (int k = 0; k < 3; ++k) {
        y[k] = (uu * vw[k] + vv * wu[k] + ww * uv[k]) * scale;
        t.centre[k] = p.v[k] + y[k];
    }
    t.radiusSquared = dot(y, y);
}

double DistanceSquared(const double c[3], const HullPoint &p) {
    const double dx = p.v[0] - c[0], dy = p.v[1] - c[1], dz = p.v[2] - c[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

std::vector<HullPoint> JitterHullPoints(std::span<const Vec3> points) {
    std::vector<HullPoint> p = ToDouble(points);
    Jitter(p, BoxOf(p));
    return p;
}

std::vector<HullTriangle> ConvexHull3D(std::span<const Vec3> points, bool *failed) {
    if (failed)
        *failed = false;
    const uint32_t n = static_cast<uint32_t>(points.size());
    std::vector<HullPoint> p = ToDouble(points);
    const PointBox box = BoxOf(p);
    Jitter(p, box);

    // The enclosing corners n .. n + 3, placed from the box before the jitter.
    static constexpr double kCorner[4][3] = {{80, -10, -10}, {-10, 80, -10}, {-10, -10, 80}, {-10, -10, -10}};
    for (const auto &k : kCorner) {
        HullPoint corner;
        for (int c = 0; c < 3; ++c)
            corner.v[c] = box.minimum[c] + box.size[c] * k[c];
        p.push_back(corner);
    }

    // The slots grow as needed; freed slots are reused lowest first.
    std::vector<Tetrahedron> tets;
    tets.reserve(6 * static_cast<std::size_t>(n) + 36);
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freeSlots;
    Tetrahedron first;
    first.v[0] = n;
    first.v[1] = n + 1;
    first.v[2] = n + 2;
    first.v[3] = n + 3;
    first.radiusSquared = kFirstRadiusSquared;
    first.live = true;
    tets.push_back(first);

    std::vector<Triple> cavity;
    cavity.reserve(kHullCavityLimit);
    for (uint32_t i = 0; i < n; ++i) {
        const HullPoint &point = p[i];
        cavity.clear();
        for (std::size_t s = 0; s < tets.size(); ++s) {
            Tetrahedron &t = tets[s];
            if (!t.live || DistanceSquared(t.centre, point) > t.radiusSquared)
                continue;
            t.live = false;
            freeSlots.push(s);
            const uint32_t *v = t.v;
            const Triple faces[4] = {
                {v[0], v[1], v[2]}, {v[0], v[1], v[3]}, {v[0], v[2], v[3]}, {v[1], v[2], v[3]}};
            for (const Triple &face : faces) {
                // Vertices are always ordered (corners first, then points by number), so a face
                // shared by two removed tetrahedra arrives twice as the same triple: it is inside
                // the cavity.
                const auto found = std::find(cavity.begin(), cavity.end(), face);
                if (found != cavity.end()) {
                    cavity.erase(found);
                    continue;
                }
                if (cavity.size() == kHullCavityLimit) {
                    if (failed)
                        *failed = true;
                    return {};
                }
                cavity.push_back(face);
            }
        }
        for (const Triple &face : cavity) {
            // Only tetrahedra that keep an enclosing corner are built; the others lie inside the
            // hull and play no part in it.
            if (face[0] < n)
                continue;
            Tetrahedron t;
            t.v[0] = face[0];
            t.v[1] = face[1];
            t.v[2] = face[2];
            t.v[3] = i;
            t.live = true;
            SetCircumsphere(t, p[face[0]], p[face[1]], p[face[2]], point);
            if (freeSlots.empty()) {
                tets.push_back(t);
            } else {
                tets[freeSlots.top()] = t;
                freeSlots.pop();
            }
        }
    }

    std::vector<HullTriangle> hull;
    for (const Tetrahedron &t : tets)
        if (t.live && t.v[1] < n)
            hull.push_back(HullTriangle{{t.v[1], t.v[2], t.v[3]}});
    return hull;
}
