/*
 * Creates DirectDraw surfaces and palettes through their wrapper classes, then compares the
 * wrappers' fields with the host objects and with the log of host calls. The fixture opens the
 * display driver first, because creation uses the global DirectDraw object and the listed device.
 * A typical case changes the host settings, calls Initialize, locks, writes and unlocks. Callers
 * clear the lock bits with kSurfaceUnlockMask before they call a surface's Unlock. Settings, log
 * and device list are shared globals, so a setting has to be in place before the call that reads
 * it.
 */
#include "dx_fixture.h"
#include "framework/exceptions.h"
#include "platform/dd_surface.h"

#include <cstring>

namespace {

using dxtest::CallLog;
using dxtest::CountCalls;

// Read when used: the format table is not there yet while statics are built.
CPixelFormat A1R5G5B5() {
    return CPixelFormat().SetFromCode(142);
}
CPixelFormat R5G6B5() {
    return CPixelFormat().SetFromCode(138);
}
CPixelFormat Dxt1() {
    return CPixelFormat().SetFromCode(177);
}

class DirectDrawSurfaceTest : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        OpenDisplayDriver();
    }
    // Asks the host surface, so a test sees what was really created and not the wrapper's copy.
    // The surface pointer must not be null. EXPECT_EQ is used because a fatal ASSERT cannot return
    // from a function that yields a value.
    static host::DDSURFACEDESC2 DriverDesc(const CDirectDrawSurface &surface) {
        host::DDSURFACEDESC2 desc;
        EXPECT_EQ(surface.surface->GetSurfaceDesc(&desc), host::DD_OK);
        return desc;
    }
};

TEST_F(DirectDrawSurfaceTest, MipChainOnlyForTextures) {
    CDirectDrawSurface texture, plain;
    texture.Initialize(256, 64, A1R5G5B5(), 0x100001);
    plain.Initialize(256, 64, A1R5G5B5(), 0x100000);
    // The chain follows the shorter side: 64 halves down to 1 in 7 levels, where 256 would give 9.
    EXPECT_EQ(texture.levelCount, 7u);
    // Initialize keeps the requested 0x100001 and adds 0x40000000 for the texture. The plain
    // surface differs in the request by bit 0x1 alone and gets one level.
    EXPECT_EQ(texture.flags, 0x40100001u);
    EXPECT_EQ(DriverDesc(texture).caps & 0x04401008u, 0x04401008u);
    EXPECT_EQ(plain.levelCount, 1u);
    EXPECT_EQ(DriverDesc(plain).caps, host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(plain.width, 256);
    // Pitch counts pixels here, since 256 pixels of this 16-bit format take 512 bytes.
    EXPECT_EQ(plain.pitch, 256);
    EXPECT_EQ(plain.format, A1R5G5B5());
}

// One request and its result. Both caps fields are compared whole, so a row must name each bit it
// expects.
struct PlacementCase {
    uint32_t flags;
    uint32_t deviceCaps;
    uint32_t caps;
    uint32_t caps2;
};

class SurfacePlacement : public DirectDrawSurfaceTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SurfacePlacement, FollowsFlagsThenTheDevice) {
    const PlacementCase &c = GetParam();
    // The driver is already open and its devices listed, so the listed record is changed, before
    // Initialize chooses the memory.
    DeviceList->front().hardware.devCaps = c.deviceCaps;
    CDirectDrawSurface surface;
    surface.Initialize(32, 32, R5G6B5(), c.flags);
    host::DDSURFACEDESC2 desc = DriverDesc(surface);
    EXPECT_EQ(desc.caps, c.caps);
    EXPECT_EQ(desc.caps2, c.caps2);
}

constexpr uint32_t kTextureCaps = 0x04401008u;
// With flag 0x1 alone the device decides: 0x1000 and 0x200 each give their own memory bits, and
// neither gives system memory. Further flags overrule it: 0x3 takes system memory although the
// device has 0x200, 0x11 leaves the place to the texture manager with no memory bit, and 0x8 and
// 0x65 get memory bits from a device that reports 0.
INSTANTIATE_TEST_SUITE_P(
    Flags, SurfacePlacement,
    ::testing::Values(
        PlacementCase{0x1, 0x1000, kTextureCaps | 0x20004000u, 0},
        PlacementCase{0x1, 0x200, kTextureCaps | 0x10004000u, 0},
        PlacementCase{0x1, 0, kTextureCaps | host::DDSCAPS_SYSTEMMEMORY, 0},
        PlacementCase{0x3, 0x200, kTextureCaps | host::DDSCAPS_SYSTEMMEMORY, 0},
        PlacementCase{0x11, 0x200, kTextureCaps, host::DDSCAPS2_TEXTUREMANAGE},
        PlacementCase{0x8, 0, host::DDSCAPS_OFFSCREENPLAIN | 0x20004000u, 0},
        PlacementCase{0x65, 0, kTextureCaps | 0x10004000u,
                      host::DDSCAPS2_HINTSTATIC | host::DDSCAPS2_HINTDYNAMIC},
        PlacementCase{0x80, 0,
                      host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_ZBUFFER | host::DDSCAPS_SYSTEMMEMORY, 0}));

// The parameter chooses the path: false locks the texture itself, true makes the host refuse and
// sends the lock through a copy.
class LevelLock : public DirectDrawSurfaceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LevelLock, DescribesTheLevelAndRestoresTheSize) {
    bool copyPath = GetParam();
    host::DisplayDeviceSettings().pitchPadding = 8;
    // Must precede Initialize, which settles kDDSurfaceCopyLocked at creation and not at the first
    // lock.
    host::DisplayDeviceSettings().textureLockUnsupported = copyPath;
    CDirectDrawSurface texture;
    texture.Initialize(256, 256, R5G6B5(), 0x100005);
    EXPECT_EQ((texture.flags & kDDSurfaceCopyLocked) != 0, copyPath);
    texture.Lock(kSurfaceLockWrite, 2);
    // Level 2 is the top halved twice, 256 to 128 to 64, and 8 pixels of padding make the pitch
    // 72. Both paths must describe the level alike.
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 64);
    EXPECT_EQ(texture.pitch, 72);
    EXPECT_EQ(texture.lockedLevel, 2);
    ASSERT_NE(texture.data, nullptr);
    texture.flags &= kSurfaceUnlockMask;
    texture.Unlock();
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 256);
    // The copy is loaded at the size of the locked level, not of the whole texture.
    EXPECT_EQ(CountCalls("Load 64x64"), copyPath ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, LevelLock, ::testing::Values(false, true));

TEST_F(DirectDrawSurfaceTest, RefusedTextureIsFilledThroughACopyAndLoadedAtUnlock) {
    host::DisplayDeviceSettings().textureLockUnsupported = true;
    CDirectDrawSurface texture;
    texture.Initialize(16, 16, R5G6B5(), 0x5);
    ASSERT_TRUE(texture.flags & kDDSurfaceCopyLocked);
    texture.Lock(kSurfaceLockWrite, 0);
    EXPECT_NE(texture.lockCopy, nullptr);
    // Values 0 to 255 are all different, so a swapped row or column would show.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<uint16_t *>(texture.Row(y))[x] = static_cast<uint16_t>(y * 16 + x);
    texture.flags &= kSurfaceUnlockMask;
    texture.Unlock();
    EXPECT_EQ(texture.lockCopy, nullptr);
    EXPECT_EQ(CountCalls("Load 16x16"), 1);
    // Reads the texture's own memory, which proves that the pixels arrived and not merely that a
    // load was logged.
    const auto *pixels = reinterpret_cast<const uint16_t *>(texture.surface->Pixels());
    EXPECT_EQ(pixels[0], 0);
    // Row 5, column 3 holds 83. The index takes rows of 16 pixels, so pitchPadding must stay at
    // its default here.
    EXPECT_EQ(pixels[16 * 5 + 3], 5 * 16 + 3);
}

TEST_F(DirectDrawSurfaceTest, CompressedTextureKeepsItsSizeAndLinearPitch) {
    CDirectDrawSurface texture;
    texture.Initialize(64, 32, Dxt1(), 0x1);
    EXPECT_EQ(DriverDesc(texture).caps & host::DDSCAPS_ALLOCONLOAD, 0u);
    EXPECT_EQ(CountCalls("Load"), 0);
    // DXT1 stores 4x4 blocks of 8 bytes: 64x32 is 16 by 8 blocks, or 1024 bytes. For this format
    // pitch holds that total and not a row length.
    const int32_t linearSize = 16 * 8 * 8;
    EXPECT_EQ(texture.pitch, linearSize);
    texture.Lock(kSurfaceLockWrite, 0);
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 32);
    EXPECT_EQ(texture.pitch, linearSize);
    texture.flags &= kSurfaceUnlockMask;
    texture.Unlock();
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 32);
}

TEST_F(DirectDrawSurfaceTest, ClearBlitsUnlockedAndFillsLocked) {
    CDirectDrawSurface surface;
    surface.Initialize(8, 4, R5G6B5(), 0);
    // Creation logs calls of its own, which would spoil the exact comparison below.
    CallLog().clear();
    // The arguments run red, green, blue, alpha despite the name: 255 in the first place becomes
    // 31 in the top five bits, 0xF800.
    EXPECT_EQ(ClearDirectDrawSurface(surface, ColourARGB(255, 0, 0, 255)), 0);
    EXPECT_EQ(CallLog(), std::vector<std::string>{"Blt fill 0xF800"});

    surface.Lock(kSurfaceLockWrite, 0);
    CallLog().clear();
    EXPECT_EQ(ClearDirectDrawSurface(surface, ColourARGB(0, 0, 255, 255)), 0);
    // A locked surface is filled through its mapped memory, so the host sees no blit.
    EXPECT_TRUE(CallLog().empty());
    // Row 3, column 7 is the last pixel of the 8x4 surface, so the fill has reached the end.
    EXPECT_EQ(reinterpret_cast<uint16_t *>(surface.Row(3))[7], 0x1F);
    surface.flags &= kSurfaceUnlockMask;
    surface.Unlock();
}

struct PaletteCase {
    uint32_t entries;
    uint32_t caps;
};

class PaletteCaps : public DirectDrawSurfaceTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(PaletteCaps, FollowTheEntryCount) {
    CDirectDrawPalette palette;
    palette.Initialize(GetParam().entries);
    ASSERT_NE(palette.palette, nullptr);
    EXPECT_EQ(palette.palette->Caps(), GetParam().caps);
    EXPECT_EQ(palette.width, static_cast<int32_t>(GetParam().entries));
    EXPECT_EQ(palette.format, CPixelFormat().SetFromCode(151));
}

// The count selects the caps. 8 is left out because Initialize rejects it, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Counts, PaletteCaps,
                         ::testing::Values(PaletteCase{2, 0x100}, PaletteCase{4, 0x200}, PaletteCase{16, 0x1},
                                           PaletteCase{256, 0x44}));

TEST_F(DirectDrawSurfaceTest, PaletteOfEightEntriesThrowsTheCount) {
    CDirectDrawPalette palette;
    try {
        palette.Initialize(8);
        // FAIL records the failure and leaves the test without throwing the type caught below.
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), "");
        // The rejected count itself travels as the result code, so a handler must not take it for
        // a DirectDraw error.
        EXPECT_EQ(e.GetResult(), 8);
    }
}

TEST_F(DirectDrawSurfaceTest, PalettedSurfaceCarriesAPaletteThatUploadsAtUnlock) {
    CDirectDrawSurface surface;
    surface.Initialize(16, 16, CPixelFormat().SetFromCode(132), 0);
    ASSERT_NE(surface.palette.palette, nullptr);
    EXPECT_EQ(surface.surface->Palette(), surface.palette.palette);
    EXPECT_EQ(surface.palette.width, 256);
    // Palette data can be written straight after creation, without a Lock. Entry 7 starts at byte
    // 28, and the bytes 10 20 30 00 read as a little-endian word give 0x302010.
    std::memcpy(surface.palette.data + 4 * 7, "\x10\x20\x30\x00", 4);
    surface.palette.Unlock();
    EXPECT_EQ(surface.palette.palette->Entries()[7], 0x302010u);
}

// Creating or clearing a surface without DirectDraw does nothing quietly, while locking it or
// creating a palette throws. Callers therefore have to test the surface pointer after Initialize.
TEST_F(DirectDrawSurfaceTest, WithoutDirectDrawStaysEmpty) {
    ReleaseDirectX();
    CDirectDrawSurface surface;
    surface.Initialize(32, 32, R5G6B5(), 0x1);
    EXPECT_EQ(surface.surface, nullptr);
    EXPECT_EQ(surface.pitch, 0);
    EXPECT_EQ(ClearDirectDrawSurface(surface, ColourARGB(1, 2, 3, 4)), 0);
    EXPECT_THROW(surface.Lock(kSurfaceLockWrite, 0), Zarnex::CDirectDrawException);
    CDirectDrawPalette palette;
    EXPECT_THROW(palette.Initialize(16), Zarnex::CDirectDrawException);
    EXPECT_EQ(palette.palette, nullptr);
}

TEST_F(DirectDrawSurfaceTest, LevelPastTheChainLocksTheLastLevel) {
    CDirectDrawSurface texture;
    texture.Initialize(8, 8, R5G6B5(), 0x100001);
    ASSERT_EQ(texture.levelCount, 4u);
    texture.Lock(kSurfaceLockRead, 9);
    // 8x8 has levels 0 to 3, so a request for 9 is cut to 3, which is 1x1.
    EXPECT_EQ(texture.width, 1);
    EXPECT_EQ(texture.height, 1);
    texture.flags &= kSurfaceUnlockMask;
    texture.Unlock();
    EXPECT_EQ(texture.width, 8);
}

TEST_F(DirectDrawSurfaceTest, WrappedSurfaceIsNeverReleased) {
    host::DDSURFACEDESC2 desc;
    // No pixel format is given, so the one expected below is the host's choice.
    desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT;
    desc.width = 20;
    desc.height = 10;
    desc.caps = host::DDSCAPS_OFFSCREENPLAIN;
    host::DisplayDeviceSettings().pitchPadding = 8;
    host::DDSurfaceObject *existing = nullptr;
    ASSERT_EQ(DirectDraw->CreateSurface(desc, &existing), host::DD_OK);
    {
        CDirectDrawSurface wrapper;
        wrapper.Initialize(existing);
        EXPECT_EQ(wrapper.width, 20);
        EXPECT_EQ(wrapper.pitch, 28);
        EXPECT_EQ(wrapper.flags, 0u);
        EXPECT_EQ(wrapper.format, R5G6B5());
        // Left locked on purpose: the wrapper's destructor must unlock a surface it does not own,
        // yet keep from releasing it.
        wrapper.Lock(kSurfaceLockWrite, 0);
    }
    EXPECT_EQ(CountCalls("Release surface"), 0);
    EXPECT_FALSE(existing->IsLocked());
    // The reference still belongs to the test, which gives it back itself.
    existing->Release();
}

TEST_F(DirectDrawSurfaceTest, LostSurfaceThrowsItsNameOnceAndLocksAfter) {
    CDirectDrawSurface surface;
    surface.Initialize(8, 8, R5G6B5(), 0);
    // Set after Initialize so that the single loss meets the Lock under test and not a call made
    // during creation.
    host::DisplayDeviceSettings().surfaceLostOnce = true;
    try {
        surface.Lock(kSurfaceLockWrite, 0);
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n");
    }
    surface.flags &= kSurfaceUnlockMask;
    // The same wrapper can be locked again after the failure, with no new Initialize.
    surface.Lock(kSurfaceLockWrite, 0);
    EXPECT_NE(surface.data, nullptr);
}

TEST_F(DirectDrawSurfaceTest, DeviceContextDrawsIntoTheTopLevelOnce) {
    CDirectDrawSurface surface;
    surface.Initialize(8, 8, R5G6B5(), 0);
    GdiDC *dc = surface.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->width, 8);
    // The context points at the surface memory itself, so drawing needs no copy back.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(dc->pixels), surface.surface->Pixels());
    try {
        surface.GetDC();
        FAIL() << "no throw";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_DCALREADYCREATED) : CDirectDrawSurface::GetDC\n");
    }
    // The refused second request leaves the first context valid, and it can still be released.
    EXPECT_EQ(surface.ReleaseDC(dc), 0);
    EXPECT_THROW(surface.ReleaseDC(nullptr), Zarnex::CDirectDrawException);
}

TEST_F(DirectDrawSurfaceTest, ResetReleasesALockedOwnedSurface) {
    CDirectDrawSurface surface;
    surface.Initialize(8, 8, R5G6B5(), 0x1);
    surface.Lock(kSurfaceLockWrite, 0);
    // Reset ends the pending lock itself, so the caller need not unlock first.
    surface.Reset();
    EXPECT_EQ(CountCalls("Unlock"), 2); // the creation's probe, then the reset
    EXPECT_EQ(CountCalls("Release surface"), 1);
    EXPECT_EQ(surface.surface, nullptr);
    EXPECT_EQ(surface.flags, 0u);
}

} // namespace
