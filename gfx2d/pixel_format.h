#pragma once
// Pixel layouts: the value type every surface, texture, depth buffer and image uses to describe
// its pixels, the table of known layouts by number, and single-value conversions between them.
#include "geometry/colour.h"

#include <cstdint>
#include <string>

// Kind bits of CPixelFormat::flags.
enum : uint32_t {
    kPixelRgb = 0x1,
    kPixelYuv = 0x2,
    kPixelAlpha = 0x4,
    kPixelDepth = 0x8,
    kPixelCompressed = 0x10,
    kPixelFourCC = 0x20,
    kPixelPaletted = 0x40,
    kPixelIntensity = 0x80,
    kPixelLuminance = 0x100,
    kPixelStencil = 0x200,
    kPixelBump = 0x400,
    kPixelInteger = 0x800,
};

// Seven 32-bit words, copied and compared as a whole. For stencil formats the red mask holds the
// stencil bits, for luminance formats the blue mask the luminance bits, for depth formats the
// alpha mask the depth bits.
class CPixelFormat {
public:
    CPixelFormat() = default;
    // The bit count comes first here although the flags are the first field.
    CPixelFormat(uint32_t bits, uint32_t flags, uint32_t fourCC, uint32_t red, uint32_t green, uint32_t blue,
                 uint32_t alpha)
        : flags(flags), bitCount(bits), fourCC(fourCC), redMask(red), greenMask(green), blueMask(blue),
          alphaMask(alpha) {}

    // Copies the row of PixelFormatTable with that code; an unknown code changes nothing.
    CPixelFormat &SetFromCode(uint32_t code);
    // The format of the table row with that code; all zero for an unknown code.
    static CPixelFormat FromCode(uint32_t code) {
        CPixelFormat format;
        format.SetFromCode(code);
        return format;
    }
    // The code of the table row equal in all seven fields, 128 ("unknown") when none is.
    uint32_t GetCode() const;
    // The row's name when one matches, else a text built from the flag words and the fields.
    std::string Describe() const;

    bool operator==(const CPixelFormat &other) const = default;

    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t fourCC = 0; // first character in the lowest byte
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};

struct PixelFormatRow {
    uint32_t code;
    const char *name;
    CPixelFormat format;
};

// The 47 known formats, codes 128 to 181 (143-147, 156 and 157 do not exist).
extern const PixelFormatRow PixelFormatTable[47];

// The display surface's format: zero until the display opens, then a copy of its format.
extern CPixelFormat ScreenPixelFormat;

// Number of contiguous one bits from the lowest set bit; 0 for 0.
uint32_t CountMaskBits(uint32_t mask);
// Position of the lowest set bit; 0 for 0.
uint32_t MaskShift(uint32_t mask);

// Shifts right by a positive amount, left by a negative one.
uint32_t ShiftSigned(uint32_t value, int32_t amount);

// The shift that moves a channel from source mask to destination mask: the top bits of the
// source land on the top bits of the destination (narrowing truncates, widening fills zeros).
int32_t ChannelShift(uint32_t sourceMask, uint32_t destinationMask);
// The channel of `value` under sourceMask moved into destinationMask; 0 when either mask is 0.
inline uint32_t MoveChannel(uint32_t value, uint32_t sourceMask, uint32_t destinationMask, int32_t shift) {
    return ShiftSigned(value & sourceMask, shift) & destinationMask;
}

// A colour as a pixel value of the format. Paletted formats take the value as the index itself;
// formats without the rgb flag give 0; alpha is dropped.
uint32_t ColourToPixel(const CPixelFormat &format, ColourARGB colour);

// One pixel value moved channel by channel (red, green, blue, alpha). A source without alpha
// gives alpha 0 in a destination with an alpha mask.
uint32_t ConvertPixel(const CPixelFormat &destination, const CPixelFormat &source, uint32_t value);
