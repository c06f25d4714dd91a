/*
 * Runs a one-line text field on top of the widget's caption. OnKeyDown is the centre: it edits a
 * copy of the text, stores it when it differs, then brings the coupled slider into step and tells
 * the owner. OnNotify carries the value the other way, from slider to text. The caret is an index
 * into the text, from 0 to its length, which CaretLine turns into a pixel column and DrawContent
 * blinks while the field has the focus.
 */
#include "ui/edit.h"

#include "framework/clock.h"
#include "gfx2d/primitives.h"
#include "ui/slider.h"
#include "ui/statique.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyBackspace = 14;
constexpr int32_t kKeyEnter = 28;
constexpr int32_t kKeyPadEnter = 102;
constexpr int32_t kKeyHome = 108;
constexpr int32_t kKeyLeft = 111;
constexpr int32_t kKeyRight = 112;
constexpr int32_t kKeyEnd = 113;
constexpr int32_t kKeyDelete = 117;

// The keypad's digit keys give their digit whatever the state of Num Lock.
char16_t KeypadDigit(int32_t key) {
    switch (key) {
    case 71: return u'7';
    case 72: return u'8';
    case 73: return u'9';
    case 75: return u'4';
    case 76: return u'5';
    case 77: return u'6';
    case 79: return u'1';
    case 80: return u'2';
    case 81: return u'3';
    case 82: return u'0';
    default: return 0;
    }
}

bool SameText(const CWStr &a, const CWStr &b) {
    return std::u16string_view(a.Text(), static_cast<size_t>(a.Length())) ==
           std::u16string_view(b.Text(), static_cast<size_t>(b.Length()));
}

} // namespace

int32_t EditTextNumber(const CWStr &text) {
    const char16_t *p = text.Text();
    while (*p == u' ' || *p == u'\t')
        ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+')
        negative = *p++ == u'-';
    int64_t value = 0;
    // The negative limit is one larger, 2147483648, and is formed in 64 bits because INT32_MIN has
    // no positive 32-bit counterpart. Limiting at each digit keeps input of any length within
    // range: 99999999999 gives 2147483647, and 12a gives 12.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = std::min<int64_t>(value * 10 + (*p - u'0'), limit);
    return static_cast<int32_t>(negative ? -value : value);
}

bool CWidgetEdit::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "TEXTE") == 0) {
            // Sixteen values from the line; single line, margin 10.
            int32_t at = i;
            // A copy of the index is passed and i moves by the sixteen values of this word: TEXTE
            // at 6 has values 7 to 22 and the loop goes on at 23.
            CCaptionValues values = ReadCaptionValues(args, at);
            values.multiLine = 0;
            values.margin = 10;
            i += 16;
            SetCaption(values);
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            pictureName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "ICONES") == 0) {
            iconName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            anyCharacter = number(i + 1) != 0;
            maxLength = number(i + 2);
            i += 2;
        } else if (CompareNoCase(word, "CURSOR") == 0) {
            caretShown = true;
            auto channel = [&](int32_t at) { return std::min(number(at), 255); };
            caretColour = ColourARGB(channel(i + 1), channel(i + 2), channel(i + 3), 255);
            caretHeight = number(i + 4);
            i += 4;
        } else if (CompareNoCase(word, "SPIN") == 0) {
            // Only a slider can be the spin.
            if (auto *slider = FindReferenced<CWidgetSlider>("SPIN", TemplateArg(args, ++i))) {
                AddChild(slider);
                spinSlider = slider;
                spin = true;
                // The slider is fed with a number read from the text, so typing is limited to
                // digits.
                anyCharacter = false;
            }
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetEdit::Create() {
    AttachPictureAndIcon(*this, pictureName, pictureSprite, iconName, iconSprite);
    Layout();
}

void CWidgetEdit::Layout() {
    CWidgetObjet::Layout();
    ShowOnlyPictureAndIcon(*this, pictureSprite, iconSprite);
    if (spin && spinSlider) {
        // Half a slider width past the field's right edge and at its middle height: left 100,
        // width 60 and a 20-pixel slider give x = 170.
        spinSlider->MoveTo(rect.left + spinSlider->GetWidth() / 2 + GetWidth(), rect.top + GetHeight() / 2, true);
        char digits[16];
        // snprintf returns the number of characters, so a maximum of 250 allows 3; this replaces
        // the length from PARAMS.
        maxLength = std::snprintf(digits, sizeof digits, "%d", spinSlider->GetMax());
    }
}

void CWidgetEdit::SetFocus() {
    CWidgetObjet::SetFocus();
    Invalidate();
    caretPosition = captionText.Length();
}

void CWidgetEdit::KillFocus() {
    CWidgetObjet::KillFocus();
    Invalidate();
}

void CWidgetEdit::Update() {
    CWidgetObjet::Update();
    // The caret blinks by the clock, so a focused field must be redrawn even when nothing else
    // changes.
    if (HasFocus())
        Invalidate();
}

bool CWidgetEdit::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (spin && spinSlider && sender == spinSlider && type == kNotifySlider)
        SetNumber(a);
    return CWidgetObjet::OnNotify(sender, type, a, b);
}

bool CWidgetEdit::OnKeyUp(int32_t key, int32_t character, uint32_t modifiers) {
    CWidgetObjet::OnKeyUp(key, character, modifiers);
    return false;
}

bool CWidgetEdit::OnKeyDown(int32_t key, int32_t character, uint32_t modifiers) {
    CWStr working = captionText;
    const int32_t length = working.Length();
    CWidgetObjet::OnKeyDown(key, character, modifiers);
    if (!HasFocus())
        return false;
    // The text may have been set from elsewhere since the caret last moved.
    caretPosition = std::clamp(caretPosition, 0, length);
    switch (key) {
    case kKeyEscape:
        // The owner is told while the field still has the focus, which is given up afterwards.
        OnNotify(this, kNotifyEditEscape, 0, 0);
        KillFocus();
        break;
    case kKeyEnter:
    case kKeyPadEnter:
        OnNotify(this, kNotifyEditEnter, 0, 0);
        KillFocus();
        break;
    case kKeyBackspace:
        if (caretPosition > 0) {
            // With abc and the caret at 2, this joins a and c, and the caret goes to 1.
            working = ConcatWStrWStr(working.Left(caretPosition - 1), working.MidToEnd(caretPosition));
            --caretPosition;
        }
        break;
    case kKeyDelete:
        if (caretPosition < length)
            working = ConcatWStrWStr(working.Left(caretPosition), working.MidToEnd(caretPosition + 1));
        break;
    case kKeyLeft:
        if (caretPosition > 0)
            --caretPosition;
        break;
    case kKeyRight:
        if (caretPosition < length)
            ++caretPosition;
        break;
    case kKeyHome:
        caretPosition = 0;
        break;
    case kKeyEnd:
        caretPosition = length;
        break;
    default: {
        char16_t c = KeypadDigit(key);
        if (c == 0) {
            // The character comes as the key's byte (a signed char above 127 arrives negative).
            const int32_t byte = character & 0xFF;
            c = byte >= 32 ? static_cast<char16_t>(byte) : 0;
        }
        // A full field refuses characters, while moving and deleting still work.
        if (c == 0 || length + 1 > maxLength)
            break;
        // A zero is refused at the start, so 05 cannot be typed from left to right but 50 can.
        if (!anyCharacter && (c < u'0' || c > u'9' || (c == u'0' && caretPosition == 0)))
            break;
        working = ConcatWStrWStr(ConcatWStrChar(working.Left(caretPosition), c), working.MidToEnd(caretPosition));
        ++caretPosition;
        break;
    }
    }
    // Caret moves and refused keys arrive here with the text unchanged and send nothing. After a
    // change the slider is set before the owner is told.
    if (!SameText(working, captionText)) {
        SetText(working);
        if (!anyCharacter && spin && spinSlider)
            spinSlider->SetValue(EditTextNumber(captionText));
        OnNotify(this, kNotifyEditChanged, 0, 0);
    }
    return false;
}

void CWidgetEdit::CaretLine(int32_t &x, int32_t &y1, int32_t &y2) {
    x = caption ? caption->x : rect.left;
    // The caret can be past the end when the text was replaced from elsewhere. The part before it
    // is measured with a temporary text object, and if measuring fails the caret is placed at the
    // start of the caption.
    const int32_t shown = std::clamp(caretPosition, 0, captionText.Length());
    if (caption && shown > 0) {
        std::unique_ptr<CTextDraw> part(CreateTextObject(captionText.Left(shown)));
        GdiSize size{0, 0};
        if (part->GetTextExtent(size, nullptr))
            x += size.cx;
    }
    const int32_t middle = rect.top + GetHeight() / 2;
    y1 = middle - caretHeight / 2;
    y2 = middle + caretHeight / 2;
}

void CWidgetEdit::DrawContent(CSurfaceDesc *pixelTarget, GdiDC *, int32_t pass) {
    if (pass != kPixelPass || !pixelTarget || !HasFocus() || !caretShown || !caption)
        return;
    const double now = GetClockSeconds();
    const double t = now - blinkStart;
    // One cycle from blinkStart: drawn up to 0.5 s, hidden up to 1 s, then restarted by a pass
    // that draws nothing.
    if (t > 1.0) {
        blinkStart = now;
        return;
    }
    if (t > 0.5)
        return;
    int32_t x = 0, y1 = 0, y2 = 0;
    CaretLine(x, y1, y2);
    // The line is cut to the surface by the primitive.
    DrawVLine16(*pixelTarget, caretColour, y1, y2, x);
}
