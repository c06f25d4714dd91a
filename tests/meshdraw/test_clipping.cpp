// Near and far clipping of drawn and deferred faces: which points are emitted, in which order,
// with which coordinates, and what the translucent store receives.
#include "meshdraw_fixture.h"

#include <cmath>

using namespace meshdraw_test;

namespace {

// u changes from corner 0 to corner 1 and v from corner 0 to corner 2, so on a cut edge a wrong
// end or a swapped coordinate shows up as a wrong value.
const Vec2 kUv[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};

// The near plane is at depth 1 and the far plane at 100. A point on the near plane therefore has w
// = 1 and one on the far plane w = 0.01.
class Clipping : public ::testing::Test {
protected:
    void SetUp() override { SetUpView(view, 1.0f, 100.0f); }
    CCameraView view;
};

// Corner 0, at depth 0.5, is the one outside. The polygon starts on the edge that leads into it
// from corner 2, then crosses the edge that leaves it, and closes with the two kept corners.
TEST_F(Clipping, NearCutEmitsTwoCutPointsThenTheInsideCorners) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    OneFace face(view, corners, kUv);
    RasterSetup raster;
    face.pipeline.rasterizer = &raster.rasterizer;
    RecordDraws();
    face.pipeline.ClipSingleTexture(view);
    ASSERT_EQ(Recorded().size(), 1u);
    const auto &p = Recorded()[0];
    ASSERT_EQ(p.size(), 4u);
    // Edge corner 2 -> corner 0, t measured from corner 2.
    const float t0 = (1.0f - 5.0f) / (0.5f - 5.0f);
    // t0 is -4 / -4.5 = 0.889, most of the way to corner 0, so v falls from 1 to 0.111.
    EXPECT_EQ(p[0].w, 1.0f);
    EXPECT_EQ(p[0].u, 0.0f);
    EXPECT_EQ(p[0].v, 1.0f + (0.0f - 1.0f) * t0);
    // The x is interpolated in view space and projected afterwards: -0.889 * 32 * 1 + 32 = 3.56.
    // The factor 1.0 is the w of a point on the near plane.
    EXPECT_EQ(p[0].x, (0.0f + (-1.0f - 0.0f) * t0) * 32.0f * 1.0f + 32.0f);
    // Edge corner 0 -> corner 1, t measured from corner 0.
    const float t1 = (1.0f - 0.5f) / (5.0f - 0.5f);
    // Here t1 is 0.5 / 4.5 = 0.111, counted from the outside corner, which gives u = 0.111.
    EXPECT_EQ(p[1].w, 1.0f);
    EXPECT_EQ(p[1].u, 0.0f + (1.0f - 0.0f) * t1);
    EXPECT_EQ(p[1].v, 0.0f);
    // Then corners 1 and 2 as projected.
    EXPECT_EQ(p[2].x, face.pipeline.projectedVertices[1].sx);
    // Kept corners must reuse the stored projection, here w = 1/5, instead of being projected
    // again with different rounding.
    EXPECT_EQ(p[2].w, face.pipeline.projectedVertices[1].w);
    EXPECT_EQ(p[2].u, 1.0f);
    EXPECT_EQ(p[3].x, face.pipeline.projectedVertices[2].sx);
    EXPECT_EQ(p[3].v, 1.0f);
}

// Edge 2 -> 0 starts beyond the far plane and ends before the near one, so it gives two points,
// the far one first. Edge 0 -> 1 adds a near point, then comes corner 1, and edge 1 -> 2 adds the
// last far point.
TEST_F(Clipping, FaceCrossingBothPlanesGivesFiveVerticesFarPointFirstFromAFarCorner) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 200)};
    OneFace face(view, corners, kUv);
    RasterSetup raster;
    face.pipeline.rasterizer = &raster.rasterizer;
    RecordDraws();
    face.pipeline.ClipUntextured(view);
    ASSERT_EQ(Recorded().size(), 1u);
    const auto &p = Recorded()[0];
    ASSERT_EQ(p.size(), 5u);
    // In order: far on 2 -> 0, near on 2 -> 0, near on 0 -> 1, corner 1 at depth 5, far on 1 -> 2.
    const float expectedW[5] = {1.0f / 100.0f, 1.0f, 1.0f, 0.2f, 1.0f / 100.0f};
    for (int k = 0; k < 5; ++k)
        EXPECT_FLOAT_EQ(p[k].w, expectedW[k]) << k;
}

TEST_F(Clipping, VariantsWithoutColoursOrCoordinatesWriteFixedValues) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    OneFace face(view, corners, kUv);
    RasterSetup raster;
    face.pipeline.rasterizer = &raster.rasterizer;
    // The screen vertices outlive a single face, so they are filled with 7 first. A variant that
    // skipped a field would let the 7 through to the draw.
    for (ScreenVertex &s : screenVertices)
        s.u = s.v = s.r = s.g = s.b = 7.0f;
    RecordDraws();
    face.pipeline.ClipUntexturedSpecular(view);
    ASSERT_EQ(Recorded().size(), 1u);
    for (const ScreenVertex &s : Recorded()[0]) {
        EXPECT_EQ(s.u, 0.0f);
        EXPECT_EQ(s.v, 0.0f);
        EXPECT_EQ(s.r, 1.0f);
        EXPECT_EQ(s.g, 1.0f);
        EXPECT_EQ(s.b, 1.0f);
    }
}

// Colours of a drawn face are interpolated as floats, with the fraction that also places the
// point.
TEST_F(Clipping, DiffuseCutPointsInterpolateTheColourWithTheSameT) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    OneFace face(view, corners, kUv);
    RasterSetup raster;
    face.pipeline.rasterizer = &raster.rasterizer;
    RecordDraws();
    face.pipeline.ClipSingleTextureDiffuse(view);
    ASSERT_EQ(Recorded().size(), 1u);
    // With t1 = 0.111 the expected red at the cut is 0.889.
    const float t1 = (1.0f - 0.5f) / (5.0f - 0.5f);
    // Corner 0 is white, corner 1 black: the point on edge 0 -> 1 is 1 + (0 - 1) t.
    EXPECT_EQ(Recorded()[0][1].r, 1.0f + (0.0f - 1.0f) * t1);
    EXPECT_EQ(Recorded()[0][2].r, 0.0f);
}

// The deferred form of the near cut above: the same four points, but stored as one polygon with a
// single sort key instead of being drawn.
TEST_F(Clipping, TranslucentNearCutIsOneRecordOfFourVerticesKeyedByTheMeanW) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    OneFace face(view, corners, kUv);
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    face.pipeline.textureLevel = 2;
    face.pipeline.ClipDeferredTex1(view, &m, nullptr);
    ASSERT_EQ(face.pipeline.deferredTriangles.size(), 1u);
    const CDeferredTriangle &t = face.pipeline.deferredTriangles[0];
    EXPECT_EQ(t.vertexCount, 4u);
    // Bit 4 marks the first coordinate set; the colour bits and the second set's bit stay clear.
    EXPECT_EQ(t.attributeFlags, 4u);
    EXPECT_EQ(t.firstVertex, 0u);
    EXPECT_EQ(t.textureLevel, 2);
    EXPECT_EQ(t.material, &m);
    EXPECT_EQ(t.faceCode, uint32_t{CLIP_NEAR});
    const auto &v = face.pipeline.deferredVertices;
    ASSERT_EQ(v.size(), 4u);
    // The mean covers the cut points too: (1 + 1 + 0.2 + 0.2) / 4 = 0.6.
    EXPECT_EQ(t.depthKey, (1.0f + 1.0f + v[2].w + v[3].w) / 4.0f);
    // The second point runs from the inside corner 1 toward corner 0.
    const float t1 = (1.0f - 5.0f) / (0.5f - 5.0f);
    // Drawn faces measure this edge from corner 0. Measuring from corner 1 gives t = 0.889 and the
    // same u of 0.111, but the rounding may differ, so the exact comparison depends on the
    // direction.
    EXPECT_EQ(v[1].u1, 1.0f + (0.0f - 1.0f) * t1);
    EXPECT_EQ(v[2].u1, 1.0f);
    // Attributes the variant lacks still get defined values: opaque white, no highlight and a zero
    // second coordinate.
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[0].specular, 0u);
    EXPECT_EQ(v[0].u2, 0.0f);
}

// The drawn form of this face has five vertices; the stored one has four, since the far plane cuts
// nothing here.
TEST_F(Clipping, TranslucentFaceCrossingBothPlanesIsCutAtTheNearPlaneOnly) {
    const Vec3 corners[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 200)};
    OneFace face(view, corners, kUv);
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    face.pipeline.DeferClippedFaceTex2DiffuseSpecular(view, &m, nullptr);
    ASSERT_EQ(face.pipeline.deferredTriangles.size(), 1u);
    EXPECT_EQ(face.pipeline.deferredTriangles[0].vertexCount, 4u);
    // 15 is both colours (1 + 2) and both coordinate sets (4 + 8).
    EXPECT_EQ(face.pipeline.deferredTriangles[0].attributeFlags, 15u);
    // Corner 2, beyond the far plane, is kept as it is.
    EXPECT_EQ(face.pipeline.deferredVertices[3].w, face.pipeline.projectedVertices[2].w);
    EXPECT_EQ(face.pipeline.deferredVertices[3].u2, 10.0f);
    EXPECT_EQ(face.pipeline.deferredVertices[3].specular, 0x80000000u);
}

TEST_F(Clipping, FarCutKeepsTheColoursOfTheKeptCornersAndPacksTheCutOnes) {
    // Corner 0 (white) is beyond the far plane, halfway between it and corner 1 (black).
    const Vec3 corners[3] = {Vec3(0, 0, 150), Vec3(1, 0, 50), Vec3(0, 1, 50)};
    OneFace face(view, corners, kUv);
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    // Corners 1 and 2 lie at depth 50 and corner 0 at 150, so both cuts at depth 100 have t = 0.5.
    // Vertices 0 and 1 are the cuts, vertices 2 and 3 the kept corners.
    face.pipeline.DeferClippedFaceDiffuse(view, &m, nullptr);
    ASSERT_EQ(face.pipeline.deferredTriangles.size(), 1u);
    const auto &v = face.pipeline.deferredVertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].w, 1.0f / 100.0f);
    EXPECT_EQ(v[0].diffuse, 0xFF7F7F7Fu) << "halfway from black to white, truncated";
    EXPECT_EQ(v[2].diffuse, 0xFF000000u);
    // Depth follows from w by the view's two constants, so a cut point needs no projected corner
    // for it.
    EXPECT_EQ(v[0].depth, view.depthA - (1.0f / 100.0f) * view.depthB);
}

// Both cut edges end in corner 0, so its x makes both cut points not a number, and the whole
// polygon must be dropped.
TEST_F(Clipping, AFaceWithACornerThatIsNotANumberDrawsAndStoresNothing) {
    const float nan = std::nanf("");
    const Vec3 corners[3] = {Vec3(nan, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    OneFace face(view, corners, kUv);
    // The codes are set by hand so that the face surely enters the near cut, however the bad
    // corner was classified.
    face.pipeline.vertexCodes[0] = CLIP_NEAR;
    face.code = CLIP_NEAR;
    RasterSetup raster;
    face.pipeline.rasterizer = &raster.rasterizer;
    RecordDraws();
    face.pipeline.ClipSingleTexture(view);
    EXPECT_TRUE(Recorded().empty());
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    face.pipeline.ClipDeferredTex1(view, &m, nullptr);
    EXPECT_TRUE(face.pipeline.deferredTriangles.empty());
    // The vertices must go as well as the record: leftovers would sit in the store with no polygon
    // that refers to them.
    EXPECT_TRUE(face.pipeline.deferredVertices.empty());
}

} // namespace
