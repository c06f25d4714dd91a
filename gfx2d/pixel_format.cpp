/*
 * Translates between numeric format codes, descriptions by channel masks, and pixel values. A
 * single table links code, name and format, and the lookups in both directions search it from the
 * top. The pixel conversions rest on two measures of a mask, its lowest set bit and the width of
 * its run of ones, from which they derive shifts for each channel.
 */
#include "gfx2d/pixel_format.h"

#include <cstdio>

namespace {

// The first character lands in the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844. The casts
// through uint8_t keep a negative char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// Indexed by bit number of the flags, so the order is fixed: entry 6, for example, belongs to flag
// 0x40, which the palette rows of the table carry.
const char *const kFlagWords[12] = {"rgb ",        "yuv ",     "alpha ",    "depth ",
                                    "compressed ", "fourcc ",  "paletted ", "intensity ",
                                    "luminance ",  "stencil ", "bump ",     "integer "};

} // namespace

// clang-format off
const PixelFormatRow PixelFormatTable[47] = {
    {128, "unknown",   {0, 0, 0, 0, 0, 0, 0}},
    {129, "palette1",  {1, 0x40, 0, 0, 0, 0, 0}},
    {130, "palette2",  {2, 0x40, 0, 0, 0, 0, 0}},
    {131, "palette4",  {4, 0x40, 0, 0, 0, 0, 0}},
    {132, "palette8",  {8, 0x40, 0, 0, 0, 0, 0}},
    {133, "palette16", {16, 0x40, 0, 0, 0, 0, 0}},
    {134, "r3g3b2",    {8, 0x1, 0, 0xe0, 0x1c, 0x3, 0}},
    {135, "b3g3r2",    {8, 0x1, 0, 0x3, 0x1c, 0xe0, 0}},
    {136, "r5g5b5",    {16, 0x1, 0, 0x7c00, 0x3e0, 0x1f, 0}},
    {137, "b5g5r5",    {16, 0x1, 0, 0x1f, 0x3e0, 0x7c00, 0}},
    {138, "r5g6b5",    {16, 0x1, 0, 0xf800, 0x7e0, 0x1f, 0}},
    {139, "b5g6r5",    {16, 0x1, 0, 0x1f, 0x7e0, 0xf800, 0}},
    {140, "a4r4g4b4",  {16, 0x5, 0, 0xf00, 0xf0, 0xf, 0xf000}},
    {141, "r4g4b4a4",  {16, 0x5, 0, 0xf000, 0xf00, 0xf0, 0xf}},
    {142, "a1r5g5b5",  {16, 0x5, 0, 0x7c00, 0x3e0, 0x1f, 0x8000}},
    {148, "r8g8b8",    {24, 0x1, 0, 0xff0000, 0xff00, 0xff, 0}},
    {149, "b8g8r8",    {24, 0x1, 0, 0xff, 0xff00, 0xff0000, 0}},
    {150, "x8r8g8b8",  {32, 0x1, 0, 0xff0000, 0xff00, 0xff, 0}},
    {151, "x8b8g8r8",  {32, 0x1, 0, 0xff, 0xff00, 0xff0000, 0}},
    {152, "r8g8b8x8",  {32, 0x1, 0, 0xff000000, 0xff0000, 0xff00, 0}},
    {153, "b8g8r8x8",  {32, 0x1, 0, 0xff00, 0xff0000, 0xff000000, 0}},
    {154, "a8r8g8b8",  {32, 0x5, 0, 0xff0000, 0xff00, 0xff, 0xff000000}},
    {155, "a8b8g8r8",  {32, 0x5, 0, 0xff, 0xff00, 0xff0000, 0xff000000}},
    {158, "l8",        {8, 0x100, 0, 0, 0, 0xff, 0}},
    {159, "a8l8",      {16, 0x104, 0, 0, 0, 0xff, 0xff00}},
    {160, "l8a8",      {16, 0x104, 0, 0, 0, 0xff00, 0xff}},
    {161, "d16",       {16, 0x8, 0, 0, 0, 0, 0xffff}},
    {162, "d24",       {24, 0x8, 0, 0, 0, 0, 0xffffff}},
    {163, "d24x8",     {32, 0x8, 0, 0, 0, 0, 0xffffff00}},
    {164, "x8d24",     {32, 0x8, 0, 0, 0, 0, 0xffffff}},
    {165, "d32",       {32, 0x8, 0, 0, 0, 0, 0xffffffff}},
    {166, "z16",       {16, 0x808, 0, 0, 0, 0, 0xffff}},
    {167, "z24",       {24, 0x808, 0, 0, 0, 0, 0xffffff}},
    {168, "z32",       {32, 0x808, 0, 0, 0, 0, 0xffffffff}},
    {169, "s8",        {8, 0x200, 0, 0xff, 0, 0, 0}},
    {170, "s16",       {16, 0x200, 0, 0xffff, 0, 0, 0}},
    {171, "s24",       {24, 0x200, 0, 0xffffff, 0, 0, 0}},
    {172, "s32",       {32, 0x200, 0, 0xffffffff, 0, 0, 0}},
    {173, "d15s1",     {16, 0x208, 0, 0x1, 0, 0, 0xfffe}},
    {174, "s1d15",     {16, 0x208, 0, 0x8000, 0, 0, 0x7fff}},
    {175, "d24s8",     {32, 0x208, 0, 0xff, 0, 0, 0xffffff00}},
    {176, "s8d24",     {32, 0x208, 0, 0xff000000, 0, 0, 0xffffff}},
    {177, "dxt1",      {0, 0x20, FourCC('D', 'X', 'T', '1'), 0, 0, 0, 0}},
    {178, "dxt2",      {0, 0x20, FourCC('D', 'X', 'T', '2'), 0, 0, 0, 0}},
    {179, "dxt3",      {0, 0x20, FourCC('D', 'X', 'T', '3'), 0, 0, 0, 0}},
    {180, "dxt4",      {0, 0x20, FourCC('D', 'X', 'T', '4'), 0, 0, 0, 0}},
    {181, "dxt5",      {0, 0x20, FourCC('D', 'X', 'T', '5'), 0, 0, 0, 0}},
};
// clang-format on

CPixelFormat ScreenPixelFormat;

// A code without a row, such as 143, leaves the format as it was, while 128 has a row of its own
// and clears every field. A caller that needs to notice an unknown code has to compare beforehand
// or afterwards.
CPixelFormat &CPixelFormat::SetFromCode(uint32_t code) {
    for (const PixelFormatRow &row : PixelFormatTable) {
        if (row.code == code) {
            *this = row.format;
            break;
        }
    }
    return *this;
}

uint32_t CPixelFormat::GetCode() const {
    for (const PixelFormatRow &row : PixelFormatTable) {
        if (row.format == *this)
            return row.code;
    }
    // The same code as the all-zero "unknown" row, so the result does not tell an empty format
    // from one that matches no row.
    return 128;
}

// A format in the table yields just its name; any other is spelled out field by field. snprintf
// limits the text to the buffer.
std::string CPixelFormat::Describe() const {
    for (const PixelFormatRow &row : PixelFormatTable) {
        if (row.format == *this)
            return row.name;
    }
    char text[200];
    if (flags & kPixelFourCC) {
        // The code's characters are taken from the lowest byte up, the order in which FourCC packs
        // them.
        std::snprintf(text, sizeof text, "%s : bpp %d, fourCC %c%c%c%c, r %x, g %x, b %x, a %x", "unknown",
                      static_cast<int>(bitCount), static_cast<char>(fourCC & 0xFF),
                      static_cast<char>((fourCC >> 8) & 0xFF), static_cast<char>((fourCC >> 16) & 0xFF),
                      static_cast<char>((fourCC >> 24) & 0xFF), redMask, greenMask, blueMask, alphaMask);
    } else {
        std::string words;
        for (int bit = 0; bit < 12; ++bit) {
            // Flags 0x5 give "rgb alpha ". Bits above the twelfth have no word and show only in
            // the hexadecimal flags.
            if (flags & (1u << bit))
                words += kFlagWords[bit];
        }
        std::snprintf(text, sizeof text, "%s : %s(%x), bpp %d, r %x, g %x, b %x, a %x", "unknown",
                      words.c_str(), flags, static_cast<int>(bitCount), redMask, greenMask, blueMask,
                      alphaMask);
    }
    return text;
}

uint32_t CountMaskBits(uint32_t mask) {
    if (mask == 0)
        return 0;
    // Once the mask is shifted down, its lowest run of ones starts at bit 0 and the loop counts up
    // to the first gap. 0x7E0 gives 6, but 0x5 gives only 1, so channel masks have to be
    // contiguous.
    mask >>= MaskShift(mask);
    uint32_t count = 0;
    while (mask & 1) {
        ++count;
        mask >>= 1;
    }
    return count;
}

uint32_t MaskShift(uint32_t mask) {
    // Without this test the loop below would never end, as a zero mask has no set bit to stop at.
    if (mask == 0)
        return 0;
    uint32_t shift = 0;
    while (!(mask & 1)) {
        ++shift;
        mask >>= 1;
    }
    return shift;
}

// Positive amounts shift right and negative ones left: 0xF8 by 3 gives 0x1F, and 0x1F by -3 gives
// 0xF8 again. Amounts of 32 or more either way are answered with 0 first, because C++ leaves such
// shifts of a 32-bit value undefined.
uint32_t ShiftSigned(uint32_t value, int32_t amount) {
    if (amount >= 32 || amount <= -32)
        return 0;
    if (amount > 0)
        return value >> amount;
    if (amount < 0)
        return value << -amount;
    return value;
}

int32_t ChannelShift(uint32_t sourceMask, uint32_t destinationMask) {
    // Each top is the position just above the channel's highest bit. Lining up the tops keeps the
    // most significant bits when the widths differ. From red 0xF800 (top 16) to red 0xFF0000 (top
    // 24) the result is -8, a left shift in ShiftSigned's convention.
    int32_t sourceTop = static_cast<int32_t>(MaskShift(sourceMask) + CountMaskBits(sourceMask));
    int32_t destinationTop =
        static_cast<int32_t>(MaskShift(destinationMask) + CountMaskBits(destinationMask));
    return sourceTop - destinationTop;
}

uint32_t ColourToPixel(const CPixelFormat &format, ColourARGB argb) {
    uint32_t colour = argb.value;
    // For a paletted format the value passes through unchanged, so the caller supplies the palette
    // index itself.
    if (format.flags & kPixelPaletted)
        return colour;
    // Formats without the RGB flag, among them the luminance and depth rows, give 0 for every
    // colour.
    if (!(format.flags & kPixelRgb))
        return 0;
    auto channel = [](uint32_t value8, uint32_t mask) -> uint32_t {
        if (mask == 0)
            return 0;
        uint32_t width = CountMaskBits(mask);
        // Two branches keep the shift count from going negative for channels wider than 8 bits.
        // Narrow channels drop their low bits without rounding.
        uint32_t narrowed = width >= 8 ? value8 << (width - 8) : value8 >> (8 - width);
        return narrowed << MaskShift(mask);
    };
    // Colour 0xFFFF8040 in r5g6b5 gives 0xF800 | 0x400 | 0x8 = 0xFC08. The colour's alpha is not
    // used, so a format with an alpha mask gets zero there.
    return channel((colour >> 16) & 0xFF, format.redMask) | channel((colour >> 8) & 0xFF, format.greenMask) |
           channel(colour & 0xFF, format.blueMask);
}

// Works from the four masks alone; bit count and flags are not consulted. Formats whose masks are
// all zero, such as the palette and DXT rows, therefore convert to 0.
uint32_t ConvertPixel(const CPixelFormat &destination, const CPixelFormat &source, uint32_t value) {
    auto move = [value](uint32_t sourceMask, uint32_t destinationMask) -> uint32_t {
        // A channel that either side lacks becomes zero bits: going from x8r8g8b8 to a8r8g8b8
        // leaves alpha at 0, not opaque.
        if (sourceMask == 0 || destinationMask == 0)
            return 0;
        return MoveChannel(value, sourceMask, destinationMask, ChannelShift(sourceMask, destinationMask));
    };
    return move(source.redMask, destination.redMask) | move(source.greenMask, destination.greenMask) |
           move(source.blueMask, destination.blueMask) | move(source.alphaMask, destination.alphaMask);
}
