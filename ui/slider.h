#pragma once
// CWidgetSlider, the "SLIDER" element: a track sprite with a cursor sprite that the player drags,
// pages by clicking on the track (once at the press, then once per step after 0.3 s of holding)
// or steps with two optional button widgets adopted by name. It holds an integer value between a
// minimum and a maximum, optionally running backwards along the track, and tells its owner of
// every change with notification 4 (the new value). It is also the scroll bar of the multi-line
// text and of the edit field's spin. Template line: SLIDER name id x y width height, then in any
// order PARAMS (min max value page horizontal upright; upright 0 runs the value backwards),
// BITMAPS (track, cursor), CURSORZONE (width height), BOUTONHAUT / BOUTONBAS (widget name, step)
// and the shared keywords. Main thread only.
#include "framework/str.h"
#include "ui/widget.h"

class CWidgetSlider : public CWidgetObjet {
public:
    explicit CWidgetSlider(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetSlider() override = default;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    void Refresh() override;
    bool OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) override;
    bool OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Update() override;
    void Layout() override;

    int32_t GetValue() const { return inverted ? max - position : min + position; }
    // Values outside min..max land on the nearest end.
    void SetValue(int32_t value);
    // Clamped to 0..count - 1; the same position again changes and sends nothing.
    void SetPosition(int32_t newPosition);
    void StepForward(int32_t n) { SetPosition(position + n); }
    void StepBack(int32_t n) { SetPosition(position - n); }
    // Scroll-bar sizing: values 1..count, the page step, then the value valueMinusOne + 1.
    void SetRange(int32_t newCount, int32_t newPageStep, int32_t valueMinusOne);
    void SetMax(int32_t newMax);
    int32_t GetMax() const { return max; }
    int32_t GetMin() const { return min; }
    int32_t GetPosition() const { return position; }
    int32_t GetCount() const { return count; }
    int32_t GetPageStep() const { return pageStep; }
    void SetUpButtonEnabled(bool on);
    void SetDownButtonEnabled(bool on);
    // The cursor follows x (horizontal) or y (vertical), snapped to the nearest position.
    void DragTo(int32_t x, int32_t y);
    // One page towards the pointer, outside a dead zone of half the cursor height; stops the
    // hold once the cursor has passed the pointer.
    void PageTowards(int32_t x, int32_t y);
    bool IsHeld() const { return held; }
    bool IsDragging() const { return dragging; }
    bool IsRepeating() const { return repeating; }
    int32_t GetCursorX() const { return cursorX; }
    int32_t GetCursorY() const { return cursorY; }
    CWidgetObjet *GetUpButton() const { return upButton; }
    CWidgetObjet *GetDownButton() const { return downButton; }

    bool held = false;
    int32_t count = 3;
    int32_t position = 2;
    int32_t pageStep = 1;
    CStr trackName;
    CStr cursorName;
    CSprite *trackSprite = nullptr;
    CSprite *cursorSprite = nullptr;
    bool dragging = false;
    bool horizontal = true;
    bool inverted = false;
    float stepsPerPixel = 0.0f;
    float pixelsPerStep = 0.0f;
    int32_t cursorX = 0, cursorY = 0;
    int32_t originX = 0, originY = 0;
    int32_t halfCursorWidth = 0, halfCursorHeight = 0;
    int32_t min = 0, max = 0;
    int32_t zoneHalfWidth = 10, zoneHalfHeight = 10;
    int32_t centreX = 0, centreY = 0;
    double pressTime = 0.0;
    double repeatDelay = 0.3;
    bool repeating = false;
    bool hasButtons = false;
    CWidgetObjet *upButton = nullptr;
    CWidgetObjet *downButton = nullptr;
    bool hasUpButton = false, hasDownButton = false;
    int32_t upStep = 1, downStep = 1;

private:
    // Re-derives the track geometry from the rectangle and the cursor sprite and re-places the
    // cursor, always announcing the value.
    void UpdateGeometry();
    bool OnCursor(int32_t x, int32_t y) const;
    void Stop();
    void SetButtonEnabled(CWidgetObjet *button, bool on);
};
