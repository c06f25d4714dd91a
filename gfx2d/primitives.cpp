/*
 * Cuts pixels, runs, rectangles and line segments to a surface's bounds, then writes them straight
 * into its rows. The 16-bit family tests its coordinates, converts the colour with
 * ScreenPixelFormat and hands what is left of a run to the span helpers. Filled rectangles branch
 * on the surface's bit count instead, while single pixels and lines end in WritePixel, which
 * checks no bounds and relies on the clipping done before it. Only FillSurfaceRect and
 * ClearSurface take a lock; the other writers use the data pointer as they find it and draw
 * nothing when it is null.
 */
#include "gfx2d/primitives.h"

#include "gfx2d/pixel16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

uint16_t *Row16(const CSurfaceDesc &surface, int32_t y) {
    // The cast makes a later "+ x" count 16-bit pixels instead of bytes.
    return reinterpret_cast<uint16_t *>(surface.Row(y));
}

uint16_t ScreenPixel16(ColourARGB colour) {
    return static_cast<uint16_t>(ColourToPixel(ScreenPixelFormat, colour));
}

bool HasPixels(const CSurfaceDesc &surface) {
    return surface.data != nullptr && surface.width > 0 && surface.height > 0;
}

bool Inside(const CSurfaceDesc &surface, int32_t x, int32_t y) {
    return HasPixels(surface) && x >= 0 && y >= 0 && x < surface.width && y < surface.height;
}

CIntRect SurfaceRect(const CSurfaceDesc &surface) {
    // The far edges are inclusive, so a surface of width 0 gets right = -1 and the rectangle holds
    // no point.
    return CIntRect(0, 0, surface.width - 1, surface.height - 1);
}

// Cuts an inclusive run [first, last] to [0, size - 1]; false when nothing is left.
bool ClampRun(int32_t &first, int32_t &last, int32_t size) {
    // With size 10, the run -3..12 becomes 0..9, while 12..15 becomes 12..9 and is refused. A run
    // given in reverse stays reversed and is refused too; the ends are not swapped.
    first = std::max(first, 0);
    last = std::min(last, size - 1);
    return first <= last;
}

// The caller must have checked x and y against the surface, and bits must match its real pixel
// size, because both go straight into the address. An unlisted bit count writes nothing.
void WritePixel(const CSurfaceDesc &surface, int32_t x, int32_t y, uint32_t pixel, uint32_t bits) {
    uint8_t *row = surface.Row(y);
    switch (bits) {
    case 8:
        row[x] = static_cast<uint8_t>(pixel);
        break;
    case 16:
        reinterpret_cast<uint16_t *>(row)[x] = static_cast<uint16_t>(pixel);
        break;
    case 24:
        // Three single-byte stores, because a 32-bit store would overwrite the first byte of the
        // next pixel, or run past the row at its last pixel.
        row[x * 3] = static_cast<uint8_t>(pixel);
        row[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(pixel >> 16);
        break;
    case 32:
        reinterpret_cast<uint32_t *>(row)[x] = pixel;
        break;
    default:
        break;
    }
}

// The line routines differ only in the pixel size they write.
void DrawLineBits(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel,
                  uint32_t bits) {
    // Tested before SurfaceRect is used, and it also covers the null data pointer, which no
    // rectangle test would notice.
    if (!HasPixels(surface))
        return;
    // Both endpoints must end up inside the surface as well as inside the caller's clip.
    COptIntRect bounds = IntersectIntRects(clip, SurfaceRect(surface));
    if (!bounds.valid || bounds.left > bounds.right || bounds.top > bounds.bottom)
        return;
    int32_t x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
    if (!ClipLineToRect(bounds, x0, y0, x1, y1))
        return;

    // A 45-degree line is not steep.
    bool steep = std::abs(static_cast<int64_t>(x1) - x0) < std::abs(static_cast<int64_t>(y1) - y0);
    // From here the line is walked along its longer axis, one pixel per step, so it has no gaps;
    // "steep" only decides which coordinate is x when writing.
    int32_t major0 = steep ? y0 : x0, minor0 = steep ? x0 : y0;
    int32_t major1 = steep ? y1 : x1, minor1 = steep ? x1 : y1;
    // The loop counts upward only. Both coordinates are swapped together, and minorStep must be
    // worked out after this, or the line would lean the wrong way.
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    int32_t majorSpan = major1 - major0;
    int32_t minorSpan = std::abs(minor1 - minor0);
    int32_t minorStep = minor1 >= minor0 ? 1 : -1;
    // The sign of error tells whether the minor coordinate moves before the next pixel. From (0,0)
    // to (4,2) the spans are 4 and 2 and error starts at 0, so it runs 0, -4, 0, -4, 0 and the
    // rows drawn are 0, 1, 1, 2, 2.
    int32_t error = 2 * minorSpan - majorSpan;
    int32_t minor = minor0;
    for (int32_t major = major0; major <= major1; ++major) {
        if (steep)
            WritePixel(surface, minor, major, pixel, bits);
        else
            WritePixel(surface, major, minor, pixel, bits);
        if (error < 0) {
            error += 2 * minorSpan;
        } else {
            minor += minorStep;
            error += 2 * (minorSpan - majorSpan);
        }
    }
}

int32_t Near(double v) {
    // 2.5 gives 3. The cast drops the fraction toward zero, so -0.7 gives 0 and so does -1.2.
    return static_cast<int32_t>(v + 0.5);
}

enum : uint32_t { kRight = 1, kLeft = 2, kAbove = 4, kBelow = 8 };

// The code is 0 exactly when the point lies inside the inclusive rectangle. Past a corner two bits
// are set, for example 5 for right and above.
uint32_t OutCode(const CIntRect &r, int32_t x, int32_t y) {
    uint32_t code = 0;
    if (x > r.right)
        code |= kRight;
    if (x < r.left)
        code |= kLeft;
    if (y < r.top)
        code |= kAbove;
    if (y > r.bottom)
        code |= kBelow;
    return code;
}

// Moves (mx, my) onto the rectangle's edge along the segment from (fx, fy); false when no
// crossing lies on the rectangle. The top/bottom crossing wins when both count.
bool MoveEndpoint(const CIntRect &r, int32_t fx, int32_t fy, int32_t &mx, int32_t &my) {
    double dx = static_cast<double>(mx) - fx;
    double dy = static_cast<double>(my) - fy;
    bool moved = false;
    int32_t nx = mx, ny = my;
    // dx cannot be 0 in this branch: ClipLineToRect has already refused segments with both ends
    // beyond the same side, so the fixed end has a different x. The same holds for dy below.
    if (mx > r.right || mx < r.left) {
        int32_t cx = mx > r.right ? r.right : r.left;
        int32_t y = Near(fy + dy / dx * (static_cast<double>(cx) - fx));
        // With a rectangle of 0..9 on both axes, moving (15,10) toward (5,5) crosses the right
        // edge at y = 7, which counts. The bottom edge is crossed at x = 13, which does not, so
        // the result is (9,7).
        if (r.top <= y && y <= r.bottom) {
            nx = cx;
            ny = y;
            moved = true;
        }
    }
    if (my > r.bottom || my < r.top) {
        int32_t cy = my > r.bottom ? r.bottom : r.top;
        int32_t x = Near(fx + dx / dy * (static_cast<double>(cy) - fy));
        if (r.left <= x && x <= r.right) {
            nx = x;
            ny = cy;
            moved = true;
        }
    }
    if (moved) {
        mx = nx;
        my = ny;
    }
    return moved;
}

} // namespace

uint16_t ScreenBlendMask16() {
    for (const PixelFormatRow &row : PixelFormatTable) {
        // The row is found by its code, not its position, and the whole format must match. 0x7BDE
        // clears the lowest bit of each channel in a 5-5-5 layout, and 0xF7DE does so for 5-6-5.
        if (row.code == 136)
            return ScreenPixelFormat == row.format ? 0x7BDE : 0xF7DE;
    }
    return 0xF7DE;
}

void PutPixel16(CSurfaceDesc &surface, ColourARGB colour, int32_t x, int32_t y) {
    if (Inside(surface, x, y))
        StorePixel16(Row16(surface, y) + x, ScreenPixel16(colour));
}

void BlendPixel16At(CSurfaceDesc &surface, ColourARGB colour, int32_t x, int32_t y) {
    if (Inside(surface, x, y))
        BlendPixel16(Row16(surface, y) + x, ScreenPixel16(colour), ScreenBlendMask16());
}

void DrawHLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t x1, int32_t x2, int32_t y) {
    if (!HasPixels(surface) || y < 0 || y >= surface.height || !ClampRun(x1, x2, surface.width))
        return;
    // Both ends belong to the run, hence the + 1; ClampRun has ensured a count of at least 1.
    FillSpan16(Row16(surface, y) + x1, x2 - x1 + 1, ScreenPixel16(colour));
}

void BlendHLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t x1, int32_t x2, int32_t y) {
    if (!HasPixels(surface) || y < 0 || y >= surface.height || !ClampRun(x1, x2, surface.width))
        return;
    BlendSpan16(Row16(surface, y) + x1, x2 - x1 + 1, ScreenPixel16(colour), ScreenBlendMask16());
}

void DrawVLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t y1, int32_t y2, int32_t x) {
    if (!HasPixels(surface) || x < 0 || x >= surface.width || !ClampRun(y1, y2, surface.height))
        return;
    // The run starts at its topmost visible pixel and steps by the pitch, which is counted in
    // pixels here, to reach the same column one row down.
    FillStrided16(Row16(surface, y1) + x, surface.pitch, y2 - y1 + 1, ScreenPixel16(colour));
}

void BlendVLine16(CSurfaceDesc &surface, ColourARGB colour, int32_t y1, int32_t y2, int32_t x) {
    if (!HasPixels(surface) || x < 0 || x >= surface.width || !ClampRun(y1, y2, surface.height))
        return;
    BlendStrided16(Row16(surface, y1) + x, surface.pitch, y2 - y1 + 1, ScreenPixel16(colour),
                   ScreenBlendMask16());
}

void FillSurfaceRect32(CSurfaceDesc &surface, const CIntRect &rect, uint32_t pixel) {
    if (!HasPixels(surface))
        return;
    int32_t left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    if (!ClampRun(left, right, surface.width) || !ClampRun(top, bottom, surface.height))
        return;
    for (int32_t y = top; y <= bottom; ++y) {
        uint32_t *row = reinterpret_cast<uint32_t *>(surface.Row(y));
        // std::fill stops before its end pointer, so the inclusive right edge needs the + 1.
        std::fill(row + left, row + right + 1, pixel);
    }
}

void FillSurfaceRect(CSurfaceDesc &surface, const CIntRect &rect, ColourARGB colour) {
    // The lock comes before the tests so that they see the data pointer as the lock leaves it. The
    // scope object gives the lock back on every return path.
    CSurfaceLockScope lock(surface, kSurfaceLockWrite);
    if (!HasPixels(surface))
        return;
    uint32_t bits = surface.format.bitCount;
    uint32_t pixel = ColourToPixel(surface.format, colour);
    if (bits == 32) {
        FillSurfaceRect32(surface, rect, pixel);
        return;
    }
    // The row loop treats whatever is neither 8 nor 16 bits as 24, so other sizes have to leave
    // here.
    if (bits != 8 && bits != 16 && bits != 24)
        return;
    int32_t left = rect.left, right = rect.right, top = rect.top, bottom = rect.bottom;
    if (!ClampRun(left, right, surface.width) || !ClampRun(top, bottom, surface.height))
        return;
    for (int32_t y = top; y <= bottom; ++y) {
        uint8_t *row = surface.Row(y);
        if (bits == 8) {
            std::memset(row + left, static_cast<uint8_t>(pixel), static_cast<size_t>(right - left + 1));
        } else if (bits == 16) {
            FillSpan16(reinterpret_cast<uint16_t *>(row) + left, right - left + 1,
                       static_cast<uint16_t>(pixel));
        } else {
            for (int32_t x = left; x <= right; ++x)
                WritePixel(surface, x, y, pixel, 24);
        }
    }
}

void ClearSurface(CSurfaceDesc &surface, ColourARGB colour) {
    CSurfaceLockScope lock(surface, kSurfaceLockWrite);
    if (!HasPixels(surface))
        return;
    // Colour value 0 converts to pixel 0, so zero bytes give the same picture as a fill. The width
    // must equal the pitch because the rows are cleared as one unbroken run: 640 x 480 at 16 bits
    // is 614400 bytes.
    if (colour.value == 0 && surface.width == surface.pitch) {
        size_t bytes = static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height) *
                       surface.format.bitCount / 8;
        std::memset(surface.data, 0, bytes);
        return;
    }
    FillSurfaceRect(surface, SurfaceRect(surface), colour);
}

void PutSurfacePixelClipped(CSurfaceDesc &surface, CIntPoint point, const CIntRect &clip, ColourARGB colour) {
    if (point.x < clip.left || point.x > clip.right || point.y < clip.top || point.y > clip.bottom)
        return;
    // The caller's clip may reach beyond the surface, so passing the first test is not enough to
    // write.
    if (!Inside(surface, point.x, point.y))
        return;
    WritePixel(surface, point.x, point.y, ColourToPixel(surface.format, colour), surface.format.bitCount);
}

void PutSurfacePixel(CSurfaceDesc &surface, CIntPoint point, ColourARGB colour) {
    PutSurfacePixelClipped(surface, point, SurfaceRect(surface), colour);
}

bool ClipLineToRect(const CIntRect &rect, int32_t &x0, int32_t &y0, int32_t &x1, int32_t &y1) {
    // Each endpoint is moved at most once. In a rectangle of 0..9, the segment (-5,5) to (15,5)
    // has codes 2 and 1; endpoint 1 moves to (9,5), then endpoint 0 to (0,5). When the result is
    // false, endpoint 1 may already have been changed.
    uint32_t code0 = OutCode(rect, x0, y0);
    uint32_t code1 = OutCode(rect, x1, y1);
    if (code0 == 0 && code1 == 0)
        return true;
    // A shared bit means both ends lie beyond the same side, so no part of the segment can reach
    // the rectangle.
    if (code0 & code1)
        return false;
    if (code1 != 0) {
        // Endpoint 1 first, when endpoint 0 is inside or both are outside.
        if (!MoveEndpoint(rect, x0, y0, x1, y1))
            return false;
        if (code0 == 0)
            return true;
    }
    // Endpoint 0, measured from endpoint 1 as it now stands. When both started outside and the
    // crossing of endpoint 0 is lost to rounding at a corner, the line only grazes the corner:
    // it is rejected rather than drawn with an endpoint outside.
    return MoveEndpoint(rect, x1, y1, x0, y0);
}

// The pixel size comes from the routine chosen, not from surface.format, so the caller must pick
// the one that fits the surface.
void DrawLine8(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel) {
    DrawLineBits(surface, p0, p1, clip, pixel, 8);
}

void DrawLine16(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel) {
    DrawLineBits(surface, p0, p1, clip, pixel, 16);
}

void DrawLine24(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel) {
    DrawLineBits(surface, p0, p1, clip, pixel, 24);
}

void DrawLine32(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip, uint32_t pixel) {
    DrawLineBits(surface, p0, p1, clip, pixel, 32);
}

void DrawSurfaceLine(CSurfaceDesc &surface, CIntPoint p0, CIntPoint p1, const CIntRect &clip,
                     ColourARGB colour) {
    uint32_t pixel = ColourToPixel(surface.format, colour);
    switch (surface.format.bitCount) {
    case 8:
        DrawLine8(surface, p0, p1, clip, pixel);
        break;
    case 16:
        DrawLine16(surface, p0, p1, clip, pixel);
        break;
    case 24:
        DrawLine24(surface, p0, p1, clip, pixel);
        break;
    case 32:
        DrawLine32(surface, p0, p1, clip, pixel);
        break;
    default:
        break;
    }
}

void FillCheckerboard(CSurfaceDesc &surface, int32_t cell) {
    // Guards the divisions by cell below.
    if (cell <= 0)
        return;
    ColourARGB black, white;
    black.value = 0xFF000000;
    white.value = 0xFFFFFFFF;
    for (int32_t y = 0; y < surface.height; ++y) {
        // With cell 8, (0,0) sums to 0 and is white, (8,0) sums to 1 and is black, and (8,8) sums
        // to 2 and is white again.
        for (int32_t x = 0; x < surface.width; ++x)
            PutSurfacePixel(surface, CIntPoint{x, y}, ((x / cell + y / cell) & 1) ? black : white);
    }
}
