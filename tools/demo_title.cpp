/*
 * Paints the title picture in memory and returns it as packed 16-bit pixels. Each pixel's colour
 * is worked out in floating point, from sky to sun to hills, then dithered down to r5g6b5. The two
 * lines of text go on last, over the finished painting, and the rows are then copied out of the
 * surface.
 */
#include "tools/demo_title.h"

#include "framework/gdi_text.h"
#include "framework/str.h"
#include "gfx2d/surface.h"
#include "gfx2d/text_draw.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

// Holds 0 to 15 once each, so neighbouring pixels round at different thresholds; the pattern
// repeats every four pixels.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// r5g6b5 from 8-bit channels, with the ordered dither of the pixel: the sky's gradient stays smooth.
uint16_t Pixel565(float r, float g, float b, uint32_t x, uint32_t y) {
    // The offset d - 0.5 stays within half a step either way, which keeps the average colour. Red
    // 102 is 12.75 steps: the four cells holding 12 to 15 give 13, the other twelve give 12. The
    // clamp keeps a bright value from spilling into the next channel's bits.
    const float d = (static_cast<float>(kBayer[y & 3][x & 3]) + 0.5f) / 16.0f;
    const auto cut = [d](float value, float step) {
        return static_cast<uint32_t>(std::clamp(value / step + d - 0.5f, 0.0f, 255.0f / step));
    };
    return static_cast<uint16_t>(cut(r, 8.0f) << 11 | cut(g, 4.0f) << 5 | cut(b, 8.0f));
}

float Mix(float a, float b, float f) {
    return a + (b - a) * std::clamp(f, 0.0f, 1.0f);
}

// A ridge line: the height above the horizon (fraction of the picture) at x.
float Ridge(float x, float base, float a, float b, float c) {
    // c shifts the two larger waves, so ridges with different c do not run parallel.
    return base + a * std::sin(x * 7.1f + c) + b * std::sin(x * 17.3f + 2.0f * c) + 0.3f * b * std::sin(x * 41.0f);
}

// A line that cannot be measured, or gets no device context, is left out without an error; the
// picture is still returned.
void DrawLine(CMipSurface &surface, const char *text, int32_t height, int32_t y, uint32_t colour) {
    CWStr wide = CWStr::CWStrFromText(text);
    CTextDraw draw(0, wide.Text(), 0, y, "arial", height, false, true, false, false, false, true, true);
    draw.outline = true;
    draw.effectColour = 0xFF101820;
    draw.textColour = colour;
    GdiSize size;
    if (!draw.GetTextExtent(size, nullptr))
        return;
    // Centring needs the measured width, hence the 0 given for x above.
    draw.x = (surface.width - size.cx) / 2;
    CPixelFormat format;
    // Must be the format the surface was created with, or the masks would put the text's colours
    // in the wrong bits.
    format.SetFromCode(138);
    GdiDC *dc = GdiCreateSurfaceDC(reinterpret_cast<uint16_t *>(surface.data), surface.width, surface.height,
                                   surface.pitch * 2, format.redMask, format.greenMask, format.blueMask);
    if (!dc)
        return;
    draw.Draw(dc);
    GdiDeleteDC(dc);
}

} // namespace

std::vector<uint16_t> DemoTitlePicture(uint32_t width, uint32_t height) {
    CMipSurface surface;
    CPixelFormat format;
    surface.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), format.SetFromCode(138));
    const float horizon = 0.62f;
    const float sunX = 0.68f, sunY = 0.5f;
    for (uint32_t y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(surface.Row(static_cast<int32_t>(y)));
        const float v = static_cast<float>(y) / static_cast<float>(height);
        for (uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            // A dawn sky: night blue above, warm toward the horizon, brightest round the sun.
            const float up = std::clamp((horizon - v) / horizon, 0.0f, 1.0f);
            float r = Mix(250, 30, up), g = Mix(170, 40, up), b = Mix(110, 90, up);
            // Scaling by the aspect ratio measures both distances in picture heights, so the sun
            // is round at any size. The disc's limit of 0.0025 is a radius of 0.05, or 24 rows of
            // 480.
            const float dx = (u - sunX) * static_cast<float>(width) / static_cast<float>(height), dy = v - sunY;
            const float glow = std::exp(-(dx * dx + dy * dy) * 18.0f);
            r = Mix(r, 255, glow), g = Mix(g, 225, glow), b = Mix(b, 170, glow);
            if (dx * dx + dy * dy < 0.0025f)
                r = 255, g = 240, b = 200;
            // Three ridges of hills, paler with distance, and the dark land before them.
            const float far = horizon - Ridge(u, 0.06f, 0.025f, 0.012f, 0.3f);
            // With these constants the ridges never cross: far stays above 0.602, mid lies between
            // 0.606 and 0.694, near between 0.72 and 0.80. So 1 - near, the divisor below, cannot
            // reach zero.
            const float mid = horizon - Ridge(u, 0.02f, 0.03f, 0.01f, 2.1f) + 0.05f;
            const float near = horizon + 0.14f - Ridge(u, 0.0f, 0.02f, 0.015f, 4.4f);
            // Tested nearest first, since a point below the near ridge is below the others too.
            // The farther hills blend with the sky colour already computed, keeping a quarter or
            // half of it.
            if (v > near) {
                const float depth = (v - near) / (1.0f - near);
                r = Mix(46, 18, depth), g = Mix(54, 24, depth), b = Mix(40, 20, depth);
            } else if (v > mid) {
                r = Mix(r, 70, 0.75f), g = Mix(g, 78, 0.75f), b = Mix(b, 80, 0.75f);
            } else if (v > far) {
                r = Mix(r, 120, 0.5f), g = Mix(g, 110, 0.5f), b = Mix(b, 125, 0.5f);
            }
            row[x] = Pixel565(r, g, b, x, y);
        }
    }
    const int32_t big = static_cast<int32_t>(height) / 8;
    DrawLine(surface, "Tamber's Oath", big, static_cast<int32_t>(height) * 20 / 100, 0xFFF0D890);
    DrawLine(surface, "a demo of the tamboath engine", big / 3, static_cast<int32_t>(height) * 20 / 100 + big * 5 / 4,
             0xFFE8E8F0);
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uint16_t *>(surface.Row(static_cast<int32_t>(y)));
        // Copied row by row because the surface's rows may be longer than the picture is wide.
        std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    return pixels;
}

} // namespace tools
