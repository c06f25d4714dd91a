// The scene's shadow rules: blob records' grey, the tint's fade, a projected shadow's grey, the
// blob quad put into the translucent store and its rejection before the near plane.
#include "scene3d/scene_shadows.h"

#include "geometry/mesh_object.h"
#include "scene3d/geometry_pipeline.h"

#include <gtest/gtest.h>

namespace {

// Checks the arithmetic behind the two kinds of shadow. A CBlobShadow is built from this square, a
// position, a strength and a software flag, and its grey is compared with worked values.
// StoreBlobPolygon then projects such a blob through a view into the pipeline's deferred lists,
// which the tests inspect directly. The tint and the projected shadow's grey are plain functions
// of their arguments and are checked by value.
const Vec3 kSquare[4] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};

struct BlobCase {
    float strength;
    bool software;
    uint32_t colour;
};

class BlobColour : public ::testing::TestWithParam<BlobCase> {};

// The full value is 104 with the software flag and 255 without it, and the fraction is dropped:
// 0.5 * 255 = 127.5 gives 127, or 0x7F. The byte is repeated in all four channels. A product of
// 256 or more must not wrap, as 312 would to 56.
TEST_P(BlobColour, GreyIsTheStrengthScaledAndTruncated) {
    const BlobCase c = GetParam();
    const CBlobShadow blob(kSquare, Vec3(1, 2, 3), c.strength, c.software);
    EXPECT_EQ(blob.colour, c.colour);
    EXPECT_FLOAT_EQ(blob.position.y, 2.0f);
    EXPECT_FLOAT_EQ(blob.corners[2].z, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlobColour,
                         ::testing::Values(BlobCase{1.0f, true, 0x68686868u},  // 104
                                           BlobCase{0.5f, true, 0x34343434u},  // 52
                                           BlobCase{0.3f, true, 0x1F1F1F1Fu},  // 31.2
                                           BlobCase{0.0f, true, 0u},
                                           BlobCase{1.0f, false, 0xFFFFFFFFu}, // 255
                                           BlobCase{0.5f, false, 0x7F7F7F7Fu},
                                           BlobCase{3.0f, true, 0x0FFFFFFFFu})); // 312: from 256 up

TEST(ShadowTint, ReachesFullLightFromDarkInElevenFramesAndStays) {
    ColourARGB tint(0, 0, 0, 0);
    int frames = 0;
    // The limit of 100 ends the loop if the tint never gets to 255. With steps of 25, ten frames
    // give 250 and the eleventh is capped.
    while (tint.GetChannel(0) < 255 && frames < 100) {
        tint = StepShadowTint(tint, true);
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(tint.value, 0xFFFFFFFFu);
    EXPECT_EQ(StepShadowTint(tint, true).value, 0xFFFFFFFFu);
    // One step down takes 25 from each colour channel and stops at 0: 10 becomes 0, 30 becomes 5
    // and 255 becomes 230. Alpha comes out as 255 whatever it was before.
    ColourARGB dark = StepShadowTint(ColourARGB(10, 30, 255, 0), false);
    EXPECT_EQ(dark.value, 0xFF0005E6u);
    EXPECT_EQ(StepShadowTint(ColourARGB(0, 0, 0, 7), false).value, 0xFF000000u);
}

// The grey is 255 * (1 - strength), with 151 as its floor: 0.2 gives 204, while 1.0 would give 0
// and is raised.
TEST(ProjectedShadow, GreyGoesFrom255DownTo151) {
    EXPECT_EQ(ProjectedShadowGrey(1.0f), 151);
    EXPECT_EQ(ProjectedShadowGrey(0.0f), 255);
    EXPECT_EQ(ProjectedShadowGrey(0.2f), 204);
    EXPECT_EQ(ProjectedShadowGrey(0.5f), 151); // 127 raised to the darkest
}

class BlobPolygon : public ::testing::Test {
protected:
    void SetUp() override {
        view.SetViewportRect(0, 479, 639, 0);
        view.SetCentre(320.0f, 240.0f);
        view.SetFocalScales(320.0f, 320.0f);
        view.SetNear(1.0f);
        view.SetFar(1000.0f);
    }

    CCameraView view;
    CGeometryPipeline pipeline{64, 64, 0};
    CModelMaterial material;
};

TEST_F(BlobPolygon, QuadAheadIsStoredWithItsCornersAndMeanDepth) {
    const CBlobShadow blob(kSquare, Vec3(0.0f, 2.0f, 10.0f), 1.0f, true);
    ASSERT_TRUE(StoreBlobPolygon(pipeline, view, blob, material, 0x0FFFFFFFu));
    ASSERT_EQ(pipeline.deferredTriangles.size(), 1u);
    const CDeferredTriangle &t = pipeline.deferredTriangles[0];
    EXPECT_EQ(t.vertexCount, 4u);
    EXPECT_EQ(t.attributeFlags, 0xFu);
    EXPECT_EQ(t.material, &material);
    // The key is the mean of 1/z over the corners, two at z 11 and two at z 9, which is about
    // 0.101.
    EXPECT_NEAR(t.depthKey, 0.25f * (2.0f / 11.0f + 2.0f / 9.0f), 1e-6f);
    ASSERT_EQ(pipeline.deferredVertices.size(), 4u);
    // The first corner (-1, -0.1, +1 from the position) at z 11.
    EXPECT_NEAR(pipeline.deferredVertices[0].x, 320.0f - 320.0f / 11.0f, 1e-3f);
    EXPECT_NEAR(pipeline.deferredVertices[0].y, 240.0f + 320.0f * 1.9f / 11.0f, 1e-3f);
    EXPECT_FLOAT_EQ(pipeline.deferredVertices[2].u1, 1.0f);
    EXPECT_FLOAT_EQ(pipeline.deferredVertices[2].v1, 1.0f);
    EXPECT_EQ(pipeline.deferredVertices[1].diffuse, 0x0FFFFFFFu);
    // Storing also writes the blob's grey into the caller's material.
    EXPECT_NEAR(material.colourB.r, 104.0f / 255.0f, 1e-6f);
}

TEST_F(BlobPolygon, ACornerBeforeTheNearPlaneStoresNothing) {
    // Three vertices are already in the store, so the final count shows that a rejected quad
    // leaves none of its own behind.
    pipeline.deferredVertices.resize(3);
    // The first two corners lie at z 2.5 and pass, the last two at 0.5, before the near plane at
    // 1. The whole quad is refused and not clipped.
    const CBlobShadow blob(kSquare, Vec3(0.0f, 2.0f, 1.5f), 1.0f, true);
    EXPECT_FALSE(StoreBlobPolygon(pipeline, view, blob, material, 0x0FFFFFFFu));
    EXPECT_TRUE(pipeline.deferredTriangles.empty());
    EXPECT_EQ(pipeline.deferredVertices.size(), 3u);
}

} // namespace
