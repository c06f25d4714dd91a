#include "ui/int_jeu.h"

#include "framework/clock.h"

#include <algorithm>

namespace {

bool ValidPage(int32_t page) {
    return page >= 0 && page < CIntJeu::kPageCount;
}

} // namespace

CIntJeu::CIntJeu(const char *name, CAEngine *adventureEngine, bool paladinSide)
    : CTask("IntJeu", -1, 100, 150), templateName(name), engine(adventureEngine), paladin(paladinSide) {}

int CIntJeu::Run() {
    Settle();
    return 1;
}

void CIntJeu::SetPortraitFolders(const char *folder, const char *) {
    portraitFolder = folder ? folder : "";
}

void CIntJeu::SetIconFolders(const char *folder, const char *) {
    iconFolder = folder ? folder : "";
}

void CIntJeu::SetItem(const char *region, const char *icon) {
    regionName = region ? region : "";
    regionIcon = icon ? icon : "";
}

CIntJeu::Item *CIntJeu::Find(int32_t page, int32_t id) {
    if (!ValidPage(page))
        return nullptr;
    for (Item &item : pages[page])
        if (item.id == id)
            return &item;
    return nullptr;
}

const CIntJeu::Item *CIntJeu::FindItem(int32_t page, int32_t id) const {
    return const_cast<CIntJeu *>(this)->Find(page, id);
}

void CIntJeu::AddItem(int32_t page, const char *iconName, int32_t id, int32_t state, const CWStr &text) {
    if (!ValidPage(page))
        return;
    Item *item = Find(page, id);
    if (!item) {
        pages[page].emplace_back();
        item = &pages[page].back();
        item->id = id;
    }
    item->icon = iconName ? iconName : "";
    item->state = state;
    item->text = text;
}

void CIntJeu::AddNewItem(int32_t page, const char *iconName, int32_t id, int32_t state, const CWStr &text) {
    if (!ValidPage(page))
        return;
    AddItem(page, iconName, id, state, text);
    announcedPage = page;
}

bool CIntJeu::RemoveItem(int32_t page, int32_t id) {
    if (!ValidPage(page))
        return false;
    auto &items = pages[page];
    auto found = std::find_if(items.begin(), items.end(), [id](const Item &item) { return item.id == id; });
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

bool CIntJeu::SetItemState(int32_t page, int32_t id, int32_t state) {
    Item *item = Find(page, id);
    if (!item)
        return false;
    item->state = state;
    return true;
}

void CIntJeu::ClearItems(int32_t page) {
    if (page == -1) {
        for (auto &items : pages)
            items.clear();
    } else if (ValidPage(page)) {
        pages[page].clear();
    }
}

const std::vector<CIntJeu::Item> &CIntJeu::GetItems(int32_t page) const {
    static const std::vector<Item> none;
    return ValidPage(page) ? pages[page] : none;
}

void CIntJeu::ShowPage(int32_t page, bool slideIn) {
    if (!ValidPage(page))
        return;
    currentPage = page;
    if (slideIn)
        SlideInfoPageIn();
}

void CIntJeu::SetMode(int32_t newMode, bool force) {
    if (newMode < kModeItems || newMode > kModeFight)
        return;
    if (newMode != mode || force)
        mode = newMode;
}

void CIntJeu::SetTarget(const char *name, const char *typeName) {
    targetName = name ? name : "";
    targetTypeName = typeName ? typeName : "";
    SetMode(kModeTarget, false);
}

void CIntJeu::ShowBar(int32_t barMode) {
    SetMode(barMode, true);
    SlideInfoPageIn();
}

void CIntJeu::SetDialogueMode() {
    ShowBar(kModeDialogue);
}

void CIntJeu::SetContinueMode() {
    ShowBar(kModeContinue);
}

void CIntJeu::HideAll(bool applyMode) {
    SlideInfoPageOut();
    if (applyMode)
        SetMode(fightMode ? kModeFight : kModeItems, false);
}

void CIntJeu::EnableMenuButton(bool on) {
    menuEnabled = on ? 1 : 0;
}

void CIntJeu::EnableJournalButton(bool on) {
    journalEnabled = on ? 1 : 0;
}

void CIntJeu::Suspend() {
    if (suspended)
        return;
    suspended = 1;
    paused = 1;
    hidden = 1;
    ++inputBlockCount;
}

void CIntJeu::Resume() {
    if (!suspended)
        return;
    suspended = 0;
    paused = 0;
    hidden = 0;
    if (inputBlockCount > 0)
        --inputBlockCount;
}

void CIntJeu::FlashJournalButton() {
    journalFlashing = 1;
}

void CIntJeu::SetFightMode(bool on) {
    fightMode = on ? 1 : 0;
    if (on)
        SetMode(kModeFight, false);
    else if (mode == kModeFight)
        SetMode(kModeItems, false);
}

void CIntJeu::Settle() const {
    if ((barState == kBarSlidingIn || barState == kBarSlidingOut) &&
        GetClockSeconds() - slideStart >= kSlideSeconds)
        barState = barState == kBarSlidingIn ? kBarShown : kBarHidden;
}

void CIntJeu::StartSlide(BarState state) {
    barState = state;
    slideStart = GetClockSeconds();
}

CIntJeu::BarState CIntJeu::GetBarState() const {
    Settle();
    return barState;
}

bool CIntJeu::IsInfoPageShown() const {
    return GetBarState() == kBarShown;
}

bool CIntJeu::IsInfoPageSliding() const {
    BarState state = GetBarState();
    return state == kBarSlidingIn || state == kBarSlidingOut;
}

void CIntJeu::SlideInfoPageOut() {
    BarState state = GetBarState();
    if (state == kBarShown || state == kBarSlidingIn)
        StartSlide(kBarSlidingOut);
}

void CIntJeu::SlideInfoPageIn() {
    BarState state = GetBarState();
    if (state == kBarHidden || state == kBarSlidingOut)
        StartSlide(kBarSlidingIn);
}

void CIntJeu::ToggleInfoPage() {
    if (mode != kModeItems)
        return;
    BarState state = GetBarState();
    if (state == kBarShown || state == kBarSlidingIn)
        SlideInfoPageOut();
    else
        SlideInfoPageIn();
}

bool CIntJeu::TakeMenuClick() {
    bool taken = menuClick != 0;
    menuClick = 0;
    return taken;
}

bool CIntJeu::TakeJournalClick() {
    bool taken = journalClick != 0;
    journalClick = 0;
    return taken;
}

bool CIntJeu::TakeAttackClick() {
    bool taken = attackClick != 0;
    attackClick = 0;
    return taken;
}

bool CIntJeu::TakeClickedItem(int32_t &page, int32_t &id) {
    if (!itemClicked)
        return false;
    itemClicked = 0;
    page = clickedPage;
    id = clickedId;
    return true;
}

void CIntJeu::ClickMenu() {
    if (menuEnabled)
        menuClick = 1;
}

void CIntJeu::ClickJournal() {
    if (journalEnabled) {
        journalClick = 1;
        journalFlashing = 0;
    }
}

void CIntJeu::ClickAttack() {
    if (fightMode)
        attackClick = 1;
}

void CIntJeu::ClickItem(int32_t page, int32_t id) {
    if (!ValidPage(page) || !Find(page, id))
        return;
    itemClicked = 1;
    clickedPage = page;
    clickedId = id;
}
