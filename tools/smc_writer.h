#pragma once
// Writer of packed shadow maps (.smc) and the LZ packer whose streams the engine's UnpackLz reads.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Packs the bytes into the engine's LZ stream, end mark included.
std::vector<uint8_t> PackLz(const uint8_t *data, size_t size);
inline std::vector<uint8_t> PackLz(const std::vector<uint8_t> &data) {
    return PackLz(data.data(), data.size());
}

// A map of width × height cells, all in shadow, with the listed cells lit. Cell (x, y) is bit
// (width·y + x) mod 8 of byte (width·y + x) / 8; the bitmap has width·height / 8 bytes (rounded
// down, so the last cells of a map whose size is not a multiple of 8 cannot be lit).
std::vector<uint8_t> ShadowBitmap(uint32_t width, uint32_t height,
                                  const std::vector<std::pair<uint32_t, uint32_t>> &litCells);

// The file's bytes: width, height, a 36-byte header block (zeros unless given) and the packed
// bitmap.
std::string BuildSmcFile(uint32_t width, uint32_t height, const std::vector<uint8_t> &bitmap,
                         const std::vector<uint8_t> &header = {});
bool WriteSmcFile(const std::string &path, uint32_t width, uint32_t height,
                  const std::vector<uint8_t> &bitmap, std::string &error);

} // namespace tools
