#pragma once
// A hierarchical depth structure over the pre-rendered background of one view: level 0 holds the
// background's 16-bit depth (32768 / z, larger is nearer); every coarser cell keeps both the
// nearest and the farthest depth of the pixels it covers, so a box's rectangle is usually
// answered from one or a few coarse cells. Main thread only.
#include "gfx2d/surface.h"

#include <cstdint>

// A cell of levels 1 and up: high half 0xFFFF - (smallest covered depth), low half the largest.
using ZPyramidCell = uint32_t;

struct ZPyramidLevel {
    // Level 0: 16-bit depth values; levels 1 and up: ZPyramidCell values. Rows of `width` cells.
    uint8_t *cells = nullptr;
    uint32_t width = 0;
    uint8_t log2Width = 0;
};

class CZPyramid {
public:
    static constexpr uint32_t kMaxLevels = 16;

    CZPyramid() = default;
    CZPyramid(const CZPyramid &) = delete;
    CZPyramid &operator=(const CZPyramid &) = delete;

    // Creates both surfaces for a power-of-two size (2 to 32768) and fills the level table; any
    // other size is refused with Zarnex::CException.
    void Init(uint32_t size);
    // Scale factors from render-target pixels to level-0 pixels.
    void SetScreenScale(float width, float height);

    // Rebuilds levels 1 and up from a complete level 0, by the processor feature word: extended
    // MMX, else MMX, else the portable build. The MMX builds compare signed 16-bit values, so
    // they agree with the portable build only while every depth is below 0x8000.
    void BuildMMX();
    void ZPyramidBuildPortable();
    void ZPyramidBuildMMXKernel();
    void ZPyramidBuildMMXExtKernel();

    // True when the rectangle (render-target pixels) may be visible at the given largest 1/z,
    // false when the background hides it. Chooses its member by the processor feature word.
    bool OcclusionTest(float left, float top, float right, float bottom, float largestInvZ) const;
    bool ZPyramidOcclusionTest(float left, float top, float right, float bottom, float largestInvZ) const;
    // The processor members leave the truncating x87 control word (0x0E7F) in force, as the
    // drawing code that follows expects.
    bool ZPyramidOcclusionTestP6(float left, float top, float right, float bottom, float largestInvZ) const;
    bool ZPyramidOcclusionTest3DNow(float left, float top, float right, float bottom,
                                    float largestInvZ) const;
    bool ZPyramidOcclusionTestSSE(float left, float top, float right, float bottom, float largestInvZ) const;

    // Level 0 as 16-bit values, `size` per row; valid after Init.
    uint16_t *Level0() const { return reinterpret_cast<uint16_t *>(levels[0].cells); }
    // Cell (x, y) of a level 1 and up.
    ZPyramidCell Cell(uint32_t level, uint32_t x, uint32_t y) const {
        return reinterpret_cast<const ZPyramidCell *>(levels[level].cells)[y * levels[level].width + x];
    }
    // Number of levels in use: log2(size) + 1.
    uint32_t LevelCount() const;

    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float largestX = 0.0f;
    float largestY = 0.0f;
    uint32_t size = 0;
    ZPyramidLevel levels[kMaxLevels];
    CMipSurface level0Surface;
    CMipSurface levelSurface;

private:
    // The shared tail of the processor members, after their own clamping and conversion.
    bool TestFromCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t depth) const;
};

// The format the depth-file loader compares a file's format with: "d32" (code 165).
CPixelFormat &MakeD32Format(CPixelFormat &descriptor);
