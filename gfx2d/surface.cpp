/*
 * Decides where pixels live and which part of them a surface describes. A description is filled
 * first and its memory attached or allocated afterwards, because filling it nulls the data
 * pointer; the owning classes therefore free their old block before describing a new one.
 * Allocation and level locking walk the mip chain with the same size rule, so an offset found
 * while locking lands on the level laid out earlier. Locking a level overwrites the description in
 * place, and unlocking puts the saved one back. The rectangle helpers share no state with the
 * surfaces.
 */
#include "gfx2d/surface.h"

#include "framework/exceptions.h"
#include "host/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Far beyond any picture, texture or depth buffer of the engine; sizes that come from files are
// checked against it before anything is allocated.
constexpr uint64_t kMaxSurfaceBytes = uint64_t(1) << 30;

uint64_t CheckedBytes(int64_t pixelsPerRow, int64_t rows, uint32_t bitCount) {
    if (pixelsPerRow < 0 || rows < 0)
        throw Zarnex::CException("surface size " + std::to_string(pixelsPerRow) + " x " +
                                 std::to_string(rows) + " is negative");
    uint64_t bytes = static_cast<uint64_t>(pixelsPerRow) * static_cast<uint64_t>(rows);
    // Bounding the pixel count first keeps the multiplication by the bit count below from wrapping
    // 64 bits.
    if (bytes > kMaxSurfaceBytes)
        throw Zarnex::CException("surface of " + std::to_string(pixelsPerRow) + " x " + std::to_string(rows) +
                                 " pixels is too large");
    bytes = bytes * bitCount / 8;
    if (bytes > kMaxSurfaceBytes)
        throw Zarnex::CException("surface of " + std::to_string(pixelsPerRow) + " x " + std::to_string(rows) +
                                 " pixels is too large");
    return bytes;
}

// Zeroed without a pass over memory that was never handed out (it is still the system's zeros),
// and a large block from the huge-page regions. Released with host::FreeBlock.
uint8_t *AllocateZeroed(uint64_t bytes) {
    return static_cast<uint8_t *>(host::AllocateBlock(static_cast<size_t>(bytes), true));
}

} // namespace

void CSurfaceDesc::Lock(uint32_t mode, uint32_t level) {
    flags |= mode & kSurfaceLockBits;
    Lock(level);
}

void CSurfaceDesc::Set(int32_t width, int32_t height, const CPixelFormat &format, int32_t pitch,
                       uint32_t flags, uint32_t levelCount) {
    this->width = width;
    this->height = height;
    this->format = format;
    // Levels of a chain are packed without row padding, so a caller's pitch is ignored there.
    this->pitch = (levelCount >= 2 || pitch == 0) ? width : pitch;
    this->flags = flags;
    this->levelCount = levelCount;
    blockRows = 0;
    data = nullptr;
}

void CSurfaceDesc::Reset() {
    flags = 0;
    pitch = 0;
    blockRows = 0;
    data = nullptr;
}

CMemSurface::~CMemSurface() {
    FreeOwned();
}

void CMemSurface::FreeOwned() {
    if ((flags & kSurfaceOwnsPixels) && data)
        delete[] data;
    data = nullptr;
    flags &= ~kSurfaceOwnsPixels;
}

void CMemSurface::Attach(int32_t width, int32_t height, const CPixelFormat &format, void *pixels) {
    // Must come before Set, which overwrites both the ownership bit and the pointer needed to free
    // the old pixels.
    FreeOwned();
    Set(width, height, format, 0, 0, 1);
    data = static_cast<uint8_t *>(pixels);
}

CMipSurface::~CMipSurface() {
    Free();
}

void CMipSurface::Free() {
    // Ends a level selection first; otherwise a later Unlock would bring back a pointer into the
    // freed block.
    if (levelSelected_)
        Unlock();
    host::FreeBlock(block);
    block = nullptr;
    data = nullptr;
    // The palette may point at the start of the block just freed, so its description is emptied
    // too.
    palette.Attach(0, 0, CPixelFormat(), nullptr);
}

void CMipSurface::Create(int32_t width, int32_t height, const CPixelFormat &format, int32_t pitch,
                         uint32_t levelCount) {
    Free();
    Set(width, height, format, pitch, kSurfaceOwnsPixels, levelCount);
    Allocate();
}

void CMipSurface::Allocate() {
    host::FreeBlock(block);
    block = nullptr;
    data = nullptr;
    // Widened before negation, since the lowest 32-bit pitch has no positive 32-bit counterpart.
    int64_t rowPixels = pitch < 0 ? -static_cast<int64_t>(pitch) : pitch;
    if (width < 0 || rowPixels < width)
        throw Zarnex::CException("surface width " + std::to_string(width) + " does not fit its pitch " +
                                 std::to_string(pitch));
    uint64_t levelBytes = CheckedBytes(rowPixels, height, format.bitCount);
    uint64_t total = 0;
    uint32_t levels = std::max<uint32_t>(levelCount, 1);
    // Three levels of 64 x 64 at 16 bits add up to 8192 + 2048 + 512 = 10752 bytes. The walk stops
    // early once a level shrinks to no bytes.
    for (uint32_t level = 0; level < levels && levelBytes != 0; ++level) {
        total += levelBytes;
        levelBytes = MipNextLevelBytes(levelBytes, format.bitCount);
    }
    block = AllocateZeroed(total + 63);
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // The 63 spare bytes leave room for this step: an address 16 past a boundary moves on by 48,
    // and the outer mask turns 64 into 0 for one already aligned.
    data = block + ((64 - (address & 63)) & 63);
    // With 4 rows of pitch -8 at 8 bits, row 0 starts at byte 24 and row 3 at byte 0, so Row stays
    // inside the block.
    if (pitch < 0 && height > 0)
        data += rowPixels * (height - 1) * format.bitCount / 8;
}

void CMipSurface::CreatePaletted(int32_t width, int32_t height, const CPixelFormat &format,
                                 int32_t paletteWidth, int32_t paletteHeight,
                                 const CPixelFormat &paletteFormat) {
    Free();
    Set(width, height, format, 0, kSurfaceOwnsPixels, 1);
    uint64_t paletteBytes = CheckedBytes(paletteWidth, paletteHeight, paletteFormat.bitCount);
    uint64_t pixelBytes = CheckedBytes(width, height, format.bitCount);
    block = AllocateZeroed(paletteBytes + pixelBytes);
    data = block + paletteBytes;
    palette.Attach(paletteWidth, paletteHeight, paletteFormat, block);
}

uint64_t MipNextLevelBytes(uint64_t levelBytes, uint32_t bitCount) {
    const uint64_t pixelBytes = bitCount >= 8 ? (bitCount + 7) / 8 : 1;
    // A 5 x 3 level at 16 bits has 30 bytes; a quarter is 7, rounded down to 6.
    return (levelBytes >> 2) / pixelBytes * pixelBytes;
}

void CMipSurface::Lock(uint32_t level) {
    // A second lock starts again from level 0: taking the level of a level would describe
    // memory past the block.
    if (levelSelected_)
        Unlock();
    savedData = data;
    savedWidth = width;
    savedHeight = height;
    savedPitch = pitch;
    // Level 0 is already described, so nothing is marked as selected and Unlock will change
    // nothing.
    if (levelCount < 2 || level == 0)
        return;
    // The limit of 32 protects the shifts below, which are undefined for a 32-bit value from that
    // count on.
    if (level >= levelCount || level >= 32)
        throw Zarnex::CException("mip level " + std::to_string(level) + " locked on a chain of " +
                                 std::to_string(levelCount) + " levels");
    uint64_t levelBytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height) * format.bitCount / 8;
    uint64_t offset = 0;
    // For level 2 of a 64 x 64 chain at 16 bits the offset is 8192 + 2048 = 10240, and the
    // described size becomes 16 x 16.
    for (uint32_t n = 0; n < level; ++n) {
        offset += levelBytes;
        levelBytes = MipNextLevelBytes(levelBytes, format.bitCount);
    }
    levelSelected_ = true;
    data += offset;
    width >>= level;
    height >>= level;
    pitch = width;
}

void CMipSurface::Unlock() {
    if (!levelSelected_)
        return;
    levelSelected_ = false;
    data = savedData;
    width = savedWidth;
    height = savedHeight;
    pitch = savedPitch;
}

CSurfaceLockScope::CSurfaceLockScope(CSurfaceDesc &surface, uint32_t mode) : surface_(surface) {
    // In nested scopes only the outermost one locks, so an inner scope ending early cannot undo a
    // lock still in use.
    if (!surface.IsLocked()) {
        surface.flags |= mode;
        surface.Lock(0);
        locked_ = true;
    }
}

CSurfaceLockScope::~CSurfaceLockScope() {
    if (locked_) {
        surface_.flags &= kSurfaceUnlockMask;
        surface_.Unlock();
    }
}

COptIntRect IntersectIntRects(const CIntRect &a, const CIntRect &b) {
    // Bounds are inclusive, so rectangles sharing just an edge overlap: columns 0 to 10 and 10 to
    // 20 give column 10.
    if (a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right) {
        return COptIntRect(CIntRect(std::max(a.left, b.left), std::max(a.top, b.top),
                                    std::min(a.right, b.right), std::min(a.bottom, b.bottom)),
                           true);
    }
    return COptIntRect(a, false);
}

bool IntersectRectsByCorners(RECT &result, const RECT &a, const RECT &b) {
    auto inside = [](const RECT &r, int32_t x, int32_t y) {
        return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
    };
    if (inside(a, b.left, b.top)) {
        result = RECT{b.left, b.top, std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
        return true;
    }
    if (inside(a, b.right, b.bottom)) {
        result = RECT{std::max(a.left, b.left), std::max(a.top, b.top), b.right, b.bottom};
        return true;
    }
    // Reached only when neither tested corner of B lies in A, for example when B surrounds A
    // entirely.
    if (inside(b, a.left, a.top)) {
        result = a;
        return true;
    }
    return false;
}
