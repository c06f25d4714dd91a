#pragma once
// Warps rendered from a decor model by casting rays at the model's triangles: a flat
// colour per mesh (or per face, for painted meshes) under a world checker (64 units a cell unless
// told otherwise), lit by the model's first lamp and, where it has a shadow light, by a sun along
// that light whose shadows the steep faces cast; a sky gradient where nothing is hit. The demo installation's warps are made
// this way.
#include "geometry/model_db.h"
#include "geometry/vec3.h"
#include "tools/warp_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The world direction through pixel (x, y) (pixel centres at + 0.5) of cube face 0..5 (+z, -z,
// -y, +y, -x, +x), as the face cameras see it: 90 degrees across, its component along the face's
// axis 1, so that a hit at parameter t lies at depth t along that axis.
Vec3 WarpPixelDirection(int face, double x, double y, uint32_t size);

// Renders the model seen from the centre: colours, and depth samples 1/t (0 where nothing is hit).
WarpImage RenderModelWarp(const CModelDbContent &model, const Vec3 &centre, uint32_t size = 512,
                          float checkerCell = 64.0f);

// RenderModelWarp of the model file (a host path), read instead where the environment variable
// TBO_WARP_CACHE names a folder that keeps rendered warps; processes that want the same warp at once
// wait for the one casting it. The picture is the calling thread's own and stays valid until its
// next call.
const WarpImage &CachedModelWarp(const std::string &modelPath, const CModelDbContent &model, const Vec3 &centre,
                                 uint32_t size = 512, float checkerCell = 64.0f);

// The shadow map of a decor module (width x height cells over its main collision mesh, a set bit
// lit, as the engine reads it): a cell is lit where the sun of the warps reaches the floor, so that
// characters cast their shadows where the warps show the ground in sunlight. The sun is the
// reverse of the model's shadow light "ombre"; without one every cell is lit.
std::vector<uint8_t> SunlitFloorBitmap(const CModelDbContent &model, uint32_t width, uint32_t height);

// Reads a .db model (a host path); false with the reason in error.
bool ReadModelFile(const std::string &path, CModelDbContent &model, std::string &error);
// The position of the model's camera of that name; false when it has none.
bool FindModelCamera(const CModelDbContent &model, const std::string &name, Vec3 &position);

// The demo's warps, rendered from the models in the modules folder: "hall01" (hall.db, camera
// C01) as face files, 24-bit, three of them stored bottom row first; "hall02" (camera C02) packed,
// three faces of block-coded depth and three of grid depth, with a chunk of an unknown tag whose
// size is not a multiple of 4; "cour01" (cour.db, camera C01) as 16-bit face files.
bool WriteDemoWarps(const std::string &warpsFolder, const std::string &modulesFolder, std::string &error);

} // namespace tools
