#pragma once
// The in-game HUD as state: the three pages of items (objects, clues, destinations) with their
// states, the bar and its info page with their slide, the mode of the bar, the target portrait,
// the menu and journal buttons, fight mode, and the clicks the player gave, each taken once by the
// game task. The widgets, templates and sprites that show it belong to the interface screens;
// they feed the clicks in through the Click operations. Main thread only.
#include "framework/str.h"
#include "framework/task.h"

#include <cstdint>
#include <vector>

class CAEngine;

class CIntJeu : public CTask {
public:
    static constexpr int32_t kPageCount = 3;
    // Seconds the bar and its info page take to slide in or out.
    static constexpr double kSlideSeconds = 0.2;

    // Modes of the bar.
    enum : int32_t {
        kModeItems = 1,    // the pages of items
        kModeTarget = 2,   // the target's portrait
        kModeDialogue = 3, // the dialogue choices
        kModeContinue = 4, // a single "continue" button
        kModeFight = 5,    // the attack button
    };
    // Slide state of the bar and its info page.
    enum BarState : int32_t { kBarShown = 0, kBarSlidingIn = 1, kBarHidden = 2, kBarSlidingOut = 3 };

    struct Item {
        CStr icon;
        int32_t id = 0;
        int32_t state = 0;
        CWStr text;
    };

    // The template names the screen layout ("c8jeu", ...); the engine is not owned.
    CIntJeu(const char *templateName, CAEngine *engine, bool paladin);

    bool Init() override { return true; }
    int Run() override;
    bool Draw() override { return true; }

    void SetPortraitFolders(const char *folder, const char *second);
    void SetIconFolders(const char *folder, const char *second);
    // The region shown on the bar and its icon.
    void SetItem(const char *regionName, const char *iconName);

    // Adds the item at the end of the page, or updates the one with that id. A page outside 0-2
    // is ignored.
    void AddItem(int32_t page, const char *iconName, int32_t id, int32_t state, const CWStr &text);
    // The same, and the item is announced (the page it went to is remembered for the screen).
    void AddNewItem(int32_t page, const char *iconName, int32_t id, int32_t state, const CWStr &text);
    bool RemoveItem(int32_t page, int32_t id);
    bool SetItemState(int32_t page, int32_t id, int32_t state);
    // One page, or every page with -1.
    void ClearItems(int32_t page);
    const std::vector<Item> &GetItems(int32_t page) const;
    const Item *FindItem(int32_t page, int32_t id) const;

    void ShowPage(int32_t page, bool slideIn);
    // The mode changes only when it differs or `force` is set.
    void SetMode(int32_t mode, bool force);
    void SetTarget(const char *name, const char *typeName);
    // Slides the bar in with that mode.
    void ShowBar(int32_t mode);
    void SetDialogueMode();
    void SetContinueMode();
    // Slides the bar and the info page out; with `applyMode` the bar comes back in item mode.
    void HideAll(bool applyMode);
    void EnableMenuButton(bool on);
    void EnableJournalButton(bool on);
    // Off: no runs, no drawing, one more input block. On: the reverse.
    void Suspend();
    void Resume();
    void FlashJournalButton();
    void SetFightMode(bool on);

    bool IsInfoPageShown() const;
    bool IsInfoPageSliding() const;
    // In item mode slides the bar and the info page out when shown, in when hidden.
    void ToggleInfoPage();
    void SlideInfoPageOut();
    void SlideInfoPageIn();
    BarState GetBarState() const;

    // Each click is taken once.
    bool TakeMenuClick();
    bool TakeJournalClick();
    bool TakeAttackClick();
    bool TakeClickedItem(int32_t &page, int32_t &id);

    // The player's clicks; a disabled button takes none.
    void ClickMenu();
    void ClickJournal();
    void ClickAttack();
    void ClickItem(int32_t page, int32_t id);

    CStr templateName;
    CAEngine *engine; // not owned
    bool paladin;
    CStr portraitFolder;
    CStr iconFolder;
    CStr regionName;
    CStr regionIcon;
    int32_t currentPage = 0;
    int32_t mode = kModeItems;
    uint8_t fightMode = 0;
    CStr targetName;
    CStr targetTypeName;
    uint8_t menuEnabled = 1;
    uint8_t journalEnabled = 1;
    uint8_t journalFlashing = 0;
    uint8_t suspended = 0;
    int32_t announcedPage = -1; // the page of the last announced item

private:
    // The slide as of now: a slide that has run its time is over.
    void Settle() const;
    void StartSlide(BarState state);
    Item *Find(int32_t page, int32_t id);

    std::vector<Item> pages[kPageCount];
    mutable BarState barState = kBarHidden;
    double slideStart = 0.0;
    uint8_t menuClick = 0;
    uint8_t journalClick = 0;
    uint8_t attackClick = 0;
    uint8_t itemClicked = 0;
    int32_t clickedPage = -1;
    int32_t clickedId = -1;
};
