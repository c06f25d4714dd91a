/*
 * Shows a window of rows, each a child widget whose own children are the cells, and keeps one row
 * selected. firstVisible and lastVisible define the window; with a scroll bar they are derived
 * from its value, without one from the height alone. Layout recomputes the window and LayoutRows
 * places or hides the rows to match, so whatever changes the row count, the size or the scroll
 * value has to end in one of them. Keys and clicks go through Select and are then announced as
 * kNotifyListSelect.
 */
#include "ui/list_box.h"

#include "framework/errors.h"
#include "ui/slider.h"

#include <algorithm>

namespace {

constexpr int32_t kKeyHome = 108;
constexpr int32_t kKeyUp = 109;
constexpr int32_t kKeyPageUp = 110;
constexpr int32_t kKeyEnd = 113;
constexpr int32_t kKeyDown = 114;
constexpr int32_t kKeyPageDown = 115;

// A widget that is a scroll bar itself, reached through the list box's own handle.
class ForwardingScrollBar : public CListScrollBar {
public:
    explicit ForwardingScrollBar(CListScrollBar &bar) : bar_(bar) {}
    int32_t ScrollValue() override { return bar_.ScrollValue(); }
    void ScrollToValue(int32_t value) override { bar_.ScrollToValue(value); }
    void ScrollRange(int32_t count, int32_t pageStep, int32_t valueMinusOne) override {
        bar_.ScrollRange(count, pageStep, valueMinusOne);
    }

private:
    CListScrollBar &bar_;
};

class SliderScrollBar : public CListScrollBar {
public:
    explicit SliderScrollBar(CWidgetSlider &slider) : slider_(slider) {}
    int32_t ScrollValue() override { return slider_.GetValue(); }
    void ScrollToValue(int32_t value) override { slider_.SetValue(value); }
    void ScrollRange(int32_t count, int32_t pageStep, int32_t valueMinusOne) override {
        slider_.SetRange(count, pageStep, valueMinusOne);
    }

private:
    CWidgetSlider &slider_;
};

// A widget that is a scroll bar itself is preferred, a plain slider gets an adapter, and anything
// else gives null. The returned handle only refers to the widget, so destroying the handle leaves
// the widget alone.
std::unique_ptr<CListScrollBar> ScrollBarOf(CWidgetObjet *widget) {
    if (auto *bar = dynamic_cast<CListScrollBar *>(widget))
        return std::make_unique<ForwardingScrollBar>(*bar);
    if (auto *slider = dynamic_cast<CWidgetSlider *>(widget))
        return std::make_unique<SliderScrollBar>(*slider);
    return nullptr;
}

} // namespace

CWidgetListBox::CWidgetListBox(CSndBank *bank) : CWidgetObjet(bank) {}

CWidgetListBox::~CWidgetListBox() = default;

bool CWidgetListBox::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    int32_t declaredColumns = 0;
    // Each branch moves i past its own values; otherwise a value would be tested as the next
    // keyword.
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "FORMATLIGNE") == 0) {
            xOffset = number(i + 1);
            yOffset = number(i + 2);
            lineWidth = number(i + 3);
            lineHeight = number(i + 4);
            // COLONNES reads as many values as this says, so FORMATLIGNE has to come before it in
            // the template. In the other order the count is still 0 and no column position is
            // read.
            declaredColumns = std::max(number(i + 5), 0);
            i += 5;
            if (declaredColumns > kMaxColumns)
                ShowWarning("CWidgetListBox::ParseParams - Plus de %d colonnes, les suivantes sont ignor\xE9" "es "
                            "(nom:%s;colonnes:%d) !",
                            kMaxColumns, GetName(), declaredColumns);
            if (lineHeight <= 0)
                ShowWarning("CWidgetListBox::ParseParams - Hauteur de ligne invalide, aucune ligne visible "
                            "(nom:%s;hauteur:%d) !",
                            GetName(), lineHeight);
            columnCount = std::min(declaredColumns, kMaxColumns);
        } else if (CompareNoCase(word, "COLONNES") == 0) {
            // Every declared value is read, so that none is taken for a keyword; past 10 they go.
            for (int32_t k = 0; k < declaredColumns && i + 1 < count; ++k) {
                const int32_t value = number(++i);
                if (k < kMaxColumns)
                    columns[k] = value;
            }
        } else if (CompareNoCase(word, "SELECTION") == 0) {
            // A value out of range becomes 255, not the nearest limit: -5 gives 255 as well.
            auto channel = [&](int32_t at) {
                const int32_t v = number(at);
                return v < 0 || v > 255 ? 255 : v;
            };
            selectionColour = ColourARGB(channel(i + 1), channel(i + 2), channel(i + 3), 255);
            i += 3;
        } else if (CompareNoCase(word, "ASCENSEUR") == 0) {
            const CStr &name = TemplateArg(args, ++i);
            if (CWidgetObjet *found = FindReferenced(name); found && !AttachScrollBar(found))
                WarnWrongReference("ASCENSEUR", name, found);
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            bitmapName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            autoHide = number(++i) != 0;
        }
        // Any other word is skipped on its own.
    }
    return true;
}

bool CWidgetListBox::AttachScrollBar(CWidgetObjet *widget) {
    std::unique_ptr<CListScrollBar> bar = ScrollBarOf(widget);
    // The type is checked before AddChild, so a refused widget keeps its place in the tree and the
    // caller can report it.
    if (!bar)
        return false;
    AddChild(widget);
    scrollBar = std::move(bar);
    scrollBarWidget = widget;
    hasScrollBar = true;
    return true;
}

void CWidgetListBox::Create() {
    bitmapSprite = AddSprite(bitmapName.Text(), 1, false, false, 0, nullptr, nullptr);
    Layout();
}

void CWidgetListBox::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(bitmapSprite, true);
    // Only whole rows count. A height of 200 with yOffset 10 and lineHeight 30 gives 190 / 30, so
    // 6 rows.
    visibleCount = lineHeight > 0 ? std::max((GetHeight() - yOffset) / lineHeight, 0) : 0;
    if (!hasScrollBar) {
        // Nothing scrolls such a list: it shows the rows that fit from its top. (Leaving the last
        // visible row at its initial 0 showed the first row alone.)
        lastVisible = firstVisible + visibleCount - 1;
        LayoutRows();
        return;
    }
    // The range is the number of possible first rows. 10 rows with 4 visible give 7 positions, the
    // last showing rows 6 to 9, and a page step of 3, which keeps one row in view. When everything
    // fits there is a single position.
    if (rowCount > visibleCount)
        scrollBar->ScrollRange(rowCount - visibleCount + 1, visibleCount - 1, firstVisible);
    else
        scrollBar->ScrollRange(1, 1, firstVisible);
    scrollBarWidget->MoveTo(rect.left + scrollBarWidget->GetWidth() / 2 + GetWidth(), rect.top + GetHeight() / 2,
                            true);
    // The value is read back only after the new range is set, so firstVisible follows whatever
    // value the bar now holds.
    SyncFromScrollBar();
    scrollBarWidget->Layout();
    ShowScrollBarIfNeeded();
}

void CWidgetListBox::ShowScrollBarIfNeeded() {
    if (scrollBarWidget)
        scrollBarWidget->SetVisible(!(autoHide && visibleCount >= rowCount));
}

void CWidgetListBox::SetVisible(bool on) {
    // Noted before the base call changes the visibility. Only a real change from hidden to shown
    // places the rows again, which hides those outside the window.
    const bool shown = on && !IsVisible();
    CWidgetObjet::SetVisible(on);
    if (!shown)
        return;
    LayoutRows();
    ShowScrollBarIfNeeded();
}

void CWidgetListBox::Refresh() {
    CWidgetObjet::Refresh();
    Layout();
}

void CWidgetListBox::SyncFromScrollBar() {
    if (!scrollBar)
        return;
    // Scroll values count from 1 and rows from 0: value 3 with 4 visible rows shows rows 2 to 5.
    firstVisible = scrollBar->ScrollValue() - 1;
    lastVisible = firstVisible + visibleCount - 1;
    LayoutRows();
}

void CWidgetListBox::LayoutRows() {
    for (int32_t i = 0; i < rowCount; ++i) {
        CWidgetObjet *row = rows[i];
        // Without a positive line height no row fits.
        if (i < firstVisible || i > lastVisible || lineHeight <= 0) {
            row->Hide();
            continue;
        }
        // The position depends on the distance from the first visible row: with firstVisible 3 and
        // lineHeight 20, row 5 sits 40 pixels below the top line.
        row->MoveTo(rect.left + xOffset, rect.top + yOffset + (i - firstVisible) * lineHeight, false);
        row->Show();
    }
}

int32_t CWidgetListBox::RowAt(int32_t y) const {
    if (rowCount == 0 || lineHeight <= 0)
        return -1;
    const int32_t r = y - yOffset - rect.top;
    // Negative offsets are rejected before the division, which rounds towards zero and would turn
    // -5 / 20 into the first visible row.
    if (r < 0 || r >= lineHeight * visibleCount)
        return -1;
    // With lineHeight 20 and firstVisible 3, an offset of 45 gives 2 + 3, row 5. A click in the
    // blank space under the last row gives -1.
    const int32_t row = r / lineHeight + firstVisible;
    return row < rowCount ? row : -1;
}

int32_t CWidgetListBox::AddLine() {
    if (rowCount >= kMaxRows) {
        ShowWarning("CWidgetListBox::AddLine - Plus de %d lignes, ligne refus\xE9" "e (nom:%s) !", kMaxRows,
                    GetName());
        return -1;
    }
    auto *row = new CWidgetObjet(GetSoundBank());
    CStr name;
    name.Format("Ligne %d", rowCount);
    row->Setup(name.Text(), row->GetId(), rect.left + xOffset, rect.top + yOffset, lineWidth, lineHeight);
    rows[rowCount] = row;
    AddChild(row);
    if (lineHeight <= 0)
        row->Hide();
    ++rowCount;
    // Runs after the count has grown, so the scroll range includes the new row and the row is
    // hidden if it lies outside the window.
    Layout();
    return rowCount - 1;
}

void CWidgetListBox::SetCell(int32_t row, int32_t column, CWidgetObjet *widget) {
    if (!widget || row < 0 || row >= rowCount || column < 0 || column >= columnCount)
        return;
    CWidgetObjet *line = rows[row];
    line->AddChild(widget);
    // The columns are offsets from the row's left edge. Right to left, a cell starts where its
    // right-hand neighbour's offset is mirrored: with lineWidth 360 and offsets 0, 40, 240, 300,
    // column 0 goes to 360 - 40 - 1 = 319, column 1 to 119 and the last one to 0.
    int32_t x = columns[column];
    if (rightToLeft)
        x = column == columnCount - 1 ? 0 : lineWidth - columns[column + 1] - 1;
    const CWidgetRect r = line->GetRect();
    widget->MoveTo(r.left + x, r.top, false);
    LayoutRows();
}

bool CWidgetListBox::Select(int32_t row, bool scrollIntoView) {
    if (rowCount == 0)
        return false;
    // Callers may pass a row outside the list: Up on row 0 asks for -1 and stays on 0.
    row = std::clamp(row, 0, rowCount - 1);
    // A hidden row is scrolled to as the first visible one, hence the value row + 1; a row already
    // in view leaves the bar where it is.
    if (scrollIntoView && hasScrollBar && !rows[row]->IsVisible())
        scrollBar->ScrollToValue(row + 1);
    // The old row gets its colours back before the new row's are saved. When the same row is
    // selected again, the reverse order would save the selection colour as the cells' own.
    if (selection >= 0 && selection < rowCount)
        for (CWidgetObjet *cell = rows[selection]->FirstChild(); cell; cell = NextSibling(cell))
            cell->RestoreTextColour();
    selection = row;
    for (CWidgetObjet *cell = rows[row]->FirstChild(); cell; cell = NextSibling(cell)) {
        cell->SaveTextColour();
        cell->SetTextColour(selectionColour);
    }
    return true;
}

bool CWidgetListBox::OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) {
    CWidgetObjet::OnKeyUp(key, character, modifiers);
    // A list without rows has nothing to select or announce.
    if (rowCount == 0)
        return false;
    const int32_t s = selection;
    int32_t row = s;
    switch (key) {
    case kKeyHome:
        row = 0;
        break;
    case kKeyUp:
        row = s - 1;
        break;
    case kKeyPageUp:
        // A page moves by one row less than is visible: from row 10 with 4 visible rows, Page Up
        // asks for 7 and Page Down for 13.
        row = s + 1 - visibleCount;
        break;
    case kKeyEnd:
        row = rowCount - 1;
        break;
    case kKeyDown:
        row = s + 1;
        break;
    case kKeyPageDown:
        row = s + visibleCount - 1;
        break;
    // Other keys keep the current row, yet the selection below is still applied and announced.
    default:
        break;
    }
    Select(row, true);
    // Select is silent, so user input announces the result here, with the row after clamping
    // rather than the one asked for.
    OnNotify(this, kNotifyListSelect, selection, 0);
    return false;
}

bool CWidgetListBox::OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    CWidgetObjet::OnLeftButtonDown(x, y, modifiers);
    if (!Contains(x, y))
        return false;
    const int32_t row = RowAt(y);
    if (row != -1) {
        // No scrolling is needed, since RowAt only returns rows inside the window.
        Select(row, false);
        OnNotify(this, kNotifyListSelect, selection, 0);
    }
    return true;
}

bool CWidgetListBox::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    // Only the attached bar moves the window. The notification is passed to the base class in
    // either case, as are the list's own selection messages.
    if (type == kNotifySlider && sender && sender == scrollBarWidget)
        SyncFromScrollBar();
    return CWidgetObjet::OnNotify(sender, type, a, b);
}
