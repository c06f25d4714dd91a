/*
 * Exercises the scene object on small in-memory surfaces: how it stores and forwards viewports,
 * how plaques darken rectangles, and when a software frame is drawn. The drawing tests start from
 * an all-white 16-bit surface, run one pass and compare pixels with a computed half-white. A lock
 * counter on the surface shows whether a pass touched it at all. Tests that call Render change the
 * global Software3D and must put the old value back, since later tests share it.
 */
#include "scene3d/scene3d.h"

#include "geometry/camera.h"
#include "geometry/quaternion.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "platform/display_format.h"
#include "warp/warp_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 16-bit surface in the display's format that counts its locks.
class CountingSurface : public CMipSurface {
public:
    using CMipSurface::Lock;
    void Lock(uint32_t level) override {
        ++locks;
        CMipSurface::Lock(level);
    }
    int locks = 0;
};

std::unique_ptr<CountingSurface> WhiteSurface(int32_t width, int32_t height) {
    auto surface = std::make_unique<CountingSurface>();
    surface->Create(width, height, ScreenFormat);
    for (int32_t y = 0; y < height; ++y) {
        // Writing through Row without a Lock call keeps the counter at 0, which the tests
        // expecting no locks depend on.
        auto *row = reinterpret_cast<uint16_t *>(surface->Row(y));
        for (int32_t x = 0; x < width; ++x)
            row[x] = 0xFFFF;
    }
    return surface;
}

uint16_t PixelAt(const CSurfaceDesc &surface, int32_t x, int32_t y) {
    return reinterpret_cast<const uint16_t *>(surface.Row(y))[x];
}

// One 50% step toward black of a white 16-bit pixel in the display's format.
uint16_t HalfWhite() {
    // The mask drops each channel's lowest bit so the shift cannot push it into the channel below.
    // With a 5-6-5 mask of 0xF7DE, 0xFFFF becomes 0xF7DE and then 0x7BEF.
    return static_cast<uint16_t>((0xFFFF & ScreenBlendMask16()) >> 1);
}

CWarpView MakeWarpView() {
    CIntRect rect(0, 0, 799, 599);
    return CWarpView("Warps\\", CPixelFormat(), 1, 0, &rect, 512, 512);
}

TEST(Scene3D, ViewportIsStoredAsInclusiveEdgesAndReadBackAsGiven) {
    CScene3D scene(nullptr, nullptr, 0);
    scene.SetViewport(10, 20, 300, 200);
    // Right is 10 + 300 - 1 = 309 and bottom is 20 + 200 - 1 = 219; GetViewport has to add the one
    // back.
    EXPECT_EQ(scene.viewport, CIntRect(10, 20, 309, 219));
    int32_t x = 0, y = 0, w = 0, h = 0;
    scene.GetViewport(x, y, w, h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
}

TEST(Scene3D, ViewportGoesToTheLinkedWarpView) {
    CScene3D scene(nullptr, nullptr, 0);
    CIntRect rect(0, 0, 799, 599);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, &rect, 512, 512);
    scene.SetViewport(5, 6, 100, 50);
    EXPECT_EQ(view.viewport, rect); // not linked yet
    scene.SetWarpView(&view);
    // Set again after linking, so the test does not depend on whether linking alone passes the
    // viewport on.
    scene.SetViewport(5, 6, 100, 50);
    EXPECT_EQ(view.viewport, CIntRect(5, 6, 104, 55));
}

TEST(Scene3D, ProjectionAreaIsReturnedUnchanged) {
    CScene3D scene(nullptr, nullptr, 0);
    // The negative origin and zero height show that this area is neither clamped nor turned into
    // inclusive edges.
    scene.SetProjectionArea(-4, 7, 640, 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    scene.GetProjectionArea(x, y, w, h);
    EXPECT_EQ(x, -4);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 0);
}

TEST(Scene3D, PlaqueLevelAboveTheByteRangeIsKeptAs255) {
    EXPECT_EQ(CScenePlaque(1, 128, 0, 0, 1, 1).key, 128);
    // Plain truncation to a byte would give 300 - 256 = 44, a much darker plaque.
    EXPECT_EQ(CScenePlaque(1, 300, 0, 0, 1, 1).key, 255);
}

TEST(Scene3D, PlaquesDarkenTheirInclusiveRectangleOnly) {
    CScene3D scene(nullptr, nullptr, 0);
    // The level is followed by left, top, right and bottom, so columns 2 to 4 and rows 1 to 3
    // darken, nine pixels in all.
    scene.plaques.Insert(new CScenePlaque(7, 128, 2, 1, 4, 3));
    auto surface = WhiteSurface(8, 6);
    scene.DrawPlaquesSoftware(*surface);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(PixelAt(*surface, x, y), inside ? HalfWhite() : 0xFFFF) << x << "," << y;
        }
    EXPECT_FALSE(surface->IsLocked());
}

TEST(Scene3D, OverlappingPlaquesDarkenTwiceAndRectanglesLeavingTheSurfaceAreCut) {
    CScene3D scene(nullptr, nullptr, 0);
    scene.plaques.Insert(new CScenePlaque(1, 128, 0, 0, 3, 0));
    // Only columns 3 to 5 of row 0 are on the 6 x 2 surface. Column 3 also belongs to the first
    // plaque, so it is halved twice.
    scene.plaques.Insert(new CScenePlaque(2, 128, 3, -5, 20, 0));
    auto surface = WhiteSurface(6, 2);
    scene.DrawPlaquesSoftware(*surface);
    EXPECT_EQ(PixelAt(*surface, 0, 0), HalfWhite());
    EXPECT_EQ(PixelAt(*surface, 3, 0), static_cast<uint16_t>((HalfWhite() & ScreenBlendMask16()) >> 1));
    EXPECT_EQ(PixelAt(*surface, 5, 0), HalfWhite());
    EXPECT_EQ(PixelAt(*surface, 5, 1), 0xFFFF);
}

TEST(Scene3D, AnEmptyPlaqueListLocksNothing) {
    CScene3D scene(nullptr, nullptr, 0);
    auto surface = WhiteSurface(4, 4);
    scene.DrawPlaquesSoftware(*surface);
    EXPECT_EQ(surface->locks, 0);
}

TEST(Scene3D, NoFrameIsDrawnWithoutAWarpView) {
    CScene3D scene(nullptr, nullptr, 0);
    scene.plaques.Insert(new CScenePlaque(1, 128, 0, 0, 3, 3));
    auto surface = WhiteSurface(4, 4);
    const uint8_t saved = Software3D;
    Software3D = 1;
    // The null camera is acceptable because the missing warp view must end the call before the
    // camera is used. The plaque is there so that a frame going ahead would leave a mark.
    scene.Render(nullptr, surface.get(), nullptr, 0);
    scene.RenderSoftware(nullptr, surface.get(), nullptr, 0);
    Software3D = saved;
    EXPECT_EQ(surface->locks, 0);
    EXPECT_EQ(PixelAt(*surface, 1, 1), 0xFFFF);
}

TEST(Scene3D, SoftwareFramesDarkenThePlaquesOnce) {
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view = MakeWarpView();
    scene.SetWarpView(&view);
    scene.plaques.Insert(new CScenePlaque(1, 128, 0, 0, 0, 0));
    auto surface = WhiteSurface(2, 1);
    GCamera camera("C1", Vec3(0.0f, 0.0f, 0.0f), Quaternion(), 0);
    const uint8_t saved = Software3D;
    Software3D = 1;
    scene.Render(&camera, surface.get(), nullptr, 0);
    Software3D = saved;
    // A second darkening, in Render as well as in the software frame, would leave a quarter-white
    // pixel here.
    EXPECT_EQ(PixelAt(*surface, 0, 0), HalfWhite());

    // A fresh surface is needed, since drawing over the first one would halve an already dark
    // pixel.
    auto other = WhiteSurface(2, 1);
    scene.RenderSoftware(&camera, other.get(), nullptr, 0);
    EXPECT_EQ(PixelAt(*other, 0, 0), HalfWhite());
    EXPECT_EQ(PixelAt(*other, 1, 0), 0xFFFF);
}

} // namespace
