#pragma once
// CWidgetListBox, the "LISTBOX" element: a vertical list of up to 100 rows, each a plain container
// holding one widget per column (up to 10 column positions), one selected row whose cells take the
// selection colour, selection by keys (on release) and by click (on press), and an optional scroll
// bar adopted from the template. Every selection by key or click tells the owner (9, row, 0).
// Template line: LISTBOX name id x y width height, then FORMATLIGNE x-offset y-offset line-width
// line-height column-count, COLONNES (column-count positions; after FORMATLIGNE), SELECTION r g b,
// ASCENSEUR widget (declared earlier), BITMAPS name, PARAMS auto-hide, and the shared keywords.
// A list box without a positive line height shows no row. Main thread only.
#include "framework/str.h"
#include "geometry/colour.h"
#include "ui/widget.h"

#include <memory>

// What a list box needs of the widget it scrolls with: its value (the first visible row plus one),
// setting it (which notifies 4 back when it changes) and sizing it. A slider named by ASCENSEUR is
// adapted to it; any widget that is one can serve as well.
class CListScrollBar {
public:
    virtual ~CListScrollBar() = default;
    virtual int32_t ScrollValue() = 0;
    virtual void ScrollToValue(int32_t value) = 0;
    virtual void ScrollRange(int32_t count, int32_t pageStep, int32_t valueMinusOne) = 0;
};

class CWidgetListBox : public CWidgetObjet {
public:
    static constexpr int32_t kMaxRows = 100;
    static constexpr int32_t kMaxColumns = 10;

    explicit CWidgetListBox(CSndBank *soundBank = nullptr);
    ~CWidgetListBox() override;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    void Refresh() override;
    bool OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) override;
    bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;
    // Showing shows every child: the rows outside the visible range and a scroll bar that
    // auto-hide keeps hidden go back out of sight.
    void SetVisible(bool visible) override;

    // The new row's index, or -1 (with a warning) once the list holds its 100 rows.
    int32_t AddLine();
    void SetCell(int32_t row, int32_t column, CWidgetObjet *widget);
    // Selects the row (clamped to the rows); nothing on a list without rows.
    bool Select(int32_t row, bool scrollIntoView);
    bool HasSelection() const { return selection != -1; }
    int32_t GetSelection() const { return selection; }
    void LayoutRows();
    // The row under the interface row y, or -1.
    int32_t RowAt(int32_t y) const;
    void SyncFromScrollBar();
    // Adopts the widget as the scroll bar when it can scroll a list; false otherwise.
    bool AttachScrollBar(CWidgetObjet *widget);
    CWidgetObjet *GetScrollBar() const { return scrollBarWidget; }
    CWidgetObjet *GetRow(int32_t row) const { return row >= 0 && row < rowCount ? rows[row] : nullptr; }
    int32_t GetRowCount() const { return rowCount; }
    int32_t GetFirstVisible() const { return firstVisible; }
    int32_t GetLastVisible() const { return lastVisible; }
    int32_t GetVisibleCount() const { return visibleCount; }

    CStr bitmapName;
    CSprite *bitmapSprite = nullptr;
    bool hasScrollBar = false;
    CWidgetObjet *scrollBarWidget = nullptr;
    int32_t lineWidth = 0;
    int32_t lineHeight = 0;
    int32_t columnCount = 0;
    int32_t rowCount = 0;
    CWidgetObjet *rows[kMaxRows] = {};
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t firstVisible = 0;
    int32_t lastVisible = 0;
    int32_t selection = -1;
    int32_t visibleCount = 0;
    ColourARGB selectionColour;
    int32_t columns[kMaxColumns] = {};
    bool autoHide = true;

private:
    // The scroll bar hidden while every row fits (auto-hide), shown otherwise.
    void ShowScrollBarIfNeeded();

    std::unique_ptr<CListScrollBar> scrollBar;
};
