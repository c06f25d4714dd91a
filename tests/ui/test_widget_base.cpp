// The widget base on trees built in code: event routing, focus, hover, extent, invalidation and
// the two drawing passes, and what destroying widgets leaves behind.
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

using ui_test::Canvas;
using ui_test::Note;
using ui_test::RecordingHandler;

// Records the button events it is offered and the drawing passes it gets.
class Probe : public CWidgetObjet {
public:
    Probe(std::vector<std::string> &log, const char *name, bool consume)
        : log_(log), consume_(consume) {
        node.SetName(name);
    }
    // The base class goes first because it offers the event to the children, so a line is logged
    // only when no child took it. At (45, 45) A1, which ends at 39, logs and declines; A covers 10
    // to 59, logs and consumes, and B is not asked.
    bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t m) override {
        if (CWidgetObjet::OnLeftButtonDown(x, y, m))
            return true;
        log_.push_back(std::string("down ") + GetName());
        return consume_ && Contains(x, y);
    }
    // Keys are logged in the same order but never consumed, so the log lists every probe the walk
    // reached.
    bool OnKeyDown(int32_t key, int32_t c, uint32_t m) override {
        if (CWidgetObjet::OnKeyDown(key, c, m))
            return true;
        log_.push_back(std::string("key ") + GetName());
        return false;
    }
    void DrawContent(CSurfaceDesc *, GdiDC *, int32_t pass) override { ++draws[pass]; }
    int draws[2] = {0, 0};

private:
    std::vector<std::string> &log_;
    bool consume_;
};

class WidgetTree : public ui_test::UiFixture {
protected:
    // root (0,0)-(199,99) > A (10,10) 50x50 > A1 (20,20) 20x20; B (40,30) 50x50 overlaps A.
    void SetUp() override {
        UiFixture::SetUp();
        root = new Probe(log, "root", false);
        root->Setup("root", 0, 0, 0, 200, 100);
        root->SetOwner(&handler);
        a = new Probe(log, "A", true);
        b = new Probe(log, "B", true);
        a1 = new Probe(log, "A1", true);
        // Each child is attached before its Setup, whose x and y count from the parent: A1's 10,
        // 10 under A at 10, 10 lands at 20, 20.
        root->AddChild(a);
        a->Setup("A", 1, 10, 10, 50, 50);
        root->AddChild(b);
        b->Setup("B", 2, 40, 30, 50, 50);
        a->AddChild(a1);
        a1->Setup("A1", 3, 10, 10, 20, 20);
        a->ComputeExtent();
        b->ComputeExtent();
    }
    void TearDown() override {
        // Only the root is deleted, since the children belong to the tree. It goes while the log,
        // the handler and the widget system are still in place.
        delete root;
        UiFixture::TearDown();
    }
    std::vector<std::string> log;
    RecordingHandler handler;
    Probe *root, *a, *b, *a1;
};

TEST_F(WidgetTree, ChildPositionsAreRelativeToTheParentAndTheExtentCoversChildren) {
    // Right and bottom are inclusive: 20 + 20 - 1 = 39.
    EXPECT_EQ(a1->GetRect(), (CWidgetRect{20, 20, 39, 39}));
    EXPECT_EQ(b->GetRect(), (CWidgetRect{40, 30, 89, 79}));
    root->ComputeExtent();
    EXPECT_EQ(root->GetExtent(), (CWidgetRect{0, 0, 199, 100 - 1}));
    EXPECT_EQ(root->FindById(0), root) << "the root's id is 0";
    EXPECT_EQ(root->FindById(3), a1);
    EXPECT_EQ(root->FindByName("A1"), a1);
    EXPECT_EQ(root->FindByName("a1"), nullptr) << "names are compared exactly";
}

// One press at (x, y): expected lists the widgets in the order they log it, and consumed is what
// the root returns.
struct RouteCase {
    const char *name;
    int x, y;
    bool hideA, disableA;
    std::vector<std::string> expected;
    bool consumed;
};

class Routing : public WidgetTree, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, ButtonEventsWalkTheEnabledVisibleChildrenInListOrder) {
    const RouteCase &c = GetParam();
    if (c.hideA)
        a->Hide();
    if (c.disableA)
        a->SetEnabled(false);
    EXPECT_EQ(root->OnLeftButtonDown(c.x, c.y, 0), c.consumed);
    EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(
        // A1 inside A consumes first; B is not asked.
        RouteCase{"NestedChildFirst", 25, 25, false, false, {"down A1"}, true},
        // The overlap of A and B: A comes first in the list and wins.
        RouteCase{"EarlierSiblingWins", 45, 45, false, false, {"down A1", "down A"}, true},
        // A hidden or disabled: neither A nor A1 hears of it; B takes the overlap.
        RouteCase{"HiddenParentSkipped", 45, 45, true, false, {"down B"}, true},
        RouteCase{"DisabledParentSkipped", 45, 45, false, true, {"down B"}, true},
        // Outside every child: everyone is asked, nobody consumes.
        RouteCase{"NobodyConsumes", 150, 90, false, false, {"down A1", "down A", "down B", "down root"}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WidgetTree, MovesReachHiddenChildrenSoTheirPointerFlagsStayCurrent) {
    a->Hide();
    root->OnMouseMove(25, 25, 0);
    EXPECT_TRUE(a1->pointerInside);
    int32_t x = 0, y = 0;
    // Measured from A's corner, not from A1's own: 25 - 10 = 15.
    a1->GetMousePosInParent(x, y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 15);
    root->OnKeyDown(30, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"key B", "key root"})) << "keys skip the hidden subtree";
}

TEST_F(WidgetTree, ReleaseFocusesTheDeepestWidgetUnlessTheFocusIsLocked) {
    root->OnLeftButtonUp(25, 25, 0);
    EXPECT_TRUE(a1->HasFocus());
    root->OnLeftButtonUp(85, 75, 0);
    EXPECT_TRUE(b->HasFocus());
    a->ForceFocus();
    root->OnLeftButtonUp(25, 25, 0);
    EXPECT_TRUE(a->HasFocus()) << "locked";
    // B is not the holder: the call clears the focus and its lock for the whole widget system,
    // whoever had them.
    b->ReleaseFocus();
    EXPECT_TRUE(WidgetSystem.focused == nullptr) << "ReleaseFocus gives up the locked focus";
    root->OnLeftButtonUp(25, 25, 0);
    EXPECT_TRUE(a1->HasFocus());
}

TEST_F(WidgetTree, HoverEntersAndLeavesAfterHidingThroughTheStepCheck) {
    a1->SetRollover(true, 104);
    root->OnMouseMove(25, 25, 0);
    // The move sets the pointer flag, and Update turns it into a notification. The note carries
    // the 104 given to SetRollover, and its b is 1 for an enter, 0 for a leave.
    root->Update();
    ASSERT_EQ(handler.notes.size(), 1u);
    EXPECT_EQ(handler.notes[0], (Note{a1, 0, 104, 1}));
    root->Update();
    EXPECT_EQ(handler.notes.size(), 1u) << "one enter";
    a1->Hide();
    root->Update();
    ASSERT_EQ(handler.notes.size(), 2u);
    EXPECT_EQ(handler.notes[1], (Note{a1, 0, 104, 0}));
    EXPECT_EQ(WidgetSystem.hovered, nullptr);
}

TEST_F(WidgetTree, AnotherHoverEnterSendsTheFirstNoLeave) {
    a1->SetRollover(true, 104);
    b->SetRollover(true, 105);
    root->OnMouseMove(25, 25, 0);
    root->Update();
    // The pointer flag of A1 stays set while B enters: the system keeps one hovered widget and
    // sends the old one no leave.
    b->OnMouseMove(45, 45, 0);
    // The move went straight to B. Sent through the root it would have reached A1 too, which ends
    // at 39, and its flag would not have stayed set.
    root->Update();
    // A leave for A1 would be notes[1] and push B's enter back, so the index checks that none came
    // first; later notes are left open.
    ASSERT_GE(handler.notes.size(), 2u);
    EXPECT_EQ(handler.notes[1], (Note{b, 0, 105, 1}));
}

TEST_F(WidgetTree, DeletingTheHoveredWidgetsParentLeavesNoPointerBehind) {
    a1->SetRollover(true, 104);
    root->OnMouseMove(25, 25, 0);
    root->Update();
    ASSERT_EQ(WidgetSystem.hovered, a1);
    // Makes A1 the holder of a locked focus as well as the hovered widget, so that the delete has
    // all three globals to clear.
    a1->ForceFocus();
    delete a; // still in the root's list: it leaves it
    EXPECT_EQ(WidgetSystem.hovered, nullptr);
    EXPECT_EQ(WidgetSystem.focused, nullptr);
    EXPECT_EQ(WidgetSystem.focusLocked, 0);
    // ClearHover and Update both work with the hovered widget, so they are run to show that no
    // pointer to the deleted A1 remains.
    CWidgetInterface::ClearHover();
    root->Update();
    EXPECT_EQ(root->GetChildren().GetCount(), 1);
}

TEST_F(WidgetTree, DestroyChildSendsTheHoverLeaveFirst) {
    a1->SetRollover(true, 104);
    root->OnMouseMove(25, 25, 0);
    root->Update();
    a->DestroyChild(a1);
    ASSERT_EQ(handler.notes.size(), 2u);
    // Only b is compared, as the sender in this note is a widget that no longer exists.
    EXPECT_EQ(handler.notes[1].b, 0);
    EXPECT_EQ(WidgetSystem.hovered, nullptr);
}

TEST_F(WidgetTree, DrawingVisitsWhatIsDirty) {
    Canvas canvas(200, 100);
    auto draw = [&] {
        // Dirtiness is kept per pass, so a full frame needs both calls before nothing is left to
        // draw.
        root->DrawTree(&canvas.surface, nullptr, kPixelPass);
        root->DrawTree(&canvas.surface, nullptr, kTextPass);
    };
    draw();
    for (Probe *p : {root, a, b, a1})
        EXPECT_EQ(p->draws[kPixelPass], 1) << p->GetName();
    draw();
    EXPECT_EQ(root->draws[kPixelPass], 1) << "nothing dirty, nothing drawn";

    a1->Invalidate();
    draw();
    EXPECT_EQ(a1->draws[kPixelPass], 2);
    EXPECT_EQ(a->draws[kPixelPass], 2) << "the dirty child's subtree is drawn from A";
    EXPECT_EQ(b->draws[kPixelPass], 1);
    EXPECT_EQ(root->draws[kPixelPass], 1);
    EXPECT_EQ(a1->draws[kTextPass], 2);

    b->Close();
    EXPECT_FALSE(b->IsVisible()) << "hidden at once";
    EXPECT_EQ(root->GetChildren().GetCount(), 2) << "still in the tree";
    root->DrawTree(&canvas.surface, nullptr, kPixelPass);
    // From here on b points to a deleted widget and must not be used.
    EXPECT_EQ(root->GetChildren().GetCount(), 1) << "deleted at the next pixel pass";
    root->DrawTree(&canvas.surface, nullptr, kTextPass);

    root->RedrawAll();
    draw();
    // One more than before Close for the root, A and A1: removing B by itself redrew none of them,
    // and RedrawAll drew each once.
    EXPECT_EQ(root->draws[kPixelPass], 2);
    EXPECT_EQ(a->draws[kPixelPass], 3);
    EXPECT_EQ(a1->draws[kPixelPass], 3);
}

TEST_F(WidgetTree, MoveToWithoutOffsetDoesNothingAndMoveByCarriesTheSubtree) {
    Canvas canvas(200, 100);
    // Both passes clear the marks left by setting up the tree, so that a dirty A below can only
    // come from MoveTo.
    root->DrawTree(&canvas.surface, nullptr, kPixelPass);
    root->DrawTree(&canvas.surface, nullptr, kTextPass);
    a->MoveTo(10, 10, false);
    EXPECT_FALSE(a->IsDirty(kPixelPass));
    a->MoveTo(60, 20, false);
    EXPECT_EQ(a->GetRect(), (CWidgetRect{60, 20, 109, 69}));
    EXPECT_EQ(a1->GetRect(), (CWidgetRect{70, 30, 89, 49}));
    EXPECT_TRUE(a->moved);
    EXPECT_TRUE(a->IsDirty(kPixelPass));
    // With true the point is the centre, not the corner: 85 - 50 / 2 = 60, where A already is.
    a->MoveTo(85, 45, true);
    EXPECT_EQ(a->GetRect().left, 60);
}

TEST_F(WidgetTree, BorderRingsGrowOutwardFromTheEdgeAndStayInsideTheSurface) {
    Canvas canvas(200, 100);
    // As the pixel checks below show, the arguments are red, green, blue and alpha in that order:
    // this is red, and the root's border is green.
    b->SetBorder(true, ColourARGB(255, 0, 0, 255), 3);
    root->SetBorder(true, ColourARGB(0, 255, 0, 255), 3);
    root->DrawTree(&canvas.surface, nullptr, kPixelPass);
    const uint16_t red = ui_test::Pixel565(255, 0, 0);
    // Between B's top 30 and bottom 79, so only the left edge crosses the columns checked; the
    // rings lie at 40, 39 and 38.
    const int row = 55;
    EXPECT_NE(canvas.At(37, row), red);
    for (int x = 38; x <= 40; ++x)
        EXPECT_EQ(canvas.At(x, row), red) << x;
    EXPECT_NE(canvas.At(41, row), red);
    EXPECT_EQ(canvas.At(0, 0), ui_test::Pixel565(0, 255, 0)) << "the root's rings outside (0, 0) are cut";
    EXPECT_EQ(canvas.At(199, 99), ui_test::Pixel565(0, 255, 0));
}

// Seconds a call takes, for the checks that a drawing does not walk what lies off the surface:
// the limits are many times what the walk of the visible part costs, even under the sanitizers.
template <class F> double SecondsOf(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(WidgetTree, AWideBorderCoversEverythingOutsideTheInteriorOutToItsWidthAndDrawsQuickly) {
    const uint16_t red = ui_test::Pixel565(255, 0, 0);
    // B is (40, 30)-(89, 79); its interior is (41, 31)-(88, 78).
    for (const int32_t width : {3, 1000000000, 2147483647}) {
        Canvas canvas(200, 100);
        b->SetBorder(true, ColourARGB(255, 0, 0, 255), width);
        // The canvas is new for each width while the tree was drawn in the round before, so
        // everything has to be made dirty again.
        root->RedrawAll();
        const double seconds = SecondsOf([&] { root->DrawTree(&canvas.surface, nullptr, kPixelPass); });
        EXPECT_LT(seconds, 3.0) << width;
        // The first ring lies on the edge itself, so width 3 reaches 2 pixels out, to column 38.
        // 64 bits are needed because 89 + 2147483646 does not fit in 32.
        const int64_t reach = int64_t{width} - 1;
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool interior = x >= 41 && x <= 88 && y >= 31 && y <= 78;
                const bool inRings = x >= 40 - reach && x <= 89 + reach && y >= 30 - reach && y <= 79 + reach;
                // The count goes up only on a mismatch, and only the first five are reported; the
                // total is checked below.
                if ((canvas.At(x, y) == red) != (!interior && inRings) && wrong++ < 5)
                    ADD_FAILURE() << "width " << width << " at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0) << width;
    }
}

TEST_F(WidgetTree, PatternsOfOnePixelTilesOnAHugeRootDrawOnlyWhatTheSurfaceShows) {
    for (int k = 1; k <= 9; ++k)
        PutSprite("dot" + std::to_string(k), 1, 1, tools::Rgb555(0, 8 * k, 0), tools::Rgb555(0, 8 * k, 0));
    CWidgetObjet huge;
    huge.Setup("huge", 0, 10, 10, 1 << 20, 1 << 20);
    huge.patterns = 1;
    for (int k = 0; k < 9; ++k)
        huge.patternNames[k] = ("dot" + std::to_string(k + 1)).c_str();
    huge.Create();
    // The one-pixel edge tiles lie outside the given area, so the corner moves from 10 to 9.
    ASSERT_EQ(huge.GetRect().left, 9);
    ASSERT_EQ(huge.GetRect().top, 9);
    ASSERT_GT(huge.GetRect().right, 1 << 19);
    ASSERT_GT(huge.GetRect().bottom, 1 << 19);
    Canvas canvas(160, 120);
    const double seconds = SecondsOf([&] {
        // A walk over all the centre tiles would take about 2^40 steps per drawing, far beyond the
        // limit below even for one.
        for (int n = 0; n < 50; ++n) {
            huge.RedrawAll();
            huge.DrawTree(&canvas.surface, nullptr, kPixelPass);
        }
    });
    EXPECT_LT(seconds, 3.0);
    // The top-left corner at (9, 9), the top edge along row 9, the left edge down column 9, the
    // centre's tiles over the rest of the surface.
    auto dot = [](int k) { return ui_test::Pixel565(0, 8 * k, 0); };
    EXPECT_EQ(canvas.At(9, 9), dot(1));
    EXPECT_EQ(canvas.At(80, 9), dot(6));
    EXPECT_EQ(canvas.At(9, 60), dot(5));
    EXPECT_EQ(canvas.At(10, 10), dot(9));
    EXPECT_EQ(canvas.At(159, 119), dot(9));
    EXPECT_EQ(canvas.At(8, 8), 0);
}

TEST_F(WidgetTree, SetFocusOnTheFocusedWidgetKillsItFirst) {
    class Counter : public CWidgetObjet {
    public:
        void KillFocus() override {
            ++kills;
            CWidgetObjet::KillFocus();
        }
        int kills = 0;
    };
    auto *c = new Counter;
    root->AddChild(c);
    c->SetFocus();
    // The second call takes the focus away from the same widget before giving it back, so a
    // KillFocus override runs even though the focus does not move.
    c->SetFocus();
    EXPECT_EQ(c->kills, 1);
    EXPECT_TRUE(c->HasFocus());
}

} // namespace
