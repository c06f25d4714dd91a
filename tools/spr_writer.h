#pragma once
// Sprite sets (".spr"): the 8-byte magic, then the sprite data that the sprite library reads. The
// data's layout is ours (the library in extlibs/spr/ reads it), all little-endian, offsets from
// the flags word:
//
//   0   flags       0x80: 16-bit frames stored "r5g5b5", converted by the library for 5-6-5
//                   screens; 0x8: 8-bit frames with a palette of 256 16-bit "r5g5b5" entries
//   4   data size   bytes from the flags word to the end of the file (file size - 8)
//   8   frame count
//   12  key         the transparent value: a palette index (8-bit frames) or an "r5g5b5" pixel
//   16  palette     256 x 16 bits, only with flag 0x8
//   ..  frame table frame count x 12 bytes: offset of the pixels (32), width (16), height (16),
//                   x offset (16, signed), y offset (16, signed): where the frame goes when no
//                   position is given
//   ..  pixels      per frame, rows top first, width x height x (1 or 2) bytes
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct SprFrame {
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    std::vector<uint16_t> pixels; // width x height: "r5g5b5" values, or palette indices
};

struct SprSet {
    bool eightBit = false;
    std::vector<uint16_t> palette; // up to 256 "r5g5b5" entries, for 8-bit sets
    uint32_t key = 0;
    std::vector<SprFrame> frames;
    bool secondMagic = false; // "SPRZARN1" rather than "SPRZARN "
};

std::string SprBytes(const SprSet &set);

// Builds a set from pictures of 8-bit "a8r8g8b8" RGBA rows: pixels of alpha below 128 are
// transparent. 16-bit: the key is the first "r5g5b5" value (from 0x7C1F up) that no opaque pixel
// takes. 8-bit: index 0 is the key and the colours take indices from 1; false with `error` when the
// frames hold more than 255 colours.
struct SprPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb; // rows top first
};
bool BuildSprSet(const std::vector<SprPicture> &pictures, bool eightBit, SprSet &set, std::string &error);

} // namespace tools
