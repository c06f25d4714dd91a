/*
 * Keeps a pyramid of depth ranges and answers whether a screen rectangle at a given depth may be
 * visible (true) or is hidden (false). Init lays out the levels, SetScreenScale maps screen
 * coordinates onto level 0, and a build folds 2x2 blocks upward; it must run again after level 0
 * changes, or the tests read stale ranges. A cell above level 0 holds 0xFFFF minus its lowest
 * depth in the top half and its highest depth in the bottom half. The tests differ mainly in how
 * they convert corners, then walk down from the smallest level where the rectangle fits one cell.
 */
#include "scene3d/z_pyramid.h"

#include "framework/clock.h"
#include "framework/exceptions.h"
#include "raster/3dnow_emulation.h"
#include "scene3d/transform_state.h"

#include <algorithm>
#include <bit>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define TBO_ZPYRAMID_X86 1
#endif

namespace {

// The box depth on the pyramid's scale: only the low 16 bits of trunc(1/z x 32768) take part. A
// value the 32-bit conversion cannot hold gives the processor's "integer indefinite"
// (0x80000000), whose low half is 0.
uint32_t DepthKey(float largestInvZ) {
    // Within 16 bits a larger key is nearer: 0.5 gives 16384 and 0.25 gives 8192. A stored pixel
    // hides the box only when its value is above the key.
    const float scaled = largestInvZ * 32768.0f;
    // The condition is negated so that a NaN, which fails both comparisons, also leaves here
    // instead of reaching the cast, where its result would be undefined.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFFFu;
}

// A rectangle that is empty (or not a number) or lies wholly off the pyramid covers nothing and
// is answered hidden before any clamping, so no corner can reach past the level table.
bool CoversNothing(float x0, float y0, float x1, float y1, uint32_t size) {
    const float limit = static_cast<float>(size);
    // Negated for the same reason: a NaN in any corner counts as empty. Equal edges pass, because
    // such a rectangle still touches one row or column.
    if (!(x0 <= x1) || !(y0 <= y1))
        return true;
    // With size 256, a left edge at 256.0 is off the pyramid, while a right edge at exactly 0.0
    // still touches column 0.
    return x1 < 0.0f || y1 < 0.0f || x0 >= limit || y0 >= limit;
}

// Clamps before converting, so the cast sees only values between 0 and largest, even for infinite
// input. Truncation then picks the pixel that holds the coordinate: 7.9 becomes 7.
int32_t TruncateIntoRange(float value, int32_t largest) {
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(largest))
        return largest;
    return static_cast<int32_t>(value);
}

// The top half stores the complement, which turns the comparison round. A minimum of 3 is stored
// as 0xFFFC, and for depth 5 the test 0xFFFC >= 0xFFFA holds just as 3 <= 5 does.
inline bool CellMinimumAtMost(ZPyramidCell cell, uint32_t depth) {
    return (cell >> 16) >= 0xFFFFu - depth;
}
inline bool CellMaximumAtMost(ZPyramidCell cell, uint32_t depth) {
    return (cell & 0xFFFFu) <= depth;
}

} // namespace

void CZPyramid::Init(uint32_t newSize) {
    // Checked before any member changes, so a rejected size leaves an existing pyramid as it was.
    // Two is the least size that yields a level 1, which the builds always fill.
    if (newSize < 2 || newSize > 32768 || !std::has_single_bit(newSize))
        throw Zarnex::CException("the z pyramid's size " + std::to_string(newSize) +
                                 " is not a power of two from 2 to 32768");
    size = newSize;
    largestX = static_cast<float>(size - 1);
    largestY = static_cast<float>(size - 1);
    const uint32_t levelCount = static_cast<uint32_t>(std::countr_zero(size));
    CPixelFormat z16;
    z16.SetFromCode(166);
    CPixelFormat argb;
    argb.SetFromCode(154);
    level0Surface.Create(static_cast<int32_t>(size), static_cast<int32_t>(size), z16, 0, 1);
    // Starts at half size and has one level fewer than the pyramid, because level 0 lives in its
    // own surface with a different cell width.
    levelSurface.Create(static_cast<int32_t>(size / 2), static_cast<int32_t>(size / 2), argb, 0, levelCount);

    level0Surface.Lock(kSurfaceLockWrite, 0);
    levelSurface.Lock(kSurfaceLockWrite, 0);
    // Clears entries left by an earlier Init with a larger size, which the loop below would not
    // overwrite.
    for (ZPyramidLevel &level : levels)
        level = ZPyramidLevel{};
    levels[0] = {level0Surface.data, size, static_cast<uint8_t>(levelCount)};
    // The upper levels lie back to back, four bytes a cell. For size 8, level 1 takes 64 bytes,
    // level 2 starts at byte 64 and level 3 at byte 80. These pointers stay in use after the
    // unlock, so the surfaces' storage must not move while the pyramid is in use.
    for (uint32_t l = 1; l <= levelCount; ++l) {
        uint8_t *cells =
            l == 1 ? levelSurface.data : levels[l - 1].cells + 4u * levels[l - 1].width * levels[l - 1].width;
        levels[l] = {cells, size >> l, static_cast<uint8_t>(levelCount - l)};
    }
    levelSurface.Unlock();
    level0Surface.Unlock();
}

void CZPyramid::SetScreenScale(float width, float height) {
    // Uses size, so it must follow Init and be repeated whenever Init changes the size. A 256
    // pyramid over a 1024-pixel-wide screen gives 0.25, which puts screen x 100 in column 25.
    scaleX = static_cast<float>(size) / width;
    scaleY = static_cast<float>(size) / height;
}

uint32_t CZPyramid::LevelCount() const {
    // Counts level 0 as well: size 256 gives 9 levels, from 256 down to 1 cell wide.
    return size == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(size)) + 1;
}

void CZPyramid::BuildMMX() {
    if (size == 0)
        return;
    // The extended set is tested first, because a processor that has it also has plain MMX and
    // would otherwise never reach the faster instructions.
    if (gProcessorFeatures & kCpuMmxExt)
        ZPyramidBuildMMXExtKernel();
    else if (gProcessorFeatures & kCpuMmx)
        ZPyramidBuildMMXKernel();
    else
        ZPyramidBuildPortable();
}

void CZPyramid::ZPyramidBuildPortable() {
    if (size == 0)
        return;
    CSurfaceLockScope base(level0Surface, kSurfaceLockWrite);
    CSurfaceLockScope upper(levelSurface, kSurfaceLockWrite);
    const uint16_t *depth = Level0();
    auto *first = reinterpret_cast<ZPyramidCell *>(levels[1].cells);
    for (uint32_t y = 0; y < size; y += 2) {
        const uint16_t *row0 = depth + y * size;
        const uint16_t *row1 = row0 + size;
        for (uint32_t x = 0; x < size; x += 2) {
            uint32_t lo = row0[x], hi = row0[x];
            for (uint32_t v : {uint32_t{row0[x + 1]}, uint32_t{row1[x]}, uint32_t{row1[x + 1]}}) {
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
            }
            // Pixels 5, 9, 7 and 3 have minimum 3 and maximum 9, which packs to 0xFFFC0009.
            first[(y / 2) * levels[1].width + x / 2] = ((0xFFFFu - lo) << 16) | hi;
        }
    }
    for (uint32_t l = 2; l < LevelCount(); ++l) {
        const auto *below = reinterpret_cast<const ZPyramidCell *>(levels[l - 1].cells);
        auto *cells = reinterpret_cast<ZPyramidCell *>(levels[l].cells);
        const uint32_t belowWidth = levels[l - 1].width;
        for (uint32_t y = 0; y < levels[l].width; ++y) {
            for (uint32_t x = 0; x < levels[l].width; ++x) {
                const ZPyramidCell *a = below + (2 * y) * belowWidth + 2 * x;
                const ZPyramidCell *b = a + belowWidth;
                // Because the minimum is stored complemented, the largest top half belongs to the
                // smallest minimum, and both halves need only a maximum. Cells 0xFFFC0009 and
                // 0xFFF00020 combine to 0xFFFC0020.
                uint32_t high = 0, low = 0;
                for (ZPyramidCell c : {a[0], a[1], b[0], b[1]}) {
                    high = (c >> 16) > high ? (c >> 16) : high;
                    low = (c & 0xFFFFu) > low ? (c & 0xFFFFu) : low;
                }
                cells[y * levels[l].width + x] = (high << 16) | low;
            }
        }
    }
}

#if TBO_ZPYRAMID_X86
namespace {

// Signed 16-bit lane maximum and minimum: the plain MMX set has no such instruction, so the
// kernel selects through a compare mask; the extended set has them.
struct MmxPlain {
    static __m64 Max(__m64 a, __m64 b) {
        // The mask is all ones in lanes where a is greater, so the and/andnot pair takes a there
        // and b elsewhere.
        const __m64 greater = _mm_cmpgt_pi16(a, b);
        return _mm_or_si64(_mm_and_si64(greater, a), _mm_andnot_si64(greater, b));
    }
    static __m64 Min(__m64 a, __m64 b) {
        const __m64 greater = _mm_cmpgt_pi16(a, b);
        return _mm_or_si64(_mm_and_si64(greater, b), _mm_andnot_si64(greater, a));
    }
    static void Prefetch(const void *) {}
};
struct MmxExtended {
    static __m64 Max(__m64 a, __m64 b) { return _mm_max_pi16(a, b); }
    static __m64 Min(__m64 a, __m64 b) { return _mm_min_pi16(a, b); }
    static void Prefetch(const void *address) {
        _mm_prefetch(static_cast<const char *>(address), _MM_HINT_NTA);
    }
};

inline __m64 Load64(const void *address) {
    __m64 value;
    __builtin_memcpy(&value, address, sizeof value);
    return value;
}
inline void Store64(void *address, __m64 value) {
    __builtin_memcpy(address, &value, sizeof value);
}

// Four level-0 pixels of two rows give two level-1 cells.
template <class Ops> __m64 FirstLevelPair(const uint16_t *row0, const uint16_t *row1) {
    const __m64 a = Load64(row0);
    const __m64 b = Load64(row1);
    // Folds the two rows together lane by lane first; the even and odd columns are folded against
    // each other afterwards.
    const __m64 low = Ops::Min(a, b);
    const __m64 high = Ops::Max(a, b);
    const __m64 evenMask = _mm_set_pi32(0xFFFF, 0xFFFF);
    // Even lanes against odd lanes, each in the low half of its 32-bit lane (high half zero).
    const __m64 minimum = Ops::Min(_mm_and_si64(low, evenMask), _mm_srli_pi32(low, 16));
    const __m64 maximum = Ops::Max(_mm_and_si64(high, evenMask), _mm_srli_pi32(high, 16));
    // XOR with 0xFFFF equals 0xFFFF minus the value, giving the complemented minimum, which the
    // shift moves into the top half above the maximum.
    return _mm_or_si64(_mm_slli_pi32(_mm_xor_si64(minimum, evenMask), 16), maximum);
}

template <class Ops> void BuildKernel(CZPyramid &pyramid) {
    // Lanes compare as signed 16-bit numbers. Depths from 0 to 0x7FFF keep their order, and their
    // complements all fall in 0x8000 to 0xFFFF, where signed order matches unsigned order too, so
    // the upper levels can use the same maximum on both halves.
    const uint32_t size = pyramid.size;
    const uint16_t *depth = pyramid.Level0();
    auto *first = reinterpret_cast<ZPyramidCell *>(pyramid.levels[1].cells);
    const uint32_t firstWidth = pyramid.levels[1].width;
    for (uint32_t y = 0; y < size; y += 2) {
        const uint16_t *row0 = depth + y * size;
        const uint16_t *row1 = row0 + size;
        ZPyramidCell *out = first + (y / 2) * firstWidth;
        uint32_t x = 0;
        Ops::Prefetch(row0 + 2 * size);
        Ops::Prefetch(row1 + 2 * size);
        // Sixteen pixels (eight cells) a step, then pairs of cells.
        for (; x + 16 <= size; x += 16) {
            Store64(out + x / 2, FirstLevelPair<Ops>(row0 + x, row1 + x));
            Store64(out + x / 2 + 2, FirstLevelPair<Ops>(row0 + x + 4, row1 + x + 4));
            Store64(out + x / 2 + 4, FirstLevelPair<Ops>(row0 + x + 8, row1 + x + 8));
            Store64(out + x / 2 + 6, FirstLevelPair<Ops>(row0 + x + 12, row1 + x + 12));
        }
        // Does the work for sizes 4 and 8. From 16 up, size is a multiple of 16 and the loop above
        // has already consumed the row.
        for (; x + 4 <= size; x += 4)
            Store64(out + x / 2, FirstLevelPair<Ops>(row0 + x, row1 + x));
        for (; x < size; x += 2) {
            // A two-pixel-wide level 0 (size 2): one cell from the four pixels.
            const __m64 a = _mm_cvtsi32_si64(static_cast<int>(row0[x] | (uint32_t{row0[x + 1]} << 16)));
            const __m64 b = _mm_cvtsi32_si64(static_cast<int>(row1[x] | (uint32_t{row1[x + 1]} << 16)));
            const __m64 low = Ops::Min(a, b);
            const __m64 high = Ops::Max(a, b);
            const __m64 mask = _mm_cvtsi32_si64(0xFFFF);
            const __m64 minimum = Ops::Min(_mm_and_si64(low, mask), _mm_srli_pi32(low, 16));
            const __m64 maximum = Ops::Max(_mm_and_si64(high, mask), _mm_srli_pi32(high, 16));
            out[x / 2] = static_cast<uint32_t>(
                _mm_cvtsi64_si32(_mm_or_si64(_mm_slli_pi32(_mm_xor_si64(minimum, mask), 16), maximum)));
        }
    }
    // Upper levels: both halves of a cell are maxima, two cells per register.
    for (uint32_t l = 2; l < pyramid.LevelCount(); ++l) {
        const auto *below = reinterpret_cast<const ZPyramidCell *>(pyramid.levels[l - 1].cells);
        auto *cells = reinterpret_cast<ZPyramidCell *>(pyramid.levels[l].cells);
        const uint32_t belowWidth = pyramid.levels[l - 1].width;
        const uint32_t width = pyramid.levels[l].width;
        for (uint32_t y = 0; y < width; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const ZPyramidCell *a = below + (2 * y) * belowWidth + 2 * x;
                // Each load takes two neighbouring cells of one row. The vertical maximum leaves
                // two cells, and shifting the second down onto the first reduces them to one in
                // the low 32 bits.
                const __m64 vertical = Ops::Max(Load64(a), Load64(a + belowWidth));
                const __m64 both = Ops::Max(vertical, _mm_srli_si64(vertical, 32));
                cells[y * width + x] = static_cast<uint32_t>(_mm_cvtsi64_si32(both));
            }
        }
    }
    // MMX registers share storage with the x87 stack, so without this later x87 floating-point
    // code would find the stack marked full.
    _mm_empty();
}

template <class Ops> void BuildLocked(CZPyramid &pyramid) {
    if (pyramid.size == 0)
        return;
    // Both locks last until the kernel returns, since it works through the level pointers stored
    // by Init.
    CSurfaceLockScope base(pyramid.level0Surface, kSurfaceLockRead);
    CSurfaceLockScope upper(pyramid.levelSurface, kSurfaceLockWrite);
    BuildKernel<Ops>(pyramid);
}

} // namespace
#endif

void CZPyramid::ZPyramidBuildMMXKernel() {
#if TBO_ZPYRAMID_X86
    BuildLocked<MmxPlain>(*this);
#else
    ZPyramidBuildPortable();
#endif
}

void CZPyramid::ZPyramidBuildMMXExtKernel() {
#if TBO_ZPYRAMID_X86
    BuildLocked<MmxExtended>(*this);
#else
    ZPyramidBuildPortable();
#endif
}

bool CZPyramid::OcclusionTest(float left, float top, float right, float bottom, float largestInvZ) const {
    // The first supported variant wins, so the order matters on processors that report several of
    // these features.
    if (gProcessorFeatures & kCpuSse)
        return ZPyramidOcclusionTestSSE(left, top, right, bottom, largestInvZ);
    if (gProcessorFeatures & kCpu3DNow)
        return ZPyramidOcclusionTest3DNow(left, top, right, bottom, largestInvZ);
    if (gProcessorFeatures & kCpuCmov)
        return ZPyramidOcclusionTestP6(left, top, right, bottom, largestInvZ);
    return ZPyramidOcclusionTest(left, top, right, bottom, largestInvZ);
}

bool CZPyramid::ZPyramidOcclusionTest(float left, float top, float right, float bottom,
                                      float largestInvZ) const {
    // With no pyramid nothing can be ruled out, so the box is reported visible.
    if (size == 0)
        return true;
    const float sx0 = left * scaleX, sy0 = top * scaleY, sx1 = right * scaleX, sy1 = bottom * scaleY;
    if (CoversNothing(sx0, sy0, sx1, sy1, size))
        return false;
    const uint32_t depth = DepthKey(largestInvZ);
    const int32_t last = static_cast<int32_t>(size - 1);
    const int32_t x0 = TruncateIntoRange(sx0, last), y0 = TruncateIntoRange(sy0, last);
    const int32_t x1 = TruncateIntoRange(sx1, last), y1 = TruncateIntoRange(sy1, last);

    uint32_t top_level = 0;
    // Finds the first level where both corners share a cell. Columns 5 and 6 become 2 and 3 at
    // level 1 and both 1 at level 2, so the walk starts at 2. Clamped corners all reach 0 at the
    // top level, which ends the loop within the table.
    while ((x0 >> top_level) != (x1 >> top_level) || (y0 >> top_level) != (y1 >> top_level))
        ++top_level;

    bool descended = false;
    for (uint32_t l = top_level; l >= 1; --l) {
        const int32_t cx0 = x0 >> l, cy0 = y0 >> l, cx1 = x1 >> l, cy1 = y1 >> l;
        if (cy0 > cy1)
            return false;
        const auto *cells = reinterpret_cast<const ZPyramidCell *>(levels[l].cells);
        const ZPyramidCell *found = nullptr;
        for (int32_t y = cy0; y <= cy1 && !found; ++y)
            for (int32_t x = cx0; x <= cx1; ++x)
                if (CellMinimumAtMost(cells[y * levels[l].width + x], depth)) {
                    found = &cells[y * levels[l].width + x];
                    break;
                }
        // No cell under the rectangle has a depth at or below the key, so each pixel it covers is
        // nearer than the box.
        if (!found)
            return false;
        // The cell overlaps the rectangle and even its highest depth is at or below the key, so a
        // covered pixel is certain to show the box. Otherwise the cell is mixed, and the next
        // level down is scanned over the whole rectangle.
        if (CellMaximumAtMost(*found, depth))
            return true;
        descended = true;
    }
    const uint16_t *pixels = Level0();
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x)
            if (pixels[y * static_cast<int32_t>(size) + x] <= depth)
                return true;
        // After a descent the answer is true whatever the pixels say. It is cautious, since a
        // level-1 cell can include pixels just outside the rectangle. Only a rectangle that fits
        // one pixel is decided by the pixel itself.
        if (descended)
            return true;
    }
    return false;
}

bool CZPyramid::TestFromCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t depth) const {
    // Expects corners already clamped to the pyramid and in order. XOR keeps the bits where they
    // differ, and the width of the result is the shift that makes them agree: 5 ^ 6 is 3, width 2,
    // so level 2.
    const uint32_t spread = static_cast<uint32_t>((x0 ^ x1) | (y0 ^ y1));
    if (spread == 0)
        return Level0()[y0 * static_cast<int32_t>(size) + x0] <= depth;
    const uint32_t topLevel = static_cast<uint32_t>(std::bit_width(spread));
    for (uint32_t l = topLevel; l >= 1; --l) {
        const int32_t cx0 = x0 >> l, cy0 = y0 >> l, cx1 = x1 >> l, cy1 = y1 >> l;
        const auto *cells = reinterpret_cast<const ZPyramidCell *>(levels[l].cells);
        // Scan direction affects only how soon the walk stops, not its answer: a cell wholly at or
        // below the key keeps supplying matches at each lower level.
        const ZPyramidCell *found = nullptr;
        // Below the top level a row is scanned from its right end.
        for (int32_t y = cy0; y <= cy1 && !found; ++y)
            for (int32_t x = cx1; x >= cx0; --x)
                if (CellMinimumAtMost(cells[y * levels[l].width + x], depth)) {
                    found = &cells[y * levels[l].width + x];
                    break;
                }
        if (!found)
            return false;
        if (CellMaximumAtMost(*found, depth))
            return true;
    }
    // Reaching level 0 through a descent: some background there is farther than the box.
    return true;
}

bool CZPyramid::ZPyramidOcclusionTestP6(float left, float top, float right, float bottom,
                                        float largestInvZ) const {
    if (size == 0)
        return true;
    const float sx0 = left * scaleX, sy0 = top * scaleY, sx1 = right * scaleX, sy1 = bottom * scaleY;
    if (CoversNothing(sx0, sy0, sx1, sy1, size))
        return false;
    // NaN corners were turned away above, so these clamps leave ordered values from 0 to size - 1
    // that fit the integer conversion.
    const float fx0 = std::min(std::max(sx0, 0.0f), largestX), fy0 = std::min(std::max(sy0, 0.0f), largestY);
    const float fx1 = std::max(std::min(sx1, largestX), 0.0f), fy1 = std::max(std::min(sy1, largestY), 0.0f);
    return TestFromCorners(static_cast<int32_t>(fx0), static_cast<int32_t>(fy0), static_cast<int32_t>(fx1),
                           static_cast<int32_t>(fy1), DepthKey(largestInvZ));
}

bool CZPyramid::ZPyramidOcclusionTest3DNow(float left, float top, float right, float bottom,
                                           float largestInvZ) const {
    if (size == 0)
        return true;
    const PackedFloat2 scale{scaleX, scaleY};
    const PackedFloat2 low{left * scale.lo, top * scale.hi};
    const PackedFloat2 high{right * scale.lo, bottom * scale.hi};
    if (CoversNothing(low.lo, low.hi, high.lo, high.hi, size))
        return false;
    const PackedFloat2 clampedLow{std::min(std::max(low.lo, 0.0f), largestX),
                                  std::min(std::max(low.hi, 0.0f), largestY)};
    const PackedFloat2 clampedHigh{std::max(std::min(high.lo, largestX), 0.0f),
                                   std::max(std::min(high.hi, largestY), 0.0f)};
    // PF2ID truncates toward zero, so the corners match those of the plain casts.
    const PackedInt2 corner0 = Pf2id(clampedLow);
    const PackedInt2 corner1 = Pf2id(clampedHigh);
    return TestFromCorners(corner0.lo, corner0.hi, corner1.lo, corner1.hi, DepthKey(largestInvZ));
}

bool CZPyramid::ZPyramidOcclusionTestSSE(float left, float top, float right, float bottom,
                                         float largestInvZ) const {
    if (size == 0)
        return true;
    const float sx0 = left * scaleX, sy0 = top * scaleY, sx1 = right * scaleX, sy1 = bottom * scaleY;
    if (CoversNothing(sx0, sy0, sx1, sy1, size))
        return false;
    const float fx0 = std::min(std::max(sx0, 0.0f), largestX), fy0 = std::min(std::max(sy0, 0.0f), largestY);
    const float fx1 = std::max(std::min(sx1, largestX), 0.0f), fy1 = std::max(std::min(sy1, largestY), 0.0f);
#if TBO_ZPYRAMID_X86
    // The conversion follows the SSE control word; the transform routines' word truncates.
    CSseTransformScope truncating;
    // Under the usual round-to-nearest mode 3.9 would become 4 and shift the corner by a pixel;
    // with the scope in force it becomes 3.
    const int32_t x0 = _mm_cvtss_si32(_mm_set_ss(fx0)), y0 = _mm_cvtss_si32(_mm_set_ss(fy0));
    const int32_t x1 = _mm_cvtss_si32(_mm_set_ss(fx1)), y1 = _mm_cvtss_si32(_mm_set_ss(fy1));
#else
    const int32_t x0 = static_cast<int32_t>(fx0), y0 = static_cast<int32_t>(fy0);
    const int32_t x1 = static_cast<int32_t>(fx1), y1 = static_cast<int32_t>(fy1);
#endif
    // On x86 the scope is still active while DepthKey runs, but multiplying by a power of two is
    // exact, so the rounding mode does not alter the key.
    return TestFromCorners(x0, y0, x1, y1, DepthKey(largestInvZ));
}

CPixelFormat &MakeD32Format(CPixelFormat &descriptor) {
    // Changes the caller's descriptor in place and returns the same object, so the call can be
    // used inside an expression.
    descriptor.SetFromCode(165);
    return descriptor;
}
