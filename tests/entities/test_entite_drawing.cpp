// What an entity keeps for its drawing: the shadow footprint, the embedded projected shadow, the
// level of detail of its textures and its camera-facing sprite frames.
#include "entities/entite.h"

#include "geometry/mesh_object.h"
#include "geometry/screen_rect.h"
#include "raster/coverage_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The entity gets a plain pointer to the model, which stays a local of the test. Each test
// declares the model first, so it is destroyed after the entity that refers to it.
std::unique_ptr<Entite> MakeEntity(CMeshObject3D *model) {
    return std::make_unique<Entite>(nullptr, "hero", 7, model, nullptr, 3, 2, 100, 0.0f, 0.0f, 0.0f, -1, 0);
}

// The footprint reaches 0.7 times the width from the origin along x and z: a width of 2 gives
// corners at 1.4, so the full side is 2.8. Corners are compared by index, so their order around
// the square is checked as well as their positions.
TEST(EntiteDrawing, FootprintIsASquareOfSevenTenthsOfTheWidthEachSide) {
    CStaticMeshObject model("crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0);
    auto entity = MakeEntity(&model);
    entity->width = 2.0f;
    // The corners are derived from the width, so the width has to be set before this call.
    entity->UpdateFootprint();
    const Vec3 expected[4] = {{-1.4f, 0, 1.4f}, {1.4f, 0, 1.4f}, {1.4f, 0, -1.4f}, {-1.4f, 0, -1.4f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(entity->footprint[k].x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(entity->footprint[k].y, 0.0f) << k;
        EXPECT_FLOAT_EQ(entity->footprint[k].z, expected[k].z) << k;
    }
}

TEST(EntiteDrawing, FootprintBoxIsPlacedScaledAndTurnedByTheFrame) {
    CStaticMeshObject model("crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0);
    auto entity = MakeEntity(&model);
    entity->width = 2.0f;
    entity->UpdateFootprint();
    CFrame3D frame;
    frame.SetPosition(CFrame3D::WorldFrame(), Vec3(10.0f, 5.0f, -3.0f));
    frame.SetScale(CFrame3D::WorldFrame(), 2.0f);
    // An eighth of a turn makes the square's corners reach out to 1.4 * sqrt(2) * 2 on the axes.
    frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.7853982f));
    // The scale turns the half side of 1.4 into 2.8, and the turn then carries the corners to 2.8
    // * sqrt(2), about 3.96, from the centre.
    const CBoundingBox box = entity->GetFootprintBox(&frame);
    EXPECT_NEAR(box.centre.x, 10.0f, 1e-4f);
    EXPECT_NEAR(box.centre.y, 5.0f, 1e-4f);
    EXPECT_NEAR(box.centre.z, -3.0f, 1e-4f);
    EXPECT_NEAR(box.extents[0], 2.8f * std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(box.extents[1], 0.0f, 1e-5f);
    EXPECT_NEAR(box.extents[2], 2.8f * std::sqrt(2.0f), 1e-3f);
    // The box axes stay those of the world although the frame is turned, which is why the extents
    // grow past 2.8.
    EXPECT_FLOAT_EQ(box.axes[0].x, 1.0f);
    EXPECT_FLOAT_EQ(box.axes[2].z, 1.0f);
}

// Nothing is called on the shadow after construction, so these are the values the entity's
// constructor leaves behind.
TEST(EntiteDrawing, EmbeddedShadowStartsWithItsOwnSmallDepthMap) {
    CStaticMeshObject model("crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0);
    auto entity = MakeEntity(&model);
    const CProjectedShadow &shadow = entity->projectedShadow;
    EXPECT_EQ(shadow.lightDepthMap.width, 128);
    EXPECT_EQ(shadow.lightDepthMap.height, 128);
    EXPECT_EQ(shadow.lightDepthMap.levelCount, 1u);
    EXPECT_NE(shadow.lightDepthMap.block, nullptr);
    CPixelFormat z16 = CPixelFormat::FromCode(166);
    EXPECT_EQ(shadow.lightDepthMap.format.bitCount, z16.bitCount);
    EXPECT_EQ(shadow.bias, 158);
    EXPECT_EQ(shadow.colour.value, 0x7f7f7f7fu);
    // The bounds are inclusive: 127 is the last pixel of a 128-pixel side.
    EXPECT_EQ(shadow.clipRect, CIntRect(0, 0, 127, 127));
    EXPECT_FLOAT_EQ(shadow.planeNormal.z, 1.0f);
    EXPECT_FLOAT_EQ(shadow.planeDistance, 0.0f);
    EXPECT_TRUE(shadow.outline.empty());
}

// The first three fields follow the argument order of DetailLevelForSize and the last is the
// expected result. The cases are filled by position, so reordering the fields changes their
// meaning.
struct DetailCase {
    int32_t scale, count, size, level;
};

class EntiteDetailLevel : public ::testing::TestWithParam<DetailCase> {};

// The level is the integer quotient scale / size, held to count - 1. With scale 600 and 4 levels,
// size 250 gives 2.4, cut to 2, size 200 gives exactly the last level, 3, and size 601 gives 0. A
// larger size on screen therefore selects a lower level.
TEST_P(EntiteDetailLevel, ScaleOverSizeLimitedToTheLastLevel) {
    const DetailCase c = GetParam();
    EXPECT_EQ(Entite::DetailLevelForSize(c.scale, c.count, c.size), c.level);
}

INSTANTIATE_TEST_SUITE_P(Cases, EntiteDetailLevel,
                         ::testing::Values(DetailCase{600, 4, 100, 3}, // 6 limited to 3
                                           DetailCase{600, 4, 0, 0},   // nothing on screen
                                           DetailCase{600, 4, 200, 3}, DetailCase{600, 4, 250, 2},
                                           DetailCase{600, 4, 601, 0},
                                           DetailCase{600, 4, -100, 0}, // negative: not used
                                           DetailCase{600, 0, 100, 0})); // no level at all

TEST(EntiteDrawing, DetailLevelComesFromTheBoxHeightOnScreen) {
    CStaticMeshObject model("crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0);
    auto entity = MakeEntity(&model);
    // A box two units tall, 10 units ahead of a camera of focal scale 320: 64 pixels, widened by
    // one on each side.
    entity->boundingBox.centre = Vec3(0.0f, 0.0f, 0.0f);
    // The box is expressed in the root frame's space, so the test moves it by moving only that
    // frame.
    entity->boundingBox.axes[0] = Vec3(1, 0, 0);
    entity->boundingBox.axes[1] = Vec3(0, 1, 0);
    entity->boundingBox.axes[2] = Vec3(0, 0, 1);
    entity->boundingBox.extents[0] = entity->boundingBox.extents[1] = entity->boundingBox.extents[2] = 1.0f;
    entity->boundingBox.radius = std::sqrt(3.0f);
    entity->boundingBoxValid = 1;
    entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 10.0f));
    CCameraView camera;
    camera.SetViewportRect(0, 479, 639, 0);
    camera.SetCentre(320.0f, 240.0f);
    camera.SetFocalScales(320.0f, 320.0f);

    EXPECT_EQ(entity->SelectDetailLevel(camera), 0) << "a model without levels";
    model.thirdFlag = 1;
    model.valueA = 4;
    model.valueB = 200;
    // The expected size is measured with the same projection helper, so the test does not depend
    // on exact pixel rounding.
    const COptIntRect seen = GetBoxScreenRect(camera, entity->rootFrame, entity->boundingBox);
    ASSERT_TRUE(seen.valid);
    const int32_t size = seen.bottom - seen.top;
    // Above 60 pixels, 200 / size is at most 3, so the limit for four levels cannot alter the
    // plain quotient expected below.
    ASSERT_GT(size, 60);
    EXPECT_EQ(entity->SelectDetailLevel(camera), 200 / size);
    // The chosen level is also stored in the entity, not just returned.
    EXPECT_EQ(entity->detailLevel, 200 / size);
    entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(entity->SelectDetailLevel(camera), 0) << "behind the camera";
}

TEST(EntiteDrawing, OnlyFramesNamedFromTheStartAsSpritesTurnToTheCamera) {
    CStaticMeshObject model("sign", 3, 100, nullptr, 0, 0, 1, 0, 1, 0);
    auto entity = MakeEntity(&model);
    CNamedFrame &sprite = entity->meshFrames.frames.emplace_back();
    sprite.name = "x_spr1";
    CNamedFrame &other = entity->meshFrames.frames.emplace_back();
    // This name contains the sprite text, but not at its start, so the frame must keep its
    // orientation.
    other.name = "a_x_spr";
    CFrame3D camera;
    camera.SetOrientation(CFrame3D::WorldFrame(), Quaternion::FromAxisAngle(Vec3(1, 0, 0), 0.5f));
    camera.SetPosition(CFrame3D::WorldFrame(), Vec3(3.0f, 1.0f, 2.0f));

    // Set beforehand so that the check after the call can show the flag was left alone.
    entity->boundingBoxValid = 1;
    entity->OrientSprites(&camera);
    Quaternion q;
    sprite.frame.GetOrientation(q, CFrame3D::WorldFrame());
    EXPECT_FLOAT_EQ(q.w, 1.0f) << "a model without sprite parts turns nothing";
    EXPECT_EQ(entity->boundingBoxValid, 1);

    model.spritePartFound = 1;
    entity->OrientSprites(&camera);
    // Reading the orientation relative to the camera takes the camera's own tilt of 0.5 radians
    // out of the expected values.
    sprite.frame.GetOrientation(q, &camera);
    // Three quarters of a turn about Y relative to the camera: x goes to +z.
    const Vec3 x = Quaternion::Rotate(q, Vec3(1, 0, 0));
    EXPECT_NEAR(x.x, 0.0f, 1e-5f);
    EXPECT_NEAR(x.z, 1.0f, 1e-5f);
    // A quaternion and its negative describe the same rotation, so only the size of y is compared:
    // the sine of half of 270 degrees is sqrt(0.5).
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-5f);
    other.frame.GetOrientation(q, CFrame3D::WorldFrame());
    EXPECT_FLOAT_EQ(q.w, 1.0f);
    // Turning a sprite changes the space the mesh occupies, so the box marked valid earlier no
    // longer counts as current.
    EXPECT_EQ(entity->boundingBoxValid, 0);
    EXPECT_EQ(entity->bodyBoxValid, 0);
}

} // namespace
