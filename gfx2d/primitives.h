#pragma once
// Pixels, lines, filled rectangles, clears and the checkerboard, written straight into surfaces.
// Colours are 0xAARRGGBB and become pixels through ColourToPixel: the 16-bit family always with
// ScreenPixelFormat (the surface is taken to be in the display's format), the others with the
// surface's own format. Rectangles are inclusive. Main thread only.
//
// Every primitive keeps its writes inside the surface: coordinates, runs, rectangles and clip
// rectangles that reach outside are cut to the surface's pixels.
#include "gfx2d/surface.h"

#include <cstdint>

struct CIntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The 50% blend mask of the display format: 0x7BDE for "r5g5b5", 0xF7DE otherwise.
uint16_t ScreenBlendMask16();

// The 16-bit family: no lock, the caller has locked the surface. Runs are inclusive at both ends;
// a run whose end lies before its start draws nothing, a run of one pixel draws that pixel.
void PutPixel16(CSurfaceDesc &surface, ColourARGB colour, int32_t x, int32_t y);
void BlendPixel16At(CSurfaceDesc &surface, ColourARGB colour, int32_t x, int32_t y);
void DrawHLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t x1, int32_t x2, int32_t y);
void BlendHLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t x1, int32_t x2, int32_t y);
void DrawVLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t y1, int32_t y2, int32_t x);
void BlendVLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t y1, int32_t y2, int32_t x);

// Locks for writing unless the surface is locked already. 8-bit (paletted or not), 16-bit
// (paletted or not), 24-bit (three bytes, lowest first) and 32-bit surfaces; any other bit count
// is left untouched.
void FillSurfaceRect(CSurfaceDesc &surface, const CIntRect &rect, ColourARGB colour);
// The 32-bit row filler behind FillSurfaceRect; no lock.
void FillSurfaceRect32(CSurfaceDesc &surface, const CIntRect &rect, uint32_t pixel);
// Locks for writing unless locked. Colour value 0 on a surface whose width equals its pitch
// zeroes the whole pixel area at once; anything else fills the surface's rectangle.
void ClearSurface(CSurfaceDesc &surface, ColourARGB colour);

// No lock. Writes the pixel when the point lies inside the clip rectangle (and the surface).
void PutSurfacePixelClipped(CSurfaceDesc &surface, CIntPoint point, const CIntRect &clip, ColourARGB colour);
void PutSurfacePixel(CSurfaceDesc &surface, CIntPoint point, ColourARGB colour);

// Clips the segment to the rectangle in place; true when something is left to draw, and then
// both endpoints lie inside the rectangle. Crossing points are rounded by adding 0.5 and
// truncating toward zero.
bool ClipLineToRect(const CIntRect &rect, int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1);

// Bresenham lines with both endpoints drawn, clipped first; `pixel` is already in the surface's
// format. No lock.
void DrawLine8(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel);
void DrawLine16(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel);
void DrawLine24(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel);
void DrawLine32(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel);
// Converts the colour with the surface's format and draws with the routine of its bit count.
void DrawSurfaceLine(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip,
                     ColourARGB colour);

// White where (x / cell + y / cell) is even, black where it is odd.
void FillCheckerboard(CSurfaceDesc &surface, int32_t cell);
