// The scene's frame on an opened display: the warp background drawn through the view's own picture
// without a 3D device, the viewport given to the view, the shadow surfaces by mode, and the
// plaques through the host's reference 3D device.
#include "entities/entite.h"
#include "entities/objman.h"
#include "geometry/camera.h"
#include "geometry/quaternion.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_fixture.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/scene3d.h"
#include "support/test_support.h"
#include "tools/entity_cfg_writer.h"
#include "tools/warp_writer.h"
#include "warp/warp_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kSentinel = 0x1234;

class SceneRenderTest : public dxtest::DisplayDeviceTest {
protected:
    void Open(int32_t type) {
        savedSoftware3D_ = Software3D;
        savedSoftwareWarp_ = SoftwareWarp;
        ASSERT_TRUE(EnumDisplayDrivers());
        ASSERT_TRUE(OpenDisplayMode("display", 800, 600, false, "test", 1, type));
        opened_ = true;
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "Hall01", 0.0f, 0.0f, 0.0f, error)) << error;
    }
    void TearDown() override {
        if (opened_) {
            dxtest::CloseDisplayWindow();
            DisplayDrivers.Clear();
            ClearDisplayOpenFlag();
            Software3D = savedSoftware3D_;
            SoftwareWarp = savedSoftwareWarp_;
        }
        DisplayDeviceTest::TearDown();
    }
    std::unique_ptr<CMipSurface> Target() {
        auto surface = std::make_unique<CMipSurface>();
        surface->Create(800, 600, ScreenFormat);
        for (int32_t y = 0; y < 600; ++y) {
            auto *row = reinterpret_cast<uint16_t *>(surface->Row(y));
            for (int32_t x = 0; x < 800; ++x)
                row[x] = kSentinel;
        }
        return surface;
    }
    static uint16_t PixelAt(const CSurfaceDesc &surface, int32_t x, int32_t y) {
        return reinterpret_cast<const uint16_t *>(surface.Row(y))[x];
    }
    long Count(const char *kind) const {
        long n = 0;
        for (const host::Device3DCall &call : D3DDevice->Calls())
            n += call.kind == kind;
        return n;
    }

    test_support::DataRootFolder root_{"tbo_scenerender"};
    GCamera camera_{"C1", Vec3(0.0f, 0.0f, 0.0f), Quaternion(), 0};
    bool opened_ = false;
    uint8_t savedSoftware3D_ = 1;
    uint8_t savedSoftwareWarp_ = 1;
};

// Without a 3D device the background goes into the view's own picture; a viewport smaller than
// the screen reaches the target through its own rectangle only, a full one converts all of it.
TEST_F(SceneRenderTest, TheViewsPictureReachesTheTargetThroughTheViewportOnly) {
    Open(kDisplayTypePlain);
    ASSERT_EQ(D3DDevice, nullptr);
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    ASSERT_NE(view.ownPicture.surface, nullptr);
    scene.SetWarpView(&view);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_.view));

    auto target = Target();
    scene.SetViewport(100, 50, 200, 100);
    scene.Render(&camera_, target.get(), nullptr, 0);
    // The first colour draw after the selection only refreshed the faces; the frame drew again.
    EXPECT_EQ(view.dirty, 0);
    struct Probe {
        int32_t x, y;
        bool inside;
    };
    for (const Probe &p : std::vector<Probe>{{100, 50, true}, {299, 149, true}, {200, 100, true},
                                             {99, 50, false}, {300, 149, false}, {100, 49, false},
                                             {299, 150, false}, {0, 0, false}, {799, 599, false}})
        EXPECT_EQ(PixelAt(*target, p.x, p.y) != kSentinel, p.inside) << p.x << "," << p.y;

    scene.SetViewport(0, 0, 800, 600);
    scene.Render(&camera_, target.get(), nullptr, 0);
    long unchanged = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            unchanged += PixelAt(*target, x, y) == kSentinel;
    EXPECT_EQ(unchanged, 0);
    // Looking along +z the centre is the front face's colour, as the view drew it.
    CSurfaceLockScope lock(view.ownPicture, kSurfaceLockRead);
    EXPECT_EQ(PixelAt(*target, 400, 300), PixelAt(view.ownPicture, 400, 300));
}

// The depth mask is marked in screen coordinates, so it follows the viewport's far corner; the
// view's rasteriser clips to the viewport.
TEST_F(SceneRenderTest, TheViewportGoesToTheViewItsMaskAndItsRasteriser) {
    Open(kDisplayTypePlain);
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    scene.SetWarpView(&view);
    scene.SetViewport(40, 30, 320, 200);
    EXPECT_EQ(view.viewport, CIntRect(40, 30, 359, 229));
    EXPECT_EQ(view.depthMask.rows.size(), 230u);
    EXPECT_EQ(view.depthMask.lastColumn, 359);
    view.depthMask.AddRect(CIntRect(300, 200, 359, 229));
    EXPECT_NE(view.depthMask.rows[229], 0u);
}

TEST_F(SceneRenderTest, OnlyProjectedShadowsMakeTheShadowDepthSurface) {
    Open(kDisplayTypePlain);
    for (int32_t mode : {0, int32_t(SHADOW_BLOB), 3}) {
        CScene3D scene(nullptr, nullptr, mode);
        CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
        scene.SetWarpView(&view);
        EXPECT_EQ(scene.shadowDepth.width, 0) << mode;
        EXPECT_EQ(scene.shadowTexture.surface, nullptr) << mode;
        EXPECT_TRUE(view.surfaceMask.rows.empty()) << mode;
    }
    CScene3D scene(nullptr, nullptr, SHADOW_PROJECTED);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    scene.SetWarpView(&view);
    EXPECT_EQ(scene.shadowDepth.width, 256);
    EXPECT_EQ(scene.shadowDepth.height, 256);
    EXPECT_EQ(scene.shadowDepth.format.GetCode(), 168u);
    EXPECT_EQ(view.surfaceMask.rows.size(), 256u);
}

// The frame that finds the faces just restored paints the fixed decor objects into them (when
// the module has any) and still shows the background: the view is asked again once they are in.
TEST_F(SceneRenderTest, TheFrameThatRestoresTheFacesStillShowsTheBackground) {
    Open(kDisplayTypePlain);
    std::string error;
    ASSERT_TRUE(tools::WriteEntityCfg(root_.Path() + "/Objets/Entite.cfg", tools::EntityCfg(), error)) << error;
    ASSERT_TRUE(tools::WriteAutoEvents(root_.Path() + "/Objets/events.txt", {"marcher"}, error)) << error;
    for (bool decor : {false, true}) {
        ObjMan objects("Objets\\", nullptr, "events.txt");
        if (decor) {
            auto *crate = new Entite(nullptr, "Crate", 7, nullptr, nullptr, -1, 0, 100, 0.0f, 0.0f, 0.0f, -1, 0);
            crate->Valid = 1;
            crate->Visible = 1;
            objects.lists[kListFixedDecorObjects].Insert(crate);
        }
        CScene3D scene(&objects, nullptr, 0);
        CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
        scene.SetWarpView(&view);
        ASSERT_TRUE(view.SelectWarp("Hall01", camera_.view));
        auto target = Target();
        scene.Render(&camera_, target.get(), nullptr, 0);
        EXPECT_EQ(view.dirty, 0) << decor;
        EXPECT_NE(PixelAt(*target, 400, 300), kSentinel) << decor;
        for (int face = 0; face < 6; ++face) {
            EXPECT_FALSE(view.faceTexturePointers[face]->IsLocked()) << decor << " face " << face;
            EXPECT_FALSE(view.depthCopies[face].IsLocked()) << decor << " face " << face;
        }
    }
}

class ScenePlaqueDeviceTest : public SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        Open(kDisplayType3D);
        ASSERT_NE(D3DDevice, nullptr);
        ASSERT_EQ(Software3D, 0);
    }
    const host::Device3DCall *LastDraw() const {
        const host::Device3DCall *last = nullptr;
        for (const host::Device3DCall &call : D3DDevice->Calls())
            if (call.kind == "DrawPrimitive")
                last = &call;
        return last;
    }
};

// Every plaque is drawn in its own level, the first one too (not in the level bound before).
TEST_F(ScenePlaqueDeviceTest, EachPlaqueIsDrawnInItsOwnLevel) {
    CScene3D scene(nullptr, nullptr, 0);
    ASSERT_NE(scene.renderState, nullptr);
    scene.plaques.Insert(new CScenePlaque(1, 255, 10, 20, 30, 40));
    scene.plaques.Insert(new CScenePlaque(2, 0, 50, 60, 70, 80));
    scene.plaques.Insert(new CScenePlaque(3, 300, 0, 0, 5, 5));
    scene.DrawPlaquesDirect3D();
    const host::Device3DCall *draw = LastDraw();
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->vertices.size(), 18u);
    const uint32_t alphas[3] = {0xFF000000u, 0x00000000u, 0xFF000000u};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(draw->vertices[i].diffuse, alphas[i / 6] | 0x00808080u) << i;
    // The first fan: (x1, y1), (x1, y2), (x2, y2), then (x1, y1), (x2, y2), (x2, y1).
    const host::TLVertex &a = draw->vertices[0];
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    EXPECT_FLOAT_EQ(a.y, 20.0f);
    EXPECT_FLOAT_EQ(a.tu0, 0.0f);
    EXPECT_FLOAT_EQ(a.tv0, 0.0f);
    EXPECT_NEAR(a.z, 0.00001f, 1e-6f);
    EXPECT_FLOAT_EQ(a.rhw, 0.99999f);
    const host::TLVertex &f = draw->vertices[5];
    EXPECT_FLOAT_EQ(f.x, 30.0f);
    EXPECT_FLOAT_EQ(f.y, 20.0f);
    EXPECT_FLOAT_EQ(f.tu0, 1.0f);
    EXPECT_FLOAT_EQ(f.tv0, 0.0f);
    EXPECT_EQ(D3DDevice->Calls().back().kind, "EndScene");
    EXPECT_EQ(scene.renderState->modulateByVertexColour, 1);
    EXPECT_EQ(scene.renderState->depthTestWanted, 0);
}

TEST_F(ScenePlaqueDeviceTest, AnEmptyPlaqueListStillBeginsAndEndsAScene) {
    CScene3D scene(nullptr, nullptr, 0);
    const long draws = Count("DrawPrimitive");
    const long begins = Count("BeginScene");
    scene.DrawPlaquesDirect3D();
    EXPECT_EQ(Count("DrawPrimitive"), draws);
    EXPECT_EQ(Count("BeginScene"), begins + 1);
    EXPECT_EQ(D3DDevice->Calls().back().kind, "EndScene");
}

// Through the device: the first frame after a switch refreshes the faces, then draws the
// background in the same frame (looking along +z every face but the back one, one call each).
TEST_F(ScenePlaqueDeviceTest, TheRestoringFrameDrawsTheBackgroundOnceThroughTheDevice) {
    ASSERT_EQ(SoftwareWarp, 0);
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    ASSERT_FALSE(view.Software());
    scene.SetWarpView(&view);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_.view));
    for (int frame = 0; frame < 2; ++frame) {
        const long draws = Count("DrawPrimitive");
        scene.Render(&camera_, nullptr, nullptr, 0);
        EXPECT_EQ(Count("DrawPrimitive"), draws + 5) << frame;
        EXPECT_EQ(view.dirty, 0);
    }
}

// With the 3D device the viewport also becomes the device's.
TEST_F(ScenePlaqueDeviceTest, TheViewportBecomesTheDevicesToo) {
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    scene.SetWarpView(&view);
    const long before = Count("SetViewport2");
    scene.SetViewport(8, 6, 400, 300);
    ASSERT_EQ(Count("SetViewport2"), before + 1);
    const host::Device3DCall *set = nullptr;
    for (const host::Device3DCall &call : D3DDevice->Calls())
        if (call.kind == "SetViewport2")
            set = &call;
    EXPECT_EQ(set->a, 400u);
    EXPECT_EQ(set->b, 300u);
}

} // namespace
