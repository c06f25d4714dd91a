/*
 * Copies 16-bit rectangles between surfaces, builds mip chains, darkens a surface through a
 * coverage mask and a shadow buffer, and makes a rotation matrix from two directions. Both
 * rectangle copies go through CopyRows, which locks the two surfaces, has FitCopy cut the area to
 * what both can supply, and calls a row function for each line. The mip and shadow code also works
 * on locked surfaces and tests the data pointers only after locking. The matrix code stands apart
 * and touches no surface.
 */
#include "gfx2d/rect_copy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The part of a copy that lies inside both surfaces: `width` x `height` pixels from
// (sourceX, sourceY) to (destinationX, destinationY).
struct CopyArea {
    int32_t sourceX = 0, sourceY = 0;
    int32_t destinationX = 0, destinationY = 0;
    int32_t width = 0, height = 0;
};

// One axis: both corners move inward by the same amount until neither lies before its surface,
// then the run is the shorter of the two rectangles cut at their surface's far edge.
bool FitAxis(int32_t destinationFirst, int32_t destinationLast, int32_t destinationSize, int32_t sourceFirst,
             int32_t sourceLast, int32_t sourceSize, int32_t &destinationStart, int32_t &sourceStart,
             int32_t &count) {
    // Worked in 64 bits because negating or adding to extreme 32-bit coordinates could overflow.
    // Destination -3..6 on size 100 with source 10..19 on size 15 gives shift 3, starts 0 and 13,
    // room for 7 and 2 pixels, and so a count of 2.
    int64_t shift =
        std::max<int64_t>({0, -static_cast<int64_t>(destinationFirst), -static_cast<int64_t>(sourceFirst)});
    int64_t d0 = destinationFirst + shift;
    int64_t s0 = sourceFirst + shift;
    int64_t destinationCount = std::min<int64_t>(destinationLast, destinationSize - 1) - d0 + 1;
    int64_t sourceCount = std::min<int64_t>(sourceLast, sourceSize - 1) - s0 + 1;
    int64_t n = std::min(destinationCount, sourceCount);
    if (n <= 0)
        return false;
    destinationStart = static_cast<int32_t>(d0);
    sourceStart = static_cast<int32_t>(s0);
    count = static_cast<int32_t>(n);
    return true;
}

// Nothing is scaled or converted: formats must be equal and 16 bits wide, and rectangles of
// different sizes copy only the shorter run on each axis. The area is meaningful only when the
// result is true, since the x axis may be filled in before the y axis fails.
bool FitCopy(const CSurfaceDesc &destination, const CIntRect &destinationRect, const CSurfaceDesc &source,
             const CIntRect &sourceRect, CopyArea &area) {
    if (destination.data == nullptr || source.data == nullptr)
        return false;
    if (!(destination.format == source.format) || destination.format.bitCount != 16)
        return false;
    return FitAxis(destinationRect.left, destinationRect.right, destination.width, sourceRect.left,
                   sourceRect.right, source.width, area.destinationX, area.sourceX, area.width) &&
           FitAxis(destinationRect.top, destinationRect.bottom, destination.height, sourceRect.top,
                   sourceRect.bottom, source.height, area.destinationY, area.sourceY, area.height);
}

template <typename RowCopy>
void CopyRows(CSurfaceDesc &destination, const CIntRect &destinationRect, CSurfaceDesc &source,
              const CIntRect &sourceRect, RowCopy copyRow) {
    // Held in optionals so that the locks can be released by hand at the end, destination first;
    // plain scope objects would be released in the reverse of their creation order.
    std::optional<CSurfaceLockScope> destinationLock(std::in_place, destination, kSurfaceLockWrite);
    std::optional<CSurfaceLockScope> sourceLock(std::in_place, source, kSurfaceLockRead);
    CopyArea area;
    if (FitCopy(destination, destinationRect, source, sourceRect, area)) {
        for (int32_t y = 0; y < area.height; ++y) {
            auto *out =
                reinterpret_cast<uint16_t *>(destination.Row(area.destinationY + y)) + area.destinationX;
            auto *in = reinterpret_cast<const uint16_t *>(source.Row(area.sourceY + y)) + area.sourceX;
            copyRow(out, in, area.width);
        }
    }
    destinationLock.reset();
    sourceLock.reset();
}

// Level n + 1 follows level n in the block; each level is given a quarter of the bytes of the one
// before it, whatever its halved size holds (MipNextLevelBytes).
template <typename Pixel> void BuildLevels(CMipSurface &surface) {
    const CPixelFormat &format = surface.format;
    // Alpha is not among the masks, so the alpha bits of each generated level are 0.
    const uint32_t masks[3] = {format.redMask, format.greenMask, format.blueMask};
    uint8_t *level = surface.data;
    int32_t width = surface.width;
    int32_t height = surface.height;
    int32_t pitch = surface.pitch;
    if (pitch < width || level == nullptr)
        return; // a bottom-up or narrower-than-wide surface is no chain
    uint64_t levelBytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height) * sizeof(Pixel);
    // Written as n + 1 < levelCount so that a count of 0 runs no pass instead of wrapping around.
    for (uint32_t n = 0; n + 1 < surface.levelCount; ++n) {
        uint8_t *next = level + levelBytes;
        int32_t nextWidth = width >> 1;
        int32_t nextHeight = height >> 1;
        // The chain ends once the shorter side would halve to 0: 8 x 2 gives 4 x 1 and then stops,
        // whatever levelCount says.
        if (nextWidth <= 0 || nextHeight <= 0)
            break;
        for (int32_t y = 0; y < nextHeight; ++y) {
            // Only the first level may have padding in its rows. Generated levels are packed,
            // which is why pitch becomes nextWidth at the end of the pass. An odd last row or
            // column is left out of the average.
            const auto *above = reinterpret_cast<const Pixel *>(level) + static_cast<int64_t>(2 * y) * pitch;
            const auto *below = above + pitch;
            auto *out = reinterpret_cast<Pixel *>(next) + static_cast<int64_t>(y) * nextWidth;
            for (int32_t x = 0; x < nextWidth; ++x) {
                uint32_t p1 = above[2 * x], p2 = above[2 * x + 1], p3 = below[2 * x], p4 = below[2 * x + 1];
                uint32_t result = 0;
                // Each channel is summed on its own so that no carry reaches its neighbour, and
                // the final mask removes fraction bits that the shift pushes into the channel
                // below. With mask 0x07E0, one pixel of 0x0020 and three of 0 sum to 0x0020, shift
                // to 0x0008 and end as 0.
                for (uint32_t m : masks)
                    result |= (((p1 & m) + (p2 & m) + (p3 & m) + (p4 & m)) >> 2) & m;
                out[x] = static_cast<Pixel>(result);
            }
        }
        level = next;
        levelBytes = MipNextLevelBytes(levelBytes, sizeof(Pixel) * 8);
        width = nextWidth;
        height = nextHeight;
        pitch = nextWidth;
    }
}

void BuildMipLevelsOf(CMipSurface &surface, uint32_t bits) {
    // Both modes are needed because each level is read back to make the next. They are set in
    // flags before Lock, which itself is passed 0, and cleared again before Unlock.
    surface.flags |= kSurfaceLockRead | kSurfaceLockWrite;
    surface.Lock(0);
    if (bits == 16)
        BuildLevels<uint16_t>(surface);
    else
        BuildLevels<uint32_t>(surface);
    surface.flags &= kSurfaceUnlockMask;
    surface.Unlock();
}

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Length(const Vec3 &v) {
    return std::sqrt(v.LengthSquared());
}

} // namespace

void CopyRect16(CSurfaceDesc &destination, const CIntRect &destinationRect, CSurfaceDesc &source,
                const CIntRect &sourceRect) {
    CopyRows(destination, destinationRect, source, sourceRect,
             [](uint16_t *out, const uint16_t *in, int32_t n) {
                 // memmove keeps a row correct even when its source and destination pixels
                 // overlap.
                 std::memmove(out, in, static_cast<size_t>(n) * sizeof(uint16_t));
             });
}

void CopyRectTransparent16(CSurfaceDesc &destination, const CIntRect &destinationRect, CSurfaceDesc &source,
                           const CIntRect &sourceRect, ColourARGB key) {
    // The key is converted once, in the source's format, and then compared with all 16 bits of
    // each source pixel.
    const uint16_t keyPixel = static_cast<uint16_t>(ColourToPixel(source.format, key));
    CopyRows(destination, destinationRect, source, sourceRect,
             [keyPixel](uint16_t *out, const uint16_t *in, int32_t n) {
                 // Written as a select over every pixel (a keyed pixel rewrites the value it
                 // already has) so that the compiler can copy many pixels per instruction.
                 for (int32_t x = 0; x < n; ++x)
                     out[x] = in[x] != keyPixel ? in[x] : out[x];
             });
}

void BuildMipLevels(CMipSurface &surface) {
    if (surface.format.bitCount == 16)
        BuildMipLevelsOf(surface, 16);
    else if (surface.format.bitCount == 32)
        BuildMipLevels32(surface);
}

// Does not test the bit count itself; called directly, it treats the pixels as 32-bit whatever the
// format says.
void BuildMipLevels32(CMipSurface &surface) {
    BuildMipLevelsOf(surface, 32);
}

void ApplyShadowBuffer16(CSurfaceDesc &destination, CSurfaceDesc &shadowBuffer,
                         const CoverageRows &coverage) {
    std::optional<CSurfaceLockScope> destinationLock(std::in_place, destination,
                                                     kSurfaceLockWrite | kSurfaceLockExtra);
    std::optional<CSurfaceLockScope> bufferLock(std::in_place, shadowBuffer, kSurfaceLockRead);
    const int32_t width = destination.width;
    const int32_t height = destination.height;
    const int32_t bufferWidth = shadowBuffer.width;
    const int32_t bufferHeight = shadowBuffer.height;
    if (destination.data != nullptr && shadowBuffer.data != nullptr && width > 0 && height > 0 &&
        bufferWidth > 0 && bufferHeight > 0 && coverage.rows != nullptr && coverage.blocksPerRow > 0 &&
        coverage.blocksPerRow <= 64) {
        // Destination pixels per buffer pixel on each axis; a scale below 1 leaves some buffer
        // pixels with nothing to darken.
        const float sx = static_cast<float>(width) / static_cast<float>(bufferWidth);
        const float sy = static_cast<float>(height) / static_cast<float>(bufferHeight);
        const uint32_t red = destination.format.redMask, green = destination.format.greenMask;
        // Halving shifts the whole pixel right by one, and this mask drops the bit each channel
        // loses into its neighbour. For red 0xF800 and green 0x07E0 it is 0x7BEF. The 0xF part
        // fits a five-bit blue at the bottom of the pixel.
        const uint16_t keep = static_cast<uint16_t>(((red >> 1) & red) | ((green >> 1) & green) | 0xF);
        const int64_t blocks = coverage.blocksPerRow;
        const int64_t blockWidth = coverage.blockWidth;
        const int64_t edgeColumn = blockWidth * blocks - 1;

        // Rows and buffer pixels outside the mask, the buffer or the destination are never touched.
        const int32_t firstRow = std::max(coverage.firstRow, 0);
        const int32_t lastRow = static_cast<int32_t>(std::min<int64_t>(
            {coverage.lastRow, static_cast<int64_t>(coverage.rowCount) - 1, bufferHeight - 1}));

        int32_t yFirst = 0, yLast = -1;
        auto darken = [&](float b) {
            // The last pixel is one before the truncated start of the next cell, so neighbours in
            // a run neither overlap nor leave a gap. With sx = 2.5 the cells cover 0..1, 2..4 and
            // 5..6.
            int32_t xFirst = std::max(static_cast<int32_t>(b), 0);
            int32_t xLast = std::min(static_cast<int32_t>(b + sx) - 1, width - 1);
            for (int32_t y = yFirst; y <= yLast; ++y) {
                uint16_t *row = reinterpret_cast<uint16_t *>(destination.Row(y));
                for (int32_t x = xFirst; x <= xLast; ++x)
                    row[x] = static_cast<uint16_t>((row[x] >> 1) & keep);
            }
        };

        float o = static_cast<float>(firstRow) * sy;
        for (int32_t r = firstRow; r <= lastRow; ++r, o += sy) {
            yFirst = std::max(static_cast<int32_t>(o), 0);
            yLast = std::min(static_cast<int32_t>(o + sy) - 1, height - 1);
            uint64_t word = coverage.rows[r];
            // A shift by 64 is undefined, so a full 64-block row skips the masking; the loop below
            // tests k < 64 first for the same reason.
            if (blocks < 64)
                word &= (uint64_t(1) << blocks) - 1;
            const uint16_t *bufferRow = reinterpret_cast<const uint16_t *>(shadowBuffer.Row(r));
            int k = 0;
            while (k < 64 && (word >> k) != 0) {
                // Finds the next run of set bits. Bit 0 is the rightmost block, so columns are
                // counted back from the right: with 8 blocks of width 4, the word 0110 gives k =
                // 1, n = 2 and columns 20..27.
                k += std::countr_zero(word >> k);
                int n = std::countr_one(word >> k);
                const int64_t firstColumn = blockWidth * (blocks - k - n);
                const int64_t lastColumn = blockWidth * (blocks - k) - 1;
                k += n;

                // Each run starts as if the column before it held 0x0FFF, so nothing carries over
                // from the previous run.
                uint16_t previous = 0x0FFF;
                bool darkened = false;
                float b = static_cast<float>(firstColumn) * sx;
                float d = 0.0f;
                const int64_t walkEnd = std::min<int64_t>(lastColumn, bufferWidth - 1);
                for (int64_t x = firstColumn; x <= walkEnd; ++x, b += sx) {
                    uint16_t value = bufferRow[x];
                    // A pixel counts when it or its left neighbour differs from 0x0FFF, which
                    // widens each marked stretch by one column to the right.
                    if (value != 0x0FFF || previous != 0x0FFF) {
                        darken(b);
                        d = b + sx;
                        darkened = true;
                    }
                    previous = value;
                }
                // A run that touches the mask's right edge darkens one further cell, just after
                // the last one darkened. The test uses the uncut lastColumn, not walkEnd, so a
                // narrower buffer does not change it.
                if (darkened && lastColumn == edgeColumn)
                    darken(d);
            }
        }
    }
    destinationLock.reset();
    bufferLock.reset();
}

// Neither vector may have zero length and the two may not be parallel, or a division by length 0
// follows. The up axis y is kept exactly, and z is the direction with its part along y removed.
// Direction (0,0,1) with down (0,-1,0) gives x = (1,0,0), y = (0,1,0) and z = (0,0,1).
Matrix3 LookAtMatrix(const Vec3 &direction, const Vec3 &down) {
    Vec3 u = direction / Length(direction);
    Vec3 y = (down / Length(down)) * -1.0f;
    Vec3 x = Cross(y, u);
    x = x / Length(x);
    Vec3 z = Cross(x, y);
    // x and y are already perpendicular unit vectors, so this only takes out rounding error.
    z = z / Length(z);
    return Matrix3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}
