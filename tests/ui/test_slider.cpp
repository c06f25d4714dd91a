// The slider: its value and position, the geometry that every layout re-announces, dragging
// within the zone, paging with its dead zone and the held repeat on the test clock, the scroll-bar
// sizing, the step buttons, and a slider without travel.
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/slider.h"
#include "ui/statique_multi.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

// Stands in for a real screen: it stores the notifications that reach it in order of arrival and
// does not pass them to the base class.
class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    // Picks out one kind of notification. For the slider kind, the first argument is the announced
    // value and not the position, which matters for inverted sliders and for a min other than 0.
    std::vector<int32_t> Values(int32_t type = kNotifySlider) const {
        std::vector<int32_t> out;
        for (const Note &note : notes)
            if (note.type == type)
                out.push_back(note.a);
        return out;
    }
    std::vector<Note> notes;
};

// Time stands still unless a test calls Step, so delays and repeats are exact and do not depend on
// the speed of the machine.
class Slider : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The lambda reads now_ through this at each call, so changing the field is enough to move
        // the clock.
        host::SetTestClock([this] { return now_; });
        PutSprite("track", 200, 20, tools::Rgb555(60, 60, 60), tools::Rgb555(60, 60, 60));
        PutSprite("cur10", 10, 10, tools::Rgb555(200, 200, 0), tools::Rgb555(200, 200, 0));
        PutSprite("cur6x20", 6, 20, tools::Rgb555(200, 200, 0), tools::Rgb555(200, 200, 0));
        PutSprite("arrow", 20, 10, tools::Rgb555(0, 200, 0), tools::Rgb555(0, 200, 0));
    }
    // Wraps the given lines in a full-size screen and returns the widget with the given id as a
    // slider. Each call replaces the previous screen, so a slider pointer from an earlier call is
    // dangling afterwards.
    CWidgetSlider *Build(const std::vector<std::string> &lines, int32_t id = 7) {
        std::vector<std::string> all = {"MAIN m 0 0 800 600"};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("END");
        PutTemplate("sl", all);
        screen_ = std::make_unique<Recording>("sl");
        EXPECT_TRUE(screen_->Init());
        auto *slider = dynamic_cast<CWidgetSlider *>(screen_->FindWidget(id));
        EXPECT_NE(slider, nullptr);
        // Building the screen already announces values. They are dropped here so that a test
        // counts only what it causes itself.
        screen_->notes.clear();
        return slider;
    }
    // Moves the clock first and then runs the screen once, so the slider sees the new time. In the
    // repeat tests below, one call pages at most once.
    void Step(double seconds) {
        now_ += seconds;
        screen_->Run();
    }
    double now_ = 100.0;
    std::unique_ptr<Recording> screen_;
};

TEST_F(Slider, AnInvertedSliderStartsAtItsValueLessMin) {
    // PARAMS reads min, max, value, page, horizontal and upright. The position is 30 - 0 = 30, but
    // an inverted slider counts its value down from max, so it reports 100 - 30 = 70.
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 30 10 1 0"});
    EXPECT_TRUE(s->inverted);
    EXPECT_EQ(s->GetPosition(), 30);
    EXPECT_EQ(s->GetValue(), 70);
    EXPECT_EQ(s->GetCount(), 101);
    // 200 pixels for 100 steps gives 2 per step, so position 30 is 60 pixels from the left edge.
    EXPECT_EQ(s->GetCursorX(), 100 + 60) << "two pixels per step without a cursor sprite";
    EXPECT_EQ(s->GetCursorY(), 110);
}

TEST_F(Slider, SetValueOutsideTheRangeLandsOnTheNearestEnd) {
    // The limit applies to the value, and the position follows from it. Inverted, 150 becomes 100,
    // which is position 0. With a min of 10, the value 15 is position 5.
    struct Case {
        const char *params;
        int32_t value, position, result;
    } cases[] = {
        {"PARAMS 0 100 30 10 1 1", 150, 100, 100}, {"PARAMS 0 100 30 10 1 1", -5, 0, 0},
        {"PARAMS 0 100 30 10 1 0", 150, 0, 100},   {"PARAMS 0 100 30 10 1 0", -5, 100, 0},
        {"PARAMS 10 20 12 1 1 1", 15, 5, 15},
    };
    for (const Case &c : cases) {
        CWidgetSlider *s = Build({std::string("SLIDER s 7 100 100 200 20 ") + c.params});
        s->SetValue(c.value);
        EXPECT_EQ(s->GetPosition(), c.position) << c.params << " " << c.value;
        EXPECT_EQ(s->GetValue(), c.result) << c.params << " " << c.value;
        EXPECT_EQ(screen_->Values(), std::vector<int32_t>{c.result}) << c.params;
    }
}

TEST_F(Slider, TheSamePositionSendsNothingButEveryLayoutAndRefreshAnnounces) {
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 30 10 1 1"});
    // The slider is already at 30. The silence holds for moves only: Layout and Refresh announce
    // even an unchanged value.
    s->SetPosition(30);
    EXPECT_TRUE(screen_->notes.empty());
    s->Layout();
    EXPECT_EQ(screen_->Values(), std::vector<int32_t>{30});
    s->Refresh();
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{30, 30}));
    s->SetPosition(31);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{30, 30, 31}));
}

TEST_F(Slider, SetRangeOnAnUprightSliderTakesTheValueAfterTheThirdArgument) {
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 20 200 PARAMS 0 50 20 1 0 1"});
    // Besides max and page, SetRange moves min to 1, although the template gave 0. The third
    // argument is a position counted from there: 0 gives value 1, and 3 gives value 4.
    s->SetRange(10, 4, 0);
    EXPECT_EQ(s->GetPosition(), 0);
    EXPECT_EQ(s->GetValue(), 1);
    EXPECT_EQ(s->GetPageStep(), 4);
    EXPECT_EQ(s->GetMin(), 1);
    EXPECT_EQ(s->GetMax(), 10);
    s->SetRange(10, 4, 3);
    EXPECT_EQ(s->GetValue(), 4);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{1, 4}));
}

TEST_F(Slider, SetMaxLaysOutAndReturnsTheCursorToTheStart) {
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 30 10 1 1"});
    s->SetMax(100);
    EXPECT_TRUE(screen_->notes.empty()) << "the same max changes nothing";
    // The layout runs while the cursor is still at its old position and so announces 30; only then
    // does the return to the start announce 0. Swapping the two steps would change what the screen
    // receives.
    s->SetMax(50);
    EXPECT_EQ(s->GetCount(), 51);
    EXPECT_EQ(s->GetValue(), 0);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{30, 0})) << "the layout announces, then the move";
    EXPECT_EQ(s->GetCursorX(), 100);
}

TEST_F(Slider, ADragFollowsThePointerAndStopsBeyondTheDefaultZone) {
    // Cursor 10 x 10: position 0 is centred at (105, 110); 1.9 pixels per step.
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 0 10 1 1 BITMAPS track cur10"});
    EXPECT_EQ(s->GetCursorX(), 105);
    screen_->OnMouseMove(105, 110, 0);
    screen_->OnLButtonDown(105, 110, 0);
    EXPECT_TRUE(s->IsDragging());
    // One jump, with no move in between. The zone is measured from the middle of the slider, x =
    // 200, and not from the cursor: 195 is 5 pixels away, while a stop at 150 would already have
    // ended the drag.
    screen_->OnMouseMove(195, 110, 0);
    // trunc((195 - 100 + 0.95 - 5) / 1.9) = 47
    EXPECT_EQ(s->GetPosition(), 47);
    // Exactly on the zone's edge, which still counts: (210 - 100 + 0.95 - 5) / 1.9 = 55.8, cut to
    // 55.
    screen_->OnMouseMove(210, 110, 0);
    EXPECT_TRUE(s->IsDragging()) << "10 pixels from the centre is still inside";
    EXPECT_EQ(s->GetPosition(), 55);
    // One pixel too far. Had the move counted, 211 would have given position 56, so staying at 55
    // shows that the drag ends before the cursor is moved.
    screen_->OnMouseMove(211, 110, 0);
    EXPECT_FALSE(s->IsDragging());
    EXPECT_FALSE(s->IsHeld());
    EXPECT_EQ(s->GetPosition(), 55) << "the stop moves nothing";
    // Back inside the zone, where a live drag would give 53. Leaving the zone ends the hold for
    // good, until a new press.
    screen_->OnMouseMove(205, 110, 0);
    EXPECT_EQ(s->GetPosition(), 55) << "no longer held";
}

TEST_F(Slider, CursorZoneWidensTheDrag) {
    CWidgetSlider *s =
        Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 0 10 1 1 BITMAPS track cur10 CURSORZONE 201 41"});
    // Half sizes are integer halves: 201 gives 100 and 41 gives 20.
    EXPECT_EQ(s->zoneHalfWidth, 100);
    EXPECT_EQ(s->zoneHalfHeight, 20);
    screen_->OnMouseMove(105, 110, 0);
    screen_->OnLButtonDown(105, 110, 0);
    // 100 pixels across and 15 down from the middle (200, 110), so inside both halves. The formula
    // gives 103, which is limited to the last position, 100.
    screen_->OnMouseMove(300, 125, 0);
    EXPECT_TRUE(s->IsDragging());
    EXPECT_EQ(s->GetPosition(), 100);
}

TEST_F(Slider, APressInTheDeadZoneOutsideTheCursorNeitherDragsNorPages) {
    // Cursor 6 x 20: hit box 3 pixels either side, dead zone 10.
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 0 10 1 1 BITMAPS track cur6x20"});
    ASSERT_EQ(s->GetCursorX(), 103);
    // 8 pixels from the cursor's centre at 103: outside the 3 pixels that start a drag, but within
    // the 10 that prevent paging.
    screen_->OnMouseMove(111, 110, 0);
    screen_->OnLButtonDown(111, 110, 0);
    EXPECT_FALSE(s->IsDragging());
    EXPECT_EQ(s->GetPosition(), 0);
    // One second in all, well past the 0.3 seconds after which a held press begins to repeat.
    for (int k = 0; k < 10; ++k)
        Step(0.1);
    EXPECT_EQ(s->GetPosition(), 0) << "the repeat pages from the dead zone no more than the press";
    EXPECT_TRUE(screen_->Values().empty());
    // Beyond the dead zone the press pages.
    screen_->OnLButtonUp(111, 110, 0);
    // 11 pixels from the centre, the first whole distance beyond the dead zone.
    screen_->OnMouseMove(114, 110, 0);
    screen_->OnLButtonDown(114, 110, 0);
    EXPECT_EQ(s->GetPosition(), 10);
}

TEST_F(Slider, AHeldTrackClickPagesAtOnceThenEveryStepFromTheDelayUntilPastThePointer) {
    // No sprites: 2 pixels per step, cursor at 100 + 2 x position.
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 0 10 1 1"});
    screen_->OnMouseMove(250, 110, 0);
    screen_->OnLButtonDown(250, 110, 0);
    EXPECT_EQ(screen_->Values(), std::vector<int32_t>{10}) << "one page at the press";
    // 0.125 is exact in binary, so the sums are too: 0.25 after two steps is below the delay, and
    // 0.375 after three is above it.
    Step(0.125);
    Step(0.125);
    EXPECT_EQ(screen_->Values().size(), 1u) << "nothing before 0.3 s";
    Step(0.125);
    EXPECT_TRUE(s->IsRepeating()) << "the repeat starts at 0.3 s";
    EXPECT_EQ(screen_->Values().size(), 1u) << "and pages from the next step";
    // Seven of the twelve steps page. At position 70 the cursor is at 240, still short of 250; at
    // 80 it is at 260 and the hold ends. The last five steps show that nothing follows and that
    // the cursor does not turn back.
    for (int k = 0; k < 12; ++k)
        Step(0.02);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_FALSE(s->IsHeld()) << "the cursor at 260 passed the pointer at 250";
    EXPECT_FALSE(s->IsRepeating());
}

TEST_F(Slider, TheRepeatWaitsWhileThePointerIsOutsideAndEndsWithTheButton) {
    CWidgetSlider *s = Build({"SLIDER s 7 100 100 200 20 PARAMS 0 100 0 10 1 1"});
    screen_->OnMouseMove(250, 110, 0);
    screen_->OnLButtonDown(250, 110, 0);
    Step(0.5); // the repeat starts
    // Far below the track, which spans rows 100 to 119. The button stays down, so the repeat is
    // suspended and not cancelled.
    screen_->OnMouseMove(250, 200, 0);
    for (int k = 0; k < 5; ++k)
        Step(0.02);
    EXPECT_EQ(screen_->Values(), std::vector<int32_t>{10}) << "no page while the pointer is outside";
    screen_->OnMouseMove(250, 110, 0);
    // Two steps give two pages at once: coming back does not start the 0.3-second delay again.
    Step(0.02);
    Step(0.02);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{10, 20, 30}));
    screen_->OnLButtonUp(250, 110, 0);
    EXPECT_FALSE(s->IsHeld());
    for (int k = 0; k < 5; ++k)
        Step(0.02);
    EXPECT_EQ(screen_->Values().size(), 3u) << "nothing after the release";
}

TEST_F(Slider, ASliderWithoutTravelKeepsItsCursorAtTheOrigin) {
    // The count is max - min + 1, so equal ends give 1 and the reversed range 10 to 0 gives -9.
    // Neither leaves a step to divide the travel by, so both ratios must be 0 instead of infinite
    // or NaN.
    struct Case {
        const char *params;
        int32_t count;
    } cases[] = {{"PARAMS 5 5 5 1 1 1", 1}, {"PARAMS 10 0 3 1 1 1", -9}, {"PARAMS 5 5 5 1 0 0", 1}};
    for (const Case &c : cases) {
        CWidgetSlider *s = Build({std::string("SLIDER s 7 100 100 200 20 BITMAPS track cur10 ") + c.params});
        EXPECT_EQ(s->GetCount(), c.count) << c.params;
        EXPECT_EQ(s->pixelsPerStep, 0.0f) << c.params;
        EXPECT_EQ(s->stepsPerPixel, 0.0f) << c.params;
        EXPECT_FALSE(std::isnan(s->pixelsPerStep));
        EXPECT_EQ(s->GetPosition(), 0) << c.params;
        if (s->horizontal)
            EXPECT_EQ(s->GetCursorX(), s->originX) << c.params;
        else
            EXPECT_EQ(s->GetCursorY(), s->originY) << c.params;
        screen_->OnMouseMove(s->GetCursorX(), s->GetCursorY(), 0);
        screen_->OnLButtonDown(s->GetCursorX(), s->GetCursorY(), 0);
        screen_->OnMouseMove(s->GetCursorX() + 8, s->GetCursorY(), 0);
        // Called directly, past the mouse handlers, so the functions themselves must cope with an
        // empty range, even for a point far outside the screen.
        s->DragTo(10000, 10000);
        s->PageTowards(290, 110);
        s->Layout();
        EXPECT_EQ(s->GetPosition(), 0) << c.params;
        screen_->OnLButtonUp(0, 0, 0);
    }
}

TEST_F(Slider, StepButtonsAreAdoptedPlacedBesideTheTrackAndStepTheCursor) {
    CWidgetSlider *s = Build({"BOUTON up 3 0 0 20 10 BITMAPS arrow", "BOUTON down 4 0 0 20 10 BITMAPS arrow",
                              "SLIDER s 7 100 100 200 20 PARAMS 0 100 50 10 1 1 BOUTONHAUT up 2 BOUTONBAS down 3"});
    CWidgetObjet *up = screen_->FindWidget(3);
    CWidgetObjet *down = screen_->FindWidget(4);
    // The slider becomes the parent of its buttons, yet the screen still finds them by id.
    EXPECT_EQ(up->GetParent(), s);
    EXPECT_EQ(down->GetParent(), s);
    // Up left of the track, down right of it, both centred on its middle row.
    EXPECT_EQ(up->GetRect(), (CWidgetRect{80, 105, 99, 114}));
    EXPECT_EQ(down->GetRect(), (CWidgetRect{300, 105, 319, 114}));
    screen_->notes.clear();
    screen_->OnMouseMove(310, 110, 0);
    screen_->OnLButtonDown(310, 110, 0);
    screen_->OnLButtonUp(310, 110, 0);
    // The down button steps forward by the up step (the two steps cross, as the template reads).
    EXPECT_EQ(s->GetValue(), 52);
    screen_->OnMouseMove(90, 110, 0);
    screen_->OnLButtonDown(90, 110, 0);
    screen_->OnLButtonUp(90, 110, 0);
    EXPECT_EQ(s->GetValue(), 49);
    EXPECT_EQ(screen_->Values(), (std::vector<int32_t>{52, 49}));
    EXPECT_EQ(screen_->Values(kNotifyClick).size(), 2u) << "the clicks still reach the screen";
}

TEST_F(Slider, AVerticalSliderWithOneButtonPlacesItByItsOwnHeight) {
    // Below the track means 100 + 200 = 300; above it, the button's own 10 rows are subtracted,
    // giving 90. Each template has one button, so its place cannot depend on the other.
    struct Case {
        const char *keyword;
        CWidgetRect place;
    } cases[] = {
        // The up button below the track, the down button above it.
        {"BOUTONHAUT", {100, 300, 119, 309}},
        {"BOUTONBAS", {100, 90, 119, 99}},
    };
    for (const Case &c : cases) {
        Build({"BOUTON b 3 0 0 20 10 BITMAPS arrow",
               std::string("SLIDER s 7 100 100 20 200 PARAMS 0 10 0 1 0 1 ") + c.keyword + " b 1"});
        EXPECT_EQ(screen_->FindWidget(3)->GetRect(), c.place) << c.keyword;
    }
}

TEST_F(Slider, ButtonEnablingReleasesAPressedButtonFirst) {
    CWidgetSlider *s = Build({"BOUTON up 3 0 0 20 10 BITMAPS arrow",
                              "SLIDER s 7 100 100 200 20 PARAMS 0 100 50 10 1 1 BOUTONHAUT up 1"});
    auto *up = dynamic_cast<CWidgetBouton *>(screen_->FindWidget(3));
    // Pressed directly, with no mouse event, so that any release seen below comes from the
    // slider's call.
    up->Press();
    s->SetUpButtonEnabled(true);
    EXPECT_TRUE(up->IsPressed()) << "already enabled: nothing";
    // The button is let go as it is disabled; otherwise it would stay drawn as held while no
    // longer taking input.
    s->SetUpButtonEnabled(false);
    EXPECT_FALSE(up->IsPressed());
    EXPECT_FALSE(up->IsEnabled());
    s->SetDownButtonEnabled(false); // no such button: nothing
    s->SetUpButtonEnabled(true);
    EXPECT_TRUE(up->IsEnabled());
}

} // namespace

namespace {

// The template writer's element lines read back as the controls they describe.
TEST_F(Slider, TheWriterLinesReadBackAsTheirControls) {
    tools::SliderElement bar;
    bar.name = "bar";
    bar.id = 8;
    bar.width = 16;
    bar.height = 100;
    bar.min = 1;
    bar.max = 9;
    bar.value = 4;
    bar.page = 3;
    bar.horizontal = false;
    // Comes back as inverted: the reader stores the opposite of the written flag.
    bar.upright = false;
    bar.track = "track";
    bar.cursor = "cur10";
    bar.zoneWidth = 30;
    bar.zoneHeight = 300;
    bar.upButton = "up";
    bar.upStep = 2;
    // No widget has this name. The slider is still built, with a null down button, and keeps the
    // step of 5.
    bar.downButton = "nosuch";
    bar.downStep = 5;
    tools::MultiTextElement text;
    text.name = "t";
    text.id = 9;
    text.x = 100;
    text.y = 100;
    text.width = 300;
    text.height = 80;
    // The final 4 comes back as the text's margin. The edit's caption below stops one number
    // earlier, and its margin reads 10.
    text.caption = "0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 4";
    text.bitmap = "pic";
    text.params = true;
    text.autoHide = false;
    text.scrollBar = "bar";
    tools::SliderElement spin;
    spin.name = "spin";
    spin.id = 10;
    spin.width = 16;
    spin.height = 24;
    // This maximum overrides the edit's own length: 999 has three digits, so the 4 asked for below
    // becomes 3.
    spin.max = 999;
    tools::EditElement edit;
    edit.name = "e";
    edit.id = 11;
    edit.x = 100;
    edit.y = 300;
    edit.width = 80;
    edit.height = 24;
    edit.caption = "0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0";
    edit.icon = "icon";
    edit.maxLength = 4;
    edit.caret = true;
    // Above the range of a colour byte on purpose; it comes back limited to 255, as the FF in the
    // red place of the caret colour.
    edit.caretRed = 300;
    edit.caretHeight = 12;
    edit.spin = "spin";
    tools::MultiTextElement hyper = text;
    hyper.hyper = true;
    hyper.id = 12;
    // The copy gives up the scroll bar so that only text 9 is tied to "bar".
    hyper.scrollBar.clear();
    CWidgetSlider *s = Build({"BOUTON up 3 0 0 20 10", tools::SliderLine(bar), tools::MultiTextLine(text),
                              tools::SliderLine(spin), tools::EditLine(edit), tools::MultiTextLine(hyper)},
                             8);
    EXPECT_EQ(s->GetMin(), 1);
    EXPECT_EQ(s->GetMax(), 9);
    EXPECT_EQ(s->GetPageStep(), 3);
    EXPECT_FALSE(s->horizontal);
    EXPECT_TRUE(s->inverted);
    EXPECT_EQ(s->zoneHalfWidth, 15);
    EXPECT_EQ(s->zoneHalfHeight, 150);
    EXPECT_EQ(s->GetUpButton(), screen_->FindWidget(3));
    EXPECT_EQ(s->GetDownButton(), nullptr);
    EXPECT_EQ(s->upStep, 2);
    EXPECT_EQ(s->downStep, 5);
    auto *t = dynamic_cast<CWidgetStatiqueMulti *>(screen_->FindWidget(9));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetScrollBar(), s);
    EXPECT_TRUE(t->params);
    EXPECT_FALSE(t->autoHide);
    EXPECT_NE(t->bitmapSprite, nullptr);
    EXPECT_EQ(t->multiLine, 1);
    EXPECT_EQ(t->margin, 4);
    auto *e = dynamic_cast<CWidgetEdit *>(screen_->FindWidget(11));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetMaxLength(), 3) << "the spin's maximum has three digits";
    EXPECT_EQ(e->GetSpin(), screen_->FindWidget(10));
    EXPECT_TRUE(e->caretShown);
    EXPECT_EQ(e->caretColour.value, 0xFFFF0000u);
    EXPECT_EQ(e->caretHeight, 12);
    EXPECT_NE(e->iconSprite, nullptr);
    EXPECT_EQ(e->margin, 10);
    EXPECT_EQ(e->multiLine, 0);
    // The hyper text shares its settings with text 9, so this check is what shows that the writer
    // kept the two kinds apart.
    EXPECT_EQ(TemplateElementOf(screen_->FindWidget(12)), kElementStatiqueMultiHyper);
    EXPECT_EQ(TemplateElementOf(t), kElementStatiqueMulti);
    EXPECT_EQ(TemplateElementOf(e), kElementEdit);
    EXPECT_EQ(TemplateElementOf(s), kElementSlider);
}

} // namespace
