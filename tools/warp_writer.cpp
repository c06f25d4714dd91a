/*
 * Builds the loose files of a warp in memory and writes them: for each of the six faces a TGA with
 * its colours and a .zbf with its depths behind a 36-byte header that repeats the warp's position.
 * The functions ending in Into fill a caller's string; the Build functions wrap them with a fresh
 * one, while WriteWarpFaces uses one buffer again and again. WriteFlatWarp and WriteWarpDepthMaps
 * take the same path with an image from FlatWarpImage.
 */
#include "tools/warp_writer.h"
#include "tools/file_out.h"

#include <cstring>
#include <filesystem>

namespace tools {

namespace {

// The position in this table is the face index of WarpImage. The pack command reads the files back
// through a table of the same order, so the two must stay alike.
const char *const kSuffixes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};

// Shifts put the lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03
// 02 01.
void PutU32(std::string &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(v >> (8 * i)));
}

void PutF32(std::string &bytes, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    PutU32(bytes, v);
}

// Layout: position at offset 0, three zero floats at 12, a zero word at 24, width at 28, height at
// 32, samples from 36. Pack relies on these offsets.
void BuildZbfInto(std::string &bytes, float x, float y, float z, uint32_t width, uint32_t height,
                  const std::vector<float> &samples) {
    bytes.clear();
    PutF32(bytes, x);
    PutF32(bytes, y);
    PutF32(bytes, z);
    for (int i = 0; i < 3; ++i)
        PutF32(bytes, 0.0f);
    PutU32(bytes, 0);
    PutU32(bytes, width);
    PutU32(bytes, height);
    const size_t count = static_cast<size_t>(width) * height;
    // The samples written in place, little-endian, a whole face at a time.
    const size_t start = bytes.size();
    // The pointer is taken after the resize, which may move the string's memory.
    bytes.resize(start + count * 4);
    char *out = bytes.data() + start;
    for (size_t i = 0; i < count; ++i, out += 4) {
        // Samples beyond the end of the vector are written as 0, the depth that stands for nothing
        // seen; surplus ones are ignored.
        const float f = i < samples.size() ? samples[i] : 0.0f;
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        const char le[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                            static_cast<char>(v >> 24)};
        std::memcpy(out, le, 4);
    }
}

// With bits 15 or 16 a pixel takes two bytes with 5 bits per channel, with 24 three bytes in the
// order blue, green, red. Missing pixels come out black.
void BuildFaceTgaInto(std::string &bytes, uint32_t width, uint32_t height,
                      const std::vector<uint32_t> &pixels, int bits, bool bottomUp) {
    // Resets the reused buffer to an 18-byte header of zeros, so every header field not set below
    // is 0.
    bytes.assign(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = static_cast<char>(width);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(bits);
    // Bit 0x20 of the descriptor says that the rows start at the top; it has to agree with the row
    // order chosen in the loop.
    bytes[17] = bottomUp ? 0 : 0x20;
    const int pixelBytes = (bits + 7) / 8;
    bytes.resize(18 + static_cast<size_t>(width) * height * (pixelBytes == 2 ? 2 : 3));
    char *out = bytes.data() + 18;
    for (uint32_t row = 0; row < height; ++row) {
        // The input rows run from the top, so a bottom-up file of height 512 starts with input row
        // 511.
        const uint32_t y = bottomUp ? height - 1 - row : row;
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            const uint32_t c = i < pixels.size() ? pixels[i] : 0;
            if (pixelBytes == 2) {
                // Keeps the top 5 bits of each channel: 0x204060 gives 4, 8 and 12, packed as
                // 0x110C.
                const uint32_t v = (c >> 19 & 0x1F) << 10 | (c >> 11 & 0x1F) << 5 | (c >> 3 & 0x1F);
                *out++ = static_cast<char>(v);
                *out++ = static_cast<char>(v >> 8);
            } else {
                *out++ = static_cast<char>(c);
                *out++ = static_cast<char>(c >> 8);
                *out++ = static_cast<char>(c >> 16);
            }
        }
    }
}

} // namespace

std::string BuildZbfFile(float x, float y, float z, uint32_t width, uint32_t height,
                         const std::vector<float> &samples) {
    std::string bytes;
    BuildZbfInto(bytes, x, y, z, width, height, samples);
    return bytes;
}

std::string BuildFaceTga(uint32_t width, uint32_t height, const std::vector<uint32_t> &pixels, int bits,
                         bool bottomUp) {
    std::string bytes;
    BuildFaceTgaInto(bytes, width, height, pixels, bits, bottomUp);
    return bytes;
}

bool WriteZbfFile(const std::string &path, float x, float y, float z, uint32_t width, uint32_t height,
                  const std::vector<float> &samples, std::string &error) {
    return WriteFileBytes(path, BuildZbfFile(x, y, z, width, height, samples), error);
}

// Stops at the first file that cannot be written and returns false with the error set; files
// written before it stay on disk.
bool WriteWarpFaces(const std::string &folder, const std::string &warpName, const WarpImage &image,
                    const WarpFaceOptions &options, std::string &error) {
    std::error_code ec;
    // The result in ec is not examined: if the folder cannot be made, the first write into it
    // reports the failure.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path base(folder);
    // Each file is built in the thread's own buffer: a warp's twelve files are 10 MB, and fresh
    // memory for each of them costs more in first touches than building the bytes.
    thread_local std::string bytes;
    for (int face = 0; face < 6; ++face) {
        const std::string stem = warpName + kSuffixes[face];
        BuildFaceTgaInto(bytes, image.size, image.size, image.faces[face].colours, options.bits[face],
                         options.bottomUp[face]);
        if (!WriteFileBytes((base / (stem + ".tga")).string(), bytes, error))
            return false;
        BuildZbfInto(bytes, image.x, image.y, image.z, image.size, image.size, image.faces[face].depths);
        if (!WriteFileBytes((base / (stem + ".zbf")).string(), bytes, error))
            return false;
    }
    return true;
}

// Every sample holds 1 / distance, so a distance of 100 gives 0.01; distance must not be 0. This
// is a constant depth over each face, not a constant distance from the centre.
WarpImage FlatWarpImage(float x, float y, float z, float distance, uint32_t size) {
    WarpImage image;
    image.size = size;
    image.x = x;
    image.y = y;
    image.z = z;
    const size_t count = static_cast<size_t>(image.size) * image.size;
    for (int face = 0; face < 6; ++face) {
        // Each face gets its own shade, from 0x204060 for face 0 to 0x7090B0 for face 5, so
        // mixed-up faces can be told apart. No channel overflows into the next.
        image.faces[face].colours.assign(count, 0x204060u + 0x101010u * static_cast<uint32_t>(face));
        image.faces[face].depths.assign(count, 1.0f / distance);
    }
    return image;
}

// Writes the colour files as well as the depth maps, at 16 bits per pixel and with the depth of
// distance 100.
bool WriteWarpDepthMaps(const std::string &folder, const std::string &warpName, float x, float y, float z,
                        uint32_t size, std::string &error) {
    WarpFaceOptions options;
    for (int &bits : options.bits)
        bits = 16;
    return WriteWarpFaces(folder, warpName, FlatWarpImage(x, y, z, 100.0f, size), options, error);
}

bool WriteFlatWarp(const std::string &folder, const std::string &warpName, float x, float y, float z,
                   std::string &error) {
    return WriteWarpDepthMaps(folder, warpName, x, y, z, 512, error);
}

// Bare names without a folder, in face index order.
std::vector<std::string> WarpFaceFileNames(const std::string &warpName, const std::string &extension) {
    std::vector<std::string> names;
    for (const char *suffix : kSuffixes)
        names.push_back(warpName + suffix + extension);
    return names;
}

std::vector<std::string> WarpDepthFileNames(const std::string &warpName) {
    return WarpFaceFileNames(warpName, ".zbf");
}

} // namespace tools
