/*
 * Checks how an inclusive pixel rectangle becomes a viewport's origin and size, and what happens
 * when no viewport is set. The fixture points the global Viewport at its own object before a test
 * and puts the old pointer back afterwards, so no later test sees a dangling one.
 */
#include "framework/exceptions.h"
#include "gfx2d/surface.h"
#include "host/device3d.h"
#include "platform/directx_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The display's viewport slot pointed at a viewport of the test's own for its lifetime.
class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Viewport;
        Viewport = &viewport_;
    }
    void TearDown() override { Viewport = saved_; }

    host::D3DViewportObject viewport_;
    host::D3DViewportObject *saved_ = nullptr;
};

struct ViewportCase {
    CIntRect rect;
    uint32_t x, y, width, height;
};

TEST_F(ViewportTest, InclusiveRectangleBecomesOriginAndSizeOverTheWholeClipSpace) {
    // Both edges belong to the rectangle, so the width is right - left + 1: 80 to 719 gives 640,
    // and 17 to 17 gives 1, not 0.
    const ViewportCase cases[] = {
        {CIntRect(0, 0, 799, 599), 0, 0, 800, 600},
        {CIntRect(17, 33, 17, 33), 17, 33, 1, 1},
        {CIntRect(80, 60, 719, 539), 80, 60, 640, 480},
    };
    for (const ViewportCase &c : cases) {
        EXPECT_EQ(CDirect3DViewport::Viewport(c.rect), 0);
        // The global parameter block and the viewport object's own parameters must agree; filling
        // just one of them fails here.
        const host::D3DVIEWPORT2 *both[] = {&ViewportParameters, &viewport_.Parameters()};
        for (const host::D3DVIEWPORT2 *p : both) {
            EXPECT_EQ(p->size, 44u);
            EXPECT_EQ(p->x, c.x);
            EXPECT_EQ(p->y, c.y);
            EXPECT_EQ(p->width, c.width);
            EXPECT_EQ(p->height, c.height);
            EXPECT_EQ(p->clipX, -1.0f);
            EXPECT_EQ(p->clipY, 1.0f);
            EXPECT_EQ(p->clipWidth, 2.0f);
            EXPECT_EQ(p->clipHeight, 2.0f);
            EXPECT_EQ(p->minZ, 0.0f);
            EXPECT_EQ(p->maxZ, 1.0f);
        }
    }
}

TEST_F(ViewportTest, WithoutAViewportTheCallThrowsUnderItsName) {
    Viewport = nullptr;
    try {
        CDirect3DViewport::Viewport(CIntRect(0, 0, 9, 9));
        FAIL() << "no exception";
    } catch (const Zarnex::CDirectDrawException &e) {
        EXPECT_NE(std::string(e.what()).find("CDirect3DViewport::Viewport"), std::string::npos) << e.what();
    }
}

} // namespace
