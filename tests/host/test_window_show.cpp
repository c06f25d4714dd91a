// Showing the application window (as a movie does when it opens its window) changes nothing the
// game knows of the window: a window away stays away, and its pumps go on counting as the input
// script's frames until the script brings it back.
#include "host/input.h"
#include "host/window_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WindowShow : public ::testing::TestWithParam<host::WindowEvent> {
protected:
    void SetUp() override {
        host::ResetAppWindowForTests();
        host::GetInput().Clear();
    }
    void TearDown() override {
        host::ResetAppWindowForTests();
        host::GetInput().Clear();
    }
    static bool Away() { return !host::AppWindowHasFocus() || host::IsAppWindowMinimised(); }
};

TEST_P(WindowShow, AWindowAwayStaysAwayAndItsPumpsCountUntilItComesBack) {
    const host::WindowEvent away = GetParam();
    const host::WindowEvent back =
        away == host::WindowEvent::FocusLost ? host::WindowEvent::FocusGained : host::WindowEvent::Restored;
    host::InputDevices &input = host::GetInput();
    ASSERT_TRUE(host::CreateAppWindow());
    host::ShowAppWindow();
    const int64_t start = input.CurrentFrame();
    input.QueueWindowEvent(start, away);
    input.QueueWindowEvent(start + 3, back);
    host::PumpWindowEvents();
    ASSERT_TRUE(Away());
    host::ShowAppWindow();
    EXPECT_TRUE(Away()) << "shown, the window came back without an event";
    host::PumpWindowEvents();
    host::PumpWindowEvents();
    EXPECT_EQ(input.CurrentFrame(), start + 2);
    host::PumpWindowEvents();
    EXPECT_FALSE(Away());
    std::vector<host::WindowEvent> events;
    host::WindowEvent event;
    while (host::TakeWindowEvent(event))
        events.push_back(event);
    EXPECT_EQ(events, (std::vector<host::WindowEvent>{away, back}));
}

INSTANTIATE_TEST_SUITE_P(AwayBy, WindowShow,
                         ::testing::Values(host::WindowEvent::FocusLost, host::WindowEvent::Minimised),
                         [](const ::testing::TestParamInfo<host::WindowEvent> &info) {
                             return info.param == host::WindowEvent::FocusLost ? "FocusLost" : "Minimised";
                         });

} // namespace
