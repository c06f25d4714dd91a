/*
 * Drives the DirectDraw-like device as a client would and checks its error codes, row pitches and
 * pixels. Each test gets its own driver object, makes surfaces from it and reaches their memory
 * through Lock, Blt or a device context. The later tests open the display, create a primary
 * surface on it and compare what Flip hands over with the display's own buffer. The device
 * settings and the display are reached through global functions, so ResetDisplayDevice runs on
 * both sides of each test and a test that opens the display also closes it.
 */
#include "host/display.h"
#include "host/display_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace host;

class DisplayDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplayDevice();
        ASSERT_EQ(DirectDrawCreate(nullptr, &driver_), DD_OK);
    }
    void TearDown() override {
        driver_->Release();
        ResetDisplayDevice();
    }
    // Returns a surface the caller must release. The mipmap count is flagged as given even for the
    // default of one level.
    DDSurfaceObject *Make(uint32_t width, uint32_t height, DDPIXELFORMAT format,
                          uint32_t caps = DDSCAPS_OFFSCREENPLAIN, uint32_t levels = 1) {
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
        desc.width = width;
        desc.height = height;
        desc.caps = caps;
        desc.mipMapCount = levels;
        desc.pixelFormat = format;
        DDSurfaceObject *surface = nullptr;
        EXPECT_EQ(driver_->CreateSurface(desc, &surface), DD_OK);
        return surface;
    }
    static DDPIXELFORMAT Rgb16() {
        DDPIXELFORMAT format;
        format.flags = DDPF_RGB;
        format.bitCount = 16;
        format.redMask = 0xF800;
        format.greenMask = 0x7E0;
        format.blueMask = 0x1F;
        return format;
    }
    DDrawObject *driver_ = nullptr;
};

TEST_F(DisplayDevice, RowsArePaddedByTheSettings) {
    DisplayDeviceSettings().pitchPadding = 8;
    DDSurfaceObject *surface = Make(10, 3, Rgb16());
    DDSURFACEDESC2 locked;
    ASSERT_EQ(surface->Lock(&locked, DDLOCK_WAIT), DD_OK);
    // The padding counts in pixels, not bytes: (10 + 8) pixels of 2 bytes each make 36.
    EXPECT_EQ(locked.pitch, 36);
    EXPECT_EQ(locked.flags & (DDSD_PITCH | DDSD_LPSURFACE), DDSD_PITCH | DDSD_LPSURFACE);
    // A surface takes one lock at a time. The refused Lock adds nothing to undo, so one Unlock
    // frees the surface and a second finds no lock.
    EXPECT_EQ(surface->Lock(&locked, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Unlock(), DD_OK);
    EXPECT_EQ(surface->Unlock(), DDERR_NOTLOCKED);
    surface->Release();
}

TEST_F(DisplayDevice, MipChainHalvesDownToOnePixel) {
    DDSurfaceObject *top = Make(8, 2, Rgb16(), DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 4);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    DDSurfaceObject *level = top;
    // The loop releases each level it visits, the top one included. This extra reference pays for
    // that, so the top is still alive for the final Release.
    level->AddRef();
    while (level) {
        DDSURFACEDESC2 desc;
        level->GetSurfaceDesc(&desc);
        sizes.emplace_back(desc.width, desc.height);
        // Stays null when no smaller level is attached, which ends the loop. The next level is
        // fetched before the current one is released, since it is reached through the current one.
        DDSurfaceObject *next = nullptr;
        level->GetAttachedSurface(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, &next);
        level->Release();
        level = next;
    }
    // Each side halves on its own and stops at 1, so the height stays 1 while the width goes on
    // from 4 to 2 to 1.
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{8, 2}, {4, 1}, {2, 1}, {1, 1}}));
    top->Release();
}

TEST_F(DisplayDevice, CompressedSurfaceReportsItsLinearSize) {
    DDPIXELFORMAT dxt5;
    dxt5.flags = DDPF_FOURCC;
    dxt5.fourCC = 0x35545844;
    DDSurfaceObject *surface = Make(10, 8, dxt5, DDSCAPS_TEXTURE);
    DDSURFACEDESC2 desc;
    surface->GetSurfaceDesc(&desc);
    EXPECT_TRUE(desc.flags & DDSD_LINEARSIZE);
    // For a compressed surface the pitch field holds the size of the whole picture. Blocks cover 4
    // x 4 pixels in 16 bytes: 10 pixels need 3 blocks across, 8 need 2 down, so 3 * 2 * 16 = 96.
    EXPECT_EQ(desc.pitch, 3 * 2 * 16);
    DDBLTFX fx;
    EXPECT_EQ(surface->Blt(nullptr, DDBLT_COLORFILL, &fx), DDERR_UNSUPPORTED);
    surface->Release();
}

TEST_F(DisplayDevice, ColourFillAndCopyCoverTheWholeSurface) {
    DisplayDeviceSettings().pitchPadding = 3;
    DDSurfaceObject *a = Make(5, 4, Rgb16()), *b = Make(5, 4, Rgb16());
    DDBLTFX fx;
    fx.fillColour = 0x1234;
    ASSERT_EQ(a->Blt(nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(b->Blt(a, DDBLT_WAIT, nullptr), DD_OK);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(b->Lock(&locked, DDLOCK_WAIT), DD_OK);
    // Rows are 5 + 3 pixels, or 16 bytes, apart, so the last row starts at byte 48. Index 4 is its
    // last visible pixel and index 5 the first one of padding.
    const auto *last =
        reinterpret_cast<const uint16_t *>(static_cast<uint8_t *>(locked.surface) + 3 * locked.pitch);
    EXPECT_EQ(last[4], 0x1234);
    EXPECT_EQ(last[5], 0); // padding is not the surface
    // The target is still locked here, and a locked surface refuses to be copied into.
    EXPECT_EQ(b->Blt(a, 0, nullptr), DDERR_SURFACEBUSY);
    b->Unlock();
    a->Release();
    b->Release();
}

TEST_F(DisplayDevice, PaletteEntriesAreBoundsChecked) {
    uint32_t entries[16] = {};
    DDPaletteObject *palette = nullptr;
    ASSERT_EQ(driver_->CreatePalette(DDPCAPS_4BIT, entries, &palette), DD_OK);
    uint32_t three[3] = {1, 2, 3};
    // 13 + 3 = 16 just fits the sixteen entries of a 4-bit palette, and the third value lands in
    // entry 15. Starting at 14 would reach 17, so the call is refused.
    EXPECT_EQ(palette->SetEntries(0, 13, 3, three), DD_OK);
    EXPECT_EQ(palette->Entries()[15], 3u);
    EXPECT_EQ(palette->SetEntries(0, 14, 3, three), DDERR_INVALIDPARAMS);
    palette->Release();
}

TEST_F(DisplayDevice, UnknownDriverAndRefusedSizesAreErrors) {
    Guid unknown;
    unknown.bytes[0] = 0xEE;
    DDrawObject *other = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &other), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(other, nullptr);
    DDSURFACEDESC2 desc;
    desc.flags = DDSD_WIDTH | DDSD_HEIGHT;
    desc.width = 0;
    desc.height = 4;
    DDSurfaceObject *surface = nullptr;
    EXPECT_EQ(driver_->CreateSurface(desc, &surface), DDERR_INVALIDPARAMS);
    desc.width = 100000;
    EXPECT_EQ(driver_->CreateSurface(desc, &surface), DDERR_INVALIDPARAMS);
    DDPIXELFORMAT odd = Rgb16();
    odd.bitCount = 12;
    // The width is made valid again so that the 12-bit pixel format is the one reason left for
    // refusal.
    desc.width = 4;
    desc.flags |= DDSD_PIXELFORMAT;
    desc.pixelFormat = odd;
    EXPECT_EQ(driver_->CreateSurface(desc, &surface), DDERR_INVALIDPIXELFORMAT);
    // None of the three failed calls may have stored a surface.
    EXPECT_EQ(surface, nullptr);
}

} // namespace

namespace {

TEST_F(DisplayDevice, PrimarySurfaceIsTheDisplayAndFlipShowsIt) {
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS;
    desc.caps = host::DDSCAPS_PRIMARYSURFACE;
    host::DDSurfaceObject *primary = nullptr;
    // A primary surface takes its size from the display, so it cannot be created before the
    // display is open.
    EXPECT_EQ(driver_->CreateSurface(desc, &primary), host::DDERR_WRONGMODE);

    host::Display &display = host::GetDisplay();
    display.Open(16, 8);
    host::DisplayDeviceSettings().pitchPadding = 8;
    ASSERT_EQ(driver_->CreateSurface(desc, &primary), host::DD_OK);
    host::DDSURFACEDESC2 locked;
    ASSERT_EQ(primary->Lock(&locked, host::DDLOCK_WAIT), host::DD_OK);
    EXPECT_EQ(locked.width, 16u);
    EXPECT_EQ(locked.pitch, 48);
    // Marks the bottom right pixel, at byte 7 * 48 + 15 * 2 = 366 of the padded surface. The
    // display's rows have no padding, so after the flip the same pixel is expected at index 7 * 16
    // + 15 = 127.
    reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(locked.surface) + 7 * locked.pitch)[15] = 0xABCD;
    EXPECT_EQ(primary->Flip(), host::DDERR_SURFACEBUSY);
    primary->Unlock();
    // Read after the refused flip, so the difference of one belongs to the successful flip alone.
    uint64_t frames = display.FramesFlipped();
    EXPECT_EQ(primary->Flip(), host::DD_OK);
    EXPECT_EQ(display.FramesFlipped(), frames + 1);
    EXPECT_EQ(display.BackBuffer()[7 * 16 + 15], 0xABCD);
    display.Close();
    // The surface outlives the display's closing; it can no longer be flipped but must still be
    // released.
    EXPECT_EQ(primary->Flip(), host::DDERR_WRONGMODE);
    primary->Release();
}

TEST_F(DisplayDevice, AHeadlessDisplayKeepsTheFlippedPictureWhileTheNextIsDrawn) {
    // No window and no screenshot folder: the display's picture is the last flip's, even when
    // the back buffer is already being drawn again when someone reads it.
    host::Display &display = host::GetDisplay();
    display.SetScreenshotDir("");
    display.Open(4, 2);
    host::DDSURFACEDESC2 desc;
    desc.flags = host::DDSD_CAPS;
    desc.caps = host::DDSCAPS_PRIMARYSURFACE;
    host::DDSurfaceObject *primary = nullptr;
    ASSERT_EQ(driver_->CreateSurface(desc, &primary), host::DD_OK);
    // Gives pixel i, counted across both rows, the value plus i, stepping by the pitch so that
    // padding would not matter.
    auto paint = [&](uint16_t value) {
        host::DDSURFACEDESC2 locked;
        ASSERT_EQ(primary->Lock(&locked, host::DDLOCK_WAIT), host::DD_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(locked.surface) + y * locked.pitch)[x] =
                    uint16_t(value + y * 4 + x);
        primary->Unlock();
    };
    paint(0x100);
    ASSERT_EQ(primary->Flip(), host::DD_OK);
    paint(0x200);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(display.BackBuffer()[i], 0x100 + i) << i;
    primary->Release();
    display.Close();
}

// A headless screen of 4 x 2 pixels, no screenshots.
class HeadlessScreen : public DisplayDevice {
protected:
    // The order matters: the base makes the driver, and the display must be open before the
    // primary surface is created.
    void SetUp() override {
        DisplayDevice::SetUp();
        GetDisplay().SetScreenshotDir("");
        GetDisplay().Open(4, 2);
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_CAPS;
        desc.caps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(driver_->CreateSurface(desc, &primary_), DD_OK);
    }
    // The surface may be null, either because a test gave it up early or because SetUp failed. It
    // goes before the display is closed and the driver released.
    void TearDown() override {
        if (primary_)
            primary_->Release();
        GetDisplay().Close();
        DisplayDevice::TearDown();
    }
    void Paint(uint16_t value) {
        DDSURFACEDESC2 locked;
        ASSERT_EQ(primary_->Lock(&locked, DDLOCK_WAIT), DD_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint16_t *>(static_cast<uint8_t *>(locked.surface) + y * locked.pitch)[x] =
                    uint16_t(value + y * 4 + x);
        primary_->Unlock();
    }
    // Reads the display's eight pixels as one run, matching the numbering Paint uses: after
    // Paint(0x100), pixel 5 must be 0x105.
    void ExpectShown(uint16_t value) {
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GetDisplay().BackBuffer()[i], value + i) << i;
    }
    DDSurfaceObject *primary_ = nullptr;
};

// Its back buffer written again after a flip, by each way of writing it.
class HeadlessRedraw : public HeadlessScreen, public ::testing::WithParamInterface<int> {};

// Paints and flips one picture, then touches the surface in one of six ways without flipping
// again. The display must go on giving the first picture each time.
TEST_P(HeadlessRedraw, TheScreenKeepsTheFlippedPicture) {
    Paint(0x100);
    ASSERT_EQ(primary_->Flip(), DD_OK);
    switch (GetParam()) {
    case 0: // locked and written
        Paint(0x200);
        break;
    case 1: { // through a device context
        SurfaceDC dc{};
        ASSERT_EQ(primary_->GetDC(&dc), DD_OK);
        dc.pixels[0] = 0x7777;
        primary_->ReleaseDC();
        break;
    }
    case 2: { // filled
        DDBLTFX fx;
        fx.fillColour = 0x1234;
        ASSERT_EQ(primary_->Blt(nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        break;
    }
    case 3: // the pixels written straight
        primary_->MutablePixels()[0] = 0x55;
        break;
    case 4: // released before the screen is read
        primary_->Release();
        // Cleared so that TearDown does not release the surface a second time.
        primary_ = nullptr;
        break;
    case 5: // announced as overwritten whole, then overwritten
        primary_->WillOverwrite();
        Paint(0x300);
        break;
    }
    ExpectShown(0x100);
}

// The upper bound is left out, so this runs cases 0 to 5. A new case in the switch needs a higher
// bound, or it is not run.
INSTANTIATE_TEST_SUITE_P(EveryWriter, HeadlessRedraw, ::testing::Range(0, 6));

TEST_F(HeadlessScreen, AHandedOverBufferIsDrawnAndFlippedAsBefore) {
    // Announcing before each frame must not lose what is painted afterwards, nor let an older
    // frame show.
    for (uint16_t frame : {0x100, 0x200, 0x300}) {
        primary_->WillOverwrite();
        Paint(frame);
        ASSERT_EQ(primary_->Flip(), DD_OK);
    }
    ExpectShown(0x300);
    // With no flip waiting, the announcement leaves the pixels where they are.
    GetDisplay().BackBuffer();
    primary_->WillOverwrite();
    // Index 5 is row 1, column 1 of the last painted frame: 0x300 + 4 + 1.
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(primary_->Pixels())[5], 0x305);
}

} // namespace
