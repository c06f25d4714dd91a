// The tooltip task's box: fill or darkening, the frame and its left-out corners, the bevel, and
// boxes reaching past the surface.
#include "ui/bulle.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using ui_test::Canvas;
using ui_test::Pixel565;

class TooltipBox : public ui_test::UiFixture {
protected:
    // The box of a 50 x 14 text at (100, 200).
    void ShowBox(bool dark, bool framed) {
        Tooltip.shown = 1;
        Tooltip.left = 96;
        Tooltip.top = 198;
        Tooltip.right = 100 + 50 + 3;
        Tooltip.bottom = 200 + 14 + 2;
        Tooltip.dark = dark;
        Tooltip.frameFlag = framed;
        Tooltip.background = ColourARGB(0, 0, 255, 255);
        Tooltip.frame = ColourARGB(255, 0, 0, 255);
    }
    static void Paint(Canvas &canvas, uint16_t pixel) {
        for (int y = 0; y < canvas.surface.height; ++y)
            for (int x = 0; x < canvas.surface.width; ++x)
                reinterpret_cast<uint16_t *>(canvas.surface.data)[y * canvas.surface.pitch + x] = pixel;
    }
};

TEST_F(TooltipBox, AFramedBoxHasItsColumnsRowsAndInteriorAndLeavesTheOuterCornersOut) {
    ShowBox(false, true);
    Canvas canvas(300, 300);
    const uint16_t under = Pixel565(0, 255, 0);
    Paint(canvas, under);
    CBulle::DrawOn(canvas.surface, nullptr);
    const uint16_t red = Pixel565(255, 0, 0), blue = Pixel565(0, 0, 255);
    EXPECT_EQ(canvas.At(120, 198), red) << "top row";
    EXPECT_EQ(canvas.At(120, 216), red) << "bottom row";
    EXPECT_EQ(canvas.At(96, 207), red) << "left column";
    EXPECT_EQ(canvas.At(152, 207), red) << "right column";
    EXPECT_EQ(canvas.At(153, 207), under) << "nothing right of the frame";
    EXPECT_EQ(canvas.At(95, 207), under);
    EXPECT_EQ(canvas.At(120, 217), under);
    EXPECT_EQ(canvas.At(120, 197), under);
    for (auto [x, y] : {std::pair{96, 198}, {152, 198}, {96, 216}, {152, 216}})
        EXPECT_EQ(canvas.At(x, y), under) << "outer corner " << x << "," << y;
    for (auto [x, y] : {std::pair{97, 199}, {151, 199}, {97, 215}, {151, 215}})
        EXPECT_EQ(canvas.At(x, y), red) << "inner corner " << x << "," << y;
    EXPECT_EQ(canvas.At(98, 199), blue) << "interior from 97";
    EXPECT_EQ(canvas.At(150, 215), blue) << "interior to 151 x 215";
    EXPECT_EQ(canvas.At(120, 207), blue);
    EXPECT_FALSE(canvas.surface.IsLocked());
}

TEST_F(TooltipBox, ADarkBoxIsHalvedUnderALightTopLeftAndABlackBottomRight) {
    Canvas canvas(300, 300);
    const uint16_t under = Pixel565(200, 200, 200);
    const uint16_t halved = static_cast<uint16_t>((under & 0xF7DE) >> 1);

    ShowBox(true, false);
    Paint(canvas, under);
    CBulle::DrawOn(canvas.surface, nullptr);
    EXPECT_EQ(canvas.At(120, 207), halved);
    EXPECT_EQ(canvas.At(96, 207), under) << "no frame: only the interior";

    ShowBox(true, true);
    Paint(canvas, under);
    CBulle::DrawOn(canvas.surface, nullptr);
    EXPECT_EQ(canvas.At(120, 207), halved);
    const uint16_t light = canvas.At(96, 207);
    EXPECT_EQ(canvas.At(120, 198), light) << "top row blended like the left column";
    EXPECT_NE(light, under);
    EXPECT_GT(light & 0x1F, halved & 0x1F) << "lighter than the darkened interior";
    EXPECT_EQ(canvas.At(152, 207), 0) << "right column black";
    EXPECT_EQ(canvas.At(120, 216), 0) << "bottom row black";
    EXPECT_EQ(canvas.At(96, 198), under) << "top-left corner left out";
}

TEST_F(TooltipBox, NothingIsDrawnWhileNoTooltipIsShown) {
    ShowBox(false, true);
    Tooltip.shown = 0;
    Canvas canvas(300, 300);
    CBulle::DrawOn(canvas.surface, nullptr);
    EXPECT_EQ(canvas.At(120, 198), 0);
}

TEST_F(TooltipBox, BoxesPastTheSurfaceAreCut) {
    // A pointer at (0, 0) puts the left column at -1; a tall text near the top gets a negative
    // top; a box may also reach past the right and bottom. ASan reports any write outside.
    const CWidgetRect boxes[] = {{-1, -40, 60, 30}, {-500, -500, 500, 500}, {20, 20, 90, 70}, {70, 70, 200, 200}};
    for (bool dark : {false, true}) {
        for (const CWidgetRect &box : boxes) {
            Canvas canvas(80, 80);
            ShowBox(dark, true);
            Tooltip.left = box.left;
            Tooltip.top = box.top;
            Tooltip.right = box.right;
            Tooltip.bottom = box.bottom;
            CBulle::DrawOn(canvas.surface, nullptr);
        }
    }
    Canvas canvas(80, 80);
    ShowBox(false, true);
    Tooltip.left = -1;
    Tooltip.top = -10;
    Tooltip.right = 40;
    Tooltip.bottom = 20;
    CBulle::DrawOn(canvas.surface, nullptr);
    EXPECT_EQ(canvas.At(0, 0), Pixel565(0, 0, 255)) << "interior from column 0";
    EXPECT_EQ(canvas.At(39, 5), Pixel565(255, 0, 0)) << "right column";
}

} // namespace
