#pragma once
// Writers of warps: face images (.tga) and depth maps (.zbf), one pair per cube face, and the
// warp as a whole from six rendered faces. Depth map files: the 36-byte header (the panorama's
// centre, an unused vector and integer, width, height) followed by width x height 32-bit float
// depth samples, row by row.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The depth map's bytes. Missing samples are written as 0.0; extra ones are dropped.
std::string BuildZbfFile(float x, float y, float z, uint32_t width, uint32_t height,
                         const std::vector<float> &samples = {});
bool WriteZbfFile(const std::string &path, float x, float y, float z, uint32_t width, uint32_t height,
                  const std::vector<float> &samples, std::string &error);

// An uncompressed true-colour face image of 0xRRGGBB pixels, rows from the top: 24 bits, or 16
// (r5g5b5, the channels' top bits); stored top row first, or bottom row first when asked.
std::string BuildFaceTga(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels, int bits,
                         bool bottomUp);

// One rendered face: its colours (0xRRGGBB) and its depth samples (1/z along the face's axis, 0
// where nothing is seen), both size x size, rows from the top.
struct WarpFace {
    std::vector<uint32_t> colours;
    std::vector<float> depths;
};

// A whole warp: centre, face size and the six faces in index order ("ft", "bk", "up", "dn", "lf",
// "rt").
struct WarpImage {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t size = 512;
    WarpFace faces[6];
};

// How the face files are stored: bits per pixel (24 or 16) and row order, per face.
struct WarpFaceOptions {
    int bits[6] = {24, 24, 24, 24, 24, 24};
    bool bottomUp[6] = {};
};

// Writes the twelve face files (name + suffix + ".tga" / ".zbf") into the folder (a host path,
// made when missing).
bool WriteWarpFaces(const std::string &folder, const std::string &warpName, const WarpImage &image,
                    const WarpFaceOptions &options, std::string &error);

// A warp of one flat colour per face at one depth (a sample of 1/distance), 512 x 512, 16-bit
// faces: the least a view can select.
WarpImage FlatWarpImage(float x, float y, float z, float distance = 100.0f, uint32_t size = 512);
bool WriteFlatWarp(const std::string &folder, const std::string &warpName, float x, float y, float z,
                   std::string &error);

// The twelve files of a plain warp into the folder (made when missing): six flat 16-bit face
// images and six depth maps at one depth, each size x size, centred at (x, y, z): enough for the
// engine to select the warp.
bool WriteWarpDepthMaps(const std::string &folder, const std::string &warpName, float x, float y, float z,
                        uint32_t size, std::string &error);

// The file names of a warp's faces: name + face suffix + extension, faces in index order.
std::vector<std::string> WarpFaceFileNames(const std::string &warpName, const std::string &extension);
std::vector<std::string> WarpDepthFileNames(const std::string &warpName);

} // namespace tools
