#include "platform/display_window.h"

#include "framework/application.h"
#include "host/display.h"
#include "platform/direct_draw.h"
#include "platform/direct_input.h"
#include "platform/dx_errors.h"
#include "platform/input_state.h"

#include <algorithm>
#include <cstdint>

CDirectDrawWindow *ActiveDisplayWindow = nullptr;
// Before the window: destroyed after it, which only forgets them.
CDirectDrawSurface BackBufferSurface;
CDirectDrawSurface ZBufferSurface;
CDirectDrawWindow DisplayWindow;

namespace {

// Keyboard records read per pump: the keyboard's whole buffer.
constexpr uint32_t kKeyRecordsPerPump = 256;
// A device still lost or unacquired after this many acquire-and-read rounds is left for the
// next pump.
constexpr int kReadTries = 4;
// Turns of keyboard and mouse reads in one pump at most.
constexpr int kInputTurnsPerPump = 64;

// Position + speed x motion, truncated toward zero, then kept within the bounds.
int32_t AdvancePointer(int32_t position, float speed, int32_t motion, int32_t low, int32_t high) {
    double moved = static_cast<double>(static_cast<float>(speed * static_cast<float>(motion)));
    moved = moved == moved ? std::clamp(moved, -4.0e9, 4.0e9) : 0.0;
    int64_t next = int64_t{position} + static_cast<int64_t>(moved);
    if (next < low)
        return low;
    if (next > high)
        return high;
    return static_cast<int32_t>(next);
}

// Reads a device, acquiring it again while it answers lost or unacquired. False when there is no
// device or it stays lost: nothing was read this time.
template <class Read>
bool ReadDevice(CDirectInputDevice &holder, const char *acquireContext, const char *readContext, Read read) {
    host::InputDevice *device = holder.device;
    if (!device)
        return false;
    int32_t result = read(*device);
    for (int tries = 0; result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED; ++tries) {
        if (tries == kReadTries)
            return false;
        int32_t acquired = device->Acquire();
        if (acquired != DI_OK && acquired != S_FALSE)
            ThrowDirectInputError(acquireContext, acquired);
        result = read(*device);
    }
    if (result < 0)
        ThrowDirectInputError(readContext, result);
    return true;
}

void Call(const CInputCallback &callback) {
    CInputCallbackArg none;
    if (callback)
        callback.Call(none);
}

// In turn: stops at the keys that came after a mouse event still unread. Reads at most `room`
// records. False when nothing was read (no device, or one that stays lost); `taken` counts the
// records.
bool ReadKeyboard(bool inTurn, uint32_t room, uint32_t &taken) {
    host::KeyRecord records[kKeyRecordsPerPump];
    uint32_t count = 0;
    taken = 0;
    room = std::min(room, kKeyRecordsPerPump);
    auto read = [&](host::InputDevice &device) {
        count = room;
        return device.GetDeviceData(records, count, inTurn);
    };
    if (!ReadDevice(KeyboardDevice, "DXDispatch, cannot acquire keyboard", "DXDispatch, keyboard handling",
                    read))
        return false;
    for (uint32_t i = 0; i < count && i < room; ++i) {
        uint8_t code = records[i].code;
        // One release per press: a key the focus loss already released keeps its own release
        // from acting a second time.
        if (!records[i].down && !KeyState[code])
            continue;
        KeyState[code] = records[i].down ? 1 : 0;
        CurrentKeyCode = code;
        Call(records[i].down ? KeyDownCallback : KeyUpCallback);
    }
    taken = std::min(count, room);
    return true;
}

// In turn: stops at the mouse events that came after a key still unread. False when nothing was
// read.
bool ReadMouse(bool inTurn) {
    host::MouseState state;
    auto read = [&](host::InputDevice &device) { return device.GetDeviceState(state, inTurn); };
    if (!ReadDevice(MouseDevice, "DXDispatch, cannot acquire mouse", "DXDispatch, mouse handling", read))
        return false;
    if (state.placed) {
        // A scripted place: one move to the new position, whatever the pointer speed.
        MouseX = std::clamp(state.x, MouseMinX, std::max(MouseMinX, MouseMaxX));
        MouseY = std::clamp(state.y, MouseMinY, std::max(MouseMinY, MouseMaxY));
    }
    MouseX = AdvancePointer(MouseX, MouseSpeedX, state.dx, MouseMinX, MouseMaxX);
    MouseY = AdvancePointer(MouseY, MouseSpeedY, state.dy, MouseMinY, MouseMaxY);
    // Reported where the motion took the pointer: the interface draws and clicks there.
    if (state.placed || state.dx != 0 || state.dy != 0 || state.dz != 0)
        Call(MouseMoveCallback);
    MouseButtons = 0;
    for (int i = 0; i < 4; ++i)
        if (state.buttons[i] & 0x80)
            MouseButtons |= 1u << i;
    for (int i = 0; i < 4; ++i) {
        uint32_t mask = 1u << i;
        bool now = (MouseButtons & mask) != 0;
        bool before = (PreviousMouseButtons & mask) != 0;
        if (now == before)
            continue;
        CurrentMouseButton = mask;
        Call(now ? MouseButtonDownCallback : MouseButtonUpCallback);
    }
    PreviousMouseButtons = MouseButtons;
    return true;
}

// The pump's input in the order it came: each device's read stops where the other's next event
// came first, and the turns go on while keys wait behind the mouse events just taken. A mouse read
// that leaves a second change of a button for the next pump leaves the keys after it there too. A
// device missing or still lost holds nothing back: the other's input comes without it.
// The keyboard buffer bounds the keys of the whole pump, whatever the turns: the rest wait for the
// next pump, and the mouse events that came after them with them.
void ReadInput() {
    uint32_t room = kKeyRecordsPerPump;
    for (int turn = 0; turn < kInputTurnsPerPump; ++turn) {
        uint32_t taken = 0;
        const bool keyboard = ReadKeyboard(true, room, taken);
        room -= taken;
        const bool mouse = ReadMouse(keyboard);
        if (!keyboard)
            return;
        if (!mouse) {
            ReadKeyboard(false, room, taken);
            return;
        }
        if (room == 0 || !host::GetInput().KeyboardInTurn() || (turn > 0 && taken == 0))
            return;
    }
}

} // namespace

CDirectDrawWindow::CDirectDrawWindow() {
    ActiveDisplayWindow = this;
}

CDirectDrawWindow::~CDirectDrawWindow() {
    SetWindowSlot(window, kWindowSlotDisplay, nullptr);
    {
        CDirectDrawInit guard;
        ReleaseDirectX();
    }
    if (ActiveDisplayWindow == this)
        ActiveDisplayWindow = nullptr;
}

namespace {

void Check(int32_t result, const char *method) {
    if (result != host::DD_OK)
        ThrowDirectDrawError(method, result);
}

// Where a 3D device's surfaces live: video memory for a hardware device.
uint32_t DeviceMemory() {
    return CurrentDevice && CurrentDevice->hardware.flags != 0 ? host::DDSCAPS_VIDEOMEMORY
                                                               : host::DDSCAPS_SYSTEMMEMORY;
}

host::DDSurfaceObject *CreateSurface(const host::DDSURFACEDESC2 &desc, const char *method) {
    host::DDSurfaceObject *surface = nullptr;
    Check(DirectDraw->CreateSurface(desc, &surface), method);
    return surface;
}

host::DDSurfaceObject *CreateOffscreen(int32_t width, int32_t height, uint32_t caps) {
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_HEIGHT | host::DDSD_WIDTH;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.caps = caps;
    return CreateSurface(desc, "CDirectDrawWindow::Open");
}

host::DDSurfaceObject *AttachedBackBuffer() {
    host::DDSurfaceObject *back = nullptr;
    Check(PrimarySurface->GetAttachedSurface(host::DDSCAPS_BACKBUFFER, &back), "CDirectDrawWindow::Open");
    // The chain owns its back buffer and releases it with the primary surface; the slot borrows it.
    back->Release();
    return back;
}

// A failed open leaves its objects for the next release, but input must not stay blocked.
struct OpeningFlag {
    explicit OpeningFlag(uint8_t &flag) : flag_(flag) { flag_ = 1; }
    ~OpeningFlag() { flag_ = 0; }
    uint8_t &flag_;
};

// Restore-and-present rounds of one flip before the frame is given up.
constexpr int kFlipTries = 4;

} // namespace

host::DDSurfaceObject *PrimarySurface = nullptr;
host::DDSurfaceObject *BackBuffer = nullptr;
std::atomic<bool> DisplayHeldByMovie{false};
host::DDSurfaceObject *ZBuffer = nullptr;

void CDirectDrawWindow::Open(int32_t width, int32_t height, const CPixelFormat &format, uint32_t newFlags,
                             const CPixelFormat &zBufferFormat, const char *newTitle) {
    OpeningFlag openingFlag(opening);
    // Opening again without a new driver: the surfaces of the last opening go first, while the
    // flags still say how they were made.
    ReleaseSurfaces();
    if (CurrentDriver && !(CurrentDriver->hardware.caps2 & host::DDCAPS2_CANRENDERWINDOWED))
        newFlags |= kWindowFullScreen;
    if (!CurrentDevice)
        newFlags &= ~kWindowDirect3D;
    CMSWindowBase::Open(width, height, newFlags, &DXWindowProc, &DXDispatch, newTitle);
    SetWindowSlot(window, kWindowSlotDisplay, this);
    OpenKeyboard(flags);
    OpenMouse(flags);
    MouseMinX = 0;
    MouseMaxX = width - 1;
    MouseMinY = 0;
    MouseMaxY = height - 1;
    ActiveDisplayWindow = this;
    // The window's client area: the host display the primary surface stands for.
    host::GetDisplay().Open(width, height);
    if (!DirectDraw)
        ThrowDirectDrawError("CDirectDrawWindow::Open", host::DDERR_NOTINITIALIZED);
    const bool direct3d = (flags & kWindowDirect3D) != 0;
    if (flags & kWindowFullScreen) {
        Check(DirectDraw->SetCooperativeLevel(window, host::DDSCL_FULLSCREEN | host::DDSCL_ALLOWREBOOT |
                                                          host::DDSCL_EXCLUSIVE),
              "CDirectDrawWindow::Open");
        Check(DirectDraw->SetDisplayMode(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                         format.bitCount, 0, 0),
              "CDirectDrawWindow::Open");
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS | host::DDSD_BACKBUFFERCOUNT;
        if (direct3d) {
            desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX |
                        host::DDSCAPS_3DDEVICE | DeviceMemory();
            desc.backBufferCount = 1;
            PrimarySurface = CreateSurface(desc, "CDirectDrawWindow::Open");
            BackBuffer = AttachedBackBuffer();
            BackBufferSurface.Initialize(BackBuffer);
            CreateZBuffer(width, height, zBufferFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        } else {
            desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX;
            for (uint32_t count : {2u, 1u}) {
                desc.backBufferCount = count;
                if (DirectDraw->CreateSurface(desc, &PrimarySurface) == host::DD_OK)
                    break;
                PrimarySurface = nullptr;
            }
            if (!PrimarySurface) {
                flags |= kWindowNoFlipChain;
                host::DDSURFACEDESC2 single;
                single.flags = host::DDSD_CAPS;
                single.caps = host::DDSCAPS_PRIMARYSURFACE;
                PrimarySurface = CreateSurface(single, "CDirectDrawWindow::Open");
            }
            BackBuffer = (flags & kWindowNoFlipChain)
                             ? CreateOffscreen(width, height, host::DDSCAPS_OFFSCREENPLAIN)
                             : AttachedBackBuffer();
            BackBufferSurface.Initialize(BackBuffer);
        }
    } else {
        Check(DirectDraw->SetCooperativeLevel(window, host::DDSCL_NORMAL), "CDirectDrawWindow::Open");
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS;
        if (direct3d) {
            desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_3DDEVICE | DeviceMemory();
            PrimarySurface = CreateSurface(desc, "CDirectDrawWindow::Open");
            BackBuffer = CreateOffscreen(
                width, height, host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_3DDEVICE | DeviceMemory());
            BackBufferSurface.Initialize(BackBuffer);
            CreateZBuffer(width, height, zBufferFormat);
            CreateD3DDevice();
            CreateViewport(width, height);
        } else {
            desc.caps = host::DDSCAPS_PRIMARYSURFACE;
            PrimarySurface = CreateSurface(desc, "CDirectDrawWindow::Open");
            BackBuffer = CreateOffscreen(width, height, host::DDSCAPS_OFFSCREENPLAIN);
            BackBufferSurface.Initialize(BackBuffer);
        }
        AttachClipper();
    }
    opening = 0;
    Clear(0, 0);
}

void CDirectDrawWindow::Open(int width, int height, uint32_t newFlags, const char *newTitle) {
    if (!DirectDraw) {
        auto first = CDirectDraw::EnumDrivers();
        if (first == CDirectDraw::DriversEnd())
            ThrowDirectDrawError("CDirectDrawWindow::Open", host::DDERR_NODIRECTDRAWHW);
        CDirectDraw::Driver(*first);
    }
    CPixelFormat format;
    format.SetFromCode(136);
    Open(width, height, format, newFlags & ~kWindowDirect3D, CPixelFormat(), newTitle);
}

void CDirectDrawWindow::CreateZBuffer(int32_t width, int32_t height, const CPixelFormat &zBufferFormat) {
    if (!CurrentDevice || !(zBufferFormat.flags & (kPixelDepth | kPixelStencil)))
        return;
    const host::D3DDEVICEDESC &desc =
        CurrentDevice->hardware.flags != 0 ? CurrentDevice->hardware : CurrentDevice->emulation;
    if (desc.triRasterCaps & host::D3DPRASTERCAPS_ZBUFFERLESSHSR)
        return;
    host::DDSURFACEDESC2 z;
    z.flags = host::DDSD_CAPS | host::DDSD_HEIGHT | host::DDSD_WIDTH | host::DDSD_PIXELFORMAT;
    z.width = static_cast<uint32_t>(width);
    z.height = static_cast<uint32_t>(height);
    z.pixelFormat = PixelFormatToDD(zBufferFormat);
    z.caps = host::DDSCAPS_ZBUFFER | DeviceMemory();
    ZBuffer = CreateSurface(z, "CDirectDrawWindow::CreateZBuffer");
    Check(BackBuffer->AddAttachedSurface(ZBuffer), "CDirectDrawWindow::CreateZBuffer");
    ZBufferSurface.Initialize(ZBuffer);
}

void CDirectDrawWindow::CreateD3DDevice() {
    if (!Direct3D || !CurrentDevice || !CurrentDevice->guid)
        ThrowDirectDrawError("CDirectDrawWindow::CreateD3DDevice", host::DDERR_NOTINITIALIZED);
    Check(Direct3D->CreateDevice(*CurrentDevice->guid, BackBuffer, &D3DDevice),
          "CDirectDrawWindow::CreateD3DDevice");
    TextureFormatList->clear();
    D3DDevice->EnumTextureFormats(TextureFormatCallback, nullptr);
}

void CDirectDrawWindow::CreateViewport(int32_t width, int32_t height) {
    host::D3DVIEWPORT2 &parameters = ViewportParameters;
    parameters = host::D3DVIEWPORT2{};
    parameters.size = 44;
    parameters.x = 0;
    parameters.y = 0;
    parameters.width = static_cast<uint32_t>(width);
    parameters.height = static_cast<uint32_t>(height);
    parameters.clipX = -1.0f;
    parameters.clipY = 1.0f;
    parameters.clipWidth = 2.0f;
    parameters.clipHeight = 2.0f;
    parameters.minZ = 0.0f;
    parameters.maxZ = 1.0f;
    const char *method = "CDirectDrawWindow::CreateViewport";
    Check(Direct3D->CreateViewport(&Viewport), method);
    Check(D3DDevice->AddViewport(Viewport), method);
    Check(D3DDevice->SetCurrentViewport(Viewport), method);
    Check(Viewport->SetViewport2(&parameters), method);
}

void CDirectDrawWindow::AttachClipper() {
    host::DDClipperObject *clipper = nullptr;
    Check(DirectDraw->CreateClipper(0, &clipper), "CDirectDrawWindow::Open");
    int32_t result = clipper->SetHWnd(0, window);
    if (result == host::DD_OK)
        result = PrimarySurface->SetClipper(clipper);
    clipper->Release();
    Check(result, "CDirectDrawWindow::Open");
}

void CDirectDrawWindow::Close() {
    ReleaseSurfaces();
    host::GetDisplay().Close();
    SetWindowSlot(window, kWindowSlotDisplay, nullptr);
    CMSWindowBase::Close();
    if (ActiveDisplayWindow == this)
        ActiveDisplayWindow = nullptr;
}

bool CDirectDrawWindow::IsActive() const {
    return active == 1 && TestCooperativeLevel() == DD_OK;
}

void CDirectDrawWindow::Flip() {
    if (minimised || !PrimarySurface || !BackBuffer)
        return;
    for (int tries = 0;; ++tries) {
        int32_t result;
        if ((flags & kWindowFullScreen) && !(flags & kWindowNoFlipChain))
            result = PrimarySurface->Flip(nullptr, host::DDFLIP_WAIT);
        else // onto the whole screen, or the client rectangle: the host's primary is the client area
            result = PrimarySurface->Blt(BackBuffer, host::DDBLT_WAIT, nullptr);
        if (result == host::DD_OK)
            return;
        if (result != host::DDERR_SURFACELOST)
            ThrowDirectDrawError("CDirectDrawWindow::Flip", result);
        // Surfaces that cannot be restored would loop for ever: this frame is given up.
        if (tries + 1 == kFlipTries)
            return;
        RestoreAllSurfaces();
    }
}

void CDirectDrawWindow::Clear(uint32_t colour, int depthOnly) {
    if (Viewport) {
        host::D3DRECT rect{static_cast<int32_t>(ViewportParameters.x),
                           static_cast<int32_t>(ViewportParameters.y),
                           static_cast<int32_t>(ViewportParameters.x + ViewportParameters.width + 1),
                           static_cast<int32_t>(ViewportParameters.y + ViewportParameters.height + 1)};
        uint32_t what;
        if (!depthOnly)
            what = host::D3DCLEAR_TARGET | (ZBuffer ? uint32_t{host::D3DCLEAR_ZBUFFER} : 0u);
        else if (ZBuffer)
            what = host::D3DCLEAR_ZBUFFER;
        else
            return;
        Check(Viewport->Clear2(1, &rect, what, colour, 1.0f, 0), "CDirectDrawWindow::Clear");
        return;
    }
    ColourARGB argb;
    argb.value = colour;
    ClearDirectDrawSurface(BackBufferSurface, argb);
}

int32_t CDirectDrawWindow::RestoreAllSurfaces() {
    return DirectDraw ? DirectDraw->RestoreAllSurfaces() : host::DDERR_NOTINITIALIZED;
}

int32_t CDirectDrawWindow::TestCooperativeLevel() const {
    if (!DirectDraw || !PrimarySurface)
        return DDERR_WRONGMODE;
    int32_t level = DirectDraw->TestCooperativeLevel();
    // A windowed display loses nothing of its own: another program holds the exclusive mode.
    if (level == DDERR_NOEXCLUSIVEMODE && !(flags & kWindowFullScreen))
        return DDERR_EXCLUSIVEMODEALREADYSET;
    return level;
}

void CDirectDrawWindow::ReleaseSurfaces() {
    BackBufferSurface.Reset();
    ZBufferSurface.Reset();
    if (BackBuffer && (!(flags & kWindowFullScreen) || (flags & kWindowNoFlipChain)))
        BackBuffer->Release();
    if (ZBuffer)
        ZBuffer->Release();
    if (PrimarySurface)
        PrimarySurface->Release();
    ZBuffer = nullptr;
    BackBuffer = nullptr;
    PrimarySurface = nullptr;
}

void CDirectDrawWindow::OpenKeyboard(uint32_t) {
    if (KeyboardDevice.device)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
        if ((it->devType & 0xFF) == DIDEVTYPE_KEYBOARD) {
            KeyboardDevice.Driver(*it);
            break;
        }
    }
    // No keyboard attached: the pump skips it.
    if (!KeyboardDevice.device)
        return;
    KeyboardDevice.device->SetCooperativeLevel(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    KeyboardDevice.device->SetBufferSize(kKeyRecordsPerPump);
    KeyboardDevice.device->Acquire();
    SetKeyboardMode(1);
}

void CDirectDrawWindow::OpenMouse(uint32_t windowFlags) {
    if (MouseDevice.device)
        return;
    for (auto it = CDirectInput::DriverBegin(); it != CDirectInput::DriverEnd(); ++it) {
        if ((it->devType & 0xFF) == DIDEVTYPE_MOUSE) {
            MouseDevice.Driver(*it);
            break;
        }
    }
    if (!MouseDevice.device)
        return;
    uint32_t level = (windowFlags & kWindowSharedMouse) ? DISCL_NONEXCLUSIVE | DISCL_FOREGROUND
                                                        : DISCL_EXCLUSIVE | DISCL_FOREGROUND;
    MouseDevice.device->SetCooperativeLevel(level);
    MouseDevice.device->Acquire();
}

int CDirectDrawWindow::GetWidth() const {
    return BackBuffer ? static_cast<int>(BackBuffer->Width()) : 0;
}
int CDirectDrawWindow::GetHeight() const {
    return BackBuffer ? static_cast<int>(BackBuffer->Height()) : 0;
}
uint16_t *CDirectDrawWindow::GetBackBuffer() {
    return BackBuffer ? reinterpret_cast<uint16_t *>(BackBuffer->MutablePixels()) : nullptr;
}

int DXDispatch(CTimedEvent &) {
    CDirectDrawWindow *window = ActiveDisplayWindow;
    if (window && window->active == 1 && !window->opening) {
        ReadInput();
    }
    int code = 0;
    if (DispatchMessages(code)) {
        CApplication application;
        application.Exit(0);
    }
    return 0;
}
