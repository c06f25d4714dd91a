#pragma once
// Small meshes and views for the geometry pipeline tests, built at test time: one colour vertex
// per vertex (its normal given or the vertex direction), one material group, and face planes whose
// normal is (p1 - p0) x (p2 - p0), the normal the pipeline's view-space test computes.
#include "geometry/camera_view.h"
#include "geometry/mesh_geometry.h"
#include "scene3d/geometry_pipeline.h"

#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace pipeline_test {

inline Vec3 CrossOf(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Faces given as corner triples; `normals` (one per vertex) default to the unit vertex direction.
inline CMeshGeometry MakeMesh(const std::vector<Vec3> &positions,
                              const std::vector<std::array<uint16_t, 3>> &faces,
                              std::vector<Vec3> normals = {}) {
    CMeshGeometry m;
    m.vertexCount = static_cast<uint32_t>(positions.size());
    m.faceCount = static_cast<uint32_t>(faces.size());
    m.cornerCount = 3 * m.faceCount;
    for (const Vec3 &p : positions)
        m.positions.PushBack(p);
    m.positions.PushBack(Vec3());
    Vec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const Vec3 &p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || std::fabs(p.x) > 1e20f ||
            std::fabs(p.y) > 1e20f || std::fabs(p.z) > 1e20f)
            continue;
        lo = Vec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    m.box.centre = (lo + hi) * 0.5f;
    m.box.axes[0] = Vec3(1, 0, 0);
    m.box.axes[1] = Vec3(0, 1, 0);
    m.box.axes[2] = Vec3(0, 0, 1);
    const Vec3 half = (hi - lo) * 0.5f;
    m.box.extents[0] = half.x;
    m.box.extents[1] = half.y;
    m.box.extents[2] = half.z;
    m.box.radius = std::sqrt(half.LengthSquared());
    for (const auto &f : faces) {
        for (uint16_t i : f) {
            m.indices.PushBack(i);
            m.cornerRenderVertex.PushBack(i);
            m.cornerNormalIndex.PushBack(i);
        }
        const Vec3 &p0 = positions[f[0]];
        Vec3 n = CrossOf(positions[f[1]] - p0, positions[f[2]] - p0);
        const float len = std::sqrt(n.LengthSquared());
        if (len > 0.0f)
            n = n * (1.0f / len);
        m.facePlanes.PushBack(DbPlane{n, Vec3::Dot(n, p0)});
    }
    m.indices.PushBack(kMeshIndexTerminator);
    m.cornerNormalIndex.PushBack(kMeshIndexTerminator);
    DbPlane sentinel;
    sentinel.normal = Vec3(std::bit_cast<float>(kMeshTerminatorBits), 0, 1);
    m.facePlanes.PushBack(sentinel);
    m.renderVertexCount = m.vertexCount;
    m.renderNormalCount = m.vertexCount;
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        m.renderVertexPosition.PushBack(static_cast<uint16_t>(i));
        m.renderVertexNormal.PushBack(static_cast<uint16_t>(i));
        Vec3 n = i < normals.size() ? normals[i] : positions[i];
        const float len = std::sqrt(n.LengthSquared());
        if (i >= normals.size() && len > 0.0f && std::isfinite(len))
            n = n * (1.0f / len);
        RenderNormal rn;
        rn.x = n.x;
        rn.y = n.y;
        rn.z = n.z;
        m.renderNormals.PushBack(rn);
    }
    m.materialGroupCount = 1;
    m.materialFaceCounts.PushBack(static_cast<uint16_t>(m.faceCount));
    m.materialRenderCounts.PushBack(static_cast<uint16_t>(m.renderVertexCount));
    return m;
}

// A cube of side 2 centred on the origin, every face turned outward.
inline CMeshGeometry MakeCube() {
    std::vector<Vec3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(Vec3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f));
    // Each quad split into two triangles, turned so that their normals point outward.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::array<uint16_t, 3>> faces;
    for (const auto &q : quads) {
        std::array<uint16_t, 3> t0{uint16_t(q[0]), uint16_t(q[1]), uint16_t(q[2])};
        std::array<uint16_t, 3> t1{uint16_t(q[0]), uint16_t(q[2]), uint16_t(q[3])};
        for (auto *t : {&t0, &t1}) {
            const Vec3 n = CrossOf(p[(*t)[1]] - p[(*t)[0]], p[(*t)[2]] - p[(*t)[0]]);
            // Outward: the normal points away from the centre.
            if (Vec3::Dot(n, p[(*t)[0]]) < 0.0f)
                std::swap((*t)[1], (*t)[2]);
            faces.push_back(*t);
        }
    }
    return MakeMesh(p, faces);
}

// Perspective view: fx = fy = 400, centre (400, 300), near 1, far 1000, 800 x 600 viewport,
// camera at the origin looking along +z.
inline void SetUpView(CCameraView &view, int32_t kind = kProjectionPerspective) {
    view.projectionKind = kind;
    view.SetViewportRect(0, 599, 799, 0);
    view.SetCentre(400.0f, 300.0f);
    view.SetFocalScales(400.0f, 400.0f);
    view.SetNear(1.0f);
    view.SetFar(1000.0f);
    view.UpdateFrustum();
    view.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    view.frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());
}

// Orders a triangle's corners so that its face is turned toward the origin.
inline std::array<uint16_t, 3> FacingOrigin(const std::vector<Vec3> &p, std::array<uint16_t, 3> t) {
    const Vec3 n = CrossOf(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]);
    if (!(Vec3::Dot(n, p[t[0]]) < 0.0f))
        std::swap(t[1], t[2]);
    return t;
}

} // namespace pipeline_test
