#pragma once
// Timed blends of 16-bit screens: a cross-fade from one image to another, a fade from a flat
// colour into an image and a fade from an image to a colour. Each output pixel is a sum of six
// entries of per-channel level tables made for the display's format (565 or 555). Main thread
// only; the tables are shared by every fade.
#include "gfx2d/surface.h"

#include <cstdint>

// Entry values hold the scaled channel in bits 16..31, so that the sum of a pixel's three entries
// shifted right by 16 is the pixel with every channel c made floor(c * level / 32).
struct FadeLevelTableSet {
    uint32_t blue[32][256];  // by the low byte
    uint32_t green[32][256]; // by (pixel >> 5) & 0xFF
    uint32_t red[32][256];   // by the high byte
    bool built = false;
    bool is565 = true; // the format the tables hold
};
extern FadeLevelTableSet FadeLevelTables;

// Builds the tables when they were never built or were built for the other format.
void BuildFadeLevelTables(bool is565);

// Pointers address the first pixel of the area; pitches count pixels. Level 0..31.
void CrossFade16(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                 const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level);
// Only the pixels whose (x + y), counted from the area's corner, is even / odd.
void CrossFade16Even(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                     const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level);
void CrossFade16Odd(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                    const uint16_t *b, int32_t bPitch, int32_t width, int32_t height, int32_t level);
// Scale(colour, level) + Scale(a, 31 - level).
void ColourFade16(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                  uint16_t colour, int32_t width, int32_t height, int32_t level);
void ColourFade16Even(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                      uint16_t colour, int32_t width, int32_t height, int32_t level);
void ColourFade16Odd(uint16_t *destination, int32_t destinationPitch, const uint16_t *a, int32_t aPitch,
                     uint16_t colour, int32_t width, int32_t height, int32_t level);

class CScreenFade {
public:
    enum : int32_t { kCrossFade = 0, kFromColour = 1, kToColour = 2 };

    // Owners pass true when the display is "r5g6b5".
    explicit CScreenFade(bool is565);

    // A duration of -1 advances one level per step.
    void StartCrossFade(int32_t durationMs, bool dithered);
    void StartFadeFromColour(int32_t durationMs, bool dithered, uint32_t colour);
    void StartFadeToColour(int32_t durationMs, bool dithered, uint32_t colour);

    // Draws the current level; true while the transition runs, false on the call that draws the
    // final picture. Mode 0 blends from A to B; the colour fades use A only (B may be null). The
    // surfaces are 16-bit in the tables' format and locked by the caller. The area is the
    // rectangle, or A's whole size without one; it is cut to every surface it touches, and each
    // surface is addressed with its own pitch. The dithered mode keeps half of the destination's
    // pixels per step, so the destination must keep its content between steps.
    bool Step(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc *imageB, const CIntRect *rect);

    // Levels are clamped to 0 .. 63 (dithered) or 0 .. 31.
    static void DrawCrossFade(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc &imageB,
                              int32_t level, bool dithered, const CIntRect *rect);
    static void DrawCrossFadeAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc &imageB,
                                float fraction, bool dithered, const CIntRect *rect);
    // The colour fade at max - level: the colour at level 0, the image at the last level.
    static void DrawFromColour(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                               int32_t level, bool dithered, const CIntRect *rect);
    static void DrawFromColourAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                 float fraction, bool dithered, const CIntRect *rect);
    // The image at level 0, the colour at the last level.
    static void DrawColourFade(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                               int32_t level, bool dithered, const CIntRect *rect);
    static void DrawColourFadeAt(CSurfaceDesc &destination, CSurfaceDesc &imageA, uint32_t colour,
                                 float fraction, bool dithered, const CIntRect *rect);

    int32_t mode = kCrossFade;
    double startTime = 0.0;
    int32_t level = -1;
    int32_t duration = -1;
    uint32_t colour = 0; // a 16-bit pixel value
    bool dithered = false;

private:
    void Start(int32_t newMode, int32_t durationMs, bool dither, uint32_t newColour);
    void DrawLevel(CSurfaceDesc &destination, CSurfaceDesc &imageA, CSurfaceDesc *imageB, int32_t drawLevel,
                   const CIntRect *rect) const;
};
