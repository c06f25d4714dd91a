/*
 * Builds the key tables, holds the keyboard and mouse state, and turns the key being dispatched
 * into a character. One constant list of rows is the source of the names, of both forward tables
 * and, through them, of the inverses. SetKeyboardMode points KeyIndexToCode and KeyCodeToIndex at
 * the pair for the mode, and KeyState is indexed by the codes of that same mode, so lookups have
 * to go through the two pointers and not through a fixed table.
 */
#include "platform/input_state.h"

#include "host/key_layout.h"

namespace {

// A row's position is its key index, so inserting or moving a row renumbers the keys after it. Up
// to index 83 the scan code equals the index; from f11 (index 84, scan code 0x57) on they part.
struct KeyRow {
    const char *name;
    int32_t virtualKey;
    int32_t scanCode;
};

// The value is a real slot shared by these keys: in mode 0 IsKeyIndexHeld reads KeyState[255] for
// each of them, and entry 255 of the inverse table keeps the last one, sysrq.
constexpr int32_t kNone = 255; // the virtual-key column of the keys without one

// clang-format off
constexpr KeyRow kRows[kKeyIndexCount] = {
    {"", 0, 0},
    {"escape", 0x1B, 0x01}, {"one", 0x31, 0x02}, {"two", 0x32, 0x03}, {"three", 0x33, 0x04},
    {"four", 0x34, 0x05}, {"five", 0x35, 0x06}, {"six", 0x36, 0x07}, {"seven", 0x37, 0x08},
    {"eight", 0x38, 0x09}, {"nine", 0x39, 0x0A}, {"zero", 0x30, 0x0B}, {"minus", kNone, 0x0C},
    {"equals", kNone, 0x0D}, {"backspace", 0x08, 0x0E}, {"tab", 0x09, 0x0F}, {"q", 0x51, 0x10},
    {"w", 0x57, 0x11}, {"e", 0x45, 0x12}, {"r", 0x52, 0x13}, {"t", 0x54, 0x14}, {"y", 0x59, 0x15},
    {"u", 0x55, 0x16}, {"i", 0x49, 0x17}, {"o", 0x4F, 0x18}, {"p", 0x50, 0x19},
    {"leftBracket", kNone, 0x1A}, {"rightBracket", kNone, 0x1B}, {"enter", 0x0D, 0x1C},
    {"leftControl", 0xA2, 0x1D}, {"a", 0x41, 0x1E}, {"s", 0x53, 0x1F}, {"d", 0x44, 0x20},
    {"f", 0x46, 0x21}, {"g", 0x47, 0x22}, {"h", 0x48, 0x23}, {"j", 0x4A, 0x24}, {"k", 0x4B, 0x25},
    {"l", 0x4C, 0x26}, {"semicolon", kNone, 0x27}, {"apostrophe", kNone, 0x28}, {"grave", kNone, 0x29},
    {"leftShift", 0xA0, 0x2A}, {"backslash", kNone, 0x2B}, {"z", 0x5A, 0x2C}, {"x", 0x58, 0x2D},
    {"c", 0x43, 0x2E}, {"v", 0x56, 0x2F}, {"b", 0x42, 0x30}, {"n", 0x4E, 0x31}, {"m", 0x4D, 0x32},
    {"comma", kNone, 0x33}, {"period", kNone, 0x34}, {"slash", kNone, 0x35}, {"rightShift", 0xA1, 0x36},
    {"numpadMultiply", 0x6A, 0x37}, {"leftAlt", 0xA4, 0x38}, {"space", 0x20, 0x39},
    {"capital", 0x14, 0x3A}, {"f1", 0x70, 0x3B}, {"f2", 0x71, 0x3C}, {"f3", 0x72, 0x3D},
    {"f4", 0x73, 0x3E}, {"f5", 0x74, 0x3F}, {"f6", 0x75, 0x40}, {"f7", 0x76, 0x41}, {"f8", 0x77, 0x42},
    {"f9", 0x78, 0x43}, {"f10", 0x79, 0x44}, {"numLock", 0x90, 0x45}, {"scrollLock", 0x91, 0x46},
    {"numpadSeven", 0x67, 0x47}, {"numpadEight", 0x68, 0x48}, {"numpadNine", 0x69, 0x49},
    {"numpadSubtract", 0x6D, 0x4A}, {"numpadFour", 0x64, 0x4B}, {"numpadFive", 0x65, 0x4C},
    {"numpadSix", 0x66, 0x4D}, {"numpadAdd", 0x6B, 0x4E}, {"numpadOne", 0x61, 0x4F},
    {"numpadTwo", 0x62, 0x50}, {"numpadThree", 0x63, 0x51}, {"numpadZero", 0x60, 0x52},
    // The name is spelt this way on purpose: scripts and settings know the key by it.
    {"numapdDecimal", 0x6E, 0x53},
    {"f11", 0x7A, 0x57}, {"f12", 0x7B, 0x58}, {"f13", 0x7C, 0x64}, {"f14", 0x7D, 0x65},
    {"f15", 0x7E, 0x66}, {"kana", kNone, 0x70}, {"convert", kNone, 0x79}, {"noConvert", kNone, 0x7B},
    {"yen", kNone, 0x7D}, {"numpadEquals", kNone, 0x8D}, {"circumflex", kNone, 0x90}, {"at", kNone, 0x91},
    {"colon", kNone, 0x92}, {"underline", kNone, 0x93}, {"kanji", kNone, 0x94}, {"stop", kNone, 0x95},
    {"ax", kNone, 0x96}, {"unlabeled", kNone, 0x97}, {"numpadEnter", 0x6C, 0x9C},
    {"rightControl", 0xA3, 0x9D}, {"numpadComma", 0x6E, 0xB3}, {"numpadDivide", 0x6F, 0xB5},
    {"sysrq", kNone, 0xB7}, {"rightAlt", 0xA5, 0xB8}, {"home", 0x24, 0xC7}, {"up", 0x26, 0xC8},
    {"pageUp", 0x21, 0xC9}, {"left", 0x25, 0xCB}, {"right", 0x27, 0xCD}, {"end", 0x23, 0xCF},
    {"down", 0x28, 0xD0}, {"pageDown", 0x22, 0xD1}, {"insert", 0x2D, 0xD2}, {"erase", 0x2E, 0xD3},
    {"leftWindows", 0x5B, 0xDB}, {"rightWindows", 0x5C, 0xDC}, {"appMenu", 0x5D, 0xDD},
    {"control", 0x11, 0x1D}, {"alt", 0x12, 0x38}, {"shift", 0x10, 0x2A},
};
// clang-format on

constexpr std::array<const char *, kKeyIndexCount> BuildNames() {
    // Evaluated at compile time, so KeyIndexNames is ready before any constructor runs, unlike the
    // four code tables.
    std::array<const char *, kKeyIndexCount> names{};
    for (int i = 0; i < kKeyIndexCount; ++i)
        names[i] = kRows[i].name;
    return names;
}

struct KeyTablesInit {
    KeyTablesInit() { InitKeyTables(); }
};

} // namespace

int32_t KeyIndexToVirtualKey[kKeyIndexCount];
int32_t KeyIndexToScanCode[kKeyIndexCount];
int32_t VirtualKeyToKeyIndex[256];
int32_t ScanCodeToKeyIndex[256];
const std::array<const char *, kKeyIndexCount> KeyIndexNames = BuildNames();

int32_t KeyboardMode = 0;
const int32_t *KeyIndexToCode = KeyIndexToVirtualKey;
const int32_t *KeyCodeToIndex = VirtualKeyToKeyIndex;

uint8_t KeyState[256] = {};
int32_t CurrentKeyCode = 0;

bool IsKeyIndexHeld(int32_t keyIndex) {
    // Index 1 (escape) reads KeyState[0x1B] in mode 0 and KeyState[0x01] in mode 1. The mask
    // bounds the code, not keyIndex, which must be 0 to 123.
    return KeyState[KeyIndexToCode[keyIndex] & 0xFF] != 0;
}

int32_t MouseX = 0;
int32_t MouseY = 0;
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

void InitKeyTables() {
    for (uint8_t &key : KeyState)
        key = 0;
    for (int i = 0; i < kKeyIndexCount; ++i) {
        KeyIndexToVirtualKey[i] = kRows[i].virtualKey;
        KeyIndexToScanCode[i] = kRows[i].scanCode;
    }
    // Codes that no row uses must read as index 0, so both inverses are cleared before they are
    // filled.
    for (int i = 0; i < 256; ++i)
        VirtualKeyToKeyIndex[i] = ScanCodeToKeyIndex[i] = 0;
    // Needs the forward tables filled above. Ascending order lets the later row win: 0x6E is first
    // given to numapdDecimal, then to numpadComma.
    for (int i = 0; i < kKeyIndexCount; ++i)
        VirtualKeyToKeyIndex[KeyIndexToVirtualKey[i] & 0xFF] = i;
    // Scan code 0x1D first gets 29 (leftControl), then 121 (control). Their virtual keys, 0xA2 and
    // 0x11, differ, so the other inverse keeps the two apart.
    for (int i = 0; i < kKeyIndexCount; ++i)
        ScanCodeToKeyIndex[KeyIndexToScanCode[i] & 0xFF] = i;
    SetKeyboardMode(0);
}

// Runs before main, but a static constructor in another source file may run earlier still and
// would find the code tables all zero.
static KeyTablesInit sKeyTablesInit;

// The two pointers must change together, or an index would not survive the trip to a code and
// back. KeyState is left alone: keys marked down under the old mode's codes are not translated.
void SetKeyboardMode(int32_t mode) {
    if (mode == 0) {
        KeyIndexToCode = KeyIndexToVirtualKey;
        KeyCodeToIndex = VirtualKeyToKeyIndex;
    } else if (mode == 1) {
        KeyIndexToCode = KeyIndexToScanCode;
        KeyCodeToIndex = ScanCodeToKeyIndex;
    } else {
        return;
    }
    KeyboardMode = mode;
}

int32_t GetKeyChar() {
    uint8_t state[256];
    host::GetKeyboardState(KeyState, KeyboardMode == 1, state);
    uint16_t character = 0;
    uint32_t code = static_cast<uint32_t>(CurrentKeyCode) & 0xFF;
    // ToAscii wants both the virtual key and the scan code. The current code is one of them, and
    // MapVirtualKey supplies the other: 0 maps virtual key to scan code, 1 the reverse.
    if (KeyboardMode == 0)
        host::ToAscii(code, host::MapVirtualKey(code, 0), state, &character);
    else
        host::ToAscii(host::MapVirtualKey(code, 1), code, state, &character);
    // The character starts at 0, so a key that produces nothing ends here, as do control
    // characters such as Tab (9) and a two-character result whose second byte lifts the value
    // above 255.
    if (character < 32 || character > 255)
        return 0;
    // Character 233 comes back as 233 - 256 = -23.
    return static_cast<int8_t>(static_cast<uint8_t>(character));
}

// The pointer limits keep their values too, so a test that depends on them has to set them itself.
void ResetInputStateForTests() {
    for (uint8_t &k : KeyState)
        k = 0;
    CurrentKeyCode = 0;
    MouseX = MouseY = 0;
    MouseSpeedX = MouseSpeedY = 1.0f;
    MouseButtons = PreviousMouseButtons = CurrentMouseButton = 0;
}
