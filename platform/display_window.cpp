#include "platform/display_window.h"

#include "framework/application.h"
#include "host/display.h"
#include "host/input.h"
#include "host/process.h"
#include "host/sdl_window.h"
#include "platform/input_state.h"

#include <algorithm>
#include <climits>
#include <cstdint>

CDirectDrawWindow DisplayWindow;
CDirectDrawWindow* ActiveDisplayWindow = nullptr;
CTimedEvent MessagePumpEvent;

namespace {
// Keyboard records taken per pump; the rest wait for the next one.
constexpr int kKeyRecordsPerPump = 16;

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
} // namespace

bool CDirectDrawWindow::Open(int width, int height) {
    opening = 1;
    host::GetDisplay().Open(width, height);
    ActiveDisplayWindow = this;
    MouseMinX = 0;
    MouseMaxX = width - 1;
    MouseMinY = 0;
    MouseMaxY = height - 1;
    if (!MessagePumpEvent.IsScheduled() && MessagePumpEvent.updateCallback.IsEmpty()) {
        MessagePumpEvent.updateCallback = CEventCallback(&DXDispatch);
        MessagePumpEvent.Start();
    }
    opening = 0;
    return true;
}

void CDirectDrawWindow::Close() {
    host::GetDisplay().Close();
    if (ActiveDisplayWindow == this)
        ActiveDisplayWindow = nullptr;
}

bool CDirectDrawWindow::IsActive() const { return host::GetDisplay().IsActive(); }

void CDirectDrawWindow::Flip() { host::GetDisplay().Flip(); }

int CDirectDrawWindow::GetWidth() const { return host::GetDisplay().Width(); }
int CDirectDrawWindow::GetHeight() const { return host::GetDisplay().Height(); }
uint16_t* CDirectDrawWindow::GetBackBuffer() { return host::GetDisplay().BackBuffer(); }

int DXDispatch(CTimedEvent&) {
    // Also while inactive: that is how the window hears that it has the focus again.
    host::PumpWindowEvents();
    CDirectDrawWindow* window = ActiveDisplayWindow;
    if (window && window->IsActive() && !window->opening) {
        host::InputDevices& input = host::GetInput();
        CInputCallbackArg none;
        host::KeyRecord records[kKeyRecordsPerPump];
        int count = input.ReadKeyboard(records, kKeyRecordsPerPump);
        for (int i = 0; i < count; ++i) {
            KeyState[records[i].code] = records[i].down ? 1 : 0;
            CurrentKeyCode = records[i].code;
            CInputCallback& callback = records[i].down ? KeyDownCallback : KeyUpCallback;
            if (callback)
                callback.Call(none);
        }

        host::MouseState mouse = input.ReadMouse();
        if ((mouse.dx != 0 || mouse.dy != 0 || mouse.dz != 0) && MouseMoveCallback)
            MouseMoveCallback.Call(none);
        MouseX = AdvancePointer(MouseX, MouseSpeedX, mouse.dx, MouseMinX, MouseMaxX);
        MouseY = AdvancePointer(MouseY, MouseSpeedY, mouse.dy, MouseMinY, MouseMaxY);
        MouseZ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{MouseZ} + mouse.dz, INT32_MIN, INT32_MAX));
        MouseButtons = 0;
        for (int i = 0; i < 4; ++i)
            if (mouse.buttons[i] & 0x80)
                MouseButtons |= 1u << i;
        for (int i = 0; i < 4; ++i) {
            uint32_t mask = 1u << i;
            bool now = (MouseButtons & mask) != 0;
            bool before = (PreviousMouseButtons & mask) != 0;
            if (now == before)
                continue;
            CurrentMouseButton = mask;
            CInputCallback& callback = now ? MouseButtonDownCallback : MouseButtonUpCallback;
            if (callback)
                callback.Call(none);
        }
        PreviousMouseButtons = MouseButtons;
    }

    int code = 0;
    if (host::TakeQuitMessage(code)) {
        CApplication application;
        application.Exit(0);
    }
    return 0;
}
