#pragma once
// The system's keyboard translation, for a US layout with Num Lock on: virtual-key codes and scan
// codes (the keyboard's scan-code numbering, 0xE0-extended keys at 0x80 and up), and the
// character a key gives.
#include <cstdint>

namespace host {

// Virtual-key codes of the modifiers, as the system numbers them.
constexpr uint32_t kVirtualShift = 0x10;
constexpr uint32_t kVirtualControl = 0x11;
constexpr uint32_t kVirtualMenu = 0x12;

// mapType 0: virtual key -> scan code; 1: scan code -> virtual key, without telling the left and
// right modifiers apart. 0 when there is none (or the type is unknown).
uint32_t MapVirtualKey(uint32_t code, uint32_t mapType);

// The keyboard state by virtual key (bit 7 while down), the generic Shift, Control and Alt
// included. There are no keyboard messages on this platform, so the keys down are those of the
// caller's key table: indexed by scan code, or by virtual key.
void GetKeyboardState(const uint8_t keysDown[256], bool byScanCode, uint8_t state[256]);

// The character of the key with that keyboard state: 1 and the character in `out`, or 0 and
// `out` untouched. Control with a letter gives its control code; with anything else nothing.
int ToAscii(uint32_t virtualKey, uint32_t scanCode, const uint8_t state[256], uint16_t *out);

} // namespace host
