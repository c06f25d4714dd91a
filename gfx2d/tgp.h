#pragma once
// Packed pictures (".tgp"): full-screen pictures as 16-bit r5g6b5 pixels packed with UnpackLz.
//
// Layout, little-endian: width (4 bytes), height (4), 32 bytes this reader does not use, the
// packed size (4, at offset 40), then the packed pixels from offset 44. Unpacked, they are
// width x height pixels, rows top to bottom without padding.
#include "gfx2d/surface.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kTgpPackedSizeOffset = 40;
constexpr size_t kTgpHeaderSize = 44;
// Larger pictures are refused as damaged: no screen of this engine comes near.
constexpr uint32_t kTgpMaxSide = 8192;

// Reads the picture from the file's bytes into `surface`, created width x height in r5g6b5.
// Throws Zarnex::CException naming the picture when the header, the packed size or the packed
// stream does not hold a whole picture; what the surface holds then is of no use.
void ReadTgp(const uint8_t *bytes, size_t size, CMipSurface &surface, const char *name);
