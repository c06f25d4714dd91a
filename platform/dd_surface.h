#pragma once
// Surfaces whose pixels belong to the display driver: off-screen surfaces, textures with or
// without a mip chain, depth buffers, and wrappers of surfaces someone else owns (the display's
// back buffer). Drawn into like any CSurfaceDesc between a lock and an unlock. A paletted surface
// carries its palette, a one-row surface of x8b8g8r8 entries whose unlock uploads them. Every
// driver failure throws Zarnex::CDirectDrawException. Main thread only.
#include "framework/gdi_text.h"
#include "gfx2d/surface.h"
#include "host/display_device.h"
#include "platform/directx_state.h"

#include <cstdint>

// Creation flags of CDirectDrawSurface::Initialize; kept in the low bits of the flags.
enum : uint32_t {
    kDDSurfaceTexture = 0x1,
    kDDSurfaceSystemMemory = 0x2,
    kDDSurfaceLocalVideo = 0x4,
    kDDSurfaceNonLocalVideo = 0x8,
    kDDSurfaceManaged = 0x10,
    kDDSurfaceStatic = 0x20,
    kDDSurfaceDynamic = 0x40,
    kDDSurfaceZBuffer = 0x80, // on a texture also the opaque hint
    kDDSurfaceStageMask = 0x700,
    kDDSurfaceMipChain = 0x100000,
    // Not creation flags: set by the surface itself.
    kDDSurfaceCopyLocked = 0x01000000,
    kDDSurfaceOwned = 0x40000000,
};

// The entries are the pixels: width = entry count, height 1, always in memory (its lock does
// nothing); the unlock uploads all of them.
class CDirectDrawPalette : public CSurfaceDesc {
public:
    using CSurfaceDesc::Lock;
    CDirectDrawPalette() = default;
    ~CDirectDrawPalette() override;

    void Lock(uint32_t) override {}
    void Unlock() override;

    // 2, 4, 16 or 256 entries make a driver palette; 0 makes entries only; any other count throws
    // with the count in place of the error code. Needs an open driver.
    void Initialize(uint32_t entries);
    void Reset();

    host::DDPaletteObject *palette = nullptr;
};

class CDirectDrawSurface : public CSurfaceDesc {
public:
    using CSurfaceDesc::Lock;
    CDirectDrawSurface() = default;
    ~CDirectDrawSurface() override;

    // Creates an owned surface; does nothing, leaving the surface empty, without an open driver.
    void Initialize(int32_t width, int32_t height, const CPixelFormat &format, uint32_t creationFlags);
    // Wraps a surface someone else owns; no reference is taken or given back.
    void Initialize(host::DDSurfaceObject *existing);
    // Back to empty; an owned surface releases its driver objects.
    void Reset();

    // Describes the level (width, height and pitch in pixels, or the linear size of a compressed
    // surface) until Unlock, which puts the size back. A copy-locked texture locks a fresh
    // memory surface instead, loaded into the level at unlock: its pixels start undefined.
    void Lock(uint32_t level) override;
    void Unlock() override;

    // A text context on the top level, and its release.
    GdiDC *GetDC();
    int32_t ReleaseDC(GdiDC *dc);

    host::DDSurfaceObject *surface = nullptr;
    host::DDSurfaceObject *lockCopy = nullptr;
    host::DDSurfaceObject *lockedSurface = nullptr;
    uint32_t savedWidth = 0;
    uint32_t savedHeight = 0;
    int32_t lockedLevel = 0;
    CDirectDrawPalette palette;
    host::D3DTextureObject *texture = nullptr;

private:
    void ReleaseOwned();
    bool sizeReplaced_ = false;
};

// Fills the whole surface: in memory when it is locked, else by the driver's colour fill. Returns 0.
int32_t ClearDirectDrawSurface(CDirectDrawSurface &surface, ColourARGB colour);
