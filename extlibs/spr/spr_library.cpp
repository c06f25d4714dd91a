// The sprite library: draws and converts sprite sets handed over as the bytes of a ".spr" file
// after its magic. The layout of those bytes (all little-endian, offsets from the flags word):
//
//   0   flags       0x80: 16-bit frames stored "r5g5b5", to convert for 5-6-5 screens;
//                   0x8: 8-bit frames with a palette of 256 16-bit "r5g5b5" entries
//   4   data size   bytes from the flags word to the end of the set
//   8   frame count
//   12  key         the transparent value: a palette index (8-bit frames) or a pixel
//   16  palette     256 x 16 bits, only with flag 0x8
//   ..  frame table frame count x { offset (32), width (16), height (16), x offset (16 signed),
//                   y offset (16 signed) }: the frame's pixels at `offset`, rows top first
//
// tools/spr_writer.h writes it. Every call checks the set against its own data size before it
// reads a byte past the header; the caller guarantees that the data size is what it holds.
#include "extlibs/spr/spr_api.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kFlagConvert565 = 0x80;
constexpr uint32_t kFlagPalette16 = 0x8;
// Set by the library in the flags word once the palette has been converted for the screen.
constexpr uint32_t kFlagPaletteDone = 0x40000000;
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kPaletteBytes = 512;
constexpr uint32_t kFrameEntryBytes = 12;
constexpr int32_t kDefaultPosition = INT32_MIN;

// The screen as given at initialisation: 0 "r5g6b5", 1 "r5g5b5".
int gScreenMode = 0;
bool gReady = false;

uint32_t Read32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Read16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

struct Frame {
    const uint8_t *pixels;
    int32_t width, height, dx, dy;
};

// The set's header checked against its own size; false for anything out of place.
struct Set {
    uint8_t *data = nullptr;
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t frames = 0;
    uint32_t key = 0;
    uint32_t tableOffset = 0;
    bool eightBit = false;

    bool Open(uint8_t *bytes) {
        if (!bytes)
            return false;
        data = bytes;
        flags = Read32(data);
        size = Read32(data + 4);
        if (size < kHeaderBytes)
            return false;
        frames = Read32(data + 8);
        key = Read32(data + 12);
        eightBit = (flags & kFlagPalette16) != 0;
        tableOffset = kHeaderBytes + (eightBit ? kPaletteBytes : 0);
        if (tableOffset > size || frames > (size - tableOffset) / kFrameEntryBytes)
            return false;
        for (uint32_t i = 0; i < frames; ++i) {
            Frame frame;
            if (!GetFrame(i, frame))
                return false;
        }
        return true;
    }
    bool GetFrame(uint32_t index, Frame &frame) const {
        if (index >= frames)
            return false;
        const uint8_t *entry = data + tableOffset + index * kFrameEntryBytes;
        const uint32_t offset = Read32(entry);
        frame.width = Read16(entry + 4);
        frame.height = Read16(entry + 6);
        frame.dx = static_cast<int16_t>(Read16(entry + 8));
        frame.dy = static_cast<int16_t>(Read16(entry + 10));
        const uint64_t bytes = static_cast<uint64_t>(frame.width) * frame.height * (eightBit ? 1 : 2);
        // Pixels lie past the table: the conversions rewrite them in place, and must never
        // rewrite the header they were checked against.
        const uint64_t tableEnd = tableOffset + static_cast<uint64_t>(frames) * kFrameEntryBytes;
        if (offset < tableEnd || offset > size || bytes > size - offset)
            return false;
        frame.pixels = data + offset;
        return true;
    }
    uint16_t *Palette() const { return reinterpret_cast<uint16_t *>(data + kHeaderBytes); }
};

uint16_t To565(uint16_t v) {
    const uint16_t g = (v >> 5) & 31;
    return static_cast<uint16_t>((v & 0x7C00) << 1 | g << 6 | (g >> 4) << 5 | (v & 31));
}

// The frame's clipped area on the target: false when nothing of it shows.
bool Place(const Frame &frame, const SpriteTarget &target, int32_t x, int32_t y, int32_t area[4]) {
    if (x == kDefaultPosition)
        x = frame.dx;
    if (y == kDefaultPosition)
        y = frame.dy;
    const int64_t left = x, top = y;
    const int64_t right = left + frame.width - 1, bottom = top + frame.height - 1;
    const int64_t l = left > target.clipLeft ? left : target.clipLeft;
    const int64_t t = top > target.clipTop ? top : target.clipTop;
    const int64_t r = right < target.clipRight ? right : target.clipRight;
    const int64_t b = bottom < target.clipBottom ? bottom : target.clipBottom;
    if (frame.width == 0 || frame.height == 0 || l > r || t > b)
        return false;
    area[0] = static_cast<int32_t>(l);
    area[1] = static_cast<int32_t>(t);
    area[2] = static_cast<int32_t>(r);
    area[3] = static_cast<int32_t>(b);
    return true;
}

} // namespace

SPR_EXPORT int8_t SprDll_Init(const char *processor, const uint8_t *screen, int32_t) {
    // 16-bit screens only: "r5g6b5" (mode 0) or "r5g5b5" (mode 1); any other screen is answered
    // as a version this library does not support.
    if (!processor || !screen)
        return 8;
    const bool is565 = screen[0] == 0 && screen[2] == 5 && screen[4] == 6 && screen[6] == 5;
    const bool is555 = screen[0] == 1 && screen[2] == 5 && screen[4] == 5 && screen[6] == 5;
    if (!is565 && !is555)
        return 8;
    gScreenMode = screen[0];
    gReady = true;
    return 0;
}

SPR_EXPORT void SprDll_Free() {
    gReady = false;
}

SPR_EXPORT int32_t AFF_SPR(uint8_t *data, const SpriteTarget *target, int32_t x, int32_t y, int32_t index) {
    Set set;
    Frame frame;
    int32_t area[4];
    if (!gReady || !target || !target->pixels || !set.Open(data) || index < 0 ||
        !set.GetFrame(static_cast<uint32_t>(index), frame))
        return 0;
    if (!Place(frame, *target, x, y, area))
        return 1;
    const int32_t left = x == kDefaultPosition ? frame.dx : x;
    const int32_t top = y == kDefaultPosition ? frame.dy : y;
    for (int32_t row = area[1]; row <= area[3]; ++row) {
        uint16_t *out = static_cast<uint16_t *>(target->pixels) + static_cast<int64_t>(row) * target->pitch;
        const int64_t sourceRow = static_cast<int64_t>(row - top) * frame.width;
        for (int32_t column = area[0]; column <= area[2]; ++column) {
            const int64_t at = sourceRow + (column - left);
            if (set.eightBit) {
                const uint8_t index8 = frame.pixels[at];
                if (index8 != set.key)
                    out[column] = set.Palette()[index8];
            } else {
                const uint16_t value = Read16(frame.pixels + at * 2);
                if (value != set.key)
                    out[column] = value;
            }
        }
    }
    return 1;
}

SPR_EXPORT int32_t GET_SPRZ(uint8_t *data, const SpriteTarget *target, int32_t x, int32_t y, int32_t index,
                            int32_t area[4]) {
    Set set;
    Frame frame;
    if (!area || !target || !set.Open(data) || index < 0 ||
        !set.GetFrame(static_cast<uint32_t>(index), frame))
        return 0;
    if (!Place(frame, *target, x, y, area))
        area[0] = area[1] = area[2] = area[3] = 0;
    return 1;
}

SPR_EXPORT int32_t GET_SPRT(uint8_t *data, int32_t index, int32_t size[2]) {
    Set set;
    Frame frame;
    if (!size || !set.Open(data) || index < 0 || !set.GetFrame(static_cast<uint32_t>(index), frame))
        return 0;
    size[0] = frame.width;
    size[1] = frame.height;
    return 1;
}

// The frame count, or -1 for a set whose data does not hold together.
SPR_EXPORT int32_t GET_NBSPR(uint8_t *data) {
    Set set;
    if (!set.Open(data))
        return -1;
    return set.frames > INT32_MAX ? -1 : static_cast<int32_t>(set.frames);
}

SPR_EXPORT int32_t CONV_SPR32_64(uint8_t *data) {
    Set set;
    if (!set.Open(data) || set.eightBit)
        return 0;
    if (!(set.flags & kFlagConvert565) || gScreenMode != 0)
        return 1;
    // Open has checked every frame; a frame it did not find is still never written through.
    for (uint32_t i = 0; i < set.frames; ++i) {
        Frame frame;
        if (!set.GetFrame(i, frame))
            return 0;
        uint8_t *pixels = const_cast<uint8_t *>(frame.pixels);
        for (int64_t p = 0; p < static_cast<int64_t>(frame.width) * frame.height; ++p) {
            const uint16_t v = To565(Read16(pixels + p * 2));
            std::memcpy(pixels + p * 2, &v, 2);
        }
    }
    const uint32_t key = To565(static_cast<uint16_t>(set.key));
    const uint32_t flags = set.flags & ~kFlagConvert565;
    std::memcpy(data, &flags, 4);
    std::memcpy(data + 12, &key, 4);
    return 1;
}

SPR_EXPORT int32_t SPR_CONVPAL16(uint8_t *data) {
    Set set;
    if (!set.Open(data) || !set.eightBit)
        return 0;
    if ((set.flags & kFlagPaletteDone) || gScreenMode != 0)
        return 1;
    uint16_t *palette = set.Palette();
    for (int i = 0; i < 256; ++i) {
        const uint16_t v = To565(Read16(reinterpret_cast<uint8_t *>(palette + i)));
        std::memcpy(reinterpret_cast<uint8_t *>(palette + i), &v, 2);
    }
    const uint32_t flags = set.flags | kFlagPaletteDone;
    std::memcpy(data, &flags, 4);
    return 1;
}

// The sets this library reads carry no 32-bit palette: the call answers failure.
SPR_EXPORT int32_t SPR_CONVPAL32(uint8_t *) {
    return 0;
}

// Bound by the engine but never called: each answers failure.
SPR_EXPORT int32_t AFF_SPRZOOM() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPW() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPRTRS50() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPRTRS() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPRALPHA() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPRECL() {
    return 0;
}
SPR_EXPORT int32_t AFF_SPROMB() {
    return 0;
}
SPR_EXPORT int32_t GET_SPWZ() {
    return 0;
}
SPR_EXPORT int32_t MOD_SPROFF() {
    return 0;
}
SPR_EXPORT int32_t GET_SPROFF() {
    return 0;
}
SPR_EXPORT int32_t SPR_RESTOPAL() {
    return 0;
}
SPR_EXPORT int32_t SPR_SAVPAL() {
    return 0;
}
SPR_EXPORT int32_t SPR_OMBREPAL() {
    return 0;
}
SPR_EXPORT int32_t SPR_REPAL() {
    return 0;
}
SPR_EXPORT int32_t SPR_COLLISION() {
    return 0;
}
#ifndef SPR_WITHOUT_LAST_EXPORT
SPR_EXPORT int32_t SPW_COLLISION() {
    return 0;
}
#endif
