// The multi-line text with its scroll bar (range fitted at the next step, whole lines, auto-hide,
// a control too low for any line) and the hypertext on it (link buttons over their words, clicks
// as notification 12, numbering past inactive links, buttons that follow the scroll, colours,
// puces).
#include "ui/button.h"
#include "ui/slider.h"
#include "ui/statique_multi.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

// Caption values 1-16 and the margin.
constexpr const char *kText = " TEXTE 0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 4";

// Stands in for the screen's owner and logs what the widgets send up to it, so a test can check
// sender, type and both values in the order they came.
class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    // Stores the sender as a bare pointer, so an entry is only worth comparing while that screen
    // and its widgets still exist. The true it returns is the owner's answer to the widget.
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<Note> notes;
};

// Builds n numbered lines, "line a", "line b" and so on, plus one more if last is given: Lines(7,
// u"the red fox") has eight lines. The letter is counted up from 'a', so n above 26 runs past 'z'.
CWStr Lines(int n, const std::u16string &last = u"") {
    std::u16string text;
    for (int k = 1; k <= n; ++k) {
        if (k > 1)
            text += u"\n";
        text += u"line " + std::u16string(1, char16_t(u'a' + k - 1));
    }
    // The newline goes in front of last, which makes it a line of its own; with n = 0 the text
    // would start with an empty line.
    if (!last.empty())
        text += u"\n" + last;
    return CWStr(text.c_str());
}

// Owns one screen at a time. Each Build replaces it, so a control or bar pointer taken from an
// earlier Build is dead afterwards.
class MultiLine : public ui_test::UiFixture {
protected:
    // The line height of the caption font, measured on a probe control.
    int32_t LineHeight() {
        // The probe screen takes the place of the current one, so the line height has to be read
        // before building the control under test, as the tests do.
        Build("probe", "STATIQUEMULTI", 40, "");
        auto *probe = dynamic_cast<CWidgetStatiqueMulti *>(screen_->FindWidget(9));
        return probe->GetLineSize().cy;
    }
    // A scroll bar "bar" (id 8) and the control (id 9) of the given height.
    template <class T = CWidgetStatiqueMulti>
    T *Build(const std::string &name, const char *element, int32_t height, const std::string &extra) {
        // The bar is declared ahead of the control that names it after ASCENSEUR. The extra text
        // lands at the end of the control's own line, which is how a test adds PARAMS to it.
        PutTemplate(name, {"MAIN m 0 0 800 600", "SLIDER bar 8 0 0 16 100 PARAMS 1 1 1 1 0 1",
                           std::string(element) + " t 9 100 100 300 " + std::to_string(height) + kText +
                               " ASCENSEUR bar" + extra,
                           "END"});
        screen_ = std::make_unique<Recording>(name.c_str());
        // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and Build
        // has to return the control.
        EXPECT_TRUE(screen_->Init());
        auto *control = dynamic_cast<T *>(screen_->FindWidget(9));
        EXPECT_NE(control, nullptr);
        // Drops whatever was sent while the screen was set up, so a test counts its own
        // notifications from zero.
        screen_->notes.clear();
        return control;
    }
    std::unique_ptr<Recording> screen_;
};

// The bar's value is the number of the first line shown, from 1. With 12 lines and 5 visible the
// last useful start is 12 - 5 + 1 = 8, and a page is 5 - 1 = 4, which keeps one line of the old
// view on screen.
TEST_F(MultiLine, TwelveLinesInFiveGiveEightPositionsPagingByFour) {
    const int32_t h = LineHeight();
    ASSERT_GT(h, 0);
    // Five line heights and six pixels more: the control is expected to hold exactly five whole
    // lines at this height.
    auto *t = Build("ml", "STATIQUEMULTI", 5 * h + 6, "");
    EXPECT_EQ(t->GetVisibleLines(), 5);
    CWidgetSlider *bar = t->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), t);
    // Just right of the control, centred on it.
    EXPECT_EQ(bar->GetRect().left, 400);
    // SetText only marks the range as out of date; Run does the fitting, so the bar's limits may
    // be read only after it.
    t->SetText(Lines(12));
    EXPECT_FALSE(t->IsRangeSet()) << "fitted at the next step";
    screen_->Run();
    EXPECT_TRUE(t->IsRangeSet());
    EXPECT_EQ(t->GetLineCount(), 12);
    EXPECT_EQ(bar->GetMin(), 1);
    EXPECT_EQ(bar->GetMax(), 8);
    EXPECT_EQ(bar->GetPageStep(), 4);
    EXPECT_EQ(bar->GetValue(), 1);
    EXPECT_TRUE(bar->IsVisible());
    t->SetScrollPos(8);
    EXPECT_EQ(t->captionScroll, 7 * h);
    // The text is cut after the fifth whole line.
    auto *box = dynamic_cast<CTextBox *>(t->GetCaptionObject());
    ASSERT_NE(box, nullptr);
    // The clip starts at the control's top, 100, and ends on a line boundary instead of the
    // control's bottom edge, so no partly cut line is drawn.
    EXPECT_EQ(box->clip.top, 100);
    EXPECT_EQ(box->clip.bottom, 100 + 5 * h);
    EXPECT_EQ(box->box.bottom - box->box.top, 5 * h);
    // A new text keeps the value, clamped to its own range at the next step.
    t->SetText(Lines(7));
    // Seven lines in five leave 7 - 5 + 1 = 3 positions. The old value 8 is therefore pulled down
    // to 3, and the offset must follow it to 2 * h.
    screen_->Run();
    EXPECT_EQ(bar->GetMax(), 3);
    EXPECT_EQ(bar->GetValue(), 3);
    EXPECT_EQ(t->captionScroll, 2 * h);
}

// Three lines in five would give 3 - 5 + 1 = -1, but the maximum is held at 1, so the range stays
// valid whether or not the bar shows. The second PARAMS value decides the hiding; with no PARAMS
// the bar hides as well.
TEST_F(MultiLine, AFittingTextHidesTheBarOnlyWithAutoHide) {
    const int32_t h = LineHeight();
    struct Case {
        const char *params;
        bool visible;
    } cases[] = {{"", false}, {" PARAMS 0 1", false}, {" PARAMS 0 0", true}};
    for (const Case &c : cases) {
        // Each case gets a fresh screen, since the parameter is read from the template; t and bar
        // are good for this pass of the loop only.
        auto *t = Build("fit", "STATIQUEMULTI", 5 * h + 6, c.params);
        t->SetText(Lines(3));
        screen_->Run();
        CWidgetSlider *bar = t->GetScrollBar();
        EXPECT_EQ(bar->GetMax(), 1) << c.params;
        EXPECT_EQ(bar->GetValue(), 1) << c.params;
        EXPECT_EQ(bar->IsVisible(), c.visible) << c.params;
    }
}

// An empty text gives nothing to measure, so the range stays unset and each Run tries again. Nine
// lines then fit at the next step, with 9 - 5 + 1 = 5 positions.
TEST_F(MultiLine, AnEmptyTextIsFittedAtALaterStep) {
    const int32_t h = LineHeight();
    auto *t = Build("empty", "STATIQUEMULTI", 5 * h + 6, "");
    t->SetText(CWStr());
    screen_->Run();
    EXPECT_FALSE(t->IsRangeSet());
    EXPECT_FALSE(t->GetScrollBar()->IsVisible());
    screen_->Run();
    EXPECT_FALSE(t->IsRangeSet()) << "tried again, still nothing to fit";
    t->SetText(Lines(9));
    screen_->Run();
    EXPECT_TRUE(t->IsRangeSet());
    EXPECT_EQ(t->GetScrollBar()->GetMax(), 5);
    EXPECT_TRUE(t->GetScrollBar()->IsVisible());
}

// Six pixels of height leave no room for a line, so the visible count is 0 and must not go
// negative for 1 or 5. The usual sums still apply: 4 - 0 + 1 = 5 positions, and a page step of 0 -
// 1 = -1.
TEST_F(MultiLine, AControlUnderSixPixelsShowsNoLine) {
    for (int32_t height : {1, 5, 6}) {
        auto *t = Build("low", "STATIQUEMULTI", height, "");
        t->SetText(Lines(4));
        EXPECT_EQ(t->GetVisibleLines(), 0) << height;
        screen_->Run();
        EXPECT_EQ(t->GetScrollBar()->GetMax(), 5) << height << ": every line can be the first";
        EXPECT_EQ(t->GetScrollBar()->GetPageStep(), -1) << height;
    }
}

// --- hypertext ---

CHyperLinkDesc Link(const char16_t *text, int32_t a, int32_t b, bool active = true, int32_t occurrence = 0,
                    bool marked = false) {
    // The two data values are opaque to the control: they come back as the a and b of the link
    // notification. The occurrence is the number of matches to skip before the link takes one, so
    // 0 takes the next match.
    CHyperLinkDesc d;
    d.active = active;
    d.marked = marked;
    d.dataA = a;
    d.dataB = b;
    d.text = CWStr(text);
    d.occurrence = occurrence;
    return d;
}

// Adds what hypertext tests need: link buttons are found by id, 900000 plus the link's index in
// the list, and their expected places are computed from text widths measured with the control's
// own font.
class Hyper : public MultiLine {
protected:
    CWidgetStatiqueMultiHyper *BuildHyper(int32_t lines) {
        // Measured first because LineHeight puts its probe in screen_; the other way round it
        // would destroy the control just built.
        h_ = LineHeight();
        return Build<CWidgetStatiqueMultiHyper>("hy", "STATIQUEMULTIHYPER", lines * h_ + 6, "");
    }
    // Gives null both for a missing id and for a widget that is not a button, so tests can use it
    // to check that a link has no button.
    CWidgetBouton *Button(int32_t id) { return dynamic_cast<CWidgetBouton *>(screen_->FindWidget(id)); }
    int32_t Width(CWidgetObjet *w, const char16_t *text) {
        // The text object made here belongs to the caller, hence the unique_ptr. Making it through
        // the widget gives it the same font as the caption, without which the widths would not
        // match the buttons.
        std::unique_ptr<CTextDraw> measure(w->CreateTextObject(CWStr(text)));
        GdiSize size{};
        measure->GetTextExtent(size, nullptr);
        return size.cx;
    }
    // Plays a whole click through the screen's input, aimed at the middle of the widget. The
    // pointer is moved there first, as it would be for a real click.
    void Click(CWidgetObjet *w) {
        const CWidgetRect r = w->GetRect();
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        screen_->OnMouseMove(x, y, 0);
        screen_->OnLButtonDown(x, y, 0);
        screen_->OnLButtonUp(x, y, 0);
    }
    int32_t h_ = 0;
};

// Links are matched in list order, each search going on from the previous match. Two links on
// "red" with occurrence 0 therefore take the first and the second "red", not the same one twice.
TEST_F(Hyper, TwoLinksOnOneWordTakeItsFirstAndSecondAppearance) {
    auto *t = BuildHyper(5);
    const std::vector<CHyperLinkDesc> links = {Link(u"red", 11, 12), Link(u"red", 21, 22)};
    t->SetTextAndLinks(CWStr(u"the red fox saw the red hen"), &links);
    CWidgetBouton *first = Button(900000);
    CWidgetBouton *second = Button(900001);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetParent(), t);
    EXPECT_STREQ(first->GetName(), "Bouton Link");
    // Positions are counted from the text box's left edge and not from the control's, since the
    // text need not start at the control's border.
    const int32_t left = dynamic_cast<CTextBox *>(t->GetCaptionObject())->box.left;
    EXPECT_EQ(first->GetRect().left, left + Width(t, u"the "));
    EXPECT_EQ(second->GetRect().left, left + Width(t, u"the red fox saw the "));
    EXPECT_EQ(first->GetRect().top, 100);
    // The match's inclusive rectangle, one pixel more each way.
    EXPECT_EQ(first->GetWidth(), Width(t, u"red") + 1);
    EXPECT_EQ(std::u16string(second->GetCaption().Text()), u"red");
    EXPECT_EQ(second->GetRolloverPointer(), 104);
    EXPECT_EQ(second->countsInParentExtent, 0);
    screen_->notes.clear();
    Click(second);
    ASSERT_EQ(screen_->notes.size(), 1u) << "12 and no 1";
    // The sender is the text control and not the button, and the values are the link's own data,
    // not the pointer position. The button's ordinary click must not reach the owner as well.
    EXPECT_EQ(screen_->notes[0], (Note{t, kNotifyLink, 21, 22}));
    int32_t a = 0, b = 0;
    EXPECT_TRUE(t->GetLinkData(1, a, b));
    EXPECT_EQ(a, 21);
    // Two links have indexes 0 and 1, so index 2 is refused.
    EXPECT_FALSE(t->GetLinkData(2, a, b));
}

TEST_F(Hyper, RightToLeftMirrorsEachButtonWithinTheControl) {
    auto *t = BuildHyper(5);
    const std::vector<CHyperLinkDesc> links = {Link(u"red", 1, 1), Link(u"hen", 2, 2)};
    t->SetTextAndLinks(CWStr(u"the red fox saw the red hen"), &links);
    std::vector<CWidgetRect> ltr;
    // The rectangles are copied before the direction changes, and the buttons are looked up again
    // after it, so nothing here depends on the same button objects surviving the switch.
    for (int32_t id : {900000, 900001})
        ltr.push_back(Button(id)->GetRect());
    screen_->SetRightToLeft(true);
    for (int k = 0; k < 2; ++k) {
        CWidgetBouton *b = Button(900000 + k);
        ASSERT_NE(b, nullptr);
        // The left-to-right match's right edge R (width R - L + 2), mirrored in (100, 399).
        const int32_t right = ltr[k].left + (ltr[k].right - ltr[k].left + 1) - 2;
        // The control covers x 100 to 399. A button from 150 to 171 has width 22, so R is 150 + 22
        // - 2 = 170 and the mirrored left is 100 + 399 - 170 + 1 = 330. Top and width stay as they
        // were.
        EXPECT_EQ(b->GetRect().left, 100 + 399 - right + 1) << k;
        EXPECT_EQ(b->GetRect().top, ltr[k].top) << k;
        EXPECT_EQ(b->GetWidth(), ltr[k].right - ltr[k].left + 1) << k;
    }
    EXPECT_TRUE(t->rightToLeft) << "switched back after the measure";
    screen_->SetRightToLeft(false);
    EXPECT_EQ(Button(900001)->GetRect(), ltr[1]);
}

// Ids follow the link's place in the list, so "the" and "hen" keep 900001 and 900002. The inactive
// "fox" does not advance the search either: past "fox" only one "the" remains, and the second
// match would not be found.
TEST_F(Hyper, OccurrenceSkipsMatchesAndInactiveLinksKeepTheirNumber) {
    auto *t = BuildHyper(5);
    const std::vector<CHyperLinkDesc> links = {Link(u"fox", 1, 1, false), Link(u"the", 2, 2, true, 1),
                                               Link(u"hen", 3, 3)};
    t->SetTextAndLinks(CWStr(u"the red fox saw the red hen"), &links);
    EXPECT_EQ(Button(900000), nullptr) << "the inactive link takes no button";
    ASSERT_NE(Button(900001), nullptr);
    ASSERT_NE(Button(900002), nullptr);
    const int32_t left = dynamic_cast<CTextBox *>(t->GetCaptionObject())->box.left;
    EXPECT_EQ(Button(900001)->GetRect().left, left + Width(t, u"the red fox saw ")) << "the second \"the\"";
    EXPECT_EQ(Button(900002)->GetRect().left, left + Width(t, u"the red fox saw the red "));
    // Words that are not there take no button.
    const std::vector<CHyperLinkDesc> missing = {Link(u"cat", 1, 1), Link(u"red", 2, 2)};
    // A word that is not found leaves the search where it was, so "red" still gets its button,
    // under the number of its own index.
    t->SetTextAndLinks(CWStr(u"the red fox"), &missing);
    EXPECT_EQ(Button(900000), nullptr);
    ASSERT_NE(Button(900001), nullptr);
    EXPECT_EQ(Button(900001)->GetRect().left, left + Width(t, u"the "));
}

// A button's place must come out right however the scroll got there. Position 2 is passed while
// the button is hidden and unmoved, so the move to 6 has to make up for all five lines and not
// just the last four.
TEST_F(Hyper, ALinkBelowTheLinesIsHiddenAndShownInPlaceAfterTheScroll) {
    auto *t = BuildHyper(3);
    const std::vector<CHyperLinkDesc> links = {Link(u"red", 5, 6)};
    t->SetTextAndLinks(Lines(7, u"the red fox"), &links);
    screen_->Run(); // fits the range: 8 lines in 3
    ASSERT_EQ(t->GetScrollBar()->GetMax(), 6);
    CWidgetBouton *link = Button(900000);
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsVisible());
    // The link is on the eighth line, seven line heights below the control's top, though only
    // three lines show.
    EXPECT_EQ(link->GetRect().top, 100 + 7 * h_);
    t->SetScrollPos(2); // one line: still below
    EXPECT_FALSE(link->IsVisible());
    EXPECT_EQ(link->GetRect().top, 100 + 7 * h_) << "a hidden button does not move";
    t->SetScrollPos(6); // four lines more in one move
    EXPECT_TRUE(link->IsVisible());
    // Value 6 scrolls by five lines, which brings the eighth line from 7 * h_ to 2 * h_, the last
    // of the three visible rows.
    EXPECT_EQ(link->GetRect().top, 100 + 2 * h_);
    t->SetScrollPos(1);
    EXPECT_FALSE(link->IsVisible());
    // Now the same five lines in a single move; the place must equal the one reached in two moves.
    t->SetScrollPos(6);
    EXPECT_TRUE(link->IsVisible());
    EXPECT_EQ(link->GetRect().top, 100 + 2 * h_);
}

TEST_F(Hyper, SetColorsRebuildsEveryButtonAndLinksStartBlack) {
    auto *t = BuildHyper(5);
    const std::vector<CHyperLinkDesc> links = {Link(u"red", 1, 1), Link(u"hen", 2, 2, true, 0, true)};
    t->SetTextAndLinks(CWStr(u"the red fox saw the red hen"), &links);
    EXPECT_EQ(Button(900000)->textColour.value, 0xFF000000u);
    EXPECT_EQ(Button(900001)->textColour.value, 0xFF000000u);
    // The triples are red, green and blue: 191, 0, 34 becomes BF0022 for the plain link, and 255,
    // 80, 300 becomes FF50FF for the marked one once 300 is cut to 255. The buttons are fetched
    // again below because the call rebuilds them.
    t->SetColors(true, 0, 0, 0, 191, 0, 34, 131, 52, 131, 255, 80, 300, false);
    EXPECT_EQ(Button(900000)->textColour.value, 0xFFBF0022u);
    EXPECT_EQ(Button(900001)->textColour.value, 0xFFFF50FFu) << "marked; 300 reads as 255";
    EXPECT_EQ(Button(900000)->fontFlags[3], 0) << "link style off";
    EXPECT_EQ(std::u16string(t->GetCaption().Text()), u"the red fox saw the red hen");
}

// A link click is recognised by the button object, not by its id: a puce sharing the id 900000
// must pass through with its sender and values unchanged. Only the link's button has its 1 and 2
// replaced by 7 and 8.
TEST_F(Hyper, OnlyALinksOwnButtonMakesALinkClick) {
    auto *t = BuildHyper(5);
    const std::vector<CHyperLinkDesc> links = {Link(u"red", 7, 8)};
    t->SetTextAndLinks(CWStr(u"the red fox"), &links);
    // A puce whose id looks like a link's.
    auto *puce = screen_->CreateBouton("p", 900000, 100, 100 + 2 * h_, 10, 10, false, CWStr(), CCaptionValues{}, "",
                                       "", "", "", "", false);
    t->AddPuce(puce);
    screen_->notes.clear();
    t->OnNotify(puce, kNotifyClick, 1, 2);
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0], (Note{puce, kNotifyClick, 1, 2})) << "an ordinary click";
    screen_->notes.clear();
    t->OnNotify(Button(900000), kNotifyClick, 1, 2);
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0], (Note{t, kNotifyLink, 7, 8}));
}

// Puces keep their place relative to the text. At value 3 the text is up by two lines, so the
// button at 4 * h_ arrives at 2 * h_ and shows, while the widget on the first line leaves at the
// top.
TEST_F(Hyper, PucesScrollWithTheTextAndOnlyButtonsTakeTheSound) {
    auto *t = BuildHyper(3);
    t->SetText(Lines(8));
    screen_->Run();
    auto *button = screen_->CreateBouton("p", 500001, 100, 100 + 4 * h_, 10, 10, false, CWStr(), CCaptionValues{},
                                         "", "", "", "", "", false);
    // Allocated here and handed over with AddPuce; the test does not delete it.
    auto *plain = new CWidgetObjet();
    plain->Setup("s", 500002, 100, 100, 10, 10);
    t->AddPuce(button);
    t->AddPuce(plain);
    EXPECT_FALSE(button->IsVisible()) << "below the control";
    EXPECT_TRUE(plain->IsVisible());
    t->SetPuceSound("click", 80); // no sound bank here: the call only must not touch the plain widget
    t->SetScrollPos(3);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_EQ(button->GetRect().top, 100 + 2 * h_);
    EXPECT_FALSE(plain->IsVisible()) << "scrolled above the control";
    EXPECT_EQ(t->GetPuces().size(), 2u);
    t->ClearPuces();
    EXPECT_TRUE(t->GetPuces().empty());
    // Looked up by id and not through the old pointer, since ClearPuces takes the widgets off the
    // screen.
    EXPECT_EQ(screen_->FindWidget(500001), nullptr);
}

// The same control made by a call instead of a template line. Position and size 50, 300, 200, 100
// become the inclusive rectangle 50, 300, 249, 399, and the colour arguments must reach the links
// without a SetColors call.
TEST_F(Hyper, CreatedAtRunTimeWithTheDatabasesArguments) {
    auto *t = BuildHyper(5);
    (void)t;
    CCaptionValues caption;
    caption.textId = 0;
    caption.red = 10;
    caption.fontSize = 16;
    caption.margin = 2;
    auto *made = screen_->CreateStatiqueMultiHyper("Bloc_Texte", 0, 50, 300, 200, 100, true, CWStr(), caption, "",
                                                   false, false, 1, 2, 3, 191, 0, 34, 131, 52, 131, 255, 80, 80, true);
    // Creating the control does not put it on the screen; that takes this call, made before any
    // link is set.
    screen_->AddWidget(made);
    EXPECT_EQ(made->GetRect(), (CWidgetRect{50, 300, 249, 399}));
    EXPECT_EQ(made->multiLine, 1);
    EXPECT_EQ(made->margin, 2);
    EXPECT_EQ(made->normalColour.value, 0xFFBF0022u);
    EXPECT_EQ(made->GetCaptionObject()->backgroundColour, 0xFF010203u);
    const std::vector<CHyperLinkDesc> links = {Link(u"fox", 3, 4)};
    made->SetTextAndLinks(CWStr(u"a fox"), &links);
    // Searched from the new control and not from the screen, so that the button found is one of
    // its own.
    ASSERT_NE(made->FindById(900000), nullptr);
    EXPECT_EQ(dynamic_cast<CWidgetBouton *>(made->FindById(900000))->textColour.value, 0xFFBF0022u);
    EXPECT_EQ(TemplateElementOf(made), kElementStatiqueMultiHyper);
}

} // namespace

namespace {

// The databases answer a link click by showing another card: the clicked button goes while its
// click is still being delivered.
class Replacing : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    // Replaces the text and its links from inside the link notification, which is the situation
    // under test. The new link carries a + 1, so the first click's 1 becomes 2 for the next round.
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        if (type == kNotifyLink) {
            ++clicks;
            auto *t = dynamic_cast<CWidgetStatiqueMultiHyper *>(FindWidget(9));
            const std::vector<CHyperLinkDesc> next = {Link(u"hen", a + 1, b)};
            t->SetTextAndLinks(CWStr(u"the red hen"), &next);
        }
        (void)sender;
        return true;
    }
    int clicks = 0;
};

// Clicks twice, each time on a link whose handler swaps the links. The first round presses "fox"
// and the second "hen", yet both use 900000, since each list holds one link at index 0.
TEST_F(Hyper, AClickWhoseAnswerReplacesTheLinksIsSafe) {
    PutTemplate("hr", {"MAIN m 0 0 800 600",
                       std::string("STATIQUEMULTIHYPER t 9 100 100 300 100") + kText, "END"});
    Replacing screen("hr");
    ASSERT_TRUE(screen.Init());
    auto *t = dynamic_cast<CWidgetStatiqueMultiHyper *>(screen.FindWidget(9));
    const std::vector<CHyperLinkDesc> links = {Link(u"fox", 1, 0)};
    t->SetTextAndLinks(CWStr(u"the red fox"), &links);
    for (int k = 0; k < 2; ++k) {
        auto *button = t->FindById(900000);
        ASSERT_NE(button, nullptr);
        // A copy of the rectangle is kept because the button may be gone by the time the release
        // returns.
        const CWidgetRect r = button->GetRect();
        const int32_t x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        screen.OnMouseMove(x, y, 0);
        screen.OnLButtonDown(x, y, 0);
        screen.OnLButtonUp(x, y, 0); // under ASan: nothing of the deleted button is touched
        screen.Run();
    }
    EXPECT_EQ(screen.clicks, 2);
    EXPECT_EQ(t->GetLinks().size(), 1u);
}

} // namespace
