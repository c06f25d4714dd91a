/*
 * Opens the global display window for each test and records what the input callbacks see as lines
 * of text. A test queues keys, motion, buttons or window events for the current input frame, calls
 * Pump to dispatch them, then compares Log() with the lines it expects. The window, callbacks and
 * input state are globals, so TearDown has to undo all that SetUp installs.
 */
#pragma once
// An opened display window with recording input callbacks; every test leaves the window, the
// host's input and the input state as it found them.
#include "host/display.h"
#include "host/input.h"
#include "host/process.h"
#include "host/window_events.h"
#include "platform/direct_input.h"
#include "platform/display_window.h"
#include "platform/input_state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace platformtest {

// The static inside an inline function gives all files that include this header the same list.
inline std::vector<std::string> &Log() {
    static std::vector<std::string> lines;
    return lines;
}

inline int ShiftHeld() {
    return KeyState[KeyIndexToCode[42] & 0xFF] || KeyState[KeyIndexToCode[54] & 0xFF];
}

// A move to 10, 20 with no button held is logged as "move 10 20 0".
inline void Add(const char *what, int32_t a, int32_t b, int32_t c) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %d %d", what, a, b, c);
    Log().push_back(text);
}

// The key arrives in globals, not in the argument. Its code is turned back into a key index, so
// the log holds the same kind of number that KeyIndexToCode takes.
inline int OnKeyDown(CInputCallbackArg &) {
    Add("keydown", KeyCodeToIndex[CurrentKeyCode & 0xFF], GetKeyChar(), ShiftHeld());
    return 0;
}
inline int OnKeyUp(CInputCallbackArg &) {
    Add("keyup", KeyCodeToIndex[CurrentKeyCode & 0xFF], GetKeyChar(), ShiftHeld());
    return 0;
}
inline int OnMove(CInputCallbackArg &) {
    Add("move", MouseX, MouseY, static_cast<int32_t>(MouseButtons));
    return 0;
}
inline int OnButtonDown(CInputCallbackArg &) {
    Add("buttondown", static_cast<int32_t>(CurrentMouseButton), MouseX, MouseY);
    return 0;
}
inline int OnButtonUp(CInputCallbackArg &) {
    Add("buttonup", static_cast<int32_t>(CurrentMouseButton), MouseX, MouseY);
    return 0;
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        ResetInputStateForTests();
        host::GetInput().Clear();
        DisplayWindow.Open(800, 600);
        // Opening the window has set the pump callback. It is saved for TearDown and the event
        // unscheduled, so that messages are handled only when a test calls Pump.
        savedPump_ = MessagePumpEvent.updateCallback;
        MessagePumpEvent.Unschedule();
        KeyDownCallback = CInputCallback(&OnKeyDown);
        KeyUpCallback = CInputCallback(&OnKeyUp);
        MouseMoveCallback = CInputCallback(&OnMove);
        MouseButtonDownCallback = CInputCallback(&OnButtonDown);
        MouseButtonUpCallback = CInputCallback(&OnButtonUp);
    }
    void TearDown() override {
        KeyDownCallback.Release();
        KeyUpCallback.Release();
        MouseMoveCallback.Release();
        MouseButtonDownCallback.Release();
        MouseButtonUpCallback.Release();
        MessagePumpEvent.updateCallback = savedPump_;
        MessagePumpEvent.Unschedule();
        DisplayWindow.Close();
        host::ResetAppWindowForTests();
        host::GetInput().Clear();
        ResetInputStateForTests();
        int code = 0;
        // Closing the window posts a quit message. Left in place, it would be taken by a later
        // test's pump.
        while (host::TakeQuitMessage(code)) {
        }
    }
    // Calls the dispatcher directly with the pump event, without waiting for a timer.
    void Pump() { DXDispatch(MessagePumpEvent); }
    // Delivered by the next pump, after its input.
    void WindowEventNow(host::WindowEvent event) {
        host::GetInput().QueueWindowEvent(host::GetInput().CurrentFrame(), event);
    }
    void KeyNow(uint8_t code, bool down) {
        host::GetInput().QueueKey(host::GetInput().CurrentFrame(), code, down);
    }
    void MotionNow(int32_t dx, int32_t dy, int32_t dz) {
        host::GetInput().QueueMotion(host::GetInput().CurrentFrame(), dx, dy, dz);
    }
    void ButtonNow(int button, bool down) {
        host::GetInput().QueueButton(host::GetInput().CurrentFrame(), button, down);
    }

    using Lines = std::vector<std::string>;
    CEventCallback savedPump_;
};

} // namespace platformtest
