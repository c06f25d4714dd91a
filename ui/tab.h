#pragma once
// CWidgetTab, the "TAB" element: pages read from templates of their own, one shown at a time,
// chosen through a switch group adopted as the tab bar. The page widgets are moved onto the
// screen's root, offset by the tab's top-left corner, and shown by page. Before every page change
// the owner is asked (11, current page, requested page): true lets the tab swap the widgets,
// false leaves that to the owner (the current page changes either way). Template line: TAB name
// id x y width height, then BITMAPS name, COMMUTATEURS group, PAGE number template (numbers from
// 1; the page is read at once), PARAMS bar-before, and the shared keywords. Main thread only.
#include "framework/str.h"
#include "ui/widget.h"

#include <memory>
#include <vector>

class CWidgetCommutateur;
class CWidgetGroupeCommutateurs;
class CWidgetInterface;

class CWidgetTab : public CWidgetObjet {
public:
    static constexpr int32_t kMaxTabs = 10;

    explicit CWidgetTab(CSndBank *soundBank = nullptr);
    ~CWidgetTab() override;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;

    void SelectPage(int32_t page);
    // Selects the page and its tab; a page without a registered tab only selects the page.
    void SetPage(int32_t page);
    int32_t GetPage() const { return currentPage; }
    void AddPageWidget(int32_t page, CWidgetObjet *widget);
    // Forgets the first record of the widget, whatever its page; the widget stays where it is.
    void RemovePageWidget(int32_t page, CWidgetObjet *widget);
    void ShowTabBar(bool visible);
    CWidgetGroupeCommutateurs *GetTabBar() const { return tabBar; }
    int32_t GetTabCount() const { return tabCount; }
    CWidgetCommutateur *GetTab(int32_t n) const { return n >= 0 && n < tabCount ? tabs[n] : nullptr; }

    struct PendingPage {
        int32_t page;
        std::unique_ptr<CWidgetInterface> screen;
    };
    struct PageWidget {
        CWidgetObjet *widget; // not owned
        int32_t page;
    };

    CStr backgroundName;
    CSprite *backgroundSprite = nullptr;
    CWidgetGroupeCommutateurs *tabBar = nullptr;
    int32_t tabCount = 0;
    CWidgetCommutateur *tabs[kMaxTabs] = {};
    int32_t currentPage = -1;
    std::vector<PendingPage> pendingPages;
    bool barBefore = true;
    std::vector<PageWidget> pageWidgets;

private:
    void ReadPage(int32_t page, const CStr &templateName);
};
