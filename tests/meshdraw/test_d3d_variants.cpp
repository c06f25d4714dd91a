// The device mesh back-end on the reference device: which variant a key reaches, how faces enter
// the batch and the store, the material set-up table, and the pixels of the tool's test mesh.
#include "geometry/camera_view.h"
#include "geometry/mesh_object.h"
#include "host/device3d.h"
#include "meshdraw/direct3d/d3d_material.h"
#include "platform/device_states.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"
#include "tools/d3d_render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

using tools::D3DRenderOptions;
using tools::D3DRenderResult;
using tools::D3DTestMaterial;

// Draws small meshes through DrawDirect3D and FlushTranslucentD3D on a host device that records
// its calls, then checks the recorded draws, render states and stage states. The fixture puts its
// own device in the global D3DDevice, and Faces writes the pipeline's arrays by hand; SetUpView
// must come before Faces, which classifies and projects corners with the view. Opaque groups pass
// through the batch to the device at once, while a material with this flag alone is deferred and
// reaches the device through the flush. The tests at the end read pixels of a mesh rendered by the
// tool instead.
constexpr uint32_t kTinted = 0x2000000;

// A pipeline on a recording device (no target), the render state as the scene makes it.
class D3DBackEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is reached through a global, so the old pointer is kept and TearDown puts it
        // back before device_ is destroyed with the fixture.
        saved_ = D3DDevice;
        D3DDevice = &device_;
        pipeline_.batch = &batch_;
        pipeline_.renderState = &state_;
        state_.caps = D3DSTATE_READY;
        state_.modulateByVertexColour = 1;
        state_.depthTestWanted = 1;
        // Eight alpha bits, so a translucent material takes the alpha-channel set-up unless a test
        // narrows the mask.
        texture_.hardware.format.alphaMask = 0xFF000000u;
        material_.colourA = ColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
        material_.texture = &texture_;
    }
    void TearDown() override { D3DDevice = saved_; }

    // The pointers lead into the device's own call list, which grows with each draw and is not
    // cleared between draws of one test. Take them again after further drawing, and compare
    // against an earlier size to count new calls.
    std::vector<const host::Device3DCall *> Draws() const {
        std::vector<const host::Device3DCall *> draws;
        for (const host::Device3DCall &call : device_.Calls())
            if (call.kind == "DrawPrimitive")
                draws.push_back(&call);
        return draws;
    }
    size_t VerticesDrawn() const {
        size_t n = 0;
        for (const host::Device3DCall *d : Draws())
            n += d->vertices.size();
        return n;
    }
    // Faces given by their view-space corners, all in one group; vertex codes and face codes as
    // the transform makes them, corners projected where not nearer than the near plane.
    void Faces(const std::vector<std::array<Vec3, 3>> &faces) {
        const uint32_t vertices = static_cast<uint32_t>(faces.size() * 3);
        // Each face gets three vertices of its own, so corners are not shared and vertex 3f + k is
        // corner k of face f.
        pipeline_.Resize(vertices, static_cast<uint32_t>(faces.size()), vertices, 0);
        coords_.assign(vertices, Vec2(0.25f, 0.75f));
        // Indices are appended below, so the mesh starts afresh; otherwise a second call would
        // keep the faces of the first.
        mesh_ = CMeshGeometry();
        // Vertex numbers are 16 bits wide: beyond 21845 faces the counter wraps to 0 and later
        // faces reuse the low slots. Such a mesh is good for counting faces and vertices, not for
        // telling corners apart.
        uint16_t v = 0;
        for (size_t f = 0; f < faces.size(); ++f) {
            uint8_t code = 0;
            for (const Vec3 &c : faces[f]) {
                pipeline_.viewVertices[v] = ViewSpaceVertex{c.x, c.y, c.z, 0.0f};
                // Both comparisons are strict, so a corner lying exactly on a plane counts as
                // inside.
                const uint8_t vc = c.z < view_.nearDist ? CLIP_NEAR : c.z > view_.farDist ? CLIP_FAR : 0;
                pipeline_.vertexCodes[v] = vc;
                // A corner beyond the far plane is still projected; one before the near plane is
                // not, as its depth may be zero or negative.
                if (vc != CLIP_NEAR) {
                    float p[4];
                    view_.ProjectVertex(p, c);
                    pipeline_.projectedVertices[v] = ProjectedVertex{p[0], p[1], p[2], p[3]};
                }
                pipeline_.diffuseColours[v] = 0xFF204060u;
                pipeline_.specularColours[v] = 0x80102030u;
                // The face code is the union of its corners' codes: corners at depths 0.5, 5 and
                // 200 give CLIP_NEAR | CLIP_FAR, and zero means that no corner needs cutting.
                code |= vc;
                mesh_.indices.PushBack(v);
                mesh_.cornerRenderVertex.PushBack(v);
                ++v;
            }
            pipeline_.faceCodes[f] = code;
        }
        // These are raw pointers into the arrays, so they are taken only after Resize has given
        // the arrays their size.
        pipeline_.finalFaceCodes = pipeline_.faceCodes.Data();
        pipeline_.diffusePointer = pipeline_.diffuseColours.Data();
        pipeline_.specularPointer = pipeline_.specularColours.Data();
        pipeline_.stageCoords[0] = coords_.data();
        pipeline_.stageCoords[1] = coords_.data();
        mesh_.faceCount = static_cast<uint32_t>(faces.size());
        mesh_.vertexCount = vertices;
        mesh_.materialGroupCount = 1;
        // The count is a 16-bit field: 70000 would be stored as 4464 without the limit. A test
        // with more than 65535 faces has to divide them into groups itself.
        mesh_.materialFaceCounts.PushBack(static_cast<uint16_t>(std::min<size_t>(faces.size(), 0xFFFF)));
        // One entry for each material group, then a null that ends the list.
        pipeline_.materials = {&material_, nullptr};
    }
    void SetUpView() {
        view_.projectionKind = kProjectionPerspective;
        view_.SetViewportRect(0, 599, 799, 0);
        view_.SetCentre(400.0f, 300.0f);
        view_.SetFocalScales(400.0f, 400.0f);
        view_.SetNear(1.0f);
        view_.SetFar(100.0f);
        // The frustum is updated last, once the rectangle, centre, scales and both plane distances
        // are in place.
        view_.UpdateFrustum();
    }

    host::D3DDeviceObject device_;
    host::D3DDeviceObject *saved_ = nullptr;
    CD3DTriangleBatch batch_;
    CD3DRenderState state_;
    CGeometryPipeline pipeline_{8, 8, 0};
    CCameraView view_;
    CMeshGeometry mesh_;
    // Kept in the fixture because the pipeline holds bare pointers to it through stageCoords, and
    // it has to outlive the draw.
    std::vector<Vec2> coords_;
    CModelTexture texture_;
    CModelMaterial material_;
};

// A draw key and the name that d3dVariant must hold after drawing with it.
struct KeyCase {
    uint32_t key;
    const char *variant;
};

class DispatchKeys : public D3DBackEnd, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DispatchKeys, EachKeyReachesItsVariantAndLeavesTheBatchEmpty) {
    const KeyCase &c = GetParam();
    tools::FillD3DTestMesh(pipeline_, mesh_, view_);
    // Set after the mesh is filled in, so that the fixture's opaque material is the one drawn and
    // the faces go through the batch instead of being deferred.
    pipeline_.materials = {&material_, nullptr};
    pipeline_.DrawDirect3D(view_, mesh_, c.key, 0);
    ASSERT_NE(pipeline_.d3dVariant, nullptr);
    EXPECT_STREQ(pipeline_.d3dVariant, c.variant);
    // The variant sends what it gathered before it returns: nothing stays in the batch and the
    // whole mesh is a single call.
    EXPECT_EQ(batch_.Count(), 0u);
    EXPECT_EQ(Draws().size(), 1u);
}

// The masked key has to match a variant exactly. 0x401 has the bit of DrawD3DTex1 but also 0x400,
// which counts, so it falls to the default; so do 0x2 and 0x20002, which ask for the second stage
// without the first. 0x10001001 masked with 0x60EFF leaves 0x1.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchKeys,
    ::testing::Values(KeyCase{0x0, "DrawD3DDefault"}, KeyCase{0x2, "DrawD3DDefault"},
                      KeyCase{0x200, "DrawD3DDefault"}, KeyCase{0x401, "DrawD3DDefault"},
                      KeyCase{0x20002, "DrawD3DDefault"}, KeyCase{0x1, "DrawD3DTex1"},
                      KeyCase{0x3, "DrawD3DTex2"}, KeyCase{0x20000, "DrawD3DDiffuse"},
                      KeyCase{0x20001, "DrawD3DTex1Diffuse"}, KeyCase{0x20003, "DrawD3DTex2Diffuse"},
                      KeyCase{0x40000, "DrawD3DSpecular"}, KeyCase{0x40001, "DrawD3DTex1Specular"},
                      KeyCase{0x40003, "DrawD3DTex2Specular"}, KeyCase{0x60000, "DrawD3DDiffuseSpecular"},
                      KeyCase{0x60001, "DrawD3DTex1DiffuseSpecular"},
                      KeyCase{0x60003, "DrawD3DTex2DiffuseSpecular"},
                      // Bits outside 0x60EFF do not count.
                      KeyCase{0x10001001, "DrawD3DTex1"}),
    [](const auto &info) {
        char name[32];
        // Test names must be unique and made of letters, digits and underscores, so the key is
        // written as bare hex: 0x20001 becomes Key20001.
        std::snprintf(name, sizeof name, "Key%X", info.param.key);
        return std::string(name);
    });

TEST_F(D3DBackEnd, AFaceCrossingBothPlanesIsOneFanOfFiveUnrolledToNineVertices) {
    SetUpView();
    // Corner 0 lies before the near plane at 1 and corner 2 beyond the far plane at 100. Two
    // corners are lost and four crossings gained, so 3 - 2 + 4 = 5 corners, three triangles and
    // nine vertices.
    Faces({{Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 200)}});
    ASSERT_EQ(pipeline_.faceCodes[0], CLIP_NEAR | CLIP_FAR);
    pipeline_.DrawDirect3D(view_, mesh_, 0, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<host::TLVertex> &v = draws[0]->vertices;
    ASSERT_EQ(v.size(), 9u);
    // The fan F, V1 .. V4 becomes (F, V1, V2), (V2, F, V3), (V3, F, V4): the far crossing of edge
    // 2 -> 0 first, its near crossing, then the near crossing of 0 -> 1, corner 1, and the far
    // crossing of 1 -> 2.
    const float expectedRhw[5] = {1.0f / 100.0f, 1.0f, 1.0f, 0.2f, 1.0f / 100.0f};
    // The fan corner expected at each of the nine places; every triangle after the first starts
    // with the last corner of the one before it.
    const int fan[9] = {0, 1, 2, 2, 0, 3, 3, 0, 4};
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(v[k].rhw, expectedRhw[fan[k]]) << k;
    // Reciprocal depth cannot tell F from V4, both 0.01, or V1 from V2, both 1. Comparing x shows
    // that repeated corners really are the same point.
    EXPECT_EQ(v[0].x, v[4].x);
    EXPECT_EQ(v[2].x, v[3].x);
    EXPECT_EQ(v[5].x, v[6].x);
}

TEST_F(D3DBackEnd, AnUnclippedFaceIsThreeVerticesAndAnEmptyGroupDrawsNothing) {
    SetUpView();
    Faces({{Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)}});
    pipeline_.DrawDirect3D(view_, mesh_, 1, 0);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0]->vertices.size(), 3u);
    EXPECT_EQ(Draws()[0]->c, 3u);
    EXPECT_EQ(Draws()[0]->flags, 0x18u);

    // The face remains in the mesh but its group now claims none, so the number of recorded draws
    // must not change.
    mesh_.materialFaceCounts[0] = 0;
    const size_t before = Draws().size();
    pipeline_.DrawDirect3D(view_, mesh_, 1, 0);
    EXPECT_EQ(Draws().size(), before);
}

TEST_F(D3DBackEnd, SeventyThousandFacesOfOneGroupDrawInSeveralCallsNoneLost) {
    SetUpView();
    constexpr size_t kFaces = 70000;
    std::vector<std::array<Vec3, 3>> faces(kFaces, {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)});
    Faces(faces);
    // One group of 65535 faces and one of the rest, drawn as one flush each.
    mesh_.materialFaceCounts[0] = 65535;
    // The remaining 4465 faces. Each group needs its own material entry, so the list below has two
    // and the closing null.
    mesh_.materialFaceCounts.PushBack(static_cast<uint16_t>(kFaces - 65535));
    mesh_.materialGroupCount = 2;
    pipeline_.materials = {&material_, &material_, nullptr};
    pipeline_.DrawDirect3D(view_, mesh_, 1, 0);
    const auto draws = Draws();
    // Two groups account for two calls; a third shows that the larger group was also split when
    // the batch filled up.
    EXPECT_GE(draws.size(), 3u);
    for (const host::Device3DCall *d : draws) {
        EXPECT_LE(d->c, CD3DTriangleBatch::kCapacity);
        // A split falls between triangles and never inside one.
        EXPECT_EQ(d->c % 3, 0u);
    }
    EXPECT_EQ(VerticesDrawn(), kFaces * 3);
    EXPECT_EQ(batch_.Count(), 0u);
}

TEST_F(D3DBackEnd, DeferredDepthKeysAreTheMeanRhwOfTheirVertices) {
    SetUpView();
    // With this flag alone the group is deferred, which is why no draw is recorded before a flush.
    material_.flags = kTinted;
    Faces({{Vec3(-1, -1, 3), Vec3(1, -1, 5), Vec3(0, 1, 7)},
           {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 8)}});
    pipeline_.DrawDirect3D(view_, mesh_, 1, 0);
    EXPECT_TRUE(Draws().empty());
    ASSERT_EQ(pipeline_.deferredTriangles.size(), 2u);
    const float w0 = pipeline_.projectedVertices[0].w, w1 = pipeline_.projectedVertices[1].w,
                w2 = pipeline_.projectedVertices[2].w;
    // The constant is the float nearest to one third. Keys are compared bit by bit, because
    // multiplying by it and dividing by 3 can differ in the last place; depths 3, 5 and 7 give
    // about 0.2254.
    const float whole = (w0 + w1 + w2) * std::bit_cast<float>(0x3EAAAAABu);
    EXPECT_EQ(std::bit_cast<uint32_t>(pipeline_.deferredTriangles[0].depthKey),
              std::bit_cast<uint32_t>(whole));
    const CDeferredTriangle &clipped = pipeline_.deferredTriangles[1];
    // The corner at depth 0.5 is replaced by two crossings, which makes four vertices. Their key
    // is a true division by the count: (1 + 1 + 0.2 + 0.125) / 4 = 0.58125, summed in stored order
    // so that rounding agrees.
    ASSERT_EQ(clipped.vertexCount, 4u);
    float sum = 0.0f;
    for (uint32_t k = 0; k < 4; ++k)
        sum += pipeline_.deferredVertices[clipped.firstVertex + k].w;
    EXPECT_EQ(std::bit_cast<uint32_t>(clipped.depthKey), std::bit_cast<uint32_t>(sum / 4.0f));
    EXPECT_EQ(clipped.attributeFlags, uint32_t{kDeferStage1});
}

// A deferred polygon whose x is its number, of the given material, depth key and mask.
void Defer(CGeometryPipeline &p, CModelMaterial *material, float key, uint32_t n, float x0,
           uint32_t mask = 0) {
    CDeferredTriangle t;
    t.vertexCount = n;
    t.depthKey = key;
    t.material = material;
    t.attributeFlags = mask;
    // Read before the vertices are appended, so it is the index of this polygon's first vertex.
    t.firstVertex = static_cast<uint32_t>(p.deferredVertices.size());
    for (uint32_t k = 0; k < n; ++k) {
        CDeferredVertex v;
        // Steps of one from x0 let a test recognise both the polygon and the corner in a recorded
        // draw.
        v.x = x0 + static_cast<float>(k);
        v.diffuse = 0x11223344u;
        v.specular = 0x55667788u;
        p.deferredVertices.push_back(v);
    }
    p.deferredTriangles.push_back(t);
}

TEST_F(D3DBackEnd, FlushDrawsFarthestFirstAndSplitsRunsAtEachChangeOfMaterial) {
    // Two materials with equal contents at different addresses: runs are split by which material a
    // record points to, not by what it holds.
    CModelMaterial m1 = material_, m2 = material_;
    m1.flags = m2.flags = kTinted;
    // A (M1, 0.5), B (M2, 0.2), C (M1, 0.2, after B): B, C, A; C and A share their material and
    // follow each other, so they share a call.
    Defer(pipeline_, &m1, 0.5f, 3, 10.0f);
    // The smaller key is the smaller reciprocal depth, so it is farther away and drawn first. B
    // and C tie at 0.2 and keep the order in which they were deferred.
    Defer(pipeline_, &m2, 0.2f, 3, 20.0f);
    Defer(pipeline_, &m1, 0.2f, 3, 30.0f);
    pipeline_.FlushTranslucentD3D();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->vertices[0].x, 20.0f);
    ASSERT_EQ(draws[1]->vertices.size(), 6u);
    EXPECT_EQ(draws[1]->vertices[0].x, 30.0f);
    EXPECT_EQ(draws[1]->vertices[3].x, 10.0f);

    // M1 0.1, M2 0.2, M1 0.3: the other material between them makes three calls.
    pipeline_.deferredTriangles.clear();
    // Both lists are emptied together, since a record's firstVertex is an index into the vertex
    // list.
    pipeline_.deferredVertices.clear();
    const size_t before = Draws().size();
    Defer(pipeline_, &m1, 0.1f, 3, 10.0f);
    Defer(pipeline_, &m2, 0.2f, 3, 20.0f);
    Defer(pipeline_, &m1, 0.3f, 3, 30.0f);
    pipeline_.FlushTranslucentD3D();
    draws = Draws();
    ASSERT_EQ(draws.size() - before, 3u);
    EXPECT_EQ(draws[before]->vertices[0].x, 10.0f);
    EXPECT_EQ(draws[before + 1]->vertices[0].x, 20.0f);
    EXPECT_EQ(draws[before + 2]->vertices[0].x, 30.0f);
}

TEST_F(D3DBackEnd, FlushGivesColoursARecordDoesNotCarryTheDeferredVertexDefaults) {
    // What an earlier drawing left in the store must not reach the device.
    for (uint32_t k = 0; k < 8; ++k) {
        // The opposite of the expected defaults, white diffuse and zero specular, so any value
        // left over would show.
        batch_.vertices[k].diffuse = 0x00000000u;
        batch_.vertices[k].specular = 0xFFFFFFFFu;
    }
    CModelMaterial m = material_;
    m.flags = kTinted;
    m.colourA = ColourRGBA(1.0f, 1.0f, 1.0f, 0.5f);
    // This polygon carries no colours. Its key is the smaller one, so it fills vertices 0 to 2 of
    // the shared call, and the polygon with both colours fills 3 to 5.
    Defer(pipeline_, &m, 0.5f, 3, 10.0f, kDeferStage1);
    Defer(pipeline_, &m, 0.6f, 3, 20.0f, kDeferStage1 | kDeferDiffuse | kDeferSpecular);
    pipeline_.FlushTranslucentD3D();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0]->vertices.size(), 6u);
    for (int k = 0; k < 3; ++k) {
        // White, and the material's alpha by the alpha-override rule.
        EXPECT_EQ(draws[0]->vertices[k].diffuse, 0x7FFFFFFFu) << k;
        EXPECT_EQ(draws[0]->vertices[k].specular, 0u) << k;
        // Only the top byte is replaced: alpha 0.5 becomes 127, or 0x7F, and 0x11223344 turns into
        // 0x7F223344. The specular colour keeps its own alpha.
        EXPECT_EQ(draws[0]->vertices[3 + k].diffuse, 0x7F223344u) << k;
        EXPECT_EQ(draws[0]->vertices[3 + k].specular, 0x55667788u) << k;
    }
}

TEST_F(D3DBackEnd, FlushWithNothingDeferredMakesNoCall) {
    pipeline_.FlushTranslucentD3D();
    // The whole call list is checked, not just the draws.
    EXPECT_TRUE(device_.Calls().empty());
}

// The material set-up's rows, read back from the device's states.
TEST_F(D3DBackEnd, OpaqueAlphaTestedMaterialBlendsOneZeroAndTestsAlphaAtLeastOne) {
    material_.flags = 0x1;
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material_), kD3DGroupDraw);
    // Factors one and zero make the blend a plain overwrite although blending is enabled.
    EXPECT_EQ(device_.RenderState(kStateSrcBlend), kBlendOne);
    EXPECT_EQ(device_.RenderState(kStateDestBlend), kBlendZero);
    EXPECT_EQ(device_.RenderState(kStateAlphaBlendEnable), 1u);
    EXPECT_EQ(device_.StageState(0, kStageAlphaOp), kOpSelectArg1);
    EXPECT_EQ(device_.RenderState(kStateAlphaTestEnable), 1u);
    // With greater-or-equal against 1, only pixels whose alpha is 0 are dropped.
    EXPECT_EQ(device_.RenderState(kStateAlphaRef), 1u);
    EXPECT_EQ(device_.RenderState(kStateAlphaFunc), kCompareGreaterEqual);
}

TEST_F(D3DBackEnd, TintedAdditiveTakesModulateTwiceWhereTheDeviceHasItAndTheFlatColour) {
    // The tint flag alone defers a group; together with 0x2 the group is drawn at once, with the
    // material's colour taken for every vertex.
    material_.flags = 0x2 | kTinted;
    for (const bool twice : {false, true}) {
        state_.caps = D3DSTATE_READY | (twice ? uint32_t{D3DSTATE_MODULATE2X} : 0u);
        EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material_), kD3DGroupDraw);
        EXPECT_EQ(device_.StageState(0, kStageColourOp), twice ? kOpModulate2x : kOpModulate);
        EXPECT_EQ(batch_.useCurrentColour, 1);
        // colourA, opaque red, packed as alpha, red, green, blue.
        EXPECT_EQ(batch_.currentColour, 0xFFFF0000u);
    }
}

TEST(D3DRenderStateOnTheHostDevice, TheReferenceDeviceOffersModulateTwice) {
    const host::DisplayDeviceConfig config = host::DefaultDisplayDeviceConfig();
    ASSERT_FALSE(config.drivers.empty());
    ASSERT_FALSE(config.drivers[0].devices.empty());
    const host::D3DDEVICEDESC &hal = *config.drivers[0].devices[0].hardware;
    EXPECT_EQ(hal.maxTextureWidth, 1024u);
    EXPECT_TRUE(hal.textureOpCaps & host::D3DTEXOPCAPS_MODULATE2X);
}

struct AlphaBitsCase {
    uint32_t alphaMask;
    uint32_t sourceBlend;
};

class TranslucentAlphaBits : public D3DBackEnd, public ::testing::WithParamInterface<AlphaBitsCase> {};

TEST_P(TranslucentAlphaBits, OneBitCountsAsNoAlphaChannel) {
    // The number of set bits decides: 0x0 and 0x8000 have none and one and blend by the material's
    // alpha alone, while 0xF000 and 0xFF000000 have four and eight and use the texture's alpha
    // channel.
    texture_.hardware.format.alphaMask = GetParam().alphaMask;
    material_.flags = kTinted;
    SetupD3DTranslucent(state_, batch_, &material_);
    EXPECT_EQ(device_.RenderState(kStateSrcBlend), GetParam().sourceBlend);
    EXPECT_EQ(device_.RenderState(kStateAlphaBlendEnable), 1u);
    EXPECT_EQ(batch_.replaceAlpha, 1);
    // The vertices keep their own colours and only their alpha is replaced.
    EXPECT_EQ(batch_.useCurrentColour, 0);
    // The destination factor is checked only here, because in Direct3D the other source factor
    // settles both sides of the blend.
    if (GetParam().sourceBlend == kBlendSrcAlpha) {
        EXPECT_EQ(device_.RenderState(kStateDestBlend), kBlendInvSrcAlpha);
        EXPECT_EQ(device_.StageState(0, kStageColourOp), kOpModulate);
    } else {
        EXPECT_EQ(device_.StageState(0, kStageColourOp), kOpSelectArg1);
        EXPECT_EQ(device_.StageState(0, kStageAlphaOp), kOpModulate);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TranslucentAlphaBits,
                         ::testing::Values(AlphaBitsCase{0x0, kBlendSrcAlpha},
                                           AlphaBitsCase{0x8000, kBlendSrcAlpha},
                                           AlphaBitsCase{0xF000, kBlendBothSrcAlpha},
                                           AlphaBitsCase{0xFF000000u, kBlendBothSrcAlpha}));

TEST_F(D3DBackEnd, AlphaChannelTranslucencyKeepsTheRecordsZMode) {
    material_.flags = kTinted;
    // The depth mode is a value and not a switch: it must reach the device as 2, with depth writes
    // off, and become 0 only when no depth test is wanted.
    state_.zEnableValue = 2;
    SetupD3DTranslucent(state_, batch_, &material_);
    EXPECT_EQ(device_.RenderState(kStateZEnable), 2u) << "a w-buffer must not be compared as z";
    EXPECT_EQ(device_.RenderState(kStateZWriteEnable), 0u);
    state_.depthTestWanted = 0;
    SetupD3DTranslucent(state_, batch_, &material_);
    EXPECT_EQ(device_.RenderState(kStateZEnable), 0u);
}

// Pixels of the tool's test mesh on the reference device.
D3DRenderResult Render(uint32_t key, D3DTestMaterial material) {
    D3DRenderOptions options;
    options.key = key;
    options.material = material;
    D3DRenderResult result;
    std::string error;
    EXPECT_TRUE(tools::RenderD3DTestMesh(options, result, error)) << error;
    return result;
}

// Rows follow one another without padding; x and y must lie inside the picture, as nothing checks
// them.
uint16_t At(const D3DRenderResult &r, int x, int y) {
    return r.pixels[static_cast<size_t>(y) * D3DRenderResult::kWidth + x];
}

TEST(D3DTestMeshPixels, AdditiveRedOnTheWhiteTextureFillsTheQuadOnly) {
    const D3DRenderResult r = Render(1, D3DTestMaterial::Additive);
    for (int y = 0; y < D3DRenderResult::kHeight; y += 7)
        for (int x = 180; x < D3DRenderResult::kWidth; x += 7) {
            // The left and top edges belong to the quad, the right and bottom ones do not; column
            // 600 is sampled and must be black. Columns start at 180 because the near-clipped face
            // lies farther left.
            const bool inside = x >= 200 && x < 600 && y >= 150 && y < 450;
            ASSERT_EQ(At(r, x, y), inside ? 0xF800 : 0x0000) << x << "," << y;
        }
}

TEST(D3DTestMeshPixels, AnOpaqueTexturedMeshOfKeyZeroShowsTheWhiteTexture) {
    // The default variant writes no colour of its own: the white diffuse it is given instead of
    // what the store held leaves the texture as it is under MODULATE.
    const D3DRenderResult r = Render(0, D3DTestMaterial::Opaque);
    EXPECT_EQ(r.variant, "DrawD3DDefault");
    for (int y = 150; y < 450; y += 13)
        for (int x = 200; x < 600; x += 13)
            ASSERT_EQ(At(r, x, y), 0xFFFF) << x << "," << y;
}

TEST(D3DTestMeshPixels, TheNearClippedFaceIsColouredExactlyUpToThePlane) {
    const D3DRenderResult r = Render(1, D3DTestMaterial::Additive);
    // The face's corners on screen after the cut at z = 1: (50, 200), (150, 400), and the two
    // crossings from the corner at depth 0.5, in fan order.
    const float t = (1.0f - 4.0f) / (0.5f - 4.0f); // from a corner at depth 4
    // Takes a screen point at depth 4 back to view space, moves it by t towards the hidden corner
    // and projects it at depth 1, where the division drops out. (50, 200) lands near (97.1,
    // 242.9).
    auto cross = [&](float sx, float sy) {
        const float x = (sx - 400.0f) * 4.0f / 400.0f, y = (sy - 300.0f) * 4.0f / 400.0f;
        const float cx = (160.0f - 400.0f) * 0.5f / 400.0f, cy = 0.0f;
        return std::array<float, 2>{400.0f + (x + (cx - x) * t) * 400.0f,
                                    300.0f + (y + (cy - y) * t) * 400.0f};
    };
    const std::array<float, 2> polygon[4] = {cross(50, 200), {50, 200}, {150, 400}, cross(150, 400)};
    // Signed distance of a pixel centre from each edge; the polygon's winding gives the sign.
    auto distance = [&](float px, float py) {
        // The smallest of the four edge distances is positive only inside this convex polygon. The
        // sign of the summed area corrects for winding; it is negative here, so each distance is
        // negated.
        float d = 1e9f, area = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const auto &a = polygon[k], &b = polygon[(k + 1) % 4];
            area += a[0] * b[1] - b[0] * a[1];
        }
        for (int k = 0; k < 4; ++k) {
            const auto &a = polygon[k], &b = polygon[(k + 1) % 4];
            const float ex = b[0] - a[0], ey = b[1] - a[1];
            float e = (ex * (py - a[1]) - ey * (px - a[0])) / std::sqrt(ex * ex + ey * ey);
            d = std::min(d, area > 0 ? e : -e);
        }
        return d;
    };
    int lit = 0;
    for (int y = 190; y < 410; ++y)
        for (int x = 40; x < 200; ++x) {
            const float d = distance(x + 0.5f, y + 0.5f);
            // Pixel centres within 0.01 of an edge are left unchecked, since rounding may put them
            // on either side.
            if (d > 0.01f) {
                ASSERT_EQ(At(r, x, y), 0xF800) << x << "," << y;
                ++lit;
            } else if (d < -0.01f) {
                ASSERT_EQ(At(r, x, y), 0x0000) << x << "," << y;
            }
        }
    // Guards against a loop that found no inside pixels; the polygon covers about 4040.
    EXPECT_GT(lit, 1000);
}

} // namespace
