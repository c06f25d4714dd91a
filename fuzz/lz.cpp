// LZ unpack: the first four bytes give the room offered (held to 1 MiB), the rest is the packed
// stream. The output buffer is exactly that size, so any write past it shows.
#include "gfx2d/lz.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t capacity = 0;
    std::memcpy(&capacity, data, 4);
    capacity %= (1u << 20) + 1;
    std::unique_ptr<uint8_t[]> out(new uint8_t[capacity]);
    fuzz::Guarded([&] { UnpackLz(data + 4, size - 4, out.get(), capacity); });
    return 0;
}
