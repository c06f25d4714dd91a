#include "ui/tab.h"

#include "framework/errors.h"
#include "media/sound_bank.h"
#include "ui/switch.h"
#include "ui/widget_interface.h"

#include <algorithm>

namespace {

// A page template read into a screen of its own whose widgets use the tab's sound bank, so that
// their sounds outlive the page screen, which goes once its widgets have moved.
class CTabPage : public CWidgetInterface {
public:
    CTabPage(const char *name, CSndBank *bank) : CWidgetInterface(name, -1) {
        soundBank.reset(bank);
    }
    ~CTabPage() override {
        // Whatever stayed in the page (nothing, normally) goes while the bank is still the tab's.
        root.reset();
        (void)soundBank.release();
    }
};

// Pages read while a page is read: a page naming its own template would never end.
int32_t gPageDepth = 0;
constexpr int32_t kMaxPageDepth = 4;

} // namespace

CWidgetTab::CWidgetTab(CSndBank *bank) : CWidgetObjet(bank) {}

CWidgetTab::~CWidgetTab() = default;

void CWidgetTab::ReadPage(int32_t page, const CStr &templateName) {
    if (gPageDepth >= kMaxPageDepth) {
        ShowWarning("CWidgetTab::ParseParams - Pages imbriqu\xE9" "es trop profond\xE9ment, page ignor\xE9" "e "
                    "(template:%s) !",
                    templateName.Text());
        return;
    }
    ++gPageDepth;
    auto screen = std::make_unique<CTabPage>(templateName.Text(), GetSoundBank());
    screen->Init();
    --gPageDepth;
    pendingPages.push_back({page, std::move(screen)});
}

bool CWidgetTab::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "BITMAPS") == 0) {
            backgroundName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "COMMUTATEURS") == 0) {
            if (auto *bar = FindReferenced<CWidgetGroupeCommutateurs>("COMMUTATEURS", TemplateArg(args, ++i))) {
                AddChild(bar);
                tabBar = bar;
            }
        } else if (CompareNoCase(word, "PAGE") == 0) {
            const int32_t page = TemplateNumber(TemplateArg(args, ++i)) - 1;
            const CStr name = TemplateArg(args, ++i);
            ReadPage(page, name);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            barBefore = TemplateNumber(TemplateArg(args, ++i)) != 0;
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetTab::Create() {
    backgroundSprite = AddSprite(backgroundName.Text(), 1, false, false, 0, nullptr, nullptr);
    Layout();
    if (tabBar) {
        // The tabs are the bar's switches as they stand, however many were declared.
        const int32_t switches = tabBar->GetSwitchCount();
        for (int32_t i = 0; i < switches; ++i) {
            CWidgetCommutateur *tab = tabBar->GetSwitch(i);
            if (!tab)
                continue;
            if (tabCount == kMaxTabs) {
                ShowWarning("CWidgetTab::Create - Plus de %d onglets, les suivants sont ignor\xE9s (nom:%s) !",
                            kMaxTabs, GetName());
                break;
            }
            tabs[tabCount] = tab;
            tab->SetGroupIndex(tabCount);
            ++tabCount;
        }
        Layout();
        SelectPage(0);
    }
    CWidgetObjet *screenRoot = GetRoot();
    for (PendingPage &pending : pendingPages) {
        CWidgetObjet *pageRoot = pending.screen->GetRoot();
        for (CWidgetObjet *w = pageRoot ? pageRoot->FirstChild() : nullptr; w;) {
            CWidgetObjet *next = NextSibling(w);
            if (pending.page != currentPage)
                w->Hide();
            screenRoot->AddChild(w);
            const CWidgetRect r = w->GetRect();
            w->MoveTo(r.left + rect.left, r.top + rect.top, false);
            // Its old place was on the page's own surface: nothing of it is on this screen to
            // erase (an unset previous place would repaint the whole screen's background).
            w->moved = 0;
            w->previousExtent = w->GetExtent();
            AddPageWidget(pending.page, w);
            w = next;
        }
        pending.screen.reset();
    }
    pendingPages.clear();
}

void CWidgetTab::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(backgroundSprite, true);
    if (!tabBar)
        return;
    int32_t x = 0, y = 0;
    if (tabBar->GetArrangement() == CWidgetGroupeCommutateurs::kColumn) {
        x = barBefore ? rect.left - tabBar->GetWidth() : rect.left + GetWidth();
        y = rect.top;
    } else {
        x = rect.left;
        y = barBefore ? rect.top - tabBar->GetHeight() : rect.top + GetHeight();
    }
    tabBar->MoveTo(x, y, false);
}

void CWidgetTab::SelectPage(int32_t page) {
    const bool ok = OnNotify(this, kNotifyTabRequest, currentPage, page);
    if (ok) {
        if (currentPage != -1)
            for (const PageWidget &record : pageWidgets)
                if (record.page == currentPage)
                    record.widget->Hide();
        for (const PageWidget &record : pageWidgets)
            if (record.page == page)
                record.widget->Show();
    }
    currentPage = page;
}

void CWidgetTab::SetPage(int32_t page) {
    SelectPage(page);
    if (tabBar && page >= 0 && page < tabCount)
        tabBar->Select(tabs[page]);
}

void CWidgetTab::AddPageWidget(int32_t page, CWidgetObjet *widget) {
    if (!widget)
        return;
    if (page != currentPage)
        widget->Hide();
    pageWidgets.push_back({widget, page});
}

void CWidgetTab::RemovePageWidget(int32_t, CWidgetObjet *widget) {
    auto found = std::find_if(pageWidgets.begin(), pageWidgets.end(),
                              [&](const PageWidget &record) { return record.widget == widget; });
    if (found != pageWidgets.end())
        pageWidgets.erase(found);
}

void CWidgetTab::ShowTabBar(bool on) {
    if (tabBar)
        tabBar->SetVisible(on);
}

bool CWidgetTab::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (tabBar && type == kNotifySwitch && tabBar->Contains(sender))
        if (auto *tab = dynamic_cast<CWidgetCommutateur *>(sender))
            SelectPage(tab->GetGroupIndex());
    return CWidgetObjet::OnNotify(sender, type, a, b);
}
