#pragma once
// CWidgetCommutateur, the "COMMUTATEUR" element: a two-state switch (1 and 2), each state with its
// own three pictures (normal, pressed, disabled), two icons (normal, disabled), caption text and
// sound. A left press then release inside flips it, plays the new state's sound and tells the
// owner (8, pointer relative to the parent); a move outside while held releases it unflipped.
// Template line: COMMUTATEUR name id x y width height, then TEXTE (15 caption values; the first is
// the state-1 text), TEXTE2 text, BITMAPS / BITMAPS2 (3 names), ICONES / ICONES2 (2), SOUND /
// SOUND2 name volume, and the shared keywords.
//
// CWidgetGroupeCommutateurs, the "GROUPECOMMUTATEURS" element: adopts switches declared earlier
// in the template (COMMUTATEURS n arrangement name...), lays them in a column (1) or a row (2)
// spaced by the declared count n, numbers them, and keeps the selected one in state 2 and the
// others in state 1. Every Layout selects the first switch again. BITMAPS gives its normal and
// disabled background. Main thread only.
#include "framework/str.h"
#include "ui/widget.h"

class CWidgetCommutateur : public CWidgetObjet {
public:
    explicit CWidgetCommutateur(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetCommutateur() override;

    void SetEnabled(bool enabled) override;
    bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;

    // Callers pass 1 or 2; another value is kept with every sprite hidden.
    void SetState(int32_t state);
    int32_t GetState() const { return state; }
    bool IsPressed() const { return pressed; }
    int32_t GetGroupIndex() const { return groupIndex; }
    void SetGroupIndex(int32_t index) { groupIndex = index; }

    // The pictures and icons of one state: normal, pressed, disabled, then normal and disabled
    // icon.
    struct Look {
        CStr pictureNames[3];
        CSprite *pictures[3] = {};
        CStr iconNames[2];
        CSprite *icons[2] = {};
        CSndVoice *sound = nullptr;
    };

    bool pressed = false;
    int32_t textIds[2] = {-1, -1};
    int32_t state = 1;
    int32_t groupIndex = 0;
    Look looks[2];

private:
    Look &Current() { return looks[state == 2 ? 1 : 0]; }
    void SetSound(int32_t which, const CStr &name, int32_t volume);
    void Press();
    void Release();
    // Shows one sprite and hides the other only when the shown one exists.
    void Swap(CSprite *shown, CSprite *hidden);
};

class CWidgetGroupeCommutateurs : public CWidgetObjet {
public:
    enum : int32_t { kFree = 0, kColumn = 1, kRow = 2 };

    explicit CWidgetGroupeCommutateurs(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    void SetEnabled(bool enabled) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Layout() override;

    // The n-th switch in child order; null past the last.
    CWidgetCommutateur *GetSwitch(int32_t n) const;
    int32_t GetSwitchCount() const;
    bool Contains(const CWidgetObjet *widget) const;
    using CWidgetObjet::Contains;
    void Select(CWidgetCommutateur *which);
    CWidgetCommutateur *GetSelected() const { return selected; }
    int32_t GetArrangement() const { return arrangement; }
    // The count written after COMMUTATEURS, which spaces the switches.
    int32_t GetDeclaredCount() const { return declaredCount; }

    CStr pictureNames[2];
    CSprite *pictures[2] = {};
    int32_t declaredCount = 0;
    CWidgetCommutateur *selected = nullptr;
    int32_t arrangement = kFree;
};
