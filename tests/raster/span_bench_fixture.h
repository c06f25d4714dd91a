#pragma once
// A span drawn by hand: a 64 x 64 texture (16-bit texels, or 8-bit indices behind their 35-row
// palette block), one target row and one depth row, and the published values a span reads.
#include "raster/raster_context.h"
#include "raster/span_registry.h"

#include <cstdint>
#include <vector>

namespace raster_test {

class HandSpan {
public:
    static constexpr int32_t kSide = 64;      // lw = lh = 6
    static constexpr float kTexel = 16384.0f; // one texel in U or V: 2^(26 - lh - lw), 2^(26 - lh) / 64 rows

    explicit HandSpan(bool format565)
        : block_(17920 + kSide * kSide * 2, 0), target_(256, 0), cells_(256, 0) {
        SpanGlobals = SpanGlobalsRecord{};
        SpanGlobals.splitMask = format565 ? 0x07E0F81F07E0F81Full : 0x03E07C1F03E07C1Full;
        SpanGlobals.carryMask = format565 ? 0xF80000E0F80000E0ull : 0xFC0080E0FC0080E0ull;
        SpanGlobals.uMask = 0x03FFFFFF03FFFFFFull;
        SpanGlobals.vMask = 0xFC000000FC000000ull;
        SpanGlobals.texelShift = 20;
        SpanGlobals.targetRow = reinterpret_cast<uint8_t *>(target_.data());
        SpanGlobals.zRow = reinterpret_cast<uint8_t *>(cells_.data());
        SpanGlobals.colourKeyPixel = 0x1FF;
    }

    // 8-bit indices: the texels follow the palette block.
    uint8_t *Indices() { return block_.data() + 17920; }
    uint16_t *Palette(int row) { return reinterpret_cast<uint16_t *>(block_.data()) + 256 * row; }
    // 16-bit texels share the same storage (no palette block read).
    uint16_t *Texels16() { return reinterpret_cast<uint16_t *>(block_.data() + 17920); }
    void UsePaletted() { SpanGlobals.texturePixels = Indices(); }
    void UseTexels16() { SpanGlobals.texturePixels = block_.data() + 17920; }

    std::vector<uint16_t> &Target() { return target_; }
    std::vector<uint32_t> &Cells() { return cells_; }

    // A left edge whose values hold exactly at the first pixel's centre (xStart + 1 - x = 0).
    static ScanEdge EdgeAt(int32_t xStart, float w, float u, float v, float intensity) {
        ScanEdge e;
        e.x = static_cast<float>(xStart + 1);
        e.w = w;
        e.u = u;
        e.v = v;
        e.intensity = intensity;
        return e;
    }

private:
    std::vector<uint8_t> block_;
    std::vector<uint16_t> target_;
    std::vector<uint32_t> cells_;
};

// The texel coordinate a pixel shows, recovered from a plain copy of a texture whose texel holds
// its own column.
inline void FillColumns16(HandSpan &span) {
    for (int32_t r = 0; r < HandSpan::kSide; ++r)
        for (int32_t c = 0; c < HandSpan::kSide; ++c)
            span.Texels16()[r * HandSpan::kSide + c] = static_cast<uint16_t>(c);
}

inline void FillColumns8(HandSpan &span) {
    for (int32_t r = 0; r < HandSpan::kSide; ++r)
        for (int32_t c = 0; c < HandSpan::kSide; ++c)
            span.Indices()[r * HandSpan::kSide + c] = static_cast<uint8_t>(c);
    for (int i = 0; i < 256; ++i)
        span.Palette(0)[i] = static_cast<uint16_t>(i);
}

// Perspective gradients whose texel coordinate runs 2.5 at the first pixel to 50.3 at pixel 32,
// with 1/z from 1.0 growing 0.05 a pixel: strongly non-linear, so where a span samples shows.
inline void PublishCurvedGradients() {
    const float da = (50.3f * 2.6f - 2.5f) / 32.0f;
    SpanGlobals.dWdx = 0.05f;
    SpanGlobals.dUdx = da * HandSpan::kTexel;
    SpanGlobals.dVdx = 0.0f;
    SpanGlobals.dWdx32 = SpanGlobals.dWdx * 32.0f;
    SpanGlobals.dUdx32 = SpanGlobals.dUdx * 32.0f;
    SpanGlobals.dVdx32 = 0.0f;
}

} // namespace raster_test
