#pragma once
// CWidgetBouton, the "BOUTON" element: a push button of up to three pictures (normal, pressed,
// disabled), two icons (normal, disabled), a caption, a click sound and a caption colour shown
// while held. It tells its owner of a click (1, pointer relative to the parent), and, with the
// focus, of Escape (2) and Enter (3) released. With repeat on it clicks at the press and then every
// 0.2 s while held. Template line: BOUTON name id x y width height, then in any order TEXTE (15
// caption values, then centred, single line, margin 2), TEXTE2 (18), BITMAPS (3 names), ICONES
// (2), PARAMS flag, SOUND name volume, COLORAPP red green blue, and the shared keywords. Main
// thread only.
#include "framework/str.h"
#include "ui/widget.h"

class CWidgetBouton : public CWidgetObjet {
public:
    explicit CWidgetBouton(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetBouton() override;

    void SetEnabled(bool enabled) override;
    bool OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) override;
    bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Update() override;
    void Layout() override;

    // Run-time set-up: the caption when asked (with the text when its id is 0; values 17 and 18
    // given apart), the five names, repeat, then Create.
    void Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption, const char *normal,
                   const char *pressedPicture, const char *disabled, const char *icon, const char *disabledIcon,
                   bool repeat, uint8_t multiLine, int32_t margin);
    // Slot 0 normal, 1 pressed, 2 disabled picture; another slot changes no sprite.
    void SetBitmap(int32_t slot, const char *name, const char *folder = nullptr, const char *fallbackFolder = nullptr);
    // Slot 0 normal, 2 disabled icon; another slot changes no sprite.
    void SetIcon(int32_t slot, const char *name, const char *folder = nullptr, const char *fallbackFolder = nullptr);
    void SetPressedColour(ColourARGB colour);
    void SetSound(const char *name, int32_t volume);
    bool IsPressed() const { return pressed; }
    void Press();
    void Release();

    CStr pictureNames[3];
    CSprite *pictures[3] = {};
    CStr iconNames[2];
    CSprite *icons[2] = {};
    bool pressed = false;
    double pressTime = 0.0;
    double repeatInterval = 0.2;
    bool repeat = false;
    bool pressedColourSet = false;
    ColourARGB pressedColour;
    bool pressedColourApplied = false;
    CSndVoice *clickSound = nullptr;
    // A click plays no sound: its owner drops the clicks it is given for a while.
    bool silent = false;

private:
    void Click();
    // Shows one sprite and hides the other only when the shown one exists.
    void Swap(CSprite *shown, CSprite *hidden);
};
