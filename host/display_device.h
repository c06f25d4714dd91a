#pragma once
// The host's display driver, shaped as the DirectDraw-style objects the platform layer calls: a
// driver enumeration, driver objects that create surfaces and palettes and list their display
// modes, the 3D object that lists devices and depth formats, and memory surfaces with their own
// pitch (mip chains attached to their top level). The primary surface takes the size of the open
// host display and is what a flip shows. Every call answers 0 or one of the display
// error codes, so the platform layer reports failures by their names.
//
// Two drivers are offered, both rendering windowed, with the modes 640 x 480, 800 x 600 and
// 1024 x 768 at 16 bits and 60 Hz: "display" (null GUID), whose 3D object lists one device,
// "Direct3D HAL" (the reference device of host/device3d.h), and "software", whose 3D object lists
// none, for the fully software display. Full screen is the desktop's: no mode really changes, the
// back buffer is scaled into the window. Cooperative levels and clippers answer as on an
// undisturbed desktop.
//
// Test hook: with the environment variable TBO_TEST_NO_DISPLAY_DRIVER set to a non-empty value
// the default configuration has no driver at all, so the program's path for a machine without a
// usable display can be run.
//
// Tests change DisplayDeviceSettings() (drivers, pitch padding, injected failures, call logging)
// and read DisplayDeviceLog(), the log of the calls made. Main thread only.
#include "host/memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Guid {
    uint8_t bytes[16] = {};
    bool operator==(const Guid &) const = default;
};

// Answers of the display calls.
enum : int32_t {
    DD_OK = 0,
    DDERR_GENERIC = static_cast<int32_t>(0x80004005u),
    DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u),
    DDERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu),
    DDERR_UNSUPPORTED = static_cast<int32_t>(0x80004001u),
    DDERR_NOTINITIALIZED = static_cast<int32_t>(0x800401F0u),
    DDERR_INVALIDCAPS = static_cast<int32_t>(0x88760064u),
    DDERR_INVALIDPIXELFORMAT = static_cast<int32_t>(0x88760091u),
    DDERR_NO3D = static_cast<int32_t>(0x887600AAu),
    DDERR_NOEXCLUSIVEMODE = static_cast<int32_t>(0x887600E1u),
    DDERR_NOTFOUND = static_cast<int32_t>(0x887600FFu),
    DDERR_SURFACEBUSY = static_cast<int32_t>(0x887601AEu),
    DDERR_SURFACELOST = static_cast<int32_t>(0x887601C2u),
    DDERR_INVALIDDIRECTDRAWGUID = static_cast<int32_t>(0x88760231u),
    DDERR_NODIRECTDRAWHW = static_cast<int32_t>(0x88760233u),
    DDERR_NOTFLIPPABLE = static_cast<int32_t>(0x88760246u),
    DDERR_NOTLOCKED = static_cast<int32_t>(0x88760248u),
    DDERR_WRONGMODE = static_cast<int32_t>(0x8876024Bu),
    DDERR_NODC = static_cast<int32_t>(0x8876024Au),
    DDERR_DCALREADYCREATED = static_cast<int32_t>(0x8876026Cu),
};

// Pixel-format flags.
enum : uint32_t {
    DDPF_ALPHAPIXELS = 0x1,
    DDPF_ALPHA = 0x2,
    DDPF_FOURCC = 0x4,
    DDPF_PALETTEINDEXED4 = 0x8,
    DDPF_PALETTEINDEXEDTO8 = 0x10,
    DDPF_PALETTEINDEXED8 = 0x20,
    DDPF_RGB = 0x40,
    DDPF_ZBUFFER = 0x400,
    DDPF_PALETTEINDEXED1 = 0x800,
    DDPF_PALETTEINDEXED2 = 0x1000,
    DDPF_ZPIXELS = 0x2000,
    DDPF_STENCILBUFFER = 0x4000,
    DDPF_LUMINANCE = 0x20000,
    DDPF_BUMPLUMINANCE = 0x40000,
    DDPF_BUMPDUDV = 0x80000,
};

// Eight words. The fourth is the bit count of every kind (colour, depth, luminance); the fifth is
// the red mask, the stencil depth or the luminance mask; the sixth the green mask or the depth
// mask; the seventh the blue mask or the stencil mask; the eighth the alpha mask.
struct DDPIXELFORMAT {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    bool operator==(const DDPIXELFORMAT &) const = default;
};

// Description flags.
enum : uint32_t {
    DDSD_CAPS = 0x1,
    DDSD_HEIGHT = 0x2,
    DDSD_WIDTH = 0x4,
    DDSD_PITCH = 0x8,
    DDSD_BACKBUFFERCOUNT = 0x20,
    DDSD_LPSURFACE = 0x800,
    DDSD_PIXELFORMAT = 0x1000,
    DDSD_MIPMAPCOUNT = 0x20000,
    DDSD_LINEARSIZE = 0x80000,
    DDSD_TEXTURESTAGE = 0x100000,
};

// Capabilities of a surface (first word, then the second).
enum : uint32_t {
    DDSCAPS_BACKBUFFER = 0x4,
    DDSCAPS_COMPLEX = 0x8,
    DDSCAPS_FLIP = 0x10,
    DDSCAPS_OFFSCREENPLAIN = 0x40,
    DDSCAPS_PRIMARYSURFACE = 0x200,
    DDSCAPS_SYSTEMMEMORY = 0x800,
    DDSCAPS_TEXTURE = 0x1000,
    DDSCAPS_3DDEVICE = 0x2000,
    DDSCAPS_VIDEOMEMORY = 0x4000,
    DDSCAPS_ZBUFFER = 0x20000,
    DDSCAPS_MIPMAP = 0x400000,
    DDSCAPS_ALLOCONLOAD = 0x04000000,
    DDSCAPS_LOCALVIDMEM = 0x10000000,
    DDSCAPS_NONLOCALVIDMEM = 0x20000000,
    DDSCAPS2_HINTDYNAMIC = 0x4,
    DDSCAPS2_HINTSTATIC = 0x8,
    DDSCAPS2_TEXTUREMANAGE = 0x10,
    DDSCAPS2_OPAQUE = 0x80,
};

// Driver capabilities: only the words the program reads.
enum : uint32_t { DDCAPS2_CANRENDERWINDOWED = 0x80000 };
struct DDCAPS {
    uint32_t caps = 0;
    uint32_t caps2 = 0;
};

// Palette capabilities.
enum : uint32_t {
    DDPCAPS_4BIT = 0x1,
    DDPCAPS_8BIT = 0x4,
    DDPCAPS_ALLOW256 = 0x40,
    DDPCAPS_1BIT = 0x100,
    DDPCAPS_2BIT = 0x200
};

// Lock, blit and enumeration flags.
enum : uint32_t {
    DDLOCK_WAIT = 0x1,
    DDFLIP_WAIT = 0x1,
    DDBLT_COLORFILL = 0x400,
    DDBLT_WAIT = 0x01000000,
    DDENUM_ATTACHEDSECONDARYDEVICES = 0x1,
    DDENUM_DETACHEDSECONDARYDEVICES = 0x2,
    DDENUM_NONDISPLAYDEVICES = 0x4,
    DDEDM_REFRESHRATES = 0x1,
    DDEDM_STANDARDVGAMODES = 0x2,
};

// A surface description. pitch holds the linear size when the flags say DDSD_LINEARSIZE.
struct DDSURFACEDESC2 {
    uint32_t flags = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    int32_t pitch = 0;
    uint32_t mipMapCount = 0;
    uint32_t backBufferCount = 0;
    uint32_t refreshRate = 0;
    uint32_t textureStage = 0;
    void *surface = nullptr;
    DDPIXELFORMAT pixelFormat;
    uint32_t caps = 0;
    uint32_t caps2 = 0;
};

struct DDBLTFX {
    uint32_t fillColour = 0;
};

// A rectangle of a surface, right and bottom excluded.
struct BltRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

enum : uint32_t { DDBLTFAST_WAIT = 0x10, DDWAITVB_BLOCKBEGIN = 0x1 };

// Cooperative levels.
enum : uint32_t {
    DDSCL_FULLSCREEN = 0x1,
    DDSCL_ALLOWREBOOT = 0x2,
    DDSCL_NORMAL = 0x8,
    DDSCL_EXCLUSIVE = 0x10,
};

// A 3D device's description: flags is its second word (zero for a description that is not
// there); devCaps carries the texture placement bits; the rest are the words the program reads.
enum : uint32_t { D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200, D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000 };
enum : uint32_t { D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000 };
enum : uint32_t { DDBD_16 = 0x400, DDBD_32 = 0x100 };
enum : uint32_t { D3DPCMPCAPS_ALL = 0xFF };
enum : uint32_t { D3DTEXOPCAPS_DISABLE = 0x1, D3DTEXOPCAPS_SELECTARG1 = 0x2, D3DTEXOPCAPS_SELECTARG2 = 0x4,
                  D3DTEXOPCAPS_MODULATE = 0x8, D3DTEXOPCAPS_MODULATE2X = 0x10 };
struct D3DDEVICEDESC {
    uint32_t flags = 0;
    uint32_t devCaps = 0;
    uint32_t zBufferBitDepth = 0; // DDBD_ bits
    uint32_t triRasterCaps = 0;   // D3DPRASTERCAPS_ bits of the triangle capabilities
    uint32_t triAlphaCmpCaps = 0; // D3DPCMPCAPS_ bits of the triangle capabilities
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t triSrcBlendCaps = 0;  // D3DPBLENDCAPS_ bits of the triangle capabilities
    uint32_t triDestBlendCaps = 0; // D3DPBLENDCAPS_ bits of the triangle capabilities
    uint32_t textureOpCaps = 0;    // D3DTEXOPCAPS_ bits
};

// Memory a device context draws into, given by DDSurfaceObject::GetDC.
struct SurfaceDC {
    uint16_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitchBytes = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

// Reference counted: created with one reference, deleted by the Release that drops the last.
class DDObjectBase {
public:
    DDObjectBase(const DDObjectBase &) = delete;
    DDObjectBase &operator=(const DDObjectBase &) = delete;
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();

protected:
    explicit DDObjectBase(const char *kind);
    virtual ~DDObjectBase() = default;

private:
    const char *kind_;
    uint32_t refs_ = 1;
};

class DDPaletteObject : public DDObjectBase {
public:
    DDPaletteObject(uint32_t caps, uint32_t count, const uint32_t *entries);
    int32_t SetEntries(uint32_t flags, uint32_t first, uint32_t count, const void *entries);
    uint32_t Caps() const { return caps_; }
    const std::vector<uint32_t> &Entries() const { return entries_; }

private:
    uint32_t caps_;
    std::vector<uint32_t> entries_;
};

class D3DTextureObject;
class DDClipperObject;

class DDSurfaceObject : public DDObjectBase {
public:
    // Only the drivers create surfaces.
    DDSurfaceObject(const DDSURFACEDESC2 &desc, uint32_t width, uint32_t height, int32_t pitchPadding);
    ~DDSurfaceObject() override;

    // Locks the whole surface: fills the description (size, pitch or linear size, pixels).
    int32_t Lock(DDSURFACEDESC2 *desc, uint32_t flags);
    int32_t Unlock();
    int32_t GetSurfaceDesc(DDSURFACEDESC2 *desc) const;
    // The next level of a mip chain, with a reference for the caller.
    int32_t GetAttachedSurface(uint32_t caps, DDSurfaceObject **level);
    // Colour fill (DDBLT_COLORFILL, fx given) of the whole surface, or a copy of the whole source
    // into the top-left corner.
    int32_t Blt(DDSurfaceObject *source, uint32_t flags, const DDBLTFX *fx);
    // Between rectangles (null: the whole surface): a colour fill (DDBLT_COLORFILL) of the
    // destination rectangle, or a copy of the source rectangle scaled to it (nearest pixel). The
    // destination rectangle is clipped to this surface, the source rectangle to the source.
    int32_t Blt(const BltRect *destination, DDSurfaceObject *source, const BltRect *sourceRect, uint32_t flags,
                const DDBLTFX *fx);
    // An unscaled copy of the source rectangle (null: the whole source) with its top-left corner at
    // (x, y), clipped to both surfaces.
    int32_t BltFast(int32_t x, int32_t y, DDSurfaceObject *source, const BltRect *sourceRect, uint32_t flags);
    int32_t GetDC(SurfaceDC *dc);
    int32_t ReleaseDC();
    int32_t SetPalette(DDPaletteObject *palette);
    // The texture face of a texture surface, with a reference for the caller.
    int32_t QueryTexture(D3DTextureObject **texture);
    // Primary surface only: shows its pixels, or those of its attached back buffer when it heads a
    // flip chain (host::Display's flip: the window when there is one, the frame count, the
    // screenshots). The back buffer keeps its pixels: the host copies them (headless, when the
    // screen is read or the buffer is written next; see WillOverwrite) instead of swapping.
    int32_t Flip(DDSurfaceObject *target, uint32_t flags);
    int32_t Flip() { return Flip(nullptr, DDFLIP_WAIT); }
    // Attaches a depth buffer to this surface, with a reference.
    int32_t AddAttachedSurface(DDSurfaceObject *surface);
    int32_t SetClipper(DDClipperObject *clipper);
    DDSurfaceObject *AttachedZBuffer() const { return zBuffer_; }
    uint32_t Width() const { return desc_.width; }
    uint32_t Height() const { return desc_.height; }
    int32_t PitchBytes() const { return pitchBytes_; }
    const DDPIXELFORMAT &Format() const { return desc_.pixelFormat; }
    uint32_t Caps() const { return desc_.caps; }
    // Pixels to write: a presentation still waiting to copy them is copied first.
    uint8_t *MutablePixels() {
        SettlePresentation();
        return pixels_.data();
    }
    // The caller is about to write every pixel before reading any: the presentation of this
    // surface that the screen still waits to copy takes the pixels as they are, without a copy,
    // and the surface gets other storage of its size, of undefined content.
    void WillOverwrite();

    bool IsLocked() const { return locked_; }
    DDPaletteObject *Palette() const { return palette_; }
    const uint8_t *Pixels() const { return pixels_.data(); }

private:
    friend class D3DTextureObject;
    friend class DDrawObject;
    DDSURFACEDESC2 desc_;
    int32_t pitchBytes_ = 0; // or the linear size
    std::vector<uint8_t, BlockAllocator<uint8_t>> pixels_;
    DDSurfaceObject *next_ = nullptr;       // next mip level, owned
    DDSurfaceObject *backBuffer_ = nullptr; // of a flip chain, owned
    DDSurfaceObject *zBuffer_ = nullptr;    // attached, one reference
    DDClipperObject *clipper_ = nullptr;
    DDPaletteObject *palette_ = nullptr;
    int32_t Present(const DDSurfaceObject &source);
    // Before the pixels change: the screen's copy of them, if it still waits, is made now.
    void SettlePresentation() const;
    int32_t PresentAnswer(const char *failure);
    bool locked_ = false;
    bool dc_ = false;
};

class D3DTextureObject : public DDObjectBase {
public:
    explicit D3DTextureObject(DDSurfaceObject *surface);
    ~D3DTextureObject() override;
    // Copies the source's pixels; with itself as source, allocates the surface's memory now.
    int32_t Load(D3DTextureObject *source);
    DDSurfaceObject *Surface() const { return surface_; }

private:
    DDSurfaceObject *surface_;
};

class D3DDeviceObject;
class D3DViewportObject;

// Made by DirectDraw's CreateClipper; the host's window needs no clipping, so it only remembers
// its window.
class DDClipperObject : public DDObjectBase {
public:
    DDClipperObject() : DDObjectBase("clipper") {}
    int32_t SetHWnd(uint32_t flags, void *window);
    void *Window() const { return window_; }

private:
    void *window_ = nullptr;
};

// The host's configuration of its drivers.
struct DisplayModeSetup {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    DDPIXELFORMAT format;
};
struct DeviceSetup {
    std::optional<Guid> guid;
    std::string description;
    std::string name;
    std::optional<D3DDEVICEDESC> hardware;
    std::optional<D3DDEVICEDESC> emulation;
    std::vector<DDPIXELFORMAT> textureFormats;
};
struct DriverSetup {
    std::optional<Guid> guid; // none: the primary display driver
    std::string description;
    std::string name;
    bool creatable = true;
    DDCAPS hardware;
    DDCAPS emulation;
    std::vector<DisplayModeSetup> modes;
    bool direct3d = true;
    std::vector<DeviceSetup> devices;
    std::vector<DDPIXELFORMAT> zBufferFormats;
};
struct DisplayDeviceConfig {
    bool libraryPresent = true;
    std::vector<DriverSetup> drivers;
    int32_t pitchPadding = 0; // pixels added to every row of every surface
    // Injected failures: direct locks of textures outside system memory answer DDERR_UNSUPPORTED;
    // the next lock of any surface answers DDERR_SURFACELOST (once).
    bool textureLockUnsupported = false;
    bool surfaceLostOnce = false;
    // The format of the primary surface and of every surface made without one: r5g6b5 whatever
    // 16-bit format the display asked for.
    DDPIXELFORMAT screenFormat;
    // The next this many flip-chain creations fail (DDERR_OUTOFMEMORY).
    int32_t flipChainFailures = 0;
    // Answers of the next presentations (flips and blits onto the primary surface), in order;
    // each is used once and a failing answer presents nothing.
    std::vector<int32_t> presentAnswers;
    // Tests only: each call is written to DisplayDeviceLog().
    bool logCalls = false;
    // What the version probe finds: DirectX 7 or later, unless the test hook
    // TBO_TEST_DIRECTX_VERSION (hexadecimal) or a test says otherwise.
    uint32_t directXVersion = 0x700;
};

using DeviceEnumCallback = int (*)(const Guid *guid, const char *description, const char *name,
                                   const D3DDEVICEDESC *hardware, const D3DDEVICEDESC *emulation,
                                   void *context);
using PixelFormatEnumCallback = int (*)(const DDPIXELFORMAT *format, void *context);
using ModeEnumCallback = int (*)(const DDSURFACEDESC2 *mode, void *context);
using DriverEnumCallback = int (*)(const Guid *guid, const char *description, const char *name, void *context,
                                   void *monitor);

class D3DObject : public DDObjectBase {
public:
    explicit D3DObject(DriverSetup driver);
    // Reports the devices until the callback answers 0.
    int32_t EnumDevices(DeviceEnumCallback callback, void *context);
    int32_t EnumZBufferFormats(const Guid &device, PixelFormatEnumCallback callback, void *context);
    // The device of that GUID drawing into the surface (made with DDSCAPS_3DDEVICE), with one
    // reference.
    int32_t CreateDevice(const Guid &device, DDSurfaceObject *target, D3DDeviceObject **made);
    int32_t CreateViewport(D3DViewportObject **made);

private:
    DriverSetup driver_;
};

class DDrawObject : public DDObjectBase {
public:
    explicit DDrawObject(DriverSetup driver);
    int32_t CreateSurface(const DDSURFACEDESC2 &desc, DDSurfaceObject **surface);
    int32_t CreatePalette(uint32_t caps, const uint32_t *entries, DDPaletteObject **palette);
    int32_t EnumDisplayModes(uint32_t flags, const DDSURFACEDESC2 *filter, ModeEnumCallback callback,
                             void *context);
    int32_t GetCaps(DDCAPS *hardware, DDCAPS *emulation);
    int32_t QueryDirect3D(D3DObject **direct3d);
    int32_t SetCooperativeLevel(void *window, uint32_t flags);
    // The desktop's mode stays: only a mode the driver lists is accepted.
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t refreshRate,
                           uint32_t flags);
    // DD_OK while the host display is open and usable.
    int32_t TestCooperativeLevel() const;
    // Answers at once: the host has no vertical blank to wait for.
    int32_t WaitForVerticalBlank(uint32_t flags);
    int32_t RestoreAllSurfaces();
    int32_t FlipToGDISurface();
    int32_t CreateClipper(uint32_t flags, DDClipperObject **clipper);
    uint32_t CooperativeLevel() const { return level_; }

private:
    DriverSetup driver_;
    uint32_t level_ = 0;
};

// The 3D device that ends a device enumeration.
extern const Guid kNullDeviceGuid;
extern const Guid kHalDeviceGuid;
extern const Guid kSoftwareDriverGuid;

DisplayDeviceConfig DefaultDisplayDeviceConfig();
// Both live to the very end of the process: the last display objects are released while static
// objects are destroyed.
DisplayDeviceConfig &DisplayDeviceSettings();
std::vector<std::string> &DisplayDeviceLog();
// The default configuration and an empty log.
void ResetDisplayDevice();

// The drivers in their order; false when the display library is not there.
bool DirectDrawEnumerateEx(DriverEnumCallback callback, void *context, uint32_t flags);
// The driver with that GUID (null: the primary one), with one reference.
int32_t DirectDrawCreate(const Guid *guid, DDrawObject **object);

// One of the four-character block-compressed formats DXT1 to DXT5.
bool IsBlockCompressed(const DDPIXELFORMAT &format);

} // namespace host

#include "host/device3d.h"
