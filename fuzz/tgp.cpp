// Packed pictures: the whole input is one .tgp file, read as the splash loader reads it.
#include "gfx2d/tgp.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CMipSurface surface;
    fuzz::Guarded([&] { ReadTgp(data, size, surface, "fuzz.tgp"); });
    return 0;
}
