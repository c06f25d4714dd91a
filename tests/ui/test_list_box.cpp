// The list box: rows added at run time, key selection on release with scrolling through its
// scroll bar, click selection on press, column mirroring, auto-hide, and the lists that have no
// row to show.
#include "ui/list_box.h"
#include "ui/slider.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ui_test::Note;

// The scroll bar's side of the contract, as the slider keeps it: values from 1 to the count,
// sizing re-places the value and notifies, a change of value notifies (4, value, 0).
class ScrollBar : public CWidgetObjet, public CListScrollBar {
public:
    int32_t ScrollValue() override { return value; }
    void ScrollToValue(int32_t v) override {
        // The inner max keeps the upper bound at 1 or more when the list is empty, as std::clamp
        // is undefined with its bounds reversed.
        v = std::clamp(v, 1, std::max(count, 1));
        if (v == value)
            return;
        // Stored before the notification, so a list that asks for ScrollValue while handling it
        // gets the new value.
        value = v;
        OnNotify(this, kNotifySlider, value, 0);
    }
    void ScrollRange(int32_t c, int32_t, int32_t valueMinusOne) override {
        count = c;
        // A value that no clamped one can equal, so ScrollToValue notifies even when the bar ends
        // up where it was.
        value = -1;
        ScrollToValue(valueMinusOne + 1);
    }
    // The number of scroll positions, not of rows: 6 rows with 5 visible make 2.
    int32_t count = 1;
    int32_t value = 1;
};

class Recording : public CWidgetInterface {
public:
    using CWidgetInterface::CWidgetInterface;
    // Keeps the selection notes and answers true to everything without calling the base, so each
    // test sees just what the list announced.
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        if (type == kNotifyListSelect)
            notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<Note> notes;
};

class ListBox : public ui_test::UiFixture {
protected:
    // The template line must give the list the id 7, or the result is null. The list belongs to
    // screen_, so the pointer ends with the next Build or reset. The check is an EXPECT because a
    // fatal assertion cannot stand in a function that returns a value.
    CWidgetListBox *Build(const std::string &line) {
        PutTemplate("lb", {"MAIN m 0 0 800 600", line, "END"});
        screen_ = std::make_unique<Recording>("lb");
        EXPECT_TRUE(screen_->Init());
        return dynamic_cast<CWidgetListBox *>(screen_->FindWidget(7));
    }
    // 12 rows of 20 pixels, 5 visible, a scroll bar, a cell in each row.
    CWidgetListBox *Twelve(int rows = 12) {
        // A height of 110 over rows of 20 gives 5 whole rows and a strip of 10 pixels that belongs
        // to none.
        CWidgetListBox *lb = Build("LISTBOX l 7 100 100 200 110 FORMATLIGNE 0 0 200 20 2 COLONNES 0 100 "
                                   "SELECTION 255 0 0");
        // Handed to the list by raw pointer, as the cells are; the fixture keeps its own pointers
        // just to look at them.
        bar_ = new ScrollBar;
        bar_->SetSize(16, 110);
        EXPECT_TRUE(lb->AttachScrollBar(bar_));
        for (int k = 0; k < rows; ++k) {
            EXPECT_EQ(lb->AddLine(), k);
            auto *cell = new CWidgetObjet;
            cell->SetSize(50, 20);
            // Opaque blue, as the arguments run red, green, blue, alpha. It differs from the red
            // of SELECTION, so a cell's colour tells whether its row is selected.
            cell->SetTextColour(ColourARGB(0, 0, 255, 255));
            lb->SetCell(k, 0, cell);
            cells_.push_back(cell);
        }
        return lb;
    }
    // One digit a row, 1 when it is visible, so a view reads as a string: 12 rows seen from the
    // top give 111110000000.
    std::string Shown(const CWidgetListBox &lb) {
        std::string out;
        for (int k = 0; k < lb.GetRowCount(); ++k)
            out += lb.GetRow(k)->IsVisible() ? '1' : '0';
        return out;
    }
    // Sends both halves of a keystroke, since the list acts on the release.
    void Key(int32_t code) {
        screen_->OnKeyDown(code, 0, 0);
        screen_->OnKeyUp(code, 0, 0);
    }
    std::unique_ptr<Recording> screen_;
    ScrollBar *bar_ = nullptr;
    std::vector<CWidgetObjet *> cells_;
};

// A list with no scroll bar shows every row that fits in its height, from the top.
TEST_F(ListBox, WithoutAScrollBarTheRowsThatFitAreShown) {
    for (const auto &[rows, shown] : std::vector<std::pair<int, std::string>>{
             {1, "1"}, {3, "111"}, {5, "11111"}, {7, "1111100"}}) {
        CWidgetListBox *lb = Build("LISTBOX l 7 100 100 200 110 FORMATLIGNE 0 0 200 20 2 COLONNES 0 100");
        ASSERT_NE(lb, nullptr);
        for (int k = 0; k < rows; ++k)
            lb->AddLine();
        EXPECT_EQ(Shown(*lb), shown) << rows << " rows";
        if (rows > 1) {
            EXPECT_EQ(lb->GetRow(1)->GetRect().top, 120) << rows << " rows";
        }
        screen_.reset();
    }
}

// The codes used here are 108 first row, 109 up, 110 page up, 113 last row, 114 down and 115 page
// down. A page is one row less than the view, 4 with 5 visible, and the selection stops at both
// ends of the list.
TEST_F(ListBox, PageDownEndAndUpSelectScrollAndAnnounce) {
    CWidgetListBox *lb = Twelve();
    ASSERT_NE(lb, nullptr);
    EXPECT_EQ(lb->GetVisibleCount(), 5);
    EXPECT_EQ(Shown(*lb), "111110000000");
    EXPECT_EQ(lb->GetRow(3)->GetRect().top, 160);
    lb->Select(2, true);
    EXPECT_TRUE(screen_->notes.empty()) << "Select alone announces nothing";

    screen_->OnKeyDown(115, 0, 0);
    EXPECT_EQ(lb->GetSelection(), 2) << "keys act on release";
    screen_->OnKeyUp(115, 0, 0);
    // 2 + 4 = 6. The row was below the view, which scrolls until row 6 stands at the top.
    EXPECT_EQ(lb->GetSelection(), 6);
    EXPECT_EQ(Shown(*lb), "000000111110");
    EXPECT_EQ(lb->GetRow(6)->GetRect().top, 100);
    EXPECT_EQ(cells_[6]->GetRect().top, 100) << "the cells move with their row";
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0], (Note{lb, kNotifyListSelect, 6, 0}));

    Key(113);
    EXPECT_EQ(lb->GetSelection(), 11);
    EXPECT_EQ(Shown(*lb), "000000011111");

    Key(108);
    EXPECT_EQ(lb->GetSelection(), 0);
    EXPECT_EQ(Shown(*lb), "111110000000");
    Key(109);
    EXPECT_EQ(lb->GetSelection(), 0) << "Up on the first row keeps it";
    EXPECT_EQ(screen_->notes.back(), (Note{lb, kNotifyListSelect, 0, 0}));
    Key(111);
    // Five keystrokes so far, one note for each, including the two that left the selection where
    // it was.
    EXPECT_EQ(screen_->notes.size(), 5u) << "any other key re-announces";
    Key(113);
    Key(114);
    EXPECT_EQ(lb->GetSelection(), 11) << "Down on the last row keeps it";
    Key(110);
    // 11 - 4 = 7.
    EXPECT_EQ(lb->GetSelection(), 7);
}

// The template's own scroll bar: a slider named by ASCENSEUR follows the list's scrolling.
TEST_F(ListBox, ASliderNamedAsItsScrollBarFollowsTheScrolling) {
    PutTemplate("lbs", {"MAIN m 0 0 800 600", "SLIDER bar 5 300 100 16 110",
                        "LISTBOX l 7 100 100 200 110 FORMATLIGNE 0 0 200 20 2 COLONNES 0 100 SELECTION 255 0 0 "
                        "ASCENSEUR bar",
                        "END"});
    screen_ = std::make_unique<Recording>("lbs");
    ASSERT_TRUE(screen_->Init());
    auto *lb = dynamic_cast<CWidgetListBox *>(screen_->FindWidget(7));
    auto *slider = dynamic_cast<CWidgetSlider *>(screen_->FindWidget(5));
    ASSERT_NE(lb, nullptr);
    ASSERT_NE(slider, nullptr);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(lb->AddLine(), k);
    // The slider's ends are read and compared rather than written as numbers, as this test is
    // about following the list and not about the slider's own range.
    const int32_t top = slider->GetValue();
    Key(113);
    EXPECT_EQ(lb->GetSelection(), 11);
    EXPECT_EQ(Shown(*lb), "000000011111");
    EXPECT_GT(slider->GetValue(), top) << "the slider moved down with the list";
    const int32_t bottom = slider->GetValue();
    Key(108);
    EXPECT_EQ(Shown(*lb), "111110000000");
    EXPECT_EQ(slider->GetValue(), top);
    Key(113);
    EXPECT_EQ(slider->GetValue(), bottom);
    // And the other way: moving the slider scrolls the rows.
    slider->SetValue(top);
    EXPECT_EQ(Shown(*lb), "111110000000");
}

// The selection colour is lent: a cell must get its own blue back when the selection leaves its
// row.
TEST_F(ListBox, TheSelectedRowsCellsTakeTheSelectionColourAndGiveItBack) {
    CWidgetListBox *lb = Twelve();
    lb->Select(1, false);
    EXPECT_EQ(cells_[1]->textColour.value, ColourARGB(255, 0, 0, 255).value);
    lb->Select(3, false);
    EXPECT_EQ(cells_[1]->textColour.value, ColourARGB(0, 0, 255, 255).value);
    EXPECT_EQ(cells_[3]->textColour.value, ColourARGB(255, 0, 0, 255).value);
}

TEST_F(ListBox, AClickSelectsOnPressAndBelowTheLastVisibleRowSelectsNothing) {
    CWidgetListBox *lb = Twelve();
    // (145 - 100) / 20 = 2, the third row.
    screen_->OnMouseMove(150, 145, 0);
    screen_->OnLButtonDown(150, 145, 0);
    EXPECT_EQ(lb->GetSelection(), 2);
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0].a, 2);
    screen_->OnLButtonUp(150, 145, 0);
    // The five rows end at 100 + 5 * 20 = 200 while the box goes on to 210, so this press is
    // inside the list but on no row. It keeps the selection and sends no note.
    screen_->OnMouseMove(150, 200, 0);
    screen_->OnLButtonDown(150, 200, 0);
    EXPECT_EQ(lb->GetSelection(), 2);
    EXPECT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(lb->RowAt(199), 4);
    EXPECT_EQ(lb->RowAt(200), -1);
    EXPECT_EQ(lb->RowAt(99), -1);
}

TEST_F(ListBox, RightToLeftMirrorsTheColumnsWithinTheRow) {
    CWidgetListBox *lb = Build("LISTBOX l 7 100 100 300 100 FORMATLIGNE 0 0 300 20 3 COLONNES 0 100 200");
    lb->rightToLeft = 1;
    lb->AddLine();
    // The first two fit 299 less the column's right edge in a row of 300: 299 - 100 = 199 and 299
    // - 200 = 99. The last column, whose edge is at 300, stands at 0 and not at -1.
    int32_t expected[] = {199, 99, 0};
    for (int c = 0; c < 3; ++c) {
        auto *cell = new CWidgetObjet;
        lb->SetCell(0, c, cell);
        EXPECT_EQ(cell->GetRect().left - 100, expected[c]) << c;
    }
    // The new cell goes to the same place in the row as the mirrored one, and with the flag off it
    // stands at the column's plain offset.
    lb->rightToLeft = 0;
    auto *cell = new CWidgetObjet;
    lb->SetCell(0, 2, cell);
    EXPECT_EQ(cell->GetRect().left - 100, 200);
}

TEST_F(ListBox, AutoHideFollowsTheRowCount) {
    CWidgetListBox *lb = Twelve(5);
    EXPECT_FALSE(bar_->IsVisible());
    // The sixth row is the first that does not fit, so the bar appears, with 6 - 5 + 1 = 2
    // positions.
    lb->AddLine();
    EXPECT_TRUE(bar_->IsVisible());
    EXPECT_EQ(bar_->GetRect().left, 300) << "just right of the list box";
    EXPECT_EQ(bar_->count, 2);
}

// Showing a list shows its children: a scroll bar that auto-hide keeps hidden, and rows outside
// the visible range, go back out of sight.
TEST_F(ListBox, ShowingTheListKeepsItsScrollBarHiddenWhileTheRowsFit) {
    for (const auto &[rows, bar, shown] : std::vector<std::tuple<int, bool, std::string>>{
             {5, false, "11111"}, {12, true, "111110000000"}}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        CWidgetListBox *lb = Twelve(rows);
        // The second round starts from a list that has already been hidden and shown once, and
        // must end the same.
        for (int round = 0; round < 2; ++round) {
            lb->Hide();
            EXPECT_FALSE(bar_->IsVisible());
            lb->Show();
            EXPECT_EQ(bar_->IsVisible(), bar);
            EXPECT_EQ(Shown(*lb), shown);
        }
        screen_.reset();
        // Twelve appends its cells, so without this the indices would no longer match the rows of
        // the next list.
        cells_.clear();
    }
}

// Covers an empty list and lists whose row height is absent, zero or negative, where dividing by
// the height to find the view or the clicked row must not happen.
TEST_F(ListBox, ListsWithoutRowsOrRowGeometryTakeEveryKeyAndClickQuietly) {
    struct Case {
        const char *line;
        int rows;
        bool keysAnnounce;
        // Comes from the geometry and not from the rows: 100 / 20 = 5 even for an empty list, and
        // 0 without a positive row height.
        int visible;
    };
    const Case cases[] = {
        {"LISTBOX l 7 100 100 200 100 FORMATLIGNE 0 0 200 20 1", 0, false, 5},
        {"LISTBOX l 7 100 100 200 100", 0, false, 0},
        // Rows without a row height: keys still select among them, no row shows, no click hits.
        {"LISTBOX l 7 100 100 200 100", 3, true, 0},
        {"LISTBOX l 7 100 100 200 100 FORMATLIGNE 0 0 200 0 1", 3, true, 0},
        {"LISTBOX l 7 100 100 200 100 FORMATLIGNE 0 0 200 -20 1", 3, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " rows " + std::to_string(c.rows));
        CWidgetListBox *lb = Build(c.line);
        ASSERT_NE(lb, nullptr);
        for (int k = 0; k < c.rows; ++k)
            lb->AddLine();
        // With rows of 20 this point would be on row 0. The click comes before the keys, so a note
        // found here can only be its own.
        screen_->OnMouseMove(150, 110, 0);
        screen_->OnLButtonDown(150, 110, 0);
        EXPECT_TRUE(screen_->notes.empty()) << "no row is hit";
        for (int32_t key : {108, 109, 110, 111, 112, 113, 114, 115, 28})
            Key(key);
        // Nine keys give nine notes when there are rows to select among, though none of them is
        // visible.
        EXPECT_EQ(screen_->notes.size(), c.keysAnnounce ? 9u : 0u);
        EXPECT_EQ(lb->GetVisibleCount(), c.visible);
        for (int k = 0; k < lb->GetRowCount(); ++k)
            EXPECT_FALSE(lb->GetRow(k)->IsVisible());
        // A layout asked for again must not bring rows into view that have no height.
        lb->LayoutRows();
        for (int k = 0; k < lb->GetRowCount(); ++k)
            EXPECT_FALSE(lb->GetRow(k)->IsVisible());
        screen_.reset();
    }
}

// Each limit is passed by a little. Of 12 columns the first 10 are kept, a red of 300 is cut to
// 255, and the 101st row is refused with -1 while the 100 before it stay.
TEST_F(ListBox, LimitsAreWarnedAbout) {
    CWidgetListBox *lb = Build("LISTBOX l 7 100 100 200 100 FORMATLIGNE 0 0 200 20 12 COLONNES 0 1 2 3 4 5 6 7 8 9 "
                               "10 11 SELECTION 300 0 7 PARAMS 0");
    EXPECT_EQ(lb->columnCount, 10);
    EXPECT_EQ(lb->columns[9], 9);
    EXPECT_EQ(lb->selectionColour.value, ColourARGB(255, 0, 7, 255).value);
    // PARAMS 0 is what turns the auto-hide off here.
    EXPECT_FALSE(lb->autoHide);
    EXPECT_NE(BoxLog().find("Plus de 10 colonnes"), std::string::npos) << BoxLog();
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(lb->AddLine(), k);
    EXPECT_EQ(lb->AddLine(), -1);
    EXPECT_EQ(lb->GetRowCount(), 100);
    // Rows are named from their index, which starts at 0, so the hundredth is Ligne 99.
    EXPECT_STREQ(lb->GetRow(99)->GetName(), "Ligne 99");
    EXPECT_NE(BoxLog().find("Plus de 100 lignes"), std::string::npos) << BoxLog();
}

} // namespace
