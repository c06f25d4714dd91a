/*
 * Converts between a packed 32-bit colour, with alpha in the top byte and then red, green and
 * blue, and four floats; packing first brings each channel into 0..255, so none spills into its
 * neighbour.
 */
#include "geometry/colour.h"

namespace {

uint32_t ClampChannel(int32_t c) {
    // A negative value becomes a huge unsigned one, so -1 gives 255, just as 300 does.
    return static_cast<uint32_t>(c) < 256u ? static_cast<uint32_t>(c) : 255u;
}

// Truncation toward zero, where any result that is not 0..255 (also a product too large for an
// integer, or not a number) gives 255.
uint32_t ChannelFromFloat(float c) {
    const double p = static_cast<double>(c) * 255.0;
    // An input of 0.5 gives 127.5 and so 127. The range is checked first because casting a value
    // that int32_t cannot hold is undefined.
    if (p > -1.0 && p < 256.0)
        return static_cast<uint32_t>(static_cast<int32_t>(p));
    return 255u;
}

constexpr float kByteToUnit = 0.003921569f;

} // namespace

ColourARGB::ColourARGB(int32_t red, int32_t green, int32_t blue, int32_t alpha)
    : value(ClampChannel(alpha) << 24 | ClampChannel(red) << 16 | ClampChannel(green) << 8 |
            ClampChannel(blue)) {}

ColourRGBA ColourARGB::ToRGBA() const {
    return ColourRGBA(static_cast<float>((value >> 16) & 0xFF) * kByteToUnit,
                      static_cast<float>((value >> 8) & 0xFF) * kByteToUnit,
                      static_cast<float>(value & 0xFF) * kByteToUnit,
                      static_cast<float>((value >> 24) & 0xFF) * kByteToUnit);
}

ColourARGB ColourARGB::FromRGBA(const ColourRGBA &colour) {
    ColourARGB out;
    out.value = ChannelFromFloat(colour.a) << 24 | ChannelFromFloat(colour.r) << 16 |
                ChannelFromFloat(colour.g) << 8 | ChannelFromFloat(colour.b);
    return out;
}
