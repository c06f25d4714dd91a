// The display window on the host's driver: its surfaces, presentation and clearing.
#include "dx_fixture.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "host/display.h"
#include "platform/display_window.h"
#include "platform/dx_errors.h"
#include "platform/input_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Turns a format code into a CPixelFormat. Code 161 is a 16-bit depth format and 138 is 5-6-5
// colour.
CPixelFormat Code(uint32_t code) {
    CPixelFormat format;
    format.SetFromCode(code);
    return format;
}

class DisplayWindowTest : public dxtest::DisplayDeviceTest {
protected:
    void TearDown() override {
        dxtest::CloseDisplayWindow();
        DisplayDeviceTest::TearDown();
    }
    // Opens the named driver, and its "Direct3D HAL" device when it has one.
    static void OpenDriver(const char *name) {
        for (auto it = CDirectDraw::EnumDrivers(); it != CDirectDraw::DriversEnd(); ++it)
            if (it->name == name)
                CDirectDraw::Driver(*it);
        for (CDirect3DDeviceInfo &device : *DeviceList)
            CDirect3D::SelectDevice(device);
    }
    void Open(const char *driver, uint32_t flags, uint32_t zFormat = 161) {
        OpenDriver(driver);
        // Drops the calls made while the driver was opened, so that a test's counts start with the
        // window itself.
        dxtest::CallLog().clear();
        DisplayWindow.Open(800, 600, Code(136), flags, Code(zFormat), "test");
    }
    // Gives the text of the exception thrown by Flip, or an empty string when it returns normally.
    // Exceptions of other types pass through.
    static std::string FlipError() {
        try {
            DisplayWindow.Flip();
        } catch (const Zarnex::CDirectDrawException &e) {
            return e.what();
        }
        return "";
    }
};

// Two refusals use up both attempts at a flip chain, so the window makes a separate back buffer,
// sets kWindowNoFlipChain and stays full screen. Flip then copies that buffer to the screen, and
// the frame counter still goes up by one.
TEST_F(DisplayWindowTest, WithoutAFlipChainTheBackBufferIsCopied) {
    host::DisplayDeviceSettings().flipChainFailures = 2;
    Open("software", kWindowFullScreen);
    EXPECT_EQ(dxtest::CountCalls("CreateSurface flip chain refused"), 2);
    EXPECT_NE(DisplayWindow.flags & kWindowNoFlipChain, 0u);
    EXPECT_EQ(DisplayWindow.flags & kWindowFullScreen, kWindowFullScreen);
    uint64_t frames = host::GetDisplay().FramesFlipped();
    dxtest::CallLog().clear();
    DisplayWindow.Flip();
    EXPECT_EQ(dxtest::CountCalls("Blt copy"), 1);
    EXPECT_EQ(dxtest::CountCalls("Flip"), 0);
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), frames + 1);
    dxtest::CallLog().clear();
    DisplayWindow.ReleaseSurfaces();
    EXPECT_EQ(dxtest::CountCalls("Release surface"), 2) << "its own back buffer, then the screen";
}

// The single refusal is spent on the first attempt. The second succeeds, so kWindowNoFlipChain
// stays clear and Flip makes a real flip.
TEST_F(DisplayWindowTest, TheSecondFlipChainServesWhenTheFirstIsRefused) {
    host::DisplayDeviceSettings().flipChainFailures = 1;
    Open("software", kWindowFullScreen);
    EXPECT_EQ(dxtest::CountCalls("CreateSurface primary chain 1"), 1);
    EXPECT_EQ(DisplayWindow.flags & kWindowNoFlipChain, 0u);
    dxtest::CallLog().clear();
    DisplayWindow.Flip();
    EXPECT_EQ(dxtest::CountCalls("Flip"), 1);
}

TEST_F(DisplayWindowTest, ALostSurfaceIsRestoredAndPresented) {
    Open("software", 0);
    // The one queued answer fails just the first attempt to present. Flip has to restore the
    // surfaces and try again within the same call for the frame to be counted.
    host::DisplayDeviceSettings().presentAnswers = {host::DDERR_SURFACELOST};
    uint64_t frames = host::GetDisplay().FramesFlipped();
    DisplayWindow.Flip();
    EXPECT_EQ(dxtest::CountCalls("RestoreAllSurfaces"), 1);
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), frames + 1);
}

TEST_F(DisplayWindowTest, SurfacesThatStayLostSkipTheFrame) {
    Open("software", kWindowFullScreen);
    // Ten lost answers are more than Flip will work through. It gives up after fewer than ten
    // restores and returns without throwing, and the frame isn't counted.
    host::DisplayDeviceSettings().presentAnswers.assign(10, host::DDERR_SURFACELOST);
    uint64_t frames = host::GetDisplay().FramesFlipped();
    DisplayWindow.Flip();
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), frames);
    EXPECT_LT(dxtest::CountCalls("RestoreAllSurfaces"), 10);
    host::DisplayDeviceSettings().presentAnswers.clear();
    DisplayWindow.Flip();
    EXPECT_EQ(host::GetDisplay().FramesFlipped(), frames + 1);
}

TEST_F(DisplayWindowTest, AnyOtherFlipFailureIsThrownByName) {
    for (uint32_t flags : {0u, kWindowFullScreen}) {
        Open("software", flags);
        host::DisplayDeviceSettings().presentAnswers = {host::DDERR_GENERIC};
        EXPECT_EQ(FlipError(), "Direct Draw (DDERR_GENERIC) : CDirectDrawWindow::Flip\n") << flags;
    }
}

TEST_F(DisplayWindowTest, MinimisedTheFlipCallsNothing) {
    Open("software", kWindowFullScreen);
    DisplayWindow.minimised = 1;
    dxtest::CallLog().clear();
    DisplayWindow.Flip();
    EXPECT_TRUE(dxtest::CallLog().empty());
}

TEST_F(DisplayWindowTest, ADriverThatCannotRenderWindowedOpensFullScreen) {
    // The capabilities have to be cleared before Open, which decides by them. Flags 0 ask for a
    // window, yet the result is full screen in a mode of the size given to Open.
    for (host::DriverSetup &driver : host::DisplayDeviceSettings().drivers)
        driver.hardware.caps2 = 0;
    Open("software", 0);
    EXPECT_EQ(DisplayWindow.flags & kWindowFullScreen, kWindowFullScreen);
    EXPECT_EQ(dxtest::CountCalls("SetCooperativeLevel 0x13"), 1);
    EXPECT_EQ(dxtest::CountCalls("SetDisplayMode 800x600x16"), 1);
}

// Asking for 3D with no device selected is not an error: the flag is taken off, and the window
// still gets its back buffer.
TEST_F(DisplayWindowTest, Direct3DWithoutACurrentDeviceOpensPlain) {
    Open("software", kWindowDirect3D);
    EXPECT_EQ(DisplayWindow.flags & kWindowDirect3D, 0u);
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(ZBuffer, nullptr);
    EXPECT_NE(BackBuffer, nullptr);
}

TEST_F(DisplayWindowTest, Direct3DMakesDepthBufferDeviceAndViewport) {
    for (uint32_t flags : {kWindowDirect3D, kWindowDirect3D | kWindowFullScreen}) {
        SCOPED_TRACE(flags);
        Open("display", flags);
        ASSERT_NE(D3DDevice, nullptr);
        ASSERT_NE(Viewport, nullptr);
        ASSERT_NE(ZBuffer, nullptr);
        // The depth buffer has to be attached to the same back buffer that the device draws to,
        // and the two wrapper objects have to hold those very surfaces.
        EXPECT_EQ(BackBuffer->AttachedZBuffer(), ZBuffer);
        EXPECT_EQ(D3DDevice->Target(), BackBuffer);
        EXPECT_EQ(ZBufferSurface.surface, ZBuffer);
        EXPECT_EQ(BackBufferSurface.surface, BackBuffer);
        EXPECT_EQ(TextureFormatList->size(), 4u);
        const auto &calls = D3DDevice->Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().kind, "Clear2") << "the opening clears";
        EXPECT_EQ(calls.back().a, host::D3DCLEAR_TARGET | host::D3DCLEAR_ZBUFFER);
    }
}

TEST_F(DisplayWindowTest, AColourFormatMakesNoDepthBuffer) {
    Open("display", kWindowDirect3D, 138);
    EXPECT_EQ(ZBuffer, nullptr);
    ASSERT_NE(Viewport, nullptr);
    size_t calls = D3DDevice->Calls().size();
    DisplayWindow.Clear(0, 1);
    EXPECT_EQ(D3DDevice->Calls().size(), calls) << "a depth-only clear has nothing to clear";
    DisplayWindow.Clear(0xFF0000, 0);
    EXPECT_EQ(D3DDevice->Calls().back().a, host::D3DCLEAR_TARGET);
    // Red 0xFF keeps its top five bits, 31, which start at bit 11 of a 5-6-5 pixel: 31 << 11 is
    // 0xF800.
    EXPECT_EQ(DisplayWindow.GetBackBuffer()[0], 0xF800);
}

TEST_F(DisplayWindowTest, AZBufferLessDeviceMakesNoDepthBuffer) {
    // A device that reports hidden surface removal without a depth buffer gets none, although the
    // default format 161 asks for one.
    host::DisplayDeviceSettings().drivers.front().devices.front().hardware->triRasterCaps =
        host::D3DPRASTERCAPS_ZBUFFERLESSHSR;
    Open("display", kWindowDirect3D);
    EXPECT_EQ(ZBuffer, nullptr);
    EXPECT_NE(D3DDevice, nullptr);
}

TEST_F(DisplayWindowTest, TheMouseStaysOnTheDisplay) {
    Open("software", 0);
    EXPECT_EQ(MouseMinX, 0);
    EXPECT_EQ(MouseMinY, 0);
    EXPECT_EQ(MouseMaxX, 799);
    EXPECT_EQ(MouseMaxY, 599);
}

TEST_F(DisplayWindowTest, ReleasingTheDisplayObjectsDropsTheSurfacesBetweenDeviceAnd3D) {
    Open("display", kWindowDirect3D);
    dxtest::CallLog().clear();
    ReleaseDirectX();
    const auto &log = dxtest::CallLog();
    // Index of the first line equal to the text, or the log's size when there is none. Whole lines
    // are compared, so "Release 3D" does not match "Release 3D device".
    auto first = [&](const std::string &line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    // Searches from the end and turns the result into a forward index. In a log of 5 with the
    // match at index 3, rend() minus the iterator is 4, and 4 - 1 is 3.
    auto last = [&](const std::string &line) {
        return log.rend() - std::find(log.rbegin(), log.rend(), line) - 1;
    };
    ASSERT_LT(last("Release surface"), static_cast<long>(log.size()));
    // The device and viewport go before the surfaces, the surfaces before the 3D object, and that
    // before DirectDraw.
    EXPECT_LT(last("Release 3D device"), first("Release surface"));
    EXPECT_LT(last("Release viewport"), first("Release surface"));
    EXPECT_LT(last("Release surface"), first("Release 3D"));
    EXPECT_LT(first("Release 3D"), first("Release DirectDraw"));
    EXPECT_EQ(BackBuffer, nullptr);
    EXPECT_EQ(PrimarySurface, nullptr);
    EXPECT_EQ(BackBufferSurface.surface, nullptr);
}

TEST_F(DisplayWindowTest, AFiveFiveFiveScreenIsShownWithItsGreenWidened) {
    host::DisplayDeviceSettings().screenFormat.greenMask = 0x3E0;
    host::DisplayDeviceSettings().screenFormat.redMask = 0x7C00;
    Open("software", 0);
    DisplayWindow.GetBackBuffer()[0] = 0x03E0; // full green
    DisplayWindow.Flip();
    // Green 31 of 31 has to become 63 of 63, which is 0x07E0. A plain shift by one would give 62,
    // or 0x07C0, just short of full green.
    EXPECT_EQ(host::GetDisplay().BackBuffer()[0], 0x07E0);
}

} // namespace
