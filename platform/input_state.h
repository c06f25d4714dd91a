#pragma once
// The key tables and the input state the message pump keeps and the input callbacks read: keys
// held, the pointer and its buttons, and the five callback holders. Main thread only.
//
// Keys are known by their key index, 1 to 123 (0: no key). Device key codes are virtual-key
// codes in keyboard mode 0 and the keyboard's scan codes (0xE0-extended keys at 0x80 and up) in
// mode 1, the mode from the moment the keyboard device is opened.
#include "framework/functor.h"

#include <array>
#include <cstdint>

// The argument of the input callbacks: it carries nothing, the callbacks read the state below.
struct CInputCallbackArg {};
using CInputCallback = CFunctorHolder<CInputCallbackArg>;

constexpr int kKeyIndexCount = 124;

// Key index -> virtual key (255 for the keys without one) and -> scan code, and the inverses (a
// later index wins where two share a code, so the left Shift, Control and Alt come back as the
// generic 123, 121 and 122; codes no index uses give 0). Built once by InitKeyTables.
extern int32_t KeyIndexToVirtualKey[kKeyIndexCount];
extern int32_t KeyIndexToScanCode[kKeyIndexCount];
extern int32_t VirtualKeyToKeyIndex[256];
extern int32_t ScanCodeToKeyIndex[256];
// The name of each key index ("escape", "numapdDecimal", ...); "" for index 0.
extern const std::array<const char *, kKeyIndexCount> KeyIndexNames;

// 0: device key codes are virtual keys; 1: scan codes.
extern int32_t KeyboardMode;
// The pair of the current mode.
extern const int32_t *KeyIndexToCode;
extern const int32_t *KeyCodeToIndex;

// Fills the four tables, clears KeyState and selects mode 0. Runs during static initialisation.
void InitKeyTables();
// 0 or 1 selects the mode and its pair; any other value changes nothing.
void SetKeyboardMode(int32_t mode);

extern uint8_t KeyState[256];  // 1 while the key with that device code is down
extern int32_t CurrentKeyCode; // device code of the key event being dispatched
// True while the key with that index is down, in the current mode's codes.
bool IsKeyIndexHeld(int32_t keyIndex);

extern int32_t MouseX;
extern int32_t MouseY;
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

// The character the key being dispatched gives with the keys held, in the current mode, as a
// signed byte when its code is 32 to 255 (so 128-255 come out negative), else 0.
int32_t GetKeyChar();

// For tests: keys up, pointer at 0,0 with speed 1, buttons up; callbacks and mode kept.
void ResetInputStateForTests();
