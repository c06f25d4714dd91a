#include "platform/input_state.h"

#include "host/input.h"

namespace {
constexpr std::array<int32_t, kKeyIndexCount> kScanCodes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21,
    0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,
    0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53,
    // 84 onwards: the keys with higher codes, in ascending order.
    0x57, 0x58, 0x64, 0x65, 0x66, 0x70, 0x79, 0x7B, 0x7D, 0x8D, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x9C, 0x9D, 0xB3, 0xB5, 0xB7, 0xB8, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3,
    0xDB, 0xDC, 0xDD,
    // 121-123: generic Control, Alt and Shift, on the left-hand keys' codes.
    0x1D, 0x38, 0x2A};

constexpr std::array<int32_t, 256> InvertScanCodes() {
    std::array<int32_t, 256> inverse{};
    for (int32_t i = 0; i < kKeyIndexCount; ++i)
        inverse[kScanCodes[i]] = i;
    return inverse;
}
constexpr std::array<int32_t, 256> kScanCodeToIndex = InvertScanCodes();
static_assert(kScanCodeToIndex[0x39] == 57 && kScanCodeToIndex[0xC8] == 109 && kScanCodeToIndex[0x2A] == 123);
static_assert(kScanCodes[103] == 0x9D && kScanCodes[107] == 0xB8 && kScanCodes[102] == 0x9C);
} // namespace

const std::array<int32_t, kKeyIndexCount> KeyIndexToScanCode = kScanCodes;
const std::array<int32_t, 256> ScanCodeToKeyIndex = kScanCodeToIndex;
const int32_t *KeyIndexToCode = kScanCodes.data();
const int32_t *KeyCodeToIndex = kScanCodeToIndex.data();

uint8_t KeyState[256] = {};
int32_t CurrentKeyCode = 0;

int32_t MouseX = 0;
int32_t MouseY = 0;
int32_t MouseZ = 0;
float MouseSpeedX = 1.0f;
float MouseSpeedY = 1.0f;
int32_t MouseMinX = 0;
int32_t MouseMaxX = 0;
int32_t MouseMinY = 0;
int32_t MouseMaxY = 0;
uint32_t MouseButtons = 0;
uint32_t PreviousMouseButtons = 0;
uint32_t CurrentMouseButton = 0;

CInputCallback KeyDownCallback;
CInputCallback KeyUpCallback;
CInputCallback MouseMoveCallback;
CInputCallback MouseButtonDownCallback;
CInputCallback MouseButtonUpCallback;

int32_t GetKeyChar() {
    int code = host::KeyCharacter(static_cast<uint8_t>(CurrentKeyCode & 0xFF), KeyState);
    if (code < 32 || code > 255)
        return 0;
    return static_cast<int8_t>(static_cast<uint8_t>(code));
}

void ResetInputStateForTests() {
    for (uint8_t &k : KeyState)
        k = 0;
    CurrentKeyCode = 0;
    MouseX = MouseY = MouseZ = 0;
    MouseSpeedX = MouseSpeedY = 1.0f;
    MouseButtons = PreviousMouseButtons = CurrentMouseButton = 0;
}
