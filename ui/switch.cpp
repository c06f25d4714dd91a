/*
 * Implements a two-state switch and a group that keeps one of its switches selected. The switch's
 * state is 1 or 2, and each has its own pictures, icons, text id and sound in looks. A press
 * changes the picture, and a release over the control flips the state, plays the sound and sends
 * kNotifySwitch. When the group receives that from a direct child, Select sets the previous choice
 * to 1 and the sender to 2. The group's Layout places its children and puts the selection back on
 * the first one.
 */
#include "ui/switch.h"

#include "media/sound_bank.h"
#include "ui/statique.h"

// --- the switch ---

CWidgetCommutateur::~CWidgetCommutateur() {
    for (Look &look : looks) {
        // Playback is stopped before the sound is deleted, the same order that SetSound uses.
        if (look.sound)
            look.sound->Stop();
        DeleteSound(look.sound);
        look.sound = nullptr;
    }
}

// The old sprite is hidden only if the new one could be shown, so a look without, say, a pressed
// picture keeps its normal picture instead of going blank.
void CWidgetCommutateur::Swap(CSprite *shown, CSprite *hidden) {
    if (ShowSprite(shown, true))
        ShowSprite(hidden, false);
}

// The index goes straight into looks, so it must be 0 or 1. The sound it replaces is stopped and
// deleted first.
void CWidgetCommutateur::SetSound(int32_t which, const CStr &name, int32_t volume) {
    Look &look = looks[which];
    if (look.sound)
        look.sound->Stop();
    DeleteSound(look.sound);
    look.sound = CreateSound(name.Text(), volume);
}

bool CWidgetCommutateur::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        // Captures i by reference, so each name read also moves the parsing loop past it.
        auto names = [&](CStr *out, int n) {
            for (int k = 0; k < n; ++k)
                out[k] = TemplateArg(args, ++i);
        };
        if (CompareNoCase(word, "TEXTE") == 0) {
            int32_t at = i;
            // This keyword has 15 values. With i at 6 they are args[7] to args[21], and parsing
            // resumes at 22. The helper's last three reads fall beyond them, so alignment,
            // multiLine and margin are given fixed values here.
            CCaptionValues values = ReadCaptionValues(args, at);
            values.alignment = 1;
            values.multiLine = 0;
            values.margin = 2;
            // Kept apart from the caption so that SetState can return to this text after showing
            // the second one.
            textIds[0] = values.textId;
            SetCaption(values);
            i += 15;
        } else if (CompareNoCase(word, "TEXTE2") == 0) {
            textIds[1] = number(++i);
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            names(looks[0].pictureNames, 3);
        } else if (CompareNoCase(word, "ICONES") == 0) {
            names(looks[0].iconNames, 2);
        } else if (CompareNoCase(word, "BITMAPS2") == 0) {
            names(looks[1].pictureNames, 3);
        } else if (CompareNoCase(word, "ICONES2") == 0) {
            names(looks[1].iconNames, 2);
        } else if (CompareNoCase(word, "SOUND") == 0 || CompareNoCase(word, "SOUND2") == 0) {
            const int32_t which = CompareNoCase(word, "SOUND") == 0 ? 0 : 1;
            const CStr name = TemplateArg(args, i + 1);
            const int32_t volume = number(i + 2);
            i += 2;
            SetSound(which, name, volume);
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetCommutateur::Create() {
    for (int s = 0; s < 2; ++s) {
        Look &look = looks[s];
        // Sprite ids run on without overlap: the first look has pictures 1 to 3 and icons 4 and 5,
        // the second has pictures 6 to 8 and icons 9 and 10.
        for (int k = 0; k < 3; ++k)
            look.pictures[k] = AddSprite(look.pictureNames[k].Text(), 5 * s + k + 1, false, false, 0, nullptr, nullptr);
        for (int k = 0; k < 2; ++k)
            look.icons[k] = AddSprite(look.iconNames[k].Text(), 5 * s + k + 4, false, true, 0, nullptr, nullptr);
    }
    Layout();
}

void CWidgetCommutateur::Layout() {
    CWidgetObjet::Layout();
    // A new layout drops any press in progress, which matches the unpressed picture shown below.
    pressed = false;
    ShowAllSprites(false);
    ShowSprite(Current().pictures[0], true);
    ShowSprite(Current().icons[0], true);
}

// In each look picture 0 is the normal one, 1 the pressed one and 2 the disabled one; icon 0 is
// normal and icon 1 disabled.
void CWidgetCommutateur::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    Look &look = Current();
    if (on) {
        Swap(look.pictures[0], look.pictures[2]);
        Swap(look.icons[0], look.icons[1]);
    } else {
        Swap(look.pictures[2], look.pictures[0]);
        Swap(look.icons[1], look.icons[0]);
    }
}

void CWidgetCommutateur::Press() {
    Swap(Current().pictures[1], Current().pictures[0]);
    pressed = true;
}

void CWidgetCommutateur::Release() {
    Swap(Current().pictures[0], Current().pictures[1]);
    pressed = false;
}

void CWidgetCommutateur::SetState(int32_t s) {
    if (s == state)
        return;
    state = s;
    ShowAllSprites(false);
    // A value other than 1 or 2 is stored but has no look, so every sprite stays hidden and the
    // text is unchanged.
    if (s != 1 && s != 2)
        return;
    SetTextId(textIds[s - 1]);
    Look &look = looks[s - 1];
    const bool on = IsEnabled();
    ShowSprite(look.pictures[0], on && !pressed);
    ShowSprite(look.pictures[1], on && pressed);
    ShowSprite(look.pictures[2], !on);
    ShowSprite(look.icons[0], on && !pressed);
    ShowSprite(look.icons[1], !on);
}

bool CWidgetCommutateur::OnLeftButtonDown(int32_t x, int32_t y, uint32_t modifiers) {
    // Returning false leaves a click outside the switch unhandled.
    if (!pointerInside)
        return false;
    CWidgetObjet::OnLeftButtonDown(x, y, modifiers);
    Press();
    return true;
}

bool CWidgetCommutateur::OnLeftButtonUp(int32_t x, int32_t y, uint32_t modifiers) {
    if (!pointerInside)
        return false;
    CWidgetObjet::OnLeftButtonUp(x, y, modifiers);
    // Only a press that began here and was not cancelled by OnMouseMove flips the switch.
    if (pressed) {
        // Release must come before the state change: it swaps the pictures of the old look and
        // clears pressed, so SetState shows the new look unpressed.
        Release();
        // Turns 1 into 2 and 2 into 1. The sound is looked up after this, so it is the one of the
        // state just entered.
        SetState(3 - state);
        if (CSndVoice *sound = Current().sound)
            sound->Play(0);
        int32_t px = 0, py = 0;
        GetMousePosInParent(px, py);
        OnNotify(this, kNotifySwitch, px, py);
    }
    return true;
}

bool CWidgetCommutateur::OnMouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    CWidgetObjet::OnMouseMove(x, y, modifiers);
    // Dragging the pointer off cancels the press, with no state change, sound or notification.
    if (IsEnabled() && IsVisible() && pressed && !pointerInside) {
        Release();
        return true;
    }
    return false;
}

// --- the group ---

bool CWidgetGroupeCommutateurs::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "BITMAPS") == 0) {
            pictureNames[0] = TemplateArg(args, ++i);
            pictureNames[1] = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "COMMUTATEURS") == 0) {
            const int32_t n = TemplateNumber(TemplateArg(args, ++i));
            const int32_t kind = TemplateNumber(TemplateArg(args, ++i));
            // This stays the declared number even if some names match no switch, and Layout
            // divides the free space by it. An unknown kind leaves the arrangement as it was.
            declaredCount = n;
            if (kind == kFree || kind == kColumn || kind == kRow)
                arrangement = kind;
            // Past the argument array the names would only be empty words.
            for (int32_t k = 0; k < n && i + 1 < kTemplateArgCapacity; ++k) {
                if (auto *found = FindReferenced<CWidgetCommutateur>("COMMUTATEURS", TemplateArg(args, ++i)))
                    AddChild(found);
            }
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetGroupeCommutateurs::Create() {
    for (int k = 0; k < 2; ++k)
        pictures[k] = AddSprite(pictureNames[k].Text(), k + 1, false, false, 0, nullptr, nullptr);
    Layout();
}

void CWidgetGroupeCommutateurs::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(pictures[0], true);
    // Gaps lie before, between and after the switches, hence one more than their number. The
    // 64-bit type keeps the addition from overflowing.
    const int64_t slots = int64_t{declaredCount} + 1;
    if (arrangement == kColumn || arrangement == kRow) {
        const bool column = arrangement == kColumn;
        int64_t sum = 0;
        for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
            sum += column ? c->GetHeight() : c->GetWidth();
        // A declared count of -1 would divide by zero; such a group spaces with no gap.
        const int32_t gap =
            slots != 0 ? static_cast<int32_t>(((column ? GetHeight() : GetWidth()) - sum) / slots) : 0;
        // Three children 40 high in a group of 200, with a declared count of 3, leave (200 - 120)
        // / 4 = 20 per gap, so their tops fall 20, 80 and 140 below the group's top. MoveTo is
        // given centres, which is why half sizes are added.
        int32_t at = (column ? rect.top : rect.left) + gap;
        for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c)) {
            if (column) {
                c->MoveTo(rect.left + GetWidth() / 2, at + c->GetHeight() / 2, true);
                at += c->GetHeight() + gap;
            } else {
                c->MoveTo(at + c->GetWidth() / 2, rect.top + GetHeight() / 2, true);
                at += c->GetWidth() + gap;
            }
        }
    }
    // The index counts every child, switch or not, which is the numbering GetSwitch uses.
    int32_t index = 0;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c), ++index)
        if (auto *s = dynamic_cast<CWidgetCommutateur *>(c))
            s->SetGroupIndex(index);
    // The old choice is reset before the first child is chosen; if both are the same switch it
    // simply ends in state 2. When the first child is missing or is no switch, nothing is
    // selected.
    if (selected)
        selected->SetState(1);
    selected = dynamic_cast<CWidgetCommutateur *>(FirstChild());
    if (selected)
        selected->SetState(2);
}

void CWidgetGroupeCommutateurs::SetEnabled(bool on) {
    CWidgetObjet::SetEnabled(on);
    auto swap = [&](CSprite *shown, CSprite *hidden) {
        if (ShowSprite(shown, true))
            ShowSprite(hidden, false);
    };
    if (on)
        swap(pictures[0], pictures[1]);
    else
        swap(pictures[1], pictures[0]);
}

// Null is the answer for a negative or too large n, and also when the child at that place is not a
// switch.
CWidgetCommutateur *CWidgetGroupeCommutateurs::GetSwitch(int32_t n) const {
    if (n < 0)
        return nullptr;
    CWidgetObjet *c = FirstChild();
    for (int32_t k = 0; c && k < n; ++k)
        c = NextSibling(c);
    return dynamic_cast<CWidgetCommutateur *>(c);
}

// Counts all children, including any that are not switches.
int32_t CWidgetGroupeCommutateurs::GetSwitchCount() const {
    int32_t n = 0;
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        ++n;
    return n;
}

// True for direct children only; a widget nested deeper does not count.
bool CWidgetGroupeCommutateurs::Contains(const CWidgetObjet *widget) const {
    return widget && widget != this && widget->GetParent() == this;
}

void CWidgetGroupeCommutateurs::Select(CWidgetCommutateur *which) {
    if (!which)
        return;
    if (which != selected) {
        if (selected)
            selected->SetState(1);
        selected = which;
    }
    // Needed even when the choice is unchanged: clicking the selected switch has already flipped
    // it to 1, and this puts it back to 2.
    which->SetState(2);
}

// The selection is updated before the notification is passed on, so later handlers see the new
// choice.
bool CWidgetGroupeCommutateurs::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (type == kNotifySwitch && Contains(sender))
        if (auto *s = dynamic_cast<CWidgetCommutateur *>(sender))
            Select(s);
    return CWidgetObjet::OnNotify(sender, type, a, b);
}
