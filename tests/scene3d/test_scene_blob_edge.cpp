// The demo's blob shadow drawn in software over a plain floor: the translucent blend moves each
// pixel toward the blob's texel by the blob's weight, so the picture must only ever darken the
// floor, edge included.
#include "gfx2d/primitives.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_fixture.h"
#include "scene3d/scene3d.h"
#include "scene3d/scene_shadows.h"
#include "scene3d/texture_lib.h"
#include "support/test_support.h"
#include "tools/demo_textures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The display mode, both surfaces, the projection and the clip rectangle all use this one size, so
// they must change together.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Opens the display and writes the demo's textures to a temporary data folder, from which the test
// loads the blob picture.
class SceneBlobEdge : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        savedSoftware3D_ = Software3D;
        savedSoftwareWarp_ = SoftwareWarp;
        ASSERT_TRUE(EnumDisplayDrivers());
        ASSERT_TRUE(OpenDisplayMode("display", kWidth, kHeight, false, "test", 1, kDisplayTypePlain));
        std::string error;
        ASSERT_TRUE(tools::WriteDemoSceneTextures(root_.Path() + "/Objets", error)) << error;
    }
    void TearDown() override {
        dxtest::CloseDisplayWindow();
        DisplayDrivers.Clear();
        ClearDisplayOpenFlag();
        Software3D = savedSoftware3D_;
        SoftwareWarp = savedSoftwareWarp_;
        DisplayDeviceTest::TearDown();
    }

    // Brings a channel down to a plain number: with a green mask of 0x07E0, 0x7BEF gives 0x03E0
    // and then 31.
    static uint32_t Channel(uint16_t pixel, uint32_t mask) { return (pixel & mask) >> MaskShift(mask); }

    test_support::DataRootFolder root_{"tbo_blobedge"};
    uint8_t savedSoftware3D_ = 1;
    uint8_t savedSoftwareWarp_ = 1;
};

TEST_F(SceneBlobEdge, TheBlobOnlyEverDarkensTheFloor) {
    CScene3D scene(nullptr, nullptr, SHADOW_BLOB);
    CSceneTextureLib("Objets\\").Load("ombre.tga", scene.blobTexture);
    // Without a loaded picture there would be no blob to judge, so the test stops here.
    ASSERT_GT(scene.blobTexture.surface.width, 0);

    // A 100-unit square lying 50 units below a camera that looks along +z, 200 units ahead.
    CCameraView view;
    view.SetFieldOfView(1.0f, kWidth, kHeight, 4, 3);
    view.SetCentre(kWidth / 2.0f, kHeight / 2.0f);
    view.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);
    // Corners are offsets from the blob's position, so with the centre at z 200 the square spans z
    // 150 to 250 and x -50 to 50. Positive y points down, which puts y 50 below the camera.
    const Vec3 square[4] = {{-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, {-50, 0, -50}};

    // A grey floor and one with very unequal channels, so that an error confined to one channel
    // has a chance to show.
    for (const ColourARGB floor : {ColourARGB(120, 120, 120, 255), ColourARGB(40, 90, 200, 255)}) {
        CMipSurface target;
        target.Create(kWidth, kHeight, ScreenFormat);
        CMipSurface depth;
        depth.Create(kWidth, kHeight, scene.depthFormat);
        ClearSurface(target, floor);
        // Read back after the clear rather than computed, so rounding to 16 bits cannot make
        // untouched floor look changed.
        const uint16_t plain = *reinterpret_cast<const uint16_t *>(target.Row(0));

        CObjList blobs;
        blobs.Insert(new CBlobShadow(square, Vec3(0.0f, 50.0f, 200.0f), 1.0f, true));
        {
            // The locks last for this block only and are released before the pixels are examined.
            CSurfaceLockScope targetLock(target, kSurfaceLockRead | kSurfaceLockWrite);
            CSurfaceLockScope depthLock(depth, kSurfaceLockRead | kSurfaceLockWrite);
            scene.rasterizer.SetTarget(&target);
            scene.rasterizer.SetZBuffer(&depth);
            scene.rasterizer.SetClipRect(CIntRect(0, 0, kWidth - 1, kHeight - 1));
            // With the depth test off, the blob's visibility does not hang on the depth buffer,
            // which the test never fills.
            scene.drawOptions.depthTest = 0;
            scene.DrawBlobShadowsSoftware(view, blobs);
        }

        long darker = 0;
        long lighter = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(target.Row(y));
            for (int32_t x = 0; x < kWidth; ++x) {
                if (row[x] == plain)
                    continue;
                bool light = false;
                // Channels are compared one by one because whole pixel values mislead: in 5-6-5,
                // 0x73FF is a smaller number than 0x7BEF, yet its blue is 31 against 15. One
                // brighter channel makes the pixel count as lighter.
                for (uint32_t mask : {ScreenFormat.redMask, ScreenFormat.greenMask, ScreenFormat.blueMask})
                    light |= Channel(row[x], mask) > Channel(plain, mask);
                lighter += light;
                darker += !light;
            }
        }
        // Needed beside the next check, which a pass that drew nothing would also satisfy.
        EXPECT_GT(darker, 1000) << "the blob shows";
        EXPECT_EQ(lighter, 0) << "pixels of the blob lighter than the floor under them";
    }
}

} // namespace
