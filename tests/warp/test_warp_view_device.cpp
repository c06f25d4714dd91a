// The warp view on a display opened with the host's 3D device: face textures are device textures
// and the background is drawn as triangle lists through the device into the back buffer.
#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_fixture.h"
#include "support/test_support.h"
#include "tools/warp_writer.h"
#include "warp/warp.h"
#include "warp/warp_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class WarpViewDeviceTest : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        savedSoftware3D_ = Software3D;
        savedSoftwareWarp_ = SoftwareWarp;
        Software3D = 0;
        SoftwareWarp = 0;
        ASSERT_TRUE(EnumDisplayDrivers());
        ASSERT_TRUE(OpenDisplayMode("display", 800, 600, false, "test", 1, 0));
        ASSERT_NE(D3DDevice, nullptr);
        ASSERT_EQ(SoftwareWarp, 0);
        camera_.SetCentre(400.0f, 300.0f);
        camera_.SetViewportRect(0, 599, 799, 0);
        camera_.SetFieldOfView(76.0f * 3.14159265f / 180.0f, 800, 600, 800, 600);
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "Hall01", 1.0f, 2.0f, 3.0f, error))
            << error;
    }
    void TearDown() override {
        dxtest::CloseDisplayWindow();
        DisplayDrivers.Clear();
        ClearDisplayOpenFlag();
        DisplayDeviceTest::TearDown();
        Software3D = savedSoftware3D_;
        SoftwareWarp = savedSoftwareWarp_;
    }
    long Count(const char *kind) const {
        long n = 0;
        for (const host::Device3DCall &call : D3DDevice->Calls())
            n += call.kind == kind;
        return n;
    }

    uint8_t savedSoftware3D_ = 1;
    uint8_t savedSoftwareWarp_ = 1;
    test_support::DataRootFolder root_{"tbo_warpviewdevice"};
    CCameraView camera_;
};

TEST_F(WarpViewDeviceTest, TheBackgroundIsDrawnThroughTheDeviceAfterTheRefresh) {
    CPixelFormat z32;
    z32.SetFromCode(168);
    CWarpView view("Warps\\", z32, 1, 0, nullptr, 512, 512);
    ASSERT_FALSE(view.Software());
    EXPECT_EQ(view.viewport, CIntRect(0, 0, 799, 599));
    EXPECT_EQ(view.ownPicture.surface, nullptr) << "made in software mode only";
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_));

    const long before = Count("DrawPrimitive");
    EXPECT_TRUE(view.Draw(camera_, nullptr));
    EXPECT_EQ(Count("DrawPrimitive"), before);
    EXPECT_FALSE(view.Draw(camera_, nullptr));
    // Along +z every face but the back one is drawn, each in one call.
    EXPECT_EQ(Count("DrawPrimitive"), before + 5);
    const auto &calls = D3DDevice->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().kind, "EndScene");

    // The centre of the picture is the front face's colour.
    const uint16_t *back = DisplayWindow.GetBackBuffer();
    uint16_t front;
    std::memcpy(&front, view.surfaces.faces[0].Row(256) + 512, 2);
    EXPECT_EQ(back[300 * 800 + 400], front);
}

TEST_F(WarpViewDeviceTest, TheDepthGoesIntoTheGivenSurfaceUnderTheMask) {
    CPixelFormat z32;
    z32.SetFromCode(168);
    CWarpView view("Warps\\", z32, 1, 0, nullptr, 512, 512);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_));
    CMipSurface z;
    z.Create(800, 600, z32);
    view.depthMask.AddRect(CIntRect(0, 0, 799, 599));
    view.DrawDepth(camera_, &z);
    EXPECT_EQ(view.dirty, 0);
    uint32_t centre;
    std::memcpy(&centre, z.Row(300) + 400 * 4, 4);
    EXPECT_NE(centre, 0u);
}

TEST_F(WarpViewDeviceTest, EachFaceIsOneTriangleListOfTheFanWithTheDevicesVertexFormat) {
    CPixelFormat z32;
    z32.SetFromCode(168);
    CWarpView view("Warps\\", z32, 1, 0, nullptr, 512, 512);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_));
    // Along the diagonal three faces keep one near corner (five vertices), three keep three.
    camera_.frame.SetOrientation(CFrame3D::WorldFrame(),
                                 Quaternion::LookRotation(Vec3(1, 1, 1), Vec3(0, -1, 0)));
    EXPECT_TRUE(view.Draw(camera_, nullptr));
    const size_t before = D3DDevice->Calls().size();
    EXPECT_FALSE(view.Draw(camera_, nullptr));
    std::vector<uint64_t> counts;
    const auto &calls = D3DDevice->Calls();
    for (size_t i = before; i < calls.size(); ++i) {
        const host::Device3DCall &call = calls[i];
        if (call.kind != "DrawPrimitive")
            continue;
        EXPECT_EQ(call.a, 4u);      // a triangle list
        EXPECT_EQ(call.b, 0x2C4u);  // position and rhw, diffuse, specular, one texture pair
        EXPECT_EQ(call.flags, 0x18u);
        EXPECT_EQ(call.vertices.size(), call.c);
        counts.push_back(call.c);
    }
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<uint64_t>{3, 3, 3, 9, 9, 9}));
}

} // namespace

namespace {

// Draws one quad through the display's device with a z per corner (top-left, top-right,
// bottom-right, bottom-left), in a flat diffuse colour, depth-tested.
void DeviceQuad(float x0, float y0, float x1, float y1, const float z[4], uint32_t colour) {
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    host::TLVertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = z[i];
        v[i].rhw = 1.0f;
        v[i].diffuse = colour;
    }
    const host::TLVertex list[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
    D3DDevice->DrawPrimitive(host::D3DPT_TRIANGLELIST, host::D3DFVF_TLVERTEX2, list, 6, 0);
}

} // namespace

// The background's depth written into the device's own depth buffer: a quad in front of it draws,
// one behind it does not, and one that crosses it is cut where it does.
TEST_F(WarpViewDeviceTest, TheDevicesQuadsAreHiddenByTheBackgroundDepthWhereTheyLieBehindIt) {
    CPixelFormat z32;
    z32.SetFromCode(168);
    CWarpView view("Warps\\", z32, 1, 0, nullptr, 512, 512);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_));
    ASSERT_NE(ZBufferSurface.surface, nullptr);
    ASSERT_EQ(ZBufferSurface.format.bitCount, 16u);
    view.depthMask.AddRect(CIntRect(0, 0, 799, 599));
    view.DrawDepth(camera_, &ZBufferSurface);
    ZBufferSurface.Lock(kSurfaceLockRead, 0);
    uint16_t background;
    std::memcpy(&background, ZBufferSurface.Row(300) + 400 * 2, 2);
    ZBufferSurface.flags &= kSurfaceUnlockMask;
    ZBufferSurface.Unlock();
    ASSERT_GT(background, 0x0800) << "the flat warp lies well inside the depth range";
    ASSERT_LT(background, 0xFE00);

    D3DDevice->SetRenderState(host::D3DRENDERSTATE_ZENABLE, 1);
    D3DDevice->SetRenderState(host::D3DRENDERSTATE_ZWRITEENABLE, 0);
    D3DDevice->SetRenderState(host::D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    D3DDevice->SetTextureStageState(0, host::D3DTSS_COLOROP, host::D3DTOP_SELECTARG2);
    const float d = static_cast<float>(background) / 65535.0f;
    // A flat warp far off lies close to the far end of the range (A - B / z): a small step either side.
    const float nearer = d - 0.004f, farther = d + 0.004f;
    const float front[4] = {nearer, nearer, nearer, nearer};
    const float behind[4] = {farther, farther, farther, farther};
    // Nearer on its left, farther on its right: the background cuts it at its middle column.
    const float across[4] = {nearer, farther, farther, nearer};
    D3DDevice->BeginScene();
    DeviceQuad(300, 280, 340, 320, front, 0xFF00FF00);
    DeviceQuad(360, 280, 400, 320, behind, 0xFFFF0000);
    DeviceQuad(420, 280, 500, 320, across, 0xFF0000FF);
    D3DDevice->EndScene();

    const uint16_t *back = DisplayWindow.GetBackBuffer();
    const int pitch = DisplayWindow.GetWidth();
    auto at = [&](int x, int y) { return back[y * pitch + x]; };
    const CPixelFormat &screen = BackBufferSurface.format;
    const auto green = static_cast<uint16_t>(screen.greenMask), red = static_cast<uint16_t>(screen.redMask),
               blue = static_cast<uint16_t>(screen.blueMask);
    EXPECT_EQ(at(320, 300), green);
    for (int x = 360; x < 400; ++x)
        ASSERT_NE(at(x, 300), red) << x;
    EXPECT_EQ(at(425, 300), blue);
    EXPECT_EQ(at(455, 300), blue);
    EXPECT_NE(at(465, 300), blue);
    EXPECT_NE(at(495, 300), blue);
    int drawn = 0;
    for (int x = 420; x < 500; ++x)
        drawn += at(x, 300) == blue;
    EXPECT_NEAR(drawn, 40, 2) << "cut along the depth, at the middle";
}
