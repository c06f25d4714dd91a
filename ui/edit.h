#pragma once
// CWidgetEdit, the "EDIT" element: a one-line text field whose text is the caption. With the
// keyboard focus it takes key presses, moves a blinking caret (0.5 s on, 0.5 s off), inserts and
// deletes characters, and tells its owner of every change (5), of Escape (6) and of Enter (7),
// giving up the focus after the last two. A field can take digits only, and can be coupled to a
// slider (the spin) that it keeps in step with the number typed. Its picture and icon are laid
// out as the static control's. Template line: EDIT name id x y width height, then TEXTE (caption
// values 1-16; single line, margin 10), BITMAPS name, ICONES name, PARAMS (any character, maximum
// length), CURSOR (red green blue height), SPIN slider name and the shared keywords. Main thread
// only.
#include "framework/str.h"
#include "ui/widget.h"

class CWidgetSlider;

class CWidgetEdit : public CWidgetObjet {
public:
    explicit CWidgetEdit(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetEdit() override = default;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    bool OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) override;
    bool OnKeyDown(int32_t key, int32_t character, uint32_t modifiers) override;
    void DrawContent(CSurfaceDesc *pixelTarget, GdiDC *textTarget, int32_t pass) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Update() override;
    void Layout() override;
    void SetFocus() override;
    void KillFocus() override;

    int32_t GetCaret() const { return caretPosition; }
    int32_t GetMaxLength() const { return maxLength; }
    CWidgetSlider *GetSpin() const { return spinSlider; }
    // The caret's column and rows as the pixel pass draws them (for the caret's own tests).
    void CaretLine(int32_t &x, int32_t &y1, int32_t &y2);

    // Laid out as the static control's first fields.
    CStr pictureName;
    CSprite *pictureSprite = nullptr;
    CStr iconName;
    CSprite *iconSprite = nullptr;
    bool anyCharacter = true;
    int32_t maxLength = 10;
    bool caretShown = false;
    ColourARGB caretColour;
    int32_t caretHeight = 10;
    int32_t caretPosition = 0;
    bool spin = false;
    CWidgetSlider *spinSlider = nullptr;
    double blinkStart = 0.0;
};

// The text as a decimal integer, as the spin reads it: leading blanks, a sign, the digits; an
// empty or non-numeric text reads 0, and a number past the 32-bit range stops at its limit.
int32_t EditTextNumber(const CWStr &text);
