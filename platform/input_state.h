#pragma once
// The input state the message pump keeps and the input callbacks read: key tables, keys held,
// the pointer and its buttons, and the five callback holders. Main thread only.
//
// Device key codes are the keyboard's scan-code numbering (0xE0-extended keys at 0x80 and up),
// which is what the host's devices report; the key tables translate them to the engine's logical
// key numbers 0-123 and back.
#include "framework/functor.h"

#include <array>
#include <cstdint>

// The argument of the input callbacks: it carries nothing, the callbacks read the state below.
struct CInputCallbackArg {};
using CInputCallback = CFunctorHolder<CInputCallbackArg>;

constexpr int kKeyIndexCount = 124;

// Logical key number -> device code, and the inverse (a later number wins where two share a code,
// so left Shift, left Ctrl and left Alt come back as the generic 123, 121 and 122).
extern const std::array<int32_t, kKeyIndexCount> KeyIndexToScanCode;
extern const std::array<int32_t, 256> ScanCodeToKeyIndex;
// The pair in use.
extern const int32_t *KeyIndexToCode;
extern const int32_t *KeyCodeToIndex;

extern uint8_t KeyState[256];  // non-zero while the key with that device code is down
extern int32_t CurrentKeyCode; // device code of the key event being dispatched

extern int32_t MouseX;
extern int32_t MouseY;
extern int32_t MouseZ; // the wheel, accumulated
extern float MouseSpeedX;
extern float MouseSpeedY;
extern int32_t MouseMinX;
extern int32_t MouseMaxX;
extern int32_t MouseMinY;
extern int32_t MouseMaxY;
extern uint32_t MouseButtons; // bit 0 left, 1 right, 2 middle, 3 fourth
extern uint32_t PreviousMouseButtons;
extern uint32_t CurrentMouseButton; // mask of the button whose change is being dispatched

extern CInputCallback KeyDownCallback;
extern CInputCallback KeyUpCallback;
extern CInputCallback MouseMoveCallback;
extern CInputCallback MouseButtonDownCallback;
extern CInputCallback MouseButtonUpCallback;

// The character the changed key gives with the current keyboard state, as a signed byte when its
// code is 32 to 255 (so 128-255 come out negative), else 0.
int32_t GetKeyChar();

// For tests: keys up, pointer at 0,0 with speed 1, buttons up, callbacks kept.
void ResetInputStateForTests();
