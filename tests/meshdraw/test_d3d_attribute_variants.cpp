// The eleven device variants that carry colours or texture coordinates: what each writes into the
// batch and the store, how their crossings interpolate, the flush of their records, the callable
// deferrals, and their pixels on the reference device with its highlight and fog.
#include "geometry/camera_view.h"
#include "geometry/colour.h"
#include "geometry/mesh_object.h"
#include "host/device3d.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"
#include "tools/d3d_render.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Material flag that makes this fixture's textured material go to the translucent store instead of
// the device. The tests below set it whenever they want deferred records.
constexpr uint32_t kTinted = 0x2000000;

// What a variant key asks for, decoded so that one test body can state its expectations for each
// key.
struct Attributes {
    bool diffuse, specular;
    int stages;
};
// Bit 0x20000 selects corner colours and 0x40000 highlight colours. The low two bits give the
// coordinate sets: 3 means two, 1 means one, and anything else none. For example, 0x60001 is both
// colours with one set.
Attributes Of(uint32_t key) {
    return {(key & 0x20000) != 0, (key & 0x40000) != 0, (key & 3) == 3 ? 2 : (key & 3) == 1 ? 1 : 0};
}
// Builds the attribute mask expected in a deferred record: 1 diffuse, 2 specular, 4 first set, 8
// second set. Two sets imply the bit of the first, so 0x20003 gives 1 + 4 + 8 = 13.
uint32_t MaskOf(uint32_t key) {
    const Attributes a = Of(key);
    return (a.diffuse ? 1u : 0u) | (a.specular ? 2u : 0u) | (a.stages >= 1 ? 4u : 0u) |
           (a.stages >= 2 ? 8u : 0u);
}

// Faces given by their view-space corners, each corner its own vertex and colour index, on a
// recording device; two coordinate sets that differ.
class AttributeVariants : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is a global, so its former value is kept and put back after each test.
        saved_ = D3DDevice;
        D3DDevice = &device_;
        pipeline_.batch = &batch_;
        pipeline_.renderState = &state_;
        state_.caps = D3DSTATE_READY;
        state_.modulateByVertexColour = 1;
        state_.depthTestWanted = 1;
        texture_.hardware.format.alphaMask = 0xFF000000u;
        material_.colourA = ColourRGBA(1.0f, 1.0f, 1.0f, 0.5f);
        material_.texture = &texture_;
        view_.projectionKind = kProjectionPerspective;
        view_.SetViewportRect(0, 599, 799, 0);
        // With centre (400, 300) and a scale of 400, a view point at x = 1, z = 5 lies 80 pixels
        // from the centre column.
        view_.SetCentre(400.0f, 300.0f);
        view_.SetFocalScales(400.0f, 400.0f);
        view_.SetNear(1.0f);
        view_.SetFar(100.0f);
        view_.UpdateFrustum();
    }
    // device_ dies with the fixture; without this the global would be left pointing at a destroyed
    // object.
    void TearDown() override { D3DDevice = saved_; }

    // Builds a mesh in which no two corners share a vertex: face f owns vertices 3f to 3f + 2, and
    // the position and colour indices are equal. The groups list gives the face count of each
    // material group; a caller that passes it must fill pipeline_.materials itself. Without it,
    // one group holds all faces. It can be called repeatedly within a test.
    void Faces(const std::vector<std::array<Vec3, 3>> &faces, const std::vector<uint16_t> &groups = {}) {
        const uint32_t n = static_cast<uint32_t>(faces.size() * 3);
        pipeline_.Resize(n, static_cast<uint32_t>(faces.size()), n, 0);
        uv0_.resize(n);
        uv1_.resize(n);
        // The index lists below are appended to, so a second call must start from an empty mesh.
        mesh_ = CMeshGeometry();
        uint16_t v = 0;
        for (size_t f = 0; f < faces.size(); ++f) {
            uint8_t code = 0;
            for (const Vec3 &c : faces[f]) {
                pipeline_.viewVertices[v] = ViewSpaceVertex{c.x, c.y, c.z, 0.0f};
                // A corner exactly on a plane counts as inside. Only depth is coded here; the side
                // planes are not considered.
                const uint8_t vc = c.z < view_.nearDist ? CLIP_NEAR : c.z > view_.farDist ? CLIP_FAR : 0;
                pipeline_.vertexCodes[v] = vc;
                // Corners before the near plane get no projection, since their depth may be zero
                // or negative. The clipper has to work from their view-space position.
                if (vc != CLIP_NEAR) {
                    float p[4];
                    view_.ProjectVertex(p, c);
                    pipeline_.projectedVertices[v] = ProjectedVertex{p[0], p[1], p[2], p[3]};
                }
                // The three channels grow at different rates, so a swapped channel or a wrong
                // vertex changes the value. Vertex 0 is 0xFF010203 and vertex 1 is 0xFF020406.
                pipeline_.diffuseColours[v] = 0xFF000000u | (0x10203u * (v + 1));
                // The highlight alpha steps through 0, 0x40, 0x80 and 0xC0, so it varies between
                // the corners of a face and its interpolation is tested too. Vertex 3 is
                // 0xC00C0804.
                pipeline_.specularColours[v] = (0x40u * (v % 4)) << 24 | (0x30201u * (v + 1));
                // Steps of 1/8 and 1/16 are exact in binary, which allows exact comparisons.
                uv0_[v] = Vec2(0.125f * v, 1.0f - 0.0625f * v);
                // The second set starts at u = 2, out of the first set's range in these small
                // meshes, so a mix-up of the two is noticed.
                uv1_[v] = Vec2(2.0f + v, 3.0f - v);
                // The face code is the union of its corners' codes, so a face that crosses both
                // planes carries both bits.
                code |= vc;
                mesh_.indices.PushBack(v);
                mesh_.cornerRenderVertex.PushBack(v);
                ++v;
            }
            pipeline_.faceCodes[f] = code;
        }
        // These pointers refer to storage sized by Resize above, so they are set again on each
        // call, after it.
        pipeline_.finalFaceCodes = pipeline_.faceCodes.Data();
        pipeline_.diffusePointer = pipeline_.diffuseColours.Data();
        pipeline_.specularPointer = pipeline_.specularColours.Data();
        mesh_.faceCount = static_cast<uint32_t>(faces.size());
        mesh_.vertexCount = n;
        if (groups.empty()) {
            mesh_.materialGroupCount = 1;
            mesh_.materialFaceCounts.PushBack(static_cast<uint16_t>(faces.size()));
            pipeline_.materials = {&material_, nullptr};
        } else {
            mesh_.materialGroupCount = static_cast<uint32_t>(groups.size());
            for (uint16_t g : groups)
                mesh_.materialFaceCounts.PushBack(g);
        }
        Rewind();
    }
    // A draw advances the coordinate pointers through the mesh. They must be put back to the start
    // before the same faces are drawn or deferred again.
    void Rewind() {
        pipeline_.stageCoords[0] = uv0_.data();
        pipeline_.stageCoords[1] = uv1_.data();
    }
    // Returns pointers into the device's own log, so it is called after the drawing it is meant to
    // examine.
    std::vector<const host::Device3DCall *> Draws() const {
        std::vector<const host::Device3DCall *> draws;
        for (const host::Device3DCall &call : device_.Calls())
            if (call.kind == "DrawPrimitive")
                draws.push_back(&call);
        return draws;
    }
    ColourRGBA Float(uint32_t packed) const {
        ColourARGB c;
        c.value = packed;
        return c.ToRGBA();
    }
    // Expected colour of a crossing: unpack both ends to floats, mix all four channels as a + (b -
    // a) * t, and pack again. The order of the ends matters, because packing truncates and the
    // opposite direction could round to another byte.
    uint32_t Lerp(uint32_t a, uint32_t b, float t) const {
        return ColourARGB::FromRGBA(Float(a) + (Float(b) - Float(a)) * t).value;
    }

    host::D3DDeviceObject device_;
    host::D3DDeviceObject *saved_ = nullptr;
    CD3DTriangleBatch batch_;
    CD3DRenderState state_;
    CGeometryPipeline pipeline_{8, 8, 0};
    CCameraView view_;
    CMeshGeometry mesh_;
    std::vector<Vec2> uv0_, uv1_;
    CModelTexture texture_;
    CModelMaterial material_;
};

// Four colour choices (none, diffuse, specular, both) times zero, one or two coordinate sets make
// twelve; the key with no attribute at all is left out.
const uint32_t kKeys[11] = {0x1,     0x3,     0x20000, 0x20001, 0x20003, 0x40000,
                            0x40001, 0x40003, 0x60000, 0x60001, 0x60003};

// Runs each parameterised test below once per key in kKeys.
class EachKey : public AttributeVariants, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(EachKey, BatchSlotsCarryWhatTheKeyNamesAndFixedColoursOtherwise) {
    const uint32_t key = GetParam();
    const Attributes a = Of(key);
    // An unclipped face, a near-clipped one (in, in, out) and one crossing both planes.
    Faces({{Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)},
           {Vec3(-1, -1, 2), Vec3(1, -1, 2), Vec3(0, 1, 0.5f)},
           {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 200)}});
    // What earlier polygons left in the store must not survive.
    for (uint32_t k = 0; k < 32; ++k) {
        batch_.vertices[k].diffuse = 0x12345678u;
        batch_.vertices[k].specular = 0x9ABCDEF0u;
    }
    material_.colourA.a = 1.0f;
    pipeline_.DrawDirect3D(view_, mesh_, key, 0);
    const auto draws = Draws();
    // The three faces share a material, so they must leave the batch in one call, clipped or not.
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<host::TLVertex> &v = draws[0]->vertices;
    // 3 for the whole face, 6 for the quadrilateral, 9 for the pentagon.
    ASSERT_EQ(v.size(), 18u);
    // Whole faces are copied, not recomputed: packed colours and coordinates arrive bit for bit.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(v[k].diffuse, a.diffuse ? pipeline_.diffuseColours[k] : 0xFFFFFFFFu) << k;
        EXPECT_EQ(v[k].specular, a.specular ? pipeline_.specularColours[k] : 0u) << k;
        if (a.stages >= 1) {
            EXPECT_EQ(v[k].tu0, uv0_[k].u);
            EXPECT_EQ(v[k].tv0, uv0_[k].v);
        }
        if (a.stages >= 2) {
            EXPECT_EQ(v[k].tu1, uv1_[k].u);
            EXPECT_EQ(v[k].tv1, uv1_[k].v);
        }
    }
    // The fixed colours must also be written for vertices made by clipping, where the values
    // planted above would otherwise remain.
    for (size_t k = 3; k < v.size(); ++k) {
        if (!a.diffuse) {
            EXPECT_EQ(v[k].diffuse, 0xFFFFFFFFu) << k;
        }
        if (!a.specular) {
            EXPECT_EQ(v[k].specular, 0u) << k;
        }
    }
    // The quadrilateral, fan X53, 3, 4, X45 unrolled to X53, 3, 4, 4, X53, X45: each crossing
    // measured from the edge's previous corner, the corners as stored.
    const float t45 = (1.0f - 2.0f) / (0.5f - 2.0f), t53 = (1.0f - 0.5f) / (2.0f - 0.5f);
    // Corner 5, at depth 0.5, is outside; corners 3 and 4 are at depth 2. Edge 4 -> 5 is crossed
    // at t45 = 2/3 and edge 5 -> 3 at t53 = 1/3, so each point lies a third of the way from corner
    // 5.
    const host::TLVertex &c53 = v[3], &c45 = v[8];
    EXPECT_EQ(v[4].rhw, 0.5f);
    EXPECT_EQ(c53.rhw, 1.0f);
    EXPECT_EQ(c45.rhw, 1.0f);
    if (a.diffuse) {
        EXPECT_EQ(v[4].diffuse, pipeline_.diffuseColours[3]);
        EXPECT_EQ(c45.diffuse, Lerp(pipeline_.diffuseColours[4], pipeline_.diffuseColours[5], t45));
        EXPECT_EQ(c53.diffuse, Lerp(pipeline_.diffuseColours[5], pipeline_.diffuseColours[3], t53));
    }
    if (a.specular) {
        EXPECT_EQ(c45.specular, Lerp(pipeline_.specularColours[4], pipeline_.specularColours[5], t45));
    }
    if (a.stages >= 1) {
        // With u going from 0.5 at corner 4 to 0.625 at corner 5, the crossing gets 0.5 + 0.125 *
        // 2/3 = 0.583.
        EXPECT_EQ(c45.tu0, uv0_[4].u + (uv0_[5].u - uv0_[4].u) * t45);
    }
    if (a.stages >= 2) {
        EXPECT_EQ(c45.tv1, uv1_[4].v + (uv1_[5].v - uv1_[4].v) * t45);
        // This edge starts at the outside corner: u goes from 7 toward 5, so a third of the way
        // gives 6.333.
        EXPECT_EQ(c53.tu1, uv1_[5].u + (uv1_[3].u - uv1_[5].u) * t53);
    }
}

TEST_P(EachKey, DeferredRecordsCarryTheKeysMaskAndAQuadrilateralTheMeanOfItsFourRhw) {
    const uint32_t key = GetParam();
    const Attributes a = Of(key);
    material_.flags = kTinted;
    Faces({{Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)},
           {Vec3(-1, -1, 2), Vec3(1, -1, 3), Vec3(0, 1, 0.5f)}});
    pipeline_.DrawDirect3D(view_, mesh_, key, 0);
    // Deferring records the faces and leaves the device undrawn until the flush.
    EXPECT_TRUE(Draws().empty());
    ASSERT_EQ(pipeline_.deferredTriangles.size(), 2u);
    for (const CDeferredTriangle &t : pipeline_.deferredTriangles)
        EXPECT_EQ(t.attributeFlags, MaskOf(key));
    // The first face is whole, so its corners are the first three stored vertices. Coordinates
    // that the key does not name are stored as zero.
    for (int k = 0; k < 3; ++k) {
        const CDeferredVertex &d = pipeline_.deferredVertices[k];
        EXPECT_EQ(d.diffuse, a.diffuse ? pipeline_.diffuseColours[k] : 0xFFFFFFFFu);
        EXPECT_EQ(d.specular, a.specular ? pipeline_.specularColours[k] : 0u);
        EXPECT_EQ(d.u1, a.stages >= 1 ? uv0_[k].u : 0.0f);
        EXPECT_EQ(d.u2, a.stages >= 2 ? uv1_[k].u : 0.0f);
    }
    const CDeferredTriangle &quad = pipeline_.deferredTriangles[1];
    ASSERT_EQ(quad.vertexCount, 4u);
    // Added in stored order, because float addition depends on it: 1 + 1/2 + 1/3 + 1, a mean of
    // about 0.708.
    float sum = 0.0f;
    for (uint32_t k = 0; k < 4; ++k)
        sum += pipeline_.deferredVertices[quad.firstVertex + k].w;
    // Compared as bits, since the key decides the drawing order and even a last-place difference
    // could reorder two polygons.
    EXPECT_EQ(std::bit_cast<uint32_t>(quad.depthKey), std::bit_cast<uint32_t>(sum / 4.0f));
    // X35, 3, 4, X45: the crossing of edge 4 -> 5 is measured from the inside corner 4.
    const float t = (1.0f - 3.0f) / (0.5f - 3.0f);
    // Here t is -2 / -2.5 = 0.8. Stored polygons measure both crossings from the inside corner,
    // unlike drawn ones, which follow the direction of the edge.
    const CDeferredVertex &crossing = pipeline_.deferredVertices[quad.firstVertex + 3];
    EXPECT_EQ(crossing.w, 1.0f);
    if (a.diffuse) {
        EXPECT_EQ(crossing.diffuse, Lerp(pipeline_.diffuseColours[4], pipeline_.diffuseColours[5], t));
    }
    if (a.stages >= 2) {
        // v goes from -1 at corner 4 to -2 at corner 5, so the crossing gets -1.8.
        EXPECT_EQ(crossing.v2, uv1_[4].v + t * (uv1_[5].v - uv1_[4].v));
    }
}

// Position, colour and coordinate data are read through separate cursors. A group that draws
// nothing still has to move each of them past its faces, or the next group would be drawn with the
// wrong corners' data.
TEST_P(EachKey, ASkippedGroupMovesEveryCursorSoTheNextGroupReadsItsOwnData) {
    const uint32_t key = GetParam();
    const Attributes a = Of(key);
    Faces(
        {{Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)}, {Vec3(-1, -1, 4), Vec3(1, -1, 4), Vec3(0, 1, 4)}},
        {1, 1});
    // The first group has no material and is skipped; the second holds the face at depth 4.
    pipeline_.materials = {nullptr, &material_, nullptr};
    material_.colourA.a = 1.0f;
    pipeline_.DrawDirect3D(view_, mesh_, key, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0]->vertices.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        const host::TLVertex &v = draws[0]->vertices[k];
        // 1/4 identifies the second face; the skipped one, at depth 5, would give 0.2.
        EXPECT_EQ(v.rhw, 0.25f);
        if (a.diffuse) {
            EXPECT_EQ(v.diffuse, pipeline_.diffuseColours[3 + k]);
        }
        if (a.specular) {
            EXPECT_EQ(v.specular, pipeline_.specularColours[3 + k]);
        }
        if (a.stages >= 1) {
            EXPECT_EQ(v.tu0, uv0_[3 + k].u);
        }
        if (a.stages >= 2) {
            EXPECT_EQ(v.tu1, uv1_[3 + k].u);
        }
    }
}

// Names each case after its key, such as Key20001. Test names must be unique and may hold only
// letters, digits and underscores. The longest text, "Key" with eight hex digits and the
// terminator, takes 12 of the 16 bytes.
INSTANTIATE_TEST_SUITE_P(Table, EachKey, ::testing::ValuesIn(kKeys), [](const auto &info) {
    char name[16];
    std::snprintf(name, sizeof name, "Key%X", info.param);
    return std::string(name);
});

// Crossing colours pass through floats and back, so the truncation in packing must not lower a
// byte that was exact to begin with.
TEST(ColourConversions, EveryByteSurvivesToFloatAndBackAndTheMidpointTruncates) {
    for (uint32_t b = 0; b < 256; ++b) {
        ColourARGB c;
        c.value = b << 24 | b << 16 | b << 8 | b;
        EXPECT_EQ(ColourARGB::FromRGBA(c.ToRGBA()).value, c.value) << b;
    }
    ColourARGB black, white;
    black.value = 0xFF000000u;
    white.value = 0xFFFFFFFFu;
    const ColourRGBA a = black.ToRGBA(), b = white.ToRGBA();
    // Half of 255 is 127.5, which is cut to 0x7F instead of rounded to 0x80. Alpha is 0xFF at both
    // ends and stays so.
    EXPECT_EQ(ColourARGB::FromRGBA(a + (b - a) * 0.5f).value, 0xFF7F7F7Fu);
}

TEST_F(AttributeVariants, ADrawnFaceCrossingBothPlanesGetsColoursAtEveryCrossingFarFirstFromBeyond) {
    // Corner 0 near, 1 inside, 2 beyond the far plane.
    Faces({{Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 200)}});
    material_.colourA.a = 1.0f;
    pipeline_.DrawDirect3D(view_, mesh_, 0x60003, 0);
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const auto &v = draws[0]->vertices;
    ASSERT_EQ(v.size(), 9u);
    // Fan F (far 2->0), V1 (near 2->0), V2 (near 0->1), V3 corner 1, V4 (far 1->2).
    const host::TLVertex fan[5] = {v[0], v[1], v[2], v[5], v[8]};
    // The nine vertices are three triangles of a fan. The first one supplies three fan points, and
    // each later one adds a new point in its last place, hence indices 5 and 8.
    const uint32_t *d = pipeline_.diffuseColours.Data();
    // On edge 2 -> 0 the far plane comes at t = 0.501 and the near plane at 0.997, which is why
    // the far point precedes the near one.
    const float tFar20 = (100.0f - 200.0f) / (0.5f - 200.0f), tNear20 = (1.0f - 200.0f) / (0.5f - 200.0f);
    const float tNear01 = (1.0f - 0.5f) / (5.0f - 0.5f), tFar12 = (100.0f - 5.0f) / (200.0f - 5.0f);
    EXPECT_EQ(fan[0].diffuse, Lerp(d[2], d[0], tFar20));
    EXPECT_EQ(fan[1].diffuse, Lerp(d[2], d[0], tNear20));
    EXPECT_EQ(fan[2].diffuse, Lerp(d[0], d[1], tNear01));
    EXPECT_EQ(fan[3].diffuse, d[1]);
    EXPECT_EQ(fan[4].diffuse, Lerp(d[1], d[2], tFar12));
    EXPECT_EQ(fan[0].tu1, uv1_[2].u + (uv1_[0].u - uv1_[2].u) * tFar20);
    EXPECT_EQ(fan[4].specular, Lerp(pipeline_.specularColours[1], pipeline_.specularColours[2], tFar12));

    // Deferred, the same face is cut at the near plane only: its far corner stays.
    material_.flags = kTinted;
    // The draw above left the coordinate pointers past the face.
    Rewind();
    pipeline_.DrawDirect3D(view_, mesh_, 0x60003, 0);
    ASSERT_EQ(pipeline_.deferredTriangles.size(), 1u);
    ASSERT_EQ(pipeline_.deferredTriangles[0].vertexCount, 4u);
    // Stored order is the two near crossings, corner 1, then corner 2. Its w of 0.005 is below the
    // far plane's 0.01, which shows that it was not cut.
    EXPECT_FLOAT_EQ(pipeline_.deferredVertices[3].w, 1.0f / 200.0f);
}

TEST_F(AttributeVariants, TheFlushCopiesBothCoordinatePairsAndKeepsCornerColoursUnderTheMaterialsAlpha) {
    material_.flags = kTinted;
    Faces({{Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)}});
    pipeline_.DrawDirect3D(view_, mesh_, 0x20003, 0);
    // The draw only filled the store; the flush turns the records into device vertices.
    pipeline_.FlushTranslucentD3D();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    for (int k = 0; k < 3; ++k) {
        const host::TLVertex &v = draws[0]->vertices[k];
        // One coordinate is checked from each pair, u of the first and v of the second, so a pair
        // copied twice would fail.
        EXPECT_EQ(v.tu0, uv0_[k].u);
        EXPECT_EQ(v.tv1, uv1_[k].v);
        // The corner's rgb, the material's alpha of 0.5.
        EXPECT_EQ(v.diffuse, (pipeline_.diffuseColours[k] & 0xFFFFFF) | 0x7F000000u);
        EXPECT_EQ(v.specular, 0u);
    }
}

// The deferrals can be called directly as well as reached through a drawing variant. Both ways
// must give identical records for the same near-clipped face.
TEST_F(AttributeVariants, EachCallableDeferralGivesTheRecordsOfItsVariant) {
    struct Case {
        uint32_t key;
        void (CGeometryPipeline::*defer)(const CCameraView &, CModelMaterial *, const void *);
    } cases[] = {{0x20000, &CGeometryPipeline::DeferClippedFaceDiffuse},
                 {0x60000, &CGeometryPipeline::DeferClippedFaceDiffuseSpecular},
                 {0x60001, &CGeometryPipeline::DeferClippedFaceTex1DiffuseSpecular},
                 {0x60003, &CGeometryPipeline::DeferClippedFaceTex2DiffuseSpecular}};
    material_.flags = kTinted;
    for (const Case &c : cases) {
        Faces({{Vec3(-1, -1, 2), Vec3(1, -1, 3), Vec3(0, 1, 0.5f)}});
        // Records accumulate in the store, so the previous case's must go before this one is
        // counted.
        pipeline_.deferredTriangles.clear();
        pipeline_.deferredVertices.clear();
        pipeline_.DrawDirect3D(view_, mesh_, c.key, 0);
        ASSERT_EQ(pipeline_.deferredTriangles.size(), 1u);
        // Copied by value, because the store is cleared and filled again below.
        const std::vector<CDeferredVertex> fromVariant = pipeline_.deferredVertices;
        const CDeferredTriangle record = pipeline_.deferredTriangles[0];
        pipeline_.deferredTriangles.clear();
        pipeline_.deferredVertices.clear();
        // The cursors on the face, as the variant had them.
        Rewind();
        // The direct call does not position itself: it reads the face under the cursors, which the
        // draw has already moved on. Corner indices, colour indices, face code and coordinates
        // must all point at the same face.
        pipeline_.positionCursor = mesh_.indices.Data();
        pipeline_.colourCursor = mesh_.cornerRenderVertex.Data();
        pipeline_.faceCodeCursor = pipeline_.faceCodes.Data();
        (pipeline_.*c.defer)(view_, &material_, nullptr);
        ASSERT_EQ(pipeline_.deferredTriangles.size(), 1u) << std::hex << c.key;
        const CDeferredTriangle &t = pipeline_.deferredTriangles[0];
        EXPECT_EQ(t.attributeFlags, record.attributeFlags);
        EXPECT_EQ(t.vertexCount, record.vertexCount);
        EXPECT_EQ(std::bit_cast<uint32_t>(t.depthKey), std::bit_cast<uint32_t>(record.depthKey));
        ASSERT_EQ(pipeline_.deferredVertices.size(), fromVariant.size());
        // Whole vertices are compared byte by byte, so a different rounding or a different sign of
        // zero counts as a mismatch.
        for (size_t k = 0; k < fromVariant.size(); ++k)
            EXPECT_EQ(std::memcmp(&pipeline_.deferredVertices[k], &fromVariant[k], sizeof(CDeferredVertex)),
                      0)
                << std::hex << c.key << " vertex " << k;
    }
}

// Pixels of the tool's test mesh on the reference device.
tools::D3DRenderResult Render(uint32_t key, tools::D3DTestMaterial material, bool fog = false,
                              uint32_t fogColour = 0, bool specular = false) {
    // A failed render marks the test as failed but does not stop it; the caller still gets the
    // result object in whatever state it was left.
    tools::D3DRenderOptions options;
    options.key = key;
    options.material = material;
    options.fog = fog;
    options.fogColour = fogColour;
    options.specular = specular;
    tools::D3DRenderResult result;
    std::string error;
    EXPECT_TRUE(tools::RenderD3DTestMesh(options, result, error)) << error;
    return result;
}

// Pixels are stored row by row in 16 bits, five for red, six for green and five for blue. The
// coordinates are not range-checked.
uint16_t At(const tools::D3DRenderResult &r, int x, int y) {
    return r.pixels[static_cast<size_t>(y) * tools::D3DRenderResult::kWidth + x];
}

TEST(AttributeVariantPixels, TwoCoordinateSetsDrawAsOneAndTheOpaqueTextureIsUntinted) {
    using tools::D3DTestMaterial;
    const auto one = Render(1, D3DTestMaterial::Opaque), two = Render(3, D3DTestMaterial::Opaque);
    EXPECT_EQ(one.pixels, two.pixels);
    // Samples the interior of the mesh at every eleventh pixel. White here means that the material
    // colour did not tint the opaque texture.
    for (int y = 150; y < 450; y += 11)
        for (int x = 200; x < 600; x += 11)
            ASSERT_EQ(At(one, x, y), 0xFFFF) << x << "," << y;
    // Without fog a key with highlight colours draws as the key without them.
    EXPECT_EQ(Render(0x40001, D3DTestMaterial::Opaque).pixels, one.pixels);
}

TEST(AttributeVariantPixels, CornerColoursOnTheWhiteTextureMeetAtTheCentroid) {
    const auto r = Render(0x20001, tools::D3DTestMaterial::Opaque);
    // Face 0's corners red, green, blue at (200, 150), (600, 150), (200, 450): a third each at
    // (333.3, 250).
    const uint16_t p = At(r, 333, 250);
    // Split into channels, a third of full strength is 10.3 of 31 or 21 of 63. The tolerance of
    // one level allows for truncation and for the sample being slightly off the true centroid.
    const int red = p >> 11, green = (p >> 5) & 0x3F, blue = p & 0x1F;
    EXPECT_NEAR(red, 31.0 / 3, 1.0);
    EXPECT_NEAR(green, 63.0 / 3, 1.0);
    EXPECT_NEAR(blue, 31.0 / 3, 1.0);
}

TEST(AttributeVariantPixels, FogTurnsTowardItsColourWhereTheHighlightAlphaFalls) {
    // The highlight alpha serves as the fog factor, so this key carries fog even with the
    // highlight itself left off. The fog colour is pure blue, which is 0x001F in a 16-bit pixel.
    const auto r = Render(0x40001, tools::D3DTestMaterial::Opaque, true, 0x0000FF);
    // At the corner (200, 450) the fog factor is 0: all fog. At (600, 150) it is 255: none.
    EXPECT_EQ(At(r, 201, 448), 0x001F);
    // Both samples sit a pixel or two inside the corner, so that the triangle surely covers them.
    EXPECT_EQ(At(r, 598, 151), 0xFFFF);
    // Between, red and green fall toward the corner while blue stays.
    const uint16_t mid = At(r, 300, 350);
    EXPECT_LT(mid >> 11, 31);
    EXPECT_GT(mid >> 11, 0);
    // White and the blue fog both have full blue, so no mixture of them can lower that channel.
    EXPECT_EQ(mid & 0x1F, 0x1F);
}

} // namespace
