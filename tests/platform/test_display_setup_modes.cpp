// Display types, texture formats and the fall-back to the plain mode, on the host's drivers with
// their settings changed per case.
#include "dx_fixture.h"
#include "framework/errors.h"
#include "host/display.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_errors.h"

#include <gtest/gtest.h>

namespace {

// Alpha comes before the colours in the arguments. A zero alpha mask also leaves DDPF_ALPHAPIXELS
// unset, so the format counts as having no alpha.
host::DDPIXELFORMAT Rgb(uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    host::DDPIXELFORMAT format;
    format.flags = host::DDPF_RGB | (a ? host::DDPF_ALPHAPIXELS : 0u);
    format.bitCount = bits;
    format.redMask = r;
    format.greenMask = g;
    format.blueMask = b;
    format.alphaMask = a;
    return format;
}
const host::DDPIXELFORMAT k565 = Rgb(16, 0, 0xF800, 0x7E0, 0x1F);
const host::DDPIXELFORMAT k1555 = Rgb(16, 0x8000, 0x7C00, 0x3E0, 0x1F);
const host::DDPIXELFORMAT k4444 = Rgb(16, 0xF000, 0xF00, 0xF0, 0xF);
// Same depth and alpha as k4444 with red and blue exchanged, so a test can tell which of two 4-bit
// formats was taken.
const host::DDPIXELFORMAT k4444b = Rgb(16, 0xF000, 0xF, 0xF0, 0xF00);
const host::DDPIXELFORMAT k8888 = Rgb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF);

// Refers to the host's live settings, so a change has to come before Open, which enumerates the
// drivers.
host::DeviceSetup &Hal() {
    return host::DisplayDeviceSettings().drivers.front().devices.front();
}

// Starts each case with both software switches on and no alpha formats, so a value found later was
// set by the opening. TearDown closes the window before the base class takes the devices down, and
// clears the driver list and open flag that would reach the next case.
class DisplayModes : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        Software3D = 1;
        SoftwareWarp = 1;
        Alpha16TextureFormat = CPixelFormat();
        BestAlphaTextureFormat = CPixelFormat();
    }
    void TearDown() override {
        dxtest::CloseDisplayWindow();
        DisplayDrivers.Clear();
        ClearDisplayOpenFlag();
        DisplayDeviceTest::TearDown();
    }
    // Enumerates first, since OpenDisplayMode looks the driver up by name, and clears the log so
    // that later counts cover the opening alone. The result is that of OpenDisplayMode, and false
    // is a valid outcome.
    bool Open(const char *driver, int32_t type, bool fullScreen = false) {
        EXPECT_TRUE(EnumDisplayDrivers());
        dxtest::CallLog().clear();
        return OpenDisplayMode(driver, 800, 600, fullScreen, "test", 1, type);
    }
};

struct TypeCase {
    int32_t type;
    uint32_t maxTextureWidth;
    uint8_t software3D;
    uint8_t softwareWarp;
    bool device;
};

class DisplayTypes : public DisplayModes, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(DisplayTypes, SetTheSoftwareSwitchesAndTheDevice) {
    const TypeCase &c = GetParam();
    Hal().hardware->maxTextureWidth = c.maxTextureWidth;
    // SetUp leaves both switches at 1, so they are cleared to show that the opening itself turns
    // them on.
    Software3D = 0;
    SoftwareWarp = 0;
    ASSERT_TRUE(Open("display", c.type));
    EXPECT_EQ(Software3D, c.software3D);
    EXPECT_EQ(SoftwareWarp, c.softwareWarp);
    EXPECT_EQ(D3DDevice != nullptr, c.device);
    EXPECT_EQ(dxtest::CountCalls("CreateDevice"), c.device ? 1 : 0);
    EXPECT_EQ(ScreenFormat.GetCode(), 138u) << "r5g6b5";
    EXPECT_EQ(DisplayType, c.type);
}

// Type 3 works without a device. Type 1 warps in software even with textures 2048 wide, while
// types 0 and 2 do so when the device stops at 256. Type 2 also keeps Software3D on although a
// device is created.
INSTANTIATE_TEST_SUITE_P(Table, DisplayTypes,
                         ::testing::Values(TypeCase{3, 2048, 1, 1, false}, TypeCase{1, 2048, 0, 1, true},
                                           TypeCase{0, 2048, 0, 0, true}, TypeCase{0, 256, 0, 1, true},
                                           TypeCase{2, 2048, 1, 0, true}, TypeCase{2, 256, 1, 1, true}));

TEST_F(DisplayModes, EveryOpeningPresentsThreeBlackFrames) {
    for (int32_t type : {0, 3}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(Open("display", type));
        // Paints the buffer white first, so the black found later must come from the opening.
        std::fill_n(DisplayWindow.GetBackBuffer(), 800 * 600, uint16_t{0xFFFF});
        uint64_t frames = host::GetDisplay().FramesFlipped();
        // With the flag cleared, the DisplayOpen value checked below comes from the second
        // opening.
        ClearDisplayOpenFlag();
        ASSERT_TRUE(OpenDisplayMode("display", 800, 600, false, "test", 1, type));
        EXPECT_EQ(host::GetDisplay().FramesFlipped(), frames + 3);
        const uint16_t *shown = host::GetDisplay().BackBuffer();
        EXPECT_TRUE(std::all_of(shown, shown + 800 * 600, [](uint16_t p) { return p == 0; }));
        EXPECT_EQ(DisplayOpen, 1);
    }
}

TEST_F(DisplayModes, WithoutTheScreenFormatAmongTheTextureFormatsThePlainModeOpens) {
    // The screen is r5g6b5, and that format is missing here on purpose.
    Hal().textureFormats = {k1555, k4444};
    Software3D = 0;
    SoftwareWarp = 0;
    ASSERT_TRUE(Open("display", 0));
    // The fall-back turns on both switches that were cleared above, as a direct opening with type
    // 3 does.
    EXPECT_EQ(Software3D, 1);
    EXPECT_EQ(SoftwareWarp, 1);
    // The device made by the first attempt is gone again, although CreateDevice was called once.
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(dxtest::CountCalls("CreateDevice"), 1) << "the window was opened in Direct3D first";
    EXPECT_EQ(dxtest::CountCalls("SetCooperativeLevel"), 2) << "then opened again";
    EXPECT_EQ(ScreenFormat.GetCode(), 138u);
}

TEST_F(DisplayModes, AnUnknownDriverOpensNothing) {
    EXPECT_FALSE(Open("nowhere", 0));
    EXPECT_FALSE(Open("Software", 3)) << "the driver's exact name";
    EXPECT_EQ(DisplayOpen, 0);
}

TEST_F(DisplayModes, ADriverNamedWithAnotherCaseIsNotUsableFor3D) {
    // The driver list matches without case, the driver selection with it: no 3D, and no driver.
    EXPECT_FALSE(Open("DISPLAY", 0));
}

TEST_F(DisplayModes, ADeviceWithoutSixteenBitDepthIsNotUsable) {
    // The Direct3D mode uses a 16-bit depth buffer, so a device with 32-bit depth alone cannot
    // serve it.
    Hal().hardware->zBufferBitDepth = host::DDBD_32;
    ASSERT_TRUE(Open("display", 0));
    // The lookup returns a base type, and the cast relies on this list holding CDisplayDriverEntry
    // objects.
    auto *entry = static_cast<CDisplayDriverEntry *>(DisplayDrivers.FindByName("display"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->usable, 0);
    EXPECT_EQ(Software3D, 1);
    // The device is ruled out before the window opens, unlike the texture format case, where it is
    // created first and then given up.
    EXPECT_EQ(dxtest::CountCalls("CreateDevice"), 0);
}

TEST_F(DisplayModes, TheDirect3DModeSetsTheInitialStates) {
    ASSERT_TRUE(Open("display", 0));
    ASSERT_NE(D3DDevice, nullptr);
    EXPECT_EQ(D3DDevice->RenderState(host::D3DRENDERSTATE_TEXTUREPERSPECTIVE), 1u);
    EXPECT_EQ(D3DDevice->RenderState(host::D3DRENDERSTATE_CULLMODE), host::D3DCULL_NONE);
    EXPECT_EQ(D3DDevice->StageState(0, host::D3DTSS_COLOROP), host::D3DTOP_SELECTARG1);
    EXPECT_EQ(D3DDevice->StageState(0, host::D3DTSS_MAGFILTER), host::D3DTFG_LINEAR);
    EXPECT_EQ(D3DDevice->StageState(0, host::D3DTSS_ADDRESS), host::D3DTADDRESS_MIRROR);
    EXPECT_EQ(ViewportParameters.width, 800u);
    // The clip volume starts at -1 and is 2 high, so it spans -1 to 1 whatever the window size.
    EXPECT_EQ(ViewportParameters.clipX, -1.0f);
    EXPECT_EQ(ViewportParameters.clipHeight, 2.0f);
    ASSERT_NE(ZBuffer, nullptr);
    EXPECT_EQ(ZBuffer->Format().bitCount, 16u);
}

// The formats a device offers, in its order, and the two that should be picked from them.
struct AlphaCase {
    std::vector<host::DDPIXELFORMAT> formats;
    host::DDPIXELFORMAT alpha16;
    host::DDPIXELFORMAT bestAlpha;
};

class AlphaFormats : public DisplayModes, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaFormats, AreChosenFromTheDeviceList) {
    const AlphaCase &c = GetParam();
    Hal().textureFormats = c.formats;
    ASSERT_TRUE(Open("display", 0));
    EXPECT_EQ(Alpha16TextureFormat, PixelFormatFromDD(c.alpha16));
    EXPECT_EQ(BestAlphaTextureFormat, PixelFormatFromDD(c.bestAlpha));
}

// Each list contains k565, without which the opening would fall back to the plain mode. The first
// two rows swap k1555 and k4444 and expect the same picks. Without k1555 a 4-bit format serves as
// the 16-bit choice too, and k8888 replaces k4444 as the best alpha but leaves the 16-bit choice
// alone.
INSTANTIATE_TEST_SUITE_P(Table, AlphaFormats,
                         ::testing::Values(AlphaCase{{k565, k4444, k1555}, k1555, k4444},
                                           AlphaCase{{k565, k1555, k4444}, k1555, k4444},
                                           // Two 4-bit formats: the later one.
                                           AlphaCase{{k565, k4444, k4444b}, k4444b, k4444b},
                                           AlphaCase{{k565, k4444, k1555, k8888}, k1555, k8888}));

TEST_F(DisplayModes, WithoutADisplayDriverThereIsNothingToList) {
    SetNoDisplayDriverForTests(true);
    EXPECT_FALSE(EnumDisplayDrivers());
    // The switch is global and has to be turned off again for later tests. The call after it also
    // shows that a failed listing is not remembered.
    SetNoDisplayDriverForTests(false);
    EXPECT_TRUE(EnumDisplayDrivers());
}

TEST_F(DisplayModes, FlipToTheDesktopNeedsTheWindow) {
    dxtest::CloseDisplayWindow();
    EXPECT_FALSE(FlipToGDISurface());
    ASSERT_TRUE(Open("software", 3));
    EXPECT_TRUE(FlipToGDISurface());
    // Open cleared the log, so this counts the second call alone.
    EXPECT_EQ(dxtest::CountCalls("FlipToGDISurface"), 1);
}

TEST_F(DisplayModes, TheScreenContextDrawsIntoTheBackBuffer) {
    ASSERT_TRUE(Open("display", 0));
    GdiDC *dc = GetScreenDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(dc->pixels), BackBuffer->Pixels());
    host::DDSURFACEDESC2 desc;
    // While the context is out the surface counts as busy, so a lock is refused until
    // ReleaseScreenDC.
    EXPECT_EQ(BackBuffer->Lock(&desc, 0), host::DDERR_SURFACEBUSY);
    ReleaseScreenDC(dc);
    EXPECT_EQ(BackBuffer->Lock(&desc, 0), host::DD_OK) << "given back";
    // The lock that succeeded is undone, so the window is not closed with a locked back buffer.
    BackBuffer->Unlock();
}

} // namespace
