// The 3D device mesh back-end on the reference device's call recorder: a group's material set-up,
// the translucent flush's order and batching, and a mesh drawn through the batch.
#include "geometry/mesh_object.h"
#include "host/device3d.h"
#include "meshdraw/direct3d/d3d_material.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// This number selects a texture stage state; the ones after it select render states. The two kinds
// are read back through different calls on the device.
constexpr uint32_t kColourOp = 1;
constexpr uint32_t kZEnable = 7;
constexpr uint32_t kZWriteEnable = 14;
constexpr uint32_t kAlphaTestEnable = 15;
constexpr uint32_t kSrcBlend = 19;
constexpr uint32_t kAlphaBlendEnable = 27;

// Puts a recording device in place of the global one, so that tests can check state changes and
// draws without a real device. The former device is restored afterwards because device_ goes away
// with the fixture.
class D3DDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = D3DDevice;
        D3DDevice = &device_;
        pipeline_.batch = &batch_;
        pipeline_.renderState = &state_;
        state_.caps = D3DSTATE_READY;
    }
    void TearDown() override { D3DDevice = saved_; }

    size_t Count(const char *kind) const {
        size_t n = 0;
        for (const host::Device3DCall &call : device_.Calls())
            n += call.kind == kind;
        return n;
    }
    // Draw calls in the order they were issued, without the state changes between them.
    std::vector<const host::Device3DCall *> Draws() const {
        std::vector<const host::Device3DCall *> draws;
        for (const host::Device3DCall &call : device_.Calls())
            if (call.kind == "DrawPrimitive")
                draws.push_back(&call);
        return draws;
    }
    // A deferred polygon of n vertices whose x is its number and whose depth key is the key.
    void Defer(CModelMaterial *material, float key, uint32_t n, float x0) {
        CDeferredTriangle t;
        t.vertexCount = n;
        t.depthKey = key;
        t.material = material;
        // Taken before the vertices are appended, so it is the index of this polygon's first
        // vertex. A polygon deferred with x0 = 20 and four vertices has x values 20 to 23, which
        // identifies it again in the recorded draws.
        t.firstVertex = static_cast<uint32_t>(pipeline_.deferredVertices.size());
        for (uint32_t k = 0; k < n; ++k) {
            CDeferredVertex v;
            v.x = x0 + static_cast<float>(k);
            pipeline_.deferredVertices.push_back(v);
        }
        pipeline_.deferredTriangles.push_back(t);
    }

    host::D3DDeviceObject device_;
    host::D3DDeviceObject *saved_ = nullptr;
    CD3DTriangleBatch batch_;
    CD3DRenderState state_;
    CGeometryPipeline pipeline_{64, 64, 0};
};

// The counter steps by 0x102030 per group and is handed to the batch as its colour, so three
// groups end at 0x306090. It moves on even though nothing is drawn.
TEST_F(D3DDrawTest, GroupsWithoutMaterialTakeTheNextFalseColourAndAreSkipped) {
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(SetupD3DMaterial(state_, batch_, nullptr), kD3DGroupSkip);
    EXPECT_EQ(state_.colourCounter, 3u * 0x102030u);
    EXPECT_EQ(batch_.currentColour, 3u * 0x102030u);
    EXPECT_EQ(batch_.useCurrentColour, 1);
}

TEST_F(D3DDrawTest, TranslucentMaterialIsDeferredWithoutAnyDeviceCall) {
    CModelMaterial material;
    material.flags = 0x2000000;
    // The call count is compared before and after: deferring must leave the device's state alone,
    // since the group's states are set only when it is flushed.
    const size_t before = device_.Calls().size();
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material), kD3DGroupDefer);
    EXPECT_EQ(device_.Calls().size(), before);
    // Without a texture and not translucent: not drawn.
    material.flags = 0;
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material), kD3DGroupSkip);
}

// The three set-ups run on one device whose states persist. Each must therefore write the states
// it depends on instead of relying on what the previous material left.
TEST_F(D3DDrawTest, TexturedMaterialsSetTheirBlendAndDepthStates) {
    CModelTexture texture;
    CModelMaterial material;
    material.texture = &texture;
    material.colourA = ColourRGBA(1.0f, 0.5f, 0.0f, 1.0f);

    // Opaque and alpha-tested, depth wanted.
    material.flags = 0x1;
    state_.depthTestWanted = 1;
    // A value other than 1, to show that the configured depth mode itself reaches the device and
    // not a plain on switch.
    state_.zEnableValue = 2;
    state_.modulateByVertexColour = 1;
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material), kD3DGroupDraw);
    EXPECT_EQ(device_.RenderState(kZEnable), 2u);
    EXPECT_EQ(device_.RenderState(kZWriteEnable), 1u);
    EXPECT_EQ(device_.RenderState(kAlphaBlendEnable), 1u);
    EXPECT_EQ(device_.RenderState(kAlphaTestEnable), 1u);
    EXPECT_EQ(device_.StageState(0, kColourOp), 4u); // modulate
    // The vertex colours are kept here; the tinted material below replaces them.
    EXPECT_EQ(batch_.useCurrentColour, 0);

    // Additive and tinted with modulate-2x: the material's colour on every vertex, no depth writes.
    material.flags = 0x2000002;
    // Added to the existing bits, so the ready bit set by the fixture stays.
    state_.caps |= D3DSTATE_MODULATE2X;
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material), kD3DGroupDraw);
    EXPECT_EQ(device_.StageState(0, kColourOp), 5u);
    EXPECT_EQ(batch_.useCurrentColour, 1);
    // The material colour (1, 0.5, 0) with alpha 1, packed with truncation: 0.5 * 255 = 127.5
    // becomes 0x7F.
    EXPECT_EQ(batch_.currentColour, 0xFFFF7F00u);
    EXPECT_EQ(device_.RenderState(kZWriteEnable), 0u);
    EXPECT_EQ(device_.RenderState(kSrcBlend), 2u);

    // Depth not wanted: off for an opaque material.
    material.flags = 0;
    state_.depthTestWanted = 0;
    EXPECT_EQ(SetupD3DMaterial(state_, batch_, &material), kD3DGroupDraw);
    // Zero is written even though zEnableValue is still 2, so the wish for depth testing takes
    // precedence over the mode.
    EXPECT_EQ(device_.RenderState(kZEnable), 0u);
    // The material before had switched blending on, so an opaque one has to switch it off
    // explicitly.
    EXPECT_EQ(device_.RenderState(kAlphaBlendEnable), 0u);
}

TEST_F(D3DDrawTest, FlushWithNothingDeferredSetsNoStateAndDrawsNothing) {
    pipeline_.FlushTranslucentD3D();
    EXPECT_TRUE(device_.Calls().empty());
}

// A larger key is nearer, so polygons are drawn by rising key: 0.1, 0.3, then the two at 0.5 in
// the order they were deferred. Neighbours with the same material share a call.
TEST_F(D3DDrawTest, FlushDrawsFarToNearOneCallPerMaterialRun) {
    CModelMaterial a, b;
    a.flags = b.flags = 0x2000000;
    Defer(&a, 0.5f, 3, 10.0f);  // nearest
    Defer(&a, 0.1f, 4, 20.0f);  // farthest: a quad, two triangles
    Defer(&b, 0.3f, 3, 30.0f);  // between
    Defer(&a, 0.5f, 3, 40.0f);  // same key as the first, deferred after it
    pipeline_.FlushTranslucentD3D();
    const std::vector<const host::Device3DCall *> draws = Draws();
    // Material a needs two calls because b lies between its polygons in depth; merging them would
    // break the far-to-near order.
    ASSERT_EQ(draws.size(), 3u);
    // The quad's four vertices are unrolled into two triangles.
    ASSERT_EQ(draws[0]->vertices.size(), 6u);
    EXPECT_FLOAT_EQ(draws[0]->vertices[0].x, 20.0f);
    ASSERT_EQ(draws[1]->vertices.size(), 3u);
    EXPECT_FLOAT_EQ(draws[1]->vertices[0].x, 30.0f);
    ASSERT_EQ(draws[2]->vertices.size(), 6u);
    EXPECT_FLOAT_EQ(draws[2]->vertices[0].x, 10.0f);
    // Vertex 3 begins the second triangle of the call, so equal keys kept their order of deferral.
    EXPECT_FLOAT_EQ(draws[2]->vertices[3].x, 40.0f);
    // The flush reads the store without emptying it, so clearing it before new faces are deferred
    // is left to the caller.
    EXPECT_EQ(pipeline_.deferredTriangles.size(), 4u) << "the store is kept";
}

} // namespace
