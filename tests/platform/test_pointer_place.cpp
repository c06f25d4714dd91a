// The scripted "pointer X Y" line: one move to a display pixel, clamped, whatever the pointer
// speed, dispatched at the new position; motion after it in the same pump adds to it.
#include "platform_fixture.h"

#include "host/input.h"

namespace {

using platformtest::Log;

class PointerPlace : public platformtest::WindowFixture {
protected:
    void PointerNow(int32_t x, int32_t y) {
        host::GetInput().QueuePointer(host::GetInput().CurrentFrame(), x, y);
    }
};

TEST_F(PointerPlace, MovesToThePixelWhateverTheSpeedAndDispatchesThere) {
    MouseSpeedX = MouseSpeedY = 2.0f;
    MouseX = MouseY = 10;
    PointerNow(300, 200);
    Pump();
    EXPECT_EQ(MouseX, 300);
    EXPECT_EQ(MouseY, 200);
    EXPECT_EQ(Log(), (Lines{"move 300 200 0"}));
}

TEST_F(PointerPlace, IsClampedToTheDisplayAndSupersedesEarlierMotion) {
    MouseSpeedX = MouseSpeedY = 1.0f;
    MotionNow(50, 50, 0);
    PointerNow(-40, 5000);
    MotionNow(3, -4, 0);
    Pump();
    EXPECT_EQ(MouseX, 3);
    EXPECT_EQ(MouseY, 595);
}

TEST(PointerScript, TheLineIsReadAndAMalformedOneRefused) {
    host::InputDevices devices;
    std::string error;
    ASSERT_TRUE(devices.ParseScript("frame 0\npointer 12 34\n", "s", error)) << error;
    host::MouseState state = devices.ReadMouse();
    EXPECT_TRUE(state.placed);
    EXPECT_EQ(state.x, 12);
    EXPECT_EQ(state.y, 34);
    EXPECT_FALSE(devices.ParseScript("pointer 12\n", "s", error));
    EXPECT_NE(error.find("s:1"), std::string::npos) << error;
}

} // namespace
