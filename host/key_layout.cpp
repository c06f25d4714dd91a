/*
 * A single key table is turned at compile time into lookup arrays, and the functions below answer
 * from them. MapVirtualKey goes between scan codes and virtual keys, GetKeyboardState turns a
 * caller's table of held keys into a state by virtual key, and ToAscii reads such a state to
 * choose a key's character. Nothing is kept between calls, so a state must be filled before
 * ToAscii is given it.
 */
#include "host/key_layout.h"

#include <array>
#include <cstddef>

namespace host {

namespace {

struct LayoutKey {
    uint8_t scan;
    uint8_t virtualKey; // left and right modifiers keep their own codes here
    // 0 here means that the key gives no character; control codes such as Escape's 27 are stored
    // as they are.
    char plain;
    char shifted;
};

// clang-format off
constexpr LayoutKey kKeys[] = {
    {0x01, 0x1B, 27, 27},     {0x02, 0x31, '1', '!'},   {0x03, 0x32, '2', '@'},   {0x04, 0x33, '3', '#'},
    {0x05, 0x34, '4', '$'},   {0x06, 0x35, '5', '%'},   {0x07, 0x36, '6', '^'},   {0x08, 0x37, '7', '&'},
    {0x09, 0x38, '8', '*'},   {0x0A, 0x39, '9', '('},   {0x0B, 0x30, '0', ')'},   {0x0C, 0xBD, '-', '_'},
    {0x0D, 0xBB, '=', '+'},   {0x0E, 0x08, 8, 8},       {0x0F, 0x09, 9, 9},       {0x10, 0x51, 'q', 'Q'},
    {0x11, 0x57, 'w', 'W'},   {0x12, 0x45, 'e', 'E'},   {0x13, 0x52, 'r', 'R'},   {0x14, 0x54, 't', 'T'},
    {0x15, 0x59, 'y', 'Y'},   {0x16, 0x55, 'u', 'U'},   {0x17, 0x49, 'i', 'I'},   {0x18, 0x4F, 'o', 'O'},
    {0x19, 0x50, 'p', 'P'},   {0x1A, 0xDB, '[', '{'},   {0x1B, 0xDD, ']', '}'},   {0x1C, 0x0D, 13, 13},
    {0x1D, 0xA2, 0, 0},       {0x1E, 0x41, 'a', 'A'},   {0x1F, 0x53, 's', 'S'},   {0x20, 0x44, 'd', 'D'},
    {0x21, 0x46, 'f', 'F'},   {0x22, 0x47, 'g', 'G'},   {0x23, 0x48, 'h', 'H'},   {0x24, 0x4A, 'j', 'J'},
    {0x25, 0x4B, 'k', 'K'},   {0x26, 0x4C, 'l', 'L'},   {0x27, 0xBA, ';', ':'},   {0x28, 0xDE, '\'', '"'},
    {0x29, 0xC0, '`', '~'},   {0x2A, 0xA0, 0, 0},       {0x2B, 0xDC, '\\', '|'},  {0x2C, 0x5A, 'z', 'Z'},
    {0x2D, 0x58, 'x', 'X'},   {0x2E, 0x43, 'c', 'C'},   {0x2F, 0x56, 'v', 'V'},   {0x30, 0x42, 'b', 'B'},
    {0x31, 0x4E, 'n', 'N'},   {0x32, 0x4D, 'm', 'M'},   {0x33, 0xBC, ',', '<'},   {0x34, 0xBE, '.', '>'},
    {0x35, 0xBF, '/', '?'},   {0x36, 0xA1, 0, 0},       {0x37, 0x6A, '*', '*'},   {0x38, 0xA4, 0, 0},
    {0x39, 0x20, ' ', ' '},   {0x3A, 0x14, 0, 0},       {0x3B, 0x70, 0, 0},       {0x3C, 0x71, 0, 0},
    {0x3D, 0x72, 0, 0},       {0x3E, 0x73, 0, 0},       {0x3F, 0x74, 0, 0},       {0x40, 0x75, 0, 0},
    {0x41, 0x76, 0, 0},       {0x42, 0x77, 0, 0},       {0x43, 0x78, 0, 0},       {0x44, 0x79, 0, 0},
    {0x45, 0x90, 0, 0},       {0x46, 0x91, 0, 0},       {0x47, 0x67, '7', '7'},   {0x48, 0x68, '8', '8'},
    {0x49, 0x69, '9', '9'},   {0x4A, 0x6D, '-', '-'},   {0x4B, 0x64, '4', '4'},   {0x4C, 0x65, '5', '5'},
    {0x4D, 0x66, '6', '6'},   {0x4E, 0x6B, '+', '+'},   {0x4F, 0x61, '1', '1'},   {0x50, 0x62, '2', '2'},
    {0x51, 0x63, '3', '3'},   {0x52, 0x60, '0', '0'},   {0x53, 0x6E, '.', '.'},   {0x56, 0xE2, '\\', '|'},
    {0x57, 0x7A, 0, 0},       {0x58, 0x7B, 0, 0},       {0x64, 0x7C, 0, 0},       {0x65, 0x7D, 0, 0},
    {0x66, 0x7E, 0, 0},       {0x9D, 0xA3, 0, 0},       {0xB5, 0x6F, '/', '/'},   {0xB7, 0x2C, 0, 0},
    {0xB8, 0xA5, 0, 0},       {0xC5, 0x13, 0, 0},       {0xC7, 0x24, 0, 0},       {0xC8, 0x26, 0, 0},
    {0xC9, 0x21, 0, 0},       {0xCB, 0x25, 0, 0},       {0xCD, 0x27, 0, 0},       {0xCF, 0x23, 0, 0},
    {0xD0, 0x28, 0, 0},       {0xD1, 0x22, 0, 0},       {0xD2, 0x2D, 0, 0},       {0xD3, 0x2E, 0, 0},
    {0xDB, 0x5B, 0, 0},       {0xDC, 0x5C, 0, 0},       {0xDD, 0x5D, 0, 0},
    // The keypad's Enter sends the main Enter's virtual key; listed last so that the virtual key
    // maps back to the main key.
    {0x9C, 0x0D, 13, 13},
};
// clang-format on

// The generic modifier of a left or right one, else the key itself.
constexpr uint32_t Generic(uint32_t virtualKey) {
    switch (virtualKey) {
    case 0xA0:
    case 0xA1:
        return kVirtualShift;
    case 0xA2:
    case 0xA3:
        return kVirtualControl;
    case 0xA4:
    case 0xA5:
        return kVirtualMenu;
    default:
        return virtualKey;
    }
}

// 0 can mean none in the first two arrays because no row of kKeys uses scan code 0 or virtual key
// 0. Index 0 is a real row, Escape's, so keyOfScan needs -1.
struct Tables {
    std::array<uint8_t, 256> scanToVirtual{}; // sided modifiers
    std::array<uint8_t, 256> virtualToScan{};
    std::array<int16_t, 256> keyOfScan{}; // index into kKeys, -1 none
};

constexpr Tables BuildTables() {
    Tables t{};
    for (int16_t &k : t.keyOfScan)
        k = -1;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const LayoutKey &key = kKeys[i];
        t.keyOfScan[key.scan] = static_cast<int16_t>(i);
        t.scanToVirtual[key.scan] = key.virtualKey;
        // The first row with a virtual key wins: main Enter, 0x1C, claims 0x0D and the later 0x9C
        // row finds it taken.
        if (t.virtualToScan[key.virtualKey] == 0)
            t.virtualToScan[key.virtualKey] = key.scan;
    }
    // The generic modifiers answer with the left-hand key.
    t.virtualToScan[kVirtualShift] = 0x2A;
    // No row of kKeys carries a generic code, so without these assignments virtual key 0x11 would
    // find no scan code.
    t.virtualToScan[kVirtualControl] = 0x1D;
    t.virtualToScan[kVirtualMenu] = 0x38;
    return t;
}

constexpr Tables kTables = BuildTables();

bool Down(const uint8_t state[256], uint32_t virtualKey) {
    return (state[virtualKey & 0xFF] & 0x80) != 0;
}

} // namespace

uint32_t MapVirtualKey(uint32_t code, uint32_t mapType) {
    // Larger codes would index past the tables, so right Control must come as 0x9D; a prefixed
    // form such as 0xE01D gives 0.
    if (code > 0xFF)
        return 0;
    if (mapType == 0)
        return kTables.virtualToScan[code];
    // Scan code 0x36 is stored as 0xA1 and answers 0x10; one without a key stays 0 through
    // Generic.
    if (mapType == 1)
        return Generic(kTables.scanToVirtual[code]);
    return 0;
}

// The two arrays must not overlap, since state is cleared before keysDown is read. Any nonzero
// entry counts as down.
void GetKeyboardState(const uint8_t keysDown[256], bool byScanCode, uint8_t state[256]) {
    for (int i = 0; i < 256; ++i)
        state[i] = 0;
    for (int code = 0; code < 256; ++code) {
        if (!keysDown[code])
            continue;
        uint32_t virtualKey = byScanCode ? kTables.scanToVirtual[code] : static_cast<uint32_t>(code);
        if (virtualKey == 0)
            continue;
        state[virtualKey] = 0x80;
        // Right Shift, scan code 0x36, sets both 0xA1 and 0x10; for a key without sides this
        // writes the same entry again.
        state[Generic(virtualKey)] = 0x80;
    }
}

// The scan code argument is ignored: the virtual key is mapped back to a scan code, which finds
// the row in kKeys.
int ToAscii(uint32_t virtualKey, uint32_t, const uint8_t state[256], uint16_t *out) {
    uint32_t scan = MapVirtualKey(virtualKey, 0);
    int16_t index = kTables.keyOfScan[scan];
    if (scan == 0 || index < 0)
        return 0;
    const LayoutKey &key = kKeys[index];
    // The sided codes are tested too, so a state that sets only 0xA0 or 0xA1 still shifts.
    bool shift = Down(state, kVirtualShift) || Down(state, 0xA0) || Down(state, 0xA1);
    bool control = Down(state, kVirtualControl) || Down(state, 0xA2) || Down(state, 0xA3);
    auto c = static_cast<unsigned char>(shift ? key.shifted : key.plain);
    if (c == 0)
        return 0;
    // Letters keep their low five bits, so 'c' (0x63) and 'C' (0x43) both give 3. Codes below 32,
    // such as Enter's 13, pass unchanged; other characters give nothing.
    if (control) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            c = static_cast<unsigned char>(c & 0x1F);
        else if (c >= 32)
            return 0;
    }
    *out = c;
    return 1;
}

} // namespace host
