#pragma once
// The model build: a CMeshObject3D turned from one .db file into its own working data (textures,
// materials, compiled meshes, the mesh-node and bone frame trees and the per-part material
// records). The operations themselves are CMeshObject3D::BuildFromDb and CMeshObject3D::LoadModel
// (geometry/mesh_object.h). Main thread only.
#include "geometry/model_db.h"

#include <cstdint>

// What a model's meshes are compiled with: shading data and vertex marks.
constexpr uint32_t kModelMeshCompileBits = 0x12;

// A node that is not a skeleton bone (see IsSkeletonNode).
bool IsMeshNode(const DbNode &node);

// A material's opacity on the 0..127 scale of the renderers: (1 - transparency) x 127.5 truncated
// toward zero; a value beyond what 32 bits hold (or not a number) is held at the nearest end (0
// for not a number).
int32_t OpacityByte(float transparency);
