/*
 * Checks how window system scan codes become the device codes the engine reads, and how a display
 * behaves with and without a window. The key table is run through the translation one row at a
 * time, then a sweep over a wider range looks for two keys landing on one code. The display tests
 * go from opening to flipping to closing. They share process-wide state, the window system and the
 * queue of quit messages, so the windowed test empties that queue before it counts frames.
 */
#include "host/display.h"
#include "host/process.h"
#include "host/sdl_keys.h"
#include "host/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace {

// A code of 0 stands for "no key": the last rows expect it for usages without a device code and
// for numbers out of range, negative ones included.
struct KeyCase {
    const char *name;
    int usage; // USB keyboard usage, the window system's scan code
    int code;  // device code the engine reads
};

// GoogleTest finds this by argument lookup and names the key in a failure, where it would
// otherwise print the raw bytes of the struct.
void PrintTo(const KeyCase &key, std::ostream *out) {
    *out << key.name << " (usage " << key.usage << ")";
}

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, UsageGivesTheKeyboardDeviceCode) {
    EXPECT_EQ(host::SdlScancodeToDeviceCode(GetParam().usage), GetParam().code);
}

// Where the table holds both a plain key and its extended twin, the codes differ by 0x80: Enter
// 0x1C and KeypadEnter 0x9C, Keypad7 0x47 and Home 0xC7.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    ::testing::Values(
        KeyCase{"A", 4, 0x1E}, KeyCase{"Q", 20, 0x10}, KeyCase{"M", 16, 0x32}, KeyCase{"Z", 29, 0x2C},
        KeyCase{"Digit1", 30, 0x02}, KeyCase{"Digit0", 39, 0x0B}, KeyCase{"Escape", 41, 0x01},
        KeyCase{"Enter", 40, 0x1C}, KeyCase{"Backspace", 42, 0x0E}, KeyCase{"Space", 44, 0x39},
        KeyCase{"Grave", 53, 0x29}, KeyCase{"F1", 58, 0x3B}, KeyCase{"F10", 67, 0x44},
        KeyCase{"F11", 68, 0x57}, KeyCase{"F12", 69, 0x58}, KeyCase{"LeftShift", 225, 0x2A},
        KeyCase{"RightShift", 229, 0x36}, KeyCase{"LeftCtrl", 224, 0x1D}, KeyCase{"LeftAlt", 226, 0x38},
        // The 0xE0-extended keys, at 0x80 and up.
        KeyCase{"RightCtrl", 228, 0x9D}, KeyCase{"RightAlt", 230, 0xB8}, KeyCase{"Up", 82, 0xC8},
        KeyCase{"Down", 81, 0xD0}, KeyCase{"Left", 80, 0xCB}, KeyCase{"Right", 79, 0xCD},
        KeyCase{"Insert", 73, 0xD2}, KeyCase{"Delete", 76, 0xD3}, KeyCase{"Home", 74, 0xC7},
        KeyCase{"End", 77, 0xCF}, KeyCase{"PageUp", 75, 0xC9}, KeyCase{"PageDown", 78, 0xD1},
        KeyCase{"KeypadEnter", 88, 0x9C}, KeyCase{"KeypadDivide", 84, 0xB5}, KeyCase{"PrintScreen", 70, 0xB7},
        KeyCase{"LeftWindows", 227, 0xDB}, KeyCase{"Menu", 101, 0xDD},
        // The keypad's own keys stay below 0x80.
        KeyCase{"Keypad7", 95, 0x47}, KeyCase{"Keypad0", 98, 0x52}, KeyCase{"Keypad5", 93, 0x4C},
        KeyCase{"KeypadMultiply", 85, 0x37}, KeyCase{"KeypadMinus", 86, 0x4A},
        KeyCase{"KeypadPlus", 87, 0x4E}, KeyCase{"KeypadPeriod", 99, 0x53}, KeyCase{"NumLock", 83, 0x45},
        // Keys the keyboard had no code for, and numbers outside the usages.
        KeyCase{"Unassigned", 0, 0}, KeyCase{"VolumeUp", 128, 0}, KeyCase{"Negative", -1, 0},
        KeyCase{"BeyondTheTable", 4096, 0}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(KeyTranslation, NoTwoKeysShareADeviceCodeButTheTwoBackslashKeys) {
    std::map<int, int> usageOfCode;
    for (int usage = 0; usage < 512; ++usage) {
        int code = host::SdlScancodeToDeviceCode(usage);
        // Many usages translate to 0, so it has to be left out or they would count as sharing a
        // code.
        if (code == 0)
            continue;
        // emplace keeps the entry already there, so on a clash it->second is still the first usage
        // that gave this code.
        auto [it, inserted] = usageOfCode.emplace(code, usage);
        if (!inserted) {
            // The ISO keyboard's # key sits where the US backslash is and sends its code.
            EXPECT_EQ(code, 0x2B) << "usages " << it->second << " and " << usage;
        }
    }
}

TEST(HeadlessDisplay, NeverStartsTheWindowSystem) {
    host::Display display;
    display.Open(64, 48);
    display.Flip();
    host::PumpWindowEvents();
    EXPECT_FALSE(display.HasWindow());
    EXPECT_FALSE(host::IsWindowOpen());
    EXPECT_FALSE(host::IsWindowSystemStarted());
    display.Close();
}

// The window path, on the window system's display-less driver: the buffer is shown and the
// memory display's screenshots and frame limit go on working.
TEST(WindowDisplay, KeepsScreenshotsAndTheFrameLimitAndStopsTheWindowSystemOnClose) {
    // SDL reads this variable when its video part starts, so it has to be set before Open.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "window_shots";
    // Screenshots left by an earlier run would satisfy the file checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    int code = 0;
    // A quit message left by an earlier test would be taken for one from this display's frame
    // limit.
    while (host::TakeQuitMessage(code)) {
    }
    {
        host::Display display;
        display.SetWindowed(true);
        display.SetScreenshotDir(dir.string());
        // With a limit of 2 the first Flip leaves no quit message and the second one posts it.
        display.SetFrameLimit(2);
        display.Open(80, 60);
        if (!display.HasWindow())
            GTEST_SKIP() << "the display-less window driver is not available";
        EXPECT_TRUE(host::IsWindowSystemStarted());
        display.BackBuffer()[0] = 0xF800;
        display.Flip();
        EXPECT_FALSE(host::TakeQuitMessage(code));
        display.Flip();
        EXPECT_TRUE(host::TakeQuitMessage(code));
        EXPECT_TRUE(std::filesystem::exists(dir / "frame_000001.png"));
        EXPECT_TRUE(std::filesystem::exists(dir / "frame_000002.png"));
        display.Close();
        EXPECT_FALSE(display.HasWindow());
    }
    EXPECT_FALSE(host::IsWindowSystemStarted());
    unsetenv("SDL_VIDEODRIVER");
}

} // namespace
