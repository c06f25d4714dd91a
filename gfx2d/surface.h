#pragma once
// Pixel memory: the abstract surface description every converter, primitive and rasteriser works
// on, the plain memory surface, the mip-chain surface, and integer rectangles. Main thread only;
// the lock bits are plain flags, not a synchronisation means.
#include "gfx2d/pixel_format.h"

#include <cstdint>

// Bits of CSurfaceDesc::flags. The low 28 bits are free for a derived class's creation flags.
enum : uint32_t {
    kSurfaceLockRead = 0x10000000,
    kSurfaceLockWrite = 0x20000000,
    kSurfaceOwnsPixels = 0x40000000,
    kSurfaceLockExtra = 0x80000000, // only together with the write bit; counts as locked
    kSurfaceLockBits = 0xB0000000,
    kSurfaceUnlockMask = 0x4FFFFFFF,
};

class CSurfaceDesc {
public:
    CSurfaceDesc() = default;
    CSurfaceDesc(const CSurfaceDesc &) = delete;
    CSurfaceDesc &operator=(const CSurfaceDesc &) = delete;
    virtual ~CSurfaceDesc() = default;

    // Makes the given level the described one until Unlock.
    virtual void Lock(uint32_t level) = 0;
    virtual void Unlock() = 0;

    // ORs the lock bits of `mode` into the flags, then locks the level.
    void Lock(uint32_t mode, uint32_t level);

    // Stores the description; the pitch becomes the width for chains of 2 or more levels and for
    // a pitch of 0. The data pointer becomes null; no memory is touched.
    void Set(int32_t width, int32_t height, const CPixelFormat &format, int32_t pitch, uint32_t flags,
             uint32_t levelCount);
    // Flags, pitch and data pointer become 0.
    void Reset();

    bool IsLocked() const { return (flags & kSurfaceLockBits) != 0; }
    // Address of row y of the described level (pitch in pixels, possibly negative).
    uint8_t *Row(int32_t y) const {
        return data + static_cast<int64_t>(y) * pitch * static_cast<int64_t>(format.bitCount) / 8;
    }

    uint32_t flags = 0;
    uint32_t levelCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // in pixels, negative for a bottom-up surface
    // Rows the pixel block holds when it holds more than `height` (a texture padded to a power of
    // two for the rasteriser's wrapping addresses), else 0.
    int32_t blockRows = 0;
    uint8_t *data = nullptr;
    CPixelFormat format;
};

// Plain memory; its lock does nothing. An owned block (ownership bit set) was allocated with
// new uint8_t[] and is freed by the destructor and by Attach.
class CMemSurface : public CSurfaceDesc {
public:
    using CSurfaceDesc::Lock;
    CMemSurface() = default;
    ~CMemSurface() override;

    void Lock(uint32_t level) override {}
    void Unlock() override {}

    // Describes outside pixels, not owned.
    void Attach(int32_t width, int32_t height, const CPixelFormat &format, void *pixels);

private:
    void FreeOwned();
};

// The bytes given to the mip level after one of levelBytes: a quarter, whatever the halved size
// holds, rounded down to whole pixels so that every level starts on a pixel boundary (a level of
// odd-sized 16-bit pixels would otherwise start mid-pixel).
uint64_t MipNextLevelBytes(uint64_t levelBytes, uint32_t bitCount);

// One owned block holding a whole chain of mip levels, or a palette followed by paletted pixels.
// Level 0 starts on a 64-byte boundary; each level follows the previous without gap and holds a
// quarter of its bytes (MipNextLevelBytes). Blocks are zero-filled. Throws Zarnex::CException for a negative
// size or a block beyond what this engine will ever allocate.
class CMipSurface : public CSurfaceDesc {
public:
    using CSurfaceDesc::Lock;
    CMipSurface() = default;
    // Frees the block whatever the ownership bit says; the palette member never owns memory.
    ~CMipSurface() override;

    // On a chain, describes the given level (width, height and pitch shifted right by it) until
    // Unlock; a single-level surface is left as it is, whatever the level. Locks do not nest: a
    // second Lock before Unlock selects its level from level 0 again. On a chain, a level at or
    // beyond the level count is refused with Zarnex::CException.
    void Lock(uint32_t level) override;
    void Unlock() override;

    // Frees any previous block, describes the surface as owning and allocates it.
    void Create(int32_t width, int32_t height, const CPixelFormat &format, int32_t pitch = 0,
                uint32_t levelCount = 1);
    // One block of paletteWidth x paletteHeight palette entries followed directly by the pixels;
    // `palette` describes the start of the block.
    void CreatePaletted(int32_t width, int32_t height, const CPixelFormat &format, int32_t paletteWidth,
                        int32_t paletteHeight, const CPixelFormat &paletteFormat);
    // Allocates the block for the current description. A negative pitch (single level only) puts
    // row 0 last in memory.
    void Allocate();

    uint8_t *block = nullptr;
    CMemSurface palette;
    uint8_t *savedData = nullptr;
    int32_t savedWidth = 0;
    int32_t savedHeight = 0;
    int32_t savedPitch = 0;

private:
    void Free();
    bool levelSelected_ = false; // a level other than 0 is described; Unlock restores level 0
};

// Performs the lock protocol of the converters, fills and copies: locks the surface at level 0
// with the given mode bits only when it is not locked yet, and on destruction undoes only what
// it did. A surface that was already locked is used as it is and left locked.
class CSurfaceLockScope {
public:
    CSurfaceLockScope(CSurfaceDesc &surface, uint32_t mode);
    CSurfaceLockScope(const CSurfaceLockScope &) = delete;
    CSurfaceLockScope &operator=(const CSurfaceLockScope &) = delete;
    ~CSurfaceLockScope();

private:
    CSurfaceDesc &surface_;
    bool locked_ = false;
};

// Inclusive bounds, stored top, bottom, right, left, built from (left, top, right, bottom)
// without checking the order.
class CIntRect {
public:
    CIntRect() = default;
    CIntRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : top(top), bottom(bottom), right(right), left(left) {}
    CIntRect(const CIntRect &) = default;
    CIntRect &operator=(const CIntRect &) = default;
    bool operator==(const CIntRect &) const = default;

    int32_t top = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t left = 0;
};

class COptIntRect : public CIntRect {
public:
    COptIntRect() = default;
    COptIntRect(const CIntRect &rect, bool valid) : CIntRect(rect), valid(valid) {}
    bool valid = false;
};

// The overlap of two rectangles, valid when they overlap; otherwise A marked invalid.
COptIntRect IntersectIntRects(const CIntRect &a, const CIntRect &b);

// A window-system rectangle, field order left, top, right, bottom.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The clip used by the text drawing, read with inclusive right and bottom: tests B's top-left
// corner inside A, then B's bottom-right corner inside A, then A's top-left corner inside B, and
// takes the first that holds. Two rectangles that cross without either holding a corner of the
// other count as apart, and when only A's corner is inside B the result is A unreduced; the
// text drawing is laid out against exactly this behaviour. Returns false and leaves `result` untouched when
// no test holds.
bool IntersectRectsByCorners(RECT &result, const RECT &a, const RECT &b);
