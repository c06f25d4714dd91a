// Decor module shadow map (.smc): read through the data roots and unpacked, the bitmap read
// through its whole size.
#include "fuzz/fuzz_support.h"
#include "world/shadow_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Modules/hall.smc", data, size);
    fuzz::Guarded([&] {
        CPackedMap map;
        map.Read("Modules\\hall.smc");
        std::unique_ptr<uint8_t[]> bits = map.Unpack();
        if (!bits)
            return;
        unsigned sum = 0;
        for (uint64_t i = 0; i < map.UnpackedSize(); ++i)
            sum += bits[i];
        (void)sum;
    });
    return 0;
}
