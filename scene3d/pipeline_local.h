#pragma once
// Helpers the pipeline's topic files share; not part of its public face.
#include "scene3d/geometry_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The faces a step may walk: the mesh's count, but never past its index triples.
inline uint32_t PipelineFaceCount(const CMeshGeometry &mesh) {
    return std::min<uint32_t>(mesh.faceCount, static_cast<uint32_t>(mesh.indices.Size() / 3));
}
// The vertices a step may read: the mesh's count, but never past its positions.
inline uint32_t PipelineVertexCount(const CMeshGeometry &mesh) {
    return std::min<uint32_t>(mesh.vertexCount, static_cast<uint32_t>(mesh.positions.Size()));
}
// Colour vertices with all their per-vertex arrays present.
inline uint32_t PipelineColourCount(const CMeshGeometry &mesh) {
    uint32_t n = mesh.renderVertexCount;
    n = std::min<uint32_t>(n, static_cast<uint32_t>(mesh.renderVertexPosition.Size()));
    n = std::min<uint32_t>(n, static_cast<uint32_t>(mesh.renderNormals.Size()));
    return n;
}

inline Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline bool IsFiniteVertex(const ViewSpaceVertex &v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// v times FastInvSqrt of its squared length: the zero vector stays zero.
Vec3 NormalizeFast(const Vec3 &v);
