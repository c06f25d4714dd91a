/*
 * Draws a round opening or closing of a picture over a flat colour, one frame per call. Start arms
 * the state, Step turns the clock or a frame count into a progress from 0 to 1, and DrawIris
 * repaints the whole target from that number, so no frame builds on the one before.
 */
#include "app/iris_transition.h"

#include "framework/clock.h"
#include "gfx2d/pixel16.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kFormatR5G5B5 = 136;

void CopyRowSpan(CSurfaceDesc &target, CSurfaceDesc &image, int32_t row, int32_t left, int32_t right,
                 uint16_t pixel, uint16_t mask) {
    auto *to = reinterpret_cast<uint16_t *>(target.Row(row));
    const auto *from = reinterpret_cast<const uint16_t *>(image.Row(row));
    std::memcpy(to + left, from + left, static_cast<size_t>(right - left + 1) * sizeof(uint16_t));
    // The rim is softened against the flat colour.
    BlendPixel16(to + left, pixel, mask);
    BlendPixel16(to + right, pixel, mask);
}

} // namespace

CIrisTransition::CIrisTransition(std::function<double()> clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = GetClockSeconds;
}

void CIrisTransition::Start(int32_t durationMs, uint32_t newColour) {
    // A closing iris needs kind set after Start, which resets it to opening. The progress of -1
    // marks that no frame has been drawn yet.
    kind = kOpening;
    progress = -1.0f;
    duration = durationMs;
    colour = newColour;
}

bool CIrisTransition::Step(CSurfaceDesc &target, CSurfaceDesc &image) {
    if (duration == -1) {
        progress = progress < 0.0f ? 0.0f : progress + 0.01f;
    } else if (progress < 0.0f) {
        start = clock_();
        progress = 0.0f;
    } else {
        // With a duration of 500, 250 ms after the first frame gives 0.5; 600 ms gives 1.2, which
        // is drawn as 1 and ends the iris.
        progress = static_cast<float>((clock_() - start) * 1000.0 / duration);
    }
    const bool over = progress > 1.0f;
    const float drawn = over ? 1.0f : progress;
    if (kind == kOpening)
        DrawIris(target, image, colour, drawn);
    else
        DrawIrisClosing(target, image, colour, drawn);
    return !over;
}

void DrawIris(CSurfaceDesc &target, CSurfaceDesc &image, uint32_t colour, float progress) {
    const int32_t w = image.width;
    const int32_t h = image.height;
    if (w <= 0 || h <= 0 || target.width < w || target.height < h)
        return;
    const auto diagonal =
        static_cast<int32_t>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    // A 640x480 image has the diagonal 800, so the radius runs from 1 to 401. At 401 the
    // half-width 240 rows from the centre is about 321, enough to reach the corners.
    const float r = static_cast<float>(diagonal / 2) * progress + 1.0f;
    const auto R = static_cast<int32_t>(r);
    const int32_t cx = w / 2;
    const int32_t cy = h / 2;
    ColourARGB argb;
    argb.value = colour;
    const auto pixel = static_cast<uint16_t>(ColourToPixel(ScreenPixelFormat, argb));
    // Both masks clear the lowest bit of each colour channel, in the 5-5-5 or the 5-6-5 layout.
    const uint16_t mask = target.format.GetCode() == kFormatR5G5B5 ? 0x7BDE : 0xF7DE;

    ClearSurface(target, argb);
    if (R < 0)
        return;
    int32_t i = cy - R;
    int32_t j = cy + R;
    // n is the distance from the centre row: i walks down from the top of the disc, j up from its
    // bottom. At n = 0 they meet, and the second copy restores the row before its ends are blended
    // again.
    for (int32_t n = R; n >= 0; --n, ++i, --j) {
        const float s = r * std::cos(std::asin(static_cast<float>(n) / r));
        const int32_t left = std::max(0, static_cast<int32_t>(static_cast<float>(cx) - s));
        const int32_t right = std::min(w - 1, static_cast<int32_t>(static_cast<float>(cx) + s));
        if (left > right)
            continue;
        if (i >= 0 && i < h)
            CopyRowSpan(target, image, i, left, right, pixel, mask);
        if (j < h && j >= 0)
            CopyRowSpan(target, image, j, left, right, pixel, mask);
    }
}

void DrawIrisClosing(CSurfaceDesc &target, CSurfaceDesc &image, uint32_t colour, float progress) {
    DrawIris(target, image, colour, 1.0f - progress);
}
