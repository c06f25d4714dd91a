/*
 * Runs a push button from set-up to click. ParseParams or Configure fills in names and flags,
 * Create turns the names into sprites, and Layout brings the button to its resting look for the
 * current enabled state. Mouse messages drive the pressed flag through Press and Release, which
 * swap pictures and caption colour, while Update adds the clicks of a held repeating button.
 * Create must come after the names are set, since it reads them.
 */
#include "ui/button.h"

#include "framework/clock.h"
#include "media/sound_bank.h"
#include "ui/statique.h"

#include <algorithm>

namespace {
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyEnter = 28;
constexpr int32_t kKeyPadEnter = 102;
} // namespace

CWidgetBouton::~CWidgetBouton() {
    DeleteSound(clickSound);
}

// A missing picture leaves the current one on screen: a button without a pressed picture keeps its
// normal one while held instead of going blank.
void CWidgetBouton::Swap(CSprite *shown, CSprite *hidden) {
    if (ShowSprite(shown, true))
        ShowSprite(hidden, false);
}

bool CWidgetBouton::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "TEXTE") == 0) {
            // Fifteen values from the line; centred, single line, margin 2.
            int32_t at = i;
            // The reader gets a copy of the index, so i moves by exactly the fifteen values of
            // this word: with TEXTE at 6 the values are 7 to 21 and the loop goes on at 22.
            CCaptionValues values = ReadCaptionValues(args, at);
            values.alignment = 1;
            values.multiLine = 0;
            values.margin = 2;
            SetCaption(values);
            i += 15;
        } else if (CompareNoCase(word, "TEXTE2") == 0) {
            SetCaption(ReadCaptionValues(args, i));
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            for (auto &name : pictureNames)
                name = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "ICONES") == 0) {
            for (auto &name : iconNames)
                name = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            repeat = number(++i) != 0;
        } else if (CompareNoCase(word, "SOUND") == 0) {
            CStr name = TemplateArg(args, i + 1);
            int32_t volume = number(i + 2);
            i += 2;
            SetSound(name.Text(), volume);
        } else if (CompareNoCase(word, "COLORAPP") == 0) {
            auto channel = [&](int32_t at) { return std::min(number(at), 255); };
            SetPressedColour(ColourARGB(channel(i + 1), channel(i + 2), channel(i + 3), 255));
            i += 3;
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetBouton::Create() {
    for (int k = 0; k < 3; ++k)
        pictures[k] = AddSprite(pictureNames[k].Text(), k + 1, false, false, 0, nullptr, nullptr);
    for (int k = 0; k < 2; ++k)
        icons[k] = AddSprite(iconNames[k].Text(), k + 4, false, true, 0, nullptr, nullptr);
    Layout();
}

void CWidgetBouton::Layout() {
    CWidgetObjet::Layout();
    pressed = false;
    ShowAllSprites(false);
    ShowSprite(pictures[0], true);
    ShowSprite(icons[0], true);
    // The normal pair was just shown whatever the state; applying the current flag again swaps in
    // the disabled pair when the button is disabled.
    SetEnabled(IsEnabled());
}

void CWidgetBouton::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    if (on) {
        Swap(pictures[0], pictures[2]);
        Swap(icons[0], icons[1]);
    } else {
        Swap(pictures[2], pictures[0]);
        Swap(icons[1], icons[0]);
    }
}

void CWidgetBouton::Press() {
    if (pressed)
        return;
    Swap(pictures[1], pictures[0]);
    pressed = true;
    // The colour is saved once: a second save here would store the pressed colour itself, and
    // Release could not bring back the original.
    if (pressedColourSet && hasCaption && !pressedColourApplied) {
        SaveTextColour();
        SetTextColour(pressedColour);
        pressedColourApplied = true;
    }
}

void CWidgetBouton::Release() {
    Swap(pictures[0], pictures[1]);
    pressed = false;
    if (pressedColourApplied && pressedColourSet && hasCaption) {
        RestoreTextColour();
        pressedColourApplied = false;
    }
}

void CWidgetBouton::Click() {
    if (clickSound && !silent)
        clickSound->Play(0);
    int32_t x = 0, y = 0;
    GetMousePosInParent(x, y);
    OnNotify(this, kNotifyClick, x, y);
}

bool CWidgetBouton::OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) {
    CWidgetObjet::OnKeyUp(key, character, modifiers);
    if (HasFocus()) {
        if (key == kKeyEscape)
            OnNotify(this, kNotifyEscape, 0, 0);
        else if (key == kKeyEnter || key == kKeyPadEnter)
            OnNotify(this, kNotifyEnter, 0, 0);
    }
    return false;
}

bool CWidgetBouton::OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    if (!pointerInside)
        return false;
    CWidgetObjet::OnLeftButtonDown(x, y, modifiers);
    if (repeat) {
        // The first click goes out before Press, so an owner handling it still sees IsPressed()
        // false; the clicks from Update come with it true.
        Click();
        pressTime = GetClockSeconds();
    }
    Press();
    return true;
}

bool CWidgetBouton::OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    if (!pointerInside)
        return false;
    CWidgetObjet::OnLeftButtonUp(x, y, modifiers);
    if (pressed) {
        Release();
        // A repeating button has already clicked at the press, so its release sends nothing more.
        if (!repeat)
            Click();
    }
    return true;
}

bool CWidgetBouton::OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    // Sliding off the button cancels the press without a click, and coming back with the mouse
    // button still down does not press it again.
    if (IsEnabled() && IsVisible() && pressed && !pointerInside) {
        Release();
        return true;
    }
    return false;
}

void CWidgetBouton::Update() {
    CWidgetObjet::Update();
    if (!repeat || !pressed)
        return;
    if (!IsVisible()) {
        Release();
        return;
    }
    if (IsEnabled() && pointerInside) {
        const double now = GetClockSeconds();
        // Counting restarts from the time of this update, not from the due time, so late clicks
        // are not made up: pressed at 10.00 and updated at 10.23 it clicks, and the next is due at
        // 10.43.
        if (now - pressTime >= repeatInterval) {
            Click();
            pressTime = now;
        }
    }
}

void CWidgetBouton::Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption,
                              const char *normal, const char *pressedPicture, const char *disabled,
                              const char *icon, const char *disabledIcon, bool withRepeat, uint8_t captionMultiLine,
                              int32_t captionMargin) {
    if (applyCaption) {
        CCaptionValues values = caption;
        values.multiLine = captionMultiLine;
        values.margin = captionMargin;
        SetCaption(values);
        if (values.textId == 0)
            SetText(text);
    }
    pictureNames[0] = normal ? normal : "";
    pictureNames[1] = pressedPicture ? pressedPicture : "";
    pictureNames[2] = disabled ? disabled : "";
    iconNames[0] = icon ? icon : "";
    iconNames[1] = disabledIcon ? disabledIcon : "";
    repeat = withRepeat;
    Create();
}

void CWidgetBouton::SetBitmap(int32_t slot, const char *name, const char *folder, const char *fallbackFolder) {
    const bool wasEnabled = IsEnabled();
    if (slot >= 0 && slot <= 2) {
        // The pointer is cleared before the new sprite is requested, so it does not refer to a
        // released sprite in between.
        ReleaseSprite(pictures[slot]);
        pictures[slot] = nullptr;
        const char *wanted = name ? name : "";
        pictures[slot] = AddSprite(wanted, 1, false, false, 0, folder, fallbackFolder);
        pictureNames[slot] = wanted;
    }
    Layout();
    Invalidate();
    SetEnabled(wasEnabled);
}

void CWidgetBouton::SetIcon(int32_t slot, const char *name, const char *folder, const char *fallbackFolder) {
    const bool wasEnabled = IsEnabled();
    if (slot == 0 || slot == 2) {
        // Icons share the slot numbers of the pictures but have no pressed one, so slot 2 is index
        // 1 of the array.
        const int k = slot == 0 ? 0 : 1;
        ReleaseSprite(icons[k]);
        icons[k] = nullptr;
        const char *wanted = name ? name : "";
        icons[k] = AddSprite(wanted, 1, false, true, 0, folder, fallbackFolder);
        iconNames[k] = wanted;
    }
    Layout();
    Invalidate();
    SetEnabled(wasEnabled);
}

// Set while the button is held, the colour shows from the next press, because Press does nothing
// when already pressed.
void CWidgetBouton::SetPressedColour(ColourARGB colour) {
    pressedColour = colour;
    pressedColourSet = true;
}

void CWidgetBouton::SetSound(const char *name, int32_t volume) {
    // The button owns one voice, so the old one goes before its pointer is overwritten; the
    // destructor deletes the last.
    DeleteSound(clickSound);
    clickSound = CreateSound(name, volume);
}
