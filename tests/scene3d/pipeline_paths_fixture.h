#pragma once
// Meshes, poses and snapshots for comparing the processor forms of the pipeline with its portable
// form: the packed blocks the rigid SSE form reads, built as the mesh compile builds them.
#include "framework/clock.h"
#include "pipeline_test_mesh.h"
#include "scene3d/geometry_pipeline.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace pipeline_paths_test {

using namespace pipeline_test;

// Blocks of four: lanes past the last vertex repeat it, an odd block count gets one block of
// vertex 0, and the plane lanes past the last face sit at the largest distance.
inline void AddBlocks(CMeshGeometry &m) {
    const uint32_t v = m.vertexCount, f = m.faceCount;
    const uint32_t data = (v + 3) / 4;
    m.positionBlocks.AssignZero(data + (data & 1) + 1);
    for (uint32_t j = 0; j < data + (data & 1); ++j)
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t i = j < data ? std::min(4 * j + lane, v - 1) : 0;
            m.positionBlocks[j].x[lane] = m.positions[i].x;
            m.positionBlocks[j].y[lane] = m.positions[i].y;
            m.positionBlocks[j].z[lane] = m.positions[i].z;
        }
    // Lane 0 only, as the model build marks the end.
    std::memset(&m.positionBlocks[data + (data & 1)].x[0], 0xFF, sizeof(float));
    const uint32_t groups = (f + 3) / 4;
    m.planeBlocks.AssignZero(groups + 1);
    for (uint32_t j = 0; j < groups; ++j)
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const uint32_t i = std::min(4 * j + lane, f - 1);
            const DbPlane &p = m.facePlanes[i];
            m.planeBlocks[j].nx[lane] = p.normal.x;
            m.planeBlocks[j].ny[lane] = p.normal.y;
            m.planeBlocks[j].nz[lane] = p.normal.z;
            m.planeBlocks[j].d[lane] = 4 * j + lane < f ? p.distance : FLT_MAX;
        }
    std::memset(&m.planeBlocks[groups].nx[0], 0xFF, sizeof(float));
}

inline CMeshGeometry WithBlocks(CMeshGeometry m) {
    AddBlocks(m);
    return m;
}

// A unit sphere of `rings` x `segments` vertices, faces turned outward.
inline CMeshGeometry MakeSphere(int rings, int segments) {
    std::vector<Vec3> p;
    for (int r = 0; r < rings; ++r) {
        const float theta = 3.14159265f * (float(r) + 0.5f) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float phi = 6.2831853f * float(s) / float(segments);
            p.push_back(
                Vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    std::vector<std::array<uint16_t, 3>> faces;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint16_t a = uint16_t(r * segments + s), b = uint16_t(r * segments + (s + 1) % segments);
            const uint16_t c = uint16_t(a + segments), d = uint16_t(b + segments);
            for (std::array<uint16_t, 3> t :
                 {std::array<uint16_t, 3>{a, b, c}, std::array<uint16_t, 3>{b, d, c}}) {
                const Vec3 n = CrossOf(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]);
                if (Vec3::Dot(n, p[t[0]]) < 0.0f)
                    std::swap(t[1], t[2]);
                faces.push_back(t);
            }
        }
    return WithBlocks(MakeMesh(p, faces));
}

// Five vertices and three faces: neither a multiple of 8 vertices nor of 4 faces.
inline CMeshGeometry MakeFive() {
    std::vector<Vec3> p = {{-1, -1, 0}, {1, -1, 0.5f}, {1, 1, -0.5f}, {-1, 1, 0.25f}, {0, 0, 1}};
    return WithBlocks(MakeMesh(p, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}}));
}

// A strip of eight vertices in runs of 3, 0 and 5 over three frames.
inline CMeshGeometry MakeStrip() {
    std::vector<Vec3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(Vec3(float(i / 2) - 1.5f, (i & 1) ? 0.5f : -0.5f, 0.0f));
    std::vector<std::array<uint16_t, 3>> faces;
    for (uint16_t i = 0; i + 2 < 8; ++i)
        faces.push_back((i & 1) ? std::array<uint16_t, 3>{i, uint16_t(i + 2), uint16_t(i + 1)}
                                : std::array<uint16_t, 3>{i, uint16_t(i + 1), uint16_t(i + 2)});
    CMeshGeometry m = MakeMesh(p, faces);
    for (uint16_t n : {3, 0, 5})
        m.boneVertexCounts.PushBack(n);
    return m;
}

struct Pose {
    Vec3 position;
    Quaternion orientation;
    float scale = 1.0f;
};

// Seeded placements in front of the camera, some crossing the near plane or a side of the view.
inline std::vector<Pose> MakePoses(int count, uint32_t seed, float nearestZ = 0.6f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> side(-7.0f, 7.0f), depth(nearestZ, 30.0f), unit(-1.0f, 1.0f),
        angle(0.0f, 6.2831853f), scale(0.5f, 2.0f);
    std::vector<Pose> poses;
    for (int i = 0; i < count; ++i) {
        Pose p;
        p.position = Vec3(side(rng), side(rng), depth(rng));
        Vec3 axis(unit(rng), unit(rng), unit(rng));
        if (axis.LengthSquared() < 1e-3f)
            axis = Vec3(0, 1, 0);
        p.orientation =
            Quaternion::FromAxisAngle(axis * (1.0f / std::sqrt(axis.LengthSquared())), angle(rng));
        p.scale = scale(rng);
        poses.push_back(p);
    }
    return poses;
}

inline void Place(CFrame3D &frame, const Pose &pose) {
    frame.SetPosition(CFrame3D::WorldFrame(), pose.position);
    frame.SetOrientation(CFrame3D::WorldFrame(), pose.orientation);
    frame.SetScale(CFrame3D::WorldFrame(), pose.scale);
}

// What one transform call leaves behind.
struct Snapshot {
    std::vector<uint8_t> vertexCodes, faceCodes;
    std::vector<ViewSpaceVertex> view;
    std::vector<ProjectedVertex> projected;
    std::vector<FaceNormal> normals;
    uint32_t clipAnd = 0, clipOr = 0;
    Vec3 eye;
};

inline Snapshot Take(const CGeometryPipeline &pipe, const CMeshGeometry &mesh, const uint8_t *faceCodes) {
    Snapshot s;
    s.vertexCodes.assign(pipe.vertexCodes.Data(), pipe.vertexCodes.Data() + mesh.vertexCount);
    s.faceCodes.assign(faceCodes, faceCodes + mesh.faceCount);
    s.view.assign(pipe.viewVertices.Data(), pipe.viewVertices.Data() + mesh.vertexCount);
    s.projected.assign(pipe.projectedVertices.Data(), pipe.projectedVertices.Data() + mesh.vertexCount);
    s.normals.assign(pipe.faceNormals.Data(), pipe.faceNormals.Data() + mesh.faceCount);
    s.clipAnd = pipe.clipAnd;
    s.clipOr = pipe.clipOr;
    s.eye = pipe.eye;
    return s;
}

} // namespace pipeline_paths_test
