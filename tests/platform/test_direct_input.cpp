/*
 * Covers two parts of the DirectInput layer: the function that turns a result code into an
 * exception, and the opening of keyboard and mouse. The error cases call ThrowDirectInputError
 * directly and check the message and the code it carries. The device cases start from a window
 * that the fixture has opened, so the global API object, device list, keyboard and mouse already
 * exist. An open device keeps its sharing level, so a case has to release it before opening it in
 * another way.
 */
#include "platform_fixture.h"

#include "framework/exceptions.h"

#include <iterator>
#include <string>

namespace {

// The code is unsigned because values such as 0x80070005 do not fit a signed 32-bit literal. The
// test casts it to the signed type that GetResult returns.
struct NamedCode {
    uint32_t code;
    const char *name;
};

class ResultNames : public ::testing::TestWithParam<NamedCode> {};

TEST_P(ResultNames, TheLastMatchingRowNamesTheCode) {
    auto code = static_cast<int32_t>(GetParam().code);
    try {
        ThrowDirectInputError("DXDispatch, cannot acquire keyboard", code);
    } catch (const Zarnex::CDirectInputException &e) {
        EXPECT_EQ(std::string(e.what()), std::string("Direct Input (") + GetParam().name +
                                             ") : DXDispatch, cannot acquire keyboard\n");
        EXPECT_EQ(e.GetResult(), code);
    }
}

// The DirectInput headers give 0x80070005 several names, DIERR_READONLY among them, and the last
// row in the table must win. Zero has a row as well, so passing DI_OK throws like any failure.
INSTANTIATE_TEST_SUITE_P(Table, ResultNames,
                         ::testing::Values(NamedCode{0x80070005, "DIERR_HANDLEEXISTS"},
                                           NamedCode{0x80070002, "DIERR_OBJECTNOTFOUND"},
                                           NamedCode{0x80040205, ""},
                                           NamedCode{0x8007001E, "DIERR_INPUTLOST"},
                                           NamedCode{0x00000000, "DI_OK"},
                                           NamedCode{0x80040208, "DIERR_EFFECTPLAYING"}));

TEST(DirectInputError, ACodeInNoRowLeavesTheMessageEmptyAndKeepsTheCode) {
    try {
        ThrowDirectInputError("CDirectInput::DriverBegin", 0x12345678);
    } catch (const Zarnex::CDirectInputException &e) {
        EXPECT_STREQ(e.what(), "");
        // Without a matching row the code is what still identifies the failure.
        EXPECT_EQ(e.GetResult(), 0x12345678);
    }
}

TEST(DirectInputError, ALongContextIsCutToTheMessageBuffer) {
    std::string context(3000, 'x');
    try {
        ThrowDirectInputError(context.c_str(), static_cast<int32_t>(0x8007000Cu));
    } catch (const Zarnex::CDirectInputException &e) {
        std::string text = e.what();
        // 3000 characters do not fit: 1023 are kept, which with the terminator fills 1024 bytes.
        // The closing line break is cut off too.
        EXPECT_EQ(text.size(), 1023u);
        // Searching backwards from position 0 can match at the start alone, so this tests the
        // prefix.
        EXPECT_EQ(text.rfind("Direct Input (DIERR_NOTACQUIRED) : xxx", 0), 0u);
    }
}

class DirectInputDevices : public platformtest::WindowFixture {};

TEST_F(DirectInputDevices, DriverBeginCreatesTheApiOnceAndListsTheDevicesOnce) {
    auto first = CDirectInput::DriverBegin();
    CInputSystem *api = DirectInput;
    size_t listed = InputDeviceList->size();
    // An equal iterator and an unchanged size show that the second call neither rebuilt the list
    // nor added to it.
    EXPECT_EQ(CDirectInput::DriverBegin(), first);
    EXPECT_EQ(DirectInput, api);
    EXPECT_EQ(InputDeviceList->size(), listed);
    ASSERT_EQ(listed, 2u);
    // The low byte holds the device type. The bits above it carry the subtype and flags, so they
    // are masked off.
    EXPECT_EQ(InputDeviceList->front().devType & 0xFF, DIDEVTYPE_MOUSE);
    EXPECT_EQ(InputDeviceList->back().devType & 0xFF, DIDEVTYPE_KEYBOARD);
}

TEST_F(DirectInputDevices, TheKeyboardIsBufferedSharedAndSwitchesToScanCodes) {
    // Nothing here opens the keyboard, as the fixture's window has done so.
    ASSERT_NE(KeyboardDevice.device, nullptr);
    EXPECT_EQ(KeyboardDevice.device->CooperativeLevel(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(KeyboardDevice.device->BufferSize(), 256u);
    EXPECT_EQ(KeyboardMode, 1);
}

TEST_F(DirectInputDevices, FlagFourOpensTheMouseSharedAndALaterOpenKeepsItsLevel) {
    ASSERT_NE(MouseDevice.device, nullptr);
    EXPECT_EQ(MouseDevice.device->CooperativeLevel(), DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    // The mouse is already open, so the new flag has no effect on its level.
    DisplayWindow.Open(800, 600, kWindowSharedMouse);
    EXPECT_EQ(MouseDevice.device->CooperativeLevel(), DISCL_EXCLUSIVE | DISCL_FOREGROUND);

    // Once released, the mouse is opened anew and the flag counts.
    MouseDevice.Release();
    DisplayWindow.OpenMouse(kWindowSharedMouse);
    ASSERT_NE(MouseDevice.device, nullptr);
    EXPECT_EQ(MouseDevice.device->CooperativeLevel(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_FALSE(host::IsPointerCaptured());
    MouseDevice.Release();
    DisplayWindow.OpenMouse(0);
    // Exclusive use captures the pointer, shared use leaves it free.
    EXPECT_TRUE(host::IsPointerCaptured());
}

TEST_F(DirectInputDevices, AnUnknownInstanceCannotBeOpened) {
    CDirectInputDevice holder;
    CInputDeviceInstance record;
    record.instance = 99;
    EXPECT_THROW(holder.Driver(record), Zarnex::CDirectInputException);
    // A failed open leaves the holder empty, not half set up.
    EXPECT_EQ(holder.device, nullptr);
}

} // namespace
