#pragma once
// Small collision models built in memory for the collision group and swept-sphere tests.
#include "geometry/model_db.h"

#include <string>

namespace collision_fixture {

// Two triangles (a, b, c) and (a, c, d); the front side is the one toward which
// (b - a) × (c - a) points.
inline DbMeshNode Quad(const std::string &name, const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d) {
    DbMeshNode mesh;
    mesh.name = name;
    mesh.vertices = {a, b, c, d};
    mesh.vertexCount = 4;
    mesh.faceCount = 2;
    mesh.cornerCount = 6;
    mesh.faceIndices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// A horizontal floor at height y from x0 to x1 (z from -20 to 20), facing -y (up: +y is down).
inline DbMeshNode Floor(const std::string &name, float x0, float x1, float y = 0.0f) {
    return Quad(name, Vec3(x0, y, -20), Vec3(x1, y, -20), Vec3(x1, y, 20), Vec3(x0, y, 20));
}

// A wall in the plane x = x, facing -x.
inline DbMeshNode Wall(const std::string &name, float x) {
    return Quad(name, Vec3(x, -20, -20), Vec3(x, -20, 20), Vec3(x, 20, 20), Vec3(x, 20, -20));
}

inline DbNode Node(const std::string &name, const std::string &mesh, const std::string &parent = "",
                   const Vec3 &position = Vec3(), float scale = 1.0f) {
    DbNode node;
    node.name = name;
    node.meshName = mesh;
    node.parentName = parent;
    node.position = position;
    node.scale = scale;
    return node;
}

inline void Add(CModelDbContent &model, const DbMeshNode &mesh) {
    model.meshes[mesh.name] = mesh;
}

inline void Add(CModelDbContent &model, const DbNode &node) {
    model.nodes[node.name] = node;
}

} // namespace collision_fixture
