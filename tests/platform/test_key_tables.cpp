/*
 * Checks the tables that translate between device key codes and key indexes, and the characters
 * made from them. Forward tables go from index to code and reverse tables from code to index, once
 * for scan codes and once for virtual keys; the keyboard mode chooses which pair is current. Mode,
 * tables and key states are globals, so tests that change the mode put it back at the end.
 */
#include "platform_fixture.h"

#include <cstring>

namespace {

struct CodeCase {
    int32_t code;
    int32_t index;
};

class ScanCodes : public ::testing::TestWithParam<CodeCase> {};

// When two indexes share a scan code, the higher one is kept: 0x2A gives 123, the general "shift".
// A code without a key, such as 0x54, gives 0.
TEST_P(ScanCodes, MapToTheirKeyIndexALaterIndexWinning) {
    EXPECT_EQ(ScanCodeToKeyIndex[GetParam().code], GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanCodes,
                         ::testing::Values(CodeCase{0x39, 57}, CodeCase{0xC8, 109}, CodeCase{0x2A, 123},
                                           CodeCase{0x36, 54}, CodeCase{0x54, 0}, CodeCase{0x1D, 121},
                                           CodeCase{0x38, 122}, CodeCase{0x9D, 103}, CodeCase{0xDD, 120}));

class VirtualKeys : public ::testing::TestWithParam<CodeCase> {};

// Indexes 12 and 106 both carry the virtual key 255, and the reverse table answers 106. The
// general Shift, 0x10, gives 123, while the left Shift, 0xA0, has its own index 42.
TEST_P(VirtualKeys, MapToTheirKeyIndexALaterIndexWinning) {
    EXPECT_EQ(VirtualKeyToKeyIndex[GetParam().code], GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, VirtualKeys,
                         ::testing::Values(CodeCase{255, 106}, CodeCase{0x6E, 104}, CodeCase{0x10, 123},
                                           CodeCase{0xA0, 42}, CodeCase{0x1B, 1}, CodeCase{0x0D, 28},
                                           CodeCase{0x26, 109}, CodeCase{0x07, 0}));

TEST(KeyTables, ForwardTablesHoldTheColumnsAndTheNamesAreAsWritten) {
    EXPECT_EQ(KeyIndexToScanCode[0], 0);
    EXPECT_EQ(KeyIndexToVirtualKey[0], 0);
    EXPECT_EQ(KeyIndexToScanCode[84], 0x57);
    EXPECT_EQ(KeyIndexToVirtualKey[12], 255);
    EXPECT_EQ(KeyIndexToVirtualKey[121], 0x11);
    EXPECT_STREQ(KeyIndexNames[0], "");
    EXPECT_STREQ(KeyIndexNames[1], "escape");
    EXPECT_STREQ(KeyIndexNames[83], "numapdDecimal");
    EXPECT_STREQ(KeyIndexNames[106], "sysrq");
    EXPECT_STREQ(KeyIndexNames[123], "shift");
    // Every index but 0 has its own name.
    for (int i = 1; i < kKeyIndexCount; ++i)
        for (int j = i + 1; j < kKeyIndexCount; ++j)
            EXPECT_STRNE(KeyIndexNames[i], KeyIndexNames[j]) << i << " " << j;
}

// Mode 0 selects the virtual key tables and mode 1 the scan code tables. A refused value leaves
// both the mode and the table pointers alone, tried here once from each mode.
TEST(KeyTables, OnlyModesZeroAndOneAreTaken) {
    int32_t mode = KeyboardMode;
    SetKeyboardMode(0);
    EXPECT_EQ(KeyIndexToCode, KeyIndexToVirtualKey);
    EXPECT_EQ(KeyCodeToIndex, VirtualKeyToKeyIndex);
    SetKeyboardMode(2);
    EXPECT_EQ(KeyboardMode, 0);
    EXPECT_EQ(KeyIndexToCode, KeyIndexToVirtualKey);
    SetKeyboardMode(1);
    SetKeyboardMode(-1);
    EXPECT_EQ(KeyboardMode, 1);
    EXPECT_EQ(KeyIndexToCode, KeyIndexToScanCode);
    EXPECT_EQ(KeyCodeToIndex, ScanCodeToKeyIndex);
    SetKeyboardMode(mode);
}

struct CharCase {
    const char *name;
    int32_t mode;
    int32_t code;      // device code of the key in that mode
    int32_t held;      // device code of a key held with it, or -1
    int32_t character; // GetKeyChar
};

// GoogleTest finds this overload by itself and prints the case's name instead of its raw bytes.
void PrintTo(const CharCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyCharacters : public ::testing::TestWithParam<CharCase> {};

// GetKeyChar takes no arguments: it works from CurrentKeyCode and KeyState, so both are filled by
// hand first. KeyState is indexed by device code, so the held key must be given in the mode's own
// codes.
TEST_P(KeyCharacters, FollowTheLayoutAndTheKeysHeld) {
    int32_t mode = KeyboardMode;
    ResetInputStateForTests();
    SetKeyboardMode(GetParam().mode);
    if (GetParam().held >= 0)
        KeyState[GetParam().held] = 1;
    CurrentKeyCode = GetParam().code;
    KeyState[GetParam().code] = 1;
    EXPECT_EQ(GetKeyChar(), GetParam().character);
    ResetInputStateForTests();
    SetKeyboardMode(mode);
}

// Characters are ASCII values, with 0 for keys that give none, such as Enter, Escape and the
// arrows. Either Shift turns 97 into 65, and Control held with A gives 0.
INSTANTIATE_TEST_SUITE_P(
    Layout, KeyCharacters,
    ::testing::Values(CharCase{"ScanA", 1, 0x1E, -1, 97}, CharCase{"ScanShiftA", 1, 0x1E, 0x2A, 65},
                      CharCase{"ScanRightShiftA", 1, 0x1E, 0x36, 65}, CharCase{"ScanEnter", 1, 0x1C, -1, 0},
                      CharCase{"ScanControlA", 1, 0x1E, 0x1D, 0},
                      CharCase{"ScanKeypadDivide", 1, 0xB5, -1, 47}, CharCase{"ScanUp", 1, 0xC8, -1, 0},
                      CharCase{"ScanShiftOne", 1, 0x02, 0x2A, 33}, CharCase{"VirtualA", 0, 0x41, -1, 97},
                      CharCase{"VirtualShiftA", 0, 0x41, 0xA0, 65}, CharCase{"VirtualSpace", 0, 0x20, -1, 32},
                      CharCase{"VirtualEscape", 0, 0x1B, -1, 0}),
    [](const ::testing::TestParamInfo<CharCase> &info) { return std::string(info.param.name); });

TEST(KeyTables, InitKeyTablesClearsTheKeysAndSelectsModeZero) {
    int32_t mode = KeyboardMode;
    KeyState[0x1E] = 1;
    InitKeyTables();
    EXPECT_EQ(KeyState[0x1E], 0);
    EXPECT_EQ(KeyboardMode, 0);
    // The scan code table is filled too, although mode 0 doesn't use it.
    EXPECT_EQ(ScanCodeToKeyIndex[0x39], 57);
    SetKeyboardMode(mode);
}

} // namespace
