// The translucent flush: stored polygons drawn far to near with equal keys in their stored order,
// the material set up again where the run changes (texture level included), nothing left locked,
// and a whole mesh drawn end to end on the portable class.
#include "meshdraw/direct3d/deferred_sort.h"
#include "meshdraw/software/deferred.h"
#include "meshdraw_fixture.h"
#include "scene3d/pipeline_test_mesh.h"

#include <cmath>

using namespace meshdraw_test;

namespace {

// The portable spans' level-31 shading of a 565 texel, and its Gouraud shading at full intensity.
uint16_t Shade5Level31(uint16_t t) {
    // Each channel is scaled in place and masked, so fractions cannot leak into the channel below.
    // 0x8410 becomes 0x7BEF: red 16 x 31/32 gives 15, green 32 gives 31, blue 16 gives 15.
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    uint32_t out = 0;
    for (uint32_t m : masks)
        out |= (((t & m) * 31u) >> 5) & m;
    return static_cast<uint16_t>(out);
}
uint16_t Shade15Full(uint16_t t) {
    // Full intensity is 32767/32768, not 1, so each non-zero channel drops by one step: 0x8C51,
    // channels 17, 34 and 17, becomes 0x8430, channels 16, 33 and 16.
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    uint32_t out = 0;
    for (uint32_t m : masks)
        out |= (((t & m) * 32767u) >> 15) & m;
    return static_cast<uint16_t>(out);
}
uint16_t Lerp(uint16_t d, uint16_t s, int32_t k) {
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    uint32_t out = 0;
    for (uint32_t m : masks) {
        // The difference has to be signed, as the source may be darker than the destination. The
        // shift then rounds down, and adding the result as unsigned wraps back to the right value.
        const int32_t diff = static_cast<int32_t>(s & m) - static_cast<int32_t>(d & m);
        out |= ((d & m) + static_cast<uint32_t>((diff * k) >> 5)) & m;
    }
    return static_cast<uint16_t>(out);
}

TEST(DeferredSort, EqualKeysKeepTheirOrderAcrossRunsAndMerges) {
    std::vector<CDeferredTriangle> records(100);
    // 37 % 7 is 2, so the keys run 0, 2, 4, 6, 1, 3, 5 and repeat: many ties, and far from sorted
    // at the start.
    for (size_t i = 0; i < records.size(); ++i)
        records[i].depthKey = static_cast<float>((i * 37) % 7);
    std::vector<CDeferredTriangle *> order;
    for (auto &r : records)
        order.push_back(&r);
    SortDeferredTriangles(order.data(), order.data() + order.size(), 0);
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_LE(order[i - 1]->depthKey, order[i]->depthKey);
        if (order[i - 1]->depthKey == order[i]->depthKey) {
            // The records sit in one vector, so a lower address means stored earlier. Comparing
            // the pointers is therefore the test that equal keys kept their order.
            EXPECT_LT(order[i - 1], order[i]);
        }
    }
    SortDeferredTriangles(order.data(), order.data(), 0); // an empty range is left alone
}

// Stores one square polygon of four vertices around the target's centre.
void StoreSquare(CGeometryPipeline &p, float half, float key, CModelMaterial *m, int32_t level = 0) {
    CDeferredTriangle t;
    t.attributeFlags = kDeferStage1;
    t.vertexCount = 4;
    t.depthKey = key;
    // Only the pointer is kept, so the material must outlive the flush.
    t.material = m;
    // Read before the vertices are added, when the size of the store is still the index of the
    // first new one.
    t.firstVertex = static_cast<uint32_t>(p.deferredVertices.size());
    t.textureLevel = level;
    const float xs[4] = {-half, half, half, -half};
    const float ys[4] = {-half, -half, half, half};
    for (int k = 0; k < 4; ++k) {
        CDeferredVertex v;
        v.x = 32.0f + xs[k];
        v.y = 32.0f + ys[k];
        v.w = 0.5f;
        // All four corners share one texture position, so the square shows a single colour.
        v.u1 = v.v1 = 0.5f;
        p.deferredVertices.push_back(v);
    }
    p.deferredTriangles.push_back(t);
}

struct FlushFixture : ::testing::Test {
    void SetUp() override {
        pipeline.rasterizer = &raster.rasterizer;
        pipeline.drawOptions = &options;
        // With no depth test the last square drawn wins, which makes the drawing order visible in
        // the pixels.
        options.depthTest = 0;
    }
    // A textured translucent material of full alpha, so that each square shows its own texel.
    CModelMaterial Opaqueish(CModelTexture *t) {
        CModelMaterial m = Material(MAT_TRANSLUCENT, t);
        m.colourB.a = 1.0f;
        return m;
    }
    // Pixels at distances 17, 12, 7 and 2 from the centre: the four rings, outermost first.
    std::vector<uint16_t> Rings() {
        // Squares of half size 20, 15, 10 and 5 each reach one ring further in than the next
        // larger one: the pixel at 17 lies in the largest only, the one at 2 in all four.
        return {raster.Pixel(32 - 17, 32), raster.Pixel(32 - 12, 32), raster.Pixel(32 - 7, 32),
                raster.Pixel(32 - 2, 32)};
    }

    RasterSetup raster;
    CSoftDrawOptions options;
    // Declared after the rasteriser and the options it points to, so it is destroyed before them.
    CGeometryPipeline pipeline{8, 8, 0};
};

TEST_F(FlushFixture, DrawsFarToNearWithEqualKeysInStoredOrder) {
    auto ta = MakeTexture(0x8410), tb = MakeTexture(0x0410), tc = MakeTexture(0x8010),
         td = MakeTexture(0x8400);
    CModelMaterial a = Opaqueish(ta.get()), b = Opaqueish(tb.get()), c = Opaqueish(tc.get()),
                   d = Opaqueish(td.get());
    // Keys 0.3, 0.1, 0.3, 0.2: drawn 0.1, 0.2, 0.3 (first stored), 0.3; each later one smaller.
    StoreSquare(pipeline, 10, 0.3f, &a);
    StoreSquare(pipeline, 20, 0.1f, &b);
    // Shares key 0.3 with the larger first square. If the tie were turned round, that square would
    // cover this one and the innermost ring would show 0x8410.
    StoreSquare(pipeline, 5, 0.3f, &c);
    StoreSquare(pipeline, 15, 0.2f, &d);
    pipeline.FlushTranslucentSoftware();
    const std::vector<uint16_t> expected = {Shade5Level31(0x0410), Shade5Level31(0x8400),
                                            Shade5Level31(0x8410), Shade5Level31(0x8010)};
    EXPECT_EQ(Rings(), expected);
    for (auto *t : {ta.get(), tb.get(), tc.get(), td.get()})
        EXPECT_EQ(t->surface.flags & kSurfaceLockBits, 0u);
    EXPECT_EQ(pipeline.deferredTriangles.size(), 4u) << "the store is kept";
}

TEST_F(FlushFixture, MaterialRunsAreSetUpAgainAfterAnotherMaterial) {
    auto ta = MakeTexture(0x8410), tb = MakeTexture(0x0410);
    CModelMaterial a = Opaqueish(ta.get()), b = Opaqueish(tb.get());
    StoreSquare(pipeline, 20, 0.1f, &a);
    StoreSquare(pipeline, 15, 0.2f, &a);
    StoreSquare(pipeline, 10, 0.3f, &b);
    // Back to the first material after another one: its texture was released when the run changed,
    // so it must be locked and selected again rather than taken as still current.
    StoreSquare(pipeline, 5, 0.4f, &a);
    pipeline.FlushTranslucentSoftware();
    const uint16_t sa = Shade5Level31(0x8410), sb = Shade5Level31(0x0410);
    EXPECT_EQ(Rings(), (std::vector<uint16_t>{sa, sa, sb, sa}));
    EXPECT_EQ(ta->surface.flags & kSurfaceLockBits, 0u);
    EXPECT_EQ(tb->surface.flags & kSurfaceLockBits, 0u);
    EXPECT_EQ(SpanGlobals.modeKey & 0x1030000Au, 0x1030000Au) << "the last key stays selected";
}

TEST_F(FlushFixture, ARunOfOneMaterialAtTwoLevelsDrawsEachAtItsOwn) {
    auto t = MakeTexture(0x8400, false, 8, 2);
    CModelMaterial a = Opaqueish(t.get());
    StoreSquare(pipeline, 20, 0.1f, &a, 0);
    // The same material pointer as the record before, with only the texture level changed.
    StoreSquare(pipeline, 10, 0.2f, &a, 1);
    pipeline.FlushTranslucentSoftware();
    EXPECT_EQ(raster.Pixel(32 - 17, 32), Shade5Level31(0x8400));
    EXPECT_EQ(raster.Pixel(32 - 2, 32), Shade5Level31(0x8401));
    EXPECT_EQ(t->surface.flags & kSurfaceLockBits, 0u);
    // The surface is back at its top level although level 1 was the last one drawn.
    EXPECT_EQ(t->surface.width, 8);
}

TEST_F(FlushFixture, EmptyStoreDoesNothing) {
    pipeline.drawTime = 0.0;
    // Marker values in the key and the draw time show that the flush returns before touching
    // either.
    SpanGlobals.modeKey = 0x1234;
    pipeline.FlushTranslucentSoftware();
    EXPECT_EQ(pipeline.drawTime, 0.0);
    EXPECT_EQ(SpanGlobals.modeKey, 0x1234u);
}

TEST_F(FlushFixture, RecordReachingPastTheStoredVerticesIsSkipped) {
    CModelMaterial a = Material(MAT_TRANSLUCENT);
    StoreSquare(pipeline, 5, 0.1f, &a);
    // Only four vertices are stored, so a count of 400 would read far past the end of the array.
    // The record is dropped whole and the centre pixel keeps its zero.
    pipeline.deferredTriangles[0].vertexCount = 400;
    pipeline.FlushTranslucentSoftware();
    EXPECT_EQ(raster.Pixel(32, 32), 0u);
}

// A quad of two faces at depth z over [x0, x1] x [-h, h], turned to the eye.
void AddQuad(std::vector<Vec3> &p, std::vector<std::array<uint16_t, 3>> &faces, float x0, float x1, float h,
             float z) {
    // Index of the quad's first point, taken before the points are added, so that several quads
    // can share one mesh.
    const uint16_t b = static_cast<uint16_t>(p.size());
    p.push_back(Vec3(x0, -h, z));
    p.push_back(Vec3(x1, -h, z));
    p.push_back(Vec3(x1, h, z));
    p.push_back(Vec3(x0, h, z));
    faces.push_back(pipeline_test::FacingOrigin(p, {b, uint16_t(b + 1), uint16_t(b + 2)}));
    faces.push_back(pipeline_test::FacingOrigin(p, {b, uint16_t(b + 2), uint16_t(b + 3)}));
}

// Follows a mesh from the render call to the flush: the opaque group is drawn at once, the
// translucent one is stored and blended in afterwards.
TEST(MeshEndToEnd, OpaqueAndTranslucentGroupsOnThePortableClass) {
    CCameraView view;
    SetUpView(view);
    RasterSetup raster;
    CSoftDrawOptions options;
    // The translucent quad at z 8 is nearer than the opaque one at z 10, so it passes the depth
    // test where they overlap.
    options.depthTest = 1;
    CGeometryPipeline pipeline(16, 16, 4);
    pipeline.rasterizer = &raster.rasterizer;
    pipeline.drawOptions = &options;
    // Opaque over screen columns 16..48 at z 10; translucent over 32..56 at z 8.
    std::vector<Vec3> p;
    std::vector<std::array<uint16_t, 3>> faces;
    AddQuad(p, faces, -5, 5, 5, 10);
    AddQuad(p, faces, 0, 6, 4, 8);
    CModelMesh mesh;
    // Fills only the geometry part of the mesh; texture coordinates, groups and materials are
    // added below, and cornerCount is valid from here on.
    static_cast<CMeshGeometry &>(mesh) = pipeline_test::MakeMesh(p, faces);
    mesh.flags |= kMeshHasUvs | 0x20;
    for (uint32_t c = 0; c < mesh.cornerCount; ++c)
        mesh.uvs.PushBack(Vec2(0.25f, 0.75f));
    mesh.materialGroupCount = 2;
    // Groups take faces in the order they were added: the first two belong to materials[0], the
    // next two to materials[1].
    mesh.materialFaceCounts.Assign(std::array<uint16_t, 2>{2, 2}.data(), 2);
    auto opaqueTexture = MakeTexture(0x8C51);
    auto glassTexture = MakeTexture(0x4A69);
    CModelMaterial opaque = Material(0, opaqueTexture.get());
    CModelMaterial glass = Material(MAT_TRANSLUCENT, glassTexture.get());
    mesh.materials = {&opaque, &glass};
    // White vertex colours stand for full intensity, which is why the opaque texels are expected
    // through Shade15Full.
    for (uint32_t i = 0; i < 16; ++i)
        pipeline.diffuseColours[i] = 0xFFFFFFFF;

    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM | PIPE_STORED_COLOURS, 0);
    EXPECT_EQ(pipeline.facesConsidered, 4u);
    // Stored faces count as drawn too: two opaque and two translucent.
    EXPECT_EQ(pipeline.facesDrawn, 4u);
    ASSERT_EQ(pipeline.deferredTriangles.size(), 2u);
    EXPECT_EQ(pipeline.deferredTriangles[0].attributeFlags, 5u);
    EXPECT_EQ(pipeline.deferredTriangles[1].attributeFlags, 5u);
    const uint16_t opaquePixel = Shade15Full(0x8C51);
    // Column 40 lies under both quads and still shows the opaque one alone.
    EXPECT_EQ(raster.Pixel(40, 32), opaquePixel);
    EXPECT_EQ(raster.Pixel(52, 32), 0u) << "the translucent group waits for the flush";

    pipeline.FlushTranslucentSoftware();
    EXPECT_EQ(raster.Pixel(24, 32), opaquePixel);
    // Shaded glass is 0x4248 and the weight 15/32. Over the opaque 0x8430 red goes 16 + (8 - 16) x
    // 15/32 = 12.25, kept as 12, and the whole pixel is 0x632C.
    EXPECT_EQ(raster.Pixel(40, 32), Lerp(opaquePixel, Shade5Level31(0x4A69), 15));
    // Here the glass lies over the cleared background, so only its own share is left: 0x1903.
    EXPECT_EQ(raster.Pixel(52, 32), Lerp(0, Shade5Level31(0x4A69), 15));
    EXPECT_EQ(raster.Pixel(2, 2), 0u);
    EXPECT_FALSE(opaqueTexture->surface.IsLocked());
    EXPECT_FALSE(glassTexture->surface.IsLocked());
}

TEST(MeshEndToEnd, VerticesThatAreNotNumbersOrHugeLeaveTheOtherFacesDrawn) {
    CCameraView view;
    SetUpView(view);
    RasterSetup raster;
    CSoftDrawOptions options;
    CGeometryPipeline pipeline(16, 16, 4);
    pipeline.rasterizer = &raster.rasterizer;
    pipeline.drawOptions = &options;
    std::vector<Vec3> p;
    std::vector<std::array<uint16_t, 3>> faces;
    AddQuad(p, faces, -5, 5, 5, 10);
    const float nan = std::nanf("");
    p.push_back(Vec3(nan, 0, 10));
    p.push_back(Vec3(0, 0, 1e30f));
    // Both bad faces borrow good corners from the quad, so a spoiled vertex must not spoil the
    // faces that share its neighbours.
    faces.push_back({0, 1, 4});
    faces.push_back({1, 2, 5});
    CModelMesh mesh;
    static_cast<CMeshGeometry &>(mesh) = pipeline_test::MakeMesh(p, faces);
    for (int translucent = 0; translucent < 2; ++translucent) {
        CModelMaterial m = Material(translucent ? uint32_t(MAT_TRANSLUCENT) : 0u);
        m.colourA = ColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
        // The material is a new local in each pass, so the mesh has to be pointed at it again. No
        // flush follows that would need it later.
        mesh.materials = {&m};
        pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM, 0);
        if (translucent) {
            for (const CDeferredTriangle &t : pipeline.deferredTriangles)
                EXPECT_TRUE(std::isfinite(t.depthKey));
            for (const CDeferredVertex &v : pipeline.deferredVertices)
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.w));
            // Four faces went in, so at least one of them must have been turned away rather than
            // stored.
            EXPECT_LE(pipeline.deferredTriangles.size(), 3u);
        } else {
            EXPECT_EQ(raster.Pixel(32, 32), 0xF800u);
            // Near the corners of the target, well outside the quad: the face with the huge vertex
            // must not spill over the screen.
            EXPECT_EQ(raster.Pixel(1, 1), 0u);
            EXPECT_EQ(raster.Pixel(62, 62), 0u);
        }
    }
}

} // namespace
