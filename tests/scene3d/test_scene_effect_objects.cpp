// The object passes over the demo hall's real entity manager: the Hero (an entity) and the glow's
// first part (an effect object) drawn in software and through the host's reference 3D device:
// where their translucent faces go with projected shadows, which of them the lamps light, and
// where the walking Hero's blob lies.
#include "entities/entite.h"
#include "entities/objman.h"
#include "fx/fx_autonome.h"
#include "geometry/quaternion.h"
#include "meshdraw/software/soft_draw_options.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "platform/dx_fixture.h"
#include "raster/coverage_mask.h"
#include "scene3d/scene3d.h"
#include "scene3d/scene_shadows.h"
#include "support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr uint32_t kMeshLit = 0x20;

class SceneEffectObjects : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        dxtest::ForgetDirectX();
        host::ResetDisplayDevice();
        savedSoftware3D_ = Software3D;
        savedSoftwareWarp_ = SoftwareWarp;
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
    }
    void TearDown() override {
        scene_.reset();
        warp_.reset();
        DemoWorldTest::TearDown();
        if (opened_) {
            dxtest::CloseDisplayWindow();
            DisplayDrivers.Clear();
            ClearDisplayOpenFlag();
        }
        Software3D = savedSoftware3D_;
        SoftwareWarp = savedSoftwareWarp_;
        dxtest::ForgetDirectX();
        host::ResetDisplayDevice();
    }

    // The display of that type, the hall with the Hero and the playing glow, and a scene on the
    // world's managers. Both objects stand before a camera at the origin looking along +z.
    void Open(int32_t displayType, int32_t shadowMode) {
        ASSERT_TRUE(EnumDisplayDrivers());
        ASSERT_TRUE(OpenDisplayMode("display", kWidth, kHeight, false, "test", 1, displayType));
        opened_ = true;
        ASSERT_TRUE(world_->LoadLandscape(tools::kDemoLandscape, true));
        int32_t area = -1;
        ASSERT_TRUE(world_->decMan->GetCurrentAreaId(area));
        ASSERT_TRUE(world_->decMan->GetCurrentModuleId(module_));
        ObjMan *objects = world_->objMan;
        ASSERT_TRUE(objects->AddPerso(tools::kDemoHeroId, 1, area, -1));
        hero_ = objects->GetPlayer();
        ASSERT_NE(hero_, nullptr);
        ASSERT_TRUE(objects->LoadFXAtBox(tools::kDemoGlowFxId, 3, area, 0));
        ASSERT_TRUE(objects->StartFX(tools::kDemoGlowFxId));
        glow_ = objects->IterFirstFXObject(module_);
        ASSERT_NE(glow_, nullptr);

        hero_->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 60.0f, 400.0f));
        glow_->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 150.0f));
        // The glow's square faces +z: turned to face the camera.
        glow_->rootFrame->SetOrientation(CFrame3D::WorldFrame(),
                                         Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), 3.14159265f));
        view_.SetFieldOfView(1.0f, kWidth, kHeight, 4, 3);
        view_.SetCentre(kWidth / 2.0f, kHeight / 2.0f);
        view_.SetViewportRect(0, kHeight - 1, kWidth - 1, 0);

        scene_ = std::make_unique<CScene3D>(objects, world_->decMan, shadowMode);
        warp_ = std::make_unique<CWarpView>("Warps\\", scene_->depthFormat, 1, 0, nullptr, 512, 512);
        scene_->SetWarpView(warp_.get());
        scene_->SetViewport(0, 0, kWidth, kHeight);
    }

    // Every material of both objects translucent at half opacity, in a colour of its own.
    void MakeTranslucent() {
        for (Entite *object : {hero_, static_cast<Entite *>(glow_)}) {
            object->VFX = 0;
            CPartMaterialRecord record;
            record.blendWord = MAT_TRANSLUCENT;
            record.colour = ColourRGBA(1.0f, 1.0f, 1.0f, 1.0f);
            record.blendValue = 0.5f;
            object->partMaterials.assign(static_cast<size_t>(std::max(object->model->partCount, 1)), record);
        }
    }

    // Which objects the pass takes: the prepared face masks, set by hand.
    void Show(bool hero, bool glow) {
        hero_->faceMask = hero ? 1u : 0u;
        glow_->faceMask = glow ? 1u : 0u;
    }

    std::unique_ptr<CMipSurface> Surface(const CPixelFormat &format) {
        auto surface = std::make_unique<CMipSurface>();
        // Zero-filled: a black picture, and depths infinitely far.
        surface->Create(kWidth, kHeight, format);
        return surface;
    }

    // One software pass into a black target over an empty depth buffer. With the shadow light in
    // projected mode the shadow texture already holds a shadow over the whole screen, so whatever
    // is down when the shadows are applied is darkened and what comes after is not.
    std::vector<uint16_t> DrawSoftware(bool shadowLight) {
        auto target = Surface(ScreenFormat);
        auto depth = Surface(scene_->depthFormat);
        if (shadowLight) {
            ClearDirectDrawSurface(scene_->shadowTexture, ColourARGB{0, 0, 0, 0});
            warp_->surfaceMask.AddRect(CIntRect(0, 0, 255, 255));
        }
        CObjList blobs;
        scene_->DrawObjectsSoftware(view_, target.get(), depth.get(), module_, shadowLight, blobs);
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < kHeight; ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(target->Row(y));
            pixels.insert(pixels.end(), row, row + kWidth);
        }
        return pixels;
    }

    // The diffuse colours of every vertex the device was given since the mark.
    std::vector<uint32_t> DeviceColoursSince(size_t mark) const {
        std::vector<uint32_t> colours;
        const auto &calls = D3DDevice->Calls();
        for (size_t k = mark; k < calls.size(); ++k)
            if (calls[k].kind == "DrawPrimitive")
                for (const host::TLVertex &v : calls[k].vertices)
                    colours.push_back(v.diffuse);
        return colours;
    }
    std::vector<uint32_t> DrawDevice() {
        const size_t mark = D3DDevice->Calls().size();
        CObjList blobs;
        scene_->DrawObjectsDirect3D(view_, module_, false, blobs);
        return DeviceColoursSince(mark);
    }

    // Every mesh of the object is lit by the pipeline's lights.
    static void MarkLit(Entite *object) {
        for (CNamedFrame &node : object->meshFrames.frames)
            if (node.mesh)
                node.mesh->flags |= kMeshLit;
    }

    std::unique_ptr<CScene3D> scene_;
    std::unique_ptr<CWarpView> warp_;
    Entite *hero_ = nullptr;
    CFXAutonome *glow_ = nullptr;
    int32_t module_ = -1;
    CCameraView view_;
    bool opened_ = false;
    uint8_t savedSoftware3D_ = 1;
    uint8_t savedSoftwareWarp_ = 1;
};

long Drawn(const std::vector<uint16_t> &pixels) {
    long n = 0;
    for (uint16_t p : pixels)
        n += p != 0;
    return n;
}

// With projected shadows the entities' translucent faces are down before the shadows darken the
// picture; the effect objects' come after and keep their own colour.
TEST_F(SceneEffectObjects, EntitiesTranslucentFacesGoBeforeTheShadowsEffectObjectsAfter) {
    ASSERT_NO_FATAL_FAILURE(Open(kDisplayTypePlain, SHADOW_PROJECTED));
    ASSERT_NE(scene_->shadowTexture.surface, nullptr);
    MakeTranslucent();

    Show(true, false);
    const std::vector<uint16_t> heroPlain = DrawSoftware(false);
    const std::vector<uint16_t> heroShadowed = DrawSoftware(true);
    ASSERT_GT(Drawn(heroPlain), 100) << "the Hero is before the camera";
    // Darkened, not lost: halving leaves a pixel black only where it was nearly so.
    long darkened = 0;
    for (size_t k = 0; k < heroPlain.size(); ++k)
        if (heroPlain[k] != 0) {
            EXPECT_LE(heroShadowed[k] & 0x1F, heroPlain[k] & 0x1F) << k;
            darkened += heroShadowed[k] != 0 && heroShadowed[k] != heroPlain[k];
        }
    EXPECT_GE(darkened, Drawn(heroPlain) * 9 / 10) << "the Hero's translucent pixels lie under the shadow";

    Show(false, true);
    const std::vector<uint16_t> glowPlain = DrawSoftware(false);
    const std::vector<uint16_t> glowShadowed = DrawSoftware(true);
    ASSERT_GT(Drawn(glowPlain), 100) << "the glow is before the camera";
    EXPECT_EQ(glowShadowed, glowPlain) << "the glow's translucent faces go down after the shadows";
}

// Through the device an effect object is drawn unlit, the lamps of its module notwithstanding: the
// pipeline prepares no light for it, while the Hero beside it is lit. In software the decor lamps
// light the effect object too. Each clock read moves the test clock on by a second, so the
// lighting time counts the meshes lit.
struct LitCase {
    int32_t displayType;
    bool hero;
    bool glow;
    bool lit;
};

class SceneEffectObjectsLighting : public SceneEffectObjects, public testing::WithParamInterface<LitCase> {};

TEST_P(SceneEffectObjectsLighting, OnlyTheDeviceDrawsEffectObjectsUnlit) {
    const LitCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.displayType, 0));
    ASSERT_EQ(D3DDevice != nullptr, c.displayType == kDisplayType3D);
    ASSERT_NE(world_->decMan->FirstLamp(module_), nullptr) << "the hall has its ceiling lamp";
    MarkLit(glow_);
    // The glow's material has no picture, which the device would skip: translucent, it is drawn.
    MakeTranslucent();
    Show(c.hero, c.glow);
    CGeometryPipeline &pipeline = D3DDevice ? scene_->direct3DPipeline : scene_->softwarePipeline;
    const double before = pipeline.lightingTime;
    host::SetTestClock([this] { return now_ += 1.0; });
    if (D3DDevice)
        EXPECT_FALSE(DrawDevice().empty()) << "drawn through the device";
    else
        EXPECT_GT(Drawn(DrawSoftware(false)), 100);
    host::SetTestClock([this] { return now_; });
    EXPECT_EQ(pipeline.lightingTime > before, c.lit);
}

INSTANTIATE_TEST_SUITE_P(Passes, SceneEffectObjectsLighting,
                         testing::Values(LitCase{kDisplayType3D, false, true, false},
                                         LitCase{kDisplayType3D, true, false, true},
                                         LitCase{kDisplayTypePlain, false, true, true}));

} // namespace

namespace {

// The hall's door wears the crate's model: a prop whose type and definition give no shadow value,
// so its set-up clears its shadow byte and it casts none; the Hero's type casts one.
TEST_F(SceneEffectObjects, TheDoorIsAPropAndCastsNoBlob) {
    ASSERT_NO_FATAL_FAILURE(Open(kDisplayTypePlain, SHADOW_BLOB));
    ASSERT_EQ(world_->objMan->lists[kListDoorEntities].GetCount(), 1);
    auto *door = static_cast<Entite *>(world_->objMan->lists[kListDoorEntities].GetHead());
    EXPECT_EQ(door->castsShadow, 0);
    EXPECT_EQ(hero_->castsShadow, 1);
    CObjList blobs;
    for (Entite *entity : {door, hero_}) {
        entity->faceMask = 1;
        scene_->UpdateEntityShadow(entity, view_, module_, nullptr, true, blobs);
    }
    ASSERT_EQ(blobs.GetCount(), 1);
    EXPECT_EQ(blobs.GetHead()->id, hero_->id);
}

} // namespace

namespace {

// The Hero walking a few cycles: his walk moves the body through the reference frame, the main
// frame catching up only as each cycle ends. His blob, in software as through the device, stays
// under the reference frame at every frame, at the height the main frame stands on.
class SceneWalkingBlob : public SceneEffectObjects, public testing::WithParamInterface<int32_t> {};

TEST_P(SceneWalkingBlob, TheBlobKeepsUnderTheWalkersReferenceFrame) {
    ASSERT_NO_FATAL_FAILURE(Open(GetParam(), SHADOW_BLOB));
    ASSERT_EQ(D3DDevice != nullptr, GetParam() == kDisplayType3D);
    ASSERT_NE(hero_->referenceFrame, hero_->rootFrame);
    float trailed = 0.0f;
    int walking = 0;
    for (int frame = 0; frame < 120; ++frame) {
        world_->objMan->PostEvent(1, -1); // what the up key posts
        ASSERT_GE(Frame(1.0 / 30.0), 0);
        walking += std::strcmp(hero_->stateName.Text(), "walk") == 0;
        const Vec3 reference = WorldPosition(hero_->referenceFrame);
        const Vec3 main = WorldPosition(hero_->rootFrame);
        trailed = std::max(trailed, std::hypot(reference.x - main.x, reference.z - main.z));
        CObjList blobs;
        hero_->faceMask = 1;
        scene_->UpdateEntityShadow(hero_, view_, module_, nullptr, true, blobs);
        ASSERT_EQ(blobs.GetCount(), 1);
        const Vec3 blob = static_cast<CBlobShadow *>(blobs.GetHead())->position;
        EXPECT_LE(std::hypot(blob.x - reference.x, blob.z - reference.z), 2.0f) << "frame " << frame;
        EXPECT_FLOAT_EQ(blob.y, main.y) << "frame " << frame;
    }
    EXPECT_GE(walking, 100);
    // The fixture shows something: the main frame left behind by much more than the tolerance.
    EXPECT_GT(trailed, 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Displays, SceneWalkingBlob, testing::Values(kDisplayTypePlain, kDisplayType3D));

} // namespace
