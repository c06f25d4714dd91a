#pragma once
// The packed shadow map of a decor module (.smc): a one-bit-per-cell top view of the module's
// ground, a set bit meaning lit. Kept packed while the module is loaded and unpacked while it is
// active. Main thread only.
#include <cstdint>
#include <memory>

// Size of the file's fixed part: width, height and the 36-byte header block.
constexpr uint32_t kPackedMapHeaderSize = 44;

class CPackedMap {
public:
    CPackedMap() = default;
    CPackedMap(const CPackedMap &) = delete;
    CPackedMap &operator=(const CPackedMap &) = delete;

    // Reads the file through the data roots. A file that cannot be opened, sized or read, or that
    // holds no more than its fixed part, leaves the map without payload (nothing is reported).
    void Read(const char *path);

    // The unpacked bitmap of UnpackedSize() bytes, owned by the caller; null when there is no
    // payload or it does not unpack to exactly that size.
    std::unique_ptr<uint8_t[]> Unpack() const;

    // floor(width × height / 8), in 64 bits.
    uint64_t UnpackedSize() const;
    bool HasPayload() const { return payload != nullptr; }

    uint8_t header[36] = {};
    std::unique_ptr<uint8_t[]> payload;
    uint32_t payloadSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
