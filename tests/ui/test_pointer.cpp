// The pointer task: its shapes, the busy hourglass, its position and its drawing.
#include "ui/mouse.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui_test::Canvas;
using ui_test::Pixel565;

class Pointer : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        int k = 0;
        for (const char *name : {"sablier", "objet", "dialogue", "pointoff", "pointon", "suite", "epee", "cheval"}) {
            ++k;
            // The size and the red value both grow with k, so each shape can be told apart.
            // "pointoff" is fourth: 8 x 10 with red 32, the numbers the tests below expect.
            PutSprite(name, 4 + k, 6 + k, tools::Rgb555(8 * k, 255, 0), tools::Rgb555(8 * k, 255, 0));
        }
    }
    // Gives an empty name when there is no current sprite, so a missing set fails a comparison
    // instead of crashing the test.
    static std::string SetName(const CMouse &mouse) {
        CSprite *sprite = mouse.GetCurrentSprite();
        return sprite ? sprite->GetName() : "";
    }
};

TEST_F(Pointer, StartsOnTheDefaultShapeWithItsSize) {
    CMouse mouse;
    ASSERT_TRUE(mouse.Init());
    EXPECT_EQ(mouse.currentShape, 103);
    EXPECT_EQ(SetName(mouse), "pointoff");
    EXPECT_EQ(mouse.shapeWidth, 8);
    EXPECT_EQ(mouse.shapeHeight, 10);
    EXPECT_EQ(BoxLog(), "") << "every set is there";
}

TEST_F(Pointer, BusyTwiceThenOffRestoresTheShapeFromBeforeAndRemembersRequests) {
    CMouse mouse;
    mouse.Init();
    mouse.SetCursor(102);
    mouse.SetBusy(true);
    // The second call must not save the hourglass as the shape to return to. Calls are not counted
    // either: a single SetBusy(false) ends both.
    mouse.SetBusy(true);
    EXPECT_EQ(SetName(mouse), "sablier");
    mouse.SetBusy(false);
    EXPECT_EQ(mouse.currentShape, 102);
    EXPECT_EQ(SetName(mouse), "dialogue");

    mouse.SetBusy(true);
    mouse.SetCursor(104);
    EXPECT_EQ(SetName(mouse), "sablier") << "the hourglass stays while busy";
    mouse.SetBusy(false);
    EXPECT_EQ(SetName(mouse), "pointon");
}

TEST_F(Pointer, SharedShapesUseOneInstanceAndUnknownIdsChangeNothing) {
    CMouse mouse;
    mouse.Init();
    // 106 and 107 share the "epee" sprite, and 101 and 108 share "objet". The sprite alone cannot
    // show which id is current, so currentShape is checked too.
    mouse.SetCursor(106);
    CSprite *sword = mouse.GetCurrentSprite();
    mouse.SetCursor(107);
    EXPECT_EQ(mouse.GetCurrentSprite(), sword);
    mouse.SetCursor(101);
    CSprite *object = mouse.GetCurrentSprite();
    mouse.SetCursor(108);
    EXPECT_EQ(mouse.GetCurrentSprite(), object);
    // 110 and 99 lie on either side of the known ids, and both leave 108 current.
    mouse.SetCursor(110);
    EXPECT_EQ(mouse.currentShape, 108);
    EXPECT_EQ(mouse.GetCurrentSprite(), object);
    mouse.SetCursor(99);
    EXPECT_EQ(mouse.currentShape, 108);
}

TEST_F(Pointer, DrawsItsShapeFromTheTopLeftAtThePointerOnlyWhenShown) {
    CMouse mouse;
    mouse.Init();
    Canvas canvas(64, 64);
    EXPECT_FALSE(mouse.OnMouseMove(20, 30, 0)) << "the move goes on";
    mouse.shown = false;
    mouse.DrawOn(canvas.surface);
    EXPECT_EQ(canvas.At(20, 30), 0) << "hidden: nothing drawn";
    mouse.OnMouseMove(21, 31, 0);
    EXPECT_EQ(mouse.x, 21) << "hidden: still tracked";
    EXPECT_EQ(mouse.y, 31);
    mouse.shown = true;
    mouse.DrawOn(canvas.surface);
    const uint16_t shape = Pixel565(32, 255, 0);
    EXPECT_EQ(canvas.At(21, 31), shape);
    // The last column and row of an 8 x 10 shape are offsets 7 and 9, so column 8 must stay
    // untouched.
    EXPECT_EQ(canvas.At(21 + 7, 31 + 9), shape);
    EXPECT_EQ(canvas.At(20, 31), 0);
    EXPECT_EQ(canvas.At(21 + 8, 31), 0);
    // DrawOn has to release the surface, or the next user would find it still locked.
    EXPECT_FALSE(canvas.surface.IsLocked());
}

TEST_F(Pointer, AMissingSetWarnsOnceNamingItsFileAndDrawsNothing) {
    // Removed before Init, which is when the sets are loaded and the warning is written. Shapes
    // 106 and 107 both use this file, yet it may be named only once.
    std::remove((root_.Path() + "/Interface/800X600/epee.spr").c_str());
    CMouse mouse;
    mouse.Init();
    const std::string log = BoxLog();
    const auto first = log.find("epee.spr");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("epee.spr", first + 1), std::string::npos) << "one warning for the two shapes: " << log;
    mouse.SetCursor(106);
    EXPECT_EQ(mouse.GetCurrentSprite(), nullptr);
    Canvas canvas(16, 16);
    mouse.DrawOn(canvas.surface);
    EXPECT_EQ(canvas.At(0, 0), 0);
}

} // namespace
