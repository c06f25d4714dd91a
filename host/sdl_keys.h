#pragma once
// Physical keys of the window system, numbered as USB keyboard usages (which is how SDL numbers
// its scan codes), translated to the device codes the engine reads: the keyboard's scan-code
// numbering, with the 0xE0-extended keys at 0x80 and up.
#include <cstdint>

namespace host {

// The device code of the key with that usage number; 0 when the keyboard has no code for it (or
// the number is out of range).
uint8_t SdlScancodeToDeviceCode(int scancode);

} // namespace host
