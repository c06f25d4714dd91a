// The HUD: the info bar's announcements, the info pages' rows and looks, and the bar's modes,
// slides and one-shot clicks, on the demo's templates and pictures at 800 x 600.
#include "adventure/aengine.h"
#include "framework/clock.h"
#include "tools/demo_interface.h"
#include "ui/button.h"
#include "ui/info_bar.h"
#include "ui/info_pages.h"
#include "ui/int_jeu.h"
#include "ui/slider.h"
#include "ui/switch.h"
#include "ui/tab.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Canvas;

// Drives the HUD with a clock moved by hand, on demo templates written under the fixture's root.
// Build makes hud_, and the helpers that read it (Pages, Page, Step, Row, InView, AddObjects,
// ShowPages) need it to run first. A test changes the HUD, adds seconds to now_, calls Step and
// then looks at the result. The tests of the info bar's rows skip Build and make a CInfoBar of
// their own on the same clock.
class Hud : public ui_test::UiFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UiFixture::SetUp());
        // The lambda reads now_ at each call, so adding to now_ is all a test needs to move the
        // time.
        host::SetTestClock([this] { return now_; });
        std::string error;
        ASSERT_TRUE(tools::WriteDemoInterface(root_.Path() + "/Interface", error)) << error;
    }
    // The HUD goes before the engine whose raw pointer it was given, and both go before the base
    // tears down; left to their destructors they would outlive that teardown.
    void TearDown() override {
        hud_.reset();
        engine_.reset();
        UiFixture::TearDown();
    }
    // The celte bar at 800, run as the game task runs it, with an engine when asked.
    CIntJeu &Build(bool withEngine = false, bool paladin = false) {
        // Without an engine the bar is given a null pointer, so tests that read Action1 or Action2
        // need Build(true).
        if (withEngine)
            engine_ = std::make_unique<CAEngine>(nullptr, "", "", "", "", false, 100);
        hud_ = std::make_unique<CIntJeu>(paladin ? "p8jeu" : "c8jeu", engine_.get(), paladin);
        hud_->RunModeless();
        hud_->SetPortraitFolders("Objets\\", nullptr);
        return *hud_;
    }
    CIntInfoPage &Pages() { return *hud_->GetInfoPage(); }
    CInfoPage &Page(int32_t page) { return *Pages().GetPage(page); }
    // One step of the bar and of the info pages.
    void Step() {
        // Both run at the same now_, so the bar and the pages advance their slides by the same
        // time.
        hud_->Run();
        Pages().Run();
    }
    // The ids of the page's row from the head, and of the buttons shown, left to right.
    std::vector<int32_t> Row(int32_t page) {
        // Takes the whole row, including the buttons that the slider has moved out of view.
        std::vector<int32_t> ids;
        for (CNamedObject *node = Page(page).row.GetHead(); node; node = node->next)
            ids.push_back(node->id);
        return ids;
    }
    std::vector<int32_t> InView(int32_t page) {
        std::vector<int32_t> ids;
        for (CNamedObject *node = Page(page).row.GetHead(); node; node = node->next) {
            // The cast relies on the page's row holding CInfoItem nodes, each with its button.
            auto *button = static_cast<CInfoItem *>(node)->button;
            if (button->IsVisible())
                ids.push_back(node->id);
        }
        return ids;
    }
    // Calls the screen's handler directly, with no hit test and no check by the widget. A click on
    // a disabled button therefore still reaches the screen, which has to refuse it itself.
    void Click(CWidgetInterface &screen, CWidgetObjet *widget) {
        screen.OnNotify(widget, kNotifyClick, 0, 0);
    }
    // Objects 1..n (icon "iic0003"), the newest last.
    void AddObjects(int32_t n, int32_t state = 3) {
        for (int32_t id = 1; id <= n; ++id)
            hud_->AddItem(0, "iic0003", id, state, CWStr(u"an object"));
    }
    // The bar's and the info pages' pages come on screen with the first step of a slide in.
    void ShowPages() {
        hud_->ShowBar(1);
        hud_->ShowInfoPage();
        // 0.3 s is longer than the slide of 0.2 s, so the slide has run its time by these steps.
        now_ += 0.3;
        Step();
        Step();
    }

    // Seconds on the test clock. A row announced before the clock moves has a start of 50.0.
    double now_ = 50.0;
    // Declared before hud_, so it is also destroyed after it.
    std::unique_ptr<CAEngine> engine_;
    std::unique_ptr<CIntJeu> hud_;
};

// --- the info bar ---

TEST_F(Hud, TheInfoBarKeepsOneRowPerCategoryInOrderOfArrival) {
    CInfoBar bar;
    ASSERT_TRUE(bar.Init());
    bar.Announce(0, "iic0003n");
    // A second between announcements gives each row its own start, so the check below can tell the
    // first arrival (50) from the repeat (53).
    now_ += 1;
    bar.Announce(1, "iic1040n");
    now_ += 1;
    bar.Announce(2, "iic2005n");
    now_ += 1;
    const auto *first = static_cast<const CInfoBar::Row *>(bar.rows.GetHead());
    // Copied now, because the repeat changes this same row in place and its old icon id would be
    // lost.
    const int32_t oldIcon = first->icon;
    bar.Announce(0, "iic0012n");
    ASSERT_EQ(bar.rowCount, 3);
    EXPECT_EQ(bar.rows.GetHead(), first) << "the repeated category keeps its place";
    EXPECT_NE(first->icon, oldIcon);
    EXPECT_EQ(bar.FindSprite(oldIcon), nullptr) << "the old icon is released";
    ASSERT_NE(bar.FindSprite(first->icon), nullptr);
    EXPECT_STREQ(bar.FindSprite(first->icon)->GetName(), "iic0012n");
    // A repeat lengthens the life and leaves the start alone: 4 + 2 = 6 s counted from 50, not
    // from the repeat at 53.
    EXPECT_DOUBLE_EQ(first->life, 6.0);
    EXPECT_DOUBLE_EQ(first->start, 50.0);
    std::vector<int32_t> categories;
    for (CNamedObject *node = bar.rows.GetHead(); node; node = node->next)
        categories.push_back(static_cast<CInfoBar::Row *>(node)->category);
    EXPECT_EQ(categories, (std::vector<int32_t>{0, 1, 2}));
}

// The places expected at one resolution width. The spacing is the distance between the lines of
// two rows, from which the test works out the heights.
struct BarPlaces {
    int32_t width;
    int32_t arrowX, categoryX, spacing;
};

class InfoBarLayout : public Hud, public ::testing::WithParamInterface<BarPlaces> {};

// Looks at the second row rather than the first, so that the spacing counts in the result.
TEST_P(InfoBarLayout, TheRowsStandOnTheirColumnsCentredOnTheirLine) {
    // Set before the bar is made, so that its Init already finds the width under test.
    SetResolution(GetParam().width);
    CInfoBar bar;
    ASSERT_TRUE(bar.Init());
    bar.Announce(0, "iic0003n");
    bar.Announce(1, "iic1040n");
    Canvas canvas(1024, 768);
    bar.DrawOn(canvas.surface);
    int32_t w = 0, h = 0;
    CSprite *support = bar.FindSprite(CInfoBar::kSpriteSupport);
    ASSERT_NE(support, nullptr);
    support->set->GetSpriteSize(0, w, h);
    // Half a spacing down to the first line, a margin of 10, then one spacing more: 37 + 10 + 74 =
    // 121 at 800, and 30 + 10 + 60 = 100 at 640.
    const int32_t c = GetParam().spacing / 2 + 10 + GetParam().spacing; // the second row's line
    EXPECT_EQ(support->x, 10);
    // Centring puts the top half a picture above the line, with the half rounded down as an int.
    EXPECT_EQ(support->y, c - h / 2);
    const auto *second = static_cast<const CInfoBar::Row *>(bar.rows.GetTail());
    CSprite *icon = bar.FindSprite(second->icon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->x, 18);
    EXPECT_EQ(icon->y, support->y + 7);
    CSprite *arrow = bar.FindSprite(second->arrow);
    ASSERT_NE(arrow, nullptr);
    arrow->set->GetSpriteSize(arrow->frame, w, h);
    EXPECT_EQ(arrow->x, GetParam().arrowX);
    // The category's picture is found under the category's own number, here 1 for the second
    // announcement.
    CSprite *category = bar.FindSprite(1);
    ASSERT_NE(category, nullptr);
    category->set->GetSpriteSize(0, w, h);
    EXPECT_EQ(category->x, GetParam().categoryX);
    EXPECT_EQ(category->y, c - h / 2);
}

// 1024 takes the 800 places, as the bar and the info pages do.
INSTANTIATE_TEST_SUITE_P(Widths, InfoBarLayout,
                         ::testing::Values(BarPlaces{800, 140, 190, 74}, BarPlaces{1024, 140, 190, 74},
                                           BarPlaces{640, 130, 190, 60}),
                         [](const auto &info) { return std::to_string(info.param.width); });

// Three announcements of one category give 4 + 2 + 2 = 8 s from the first, at 50. The row must
// survive the step at 58.0 and be gone at 58.01, so the end of its life is exclusive.
TEST_F(Hud, ARowLivesFourSecondsAndTwoMoreForEachRepeat) {
    CInfoBar bar;
    ASSERT_TRUE(bar.Init());
    bar.Announce(0, "iic0003n");
    bar.Announce(0, "iic0012n");
    bar.Announce(0, "iic0003n");
    // 50 + 8 is exact in binary, so this step falls right on the limit and not a rounding error to
    // one side.
    now_ += 8.0;
    bar.Run();
    EXPECT_EQ(bar.rowCount, 1) << "8 s have not yet passed";
    now_ += 0.01;
    bar.Run();
    EXPECT_EQ(bar.rowCount, 0);
    EXPECT_EQ(bar.rows.GetHead(), nullptr);
}

// Two neighbouring rows end in the same frame, which a walk that removes nodes as it goes gets
// wrong if it loses the next node. Their sprites must leave with them, or the bar's sprite list
// would grow with each announcement.
TEST_F(Hud, RowsExpiringTogetherAllGoInOneFrameAndTakeTheirSpritesAlong) {
    CInfoBar bar;
    ASSERT_TRUE(bar.Init());
    bar.Announce(0, "iic0003n");
    bar.Announce(1, "iic1040n");
    now_ += 0.5;
    bar.Announce(2, "iic2005n");
    // The clock is now at 54.3. Rows 0 and 1 started at 50 and ended after 54, while row 2 started
    // at 50.5 and lasts until 54.5.
    now_ += 3.8;
    bar.Run();
    ASSERT_EQ(bar.rowCount, 1);
    // A row's id is its category, so 2 is the late announcement.
    EXPECT_EQ(bar.rows.GetHead()->id, 2);
    // The last row's own two sprites are its icon and its arrow.
    EXPECT_EQ(bar.sprites->sprites.GetCount(), 5 + 2) << "the five pictures and the last row's two";
    Canvas canvas(800, 600);
    now_ += 1.0;
    bar.Run();
    EXPECT_EQ(bar.rowCount, 0);
    bar.DrawOn(canvas.surface);
    // A point on the first row's line at the left edge of its support: x is 10 and y is 10 + 74 /
    // 2 = 47 at this width.
    EXPECT_EQ(canvas.At(10, 47), 0) << "no row, nothing drawn";
}

// --- the info pages ---

TEST_F(Hud, SixObjectsShowTheFiveNewestAndTheSliderReachesTheOldest) {
    Build();
    ShowPages();
    AddObjects(6);
    // New objects go to the head of the row, so the ids read from the newest to the oldest.
    EXPECT_EQ(Row(0), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(InView(0), (std::vector<int32_t>{6, 5, 4, 3, 2}));
    CWidgetSlider *slider = Pages().GetSlider(0);
    // The slider counts view positions from 1: six objects with five in view give 6 - 5 + 1 = 2.
    EXPECT_EQ(slider->GetMax(), 2);
    EXPECT_FALSE(slider->GetUpButton()->IsEnabled()) << "at the start";
    EXPECT_TRUE(slider->GetDownButton()->IsEnabled());
    // The buttons stand in a row from (x0, y0) of the panel, one step apart.
    const CWidgetRect root = Pages().GetRect();
    EXPECT_EQ(Page(0).FindItem(6)->button->GetRect().left - root.left, 64);
    EXPECT_EQ(Page(0).FindItem(6)->button->GetRect().top - root.top, 41);
    EXPECT_EQ(Page(0).FindItem(5)->button->GetRect().left - root.left, 64 + 65);

    slider->SetValue(2);
    EXPECT_EQ(InView(0), (std::vector<int32_t>{5, 4, 3, 2, 1})) << "positions two to six";
    EXPECT_TRUE(slider->GetUpButton()->IsEnabled());
    EXPECT_FALSE(slider->GetDownButton()->IsEnabled()) << "at the end";

    // The view stood at position 2. Adding an object sends it back to 1, and the range grows to 7
    // - 5 + 1 = 3.
    hud_->AddItem(0, "iic0003", 7, 3, CWStr());
    EXPECT_EQ(InView(0), (std::vector<int32_t>{7, 6, 5, 4, 3})) << "the newcomer opens the view";
    EXPECT_EQ(slider->GetValue(), 1);
    EXPECT_EQ(slider->GetMax(), 3);
}

TEST_F(Hud, RemovingTheFirstButtonInViewMovesTheViewOn) {
    Build();
    ShowPages();
    AddObjects(3);
    // The page's first is an id and not a position, so it would name a button that is gone if the
    // removal did not move it on.
    ASSERT_EQ(Page(0).first, 3);
    hud_->RemoveItem(0, 3);
    EXPECT_EQ(Page(0).first, 2);
    EXPECT_EQ(InView(0), (std::vector<int32_t>{2, 1}));
    // The same id a second time finds no button; the box log must name the id and the page.
    hud_->RemoveItem(0, 3);
    EXPECT_NE(BoxLog().find("Tentative de destruction d'un bouton inexistant (id:3;page:0)"),
              std::string::npos);
}

// Three rules of page 0: state 1 turns into 3 when an object is added, state 6 is refused later,
// and state 5 is accepted.
TEST_F(Hud, ObjectsComeInUsableAndTakeNoStateButTheFightOne) {
    Build();
    hud_->AddItem(0, "iic0003", 1, 1, CWStr());
    EXPECT_EQ(Page(0).FindItem(1)->state, 3) << "objects are never added disabled";
    EXPECT_TRUE(Page(0).FindItem(1)->button->IsEnabled());
    hud_->SetItemState(0, 1, 6);
    EXPECT_EQ(Page(0).FindItem(1)->state, 3) << "the objects page takes state 5 only";
    hud_->SetItemState(0, 1, 5);
    EXPECT_EQ(Page(0).FindItem(1)->state, 5);
}

// On page 1, state 1 greys an item and state 6 takes it out of the row without forgetting it, so
// that state 3 can bring it back.
TEST_F(Hud, ADisabledClueShowsItsGreyIconTakesNoClickAndComesBackInItsPlace) {
    Build();
    hud_->ShowPage(1, false);
    ShowPages();
    for (int32_t id = 1; id <= 4; ++id)
        hud_->AddItem(1, "iic1040", id, id == 2 ? 1 : 3, CWStr());
    CWidgetBouton *grey = Page(1).FindItem(2)->button;
    EXPECT_FALSE(grey->IsEnabled());
    // Slot 0 holds the normal icon and slot 1 the grey one, named from the item's base name with n
    // or g added.
    EXPECT_STREQ(grey->iconNames[1].Text(), "iic1040g");
    // Passes when the normal icon is not loaded as well as when it is loaded with its flags at 0,
    // as either way it is not seen.
    EXPECT_EQ(grey->icons[0] != nullptr && grey->icons[0]->flags != 0, false)
        << "the normal icon is not shown";
    EXPECT_TRUE(grey->icons[1] && grey->icons[1]->flags != 0) << "the grey one is";
    EXPECT_STREQ(grey->iconNames[0].Text(), "iic1040n");

    // Taking out the head, an inner node and the tail covers the three ways of unlinking from the
    // list; id 3 alone stays.
    for (int32_t id : {4, 2, 1}) // the newest, a middle one, the oldest
        hud_->SetItemState(1, id, 6);
    EXPECT_EQ(Row(1), (std::vector<int32_t>{3}));
    // The return order differs from both the removal order and the arrival order, so the row
    // checked next cannot come out right by chance.
    for (int32_t id : {1, 4, 2})
        hud_->SetItemState(1, id, 3);
    EXPECT_EQ(Row(1), (std::vector<int32_t>{4, 3, 2, 1}))
        << "each comes back to its place in the order of arrival";
    EXPECT_EQ(InView(1), (std::vector<int32_t>{4, 3, 2, 1}));
    EXPECT_TRUE(Page(1).FindItem(2)->button->IsEnabled());

    // Id 9 was never added. The bytes C3 A9 in the expected text are the letter é in UTF-8.
    hud_->SetItemState(1, 9, 3);
    EXPECT_NE(BoxLog().find("CInfoPage::SetItemState - Bouton non trouv\xC3\xA9 (id:9;state:3) !"),
              std::string::npos);
}

// The HUD holds one pending click. A later click replaces the earlier one, and taking it clears
// it.
TEST_F(Hud, AClickOnAnItemIsTakenOnceWithItsPage) {
    Build();
    ShowPages();
    AddObjects(2);
    Click(Pages(), Page(0).FindItem(1)->button);
    Click(Pages(), Page(0).FindItem(2)->button);
    int32_t page = -1, id = -1;
    ASSERT_TRUE(hud_->TakeClickedItem(page, id)) << "two clicks between polls are one";
    EXPECT_EQ(page, 0);
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(hud_->TakeClickedItem(page, id));
}

TEST_F(Hud, TheCombatLookKeepsTheFightObjectsAndItsClickSendsTheHudDown) {
    Build();
    hud_->SetTarget("Guide", "Hero\\guide");
    ShowPages();
    // A B C D arrive in that order; B and D are usable in a fight.
    for (int32_t id = 1; id <= 4; ++id)
        hud_->AddItem(0, "iic0003", id, id % 2 == 0 ? 5 : 3, CWStr());
    // Selects another page first, so that the return to the objects page below is the work of the
    // combat look.
    hud_->ShowPage(1, false);
    hud_->SetFightMode(true);
    ASSERT_EQ(hud_->mode, CIntJeu::kModeFight);
    // The attack click moves the bar from the fight to the opponent, and that mode gives the pages
    // their combat look.
    Click(*hud_, hud_->attackButton);
    ASSERT_EQ(hud_->mode, CIntJeu::kModeOpponent);
    EXPECT_EQ(Pages().tab->GetPage(), 0) << "the objects page is selected";
    EXPECT_FALSE(Pages().tab->GetTabBar()->IsVisible()) << "no tab bar";
    // Of the four objects the combat look keeps those with state 5, still newest first.
    EXPECT_EQ(Row(0), (std::vector<int32_t>{4, 2}));
    EXPECT_EQ(Page(0).FindItem(4)->button->GetRolloverPointer(), CIntInfoPage::kFightPointer);

    // The first click is recorded, brings back the inventory look and starts both slides out. The
    // second arrives while the pages are leaving and must add nothing.
    Click(Pages(), Page(0).FindItem(2)->button);
    Click(Pages(), Page(0).FindItem(2)->button);
    int32_t page = -1, id = -1;
    ASSERT_TRUE(hud_->TakeClickedItem(page, id));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(id, 2);
    EXPECT_FALSE(hud_->TakeClickedItem(page, id)) << "recorded once";
    EXPECT_EQ(Row(0), (std::vector<int32_t>{4, 3, 2, 1})) << "the inventory look in the order of arrival";
    EXPECT_TRUE(Pages().tab->GetTabBar()->IsVisible());
    EXPECT_EQ(Page(0).FindItem(3)->button->GetRolloverPointer(), CIntInfoPage::kObjectPointer);
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarSlidingOut);
    EXPECT_EQ(Pages().GetSlideState(), CIntJeu::kBarSlidingOut);
    // Past the 0.2 s of the slide, so this step hides the bar; the change to item mode waits for
    // that moment.
    now_ += 0.3;
    Step();
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarHidden);
    EXPECT_EQ(hud_->mode, CIntJeu::kModeItem) << "item mode once hidden";
}

TEST_F(Hud, TheJournalFlashesTenSecondsOrUntilThePointerEntersIt) {
    Build();
    hud_->FlashJournalButton();
    EXPECT_STREQ(Pages().journalButton->pictureNames[0].Text(), "cbasejm");
    // Exactly 10 s after the start the button still flashes; it stops at the first step beyond
    // that.
    now_ += 10.0;
    Step();
    EXPECT_EQ(Pages().flashing, 1);
    now_ += 0.1;
    Step();
    EXPECT_EQ(Pages().flashing, 0);
    EXPECT_STREQ(Pages().journalButton->pictureNames[0].Text(), "cbasejn");

    hud_->FlashJournalButton();
    // The pointer entering ends the flash at once, with no step of the clock, and leaves the lit
    // picture cbasejl instead of the normal cbasejn.
    Pages().OnNotify(Pages().journalButton, kNotifyHover, 6, 1);
    EXPECT_EQ(Pages().flashing, 0);
    EXPECT_STREQ(Pages().journalButton->pictureNames[0].Text(), "cbasejl");
}

TEST_F(Hud, MenuAndJournalClicksAreTakenOnceAndDisabledButtonsRecordNothing) {
    Build();
    Click(Pages(), Pages().menuButton);
    Click(Pages(), Pages().menuButton);
    EXPECT_TRUE(hud_->TakeMenuClick());
    EXPECT_FALSE(hud_->TakeMenuClick());
    // From here the clicks reach the screen although both buttons are disabled, so it is the HUD's
    // handler that has to drop them.
    hud_->EnableMenuButton(false);
    hud_->EnableJournalButton(false);
    EXPECT_FALSE(Pages().menuButton->IsEnabled());
    Click(Pages(), Pages().menuButton);
    Click(Pages(), Pages().journalButton);
    EXPECT_FALSE(hud_->TakeMenuClick());
    EXPECT_FALSE(hud_->TakeJournalClick());
    hud_->EnableJournalButton(true);
    Click(Pages(), Pages().journalButton);
    EXPECT_TRUE(hud_->TakeJournalClick());
    EXPECT_FALSE(hud_->TakeJournalClick());
}

// --- the bar ---

struct ModeCase {
    // The first two fields say how to reach the mode; the others are what the bar must then show.
    int32_t mode;
    // Set for the second row of mode 2 only, where the tooltip goes from 4 to 5 and the pointer
    // from 102 to 105.
    bool continueMode;
    // fightEnabled is expected of both the attack button and the fight's continue button.
    bool portraitVisible, portraitEnabled, fightEnabled;
    int32_t portraitText, fightText, attackText;
    // 0 leaves the rollover and its pointer unchecked, for the modes whose portrait is disabled or
    // hidden.
    int32_t portraitPointer;
    const char *background;
};

class BarModes : public Hud, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(BarModes, EachModeSetsItsButtonsTooltipsAndBackground) {
    const ModeCase &c = GetParam();
    Build();
    hud_->SetTarget("Guide", "Hero\\guide");
    // Comes before SetMode, so the continue look has to survive the mode change that follows.
    if (c.continueMode)
        hud_->SetContinueMode();
    // Goes through target mode first, so that item mode has a portrait, a tooltip and a pointer to
    // undo.
    if (c.mode == CIntJeu::kModeItem)
        hud_->SetMode(CIntJeu::kModeTarget, false);
    hud_->SetMode(c.mode, false);
    EXPECT_EQ(hud_->mode, c.mode);
    EXPECT_EQ(hud_->portraitButton->IsVisible(), c.portraitVisible);
    EXPECT_EQ(hud_->portraitButton->IsEnabled(), c.portraitEnabled);
    EXPECT_EQ(hud_->attackButton->IsEnabled(), c.fightEnabled);
    EXPECT_EQ(hud_->fightContinueButton->IsEnabled(), c.fightEnabled);
    EXPECT_EQ(hud_->portraitButton->tooltipTextId, c.portraitText);
    EXPECT_EQ(hud_->fightContinueButton->tooltipTextId, c.fightText);
    EXPECT_EQ(hud_->attackButton->tooltipTextId, c.attackText);
    if (c.portraitPointer > 0) {
        EXPECT_EQ(hud_->portraitButton->rollover, 1);
        EXPECT_EQ(hud_->portraitButton->GetRolloverPointer(), c.portraitPointer);
    }
    EXPECT_STREQ(hud_->GetRoot()->backgroundName.Text(), c.background);
}

INSTANTIATE_TEST_SUITE_P(Table, BarModes,
                         ::testing::Values(ModeCase{1, false, true, false, false, -1, -1, -1, 0, "Cviewpor"},
                                           ModeCase{2, false, true, true, false, 4, -1, -1, 102, "Cviewpor"},
                                           ModeCase{2, true, true, true, false, 5, -1, -1, 105, "Cviewpor"},
                                           ModeCase{3, false, true, true, false, 4, -1, -1, 102, "Cviewpor"},
                                           ModeCase{4, false, false, false, true, -1, 5, 6, 0, "Cfightfd"},
                                           ModeCase{5, false, true, false, false, -1, -1, -1, 0, "Cviewpor"}),
                         [](const auto &info) {
                             // Test names must be unique within a suite. Mode 2 is listed twice,
                             // so one of the two takes the suffix.
                             return "Mode" + std::to_string(info.param.mode) +
                                    (info.param.continueMode ? "Continue" : "");
                         });

// The target's path gets bu added for its portrait in target mode and co for the one in opponent
// mode.
TEST_F(Hud, TheTargetsPortraitIsLoadedInModeTwoAndTheFightPortraitInModeFive) {
    Build();
    hud_->SetTarget("Guide", "Hero\\guide");
    hud_->SetMode(CIntJeu::kModeTarget, false);
    EXPECT_STREQ(hud_->portraitButton->iconNames[0].Text(), "Hero\\guidebu");
    EXPECT_STREQ(hud_->portraitButton->iconNames[1].Text(), "Hero\\guidebu");
    hud_->SetMode(CIntJeu::kModeOpponent, false);
    EXPECT_STREQ(hud_->portraitButton->iconNames[0].Text(), "Hero\\guideco");
    EXPECT_EQ(Pages().inventoryLook, 0) << "the info pages take their combat look";
    // Nothing here called ShowInfoPage, so opponent mode brought the pages in by itself.
    EXPECT_TRUE(hud_->IsInfoPageShown());
}

// The one portrait button raises Action1 with the talk look and Action2 with the continue look.
TEST_F(Hud, ThePortraitClickTalksOrContinuesThroughTheEnginesFlags) {
    Build(true);
    hud_->SetTarget("Guide", "Hero\\guide");
    Click(*hud_, hud_->portraitButton);
    EXPECT_FALSE(engine_->Action1) << "mode 1 takes no click";
    hud_->SetMode(CIntJeu::kModeTarget, false);
    Click(*hud_, hud_->portraitButton);
    EXPECT_TRUE(engine_->Action1);
    EXPECT_FALSE(engine_->Action2);
    // Nothing runs the engine here to consume the flag, so the test clears it; otherwise the next
    // check would see the old click.
    engine_->Action1 = false;
    hud_->SetContinueMode();
    EXPECT_EQ(hud_->mode, CIntJeu::kModeTarget) << "the talk and continue looks keep the mode";
    Click(*hud_, hud_->portraitButton);
    EXPECT_FALSE(engine_->Action1);
    EXPECT_TRUE(engine_->Action2);
}

TEST_F(Hud, TheAttackIsTakenOnceAndShowsTheOpponent) {
    Build(true);
    hud_->SetTarget("Guide", "Hero\\guide");
    Click(*hud_, hud_->attackButton);
    EXPECT_FALSE(hud_->TakeAttackClick()) << "no attack outside a fight";
    hud_->SetFightMode(true);
    EXPECT_EQ(hud_->mode, CIntJeu::kModeFight);
    Click(*hud_, hud_->fightContinueButton);
    EXPECT_TRUE(engine_->Action2);
    // The first click already changes the mode to the opponent, and the second must not leave
    // another attack to take.
    Click(*hud_, hud_->attackButton);
    Click(*hud_, hud_->attackButton);
    EXPECT_TRUE(hud_->TakeAttackClick());
    EXPECT_FALSE(hud_->TakeAttackClick());
    EXPECT_EQ(hud_->mode, CIntJeu::kModeOpponent);
    hud_->SetFightMode(false);
    EXPECT_EQ(hud_->mode, CIntJeu::kModeOpponent) << "the fight's end leaves the opponent shown";
    EXPECT_EQ(hud_->fightMode, 0);
}

TEST_F(Hud, TheBarSlidesUpInAFifthOfASecond) {
    // From 50.0 the sums with 0.1 and 0.2 would be rounded, and the last step could fall just
    // short of the slide's end.
    now_ = 0.0; // times of the slide exact in binary
    Build();
    const int32_t h = hud_->GetHeight();
    // The offset is how far the bar is pushed down: its full height when hidden, 0 when fully
    // shown.
    ASSERT_EQ(hud_->GetScreenOffsetY(), h);
    hud_->Suspend();
    ASSERT_FALSE(hud_->IsActive());
    hud_->ShowBar(CIntJeu::kModeTarget);
    EXPECT_TRUE(hud_->IsActive()) << "the bar comes back with its slide";
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarSlidingIn);
    const struct {
        double t;
        int32_t y;
        CIntJeu::BarState state;
    } steps[] = {
        {0.0, h, CIntJeu::kBarSlidingIn}, {0.1, h / 2, CIntJeu::kBarSlidingIn}, {0.2, 0, CIntJeu::kBarShown}};
    const double start = now_;
    for (const auto &s : steps) {
        now_ = start + s.t;
        Step();
        EXPECT_EQ(hud_->GetScreenOffsetY(), s.y) << "t = " << s.t;
        EXPECT_EQ(hud_->GetBarState(), s.state) << "t = " << s.t;
    }
}

// Slides out for 0.1 s and is then called back. The new slide computes its place from the full
// height, but the bar holds its position until that place is higher.
TEST_F(Hud, ABarTurnedRoundWhileSlidingOutNeverMovesBackDown) {
    Build();
    const int32_t h = hud_->GetHeight();
    hud_->ShowBar(CIntJeu::kModeItem);
    now_ += 0.3;
    Step();
    ASSERT_EQ(hud_->GetBarState(), CIntJeu::kBarShown);
    hud_->HideBar(0);
    // Half of the 0.2 s slide, so the bar is h / 2 down.
    now_ += 0.1;
    Step();
    const int32_t halfway = hud_->GetScreenOffsetY();
    EXPECT_EQ(halfway, h / 2);
    hud_->ShowBar(0);
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarSlidingIn);
    // After 0.05 s a slide from the full height would stand at 3/4 of h, below the bar's h / 2, so
    // the bar stays where it is.
    now_ += 0.05;
    Step();
    EXPECT_EQ(hud_->GetScreenOffsetY(), halfway) << "the slide in starts from the full height";
    // At 0.15 s the slide stands at a quarter of h, above halfway, and the bar moves with it
    // again.
    now_ += 0.1;
    Step();
    EXPECT_LT(hud_->GetScreenOffsetY(), halfway);
    now_ += 0.1;
    Step();
    EXPECT_EQ(hud_->GetScreenOffsetY(), 0);
}

TEST_F(Hud, HidingKeepsTheModeAndAppliesItAgainOnceHidden) {
    Build();
    hud_->SetTarget("Guide", "Hero\\guide");
    hud_->ShowBar(CIntJeu::kModeTarget);
    now_ += 0.3;
    Step();
    // A marker icon: the portrait's own name can return only if the mode is applied again.
    hud_->portraitButton->SetIcon(0, "iic0003n");
    // 0 asks for no new mode, so the target mode is kept for when the bar is hidden.
    hud_->HideBar(0);
    EXPECT_EQ(hud_->mode, CIntJeu::kModeTarget);
    now_ += 0.1;
    Step();
    EXPECT_STREQ(hud_->portraitButton->iconNames[0].Text(), "iic0003n") << "not yet hidden";
    now_ += 0.2;
    Step();
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarHidden);
    EXPECT_EQ(hud_->GetScreenOffsetY(), hud_->GetHeight());
    EXPECT_STREQ(hud_->portraitButton->iconNames[0].Text(), "Hero\\guidebu")
        << "mode 2 loads its portrait again";
    EXPECT_FALSE(hud_->IsActive());

    // With no slide to wait for, a mode given to a hidden bar applies in the call itself.
    hud_->HideBar(CIntJeu::kModeItem);
    EXPECT_EQ(hud_->mode, CIntJeu::kModeItem) << "a hidden bar takes the mode at once";
}

TEST_F(Hud, TheToggleActsInItemModeOnlyAndMovesTheBarAndThePagesTogether) {
    Build();
    hud_->ToggleInfoPage();
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarSlidingIn);
    EXPECT_TRUE(hud_->IsInfoPageShown());
    EXPECT_TRUE(hud_->IsInfoPageMoving());
    now_ += 0.3;
    Step();
    EXPECT_FALSE(hud_->IsInfoPageMoving());
    hud_->ToggleInfoPage();
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarSlidingOut);
    // Counts as not shown as soon as the slide out starts, although the pages are still moving.
    EXPECT_FALSE(hud_->IsInfoPageShown());
    now_ += 0.3;
    Step();
    EXPECT_FALSE(Pages().IsActive()) << "hidden pages are inactive";
    hud_->SetMode(CIntJeu::kModeTarget, false);
    hud_->ToggleInfoPage();
    EXPECT_EQ(hud_->GetBarState(), CIntJeu::kBarHidden) << "mode 2 keeps its bar";
}

// Suspend raises the input block count and Resume lowers it, so the calls have to come in pairs.
TEST_F(Hud, SuspendAndResumeBringBackWhatWasActive) {
    Build();
    hud_->ShowInfoPage();
    ASSERT_TRUE(hud_->IsActive());
    ASSERT_TRUE(Pages().IsActive());
    hud_->Suspend();
    EXPECT_FALSE(hud_->IsActive());
    EXPECT_FALSE(Pages().IsActive());
    EXPECT_EQ(hud_->inputBlockCount, 1);
    hud_->Resume();
    EXPECT_TRUE(hud_->IsActive());
    EXPECT_TRUE(Pages().IsActive());
    EXPECT_EQ(hud_->inputBlockCount, 0);
}

TEST_F(Hud, ItemsAnnouncedGoToTheInfoBarWithTheirNormalIcon) {
    Build();
    ASSERT_NE(FindTask("InfoBar"), nullptr);
    EXPECT_EQ(FindTask("InfoBar")->background, 1) << "it keeps running under modal screens";
    EXPECT_EQ(FindTask("c8jeu"), hud_.get()) << "the bar is found by its template's name";
    hud_->AddNewItem(2, "iic2005", 5, 3, CWStr(u"The road"));
    hud_->AnnounceItem(3, "iic2005");
    // The two calls above leave a single row, and it belongs to category 2.
    ASSERT_EQ(hud_->GetInfoBar()->rowCount, 1);
    const auto *row = static_cast<const CInfoBar::Row *>(hud_->GetInfoBar()->rows.GetHead());
    EXPECT_EQ(row->category, 2);
    EXPECT_STREQ(hud_->GetInfoBar()->FindSprite(row->icon)->GetName(), "iic2005n");
    ASSERT_NE(Page(2).FindItem(5), nullptr);
    EXPECT_EQ(std::u16string(Page(2).FindItem(5)->button->tooltipText.Text()), u"The road");
}

TEST_F(Hud, AnUnknownWidthIsFatal) {
    SetResolution(800);
    // Written straight into the shared settings after a valid SetResolution, so the width is the
    // only thing wrong when the icon folders are set.
    Interfaces.resolution = 720;
    hud_ = std::make_unique<CIntJeu>("c8jeu", nullptr, false);
    EXPECT_THROW(hud_->SetIconFolders("Modules\\Icons\\", nullptr), std::domain_error);
    // The settings outlive this test, so the width goes back before teardown and the tests that
    // follow.
    Interfaces.resolution = 800;
}

} // namespace
