// Fixed decor baked into the warp: it must land in the faces the view draws from, which the view
// filled when it answered "refreshed", so that the frame that restored them already shows it.
#include "entities/entite.h"
#include "geometry/mesh_object.h"
#include "geometry/camera.h"
#include "geometry/quaternion.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_fixture.h"
#include "pipeline_test_mesh.h"
#include "scene3d/scene3d.h"
#include "scene3d/z_pyramid.h"
#include "support/test_support.h"
#include "tools/warp_writer.h"
#include "warp/warp_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Marks face pixels nobody has drawn on; the test reads any other value as the crate's.
constexpr uint16_t kSentinel = 0x1234;

// Opens a real 800 x 600 display, writes a flat warp to a temporary data folder and builds a crate
// by hand, so that a bake runs against a loaded view.
class SceneBakeTest : public dxtest::DisplayDeviceTest {
protected:
    void SetUp() override {
        DisplayDeviceTest::SetUp();
        // Saved before the first assertion, because a failed assertion leaves SetUp at once while
        // TearDown still runs.
        savedSoftware3D_ = Software3D;
        savedSoftwareWarp_ = SoftwareWarp;
        ASSERT_TRUE(EnumDisplayDrivers());
        ASSERT_TRUE(OpenDisplayMode("display", 800, 600, false, "test", 1, kDisplayTypePlain));
        opened_ = true;
        std::string error;
        ASSERT_TRUE(tools::WriteFlatWarp(root_.Path() + "/Warps", "Hall01", 0.0f, 0.0f, 0.0f, error)) << error;
    }
    void TearDown() override {
        // The display is closed only if SetUp got as far as opening it.
        if (opened_) {
            dxtest::CloseDisplayWindow();
            DisplayDrivers.Clear();
            ClearDisplayOpenFlag();
            Software3D = savedSoftware3D_;
            SoftwareWarp = savedSoftwareWarp_;
        }
        DisplayDeviceTest::TearDown();
    }

    // A crate: one node holding a 2 x 2 quad at z 10, in front of face 0, which looks along +z.
    std::unique_ptr<Entite> MakeCrate() {
        std::vector<Vec3> p{Vec3(-1, -1, 10), Vec3(1, -1, 10), Vec3(1, 1, 10), Vec3(-1, 1, 10)};
        std::vector<std::array<uint16_t, 3>> faces{pipeline_test::FacingOrigin(p, {0, 1, 2}),
                                                    pipeline_test::FacingOrigin(p, {0, 2, 3})};
        // Assigns the geometry base alone, so the mesh's own members, such as its material list,
        // are filled in separately below.
        static_cast<CMeshGeometry &>(mesh_) = pipeline_test::MakeMesh(p, faces);
        material_.name = "m";
        material_.colourA = ColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        material_.colourB = ColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        // The crate ends up pointing at the fixture's mesh, material and model, so it must be
        // destroyed before the fixture is; the test keeps it in a local for that reason.
        mesh_.materials = {&material_};
        auto crate = std::make_unique<Entite>(nullptr, "crate", 7, &model_, nullptr, -1, 0, 100, 0.0f, 0.0f, 0.0f,
                                              -1, 0);
        CNamedFrame &node = crate->meshFrames.frames.emplace_back();
        node.name = "quad";
        node.mesh = &mesh_;
        // The vertices already carry z 10, so the node sits at the world origin; placing it at z
        // 10 too would put the quad at 20.
        node.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f));
        crate->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 10.0f));
        CBoundingBox &box = crate->boundingBox;
        box.axes[0] = Vec3(1, 0, 0);
        box.axes[1] = Vec3(0, 1, 0);
        box.axes[2] = Vec3(0, 0, 1);
        box.extents[0] = box.extents[1] = 1.0f;
        box.extents[2] = 0.1f;
        // The radius has to enclose the box: its half diagonal is the root of 1 + 1 + 0.01, about
        // 1.42, which 1.5 covers.
        box.radius = 1.5f;
        crate->boundingBoxValid = 1;
        return crate;
    }

    test_support::DataRootFolder root_{"tbo_scenebake"};
    GCamera camera_{"C1", Vec3(0.0f, 0.0f, 0.0f), Quaternion(), 0};
    CStaticMeshObject model_{"crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0};
    CModelMesh mesh_;
    CModelMaterial material_;
    bool opened_ = false;
    uint8_t savedSoftware3D_ = 1;
    uint8_t savedSoftwareWarp_ = 1;
};

TEST_F(SceneBakeTest, TheObjectLandsInTheFacesTheViewDrawsFrom) {
    CScene3D scene(nullptr, nullptr, 0);
    CWarpView view("Warps\\", scene.depthFormat, 1, 0, nullptr, 512, 512);
    scene.SetWarpView(&view);
    ASSERT_TRUE(view.SelectWarp("Hall01", camera_.view));
    // The first colour draw after the selection only fills the view's faces from the warp.
    ASSERT_TRUE(view.DrawSoftware(camera_.view, nullptr));
    // The faces must be filled before the test overwrites them, or a later fill could replace the
    // sentinel and the baked crate.
    ASSERT_EQ(view.dirty, 0);

    // A far background everywhere, and a face picture the crate can only change by being drawn.
    for (CZPyramid &pyramid : view.surfaces.pyramids) {
        std::fill_n(pyramid.Level0(), 128 * 128, static_cast<uint16_t>(1));
        // The coarser levels are derived from level 0, so they are rebuilt after it is
        // overwritten; otherwise they would still describe the warp's own depths.
        pyramid.BuildMMX();
    }
    view.LockFaces();
    for (int face = 0; face < 6; ++face) {
        // Reached through the view's own pointers, so the test marks and later inspects the very
        // faces used for drawing, not some other copy.
        CSurfaceDesc &colour = *view.faceTexturePointers[face];
        for (int32_t y = 0; y < colour.height; ++y) {
            auto *row = reinterpret_cast<uint16_t *>(colour.Row(y));
            std::fill_n(row, colour.width, kSentinel);
        }
        // Each face has its own depth copy, cleared along with the colour so that no old depth can
        // hide the crate. The byte count follows the format: 256 pixels of 16 bits take 512 bytes.
        CSurfaceDesc &depth = view.depthCopies[face];
        for (int32_t y = 0; y < depth.height; ++y)
            std::memset(depth.Row(y), 0, static_cast<size_t>(depth.width) * (depth.format.bitCount / 8));
    }
    auto crate = MakeCrate();
    // Baked while the faces are still locked from the fills above; they are unlocked only once the
    // crate is in.
    scene.BakeDecorObject(crate.get());
    view.UnlockFaces();

    const CSurfaceDesc &front = *view.faceTexturePointers[0];
    // The crate is centred on the +z axis, so it covers the middle of face 0. Its half width of 1
    // at distance 10 is a slope of 0.1, which on a 90-degree face reaches a tenth of the way to
    // the edge, far from the corner read next.
    const uint16_t centre = reinterpret_cast<const uint16_t *>(front.Row(front.height / 2))[front.width / 2];
    EXPECT_NE(centre, kSentinel) << "the crate is in the face the view draws from";
    const uint16_t corner = reinterpret_cast<const uint16_t *>(front.Row(2))[2];
    EXPECT_EQ(corner, kSentinel) << "and only where it stands";
    const CSurfaceDesc &back = *view.faceTexturePointers[1];
    // Face 1 must keep its sentinel, which catches a bake that writes the crate into the wrong
    // face.
    EXPECT_EQ(reinterpret_cast<const uint16_t *>(back.Row(back.height / 2))[back.width / 2], kSentinel);
}

} // namespace
