// The tab control read from templates: pages read from their own templates onto the screen's
// root at the tab's offset, the page change asked of the owner, the bar's place and its limit.
#include "ui/switch.h"
#include "ui/tab.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ui_test::Note;

// Plays the owner that a tab consults before it swaps pages; answer is its reply to that request,
// while the other notifications get true.
class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return type == kNotifyTabRequest ? answer : true;
    }
    std::vector<Note> notes;
    bool answer = true;
};

// Provides two small page templates and a screen with a tab bar. The tab pointer is set by Build
// and belongs to the screen of that moment.
class Tab : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        PutTemplate("pg1", {"MAIN p 0 0 400 300", "STATIQUE a 101 10 20 50 20", "STATIQUE a2 102 0 0 5 5", "END"});
        PutTemplate("pg2", {"MAIN p 0 0 400 300", "STATIQUE b 201 30 40 50 20", "END"});
    }
    // Writes switches t1, t2 and so on with ids from 601, then the bar with id 60, then the tab
    // line, so each name is declared before the line that uses it.
    void Build(const std::string &tabLine, const std::string &arrangement = "2", int switches = 2) {
        std::vector<std::string> lines = {"MAIN m 0 0 800 600"};
        std::string names;
        for (int k = 1; k <= switches; ++k) {
            lines.push_back("COMMUTATEUR t" + std::to_string(k) + " " + std::to_string(600 + k) + " 0 0 60 20");
            names += " t" + std::to_string(k);
        }
        // Arrangement 1 is a column and needs a tall bar; the row gets a wide one.
        const std::string size = arrangement == "1" ? "60 100" : "200 20";
        lines.push_back("GROUPECOMMUTATEURS bar 60 0 0 " + size + " COMMUTATEURS " + std::to_string(switches) + " " +
                        arrangement + names);
        lines.push_back(tabLine);
        lines.push_back("END");
        PutTemplate("tb", lines);
        screen_ = std::make_unique<Recording>("tb");
        ASSERT_TRUE(screen_->Init());
        tab_ = dynamic_cast<CWidgetTab *>(screen_->FindWidget(70));
        ASSERT_NE(tab_, nullptr);
    }
    void Click(int32_t x, int32_t y) {
        screen_->OnMouseMove(x, y, 0);
        screen_->OnLButtonDown(x, y, 0);
        screen_->OnLButtonUp(x, y, 0);
    }
    CWidgetObjet *W(int32_t id) { return screen_->FindWidget(id); }
    std::unique_ptr<Recording> screen_;
    CWidgetTab *tab_ = nullptr;
};

const char *const kTab = "TAB onglets 70 100 200 400 300 COMMUTATEURS bar PAGE 1 pg1 PAGE 2 pg2";

// Page positions are relative to the tab at 100, 200: the widget at 10, 20 lands at 110, 220. As
// the widgets hang on the root and not on the tab, the tab itself has to show and hide them.
TEST_F(Tab, PageWidgetsComeOntoTheRootAtTheTabsOffsetAndOnlyPageOneShows) {
    Build(kTab);
    CWidgetObjet *a = W(101), *b = W(201);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetParent(), screen_->GetRoot());
    EXPECT_EQ(b->GetParent(), screen_->GetRoot());
    EXPECT_EQ(a->GetRect(), (CWidgetRect{110, 220, 159, 239}));
    EXPECT_EQ(b->GetRect(), (CWidgetRect{130, 240, 179, 259}));
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(W(102)->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_EQ(tab_->GetPage(), 0);
    EXPECT_EQ(tab_->GetTabCount(), 2);
    // A row bar goes above the tab by default: gap (200 - 120) / 3.
    EXPECT_EQ(W(60)->GetRect(), (CWidgetRect{100, 180, 299, 199}));
    // The gap is 80 / 3 = 26 in whole pixels, so the second tab starts at 100 + 26 + 60 + 26 =
    // 212.
    EXPECT_EQ(W(602)->GetRect().left, 212);
}

// The point (240, 190) is on the second switch, x 212 to 271. The request comes first with the old
// and the new page, 0 and 1, and the switch's own notification follows it.
TEST_F(Tab, AClickOnTheSecondTabAsksTheOwnerThenPassesTheSwitchOnAndSwapsThePages) {
    Build(kTab);
    Click(240, 190);
    ASSERT_EQ(screen_->notes.size(), 2u);
    EXPECT_EQ(screen_->notes[0], (Note{tab_, kNotifyTabRequest, 0, 1}));
    EXPECT_EQ(screen_->notes[1].sender, W(602));
    EXPECT_EQ(screen_->notes[1].type, kNotifySwitch);
    EXPECT_FALSE(W(101)->IsVisible());
    EXPECT_TRUE(W(201)->IsVisible());
    EXPECT_EQ(tab_->GetPage(), 1);
    EXPECT_EQ(dynamic_cast<CWidgetCommutateur *>(W(602))->GetState(), 2);
    EXPECT_EQ(dynamic_cast<CWidgetCommutateur *>(W(601))->GetState(), 1);
}

// A refusal stops only the swap of widgets: the page number and the selected switch move on, so
// both then differ from what is on screen.
TEST_F(Tab, AnOwnerAnsweringFalseKeepsTheOldWidgetsWhileThePageChanges) {
    Build(kTab);
    screen_->answer = false;
    Click(240, 190);
    EXPECT_TRUE(W(101)->IsVisible());
    EXPECT_FALSE(W(201)->IsVisible());
    EXPECT_EQ(tab_->GetPage(), 1);
    EXPECT_EQ(dynamic_cast<CWidgetCommutateur *>(W(602))->GetState(), 2) << "the bar shows the clicked tab";
}

TEST_F(Tab, SetPageSelectsTheTabAndAPageWithoutWidgetsOnlyHides) {
    Build(kTab);
    tab_->SetPage(1);
    EXPECT_EQ(dynamic_cast<CWidgetCommutateur *>(W(602))->GetState(), 2);
    EXPECT_TRUE(W(201)->IsVisible());
    // There is no page 5, yet the number is kept as given: the old page's widgets are hidden and
    // none are shown.
    tab_->SetPage(5);
    EXPECT_FALSE(W(201)->IsVisible());
    EXPECT_EQ(tab_->GetPage(), 5);
}

// A widget joins a page after it is already on the screen, and is hidden at once if that page is
// not the current one.
TEST_F(Tab, PageWidgetsAddedAndRemovedAtRunTime) {
    Build(kTab);
    auto *extra = new CWidgetObjet();
    screen_->AddWidget(extra);
    tab_->AddPageWidget(1, extra);
    EXPECT_FALSE(extra->IsVisible());
    tab_->SetPage(1);
    EXPECT_TRUE(extra->IsVisible());
    // The widget was added under page 1 but is removed with page 7, and it still goes: otherwise
    // SetPage(0) would hide it.
    tab_->RemovePageWidget(7, extra);
    tab_->SetPage(0);
    EXPECT_TRUE(extra->IsVisible()) << "a removed widget keeps its last visibility";
    EXPECT_EQ(extra->GetParent(), screen_->GetRoot());
    tab_->ShowTabBar(false);
    EXPECT_FALSE(W(60)->IsVisible());
}

// The bar touches the tab's edge from outside. Below is 200 + 300 = 500, right is 100 + 400 = 500,
// and the default column on the left starts at 100 - 60 = 40.
TEST_F(Tab, ParamsZeroPutsARowBelowAndAColumnToTheRight) {
    struct Case {
        const char *arrangement;
        const char *params;
        CWidgetRect bar;
    };
    const Case cases[] = {
        {"2", " PARAMS 0", {100, 500, 299, 519}},
        {"1", " PARAMS 0", {500, 200, 559, 299}},
        {"1", "", {40, 200, 99, 299}},
    };
    for (const Case &c : cases) {
        Build(std::string(kTab) + c.params, c.arrangement);
        EXPECT_EQ(W(60)->GetRect(), c.bar) << c.arrangement << c.params;
        // The screen goes before the next case rewrites its template; tab_ then points at nothing
        // valid until Build sets it again.
        screen_.reset();
    }
}

// The limit drops the eleventh switch from the tabs without failing the load: index 9 is the last
// tab, and index 10 gives null.
TEST_F(Tab, ElevenSwitchesMakeTenTabsAndAWarning) {
    Build(kTab, "2", 11);
    EXPECT_EQ(tab_->GetTabCount(), 10);
    EXPECT_EQ(tab_->GetTab(9), W(610));
    EXPECT_EQ(tab_->GetTab(10), nullptr);
    EXPECT_NE(BoxLog().find("Plus de 10 onglets"), std::string::npos) << BoxLog();
}

// Reading the page would read the same template again without end. The nesting is cut off with a
// warning, and the screen itself still initialises.
TEST_F(Tab, APageNamingItsOwnTemplateStopsWithAWarning) {
    PutTemplate("self", {"MAIN p 0 0 400 300", "TAB t 70 0 0 10 10 PAGE 1 self", "END"});
    Recording screen("self");
    ASSERT_TRUE(screen.Init());
    EXPECT_NE(BoxLog().find("Pages imbriqu"), std::string::npos) << BoxLog();
}

} // namespace
