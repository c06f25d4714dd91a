/*
 * Drives the player's display object through its whole life on an emulated DirectDraw device:
 * object setup, opening in a window or full screen, presenting frames and closing. The fixture
 * resets the device, the app window and the moved flag around each fixture test, because all of
 * them are process-wide. SetUpOwn passes null for every object, so the display makes its own; one
 * test passes in existing objects instead. Results are read from three places: return codes, the
 * display's public fields and the device's call log.
 */
#include "host/display.h"
#include "host/process.h"
#include "host/window_events.h"
#include "media/video/vkm_display.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The alpha flag is derived from the mask: an alpha mask of 0 leaves DDPF_ALPHAPIXELS out, so the
// three-mask calls describe formats without alpha.
host::DDPIXELFORMAT Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
    host::DDPIXELFORMAT f;
    f.flags = host::DDPF_RGB | (a ? host::DDPF_ALPHAPIXELS : 0u);
    f.bitCount = bits;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    f.alphaMask = a;
    return f;
}

class VkmDisplayTest : public ::testing::Test {
protected:
    // Logging has to be on before the display is opened, since several tests count log lines. The
    // moved flag is cleared last because it outlives a test and would make the next blit read the
    // window again.
    void SetUp() override {
        host::ResetDisplayDevice();
        host::DisplayDeviceSettings().logCalls = true;
        host::ResetAppWindowForTests();
        host::GetDisplay().Open(640, 480);
        VkmWindowMoved() = false;
    }
    void TearDown() override {
        host::GetDisplay().Close();
        host::ResetDisplayDevice();
        host::ResetAppWindowForTests();
        int code = 0;
        // Closing a window can leave a quit message in the process-wide queue; it is emptied so
        // the next test does not find it.
        while (host::TakeQuitMessage(code)) {
        }
    }
    // The display set up as the player does, up to the pixel format.
    void SetUpOwn(int32_t width, int32_t height) {
        // The order matters: the window needs an instance, a frame size and a registered class,
        // and the second DirectDraw step needs the first. WindowLongIndexesAndMissingObjects shows
        // the codes returned when a step comes too early.
        display_.Init();
        display_.SetInstance(this);
        display_.SetFrameSize(width, height, 16);
        ASSERT_EQ(display_.RegisterClass(nullptr), 0);
        ASSERT_EQ(display_.OpenWindow(nullptr), 0);
        ASSERT_EQ(display_.SetWindowLong(kVkmUserDataIndex, 1234), 0);
        ASSERT_EQ(display_.SetDirectDraw(nullptr), 0);
        ASSERT_EQ(display_.SetDirectDraw2(nullptr), 0);
        ASSERT_EQ(display_.SetSurfaces(nullptr, nullptr), 0);
        ASSERT_EQ(display_.SetPixelFormat(nullptr), 0);
    }
    // Counts the log lines that start with the prefix: rfind with position 0 can only match at the
    // beginning. A short prefix such as "Release" therefore counts such calls whatever their
    // arguments.
    size_t Logged(const std::string &prefix) const {
        const auto &log = host::DisplayDeviceLog();
        return size_t(std::count_if(log.begin(), log.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
    }
    CVkmDisplay display_;
};

TEST(VkmDisplayModes, FrameSizesChooseTheirModes) {
    struct {
        int32_t w, h;
        uint32_t mw, mh;
    } cases[] = {{320, 200, 320, 200}, {320, 240, 320, 240}, {400, 300, 400, 300}, {512, 384, 512, 384},
                 {640, 400, 640, 400}, {640, 480, 640, 480}, {800, 600, 800, 600}, {1024, 768, 1024, 768}};
    for (auto c : cases) {
        // The outputs start at 0, so a size for which no mode is written fails the comparison.
        uint32_t w = 0, h = 0;
        VkmDisplayModeFor(c.w, c.h, w, h);
        EXPECT_EQ(w, c.mw) << c.w;
        EXPECT_EQ(h, c.mh) << c.w;
    }
}

TEST(VkmPixelFormatTest, DepthsOfTheDisplayFormats) {
    // The total comes from the masks, not from bitCount: 0x7C00, 0x3E0 and 0x1F hold 5 bits each,
    // which makes 15, although the pixel still takes 16 bits and 2 bytes.
    struct {
        host::DDPIXELFORMAT format;
        int32_t total, bytes;
    } cases[] = {{Rgb(16, 0xF800, 0x7E0, 0x1F), 16, 2},
                 {Rgb(16, 0x7C00, 0x3E0, 0x1F), 15, 2},
                 {Rgb(24, 0xFF0000, 0xFF00, 0xFF), 24, 3},
                 {Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 32, 4}};
    for (auto &c : cases) {
        CVkmPixelFormat f;
        ASSERT_TRUE(f.Analyse(c.format));
        EXPECT_EQ(f.totalBits, c.total);
        EXPECT_EQ(f.bytesPerPixel, c.bytes);
    }
    CVkmPixelFormat f;
    ASSERT_TRUE(f.Analyse(Rgb(16, 0xF800, 0x7E0, 0x1F)));
    // The lowest set bit of 0xF800 is bit 11, and the green mask 0x7E0 covers bits 5 to 10, six in
    // all.
    EXPECT_EQ(f.shift[0], 11);
    EXPECT_EQ(f.width[1], 6);
    // A palette format has no colour masks to measure, so it must be refused even by an object
    // that has just analysed a good one.
    host::DDPIXELFORMAT four;
    four.flags = host::DDPF_PALETTEINDEXED4;
    EXPECT_FALSE(f.Analyse(four));
}

TEST_F(VkmDisplayTest, PixelDepthFollowsTheScreen) {
    struct {
        host::DDPIXELFORMAT screen;
        int32_t depth;
    } cases[] = {{Rgb(16, 0xF800, 0x7E0, 0x1F), 16},
                 {Rgb(16, 0x7C00, 0x3E0, 0x1F), 15},
                 {Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 0}}; // the player's -13
    for (auto &c : cases) {
        // The screen format has to be in place before SetUpOwn, whose SetPixelFormat(nullptr)
        // names no format and so depends on the screen. The same display object is set up again in
        // each pass, so Close must leave it reusable.
        host::DisplayDeviceSettings().screenFormat = c.screen;
        SetUpOwn(640, 480);
        display_.OpenWindowed();
        EXPECT_EQ(display_.PixelDepth(), c.depth);
        EXPECT_EQ(display_.Close(), 0);
    }
}

TEST_F(VkmDisplayTest, RefusedModeFallsBackTo640x480) {
    SetUpOwn(512, 384);
    ASSERT_EQ(display_.OpenFullScreen(), 0);
    // One attempt at the requested size and one at the fallback, with no further retries. The
    // source rectangle must follow the mode that was really set, not the 512x384 that was asked
    // for.
    EXPECT_EQ(Logged("SetDisplayMode 512x384x16"), 1u);
    EXPECT_EQ(Logged("SetDisplayMode 640x480x16"), 1u);
    EXPECT_EQ(display_.modeWidth, 640u);
    EXPECT_EQ(display_.modeHeight, 480u);
    EXPECT_EQ(display_.sourceRect.right, 640);
    EXPECT_EQ(display_.sourceRect.bottom, 480);
    ASSERT_NE(display_.back, nullptr);
    EXPECT_EQ(display_.Close(), 0);
    EXPECT_EQ(display_.setUp, 0u);
    EXPECT_EQ(display_.owned, 0u);
}

TEST_F(VkmDisplayTest, AFrameIsCentredOnTheBackSurface) {
    SetUpOwn(512, 384);
    ASSERT_EQ(display_.OpenFullScreen(), 0);
    CVkmSurfacePool pool;
    ASSERT_EQ(pool.Create(display_, 2, 512, 384), 0);
    host::DDBLTFX fx;
    fx.fillColour = 0xFFFF;
    ASSERT_EQ(pool.CurrentSurface()->Blt(nullptr, nullptr, nullptr, host::DDBLT_COLORFILL, &fx), 0);
    ASSERT_EQ(pool.Present(display_, 0), 0);
    // The margins are half the difference on each axis: (640 - 512) / 2 = 64 and (480 - 384) / 2 =
    // 48.
    EXPECT_EQ(Logged("BltFast 64,48"), 1u);
    const auto *back = reinterpret_cast<const uint16_t *>(display_.back->Pixels());
    // The pitch is in bytes; halving it gives the row step in 16-bit pixels.
    const int32_t pitch = display_.back->PitchBytes() / 2;
    // The probes sit on both sides of the frame's edges: row 47 is just above it, its last row is
    // 48 + 384 - 1 = 431 and its last column 64 + 512 - 1 = 575, so column 576 must still be
    // black.
    EXPECT_EQ(back[47 * pitch + 100], 0);
    EXPECT_EQ(back[48 * pitch + 64], 0xFFFF);
    EXPECT_EQ(back[431 * pitch + 575], 0xFFFF);
    EXPECT_EQ(back[431 * pitch + 576], 0);
    EXPECT_EQ(pool.current, 0);
    EXPECT_EQ(pool.previous, 1);
    pool.Release();
    display_.Close();
}

TEST_F(VkmDisplayTest, HostObjectsAreAdoptedAndOnlyFrameSurfacesMade) {
    CWindowClass hostClass;
    hostClass.procedure = DefWindowProc;
    hostClass.className = "HostWindowClass";
    hostClass.windowExtra = 8;
    RegisterClass(hostClass);
    CWindowRecord *hostWindow = CreateWindow("HostWindowClass");
    ASSERT_NE(hostWindow, nullptr);
    host::DDrawObject *dd = nullptr;
    ASSERT_EQ(host::DirectDrawCreate(nullptr, &dd), 0);
    host::DDSurfaceObject *primary = nullptr;
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS;
    desc.caps = host::DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd->CreateSurface(desc, &primary), 0);
    // Making the caller's own objects was logged as well; clearing here leaves only the display's
    // calls in the counts below.
    host::DisplayDeviceLog().clear();

    display_.Init();
    display_.SetInstance(this);
    display_.SetFrameSize(640, 480, 16);
    ASSERT_EQ(display_.OpenWindow(hostWindow), 0);
    EXPECT_EQ(display_.SetWindowLong(kVkmUserDataIndex, 77), 0);
    EXPECT_EQ(VkmWindowLong(hostWindow, kVkmUserDataIndex), 77);
    ASSERT_EQ(display_.SetDirectDraw(dd), 0);
    ASSERT_EQ(display_.SetDirectDraw2(dd), 0);
    ASSERT_EQ(display_.SetSurfaces(primary, nullptr), 0);
    ASSERT_EQ(display_.SetPixelFormat(nullptr), 0);
    ASSERT_EQ(display_.OpenWindowed(), 0);
    EXPECT_EQ(display_.PixelDepth(), 16);
    {
        // The inner scope destroys the pool before the display closes. Nothing calls Release by
        // hand, yet the log must show both of its surfaces released.
        CVkmSurfacePool pool;
        ASSERT_EQ(pool.Create(display_, 2, 640, 480), 0);
    }
    EXPECT_EQ(display_.Close(), 0);
    EXPECT_EQ(Logged("CreateSurface"), 2u);
    EXPECT_EQ(Logged("Release"), 2u);
    EXPECT_EQ(Logged("SetCooperativeLevel"), 0u);
    EXPECT_TRUE(hostWindow->alive);
    // A count of 0 means the caller held the last reference, so Close neither released the adopted
    // objects nor kept a reference to them.
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(dd->Release(), 0u);
    DestroyWindow(hostWindow);
}

TEST_F(VkmDisplayTest, WindowLongIndexesAndMissingObjects) {
    // Each call is made just before the step it depends on, so every code can be tied to one
    // missing object.
    display_.Init();
    EXPECT_EQ(display_.SetWindowLong(kVkmUserDataIndex, 1), kVkmNoWindow);
    EXPECT_EQ(display_.RegisterClass(nullptr), kVkmNoInstance);
    display_.SetInstance(this);
    EXPECT_EQ(display_.OpenWindow(nullptr), kVkmNoFrameSize);
    display_.SetFrameSize(640, 480, 16);
    EXPECT_EQ(display_.OpenWindow(nullptr), kVkmNoWindowClass);
    EXPECT_EQ(display_.RegisterClass("NoSuchClass"), kVkmNoWindowClass);
    ASSERT_EQ(display_.RegisterClass(nullptr), 0);
    ASSERT_EQ(display_.OpenWindow(nullptr), 0);
    EXPECT_EQ(display_.SetWindowLong(0, 1), kVkmBadWindowLongIndex); // the class has no extra bytes
    EXPECT_EQ(display_.SetWindowLong(-4, 1), kVkmBadWindowLongIndex);
    EXPECT_EQ(display_.SetDirectDraw2(nullptr), kVkmNoDirectDraw);
    EXPECT_EQ(display_.OpenWindowed(), kVkmNoDirectDraw);
    EXPECT_EQ(display_.CreateFrameSurface(8, 8, nullptr, nullptr), kVkmNullSurface);
    EXPECT_EQ(display_.BlitFrame(nullptr, 0), kVkmNullSurface);
    display_.Close();
    EXPECT_FALSE(host::AppWindowExists());
}

TEST_F(VkmDisplayTest, AMovedOwnWindowIsReadAgainAtTheNextBlit) {
    SetUpOwn(640, 480);
    ASSERT_EQ(display_.OpenWindowed(), 0);
    CVkmSurfacePool pool;
    ASSERT_EQ(pool.Create(display_, 2, 640, 480), 0);
    const host::BltRect before = display_.clientRect;
    host::MoveAppWindow(before.left + 30, before.top + 20);
    // The move message only raises the flag. The client rectangle is read again in Present, which
    // also lowers the flag.
    EXPECT_EQ(DisplayWindowProc(display_.Window(), WM_MOVE, 0, 0), 0);
    EXPECT_TRUE(VkmWindowMoved());
    EXPECT_EQ(display_.clientRect.left, before.left); // not yet
    ASSERT_EQ(pool.Present(display_, 0), 0);
    EXPECT_FALSE(VkmWindowMoved());
    EXPECT_EQ(display_.clientRect.left, before.left + 30);
    EXPECT_EQ(display_.clientRect.top, before.top + 20);
    EXPECT_EQ(DisplayWindowProc(display_.Window(), WM_SETCURSOR, 0, 0), 1);
    pool.Release();
    display_.Close();
}

} // namespace
