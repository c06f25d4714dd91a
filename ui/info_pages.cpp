/*
 * Runs a sliding panel with three pages of item buttons, a menu button and a journal button.
 * CIntInfoPage owns the widgets' wiring and the slide, while each CInfoPage keeps the order of its
 * buttons, which of them are in view and which are set aside. Widget events arrive in OnNotify,
 * which scrolls or changes pages at once but records clicks as flags that the caller collects
 * through the Take methods. OnStep moves the panel and ends the journal flash. Changes to a page's
 * row go together with UpdateSlider, so that the scroll range and arrows match it.
 */
#include "ui/info_pages.h"

#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/random.h"
#include "framework/task_registry.h"
#include "ui/button.h"
#include "ui/int_jeu.h"
#include "ui/interfaces.h"
#include "ui/slider.h"
#include "ui/switch.h"
#include "ui/tab.h"

#include <algorithm>

namespace {

// Both tables are indexed by page number, so their order has to match the pages.
const char *const kSwitchNames[CIntInfoPage::kPageCount] = {"IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC",
                                                            "IDCOMMUTATEURDEST"};
const int32_t kSwitchTexts[CIntInfoPage::kPageCount] = {1, 2, 3};
constexpr int32_t kJournalText = 7;
constexpr int32_t kMenuText = 8;
constexpr int32_t kArrowPointer = 104;
constexpr int32_t kDefaultPointer = 103;
// Rollover ids the panel's own handler turns into pictures and a pointer.
constexpr int32_t kMenuRollover = 5;
// These two ids must stay below 100, because OnNotify hands a hover value of 100 or more straight
// to SetMouseCursor.
constexpr int32_t kJournalRollover = 6;

bool ValidPage(int32_t page) {
    return page >= 0 && page < CIntInfoPage::kPageCount;
}

int32_t PagePointer(int32_t page) {
    switch (page) {
    case 0:
        return CIntInfoPage::kObjectPointer;
    case 1:
        return CIntInfoPage::kCluePointer;
    default:
        return CIntInfoPage::kDestinationPointer;
    }
}

// The HUD's tooltips: the frame and the plain (darkening) style, no font flags, shadow or outline.
CTooltipValues HudTooltip(int32_t textId) {
    CTooltipValues values;
    values.textId = textId;
    std::fill(std::begin(values.fontFlags), std::end(values.fontFlags), uint8_t{0});
    values.shadow = 0;
    values.outline = 0;
    values.frame = 1;
    values.dark = 1;
    return values;
}

// Out of view without a redraw, and neither hovered nor held.
void ResetButtonLook(CWidgetBouton *button) {
    button->SetVisibleFlag(false);
    button->pointerInside = 0;
    button->pressed = false;
}

} // namespace

CStr HudTemplateName(bool paladin, const char *suffix) {
    const char *digit = nullptr;
    if (Interfaces.resolution == 640)
        digit = "6";
    else if (Interfaces.resolution == 800 || Interfaces.resolution == 1024)
        digit = "8";
    else
        ThrowError("R\xE9solution inconnue !");
    // The name is side letter, layout digit, suffix: the paladin side at 800 with "jeu" gives
    // "p8jeu".
    CStr name(paladin ? "p" : "c");
    name.AppendText(digit);
    name.AppendText(suffix);
    return name;
}

// --- CInfoItem, CInfoPage ---

CInfoItem::CInfoItem(CWidgetBouton *itemButton, int32_t arrival)
    : CNamedObject("Bouton", itemButton->GetId(), arrival), button(itemButton) {}

// The page number becomes the object's id, which is how GetPage finds it.
CInfoPage::CInfoPage(int32_t page, int32_t buttonStep, int32_t buttonWindow, int32_t firstX, int32_t firstY)
    : CNamedObject("Page", page, 0), step(buttonStep), window(buttonWindow), x0(firstX), y0(firstY) {}

// Searches the row alone; a button that has been set aside is found by FindHiddenItem instead.
CInfoItem *CInfoPage::FindItem(int32_t itemId) const {
    return static_cast<CInfoItem *>(row.FindById(itemId));
}

CInfoItem *CInfoPage::FindHiddenItem(int32_t itemId) const {
    return static_cast<CInfoItem *>(hidden.FindById(itemId));
}

// Hides the buttons from first up to the window size. It has to run before first changes, or the
// old buttons stay on screen.
void CInfoPage::HideInView() {
    int32_t i = 0;
    for (CNamedObject *node = row.FindById(first); node && i < window; node = node->next, ++i)
        static_cast<CInfoItem *>(node)->button->Hide();
}

void CInfoPage::SetShown(bool on) {
    shown = on ? 1 : 0;
    if (on) {
        // Layout shows buttons but hides none, so the whole row is cleared first to leave nothing
        // visible outside the window.
        for (CNamedObject *node = row.GetHead(); node; node = node->next)
            static_cast<CInfoItem *>(node)->button->Hide();
        Layout();
    } else {
        HideInView();
    }
}

void CInfoPage::Layout() {
    int32_t i = 0;
    // The window starts at the button whose id is first, not at an index, so it stays on the same
    // button when others are inserted ahead of it. If first is not in the row, nothing is placed.
    for (CNamedObject *node = row.FindById(first); node && i < window; node = node->next, ++i) {
        CWidgetBouton *button = static_cast<CInfoItem *>(node)->button;
        button->Show();
        // With a step of 65 and x0 of 60, the five places are at x 60, 125, 190, 255 and 320.
        button->MoveToInRoot(x0 + i * step, y0, false);
    }
}

int32_t CInfoPage::IndexOf(int32_t itemId) {
    int32_t index = 0;
    for (CNamedObject *node = row.GetHead(); node; node = node->next, ++index)
        if (node->id == itemId)
            return index;
    ShowWarning("Recherche de l'index d'un bouton inexistant (%d)", itemId);
    return -1;
}

void CInfoPage::AddButton(CWidgetBouton *button, int32_t state, int32_t pointer) {
    ResetButtonLook(button);
    // The arrival number rises with each button and serves as the sort key that UnhideButton uses
    // to put a button back in its place.
    auto *node = new CInfoItem(button, nextArrival++);
    row.Insert(node, row.GetHead());
    // This is the index at the time of insertion; later insertions do not renumber it.
    node->position = IndexOf(node->id);
    SetItemState(node->id, state);
    button->SetRollover(true, pointer);
    // What was in view goes first: a view scrolled down would otherwise leave its last buttons
    // standing under the new window.
    if (shown)
        HideInView();
    // The view jumps back to the newest button, whatever it was scrolled to.
    first = button->GetId();
    if (shown)
        Layout();
    // The button pushed out of the window by the newcomer.
    int32_t passed = 0;
    CNamedObject *after = row.FindById(first);
    for (; after && passed < window; after = after->next)
        ++passed;
    // With a window of 5 and six buttons, the walk stops on the sixth, which is the one to hide.
    // With five or fewer, after is null and nothing is done.
    if (passed == window && after)
        static_cast<CInfoItem *>(after)->button->Hide();
}

void CInfoPage::SetItemState(int32_t itemId, int32_t state) {
    CInfoItem *node = FindItem(itemId);
    // Which list the node was found in decides the move below: a new state shifts it between row
    // and hidden only when it is in the wrong one.
    const bool inRow = node != nullptr;
    if (!node)
        node = FindHiddenItem(itemId);
    if (!node) {
        ShowWarning("CInfoPage::SetItemState - Bouton non trouv\xE9 (id:%d;state:%d) !", itemId, state);
        return;
    }
    node->state = state;
    // The state is stored before the move. HideAllExcept calls HideButton directly, which leaves
    // the state alone, so the two reasons for being hidden remain distinct.
    if (inRow && state == kItemHidden)
        HideButton(node);
    else if (!inRow && state != kItemHidden)
        UnhideButton(node);
    const bool enable = state != kItemDisabled;
    if (node->button->IsEnabled() != enable)
        node->button->SetEnabled(enable);
}

void CInfoPage::HideButton(CInfoItem *node) {
    // The window's anchor must pass to the next button while the node is still linked; afterwards
    // its id could no longer be found in the row.
    if (node->id == first && node->next)
        first = node->next->id;
    row.Remove(node);
    hidden.Insert(node);
    if (shown) {
        node->button->Hide();
        // The remaining buttons close the gap, and the one after the window, if there is one,
        // comes into view.
        Layout();
    }
}

void CInfoPage::UnhideButton(CInfoItem *node) {
    hidden.Remove(node);
    ResetButtonLook(node->button);
    // Putting a button back can push another out of the window, and Layout would not hide that
    // one, so the row is hidden as a whole first.
    for (CNamedObject *n = row.GetHead(); n; n = n->next)
        static_cast<CInfoItem *>(n)->button->Hide();
    // Back to its place in the order of arrival (the row runs from the newest).
    CNamedObject *successor = row.GetHead();
    // Keys run downwards. For a row of 7, 5, 2 and a node with key 4, the walk stops at 2 and the
    // row becomes 7, 5, 4, 2. A null successor means the node is older than the whole row.
    while (successor && successor->key > node->key)
        successor = successor->next;
    row.Insert(node, successor);
    node->position = IndexOf(node->id);
    // A button that returns as the head of the row also becomes the start of the window.
    if (!node->previous)
        first = node->id;
    if (shown)
        Layout();
}

void CInfoPage::RemoveButton(int32_t itemId) {
    CInfoItem *node = FindItem(itemId);
    if (!node) {
        ShowWarning("Tentative de destruction d'un bouton inexistant (%d)", itemId);
        return;
    }
    if (node->id == first && node->next)
        first = node->next->id;
    row.Remove(node);
    // The node goes but its button does not: RemoveItem still holds the button and closes it
    // afterwards.
    delete node;
    if (shown)
        Layout();
}

void CInfoPage::ScrollTo(int32_t scrollPosition) {
    // Scroll positions count from 1, so position 1 is the head of the row. A page that is not
    // shown ignores the call and keeps its window.
    if (!shown || row.GetCount() == 0 || scrollPosition - 1 >= row.GetCount())
        return;
    HideInView();
    first = row.GetAt(scrollPosition - 1)->id;
    Layout();
}

void CInfoPage::HideAllExcept(int32_t state) {
    for (CNamedObject *node = row.GetHead(); node;) {
        auto *item = static_cast<CInfoItem *>(node);
        // HideButton moves the item to the other list, so the next node is read beforehand.
        node = node->next;
        if (item->state != state) {
            // The mark tells RestoreMarked which buttons were set aside here, so that those hidden
            // through their own state stay hidden.
            item->SetMarked(true);
            HideButton(item);
        }
    }
}

void CInfoPage::RestoreMarked() {
    for (CNamedObject *node = hidden.GetHead(); node;) {
        auto *item = static_cast<CInfoItem *>(node);
        node = node->next;
        if (item->IsMarked()) {
            item->SetMarked(false);
            UnhideButton(item);
        }
    }
}

void CInfoPage::SetPointer(int32_t pointer) {
    // A pointer of -1 means leave the pointers as they are.
    if (pointer == -1)
        return;
    // Buttons set aside get the pointer too, so they already carry the right one when they come
    // back.
    for (CObjList *list : {&row, &hidden})
        for (CNamedObject *node = list->GetHead(); node; node = node->next)
            static_cast<CInfoItem *>(node)->button->SetRollover(true, pointer);
}

bool CInfoPage::IsAtStart() const {
    const CNamedObject *node = row.FindById(first);
    // An empty row, or a first that is not in it, counts as the start, which leaves the up arrow
    // disabled.
    return !node || !node->previous;
}

bool CInfoPage::IsAtEnd() const {
    int32_t passed = 0;
    const CNamedObject *node = row.FindById(first);
    for (; node && passed < window; node = node->next)
        ++passed;
    // With exactly five buttons the walk runs off the end and the answer is true; with a sixth,
    // node stops on it and there is more to scroll to.
    return node == nullptr;
}

// --- CIntInfoPage ---

CIntInfoPage::CIntInfoPage(const char *name, bool paladinSide)
    : CWidgetInterface(name, -1), paladin(paladinSide ? 1 : 0) {}

CIntInfoPage::~CIntInfoPage() {
    pages.Clear();
}

CStr CIntInfoPage::SidePicture(const char *suffix) const {
    CStr name(paladin ? "p" : "c");
    name.AppendText(suffix);
    return name;
}

CInfoPage *CIntInfoPage::GetPage(int32_t page) const {
    return static_cast<CInfoPage *>(pages.FindById(page));
}

CWidgetSlider *CIntInfoPage::GetSlider(int32_t page) const {
    return ValidPage(page) ? sliders[page] : nullptr;
}

void CIntInfoPage::OnCreate() {
    // Virtual under a fixed step, so that a run repeats.
    EngineSrand(static_cast<uint32_t>(GetClockSeconds()));
    tab = Expect<CWidgetTab>(kTabId);
    for (int32_t page = 0; page < kPageCount; ++page) {
        // Each page has two arrows in neighbouring slots: page 2 fills slots 4 and 5 with ids 200
        // and 201 above the first arrow's id.
        arrowButtons[2 * page] = FindWidget(kFirstArrowId + 100 * page);
        arrowButtons[2 * page + 1] = FindWidget(kFirstArrowId + 100 * page + 1);
        sliders[page] = Expect<CWidgetSlider>(kFirstSliderId + 100 * page);
    }
    journalButton = dynamic_cast<CWidgetBouton *>(FindWidgetByName("IDBOUTONJEU"));
    menuButton = dynamic_cast<CWidgetBouton *>(FindWidgetByName("IDBOUTONMENU"));
    if (!journalButton)
        MissingWidget(kJournalButtonId);
    if (!menuButton)
        MissingWidget(kMenuButtonId);

    for (CWidgetObjet *arrow : arrowButtons)
        if (arrow)
            arrow->SetRollover(true, kArrowPointer);
    menuButton->SetRollover(true, kMenuRollover);
    menuButton->SetAnimateOnHover(true);
    journalButton->SetRollover(true, kJournalRollover);
    journalButton->SetAnimateOnHover(true);
    CWidgetObjet *switches[kPageCount] = {};
    for (int32_t page = 0; page < kPageCount; ++page) {
        switches[page] = FindWidgetByName(kSwitchNames[page]);
        if (switches[page])
            switches[page]->SetRollover(true, kArrowPointer);
    }

    homeX = GetRect().left;
    // The resting place is the bottom edge of the screen, and the offset of one panel height below
    // puts it just out of view. On a height of 600 a panel 100 high rests at 500 and starts at
    // 600.
    shownY = Interfaces.height - GetHeight();
    MoveTo(homeX, shownY, false);
    SetScreenOffset(0, GetHeight());
    // States: 0 in view, 1 out of view, 2 sliding in, 3 sliding out.
    slideState = 1;

    for (int32_t page = 0; page < kPageCount; ++page)
        if (switches[page])
            switches[page]->SetTooltip(HudTooltip(kSwitchTexts[page]), CWStr());
    journalButton->SetTooltip(HudTooltip(kJournalText), CWStr());
    menuButton->SetTooltip(HudTooltip(kMenuText), CWStr());

    int32_t step = 0, x0 = 0, y0 = 0;
    if (Interfaces.resolution == 800 || Interfaces.resolution == 1024) {
        step = 65;
        x0 = paladin ? 60 : 64;
        y0 = paladin ? 42 : 41;
    } else if (Interfaces.resolution == 640) {
        step = 52;
        x0 = paladin ? 48 : 51;
        y0 = 33;
    } else {
        ThrowError("R\xE9solution inconnue !");
    }
    // The window of 5 set here is also built into the 5 and 4 in UpdateSlider, so they have to
    // change together.
    for (int32_t page = 0; page < kPageCount; ++page)
        pages.Insert(new CInfoPage(page, step, 5, x0, y0));

    // Needs the pages inserted above; without them UpdateArrows returns without touching the
    // arrows.
    for (int32_t page = 0; page < kPageCount; ++page)
        UpdateArrows(page);
    inventoryPicture = paladin ? "Pinvent" : "Cinvent";
    combatPicture = paladin ? "Pcombat" : "Ccombat";
}

void CIntInfoPage::UpdateSlider(int32_t page) {
    CInfoPage *model = GetPage(page);
    CWidgetSlider *slider = GetSlider(page);
    if (!model || !slider)
        return;
    const int32_t count = model->row.GetCount();
    // The range ends where the last five buttons fill the window: 8 buttons give a maximum of 4,
    // and position 4 starts at index 3, showing indexes 3 to 7. Five or fewer give a single
    // position.
    slider->SetMax(count > 5 ? count - 4 : 1);
    UpdateArrows(page);
}

void CIntInfoPage::UpdateArrows(int32_t page) {
    CInfoPage *model = GetPage(page);
    CWidgetSlider *slider = GetSlider(page);
    if (!model || !slider)
        return;
    slider->SetUpButtonEnabled(!model->IsAtStart());
    slider->SetDownButtonEnabled(!model->IsAtEnd());
}

void CIntInfoPage::AddItem(int32_t page, const char *iconName, int32_t itemId, int32_t state,
                           const CWStr &text) {
    CInfoPage *model = GetPage(page);
    if (!model || !tab)
        return;
    // Objects know two states here, fight object or plain object; whatever else is passed becomes
    // plain.
    if (page == 0 && state != kItemFightObject)
        state = kItemObject;
    const CStr icon = iconName ? iconName : "";
    // The icon name with "n" added is the normal picture and with "g" the disabled one. Page 0
    // gets no disabled picture.
    CStr normal = icon;
    normal.AppendText("n");
    CStr disabled = icon;
    disabled.AppendText("g");
    CWidgetBouton *button =
        CreateBouton(icon.Text(), itemId, 0, 0, 0, 0, false, CWStr(), CCaptionValues(), nullptr, nullptr,
                     nullptr, normal.Text(), page != 0 ? disabled.Text() : nullptr, false);
    button->SetSound("SItem", 100);
    // A button made while clicks are ignored must be as silent as those IgnoreClicks has already
    // gone through.
    button->silent = clicksIgnored != 0;
    button->tooltipWhenDisabled = 1;
    button->SetBorder(true, ColourARGB(40, 40, 38, 255), 1);
    if (!text.IsEmpty())
        button->SetTooltip(HudTooltip(-1), text);
    AddWidget(button);
    tab->AddPageWidget(page, button);
    // The button joins the panel and the tab page before the model, which may show and position it
    // straight away.
    model->AddButton(button, state, PagePointer(page));
    UpdateSlider(page);
}

void CIntInfoPage::AddNewItem(int32_t page, const char *iconName, int32_t itemId, int32_t state,
                              const CWStr &text) {
    AddItem(page, iconName, itemId, state, text);
}

void CIntInfoPage::DropButton(CWidgetBouton *button, int32_t page) {
    // The tab page lets go of the button before it is closed.
    if (tab)
        tab->RemovePageWidget(page, button);
    button->Close();
}

void CIntInfoPage::RemoveItem(int32_t page, int32_t itemId) {
    CInfoPage *model = GetPage(page);
    // Looks in the row alone, so an item that is set aside gives the warning and stays. ClearItems
    // empties the hidden list itself for that reason.
    CInfoItem *node = model ? model->FindItem(itemId) : nullptr;
    if (!node) {
        ShowWarning("Tentative de destruction d'un bouton inexistant (id:%d;page:%d)", itemId, page);
        return;
    }
    // The pointer is saved because RemoveButton deletes the node that holds it.
    CWidgetBouton *button = node->button;
    model->RemoveButton(itemId);
    DropButton(button, page);
    UpdateSlider(page);
}

void CIntInfoPage::ClearItems(int32_t page) {
    for (int32_t p = 0; p < kPageCount; ++p) {
        // A negative page clears all three.
        if (page >= 0 && p != page)
            continue;
        CInfoPage *model = GetPage(p);
        if (!model)
            continue;
        // RemoveItem takes the head out each time, so the loop ends with an empty row and the
        // slider up to date.
        while (CNamedObject *node = model->row.GetHead())
            RemoveItem(p, node->id);
        while (auto *node = static_cast<CInfoItem *>(model->hidden.GetHead())) {
            CWidgetBouton *button = node->button;
            model->hidden.Remove(node);
            delete node;
            DropButton(button, p);
        }
    }
}

void CIntInfoPage::SetItemState(int32_t page, int32_t itemId, int32_t state) {
    CInfoPage *model = GetPage(page);
    // On the objects page the one state accepted is the fight object; other requests are dropped
    // without a warning.
    if (!model || (page == 0 && state != kItemFightObject))
        return;
    model->SetItemState(itemId, state);
    UpdateSlider(page);
}

void CIntInfoPage::SelectPage(int32_t page) {
    if (tab)
        tab->SetPage(page);
}

bool CIntInfoPage::TakeClickedItem(int32_t &page, int32_t &itemId) {
    // A click is handed out once. Without one, page and itemId are left untouched.
    if (!itemClicked)
        return false;
    itemClicked = 0;
    page = clickedPage;
    itemId = clickedId;
    return true;
}

bool CIntInfoPage::TakeMenuClick() {
    if (!menuClicked)
        return false;
    // The pointer leaves the menu button, so that it shows its normal picture on return.
    int32_t x = 0, y = 0;
    if (root)
        root->GetMousePos(x, y);
    // Reports a position 100 pixels up and to the left, stopping at 0: x 400 becomes 300 and x 60
    // becomes 0.
    OnMouseMove((x <= 100 ? 100 : x) - 100, (y <= 100 ? 100 : y) - 100, 0);
    menuClicked = 0;
    return true;
}

bool CIntInfoPage::TakeJournalClick() {
    const bool taken = journalClicked != 0;
    journalClicked = 0;
    return taken;
}

void CIntInfoPage::EnableMenuButton(bool on) {
    if ((menuEnabled != 0) == on)
        return;
    // OnNotify checks this flag as well, so a click that arrives while the button is off sets
    // nothing.
    menuEnabled = on ? 1 : 0;
    if (menuButton)
        menuButton->SetEnabled(on);
}

void CIntInfoPage::EnableJournalButton(bool on) {
    if ((journalEnabled != 0) == on)
        return;
    journalEnabled = on ? 1 : 0;
    if (journalButton)
        journalButton->SetEnabled(on);
}

void CIntInfoPage::FlashJournalButton() {
    if (!journalButton)
        return;
    journalButton->SetBitmap(0, SidePicture("basejm").Text());
    journalButton->SetAnimateOnHover(false);
    journalButton->SetAnimateAlways(true);
    // OnStep ends the flash kFlashSeconds after this moment, and a hover ends it sooner. A second
    // call while it flashes starts the time again.
    flashStart = GetClockSeconds();
    flashing = 1;
}

void CIntInfoPage::StopJournalFlash() {
    if (!journalButton)
        return;
    journalButton->SetAnimateOnHover(true);
    journalButton->SetAnimateAlways(false);
    journalButton->SetBitmap(0, SidePicture("basejn").Text());
    flashing = 0;
}

void CIntInfoPage::SlideIn() {
    Enable(true);
    SyncMouse();
    // A panel already in view or sliding in is enabled but not restarted. One that is sliding out
    // turns round, and OnStep keeps it from jumping.
    if (slideState == 1 || slideState == 3) {
        slideDuration = kSlideSeconds;
        slideState = 2;
        slideStart = GetClockSeconds();
        ClearHover();
    }
}

void CIntInfoPage::SlideOut() {
    // The panel stays enabled while it slides; OnStep disables it once it is out of view.
    if (slideState == 0 || slideState == 2) {
        slideDuration = kSlideSeconds;
        slideState = 3;
        slideStart = GetClockSeconds();
        SetMouseCursor(kDefaultPointer);
    }
}

void CIntInfoPage::SetCombatLook() {
    if (!inventoryLook)
        return;
    SetBackground(combatPicture.Text());
    if (tab)
        tab->ShowTabBar(false);
    CInfoPage *objects = GetPage(0);
    // Fight objects stay in the row and the others are set aside with a mark, which
    // SetInventoryLook uses to bring them back.
    objects->HideAllExcept(kItemFightObject);
    SelectPage(0);
    objects->SetPointer(kFightPointer);
    inventoryLook = 0;
    RedrawAll();
}

void CIntInfoPage::SetInventoryLook() {
    if (inventoryLook)
        return;
    SetBackground(inventoryPicture.Text());
    if (tab)
        tab->ShowTabBar(true);
    CInfoPage *objects = GetPage(0);
    objects->SetPointer(kObjectPointer);
    // Brings back just the marked buttons, each in its order of arrival.
    objects->RestoreMarked();
    inventoryLook = 1;
    RedrawAll();
}

void CIntInfoPage::Suspend() {
    // Remembers whether the panel was active, so that Resume does not enable one that was already
    // off. Each call overwrites the last answer, so pair it with one Resume.
    wasActive = IsActive() ? 1 : 0;
    if (wasActive)
        Enable(false);
}

void CIntInfoPage::Resume() {
    if (wasActive)
        Enable(true);
}

void CIntInfoPage::IgnoreClicks(bool on) {
    clicksIgnored = on ? 1 : 0;
    for (CWidgetBouton *button : {journalButton, menuButton})
        if (button)
            button->silent = on;
    for (CNamedObject *node = pages.GetHead(); node; node = node->next) {
        const auto *page = static_cast<const CInfoPage *>(node);
        // Covers the buttons set aside too, as they may return while clicks are still ignored.
        for (const CObjList *items : {&page->row, &page->hidden})
            for (CNamedObject *item = items->GetHead(); item; item = item->next)
                static_cast<CInfoItem *>(item)->button->silent = on;
    }
}

void CIntInfoPage::ChangePage(int32_t from, int32_t to) {
    // The old page is hidden before the new one is shown, so from and to may be equal: OnStep uses
    // that to lay the current page out again.
    if (CInfoPage *model = GetPage(from)) {
        model->SetShown(false);
        sliders[from]->Hide();
    }
    if (CInfoPage *model = GetPage(to)) {
        model->SetShown(true);
        sliders[to]->Show();
    }
}

bool CIntInfoPage::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t senderId = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        // For a hover, a is the rollover id given to SetRollover, and b is 1 on entering and 0 on
        // leaving.
        if (b == 1) {
            if (a >= 100) {
                SetMouseCursor(a);
            } else if (a == kMenuRollover && menuButton) {
                menuButton->SetBitmap(0, SidePicture("menum").Text());
                SetMouseCursor(kArrowPointer);
            } else if (a == kJournalRollover && journalButton) {
                // The flash stops first, because StopJournalFlash sets the normal picture and
                // would otherwise overwrite the hover picture set next.
                if (flashing)
                    StopJournalFlash();
                journalButton->SetBitmap(0, SidePicture("basejl").Text());
                SetMouseCursor(kArrowPointer);
            }
        } else if (b == 0) {
            if (a == kMenuRollover && menuButton)
                menuButton->SetBitmap(0, SidePicture("menun").Text());
            else if (a == kJournalRollover && journalButton)
                journalButton->SetBitmap(0, SidePicture("basejn").Text());
            SetMouseCursor(kDefaultPointer);
        }
        return true;
    }
    if (type == kNotifyClick) {
        // The click is swallowed here, before a flag can be set for the Take methods to report.
        if (clicksIgnored)
            return true;
        if (senderId == kMenuButtonId) {
            if (menuEnabled)
                menuClicked = 1;
        } else if (senderId == kJournalButtonId) {
            if (journalEnabled)
                journalClicked = 1;
        } else if (itemsAnswerClicks && tab) {
            CInfoPage *current = GetPage(tab->GetPage());
            // The sender counts as an item only if it is in the row of the current page.
            if (current && current->FindItem(senderId)) {
                itemClicked = 1;
                clickedId = senderId;
                clickedPage = tab->GetPage();
                // Picking an item in the combat look returns the panel to the inventory look and
                // has the same side's "jeu" interface, if that task is found, hide everything.
                if (!inventoryLook) {
                    SetInventoryLook();
                    if (auto *bar =
                            dynamic_cast<CIntJeu *>(FindTask(HudTemplateName(paladin != 0, "jeu").Text())))
                        bar->HideAll(1);
                }
            }
        }
        return true;
    }
    if (type == kNotifySlider) {
        for (int32_t page = 0; page < kPageCount; ++page)
            if (senderId == kFirstSliderId + 100 * page) {
                // For a slider, a is the new position, counted from 1 as ScrollTo expects.
                GetPage(page)->ScrollTo(a);
                UpdateArrows(page);
            }
        return true;
    }
    if (type == kNotifyTabRequest && sender == tab) {
        ChangePage(a, b);
        // The tab request is the one event answered with false; the others handled here return
        // true.
        return false;
    }
    return true;
}

int CIntInfoPage::OnStep() {
    const double now = GetClockSeconds();
    if (flashing && now - flashStart > kFlashSeconds)
        StopJournalFlash();
    const int32_t h = GetHeight();
    const double t = now - slideStart;
    const int32_t y = offsetY;
    int32_t moved = y;
    if (slideState == 2) {
        // The offset falls from the full height to 0 over the duration. Taking the smaller of that
        // and the present offset avoids a jump after a reversal: with a height of 100 and an
        // offset of 40, the panel waits until 60% of the time has passed, then moves on.
        moved = std::min(static_cast<int32_t>(h - h * (t / slideDuration)), y);
        if (moved <= 0) {
            moved = 0;
            HideTooltip();
            slideState = 0;
        }
    } else if (slideState == 3) {
        // The same in reverse: the offset grows from 0 to the height, and the larger value wins,
        // so a panel turned round halfway never moves back up.
        moved = std::max(static_cast<int32_t>(h - h * ((slideDuration - t) / slideDuration)), y);
        if (moved >= h) {
            slideState = 1;
            HideTooltip();
            if (IsActive())
                Enable(false);
            moved = h;
        }
    }
    if (moved != y) {
        SetScreenOffset(0, moved);
        // Hiding and showing the current page runs Layout again, so the buttons are placed anew
        // after the panel has moved.
        if (tab)
            ChangePage(tab->GetPage(), tab->GetPage());
    }
    return 1;
}
