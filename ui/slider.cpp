/*
 * Turns mouse input, button clicks and value calls into a position from 0 to count - 1 and the
 * cursor sprite's place on the track. Dragging, paging, button steps and the value setters all end
 * in SetPosition, which clamps, moves the sprite and sends the notification through the slider's
 * own OnNotify. UpdateGeometry supplies the pixel scale these conversions rely on, so it has to
 * run after the rectangle or the cursor sprite changes. A press is tracked by held, dragging and
 * repeating, shared between the mouse handlers and Update.
 */
#include "ui/slider.h"

#include "framework/clock.h"
#include "ui/button.h"
#include "ui/widget_interface.h"

#include <cmath>
#include <cstdlib>

bool CWidgetSlider::ParseParams(const CStr *args, int32_t count_) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    // The first six arguments are the name, id and rectangle, so keywords start at index 6. Each
    // branch advances i past its own values and the loop's increment then moves to the next word.
    for (int32_t i = 6; i < count_; ++i) {
        if (ParseCommonKeyword(args, count_, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "PARAMS") == 0) {
            min = number(i + 1);
            max = number(i + 2);
            position = number(i + 3); // made relative to min by Create
            pageStep = number(i + 4);
            horizontal = number(i + 5) != 0;
            inverted = number(i + 6) == 0;
            i += 6;
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            trackName = TemplateArg(args, i + 1);
            cursorName = TemplateArg(args, i + 2);
            i += 2;
        } else if (CompareNoCase(word, "CURSORZONE") == 0) {
            // Stored as half extents because OnMouseMove compares them with the distance from the
            // track's centre; the division drops the remainder, so a width of 25 reaches 12 pixels
            // each way.
            zoneHalfWidth = number(i + 1) / 2;
            zoneHalfHeight = number(i + 2) / 2;
            i += 2;
        } else if (CompareNoCase(word, "BOUTONHAUT") == 0 || CompareNoCase(word, "BOUTONBAS") == 0) {
            const bool up = CompareNoCase(word, "BOUTONHAUT") == 0;
            const CStr name = TemplateArg(args, i + 1);
            const int32_t step = number(i + 2);
            i += 2;
            (up ? upStep : downStep) = step;
            // Only a button can step the slider.
            if (CWidgetObjet *button = FindReferenced<CWidgetBouton>(up ? "BOUTONHAUT" : "BOUTONBAS", name)) {
                AddChild(button);
                hasButtons = true;
                (up ? upButton : downButton) = button;
                (up ? hasUpButton : hasDownButton) = true;
            }
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetSlider::Create() {
    // Until here position holds the number from the template. With min 1, max 10 and a start of 4
    // it becomes 3, and count becomes 10 because both ends are included.
    position -= min;
    count = max - min + 1;
    trackSprite = AddSprite(trackName.Text(), 1, false, true, 0, nullptr, nullptr);
    cursorSprite = AddSprite(cursorName.Text(), 2, false, true, 0, nullptr, nullptr);
    int32_t w = 0, h = 0;
    GetSpriteSize(cursorSprite, w, h);
    halfCursorWidth = w / 2;
    halfCursorHeight = h / 2;
    Layout();
}

void CWidgetSlider::UpdateGeometry() {
    const int32_t width = GetWidth(), height = GetHeight();
    centreX = rect.left + width / 2;
    centreY = rect.top + height / 2;
    int32_t cursorWidth = 0, cursorHeight = 0;
    GetSpriteSize(cursorSprite, cursorWidth, cursorHeight);
    // A slider of one position (or an empty range) has no travel: the cursor stays at the origin.
    const bool travels = count > 1;
    // The cursor's centre travels the track length less one cursor length, so the sprite stays
    // within the track at both ends. A width of 110 with a 10-pixel cursor and 11 positions gives
    // 10 pixels per step, and position 3 lies 30 pixels from the origin.
    const int32_t length = horizontal ? width - cursorWidth : height - cursorHeight;
    pixelsPerStep = travels ? static_cast<float>(length) / static_cast<float>(count - 1) : 0.0f;
    stepsPerPixel = pixelsPerStep != 0.0f ? 1.0f / pixelsPerStep : 0.0f;
    if (horizontal) {
        halfCursorWidth = cursorWidth / 2;
        originX = rect.left + halfCursorWidth;
        cursorX = originX + static_cast<int32_t>(static_cast<float>(position) * pixelsPerStep);
        cursorY = centreY;
    } else {
        halfCursorHeight = cursorHeight / 2;
        originY = rect.top + halfCursorHeight;
        cursorX = centreX;
        cursorY = originY + static_cast<int32_t>(static_cast<float>(position) * pixelsPerStep);
    }
    const int32_t old = position;
    // SetPosition ignores an unchanged position, and -1 can never equal a clamped one. This forces
    // the sprite to be placed again and the owner to be notified on every layout and refresh, and
    // also clamps a position that a smaller count has left out of range.
    position = -1;
    SetPosition(old);
}

void CWidgetSlider::SetPosition(int32_t newPosition) {
    // Both ends in turn, so that a slider without positions (an empty range) sits at 0.
    if (newPosition > count - 1)
        newPosition = count - 1;
    if (newPosition < 0)
        newPosition = 0;
    if (newPosition == position)
        return;
    // Stored before the notification goes out, so a listener reading the slider sees the new
    // value, and one that sets the same value again stops at the test above instead of looping.
    position = newPosition;
    const int32_t offset = static_cast<int32_t>(static_cast<float>(position) * pixelsPerStep);
    if (horizontal)
        cursorX = originX + offset;
    else
        cursorY = originY + offset;
    PlaceSprite(cursorSprite, cursorX, cursorY, true);
    OnNotify(this, kNotifySlider, GetValue(), 0);
}

void CWidgetSlider::SetValue(int32_t value) {
    // The mirror of GetValue: with min 1 and max 10 running backwards, value 3 becomes position 7,
    // which reads back as 10 - 7 = 3.
    SetPosition(inverted ? max - value : value - min);
}

void CWidgetSlider::SetRange(int32_t newCount, int32_t newPageStep, int32_t valueMinusOne) {
    count = newCount;
    max = newCount;
    min = 1;
    pageStep = newPageStep;
    // Makes the SetValue below notify even if the position number stays the same, since its value
    // may differ under the new range.
    position = -1;
    SetValue(valueMinusOne + 1);
}

void CWidgetSlider::SetMax(int32_t newMax) {
    if (newMax == max)
        return;
    max = newMax;
    count = max - min + 1;
    // Layout recomputes the pixel scale for the new count before the cursor goes to position 0. It
    // also announces the old position, clamped, so the owner can be told twice. Position 0 is min,
    // or max when the slider is inverted.
    Layout();
    SetPosition(0);
}

void CWidgetSlider::SetButtonEnabled(CWidgetObjet *button, bool on) {
    if (!button || button->IsEnabled() == on)
        return;
    // A pressed button is released while still enabled, so it is not left held down once disabled.
    if (auto *bouton = dynamic_cast<CWidgetBouton *>(button); bouton && bouton->IsPressed())
        bouton->Release();
    button->SetEnabled(on);
}

void CWidgetSlider::SetUpButtonEnabled(bool on) {
    if (hasUpButton)
        SetButtonEnabled(upButton, on);
}

void CWidgetSlider::SetDownButtonEnabled(bool on) {
    if (hasDownButton)
        SetButtonEnabled(downButton, on);
}

void CWidgetSlider::DragTo(int32_t x, int32_t y) {
    // The added half step makes the truncation below round to the nearest position. With left 100,
    // a 10-pixel cursor and 10 pixels per step, x 141 gives 41 + 5 - 5 = 41, or 4.1 steps, hence
    // position 4, centred at 145.
    const float along = horizontal ? static_cast<float>(x - rect.left) + pixelsPerStep * 0.5f -
                                         static_cast<float>(halfCursorWidth)
                                   : static_cast<float>(y - rect.top) + pixelsPerStep * 0.5f -
                                         static_cast<float>(halfCursorHeight);
    const float steps = along * stepsPerPixel;
    // Far outside any track the float would not fit an int: clamp before converting.
    const float limit = 1.0e9f;
    SetPosition(static_cast<int32_t>(steps > limit ? limit : steps < -limit ? -limit : steps));
}

void CWidgetSlider::Stop() {
    held = false;
    dragging = false;
    repeating = false;
}

void CWidgetSlider::PageTowards(int32_t x, int32_t y) {
    const int32_t dead = halfCursorHeight;
    const int32_t pointer = horizontal ? x : y;
    // A reference, so the tests after each step see the cursor where SetPosition has just moved
    // it. With a page of 30 pixels, a dead zone of 5 and the pointer at 150, a cursor at 105 goes
    // to 135, then to 165, where the hold stops.
    const int32_t &cursor = horizontal ? cursorX : cursorY;
    if (pointer > cursor + dead) {
        StepForward(pageStep);
        if (cursor > pointer)
            Stop();
    } else if (pointer < cursor - dead) {
        StepBack(pageStep);
        if (cursor < pointer)
            Stop();
    }
}

bool CWidgetSlider::OnCursor(int32_t x, int32_t y) const {
    return std::abs(x - cursorX) <= halfCursorWidth && std::abs(y - cursorY) <= halfCursorHeight;
}

bool CWidgetSlider::OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    if (CWidgetObjet::OnLeftButtonDown(x, y, modifiers))
        return true;
    if (!Contains(x, y))
        return false;
    // Set before PageTowards, which may clear it again when a single page already passes the
    // pointer.
    held = true;
    if (OnCursor(x, y)) {
        dragging = true;
        return true;
    }
    pressTime = GetClockSeconds();
    PageTowards(x, y);
    return true;
}

bool CWidgetSlider::OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    CWidgetObjet::OnLeftButtonUp(x, y, modifiers);
    if (!held)
        return false;
    Stop();
    return true;
}

bool CWidgetSlider::OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    if (!IsEnabled() || !IsVisible() || !held)
        return false;
    if (dragging) {
        // The zone is centred on the track, not on the cursor. Leaving it ends the hold
        // altogether, so coming back does not resume the drag without a new press.
        if (std::abs(x - centreX) <= zoneHalfWidth && std::abs(y - centreY) <= zoneHalfHeight)
            DragTo(x, y);
        else
            Stop();
    } else if (OnCursor(x, y)) {
        // The paging cursor has met the pointer: the hold turns into a drag, and Update stops
        // paging.
        dragging = true;
    }
    return false;
}

void CWidgetSlider::Update() {
    CWidgetObjet::Update();
    if (!IsEnabled() || !IsVisible() || !pointerInside || !held || dragging)
        return;
    if (repeating)
        PageTowards(mouseX, mouseY);
    else if (GetClockSeconds() >= pressTime + repeatDelay)
        repeating = true;
}

bool CWidgetSlider::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (hasButtons && type == kNotifyClick && sender) {
        // Each button moves the cursor towards its own side of the track.
        if (hasDownButton && sender == downButton) {
            if (horizontal)
                StepForward(upStep);
            else
                StepBack(upStep);
        } else if (hasUpButton && sender == upButton) {
            if (horizontal)
                StepBack(downStep);
            else
                StepForward(downStep);
        }
    }
    return CWidgetObjet::OnNotify(sender, type, a, b);
}

void CWidgetSlider::Layout() {
    CWidgetObjet::Layout();
    held = false;
    ShowAllSprites(false);
    ShowSprite(trackSprite, true);
    ShowSprite(cursorSprite, true);
    UpdateGeometry();
    if (!hasButtons)
        return;
    const int32_t width = GetWidth(), height = GetHeight();
    // Buttons sit outside the rectangle, half their own size from its edge: one 20 pixels wide
    // left of a track starting at 100 gets x 90.
    if (horizontal) {
        if (upButton)
            upButton->MoveTo(rect.left - upButton->GetWidth() / 2, rect.top + height / 2, true);
        if (downButton)
            downButton->MoveTo(rect.left + width + downButton->GetWidth() / 2, rect.top + height / 2, true);
    } else {
        // Each button is placed by its own height, so that a slider with one button places it too.
        if (upButton)
            upButton->MoveTo(rect.left + width / 2, rect.top + height + upButton->GetHeight() / 2, true);
        if (downButton)
            downButton->MoveTo(rect.left + width / 2, rect.top - downButton->GetHeight() / 2, true);
    }
}

void CWidgetSlider::Refresh() {
    CWidgetObjet::Refresh();
    UpdateGeometry();
}
