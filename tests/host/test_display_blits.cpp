#include "host/display_device.h"

#include <gtest/gtest.h>

namespace {

// Two 16-bit off-screen surfaces: the source numbered pixel by pixel, the target cleared.
class DisplayBlits : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetDisplayDevice();
        ASSERT_EQ(host::DirectDrawCreate(nullptr, &dd_), 0);
        source_ = Make(8, 4);
        target_ = Make(6, 6);
        auto *p = reinterpret_cast<uint16_t *>(source_->MutablePixels());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                p[y * source_->PitchBytes() / 2 + x] = uint16_t(1 + y * 8 + x);
    }
    void TearDown() override {
        source_->Release();
        target_->Release();
        dd_->Release();
        host::ResetDisplayDevice();
    }
    host::DDSurfaceObject *Make(uint32_t w, uint32_t h) {
        host::DDSURFACEDESC2 desc;
        desc.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT;
        desc.width = w;
        desc.height = h;
        desc.caps = host::DDSCAPS_OFFSCREENPLAIN | host::DDSCAPS_SYSTEMMEMORY;
        host::DDSurfaceObject *s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(desc, &s), 0);
        return s;
    }
    uint16_t At(int x, int y) const {
        return reinterpret_cast<const uint16_t *>(target_->Pixels())[y * target_->PitchBytes() / 2 + x];
    }
    host::DDrawObject *dd_ = nullptr;
    host::DDSurfaceObject *source_ = nullptr;
    host::DDSurfaceObject *target_ = nullptr;
};

TEST_F(DisplayBlits, FastBlitIsClippedToBothSurfaces) {
    const host::BltRect from{2, 1, 8, 4}; // 6 x 3
    ASSERT_EQ(target_->BltFast(-1, 4, source_, &from, 0), 0);
    // Source column 3 lands at x 0; rows 1 and 2 land at y 4 and 5; row 3 falls off the bottom.
    EXPECT_EQ(At(0, 4), 1 + 8 + 3);
    EXPECT_EQ(At(4, 5), 1 + 16 + 7);
    EXPECT_EQ(At(5, 5), 0); // past the source's right edge
    EXPECT_EQ(At(0, 3), 0);
    ASSERT_EQ(target_->BltFast(100, 100, source_, nullptr, 0), 0); // entirely outside: nothing
    EXPECT_EQ(target_->BltFast(0, 0, nullptr, nullptr, 0), host::DDERR_INVALIDPARAMS);
}

TEST_F(DisplayBlits, ScaledBlitTakesTheNearestPixelAndFillsRectangles) {
    const host::BltRect to{0, 0, 4, 2}, from{0, 0, 8, 4}; // halves both ways
    ASSERT_EQ(target_->Blt(&to, source_, &from, 0, nullptr), 0);
    EXPECT_EQ(At(0, 0), 1);
    EXPECT_EQ(At(1, 0), 3);
    EXPECT_EQ(At(3, 1), 1 + 16 + 6);
    EXPECT_EQ(At(4, 0), 0);
    host::DDBLTFX fx;
    fx.fillColour = 0xABCD;
    const host::BltRect fill{4, 4, 10, 10}; // clipped to the surface
    ASSERT_EQ(target_->Blt(&fill, nullptr, nullptr, host::DDBLT_COLORFILL, &fx), 0);
    EXPECT_EQ(At(5, 5), 0xABCD);
    EXPECT_EQ(At(3, 5), 0);
    const host::BltRect empty{2, 2, 2, 4};
    EXPECT_EQ(target_->Blt(&empty, source_, nullptr, 0, nullptr), host::DDERR_INVALIDPARAMS);
}

// Every pixel of a stretched copy is the source pixel its position maps to, whether every column
// has its source or some fall outside the source (those keep what the target held).
TEST_F(DisplayBlits, StretchedBlitTakesTheMappedPixelOrKeepsTheTargetOutsideTheSource) {
    struct Case {
        host::BltRect to, from;
    };
    const Case cases[] = {
        {{0, 0, 6, 6}, {1, 0, 4, 3}},   // magnified, every column inside
        {{1, 1, 5, 6}, {0, 0, 8, 4}},   // shrunk one way, stretched the other
        {{0, 0, 6, 6}, {5, -1, 11, 5}}, // columns and rows past the source's edges
        {{-2, 0, 6, 4}, {-3, 0, 5, 4}}, // clipped on the target, columns before the source
    };
    for (const Case &c : cases) {
        auto *t = reinterpret_cast<uint16_t *>(target_->MutablePixels());
        for (int i = 0; i < 6 * target_->PitchBytes() / 2; ++i)
            t[i] = 0xEEEE;
        ASSERT_EQ(target_->Blt(&c.to, source_, &c.from, 0, nullptr), 0);
        const int64_t toW = c.to.right - c.to.left, toH = c.to.bottom - c.to.top;
        const int64_t fromW = c.from.right - c.from.left, fromH = c.from.bottom - c.from.top;
        int wrong = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                uint16_t want = 0xEEEE;
                if (x >= c.to.left && x < c.to.right && y >= c.to.top && y < c.to.bottom) {
                    const int64_t sx = c.from.left + (x - c.to.left) * fromW / toW;
                    const int64_t sy = c.from.top + (y - c.to.top) * fromH / toH;
                    if (sx >= 0 && sx < 8 && sy >= 0 && sy < 4)
                        want = uint16_t(1 + sy * 8 + sx);
                }
                wrong += At(x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "to " << c.to.left << "," << c.to.top << " from " << c.from.left << ","
                            << c.from.top;
    }
}

} // namespace
