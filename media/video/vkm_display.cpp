/*
 * Sets up the window, the DirectDraw objects and the surfaces a movie is shown on, and keeps a
 * ring of frame surfaces for the decoder. A display is built in steps: instance, frame size,
 * window, DirectDraw object, then the windowed or the full screen opening. One bit mask records
 * which steps are done and a second which things were made here, so that Close gives back only the
 * latter. The pool creates its surfaces through an opened display, decodes into the current one
 * with the previous one as reference, and presents it through the display's blit. DirectDraw
 * failures leave their code in a shared variable.
 */
#include "media/video/vkm_display.h"

#include "extlibs/kx6/kx6_frame.h"
#include "host/process.h"
#include "host/window_events.h"
#include "media/video/vkm_codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace {

// Holds the code of the latest DirectDraw failure. Success does not clear it, so it means
// something only right after a call has answered kVkmDirectDrawFailed.
int32_t gLastError = 0;
// Raised by the window procedure on a move or resize and lowered by BlitFrame, which then reads
// the client rectangle again before a windowed blit.
bool gWindowMoved = false;
bool gProcedureInstalled = false;
// Window values are kept here under the pair of window and index, not in the window itself. Close
// erases the entries of its window.
std::map<std::pair<const CWindowRecord *, int32_t>, intptr_t> gWindowLongs;

constexpr const char *kOwnClassName = "__DDMGRWC__";

// Folds any DirectDraw code into the one general answer while keeping the detail for
// VkmLastDisplayError, so a failing step can report and return in one statement.
int32_t Failed(int32_t answer) {
    gLastError = answer;
    return kVkmDirectDrawFailed;
}

// Finds the position and length of the lowest run of set bits: 0x07E0 gives shift 5 and width 6.
// The early return for an empty mask is needed because the first loop would otherwise shift zero
// for ever.
void CountBits(uint32_t mask, int32_t &shift, int32_t &width) {
    shift = 0;
    width = 0;
    if (mask == 0)
        return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++width;
    }
}

host::BltRect ScreenClientRect() {
    const host::WindowRect r = host::GetAppClientRect();
    return host::BltRect{r.left, r.top, r.right, r.bottom};
}

} // namespace

// Starts from a cleared object, so a refused format (a palette of fewer than 8 bits, or an index
// into another palette) leaves no values from an earlier call.
bool CVkmPixelFormat::Analyse(const host::DDPIXELFORMAT &format) {
    *this = CVkmPixelFormat{};
    if (format.flags & host::DDPF_PALETTEINDEXED8) {
        totalBits = 8;
        bytesPerPixel = 1;
        palettized = true;
        return true;
    }
    if (format.flags & (host::DDPF_PALETTEINDEXED1 | host::DDPF_PALETTEINDEXED2 | host::DDPF_PALETTEINDEXED4 |
                        host::DDPF_PALETTEINDEXEDTO8))
        return false;
    mask[0] = format.redMask;
    mask[1] = format.greenMask;
    mask[2] = format.blueMask;
    // Alpha bits count towards the total only when the format says that it has them. Masks 0x7C00,
    // 0x03E0 and 0x001F give 15 bits in 2 bytes; with an alpha mask of 0x8000 in use the total is
    // 16.
    mask[3] = (format.flags & host::DDPF_ALPHAPIXELS) ? format.alphaMask : 0;
    for (int i = 0; i < 4; ++i)
        CountBits(mask[i], shift[i], width[i]);
    totalBits = width[0] + width[1] + width[2] + width[3];
    bytesPerPixel = totalBits <= 8 ? 1 : totalBits <= 16 ? 2 : totalBits <= 24 ? 3 : totalBits <= 32 ? 4
                                                                                      : totalBits / 8 + 1;
    return true;
}

// Picks the first mode wide enough for the frame. The height matters only at widths 320 and 640:
// 640 x 400 keeps its mode, 640 x 401 gets 640 x 480. A frame 321 wide gets 400 x 300 whatever its
// height, and anything wider than 800 gets 1024 x 768.
void VkmDisplayModeFor(int32_t w, int32_t h, uint32_t &modeWidth, uint32_t &modeHeight) {
    if (w <= 320)
        modeWidth = 320, modeHeight = h <= 200 ? 200 : 240;
    else if (w <= 400)
        modeWidth = 400, modeHeight = 300;
    else if (w <= 512)
        modeWidth = 512, modeHeight = 384;
    else if (w <= 640)
        modeWidth = 640, modeHeight = h <= 400 ? 400 : 480;
    else if (w <= 800)
        modeWidth = 800, modeHeight = 600;
    else
        modeWidth = 1024, modeHeight = 768;
}

int32_t VkmLastDisplayError() {
    return gLastError;
}

// A value that was not set reads as 0, so a caller cannot tell it from a stored 0.
intptr_t VkmWindowLong(const CWindowRecord *window, int32_t index) {
    auto it = gWindowLongs.find({window, index});
    return it == gWindowLongs.end() ? 0 : it->second;
}

// Gives out a reference, so code outside this procedure can raise or lower the flag that BlitFrame
// looks at.
bool &VkmWindowMoved() {
    return gWindowMoved;
}

intptr_t DisplayWindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        host::PostQuitMessage(0);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_MOVE:
    case WM_SIZE:
        // Only the flag is set here; the rectangle is read again at the next windowed blit, so a
        // run of move messages costs a single refresh.
        gWindowMoved = true;
        host::HideCursorOverAppWindow();
        return 0;
    case WM_SHOWWINDOW:
        host::HideCursorOverAppWindow();
        return 0;
    case WM_SETCURSOR:
        host::HideCursorOverAppWindow();
        // A nonzero answer tells the system that the cursor has been dealt with, which stops the
        // default handling from setting it again.
        return 1;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// Assigning a fresh object drops the old pointers without releasing them, so a display in use must
// go through Close first.
void CVkmDisplay::Init() {
    *this = CVkmDisplay{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
}

void CVkmDisplay::SetInstance(void *value) {
    instance = value;
    if (value)
        setUp |= kVkmInstance;
}

// A class given by name must exist already. Without a name the class defined here is used, and it
// is registered only if the lookup does not find it.
int32_t CVkmDisplay::RegisterClass(const char *name) {
    if (!(setUp & kVkmInstance))
        return kVkmNoInstance;
    if (name) {
        if (!GetClassInfo(name, &windowClass))
            return kVkmNoWindowClass;
        className = name;
    } else {
        if (!GetClassInfo(kOwnClassName, &windowClass)) {
            CWindowClass own;
            own.style = CS_HREDRAW | CS_VREDRAW;
            own.procedure = DisplayWindowProc;
            own.className = kOwnClassName;
            if (!::RegisterClass(own))
                return kVkmNoWindowClass;
            gProcedureInstalled = true;
            // Read back after registration so that windowClass describes the registered class in
            // both cases; SetWindowLong checks indexes against its extra bytes.
            GetClassInfo(kOwnClassName, &windowClass);
        }
        className = kOwnClassName;
        owned |= kVkmWindowClass;
    }
    setUp |= kVkmWindowClass;
    return kVkmOk;
}

void CVkmDisplay::SetFrameSize(int32_t width, int32_t height, int32_t bitsPerPixel) {
    frameWidth = width;
    frameHeight = height;
    frameBits = bitsPerPixel;
    sourceRect = host::BltRect{0, 0, width, height};
    setUp |= kVkmFrameSize;
}

// Adopts the parent as the movie's window, or creates one of the registered class. An adopted
// window does not get the owned bit, so it is neither restyled nor moved here, and Close does not
// destroy it.
int32_t CVkmDisplay::OpenWindow(CWindowRecord *parent) {
    if (!(setUp & kVkmFrameSize))
        return kVkmNoFrameSize;
    if (!(setUp & kVkmInstance))
        return kVkmNoInstance;
    if (parent) {
        // The host keeps no class name with a window: the adopted window's procedure is its class's.
        if (!parent->alive || !parent->procedure)
            return kVkmNoWindowClass;
        window = parent;
        windowClass = CWindowClass{};
        windowClass.procedure = parent->procedure;
    } else {
        if (!(setUp & kVkmWindowClass))
            return kVkmNoWindowClass;
        window = CreateWindow(className);
        if (!window)
            return kVkmNoWindow;
        owned |= kVkmWindow;
    }
    setUp |= kVkmWindow;
    host::ShowAppWindow();
    if (owned & kVkmWindow) {
        host::StyleAppWindow(false, frameWidth, frameHeight);
        const host::WindowRect outer = host::GetAppWindowRect(), inner = host::GetAppClientRect();
        const host::WindowRect screen = host::GetScreenRect();
        // The outer rectangle around a client area at the origin, as the style adjusts it.
        const int32_t adjustedLeft = outer.left - inner.left, adjustedRight = outer.right - inner.left;
        const int32_t adjustedTop = outer.top - inner.top, adjustedBottom = outer.bottom - inner.top;
        host::MoveAppWindow((screen.Width() + adjustedLeft - adjustedRight) / 2,
                            (screen.Height() + adjustedTop - adjustedBottom) / 2);
    }
    // Measured after the window has been moved, since the rectangle is in screen coordinates.
    clientRect = ScreenClientRect();
    displayWidth = clientRect.right - clientRect.left;
    displayHeight = clientRect.bottom - clientRect.top;
    return kVkmOk;
}

int32_t CVkmDisplay::SetWindowLong(int32_t index, intptr_t value) {
    if (!window)
        return kVkmNoWindow;
    // Apart from the user data index, an index must be a multiple of 4 whose four bytes lie inside
    // the class's extra bytes: with 8 extra bytes, 0 and 4 are accepted.
    if (index != kVkmUserDataIndex && (index < 0 || index % 4 != 0 || index > windowClass.windowExtra - 4))
        return kVkmBadWindowLongIndex;
    gWindowLongs[{window, index}] = value;
    return kVkmOk;
}

// An object handed in is used without taking a reference and stays the caller's; one created here
// is marked owned and released by Close.
int32_t CVkmDisplay::SetDirectDraw(host::DDrawObject *object) {
    if (object) {
        directDraw = object;
    } else {
        if (int32_t answer = host::DirectDrawCreate(nullptr, &directDraw))
            return Failed(answer);
        owned |= kVkmDirectDraw;
    }
    setUp |= kVkmDirectDraw;
    return kVkmOk;
}

int32_t CVkmDisplay::SetDirectDraw2(host::DDrawObject *object) {
    if (!directDraw)
        return kVkmNoDirectDraw;
    if (object) {
        directDraw2 = object;
    } else {
        // The second pointer is the same object, with a reference of its own that Close releases
        // separately from the first.
        directDraw->AddRef();
        directDraw2 = directDraw;
        owned |= kVkmDirectDraw2;
    }
    setUp |= kVkmDirectDraw2;
    return kVkmOk;
}

// A null primary changes nothing and counts as success; the opening methods then create the
// surfaces. Surfaces given here are not marked owned, so Close only forgets them.
int32_t CVkmDisplay::SetSurfaces(host::DDSurfaceObject *primarySurface, host::DDSurfaceObject *backSurface) {
    if (!primarySurface)
        return kVkmOk;
    // The description is read before the pointers are stored, so a failure leaves the display's
    // surfaces as they were.
    if (int32_t answer = primarySurface->GetSurfaceDesc(&surfaceTemplate))
        return Failed(answer);
    primary = primarySurface;
    back = backSurface;
    setUp |= kVkmPrimary | (back ? kVkmBackSurface : 0u);
    return kVkmOk;
}

// With neither a format nor a primary surface this does nothing and succeeds: the known bit stays
// clear, and the opening method takes the format from the primary it creates.
int32_t CVkmDisplay::SetPixelFormat(const host::DDPIXELFORMAT *format) {
    if (format) {
        pixelFormat.Analyse(*format);
        surfaceTemplate.pixelFormat = *format;
        surfaceTemplate.flags |= host::DDSD_PIXELFORMAT;
        setUp |= kVkmPixelFormatKnown;
    } else if (primary) {
        if (int32_t answer = primary->GetSurfaceDesc(&surfaceTemplate))
            return Failed(answer);
        pixelFormat.Analyse(surfaceTemplate.pixelFormat);
        setUp |= kVkmPixelFormatKnown;
    }
    return kVkmOk;
}

int32_t CVkmDisplay::OpenWindowed() {
    if (!directDraw)
        return kVkmNoDirectDraw;
    if (!window)
        return kVkmNoWindow;
    if (!directDraw2)
        SetDirectDraw2(nullptr);
    if (!primary) {
        // DirectDraw wants the cooperative level set before a surface is created. A primary
        // supplied by the caller skips both steps, as its owner has already taken them.
        if (!(setUp & kVkmCooperativeLevel)) {
            if (int32_t answer = directDraw->SetCooperativeLevel(window, host::DDSCL_NORMAL))
                return Failed(answer);
            setUp |= kVkmCooperativeLevel;
            owned |= kVkmCooperativeLevel;
        }
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS;
        desc.caps = host::DDSCAPS_PRIMARYSURFACE;
        if (int32_t answer = directDraw->CreateSurface(desc, &primary))
            return Failed(answer);
        setUp |= kVkmPrimary;
        owned |= kVkmPrimary;
    }
    // The primary surface is the client area here: it is filled from its own corner.
    host::DDBLTFX fx;
    const host::BltRect client{0, 0, displayWidth, displayHeight};
    if (int32_t answer = primary->Blt(&client, nullptr, nullptr, host::DDBLT_COLORFILL | host::DDBLT_WAIT, &fx))
        return Failed(answer);
    if (int32_t answer = primary->GetSurfaceDesc(&surfaceTemplate))
        return Failed(answer);
    if (!(setUp & kVkmPixelFormatKnown)) {
        pixelFormat.Analyse(surfaceTemplate.pixelFormat);
        setUp |= kVkmPixelFormatKnown;
    }
    return kVkmOk;
}

int32_t CVkmDisplay::OpenFullScreen() {
    if (!directDraw)
        return kVkmNoDirectDraw;
    if (!window)
        return kVkmNoWindow;
    if (!directDraw2)
        SetDirectDraw2(nullptr);
    // From here on RefreshClientRect leaves the rectangle alone, because in full screen it is the
    // back buffer's and not the window's.
    setUp |= kVkmFullScreen;
    if (!primary && !(setUp & kVkmCooperativeLevel)) {
        if (int32_t answer = directDraw->SetCooperativeLevel(
                window, host::DDSCL_EXCLUSIVE | host::DDSCL_FULLSCREEN | host::DDSCL_ALLOWREBOOT))
            return Failed(answer);
        setUp |= kVkmCooperativeLevel;
        owned |= kVkmCooperativeLevel;
    }
    // The mode is changed only by a display that took the exclusive level itself; with a caller's
    // primary the screen keeps its mode.
    if (owned & kVkmCooperativeLevel) {
        VkmDisplayModeFor(frameWidth, frameHeight, modeWidth, modeHeight);
        // When the mode nearest to the frame is refused, 640 x 480 is tried instead. A 512 x 384
        // frame on a screen without that mode ends up centred on 640 x 480.
        if (directDraw->SetDisplayMode(modeWidth, modeHeight, uint32_t(frameBits), 0, 0) != host::DD_OK &&
            modeWidth != 640) {
            modeWidth = 640;
            modeHeight = 480;
            if (int32_t answer = directDraw->SetDisplayMode(640, 480, uint32_t(frameBits), 0, 0))
                return Failed(answer);
            sourceRect = host::BltRect{0, 0, 640, 480};
        }
    }
    if (!primary) {
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS | host::DDSD_BACKBUFFERCOUNT;
        desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        if (int32_t answer = directDraw->CreateSurface(desc, &primary))
            return Failed(answer);
        setUp |= kVkmPrimary;
        owned |= kVkmPrimary;
    }
    // GetAttachedSurface adds a reference to the back buffer, so it is marked owned even when the
    // primary is the caller's.
    if (!back) {
        if (int32_t answer = primary->GetAttachedSurface(host::DDSCAPS_BACKBUFFER, &back))
            return Failed(answer);
        setUp |= kVkmBackSurface;
        owned |= kVkmBackSurface;
    }
    host::DDSURFACEDESC2 backDesc;
    if (!(setUp & kVkmPixelFormatKnown)) {
        if (int32_t answer = primary->GetSurfaceDesc(&surfaceTemplate))
            return Failed(answer);
        pixelFormat.Analyse(surfaceTemplate.pixelFormat);
        setUp |= kVkmPixelFormatKnown;
    }
    // The sizes come from the back buffer itself, as the mode may be larger than the frame and
    // supplied surfaces can have a size of their own.
    if (int32_t answer = back->GetSurfaceDesc(&backDesc))
        return Failed(answer);
    sourceRect = host::BltRect{0, 0, int32_t(backDesc.width), int32_t(backDesc.height)};
    clientRect = host::BltRect{0, 0, int32_t(backDesc.width), int32_t(backDesc.height)};
    displayWidth = int32_t(backDesc.width);
    displayHeight = int32_t(backDesc.height);
    return kVkmOk;
}

// Makes a surface in system memory, where the codec can write with the processor. Its pixel format
// is that of surfaceTemplate, so the display must be opened or given its surfaces first. The
// optional second pointer is the same surface with another reference, and both must be released.
int32_t CVkmDisplay::CreateFrameSurface(int32_t width, int32_t height, host::DDSurfaceObject **surface,
                                        host::DDSurfaceObject **second) {
    if (!surface)
        return kVkmNullSurface;
    *surface = nullptr;
    if (!directDraw)
        return kVkmNoDirectDraw;
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_PIXELFORMAT;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY;
    desc.pixelFormat = surfaceTemplate.pixelFormat;
    if (int32_t answer = directDraw->CreateSurface(desc, surface))
        return Failed(answer);
    host::DDSURFACEDESC2 made;
    (*surface)->GetSurfaceDesc(&made);
    if (second) {
        (*surface)->AddRef();
        *second = *surface;
    }
    return kVkmOk;
}

int32_t CVkmDisplay::BlitFrame(host::DDSurfaceObject *surface, uint32_t flags) {
    if (!surface)
        return kVkmNullSurface;
    // The source rectangle can be larger than the frame in full screen: only the frame is taken.
    host::BltRect from = sourceRect;
    from.right = std::min<int32_t>(from.right, int32_t(surface->Width()));
    from.bottom = std::min<int32_t>(from.bottom, int32_t(surface->Height()));
    int32_t answer;
    if (back) {
        // Centres the frame on the back buffer: 640 x 480 on 800 x 600 goes to (80, 60).
        const int32_t x = (clientRect.right - clientRect.left - from.right) / 2;
        const int32_t y = (clientRect.bottom - clientRect.top - from.bottom) / 2;
        answer = back->BltFast(x, y, surface, &from, flags);
    } else {
        // Without a back buffer the frame goes straight to the primary at the corner of the client
        // area, uncentred.
        if (!primary)
            return kVkmDirectDrawFailed;
        if (gWindowMoved) {
            RefreshClientRect(window);
            gWindowMoved = false;
        }
        answer = primary->BltFast(0, 0, surface, &from, flags);
    }
    return answer ? Failed(answer) : kVkmOk;
}

// Succeeds without doing anything when there is no back buffer, so a caller can use the same
// sequence of blit and flip in a window.
int32_t CVkmDisplay::Flip() {
    if (!back || !primary)
        return kVkmOk;
    if (int32_t answer = primary->Flip(nullptr, host::DDFLIP_WAIT))
        return Failed(answer);
    return kVkmOk;
}

// Answers 0 for a display not yet opened as well as for a depth other than 15, 16 or 24, such as
// an 8-bit palette.
int32_t CVkmDisplay::PixelDepth() const {
    if (!directDraw2 || !primary)
        return 0;
    const int32_t bits = pixelFormat.totalBits;
    return bits == 15 || bits == 16 || bits == 24 ? bits : 0;
}

int32_t CVkmDisplay::WaitVerticalBlank() {
    if (!directDraw)
        return kVkmNoDirectDraw;
    if (int32_t answer = directDraw->WaitForVerticalBlank(host::DDWAITVB_BLOCKBEGIN))
        return Failed(answer);
    return kVkmOk;
}

void CVkmDisplay::RefreshClientRect(CWindowRecord *which) {
    if (which != window || (setUp & kVkmFullScreen))
        return;
    clientRect = ScreenClientRect();
    displayWidth = clientRect.right - clientRect.left;
    displayHeight = clientRect.bottom - clientRect.top;
}

// Gives things back in reverse order of need: surfaces first, then the cooperative level while
// both the window and DirectDraw still exist, then the DirectDraw references, and the window last.
// Because the pointers and masks are cleared, a second call finds nothing to do.
int32_t CVkmDisplay::Close() {
    int32_t result = kVkmOk;
    // An owned back buffer has its own reference released once on either path: by the else branch
    // when the primary is the caller's, by the test that follows when the primary is owned too.
    if (primary && (owned & kVkmPrimary))
        primary->Release(); // takes its attached back buffer with it
    else if (back && (owned & kVkmBackSurface))
        back->Release();
    if (back && (owned & kVkmBackSurface) && (owned & kVkmPrimary))
        back->Release(); // the reference GetAttachedSurface gave
    primary = nullptr;
    back = nullptr;
    if ((owned & kVkmCooperativeLevel) && directDraw) {
        if (int32_t answer = directDraw->SetCooperativeLevel(window, host::DDSCL_NORMAL))
            result = Failed(answer);
    }
    // A failed return to the normal level still releases the rest: nothing made here outlives Close.
    if (directDraw2 && (owned & kVkmDirectDraw2))
        directDraw2->Release();
    if (directDraw && (owned & kVkmDirectDraw))
        directDraw->Release();
    if (window && (owned & kVkmWindow))
        DestroyWindow(window);
    // The pointer serves only as a key here. Without the erasure, a later window at the same
    // address would inherit these values. Adopted windows are covered as well.
    if (window)
        for (auto it = gWindowLongs.begin(); it != gWindowLongs.end();)
            it = it->first.first == window ? gWindowLongs.erase(it) : std::next(it);
    // The platform keeps registered classes for the process: the own class stays for the next
    // movie, as a registration made the first time does.
    directDraw = directDraw2 = nullptr;
    window = nullptr;
    setUp = owned = 0;
    return result;
}

// Replaces whatever the pool held. A count of zero or less leaves it empty and succeeds.
int32_t CVkmSurfacePool::Create(CVkmDisplay &display, int32_t n, int32_t width, int32_t height) {
    Release();
    if (n <= 0)
        return kVkmOk;
    entries = new (std::nothrow) Entry[size_t(n)];
    if (!entries)
        return kVkmOutOfMemory;
    // Set before the surfaces are made, so that after a failure half way Release still reaches
    // those already created. The failing path does not release them itself.
    count = n;
    for (int32_t i = 0; i < n; ++i)
        if (int32_t code = display.CreateFrameSurface(width, height, &entries[i].surface, &entries[i].second))
            return code;
    previous = 0;
    // The current surface starts one after the previous. With a single surface 1 % 1 is 0, and
    // both indexes name the same one.
    current = 1 % n;
    return kVkmOk;
}

void CVkmSurfacePool::Release() {
    for (int32_t i = 0; i < count; ++i) {
        // Unlocking has to come before the references go, and both references taken by
        // CreateFrameSurface are released.
        Unlock(i);
        if (entries[i].second)
            entries[i].second->Release();
        if (entries[i].surface)
            entries[i].surface->Release();
    }
    delete[] entries;
    entries = nullptr;
    count = current = previous = 0;
}

// Locks do not nest: a surface already locked gives the same pointer again, and one Unlock ends
// it. This lets a pool of one lock its surface as both current and previous.
uint8_t *CVkmSurfacePool::Lock(int32_t index) {
    if (index < 0 || index >= count || !entries[index].surface)
        return nullptr;
    Entry &e = entries[index];
    if (e.pixels)
        return e.pixels;
    host::DDSURFACEDESC2 desc;
    if (e.surface->Lock(&desc, host::DDLOCK_WAIT) != host::DD_OK)
        return nullptr;
    e.pixels = static_cast<uint8_t *>(desc.surface);
    e.pitch = desc.pitch;
    return e.pixels;
}

void CVkmSurfacePool::Unlock(int32_t index) {
    if (index < 0 || index >= count || !entries[index].pixels)
        return;
    // If the unlock fails the pointer is kept, so the surface still counts as locked and a later
    // Unlock tries again.
    if (entries[index].surface->Unlock() == host::DD_OK)
        entries[index].pixels = nullptr;
}

host::DDSurfaceObject *CVkmSurfacePool::CurrentSurface() const {
    return count > 0 ? entries[current].surface : nullptr;
}

// Moves on even when the blit fails, so the picture just decoded still becomes the reference for
// the next frame.
int32_t CVkmSurfacePool::Present(CVkmDisplay &display, uint32_t flags) {
    const int32_t result = display.BlitFrame(CurrentSurface(), flags);
    Advance();
    return result;
}

void CVkmSurfacePool::Advance() {
    if (count <= 0)
        return;
    // With three surfaces the pair of previous and current runs 0 and 1, 1 and 2, 2 and 0, then 0
    // and 1 again.
    previous = current;
    current = (current + 1) % count;
}

// Decodes one frame into the current surface. It does not advance the ring: Present or Advance
// must follow before the next frame, or the same surface is written again.
bool CVkmSurfacePool::DecodeFrame(const uint8_t *frame, size_t length, int32_t width, int32_t height,
                                  int32_t depth) {
    // The codec writes at the depth it was initialised for: the surfaces must be of that depth.
    if (count <= 0 || width <= 0 || height <= 0 || depth != VkmCodecDepth() ||
        !VkmFrameFits(frame, length, uint32_t(width), uint32_t(height)))
        return false;
    // Depth 15 also lives in 16-bit pixels, so both depths ask for 16-bit surfaces.
    const int32_t bits = depth == 24 ? 24 : 16;
    // Both surfaces are checked, since the codec gets a bare pointer to each and no pitch or size
    // with it.
    for (int32_t i : {current, previous}) {
        const host::DDSurfaceObject *s = entries[i].surface;
        if (!s || s->Width() != uint32_t(width) || s->Height() != uint32_t(height) ||
            s->Format().bitCount != uint32_t(bits))
            return false;
    }
    uint8_t *now = LockCurrent();
    uint8_t *before = LockPrevious();
    bool done = false;
    if (now && before) {
        const size_t row = size_t(width) * size_t(kx6::BytesPerPixel(depth));
        const Entry &cur = entries[current], &prev = entries[previous];
        // Direct decoding needs both pitches to equal the packed row. At 2 bytes a pixel a
        // 640-wide row is 1280 bytes; a pitch of 1536 on either surface sends both through the
        // copies.
        if (size_t(cur.pitch) == row && size_t(prev.pitch) == row) {
            done = VkmCodecDecodeFrame(frame, before, now);
        } else {
            // The codec writes rows back to back: a padded surface goes through packed copies.
            std::vector<uint8_t> packedNow(row * size_t(height)), packedBefore(row * size_t(height));
            for (int32_t y = 0; y < height; ++y) {
                std::memcpy(packedBefore.data() + row * size_t(y), before + size_t(prev.pitch) * size_t(y), row);
                // The current picture is copied in as well, so that pixels the codec leaves
                // unwritten keep their content when the rows are copied back.
                std::memcpy(packedNow.data() + row * size_t(y), now + size_t(cur.pitch) * size_t(y), row);
            }
            done = VkmCodecDecodeFrame(frame, packedBefore.data(), packedNow.data());
            if (done)
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(now + size_t(cur.pitch) * size_t(y), packedNow.data() + row * size_t(y), row);
        }
    }
    // Reached also when a lock or the decoding failed; Unlock ignores a surface that is not
    // locked.
    UnlockPrevious();
    UnlockCurrent();
    return done;
}
