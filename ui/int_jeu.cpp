/*
 * Runs the HUD bar on two independent states: a mode that picks its picture, buttons and tooltips,
 * and a slide state that says how far it is pushed below its resting place. OnCreate binds the
 * template's buttons and builds the info pages and the info bar; until then SetMode has no effect.
 * SetMode applies a look at once, while ShowBar and HideBar combine it with a slide that OnStep
 * advances from the clock. Clicks reach OnNotify, which raises an engine action flag or
 * attackClicked. Item, journal and menu requests are forwarded to the info pages, with a check
 * that they exist.
 */
#include "ui/int_jeu.h"

#include "adventure/aengine.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/task_registry.h"
#include "ui/button.h"
#include "ui/info_bar.h"
#include "ui/info_pages.h"
#include "ui/interfaces.h"

#include <algorithm>
#include <cstring>

namespace {

// The HUD's tooltips: the frame and the plain (darkening) style, no font flags, shadow or outline.
CTooltipValues BarTooltip() {
    CTooltipValues values;
    // No interface text yet: the buttons get only the style here, and the modes set the text later
    // through SetTooltipText.
    values.textId = -1;
    std::fill(std::begin(values.fontFlags), std::end(values.fontFlags), uint8_t{0});
    values.frame = 1;
    values.dark = 1;
    return values;
}

} // namespace

CIntJeu::CIntJeu(const char *name, CAEngine *adventureEngine, bool paladinSide)
    : CWidgetInterface(name, -1), engine(adventureEngine), paladin(paladinSide ? 1 : 0) {}

CIntJeu::~CIntJeu() {
    if (infoPage) {
        infoPage->Close();
        delete infoPage;
        infoPage = nullptr;
    }
    if (infoBar) {
        // OnCreate handed this pointer to RunTask, so the bar must leave the task registry before
        // it is freed.
        RemoveTask(infoBar);
        delete infoBar;
        infoBar = nullptr;
    }
}

// The resolution folder is appended as plain text, so the given folder must end with its own
// backslash: "icons\" gives "icons\800X600\" at a width of 800 and also at 1024, which shares
// those pictures. A width other than 640, 800 or 1024 is an error.
CStr CIntJeu::WithResolution(const char *folder) const {
    // No folder stays none: the default places are searched then.
    if (!folder || !*folder)
        return CStr();
    CStr path(folder);
    if (Interfaces.resolution == 640)
        path.AppendText("640X480\\");
    else if (Interfaces.resolution == 800 || Interfaces.resolution == 1024)
        path.AppendText("800X600\\");
    else
        ThrowError("R\xE9solution inconnue !");
    return path;
}

void CIntJeu::SetPortraitFolders(const char *folder, const char *second) {
    portraitFolders[0] = WithResolution(folder);
    portraitFolders[1] = WithResolution(second);
}

void CIntJeu::SetIconFolders(const char *folder, const char *second) {
    iconFolders[0] = WithResolution(folder);
    iconFolders[1] = WithResolution(second);
}

void CIntJeu::ClearTooltip(CWidgetBouton *button) {
    if (button)
        button->SetTooltipText(-1, CWStr());
}

void CIntJeu::OnCreate() {
    portraitButton = Expect<CWidgetBouton>(kPortraitButtonId);
    fightContinueButton = Expect<CWidgetBouton>(kFightContinueButtonId);
    attackButton = Expect<CWidgetBouton>(kAttackButtonId);

    homeX = GetRect().left;
    // The resting place has the bar's lower edge on the bottom of the screen: with a height of 600
    // and a bar of 100, shownY is 500. The offset is counted down from there, so 0 is fully in
    // view and the bar's own height, set below, is fully out.
    shownY = Interfaces.height - GetHeight();
    MoveTo(homeX, shownY, false);
    SetScreenOffset(0, GetHeight());
    slideState = kBarHidden;

    fightContinueButton->SetEnabled(false);
    attackButton->SetEnabled(false);
    portraitButton->tooltipWhenDisabled = 1;
    fightContinueButton->SetRollover(false, kContinuePointer);
    attackButton->SetRollover(false, kAttackPointer);

    viewportPicture = paladin ? "Pviewpor" : "Cviewpor";
    fightPicture = paladin ? "Pfightfd" : "Cfightfd";

    for (CWidgetBouton *button : {portraitButton, attackButton, fightContinueButton})
        button->SetTooltip(BarTooltip(), CWStr());
    portraitButton->SetEnabled(false);
    ClearTooltip(portraitButton);

    infoPage = new CIntInfoPage(HudTemplateName(paladin != 0, "je2").Text(), paladin != 0);
    infoPage->RunModeless();
    // The pages start disabled and out of view, like the bar.
    infoPage->Enable(false);
    infoPage->itemsAnswerClicks = 1;
    // IgnoreClicks may have been called before the pages existed, so the stored flag is passed on
    // now.
    infoPage->IgnoreClicks(clicksIgnored != 0);

    infoBar = new CInfoBar();
    // Rows keep expiring and arrows moving while menus and databases run.
    infoBar->background = 1;
    RunTask(infoBar, true, false, true);
}

// An empty picture name leaves the current portrait in place. When the first folder is empty the
// second is dropped too, even if it is set, and both go down as null.
void CIntJeu::SetPortrait(const char *picture, const char *folder, const char *second) {
    if (!picture || !*picture || !portraitButton)
        return;
    const bool searched = folder && *folder;
    portraitButton->SetIcon(2, picture, searched ? folder : nullptr, searched ? second : nullptr);
    portraitButton->SetIcon(0, picture, searched ? folder : nullptr, searched ? second : nullptr);
}

void CIntJeu::SetItemIcon(const char *picture, const char *folder, const char *second) {
    SetPortrait(picture, folder, second);
}

void CIntJeu::SetItem(const char *name, const char *iconName) {
    const char *icon = iconName ? iconName : "";
    // Only the icon is compared, so the same icon with another name returns here and the old name
    // stays.
    if (std::strcmp(itemIcon.Text(), icon) == 0)
        return;
    itemName = name ? name : "";
    itemIcon = icon;
    // In another mode the portrait button is showing something else; the icon is only stored, and
    // the next kModeItem loads it.
    if (mode == kModeItem && *icon) {
        SetItemIcon(icon, iconFolders[0].Text(), iconFolders[1].Text());
        ClearTooltip(portraitButton);
    }
}

void CIntJeu::ApplyTalkLook() {
    if (!portraitButton)
        return;
    portraitButton->SetTooltipText(continueFlag ? kContinueText : kTalkText, CWStr());
    portraitButton->SetRollover(true, continueFlag ? kContinuePointer : kTalkPointer);
}

// The look is built from the stored names and folders, so those must be set before the mode that
// uses them. Asking for the current mode again does nothing without `force`: after SetTarget, for
// instance, a bar already in kModeTarget keeps the old portrait.
void CIntJeu::SetMode(int32_t newMode, bool force) {
    if (newMode == 0 || (!force && newMode == mode))
        return;
    // A mode asked for before OnCreate has found the buttons is dropped, not remembered.
    if (newMode < kModeItem || newMode > kModeOpponent || !portraitButton)
        return;
    switch (newMode) {
    case kModeItem:
        if (!itemIcon.IsEmpty())
            SetItemIcon(itemIcon.Text(), iconFolders[0].Text(), iconFolders[1].Text());
        portraitButton->Show();
        fightContinueButton->SetEnabled(false);
        attackButton->SetEnabled(false);
        ClearTooltip(fightContinueButton);
        ClearTooltip(attackButton);
        portraitButton->SetEnabled(false);
        ClearTooltip(portraitButton);
        SetBackground(viewportPicture.Text());
        break;
    case kModeTarget:
    case kModeTargetKept: {
        // Without a character faced there is no portrait to load (a sprite named "bu" would be
        // missing, which is fatal).
        if (newMode == kModeTarget && !targetTypeName.IsEmpty()) {
            CStr picture = targetTypeName;
            picture.AppendText("bu");
            SetPortrait(picture.Text(), portraitFolders[0].Text(), portraitFolders[1].Text());
        }
        SetBackground(viewportPicture.Text());
        portraitButton->SetEnabled(true);
        portraitButton->Show();
        fightContinueButton->SetEnabled(false);
        attackButton->SetEnabled(false);
        ApplyTalkLook();
        ClearTooltip(fightContinueButton);
        ClearTooltip(attackButton);
        break;
    }
    case kModeFight:
        portraitButton->SetEnabled(false);
        // This is the one mode that hides the portrait button, which is why each of the others
        // calls Show on it.
        portraitButton->Hide();
        fightContinueButton->SetEnabled(true);
        attackButton->SetEnabled(true);
        ClearTooltip(portraitButton);
        attackButton->SetTooltipText(kAttackText, CWStr());
        fightContinueButton->SetTooltipText(kContinueText, CWStr());
        SetBackground(fightPicture.Text());
        fightContinueButton->SetRollover(true, -1);
        attackButton->SetRollover(true, -1);
        break;
    case kModeOpponent: {
        SetBackground(viewportPicture.Text());
        if (!targetTypeName.IsEmpty()) {
            CStr picture = targetTypeName;
            // The opponent's picture is the type name with "co", where kModeTarget uses "bu": a
            // type "abc" loads "abcco" here and "abcbu" there.
            picture.AppendText("co");
            SetPortrait(picture.Text(), portraitFolders[0].Text(), portraitFolders[1].Text());
        }
        for (CWidgetBouton *button : {portraitButton, fightContinueButton, attackButton}) {
            button->SetRollover(false, -1);
            ClearTooltip(button);
        }
        portraitButton->Show();
        for (CWidgetBouton *button : {portraitButton, fightContinueButton, attackButton})
            button->SetEnabled(false);
        if (infoPage) {
            // An attack also brings the pages up in their combat look, even if they were out of
            // view.
            infoPage->SetCombatLook();
            ShowInfoPage();
        }
        break;
    }
    default:
        break;
    }
    RedrawAll();
    mode = newMode;
}

// A bar in view or on its way in only changes mode, so repeated calls do not restart the slide.
void CIntJeu::ShowBar(int32_t newMode) {
    if (slideState == kBarShown || slideState == kBarSlidingIn) {
        SetMode(newMode, false);
        return;
    }
    slideState = kBarSlidingIn;
    if (!IsActive())
        Enable(true);
    slideDuration = kSlideSeconds;
    SetMode(newMode, false);
    // The start time is taken after SetMode, so time spent loading pictures there does not eat
    // into the slide.
    slideStart = GetClockSeconds();
    ClearHover();
}

void CIntJeu::HideBar(int32_t newMode) {
    if (slideState == kBarHidden || slideState == kBarSlidingOut) {
        SetMode(newMode, false);
        return;
    }
    slideDuration = kSlideSeconds;
    slideState = kBarSlidingOut;
    // The mode is only recorded, so the old look stays on the bar while it leaves; OnStep applies
    // it at the end. With 0 the current mode stands. A bar already hidden or leaving takes the new
    // mode at once, above.
    if (newMode != 0)
        mode = newMode;
    slideStart = GetClockSeconds();
    ClearHover();
}

void CIntJeu::HideAll(int32_t newMode) {
    HideBar(newMode);
    HideInfoPage();
}

// The offset is worked out from the time elapsed, not step by step, so the slide lasts the same at
// any frame rate. With a height of 100 and 0.2 seconds, sliding in gives 75 after 0.05 seconds and
// 50 after 0.1.
int CIntJeu::OnStep() {
    const int32_t h = GetHeight();
    const double t = GetClockSeconds() - slideStart;
    const int32_t y = offsetY;
    int32_t moved = y;
    if (slideState == kBarSlidingIn) {
        // Never back down: a bar turned round from sliding out waits for the slide in to reach it.
        // The slide's fraction first, so that halfway is exactly half the height.
        moved = std::min(static_cast<int32_t>(h - h * (t / slideDuration)), y);
        if (moved <= 0) {
            moved = 0;
            slideState = kBarShown;
        }
    } else if (slideState == kBarSlidingOut) {
        // The mirror of the slide in, never moving back up: a bar turned round at offset 60 of 100
        // stays there until the new slide reaches 60, after 0.12 seconds.
        moved = std::max(static_cast<int32_t>(h - h * ((slideDuration - t) / slideDuration)), y);
        if (moved >= h) {
            // The mode HideBar kept for the end of the slide.
            SetMode(mode, true);
            slideState = kBarHidden;
            if (IsActive())
                Enable(false);
            moved = h;
        }
    } else {
        return 1;
    }
    if (moved != y)
        SetScreenOffset(0, moved);
    return 1;
}

bool CIntJeu::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    // Hover is handled before the clicksIgnored test, so the pointer still changes shape while
    // clicks are ignored. Shapes below 100, -1 included, leave the cursor as it is.
    if (type == kNotifyHover) {
        if (b == 0)
            SetMouseCursor(kDefaultPointer);
        else if (b == 1 && a >= 100)
            SetMouseCursor(a);
        return true;
    }
    if (type != kNotifyClick || !sender || clicksIgnored)
        return true;
    if (sender == portraitButton) {
        if ((mode == kModeTarget || mode == kModeTargetKept) && engine) {
            if (continueFlag)
                engine->Action2 = true;
            else
                engine->Action1 = true;
        }
    } else if (sender == fightContinueButton) {
        if (mode == kModeFight && engine)
            engine->Action2 = true;
    } else if (sender == attackButton) {
        if (mode == kModeFight && fightMode) {
            attackClicked = 1;
            // Leaving kModeFight also means a second click cannot be recorded for the same attack.
            SetMode(kModeOpponent, false);
        }
    }
    return true;
}

void CIntJeu::SetTarget(const char *name, const char *typeName) {
    targetName = name ? name : "";
    targetTypeName = typeName ? typeName : "";
}

void CIntJeu::SetContinueMode() {
    continueFlag = 1;
    ApplyTalkLook();
}

void CIntJeu::SetDialogueMode() {
    continueFlag = 0;
    ApplyTalkLook();
}

// Leaving a fight goes back to the character faced: with continueFlag set the loaded picture is
// kept, otherwise mode 2 loads the "bu" portrait again. During kModeOpponent the look is left
// alone, so the opponent stays until another mode is asked for.
void CIntJeu::SetFightMode(bool on) {
    if ((fightMode != 0) == on)
        return;
    fightMode = on ? 1 : 0;
    if (on)
        SetMode(kModeFight, false);
    else if (mode != kModeOpponent)
        SetMode(continueFlag ? kModeTargetKept : kModeTarget, false);
}

// Reading the flag clears it, so one click gives a single true and a second caller in the same
// frame gets false.
bool CIntJeu::TakeAttackClick() {
    const bool taken = attackClicked != 0;
    attackClicked = 0;
    return taken;
}

bool CIntJeu::TakeClickedItem(int32_t &page, int32_t &itemId) {
    return infoPage && infoPage->TakeClickedItem(page, itemId);
}

bool CIntJeu::TakeMenuClick() {
    return infoPage && infoPage->TakeMenuClick();
}

bool CIntJeu::TakeJournalClick() {
    return infoPage && infoPage->TakeJournalClick();
}

void CIntJeu::ShowPage(int32_t page, bool show) {
    if (!infoPage)
        return;
    // The page is selected even when `show` is false, so it is the one in view the next time the
    // pages slide in.
    infoPage->SelectPage(page);
    if (show)
        ShowInfoPage();
}

void CIntJeu::ShowInfoPage() {
    HideTooltip();
    // The pages use the same state values as the bar. Testing them keeps a slide already under way
    // in this direction from starting over.
    if (infoPage && (infoPage->GetSlideState() == kBarHidden || infoPage->GetSlideState() == kBarSlidingOut))
        infoPage->SlideIn();
}

void CIntJeu::HideInfoPage() {
    HideTooltip();
    if (infoPage && (infoPage->GetSlideState() == kBarShown || infoPage->GetSlideState() == kBarSlidingIn))
        infoPage->SlideOut();
}

void CIntJeu::ToggleInfoPage() {
    if (mode != kModeItem)
        return;
    // The state of the pages decides for both, so the bar follows them even if the two had
    // differed. Sliding in counts as shown, so a toggle halfway through turns the slide round.
    // Mode 0 leaves the item look as it is.
    if (IsInfoPageShown()) {
        HideBar(0);
        HideInfoPage();
    } else {
        ShowBar(0);
        ShowInfoPage();
    }
}

bool CIntJeu::IsInfoPageShown() const {
    const int32_t state = infoPage ? infoPage->GetSlideState() : kBarHidden;
    return state == kBarShown || state == kBarSlidingIn;
}

bool CIntJeu::IsInfoPageMoving() const {
    const int32_t state = infoPage ? infoPage->GetSlideState() : kBarHidden;
    return state == kBarSlidingIn || state == kBarSlidingOut;
}

void CIntJeu::AddItem(int32_t page, const char *iconName, int32_t itemId, int32_t state, const CWStr &text) {
    if (infoPage)
        infoPage->AddItem(page, iconName, itemId, state, text);
}

void CIntJeu::AddNewItem(int32_t page, const char *iconName, int32_t itemId, int32_t state,
                         const CWStr &text) {
    AnnounceItem(page, iconName);
    if (infoPage)
        infoPage->AddNewItem(page, iconName, itemId, state, text);
}

void CIntJeu::AnnounceItem(int32_t page, const char *iconName) {
    if (page < 0 || page > 2 || !infoBar)
        return;
    CStr name(iconName ? iconName : "");
    // The announcement uses its own picture, named after the icon with an "n" added: "key" is
    // announced with "keyn".
    name.AppendText("n");
    infoBar->Announce(page, name.Text());
}

void CIntJeu::RemoveItem(int32_t page, int32_t itemId) {
    if (infoPage)
        infoPage->RemoveItem(page, itemId);
}

void CIntJeu::SetItemState(int32_t page, int32_t itemId, int32_t state) {
    if (infoPage)
        infoPage->SetItemState(page, itemId, state);
}

void CIntJeu::ClearItems(int32_t page) {
    if (infoPage)
        infoPage->ClearItems(page);
}

void CIntJeu::EnableMenuButton(bool on) {
    if (infoPage)
        infoPage->EnableMenuButton(on);
}

void CIntJeu::EnableJournalButton(bool on) {
    if (infoPage)
        infoPage->EnableJournalButton(on);
}

void CIntJeu::FlashJournalButton() {
    if (infoPage)
        infoPage->FlashJournalButton();
}

void CIntJeu::ShowAtRest() {
    ClearHover();
    CWidgetBouton *buttons[] = {portraitButton, fightContinueButton, attackButton,
                                infoPage ? infoPage->menuButton : nullptr,
                                infoPage ? infoPage->journalButton : nullptr};
    for (CWidgetBouton *button : buttons)
        if (button && button->IsPressed())
            button->Release();
}

// Must be paired with Resume: a second Suspend in a row would find the bar already disabled and
// store 0, and Resume would then leave it off.
void CIntJeu::Suspend() {
    wasActive = IsActive() ? 1 : 0;
    if (wasActive)
        Enable(false);
    if (infoPage)
        infoPage->Suspend();
}

void CIntJeu::Resume() {
    if (wasActive)
        Enable(true);
    if (infoPage)
        infoPage->Resume();
}

void CIntJeu::IgnoreClicks(bool on) {
    // OnNotify reads this flag to drop clicks on the bar; the pages keep their own copy, set
    // below.
    clicksIgnored = on ? 1 : 0;
    // A click that records nothing is not heard either.
    for (CWidgetBouton *button : {portraitButton, fightContinueButton, attackButton})
        if (button)
            button->silent = on;
    if (infoPage)
        infoPage->IgnoreClicks(on);
}
