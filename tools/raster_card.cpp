/*
 * Draws a fixed set of textured polygons with the software rasterizer in a given mode, then copies
 * out the resulting colour and depth values. The texture, palette, background and vertices are all
 * computed from constants, so the mode, the processor features and the pixel format are what vary
 * between cards. Drawing goes through shared state (the processor features, the vertex array and
 * the span globals), so cards must be drawn one at a time; the features are put back and the
 * surface pointers cleared at the end.
 */
#include "tools/raster_card.h"

#include "framework/clock.h"
#include "gfx2d/surface.h"
#include "raster/soft_rasterizer.h"

#include <initializer_list>
#include <memory>

namespace tools {

namespace {

constexpr int32_t kTextureSize = 64;
// Rows 0 to 2, then 32 shaded rows from row 3.
constexpr int32_t kPaletteRows = 35;

CPixelFormat FormatOf(uint32_t code) {
    CPixelFormat f;
    f.SetFromCode(code);
    return f;
}

// Green must already fit the format: six bits in 565, five in 555. Nothing is masked, so a larger
// value would spill into red.
uint16_t Pack(bool format565, uint32_t r5, uint32_t g, uint32_t b5) {
    return format565 ? static_cast<uint16_t>((r5 << 11) | (g << 5) | b5)
                     : static_cast<uint16_t>((r5 << 10) | (g << 5) | b5);
}

// The last texel of each 16 x 16 block is white, the colour DrawRasterCard sets as the key.
// Elsewhere u / 2 brings 0..63 down to five bits, while v is halved only when green has five.
uint16_t CardTexel(bool format565, int32_t u, int32_t v) {
    if (u % 16 == 15 && v % 16 == 15)
        return format565 ? 0xFFFF : 0x7FFF;
    return Pack(format565, static_cast<uint32_t>(u / 2), static_cast<uint32_t>(format565 ? v : v / 2),
                static_cast<uint32_t>((u + v) & 31));
}

// Palette row 0 and the 32 shaded rows 3..34 (level m: each channel times m / 32).
void FillPalette(uint16_t *rows, bool format565) {
    // Rows 1 and 2 are not written here. The brightest shaded row is 31 / 32, so it stays slightly
    // below row 0: a red of 31 becomes 30 there, and 15 at level 16.
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t r = i & 31, g = (i >> 2) & 31, b = 31 - (i >> 3);
        rows[i] = Pack(format565, r, format565 ? 2 * g : g, b);
        for (uint32_t m = 0; m < 32; ++m)
            rows[(3 + m) * 256 + i] =
                Pack(format565, r * m / 32, (format565 ? 2 * g : g) * m / 32, b * m / 32);
    }
}

// The b field is a brightness, used alike for red, green and blue.
struct CardVertex {
    float x, y, w, u, v, b;
};

void Emit(CSoftRasterizer &r, std::initializer_list<CardVertex> corners) {
    // Each polygon starts again at the head of the shared vertex array, overwriting the previous
    // one. The texture coordinates are stored through the cursor, the position is passed to
    // EmitVertex.
    vertexCursor = screenVertices;
    for (const CardVertex &c : corners) {
        r.SetVertexColour(ColourRGBA(c.b, c.b, c.b, 1.0f));
        vertexCursor->u = c.u;
        vertexCursor->v = c.v;
        r.EmitVertex(c.x, c.y, 0.0f, c.w);
    }
    r.DrawPolygon();
}

} // namespace

// The top bits are repeated in the low ones so that full scale reaches 255: a five-bit 31 gives
// 248 | 7 = 255, and 16 gives 128 | 4 = 132.
void PixelToRgb(uint16_t pixel, bool format565, uint8_t rgb[3]) {
    const uint32_t r = format565 ? pixel >> 11 : (pixel >> 10) & 31;
    const uint32_t g = format565 ? (pixel >> 5) & 63 : (pixel >> 5) & 31;
    const uint32_t b = pixel & 31;
    rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    rgb[1] = static_cast<uint8_t>(format565 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2));
    rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
}

RasterCard DrawRasterCard(uint32_t modeKey, uint32_t featureWord, bool format565) {
    const uint32_t savedFeatures = gProcessorFeatures;
    ForceProcessorFeatures(featureWord);
    const CPixelFormat targetFormat = FormatOf(format565 ? 138 : 136);
    // The whole masked field is compared, since a single shared bit would not identify the mode.
    // The result picks both the buffer's format and the width used to read it back.
    const bool depth16 = (modeKey & 0x1FC0) == ModeZ16;

    CMipSurface target, zBuffer, texture;
    target.Create(kRasterCardSize, kRasterCardSize, targetFormat);
    zBuffer.Create(kRasterCardSize, kRasterCardSize, FormatOf(depth16 ? 166 : 168));
    const bool paletted = (modeKey & ModePalette) != 0;
    if (paletted) {
        texture.CreatePaletted(kTextureSize, kTextureSize, FormatOf(132), 256, kPaletteRows, targetFormat);
        FillPalette(reinterpret_cast<uint16_t *>(texture.palette.data), format565);
        // Index 0, the key index set below, falls at (0, 0) and wherever u + 4 * v reaches 256,
        // such as (4, 63).
        for (int32_t v = 0; v < kTextureSize; ++v)
            for (int32_t u = 0; u < kTextureSize; ++u)
                texture.Row(v)[u] = static_cast<uint8_t>((u + 4 * v) & 255);
    } else {
        texture.Create(kTextureSize, kTextureSize, targetFormat);
        for (int32_t v = 0; v < kTextureSize; ++v)
            for (int32_t u = 0; u < kTextureSize; ++u)
                reinterpret_cast<uint16_t *>(texture.Row(v))[u] = CardTexel(format565, u, v);
    }
    for (int32_t y = 0; y < kRasterCardSize; ++y)
        for (int32_t x = 0; x < kRasterCardSize; ++x) {
            // A grey ramp in steps of four pixels, so blending has varied colours beneath it. It
            // fits five bits for widths up to 128.
            const uint32_t grey = static_cast<uint32_t>(x / 4);
            reinterpret_cast<uint16_t *>(target.Row(y))[x] =
                Pack(format565, grey, format565 ? 2 * grey : grey, grey);
        }

    {
        CSoftRasterizer r;
        r.SetTarget(&target);
        r.SetZBuffer(&zBuffer);
        r.SetClipRect(CIntRect(0, 2, kRasterCardSize - 1, 120));
        // The surfaces stay locked from before BeginDraw until the pixels have been copied out.
        target.Lock(kSurfaceLockWrite, 0);
        zBuffer.Lock(kSurfaceLockWrite, 0);
        texture.Lock(kSurfaceLockRead, 0);
        r.BeginDraw();
        r.SetTexture(&texture);
        if (paletted) {
            r.SetPalette(&texture.palette);
            r.SetColourKeyIndex(0);
        } else {
            ColourARGB white;
            white.value = 0xFFFFFFFF;
            r.SetColourKey(white);
        }
        r.SetModulateColour(1.0f, 0.5f, 0.25f, 1.0f);
        ColourARGB flat;
        flat.value = 0xFF40C020;
        r.SetColour(flat);
        r.SetMode(modeKey);
        // P1: one texel per pixel, exactly.
        Emit(
            r,
            {{8, 8, 0.5f, 0, 0, 1}, {72, 8, 0.5f, 1, 0, 1}, {72, 72, 0.5f, 1, 1, 1}, {8, 72, 0.5f, 0, 1, 1}});
        // The remaining polygons have fractional corners, a different w at each corner and texture
        // coordinates outside 0..1, which the first square avoids.
        Emit(r, {{90.3f, 4.2f, 0.25f, 0.1f, 0.0f, 0.9f},
                 {125.6f, 21.7f, 0.5f, 1.7f, 0.4f, 0.4f},
                 {84.1f, 70.9f, 0.75f, 0.3f, 1.3f, 0.1f}});
        // Five corners, with a negative u at the last.
        Emit(r, {{10.2f, 85.1f, 0.3f, 0.0f, 0.0f, 1.0f},
                 {55.8f, 84.4f, 0.35f, 1.0f, 0.1f, 0.8f},
                 {57.5f, 101.3f, 0.45f, 1.2f, 0.9f, 0.5f},
                 {40.1f, 119.6f, 0.6f, 0.5f, 1.4f, 0.3f},
                 {3.7f, 112.2f, 0.5f, -0.2f, 1.0f, 0.7f}});
        Emit(r, {{60.5f, 85.0f, 0.2f, 0.0f, 0.0f, 1.0f},
                 {126.9f, 100.3f, 0.6f, 2.0f, 0.5f, 0.2f},
                 {60.5f, 117.0f, 0.4f, 0.0f, 1.0f, 0.6f}});
        r.EndDraw();
        RasterCard card;
        // The name is empty when no record was selected.
        card.recordName = r.currentRecord != nullptr ? SpanRecordName(*r.currentRecord) : "";
        card.depth16 = depth16;
        for (int32_t y = 0; y < kRasterCardSize; ++y)
            for (int32_t x = 0; x < kRasterCardSize; ++x) {
                card.pixels.push_back(reinterpret_cast<const uint16_t *>(target.Row(y))[x]);
                // Depth is read at the buffer's own width, 16 or 32 bits, into one list in the
                // same row order as the pixels.
                card.depth.push_back(depth16 ? reinterpret_cast<const uint16_t *>(zBuffer.Row(y))[x]
                                             : reinterpret_cast<const uint32_t *>(zBuffer.Row(y))[x]);
            }
        target.Unlock();
        zBuffer.Unlock();
        texture.Unlock();
        ForceProcessorFeatures(savedFeatures);
        // The shared state must not keep pointers to these surfaces.
        SpanGlobals.targetSurface = nullptr;
        SpanGlobals.targetPixels = nullptr;
        SpanGlobals.zPixels = nullptr;
        SpanGlobals.texturePixels = nullptr;
        SpanGlobals.palettePixels = nullptr;
        SpanGlobals.targetWidth = SpanGlobals.targetHeight = SpanGlobals.zWidth = SpanGlobals.zHeight = 0;
        return card;
    }
}

} // namespace tools
