#include "tools/warp_writer.h"
#include "tools/file_out.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools {

namespace {

void PutU32(std::string &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(v >> (8 * i)));
}

void PutF32(std::string &bytes, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    PutU32(bytes, v);
}

} // namespace

std::string BuildZbfFile(float x, float y, float z, uint32_t width, uint32_t height,
                         const std::vector<float> &samples) {
    std::string bytes;
    PutF32(bytes, x);
    PutF32(bytes, y);
    PutF32(bytes, z);
    for (int i = 0; i < 3; ++i)
        PutF32(bytes, 0.0f);
    PutU32(bytes, 0);
    PutU32(bytes, width);
    PutU32(bytes, height);
    const size_t count = static_cast<size_t>(width) * height;
    bytes.reserve(bytes.size() + count * 4);
    for (size_t i = 0; i < count; ++i)
        PutF32(bytes, i < samples.size() ? samples[i] : 0.0f);
    return bytes;
}

bool WriteZbfFile(const std::string &path, float x, float y, float z, uint32_t width, uint32_t height,
                  const std::vector<float> &samples, std::string &error) {
    return WriteFileBytes(path, BuildZbfFile(x, y, z, width, height, samples), error);
}

bool WriteWarpDepthMaps(const std::string &folder, const std::string &warpName, float x, float y, float z,
                        uint32_t size, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const std::string &name : WarpDepthFileNames(warpName))
        if (!WriteZbfFile((std::filesystem::path(folder) / name).string(), x, y, z, size, size, {}, error))
            return false;
    return true;
}

std::vector<std::string> WarpDepthFileNames(const std::string &warpName) {
    std::vector<std::string> names;
    for (const char *suffix : {"ft", "bk", "up", "dn", "lf", "rt"})
        names.push_back(warpName + suffix + ".zbf");
    return names;
}

} // namespace tools
