#pragma once
// CIntJeu, the in-game HUD: a bar read from a template ("p6jeu", "c8jeu", ...; the task takes the
// template's name), anchored to the bottom edge, that slides up into view and back down. Its
// portrait button shows, by mode, the current item's icon, the portrait of the character faced
// (click to talk or to continue) or, in a fight, gives way to the fight buttons and then to the
// opponent's portrait. It owns the info pages (CIntInfoPage) and the info bar (CInfoBar); the game
// task reaches both through it. Clicks are not acted on here: they set one-shot flags the game
// task takes once per frame, or the adventure engine's action flags. Main thread only.
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>

class CAEngine;
class CInfoBar;
class CIntInfoPage;
class CWidgetBouton;

class CIntJeu : public CWidgetInterface {
public:
    // Seconds the bar and the info pages take to slide in or out.
    static constexpr double kSlideSeconds = 0.2;

    // Modes of the bar.
    enum : int32_t {
        kModeItem = 1,       // the current item's icon
        kModeTarget = 2,     // the character faced, portrait loaded again
        kModeTargetKept = 3, // the character faced, portrait kept
        kModeFight = 4,      // the fight continue and attack buttons
        kModeOpponent = 5,   // the opponent's portrait, during an attack
    };
    // Slide state of the bar and of the info pages.
    enum BarState : int32_t { kBarShown = 0, kBarHidden = 1, kBarSlidingIn = 2, kBarSlidingOut = 3 };
    enum : int32_t { kPortraitButtonId = 10010, kFightContinueButtonId = 10011, kAttackButtonId = 10012 };
    // Interface texts of the tooltips and pointer shapes of the rollovers.
    enum : int32_t { kTalkText = 4, kContinueText = 5, kAttackText = 6 };
    enum : int32_t {
        kTalkPointer = 102,
        kDefaultPointer = 103,
        kContinuePointer = 105,
        kAttackPointer = 107
    };

    // The engine is not owned (it may be null).
    CIntJeu(const char *templateName, CAEngine *engine, bool paladin);
    ~CIntJeu() override;

    void OnCreate() override;
    int OnStep() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // Each folder gets the resolution folder appended.
    void SetPortraitFolders(const char *folder, const char *second);
    void SetIconFolders(const char *folder, const char *second);
    // The region's name and icon; the same icon again changes nothing.
    void SetItem(const char *name, const char *iconName);
    // Applies the mode when it differs or `force` is set; 0 does nothing.
    void SetMode(int32_t mode, bool force);
    void ShowBar(int32_t mode);
    // Slides the bar out; a mode other than 0 is applied once it is hidden.
    void HideBar(int32_t mode);
    // HideBar (mode), then HideInfoPage.
    void HideAll(int32_t mode);
    // Stores the character faced; its portrait is loaded by the next mode 2 or 5.
    void SetTarget(const char *name, const char *typeName);
    void SetDialogueMode();
    void SetContinueMode();
    void SetFightMode(bool on);
    void SetPortrait(const char *picture, const char *folder, const char *second);
    void SetItemIcon(const char *picture, const char *folder, const char *second);

    // Each answers true once per click.
    bool TakeAttackClick();
    bool TakeClickedItem(int32_t &page, int32_t &itemId);
    bool TakeMenuClick();
    bool TakeJournalClick();

    // Page 0 objects, 1 clues, 2 destinations.
    void ShowPage(int32_t page, bool show);
    void ShowInfoPage();
    void HideInfoPage();
    // In item mode only: the bar and the info pages slide out together when shown, in when not.
    void ToggleInfoPage();
    bool IsInfoPageShown() const;
    bool IsInfoPageMoving() const;
    void AddItem(int32_t page, const char *iconName, int32_t itemId, int32_t state, const CWStr &text);
    // The same, announced first on the info bar.
    void AddNewItem(int32_t page, const char *iconName, int32_t itemId, int32_t state, const CWStr &text);
    void AnnounceItem(int32_t page, const char *iconName);
    void RemoveItem(int32_t page, int32_t itemId);
    void SetItemState(int32_t page, int32_t itemId, int32_t state);
    // One page, or the three when negative.
    void ClearItems(int32_t page);
    void EnableMenuButton(bool on);
    void EnableJournalButton(bool on);
    void FlashJournalButton();

    // The look of the bar and the info pages with the pointer away and no button held: no button
    // lit by the pointer, none shown pressed (a held one lets go without clicking).
    void ShowAtRest();

    // While another screen runs: the bar and the info pages stop and come back as they were.
    void Suspend();
    void Resume();
    // While the game is paused the bar and its pages stay on screen, slide and show their pages,
    // but a click on them records nothing (the game would act on it when it resumes) and sounds no
    // click.
    void IgnoreClicks(bool on);

    BarState GetBarState() const { return static_cast<BarState>(slideState); }
    bool IsActive() const { return hidden == 0; }
    int32_t GetScreenOffsetY() const { return offsetY; }
    CIntInfoPage *GetInfoPage() const { return infoPage; }
    CInfoBar *GetInfoBar() const { return infoBar; }

    CWidgetBouton *portraitButton = nullptr;
    CWidgetBouton *fightContinueButton = nullptr;
    CWidgetBouton *attackButton = nullptr;
    CStr targetName;
    CStr targetTypeName;
    CStr portraitFolders[2];
    CStr itemName;
    CStr itemIcon;
    CStr iconFolders[2];
    int32_t slideState = kBarHidden;
    int32_t homeX = 0;
    int32_t shownY = 0;
    double slideStart = 0.0;
    double slideDuration = kSlideSeconds;
    int32_t mode = kModeItem;
    CAEngine *engine; // not owned
    uint8_t continueFlag = 0;
    uint8_t fightMode = 0;
    uint8_t attackClicked = 0;
    uint8_t clicksIgnored = 0;
    uint8_t paladin;
    CStr viewportPicture;
    CStr fightPicture;
    CIntInfoPage *infoPage = nullptr; // owned
    CInfoBar *infoBar = nullptr;      // owned
    uint8_t wasActive = 1;

private:
    void ClearTooltip(CWidgetBouton *button);
    void ApplyTalkLook();
    CStr WithResolution(const char *folder) const;
};
