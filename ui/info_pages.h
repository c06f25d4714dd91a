#pragma once
// The info pages: the panel of the HUD that slides up from the bottom edge with three tabbed pages
// of item buttons (0 objects, 1 clues, 2 destinations), a scroll slider per page, a journal button
// and a menu button. CInfoPage is one page's model: its row of item buttons (newest first), the
// buttons taken out of it, and the five in view. CIntInfoPage is the panel, owned and driven by the
// bar (CIntJeu); it records clicks on items, on the journal and on the menu for the game task to
// take once. In its combat look only the objects usable in a fight stay on the objects page. Main
// thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>

class CWidgetBouton;
class CWidgetSlider;
class CWidgetTab;

// Item states: 1 shown and disabled, 6 hidden, anything else shown and enabled; on the objects
// page 5 marks an object that stays in the combat look, and objects come in as 3.
enum : int32_t { kItemDisabled = 1, kItemObject = 3, kItemFightObject = 5, kItemHidden = 6 };

// One item button of a page; its name is "Bouton", its id the button's (the item's) id, its key
// the order in which it arrived on the page, and its flag byte the mark of the combat look.
class CInfoItem : public CNamedObject {
public:
    CInfoItem(CWidgetBouton *itemButton, int32_t arrival);
    bool IsMarked() const { return flags != 0; }
    void SetMarked(bool on) { flags = on ? 1 : 0; }

    int32_t state = 0;
    CWidgetBouton *button; // not owned: it belongs to the panel's root widget
    // Its place in the row, from the head, when it was last put into the row.
    int32_t position = 0;
};

// A page; its name is "Page", its id the page number.
class CInfoPage : public CNamedObject {
public:
    CInfoPage(int32_t page, int32_t buttonStep, int32_t buttonWindow, int32_t firstX, int32_t firstY);

    // On: lays the window out afresh; off: hides the buttons in view.
    void SetShown(bool on);
    // Shows the window's buttons from the first in view, placed relative to the panel's root.
    void Layout();
    CInfoItem *FindItem(int32_t itemId) const;
    CInfoItem *FindHiddenItem(int32_t itemId) const;
    // The button comes first in the row and opens the view.
    void AddButton(CWidgetBouton *button, int32_t state, int32_t pointer);
    // Takes the node out of the row (the button is the caller's); a missing id warns.
    void RemoveButton(int32_t itemId);
    // State 6 takes the button out of the row, any other brings it back to its place in the
    // order of arrival; the button is enabled unless the state is 1. A missing id warns.
    void SetItemState(int32_t itemId, int32_t state);
    // Position from 1: the first button in view becomes the row's button at that position.
    void ScrollTo(int32_t scrollPosition);
    // Marks and takes out every button whose state differs; RestoreMarked brings them back.
    void HideAllExcept(int32_t state);
    void RestoreMarked();
    // From 0; a missing id warns and gives -1.
    int32_t IndexOf(int32_t itemId);
    // The rollover pointer of every button, in the row and out of it; -1 changes nothing.
    void SetPointer(int32_t pointer);
    bool IsAtStart() const;
    bool IsAtEnd() const;
    int32_t GetPage() const { return id; }

    uint8_t shown = 0;
    CObjList row;
    CObjList hidden;
    int32_t step;
    int32_t first = -1;
    int32_t window;
    int32_t x0, y0;

private:
    void HideButton(CInfoItem *node);
    void UnhideButton(CInfoItem *node);
    void HideInView();
    int32_t nextArrival = 0;
};

class CIntInfoPage : public CWidgetInterface {
public:
    static constexpr int32_t kPageCount = 3;
    static constexpr double kSlideSeconds = 0.2;
    static constexpr double kFlashSeconds = 10.0;
    // Widget ids of the panel's templates.
    enum : int32_t {
        kJournalButtonId = 10001,
        kMenuButtonId = 10002,
        kTabId = 10009,
        kFirstArrowId = 10100,  // 10100, 10101 objects; 10200, 10201 clues; 10300, 10301 destinations
        kFirstSliderId = 10102, // 10102, 10202, 10302
    };
    // Pointer shapes of the "Mouse" task given to the item buttons, by page, and in the combat look.
    enum : int32_t {
        kObjectPointer = 108,
        kCluePointer = 102,
        kDestinationPointer = 109,
        kFightPointer = 107
    };

    CIntInfoPage(const char *templateName, bool paladin);
    ~CIntInfoPage() override;

    void OnCreate() override;
    int OnStep() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    void AddItem(int32_t page, const char *iconName, int32_t itemId, int32_t state, const CWStr &text);
    void AddNewItem(int32_t page, const char *iconName, int32_t itemId, int32_t state, const CWStr &text);
    void RemoveItem(int32_t page, int32_t itemId);
    // One page, or the three when negative.
    void ClearItems(int32_t page);
    // The objects page takes state 5 only.
    void SetItemState(int32_t page, int32_t itemId, int32_t state);
    void SelectPage(int32_t page);
    bool TakeClickedItem(int32_t &page, int32_t &itemId);
    bool TakeMenuClick();
    bool TakeJournalClick();
    void EnableMenuButton(bool on);
    void EnableJournalButton(bool on);
    void FlashJournalButton();
    void StopJournalFlash();
    void SlideIn();
    void SlideOut();
    void SetCombatLook();
    void SetInventoryLook();
    void Suspend();
    void Resume();
    // Set with the bar's (CIntJeu::IgnoreClicks): no click on the journal, the menu or an item is
    // recorded, nor heard.
    void IgnoreClicks(bool on);

    CInfoPage *GetPage(int32_t page) const;
    CWidgetSlider *GetSlider(int32_t page) const;
    int32_t GetSlideState() const { return slideState; }
    int32_t GetScreenOffsetY() const { return offsetY; }
    bool IsActive() const { return hidden == 0; }

    CWidgetTab *tab = nullptr;
    uint8_t itemsAnswerClicks = 0;
    uint8_t clicksIgnored = 0; // IgnoreClicks
    int32_t clickedId = -1;
    int32_t clickedPage = -1;
    uint8_t itemClicked = 0;
    CObjList pages;
    CWidgetObjet *arrowButtons[6] = {};
    CWidgetSlider *sliders[kPageCount] = {};
    CWidgetBouton *journalButton = nullptr;
    CWidgetBouton *menuButton = nullptr;
    int32_t homeX = 0;
    int32_t shownY = 0;
    double slideStart = 0.0;
    double slideDuration = kSlideSeconds;
    int32_t slideState = 1;
    uint8_t inventoryLook = 1;
    uint8_t paladin;
    CStr inventoryPicture;
    CStr combatPicture;
    uint8_t menuEnabled = 1;
    uint8_t menuClicked = 0;
    uint8_t journalEnabled = 1;
    uint8_t journalClicked = 0;
    uint8_t wasActive = 0;
    double flashStart = 0.0;
    uint8_t flashing = 0;

private:
    void UpdateSlider(int32_t page);
    void UpdateArrows(int32_t page);
    // The tab's page change, done here: the old page and its slider go, the new ones come.
    void ChangePage(int32_t from, int32_t to);
    // The button leaves the tab and the tree (deleted once the tree is next updated).
    void DropButton(CWidgetBouton *button, int32_t page);
    CStr SidePicture(const char *suffix) const;
};

// The bar's template name for the side at the interface width ("p6jeu" ... "c8jeu"); the same
// name with "je2" for the info pages. Another width is the fatal error "Résolution inconnue !".
CStr HudTemplateName(bool paladin, const char *suffix);
