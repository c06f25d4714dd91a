#pragma once
// The rasteriser's test card: a fixed scene drawn with one mode key through CSoftRasterizer, for
// people to look at (tbotool raster card) and for the tests to compare the processor families.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr int32_t kRasterCardSize = 128;

struct RasterCard {
    std::string recordName;       // the record the key selected, unpadded
    std::vector<uint16_t> pixels; // 128 x 128 target pixels
    std::vector<uint32_t> depth;  // 128 x 128 z cells (16-bit keys: the 16-bit cells widened)
    bool depth16 = false;
};

// Draws the card with the mode key for the feature word, on an r5g6b5 target (format565) or an
// r5g5b5 one.
RasterCard DrawRasterCard(uint32_t modeKey, uint32_t featureWord, bool format565);

// A pixel's channels bit-replicated to 8 bits each.
void PixelToRgb(uint16_t pixel, bool format565, uint8_t rgb[3]);

} // namespace tools
