#pragma once
// Device contexts and text output in the manner of the system's graphics interface: a context
// holds a selected font, text and background colours, a background mode and a text alignment,
// and draws into a 16-bit pixel buffer (a surface or the display's back buffer). An information
// context has no pixels: it only measures. Main thread only.
#include "framework/fonts.h"
#include "geometry/colour.h"

#include <cstdint>

// Rectangles as the system passes them: right and bottom are exclusive.
struct GdiRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GdiSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

struct GdiAbc {
    int32_t a = 0;  // space before the glyph's box
    uint32_t b = 0; // width of the box
    int32_t c = 0;  // space after it
};

// A colour as the system holds it: no alpha.
struct GdiColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const GdiColour &) const = default;
};

// Text alignment bits.
constexpr uint32_t kTextAlignRight = 0x2;
constexpr uint32_t kTextAlignRtlReading = 0x100;

// DrawText format bits.
enum : uint32_t {
    kDrawTextCenter = 0x1,
    kDrawTextRight = 0x2,
    kDrawTextVCenter = 0x4,
    kDrawTextBottom = 0x8,
    kDrawTextWordBreak = 0x10,
    kDrawTextSingleLine = 0x20,
    kDrawTextNoClip = 0x100,
    kDrawTextNoPrefix = 0x800,
    kDrawTextRtlReading = 0x20000,
};

class GdiDC {
public:
    uint16_t *pixels = nullptr; // null for an information context
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes per row
    uint32_t redMask = 0xF800;
    uint32_t greenMask = 0x07E0;
    uint32_t blueMask = 0x001F;

    GdiFont *font = nullptr;
    GdiColour textColour{0, 0, 0};
    GdiColour backgroundColour{255, 255, 255};
    bool transparent = false;
    uint32_t textAlign = 0;
    bool backBuffer = false;
    bool fromSource = false; // made by the display window's back-buffer source
};

// An information context on the display, for measuring text without a surface.
GdiDC *GdiCreateDisplayIC();
// A context drawing into a 16-bit pixel buffer laid out by the three masks; pixels is row 0 and
// pitch the bytes from one row to the next (negative for a bottom-up buffer).
GdiDC *GdiCreateSurfaceDC(uint16_t *pixels, int32_t width, int32_t height, int32_t pitch, uint32_t redMask,
                          uint32_t greenMask, uint32_t blueMask);
// Deletes a device or information context (not the font selected into it).
bool GdiDeleteDC(GdiDC *dc);

// Selects the font; returns the one selected before (null at first).
GdiFont *GdiSelectObject(GdiDC *dc, GdiFont *font);
// The colour's red, green and blue; alpha is dropped.
bool GdiSetTextColor(GdiDC *dc, ColourARGB colour);
bool GdiSetBkColor(GdiDC *dc, ColourARGB colour);
// Transparent when set, opaque (the text's box filled with the background colour) otherwise.
bool GdiSetBkMode(GdiDC *dc, bool transparent);
// Sets or clears right-to-left reading together with right alignment: x then names the text's
// right edge. Glyphs keep the order of the text (callers reverse texts themselves).
bool GdiSetRightToLeft(GdiDC *dc, bool rightToLeft);

// Draw a text with its cell's top-left (or top-right, right-aligned) corner at x, y. False without
// pixels or font.
bool GdiTextOut(GdiDC *dc, int32_t x, int32_t y, const char *text);
bool GdiTextOutW(GdiDC *dc, int32_t x, int32_t y, const char16_t *text);
// The same, clipped to the rectangle.
bool GdiExtTextOut(GdiDC *dc, int32_t x, int32_t y, const GdiRect &clip, const char *text);
bool GdiExtTextOutW(GdiDC *dc, int32_t x, int32_t y, const GdiRect &clip, const char16_t *text);

// Draws an 8-bit text laid out in the rectangle by the format bits: lines split at line ends
// (unless single line) and wrapped at blanks with word break, each aligned left, centred or right;
// a single line also centred vertically or at the bottom; clipped to the rectangle unless no-clip
// is set, and to the clip rectangle when that is not all zero. Without no-prefix, '&' is dropped
// and "&&" shows one '&'. True when something was drawn.
bool GdiDrawText(GdiDC *dc, const char *text, const GdiRect &rect, uint32_t format, const GdiRect &clip);

// Width and height of a text in the selected font (the height is the font's cell height).
bool GdiGetTextExtent(GdiDC *dc, const char *text, GdiSize &size);
bool GdiGetTextExtentW(GdiDC *dc, const char16_t *text, GdiSize &size);
// The A, B and C widths of one 8-bit character of the selected font.
bool GdiGetCharABCWidths(GdiDC *dc, char character, GdiAbc &abc);

// A context on the display's back buffer; null while the display is not open.
GdiDC *GdiGetBackBufferDC();
bool GdiReleaseBackBufferDC(GdiDC *dc);
// The display window hands out its back buffer's context through these: the source answers null
// while there is no back buffer (then the host display's memory serves), the release gives the
// surface back before the context is deleted.
using GdiBackBufferSource = GdiDC *(*)();
using GdiBackBufferRelease = void (*)(GdiDC *dc);
void SetGdiBackBufferSource(GdiBackBufferSource source, GdiBackBufferRelease release);
