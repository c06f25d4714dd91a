// The 3D device's triangle batch, on the reference device's call recorder: fans unrolled in place,
// the two colour modes, what a flush draws, and a batch that fills up.
#include "host/device3d.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_triangle_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

class TriangleBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = D3DDevice;
        D3DDevice = &device_;
    }
    void TearDown() override { D3DDevice = saved_; }

    std::vector<const host::Device3DCall *> Draws() const {
        std::vector<const host::Device3DCall *> draws;
        for (const host::Device3DCall &call : device_.Calls())
            if (call.kind == "DrawPrimitive")
                draws.push_back(&call);
        return draws;
    }
    // A fan vertex whose x is its number in the fan.
    void Add(float n) { batch_.AddVertex(n, 2.0f * n, 0.5f, 0.5f); }

    host::D3DDeviceObject device_;
    host::D3DDeviceObject *saved_ = nullptr;
    CD3DTriangleBatch batch_;
};

std::vector<float> Xs(const host::TLVertex *v, size_t n) {
    std::vector<float> xs;
    for (size_t i = 0; i < n; ++i)
        xs.push_back(v[i].x);
    return xs;
}

TEST_F(TriangleBatchTest, FansBecomeListTrianglesInPlace) {
    // 0 is the fan's first vertex F.
    const struct {
        int vertices;
        std::vector<float> list;
    } cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 2, 0, 3}},
        {5, {0, 1, 2, 2, 0, 3, 3, 0, 4}},
    };
    for (const auto &c : cases) {
        batch_.Clear();
        batch_.BeginFan();
        for (int i = 0; i < c.vertices; ++i)
            Add(static_cast<float>(i));
        EXPECT_EQ(Xs(batch_.vertices.get(), batch_.Count()), c.list) << c.vertices;
    }
    // Each slot is a whole copy: the repeated vertices keep their y.
    EXPECT_EQ(batch_.vertices[3].y, 4.0f);
    EXPECT_EQ(batch_.vertices[4].y, 0.0f);
}

TEST_F(TriangleBatchTest, FlushDrawsOneTriangleListAndEmptiesTheBatch) {
    batch_.Flush();
    EXPECT_TRUE(Draws().empty());
    batch_.BeginFan();
    for (int i = 0; i < 5; ++i)
        Add(static_cast<float>(i));
    batch_.Flush();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->a, 4u);     // triangle list
    EXPECT_EQ(draws[0]->b, 0x2C4u); // vertex format
    EXPECT_EQ(draws[0]->c, 9u);
    EXPECT_EQ(draws[0]->flags, 0x18u);
    EXPECT_EQ(batch_.Count(), 0u);
    batch_.Flush();
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(TriangleBatchTest, ScreenVertexTakesDepthOneMinusDAndRhwD) {
    batch_.BeginFan();
    batch_.AddScreenVertex(Vec3(3.0f, 4.0f, 0.99999f));
    EXPECT_EQ(batch_.vertices[0].x, 3.0f);
    EXPECT_EQ(batch_.vertices[0].y, 4.0f);
    EXPECT_EQ(batch_.vertices[0].z, 1.0f - 0.99999f);
    EXPECT_EQ(batch_.vertices[0].rhw, 0.99999f);
}

TEST_F(TriangleBatchTest, ColourModes) {
    const struct {
        uint8_t useCurrent, replaceAlpha;
        uint32_t expected;
    } cases[] = {
        {0, 0, 0x80112233u}, // the caller's diffuse stays
        {1, 0, 0x40AABBCCu}, // the current colour replaces it
        {1, 1, 0x40AABBCCu}, // the current colour wins over the alpha alone
        {0, 1, 0x40112233u}, // own colour bytes, current alpha
    };
    batch_.SetColour(0x40AABBCCu);
    EXPECT_EQ(batch_.currentAlpha, 0x40000000u);
    for (const auto &c : cases) {
        batch_.Clear();
        batch_.useCurrentColour = c.useCurrent;
        batch_.replaceAlpha = c.replaceAlpha;
        batch_.BeginFan();
        batch_.writePosition->diffuse = 0x80112233u;
        batch_.SetTexCoords(Vec2(0.25f, 0.75f));
        Add(0);
        EXPECT_EQ(batch_.vertices[0].diffuse, c.expected) << int(c.useCurrent) << int(c.replaceAlpha);
        EXPECT_EQ(batch_.vertices[0].tu0, 0.25f);
        EXPECT_EQ(batch_.vertices[0].tv0, 0.75f);
    }
}

// Triangles as sorted triples of fan numbers.
using Triangle = std::array<int, 3>;
Triangle Sorted(float a, float b, float c) {
    Triangle t{static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)};
    std::sort(t.begin(), t.end());
    return t;
}

TEST_F(TriangleBatchTest, AFullBatchDrawsWhatItHoldsAndGoesOnWithTheFan) {
    // A fan of 70,000 vertices: 69,998 triangles, far more than one list holds.
    constexpr int kFan = 70000;
    batch_.BeginFan();
    for (int i = 0; i < kFan; ++i)
        Add(static_cast<float>(i));
    batch_.Flush();
    std::map<Triangle, int> seen;
    for (const host::Device3DCall *call : Draws()) {
        ASSERT_LE(call->c, CD3DTriangleBatch::kCapacity);
        ASSERT_EQ(call->c % 3, 0u);
        for (size_t i = 0; i < call->vertices.size(); i += 3)
            ++seen[Sorted(call->vertices[i].x, call->vertices[i + 1].x, call->vertices[i + 2].x)];
    }
    EXPECT_GT(Draws().size(), 3u);
    ASSERT_EQ(seen.size(), static_cast<size_t>(kFan - 2));
    for (int i = 1; i + 1 < kFan; ++i)
        EXPECT_EQ(seen[Sorted(0, i, i + 1)], 1) << i;
}

TEST_F(TriangleBatchTest, ManySmallPolygonsThatOverflowKeepEveryTriangle) {
    // Polygons of one material: a fan that does not fit moves to the front of the next list.
    for (const int size : {3, 4, 5}) {
        batch_.Clear();
        const size_t drawsBefore = Draws().size();
        const int polygons = 150000 / (3 * (size - 2));
        std::map<Triangle, int> expected;
        for (int q = 0; q < polygons; ++q) {
            batch_.BeginFan();
            const float base = static_cast<float>(size * q);
            for (int i = 0; i < size; ++i)
                Add(base + static_cast<float>(i));
            for (int i = 1; i + 1 < size; ++i)
                ++expected[Sorted(base, base + static_cast<float>(i), base + static_cast<float>(i + 1))];
        }
        batch_.Flush();
        std::map<Triangle, int> seen;
        const auto draws = Draws();
        EXPECT_EQ(draws.size() - drawsBefore, 3u) << size;
        for (size_t d = drawsBefore; d < draws.size(); ++d) {
            const host::Device3DCall *call = draws[d];
            ASSERT_LE(call->c, CD3DTriangleBatch::kCapacity);
            ASSERT_EQ(call->c % 3, 0u);
            for (size_t i = 0; i + 2 < call->vertices.size(); i += 3)
                ++seen[Sorted(call->vertices[i].x, call->vertices[i + 1].x, call->vertices[i + 2].x)];
        }
        EXPECT_EQ(seen, expected) << size;
    }
}

TEST_F(TriangleBatchTest, WithoutADeviceAFlushOnlyEmpties) {
    D3DDevice = nullptr;
    batch_.BeginFan();
    for (int i = 0; i < 3; ++i)
        Add(static_cast<float>(i));
    batch_.Flush();
    EXPECT_EQ(batch_.Count(), 0u);
    EXPECT_TRUE(device_.Calls().empty());
}

} // namespace

namespace {

// A whole triangle committed at once ends as three AddVertex calls would leave it, in every colour
// mode: same slots, same write position, same fan start.
TEST(TriangleBatchWhole, CommitTriangleMatchesThreeAddedVertices) {
    for (int mode = 0; mode < 3; ++mode) {
        CD3DTriangleBatch one, three;
        for (CD3DTriangleBatch *b : {&one, &three}) {
            b->SetColour(0x80112233u);
            b->useCurrentColour = mode == 1;
            b->replaceAlpha = mode == 2;
            // Something before, so the triangle does not start the store.
            b->BeginFan();
            b->AddVertex(9, 9, 0.5f, 1);
            b->AddVertex(8, 9, 0.5f, 1);
            b->AddVertex(9, 8, 0.5f, 1);
        }
        ASSERT_TRUE(one.HasRoomForTriangle());
        for (int k = 0; k < 3; ++k) {
            host::TLVertex &slot = one.writePosition[k];
            slot.x = float(k);
            slot.y = float(2 * k);
            slot.z = 0.25f;
            slot.rhw = 0.5f;
            slot.diffuse = 0xFF405060u + k;
        }
        one.CommitTriangle();
        three.BeginFan();
        for (int k = 0; k < 3; ++k) {
            three.writePosition->diffuse = 0xFF405060u + k;
            three.AddVertex(float(k), float(2 * k), 0.25f, 0.5f);
        }
        ASSERT_EQ(one.Count(), three.Count());
        EXPECT_EQ(one.fanStart - one.vertices.get(), three.fanStart - three.vertices.get());
        EXPECT_EQ(std::memcmp(one.vertices.get(), three.vertices.get(), sizeof(host::TLVertex) * one.Count()),
                  0)
            << mode;
    }
}

} // namespace
