/*
 * Checks how the display drivers are listed and how a mode is opened on one of them, by reading
 * the global state these calls leave behind. Enumeration fills DisplayDrivers; OpenDisplayMode
 * takes a driver's name and, on success, sets the size, the open flag and the window whose back
 * buffer the surface and the device context then share. That state outlives a test, so the fixture
 * puts it back after each one.
 */
#include "app/app_settings.h"
#include "app/startup.h"
#include "framework/gdi_text.h"
#include "gfx2d/pixel_format.h"
#include "host/display.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

class DisplaySetUp : public ::testing::Test {
protected:
    void TearDown() override {
        // The switch that hides the drivers stays on until it is turned off, and would make the
        // next test's enumeration fail.
        SetNoDisplayDriverForTests(false);
        DisplayWindow.Close();
        test_support::DrainQuitMessages();
        DisplayDrivers.Clear();
        ClearDisplayOpenFlag();
    }
};

TEST_F(DisplaySetUp, TheHostOffersTheReferenceDeviceDriverAndTheSoftwareOne) {
    ASSERT_TRUE(EnumDisplayDrivers());
    ASSERT_EQ(DisplayDrivers.GetCount(), 2);
    auto *entry = static_cast<CDisplayDriverEntry *>(DisplayDrivers.FindByName("display", nullptr, false));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->usable, 1);
    entry = static_cast<CDisplayDriverEntry *>(DisplayDrivers.FindByName("software", nullptr, false));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->usable, 0);
    SetNoDisplayDriverForTests(true);
    EXPECT_FALSE(EnumDisplayDrivers());
    // The two entries listed a moment ago are gone: a failed enumeration leaves an empty list, not
    // the old one.
    EXPECT_EQ(DisplayDrivers.GetCount(), 0);
}

TEST_F(DisplaySetUp, EveryTypeOnTheSoftwareDriverOpensThePlainModeWithThreeClearedFrames) {
    ASSERT_TRUE(EnumDisplayDrivers());
    for (int32_t type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        // Zeroed for each type, so that the 1s read below come from this opening and not from the
        // one before.
        Software3D = 0;
        SoftwareWarp = 0;
        ClearDisplayOpenFlag();
        uint64_t flips = host::GetDisplay().FramesFlipped();
        ASSERT_TRUE(OpenDisplayMode("software", 640, 480, false, kAppTitle, 1, type));
        EXPECT_EQ(host::GetDisplay().FramesFlipped(), flips + 3);
        EXPECT_EQ(DisplayType, type);
        EXPECT_EQ(DisplayOpen, 1);
        EXPECT_EQ(Software3D, 1);
        EXPECT_EQ(SoftwareWarp, 1);
        EXPECT_EQ(DisplayWidth, 640);
        EXPECT_EQ(DisplayHeight, 480);
        EXPECT_EQ(ScreenPixelFormat.GetCode(), 138u);
        EXPECT_EQ(DisplayWindow.GetBackBuffer()[0], 0);
        EXPECT_NE(MainWindow(), nullptr);
    }
}

TEST_F(DisplaySetUp, ADriverNobodyHasOpensNothing) {
    ClearDisplayOpenFlag();
    EXPECT_FALSE(OpenDisplayMode("elsewhere", 800, 600, false, kAppTitle, 1, 3));
    // Names are compared with their case: "display" opens in the next test, "Display" does not.
    EXPECT_FALSE(OpenDisplayMode("Display", 800, 600, false, kAppTitle, 1, 3)) << "the driver's exact name";
    EXPECT_EQ(DisplayOpen, 0);
}

TEST_F(DisplaySetUp, TheBackBufferIsASurfaceAndADeviceContext) {
    ASSERT_TRUE(OpenDisplayMode("display", 320, 200, false, kAppTitle, 1, 3));
    BackBufferSurface.Lock(0);
    EXPECT_EQ(BackBufferSurface.width, 320);
    EXPECT_EQ(BackBufferSurface.height, 200);
    EXPECT_EQ(BackBufferSurface.pitch, 320);
    EXPECT_EQ(BackBufferSurface.data, reinterpret_cast<uint8_t *>(DisplayWindow.GetBackBuffer()));
    BackBufferSurface.Unlock();
    GdiDC *dc = GetScreenDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->pixels, DisplayWindow.GetBackBuffer());
    EXPECT_EQ(dc->width, 320);
    // The same row of 320 pixels has a pitch of 320 in the surface and 640 here, so the two
    // pitches cannot be exchanged.
    EXPECT_EQ(dc->pitch, 640);
    ReleaseScreenDC(dc);
}

} // namespace
