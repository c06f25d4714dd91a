/*
 * Loads a packed bitmap with its dimensions and expands it on request into a buffer that the
 * caller owns. The packed bytes stay in place, so unpacking can be repeated; a failed load leaves
 * no payload, and unpacking then answers null.
 */
#include "world/shadow_map.h"

#include "framework/byte_reader.h"
#include "framework/datafile.h"
#include "framework/exceptions.h"
#include "gfx2d/lz.h"

void CPackedMap::Read(const char *path) {
    // Dropped first, so a failed read cannot leave the previous map's payload behind. Width,
    // height and header keep their old values in that case.
    payload.reset();
    payloadSize = 0;
    CDataFile file;
    if (!file.Open(path, DF_READ | DF_SHARE_DENY_WRITE, false))
        return;
    uint32_t size = 0;
    if (!file.GetSize(&size) || size <= kPackedMapHeaderSize)
        return;
    uint8_t fixed[kPackedMapHeaderSize];
    if (!file.Read(fixed, kPackedMapHeaderSize))
        return;
    const uint32_t count = size - kPackedMapHeaderSize;
    auto data = std::make_unique<uint8_t[]>(count);
    if (!file.Read(data.get(), count))
        return;
    CByteReader reader(fixed, sizeof fixed);
    width = reader.ReadU32("width");
    height = reader.ReadU32("height");
    reader.ReadBytes(header, sizeof header, "header block");
    payload = std::move(data);
    payloadSize = count;
}

uint64_t CPackedMap::UnpackedSize() const {
    // Widening before the product avoids 32-bit overflow: 65536 × 65536 would wrap to 0. A 10 × 10
    // map gives 12 bytes.
    return static_cast<uint64_t>(width) * height / 8;
}

std::unique_ptr<uint8_t[]> CPackedMap::Unpack() const {
    if (!payload)
        return nullptr;
    // A larger expected size than the packed bytes can give is refused before it is allocated.
    const uint64_t expected = UnpackedSize();
    if (expected > static_cast<uint64_t>(payloadSize) * kLzMaxUnpackRatio)
        return nullptr;
    const size_t capacity = static_cast<size_t>(expected);
    // Dimensions with fewer than 8 cells give a capacity of 0; one byte is allocated even then.
    auto bitmap = std::make_unique<uint8_t[]>(capacity ? capacity : 1);
    try {
        if (UnpackLz(payload.get(), payloadSize, bitmap.get(), capacity) != capacity)
            return nullptr;
    } catch (const Zarnex::CException &) {
        // Truncated, corrupt or too long: the module behaves as without a map.
        return nullptr;
    }
    return bitmap;
}
