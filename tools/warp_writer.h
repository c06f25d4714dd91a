#pragma once
// Writer of warp depth maps (.zbf): the 36-byte header (the panorama's centre, an unused vector
// and integer, width, height) followed by width x height 32-bit float depth samples, row by row.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The file's bytes. Missing samples are written as 0.0; extra ones are dropped.
std::string BuildZbfFile(float x, float y, float z, uint32_t width, uint32_t height,
                         const std::vector<float> &samples = {});
bool WriteZbfFile(const std::string &path, float x, float y, float z, uint32_t width, uint32_t height,
                  const std::vector<float> &samples, std::string &error);

// Writes the six depth maps of a warp into the folder (a host path, made when missing), each size x size with
// every sample at depth 0.0, centred at (x, y, z): enough for the engine to select the warp.
bool WriteWarpDepthMaps(const std::string &folder, const std::string &warpName, float x, float y, float z,
                        uint32_t size, std::string &error);

// The depth map names of a warp: name + face suffix + ".zbf", faces in index order ("ft", "bk",
// "up", "dn", "lf", "rt").
std::vector<std::string> WarpDepthFileNames(const std::string &warpName);

} // namespace tools
