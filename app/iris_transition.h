#pragma once
// The quest title iris: a disc of the picture that opens (or closes) from the centre over a flat
// colour. Main thread only; the surfaces are 16-bit in the display's format and locked by the
// caller.
#include "gfx2d/surface.h"

#include <cstdint>
#include <functional>

class CIrisTransition {
public:
    enum : int32_t { kOpening = 0, kClosing = 1 };

    // The clock the iris times itself by, in seconds; the clock's own when none is given. The
    // game's iris counts the game's time, so that it waits with the game.
    explicit CIrisTransition(std::function<double()> clock = {});

    // An opening iris over that colour (0xAARRGGBB); -1 as duration advances 0.01 per drawn frame.
    void Start(int32_t durationMs, uint32_t colour);
    // Draws one frame; false after drawing the final one. The clock starts on the first call.
    bool Step(CSurfaceDesc &target, CSurfaceDesc &image);

    int32_t kind = kOpening;
    double start = 0.0; // seconds
    float progress = -1.0f;
    int32_t duration = -1; // milliseconds
    uint32_t colour = 0;

private:
    std::function<double()> clock_;
};

// The target cleared to the colour, with a disc of the image at the centre whose radius runs from
// 1 (progress 0) to half the image's diagonal + 1 (progress 1). The image's coordinates are used
// unchanged on the target, which must be at least as large.
void DrawIris(CSurfaceDesc &target, CSurfaceDesc &image, uint32_t colour, float progress);
void DrawIrisClosing(CSurfaceDesc &target, CSurfaceDesc &image, uint32_t colour, float progress);
