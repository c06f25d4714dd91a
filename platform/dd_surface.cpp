/*
 * Creates or wraps driver surfaces and palettes and exposes their pixels through CSurfaceDesc.
 * Initialize turns creation flags into a driver description, reads back what was made and tests
 * whether a texture can be locked directly. Lock points data, pitch and size at one level; Unlock
 * gives that level back, or loads it from a memory copy, and restores the full size. The owned
 * flag decides whether driver objects are released or only forgotten.
 */
#include "platform/dd_surface.h"

#include "gfx2d/primitives.h"
#include "platform/direct_draw.h"
#include "platform/dx_errors.h"

#include <algorithm>

namespace {

constexpr uint32_t kX8B8G8R8 = 151;

template <typename T> void ReleaseInterface(T *&object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// A driver pitch in bytes as pixels of the format. Formats under 8 bits per pixel count their
// pixels from the bits, so that they never divide by zero.
int32_t PitchInPixels(int32_t pitchBytes, const CPixelFormat &format) {
    if (format.bitCount == 0)
        return pitchBytes;
    // The product is taken in 64 bits so that it cannot overflow. 1280 bytes at 16 bits give 1280
    // * 8 / 16 = 640 pixels; 320 bytes at 4 bits give 640 as well.
    return static_cast<int32_t>(static_cast<int64_t>(pitchBytes) * 8 / format.bitCount);
}

bool IsCompressed(const CPixelFormat &format) {
    for (uint32_t code = 177; code <= 181; ++code)
        if (CPixelFormat().SetFromCode(code) == format)
            return true;
    return false;
}

// Counts the halvings of the shorter side until it reaches 0: 256 x 64 runs through 64, 32, 16, 8,
// 4, 2, 1, so 7 levels. A zero or negative side gives 0 levels; without both the texture and the
// mip chain flag the answer is 1.
uint32_t LevelCount(int32_t width, int32_t height, uint32_t flags) {
    if (!(flags & kDDSurfaceMipChain) || !(flags & kDDSurfaceTexture))
        return 1;
    uint32_t side = static_cast<uint32_t>(std::max(0, std::min(width, height)));
    uint32_t levels = 0;
    for (; side != 0; side >>= 1)
        ++levels;
    return levels;
}

// The level `level` steps down the chain from `top`; a step that fails keeps the level reached.
// The chain keeps each level alive, so no reference is kept here.
host::DDSurfaceObject *ChainLevel(host::DDSurfaceObject *top, int32_t level) {
    host::DDSurfaceObject *reached = top;
    for (int32_t i = 0; i < level; ++i) {
        host::DDSurfaceObject *next = nullptr;
        if (reached->GetAttachedSurface(host::DDSCAPS_TEXTURE | host::DDSCAPS_MIPMAP, &next) != host::DD_OK)
            break;
        next->Release();
        reached = next;
    }
    return reached;
}

} // namespace

CDirectDrawPalette::~CDirectDrawPalette() {
    Reset();
}

void CDirectDrawPalette::Reset() {
    delete[] data;
    data = nullptr;
    ReleaseInterface(palette);
    pitch = 0;
    flags = 0;
}

void CDirectDrawPalette::Initialize(uint32_t entries) {
    Reset();
    Set(static_cast<int32_t>(entries), 1, CPixelFormat().SetFromCode(kX8B8G8R8),
        static_cast<int32_t>(entries), 0, 1);
    // Four bytes per entry, zeroed by the trailing (), so the driver palette starts with zero
    // entries until an Unlock uploads others. With 0 entries this is an empty array, which Reset
    // still deletes.
    data = new uint8_t[size_t(entries) * 4]();
    uint32_t caps = 0;
    switch (entries) {
    case 0:
        return;
    case 2:
        caps = host::DDPCAPS_1BIT;
        break;
    case 4:
        caps = host::DDPCAPS_2BIT;
        break;
    case 16:
        caps = host::DDPCAPS_4BIT;
        break;
    case 256:
        caps = host::DDPCAPS_8BIT | host::DDPCAPS_ALLOW256;
        break;
    default:
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", static_cast<int32_t>(entries));
    }
    int32_t result = DirectDraw
                         ? DirectDraw->CreatePalette(caps, reinterpret_cast<const uint32_t *>(data), &palette)
                         : host::DDERR_NODIRECTDRAWHW;
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirectDrawPalette::Initialize", result);
}

void CDirectDrawPalette::Unlock() {
    if (palette)
        palette->SetEntries(0, 0, static_cast<uint32_t>(width), data);
}

CDirectDrawSurface::~CDirectDrawSurface() {
    // A failing unlock has nobody to report to here.
    try {
        Reset();
    } catch (const std::exception &) {
        ReleaseOwned();
    }
    palette.Reset();
}

void CDirectDrawSurface::ReleaseOwned() {
    // Only an owned surface holds references; the pointers of a wrapped one are just dropped. The
    // test has to come before flags is cleared.
    if (flags & kDDSurfaceOwned) {
        ReleaseInterface(texture);
        palette.Reset();
        ReleaseInterface(lockCopy);
        ReleaseInterface(surface);
    }
    surface = nullptr;
    lockCopy = nullptr;
    lockedSurface = nullptr;
    texture = nullptr;
    data = nullptr;
    pitch = 0;
    flags = 0;
}

void CDirectDrawSurface::Reset() {
    // An open lock is closed while flags, pitch and the lock pointers still describe it. If Unlock
    // throws, ReleaseOwned is not reached here; the destructor catches that case and calls it
    // itself.
    if (pitch != 0 && (flags & kSurfaceLockBits) && (lockedSurface || lockCopy))
        Unlock();
    ReleaseOwned();
}

void CDirectDrawSurface::Initialize(int32_t width, int32_t height, const CPixelFormat &format,
                                    uint32_t creationFlags) {
    Reset();
    if (!DirectDraw)
        return;
    const bool isTexture = creationFlags & kDDSurfaceTexture;
    const bool compressed = IsCompressed(format);
    const uint32_t levels = LevelCount(width, height, creationFlags);

    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_HEIGHT | host::DDSD_WIDTH | host::DDSD_PIXELFORMAT;
    desc.width = static_cast<uint32_t>(std::max(0, width));
    desc.height = static_cast<uint32_t>(std::max(0, height));
    desc.mipMapCount = levels;
    desc.pixelFormat = PixelFormatToDD(format);
    // Bits 8 to 10 of the flags carry the texture stage: 0x301 gives 3.
    desc.textureStage = (creationFlags >> 8) & 7;
    if (!isTexture && !compressed) {
        desc.caps = host::DDSCAPS_OFFSCREENPLAIN;
    } else {
        desc.flags |= host::DDSD_MIPMAPCOUNT | host::DDSD_TEXTURESTAGE;
        desc.caps = host::DDSCAPS_COMPLEX | host::DDSCAPS_TEXTURE | host::DDSCAPS_MIPMAP;
        if (!compressed)
            desc.caps |= host::DDSCAPS_ALLOCONLOAD;
    }
    if ((creationFlags & kDDSurfaceZBuffer) || (format.flags & kPixelDepth))
        desc.caps |= host::DDSCAPS_ZBUFFER;
    // The first placement flag found wins, in the order tested. A texture without one goes where
    // the device can texture from, non-local video memory first; with no device selected devCaps
    // is 0 and it lands in system memory, as other surfaces do by default.
    if (creationFlags & kDDSurfaceManaged) {
        desc.caps |= host::DDSCAPS_TEXTURE;
        desc.caps2 |= host::DDSCAPS2_TEXTUREMANAGE;
    } else if (creationFlags & kDDSurfaceLocalVideo) {
        desc.caps |= host::DDSCAPS_VIDEOMEMORY | host::DDSCAPS_LOCALVIDMEM;
    } else if (creationFlags & kDDSurfaceNonLocalVideo) {
        desc.caps |= host::DDSCAPS_VIDEOMEMORY | host::DDSCAPS_NONLOCALVIDMEM;
    } else if (isTexture && !(creationFlags & kDDSurfaceSystemMemory)) {
        uint32_t devCaps = CurrentDevice ? WorkingDeviceDesc(*CurrentDevice).devCaps : 0;
        if (devCaps & host::D3DDEVCAPS_TEXTURENONLOCALVIDMEM)
            desc.caps |= host::DDSCAPS_VIDEOMEMORY | host::DDSCAPS_NONLOCALVIDMEM;
        else if (devCaps & host::D3DDEVCAPS_TEXTUREVIDEOMEMORY)
            desc.caps |= host::DDSCAPS_VIDEOMEMORY | host::DDSCAPS_LOCALVIDMEM;
        else
            desc.caps |= host::DDSCAPS_SYSTEMMEMORY;
    } else {
        desc.caps |= host::DDSCAPS_SYSTEMMEMORY;
    }
    if (isTexture) {
        if (creationFlags & kDDSurfaceStatic)
            desc.caps2 |= host::DDSCAPS2_HINTSTATIC;
        if (creationFlags & kDDSurfaceDynamic)
            desc.caps2 |= host::DDSCAPS2_HINTDYNAMIC;
        if (creationFlags & kDDSurfaceZBuffer)
            desc.caps2 |= host::DDSCAPS2_OPAQUE;
    }

    int32_t result = DirectDraw->CreateSurface(desc, &surface);
    // A failure after the surface exists gives back what was made, so nothing outlives the throw.
    auto fail = [this](int32_t code) {
        // The surface is not marked owned until Set below, so Reset would only drop these
        // pointers; they have to be released here.
        ReleaseInterface(texture);
        ReleaseInterface(surface);
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", code);
    };
    if (result != host::DD_OK)
        fail(result);
    if (isTexture) {
        if ((result = surface->QueryTexture(&texture)) != host::DD_OK)
            fail(result);
        // Makes the driver allocate the allocate-on-load surface now.
        if (!compressed && (result = texture->Load(texture)) != host::DD_OK)
            fail(result);
    }
    host::DDSURFACEDESC2 made;
    if ((result = surface->GetSurfaceDesc(&made)) != host::DD_OK)
        fail(result);
    CPixelFormat madeFormat = PixelFormatFromDD(made.pixelFormat);
    // With a linear size the field holds the byte count of the whole surface, not a row pitch, and
    // is kept unconverted.
    int32_t madePitch = (made.flags & host::DDSD_LINEARSIZE) ? made.pitch : PitchInPixels(made.pitch, format);
    Set(static_cast<int32_t>(made.width), static_cast<int32_t>(made.height), madeFormat, madePitch,
        (creationFlags & 0x0FFFFFFF) | kDDSurfaceOwned, levels);
    if (madeFormat.flags & kPixelPaletted) {
        // An 8-bit format gets 1 << 8 = 256 entries. Bit counts of 32 and above are kept from the
        // shift, which would be undefined. The surface is already marked owned, so if this throws,
        // a later Reset releases it.
        palette.Initialize(madeFormat.bitCount < 32 ? 1u << madeFormat.bitCount : 0);
        surface->SetPalette(palette.palette);
    }
    // A trial lock, given back at once, tells whether the driver lets this texture be locked
    // directly. If it answers unsupported, Lock and Unlock work through a memory copy from then
    // on; other errors are ignored here.
    if (isTexture) {
        host::DDSURFACEDESC2 probe;
        probe.flags = host::DDSD_PITCH | host::DDSD_LPSURFACE;
        result = surface->Lock(&probe, host::DDLOCK_WAIT);
        if (result == host::DDERR_UNSUPPORTED)
            flags |= kDDSurfaceCopyLocked;
        else if (result == host::DD_OK)
            surface->Unlock();
    }
}

// Set gets flags of 0, so Reset only forgets the pointer and Lock uses the surface itself whatever
// level is asked for. The caller has to keep `existing` alive while it is wrapped. A null surface
// throws and leaves this one without a surface.
void CDirectDrawSurface::Initialize(host::DDSurfaceObject *existing) {
    Reset();
    surface = existing;
    host::DDSURFACEDESC2 desc;
    int32_t result = existing ? existing->GetSurfaceDesc(&desc) : host::DDERR_INVALIDPARAMS;
    if (result != host::DD_OK) {
        surface = nullptr;
        ThrowDirectDrawError("CDirectDrawSurface::Initialize", result);
    }
    CPixelFormat wrapped = PixelFormatFromDD(desc.pixelFormat);
    Set(static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height), wrapped,
        PitchInPixels(desc.pitch, wrapped), 0, 1);
}

void CDirectDrawSurface::Lock(uint32_t level) {
    host::DDSURFACEDESC2 locked;
    locked.flags = host::DDSD_PITCH | host::DDSD_LPSURFACE;
    int32_t result;
    if (!surface) {
        // An empty surface (no driver when it was made) has nothing to lock.
        ThrowDirectDrawError("CDirectDrawSurface::Lock", host::DDERR_NOTINITIALIZED);
    } else if (!(flags & kDDSurfaceCopyLocked)) {
        host::DDSurfaceObject *target = surface;
        if ((flags & kDDSurfaceTexture) && level > 0)
            target = ChainLevel(surface, static_cast<int32_t>(level));
        if ((result = target->Lock(&locked, host::DDLOCK_WAIT)) != host::DD_OK)
            ThrowDirectDrawError("CDirectDrawSurface::Lock", result);
        lockedSurface = target;
    } else {
        host::DDSURFACEDESC2 copy;
        copy.flags = host::DDSD_CAPS | host::DDSD_HEIGHT | host::DDSD_WIDTH | host::DDSD_PIXELFORMAT;
        copy.caps = host::DDSCAPS_TEXTURE | host::DDSCAPS_SYSTEMMEMORY;
        // A level past the chain's end still has one pixel, as the chain's own levels do.
        copy.width = std::max(1u, static_cast<uint32_t>(width) >> std::min(level, 31u));
        // For 256 x 64 at level 7 the width is 256 >> 7 = 2 and the height 64 >> 7 = 0, raised to
        // 1. Capping the shift at 31 keeps it defined for 32-bit values.
        copy.height = std::max(1u, static_cast<uint32_t>(height) >> std::min(level, 31u));
        copy.pixelFormat = PixelFormatToDD(format);
        if ((result = DirectDraw ? DirectDraw->CreateSurface(copy, &lockCopy) : host::DDERR_NODIRECTDRAWHW) !=
            host::DD_OK)
            ThrowDirectDrawError("CDirectDrawSurface::Lock", result);
        if ((result = lockCopy->Lock(&locked, host::DDLOCK_WAIT)) != host::DD_OK) {
            // Unlock and Reset take a non-null lockCopy for an open copy lock, so a failed one
            // must not stay.
            ReleaseInterface(lockCopy);
            ThrowDirectDrawError("CDirectDrawSurface::Lock", result);
        }
    }
    // Drawing sees the level as the whole surface: level 1 of 256 x 64 becomes 128 x 32. The full
    // size is set aside for Unlock, so a lock must be closed before the next, or the level's size
    // would be saved as the full one.
    if (!(locked.flags & host::DDSD_LINEARSIZE)) {
        savedWidth = static_cast<uint32_t>(width);
        savedHeight = static_cast<uint32_t>(height);
        sizeReplaced_ = true;
        width = static_cast<int32_t>(locked.width);
        height = static_cast<int32_t>(locked.height);
        pitch = PitchInPixels(locked.pitch, format);
    } else {
        sizeReplaced_ = false;
        pitch = locked.pitch;
    }
    lockedLevel = static_cast<int32_t>(level);
    data = static_cast<uint8_t *>(locked.surface);
}

void CDirectDrawSurface::Unlock() {
    int32_t result;
    if (lockCopy) {
        if ((result = lockCopy->Unlock()) != host::DD_OK)
            ThrowDirectDrawError("CDirectDrawSurface::Unlock", result);
        host::D3DTextureObject *source = nullptr, *destination = nullptr;
        lockCopy->QueryTexture(&source);
        // Walks to the level that Lock remembered. The result is borrowed, so only the two texture
        // interfaces and the copy are released below.
        host::DDSurfaceObject *level = ChainLevel(surface, lockedLevel);
        level->QueryTexture(&destination);
        // As the driver's own upload path, a load that fails leaves the level as it was.
        if (source && destination)
            destination->Load(source);
        ReleaseInterface(source);
        ReleaseInterface(destination);
        ReleaseInterface(lockCopy);
    } else {
        if (!lockedSurface)
            ThrowDirectDrawError("CDirectDrawSurface::Unlock", host::DDERR_NOTLOCKED);
        if ((result = lockedSurface->Unlock()) != host::DD_OK)
            ThrowDirectDrawError("CDirectDrawSurface::Unlock", result);
        lockedSurface = nullptr;
    }
    if (sizeReplaced_) {
        width = static_cast<int32_t>(savedWidth);
        height = static_cast<int32_t>(savedHeight);
        sizeReplaced_ = false;
    }
}

GdiDC *CDirectDrawSurface::GetDC() {
    host::SurfaceDC memory;
    int32_t result = surface ? surface->GetDC(&memory) : host::DDERR_NOTINITIALIZED;
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirectDrawSurface::GetDC", result);
    return GdiCreateSurfaceDC(memory.pixels, memory.width, memory.height, memory.pitchBytes, memory.redMask,
                              memory.greenMask, memory.blueMask);
}

int32_t CDirectDrawSurface::ReleaseDC(GdiDC *dc) {
    // The context goes first, as it was built over memory that the surface takes back in the next
    // step. It is deleted even when the driver's release then fails and throws.
    GdiDeleteDC(dc);
    int32_t result = surface ? surface->ReleaseDC() : host::DDERR_NOTINITIALIZED;
    if (result != host::DD_OK)
        ThrowDirectDrawError("CDirectDrawSurface::ReleaseDC", result);
    return 0;
}

int32_t ClearDirectDrawSurface(CDirectDrawSurface &surface, ColourARGB colour) {
    // DirectDraw refuses a blit to a locked surface, so the pixels are written through the open
    // lock instead.
    if (surface.flags & kSurfaceLockBits) {
        ClearSurface(surface, colour);
        return 0;
    }
    // An empty surface has nothing to fill.
    if (!surface.surface)
        return 0;
    host::DDBLTFX fx;
    // The fill takes a raw pixel value, so the colour is first converted to the surface's own
    // format; the null rectangle means the whole surface.
    fx.fillColour = ColourToPixel(surface.format, colour);
    int32_t result = surface.surface->Blt(nullptr, host::DDBLT_COLORFILL | host::DDBLT_WAIT, &fx);
    if (result != host::DD_OK)
        ThrowDirectDrawError("Clear", result);
    return 0;
}
