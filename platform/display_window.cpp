#include "platform/display_window.h"

#include "framework/application.h"
#include "host/display.h"
#include "platform/direct_input.h"
#include "platform/input_state.h"

#include <algorithm>
#include <cstdint>

CDirectDrawWindow DisplayWindow;
CDirectDrawWindow *ActiveDisplayWindow = nullptr;

namespace {

// Keyboard records read per pump: the keyboard's whole buffer.
constexpr uint32_t kKeyRecordsPerPump = 256;
// A device still lost or unacquired after this many acquire-and-read rounds is left for the
// next pump.
constexpr int kReadTries = 4;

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

void ReadKeyboard() {
    host::KeyRecord records[kKeyRecordsPerPump];
    uint32_t count = 0;
    auto read = [&](host::InputDevice &device) {
        count = kKeyRecordsPerPump;
        return device.GetDeviceData(records, count);
    };
    if (!ReadDevice(KeyboardDevice, "DXDispatch, cannot acquire keyboard", "DXDispatch, keyboard handling",
                    read))
        return;
    for (uint32_t i = 0; i < count && i < kKeyRecordsPerPump; ++i) {
        uint8_t code = records[i].code;
        KeyState[code] = records[i].down ? 1 : 0;
        CurrentKeyCode = code;
        Call(records[i].down ? KeyDownCallback : KeyUpCallback);
    }
}

void ReadMouse() {
    host::MouseState state;
    auto read = [&](host::InputDevice &device) { return device.GetDeviceState(state); };
    if (!ReadDevice(MouseDevice, "DXDispatch, cannot acquire mouse", "DXDispatch, mouse handling", read))
        return;
    // The move callback sees the position of the step before.
    if (state.dx != 0 || state.dy != 0 || state.dz != 0)
        Call(MouseMoveCallback);
    MouseX = AdvancePointer(MouseX, MouseSpeedX, state.dx, MouseMinX, MouseMaxX);
    MouseY = AdvancePointer(MouseY, MouseSpeedY, state.dy, MouseMinY, MouseMaxY);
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
}

} // namespace

CDirectDrawWindow::~CDirectDrawWindow() {
    SetWindowSlot(window, kWindowSlotDisplay, nullptr);
    if (ActiveDisplayWindow == this)
        ActiveDisplayWindow = nullptr;
}

void CDirectDrawWindow::Open(int width, int height, uint32_t newFlags, const char *newTitle) {
    opening = 1;
    CMSWindowBase::Open(width, height, newFlags, &DXWindowProc, &DXDispatch, newTitle);
    SetWindowSlot(window, kWindowSlotDisplay, this);
    OpenKeyboard(flags);
    OpenMouse(flags);
    MouseMinX = 0;
    MouseMaxX = width - 1;
    MouseMinY = 0;
    MouseMaxY = height - 1;
    host::GetDisplay().Open(width, height);
    ActiveDisplayWindow = this;
    opening = 0;
    Clear(0, 0);
}

void CDirectDrawWindow::Close() {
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
    if (minimised || !host::GetDisplay().IsOpen())
        return;
    host::GetDisplay().Flip();
}

void CDirectDrawWindow::Clear(uint32_t colour, int depthOnly) {
    host::Display &display = host::GetDisplay();
    if (depthOnly || !display.IsOpen())
        return;
    uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    auto pixel = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    std::fill_n(display.BackBuffer(), static_cast<size_t>(display.Width()) * display.Height(), pixel);
}

int32_t CDirectDrawWindow::RestoreAllSurfaces() {
    return DD_OK;
}

int32_t CDirectDrawWindow::TestCooperativeLevel() const {
    const host::Display &display = host::GetDisplay();
    if (!display.IsOpen())
        return DDERR_WRONGMODE;
    if (!display.IsActive())
        return (flags & kWindowFullScreen) ? DDERR_NOEXCLUSIVEMODE : DDERR_EXCLUSIVEMODEALREADYSET;
    return DD_OK;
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
    return host::GetDisplay().Width();
}
int CDirectDrawWindow::GetHeight() const {
    return host::GetDisplay().Height();
}
uint16_t *CDirectDrawWindow::GetBackBuffer() {
    return host::GetDisplay().BackBuffer();
}

int DXDispatch(CTimedEvent &) {
    CDirectDrawWindow *window = ActiveDisplayWindow;
    if (window && window->active == 1 && !window->opening) {
        ReadKeyboard();
        ReadMouse();
    }
    int code = 0;
    if (DispatchMessages(code)) {
        CApplication application;
        application.Exit(0);
    }
    return 0;
}
