/*
 * Builds a modal box from a template of four widgets and turns a click or key into a yes or no
 * result. The constructors only store the flags and the message; OnCreate then finds the widgets,
 * applies tooltips and icon from the flags, and calls LayoutBox, which sizes the box around the
 * measured text. From then on OnNotify maps button events to End, which records the answer. The
 * widget pointers are null until OnCreate has fetched them, so LayoutBox cannot run earlier.
 */
#include "ui/widget_message_box.h"

#include "framework/errors.h"
#include "framework/task_registry.h"
#include "ui/button.h"
#include "ui/interfaces.h"
#include "ui/statique.h"

#include <algorithm>

namespace {

constexpr int32_t kPointerDefault = 103;
constexpr int32_t kPointerOverButton = 104;
constexpr int32_t kIconId = 1, kTextId = 2, kFirstButtonId = 3, kSecondButtonId = 4;

// The bits are tested in a fixed order, so 0x06 gives the question icon and the error bit is
// ignored. Null means no icon bit is set, and OnCreate then keeps the template's own picture.
const char *IconName(uint32_t flags) {
    if (flags & CWidgetMessageBox::kIconInformation)
        return "informat";
    if (flags & CWidgetMessageBox::kIconQuestion)
        return "question";
    if (flags & CWidgetMessageBox::kIconError)
        return "error";
    if (flags & CWidgetMessageBox::kIconWarning)
        return "warning";
    return nullptr;
}

CWStr CatalogMessage(int32_t textId) {
    CWStr text;
    if (!GetInterfaceCatalog().GetString(textId, text)) {
        ShowWarning("CWidgetMessageBox::CWidgetMessageBox - Id inconnu %d !", textId);
        ThrowError("CWidgetMessageBox::CWidgetMessageBox - Id inconnu %d !", textId);
    }
    return text;
}

} // namespace

CWidgetMessageBox::CWidgetMessageBox(const char *name, const char16_t *text, uint32_t boxFlags)
    : CWidgetInterface(name, -1), flags(boxFlags), message(text) {}

CWidgetMessageBox::CWidgetMessageBox(const char *name, int32_t textId, uint32_t boxFlags)
    : CWidgetInterface(name, -1), flags(boxFlags), message(CatalogMessage(textId)) {}

CWidgetMessageBox::~CWidgetMessageBox() {
    // The pointer is touched only while a task named Mouse is registered.
    if (FindTask("Mouse"))
        SetMouseCursor(kPointerDefault);
}

void CWidgetMessageBox::TooltipIds(uint32_t boxFlags, int32_t &first, int32_t &second) {
    // The one-button bits win over the pairs: 0x10 together with 0x80 gives 501 and 0, not 501 and
    // 502.
    if (boxFlags & kOneButtonOk) {
        first = 501, second = 0;
    } else if (boxFlags & kOneButtonCancel) {
        first = 502, second = 0;
    } else if (boxFlags & kButtons503And504) {
        first = 503, second = 504;
    } else if (boxFlags & kButtons501And502) {
        first = 501, second = 502;
    } else if (boxFlags & kButtons503And502) {
        first = 503, second = 502;
    } else {
        first = second = -1;
    }
}

void CWidgetMessageBox::OnCreate() {
    // The box relies on all four widgets: a template without them is a fatal error naming it.
    iconWidget = Expect<CWidgetStatique>(kIconId);
    textWidget = Expect<CWidgetStatique>(kTextId);
    firstButton = Expect<CWidgetBouton>(kFirstButtonId);
    secondButton = Expect<CWidgetBouton>(kSecondButtonId);
    twoButtons = (flags & (kOneButtonOk | kOneButtonCancel)) == 0;

    // OnNotify accepts Enter and Escape only from this button, so it must hold the focus for the
    // keys to answer the box.
    firstButton->ForceFocus();
    firstButton->SetRollover(true, kPointerOverButton);
    secondButton->SetRollover(true, kPointerOverButton);

    int32_t first = -1, second = -1;
    TooltipIds(flags, first, second);
    if (twoButtons) {
        // With no button bit set there are still two buttons, but both ids are -1 and the
        // template's tooltips stay.
        if (first > 0) {
            firstButton->SetTooltipText(first, CWStr());
            secondButton->SetTooltipText(second, CWStr());
        }
    } else {
        secondButton->Hide();
        firstButton->SetTooltipText(first, CWStr());
    }

    if (const char *icon = IconName(flags)) {
        // The template's picture stays attached; the icon's Layout hides it.
        iconWidget->bitmapSprite = iconWidget->AddSprite(icon, 1, false, false, 0, nullptr, nullptr);
        iconWidget->bitmapName = icon;
        iconWidget->Layout();
        iconWidget->Invalidate();
    }

    // Runs after the icon is set, since it reads the icon's size, and before the centring, which
    // needs the final box size.
    LayoutBox();
    MoveTo(Interfaces.resolution / 2, Interfaces.height / 2, true);
}

// Measures the text first, then derives the box, then places the widgets inside it. Example: two
// lines of 16 pixels, 200 wide, a 32 x 32 icon and two 80 x 24 buttons ask for max(200 + 32 + 30,
// 190) = 262 by max(32, 32) + 24 + 30 = 86.
void CWidgetMessageBox::LayoutBox() {
    const int32_t w1 = firstButton->GetWidth(), h1 = firstButton->GetHeight();
    const int32_t h2 = secondButton->GetHeight();
    const int32_t wi = iconWidget->GetWidth(), hi = iconWidget->GetHeight();

    textWidget->SetText(message);
    int32_t lines = 1, lineHeight = 0, textWidth = 0;
    // Without a caption object the text counts as 0 by 0, and the icon and buttons alone decide
    // the box size.
    if (CTextDraw *caption = textWidget->GetCaptionObject()) {
        if (auto *box = dynamic_cast<CTextBox *>(caption)) {
            lines = box->GetLineCount(nullptr);
            for (int32_t line = 0; line < lines; ++line) {
                GdiSize size{0, 0};
                box->GetLineSize(size, line, nullptr);
                // Only the first line's height is kept and multiplied by the line count, while the
                // width is that of the widest line.
                if (line == 0)
                    lineHeight = size.cy;
                textWidth = std::max<int32_t>(textWidth, size.cx);
            }
        } else {
            GdiSize size{0, 0};
            caption->GetTextExtent(size, nullptr);
            lineHeight = size.cy;
            textWidth = size.cx;
        }
    }
    const int32_t textHeight = lines * lineHeight;
    textWidget->SetSize(textWidth, textHeight);
    textWidget->RebuildCaption();

    int32_t width = textWidth + wi + 30;
    width = std::max(width, twoButtons ? 2 * w1 + 30 : w1 + 20);
    const int32_t height = std::max(textHeight, hi) + h1 + 30;
    boxWidth = width;
    boxHeight = height;
    SetSize(width, height);

    // The interior is the re-tiled root less its border tiles: the tiling adds a tile on each side
    // and rounds up to whole tiles, so the size asked is not the box's.
    const int32_t tile = GetPatternTile();
    const CWidgetRect r = GetRect();
    const int32_t L = r.left + tile, T = r.top + tile;
    const int32_t innerWidth = GetWidth() - 2 * tile, innerHeight = GetHeight() - 2 * tile;
    if (twoButtons) {
        // Positions are button centres. With 80-pixel buttons they lie 45 pixels either side of
        // the middle, which leaves a gap of 10 between them.
        secondButton->MoveTo(L + innerWidth / 2 + w1 / 2 + 5, T + innerHeight - h1 / 2 - 10, true);
        firstButton->MoveTo(L + innerWidth / 2 - w1 / 2 - 5, T + innerHeight - h2 / 2 - 10, true);
    } else {
        firstButton->MoveTo(L + innerWidth / 2, T + innerHeight - h1 / 2 - 10, true);
    }
    iconWidget->MoveTo(L + 10, T + 10, false);
    // 10 pixels before the icon and 15 after it make the 25; the last 5 of the 30 added to the
    // width remain to the right of the text.
    textWidget->MoveTo(L + wi + 25, T + 15, false);
}

void CWidgetMessageBox::End(bool answer) {
    result = answer ? 1 : 0;
    ended = 1;
}

bool CWidgetMessageBox::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    // A null sender becomes -1, which matches no button, so its clicks and keys are ignored.
    const int32_t senderId = sender ? sender->GetId() : -1;
    switch (type) {
    case kNotifyHover:
        // A shape number of 99 or less leaves the pointer as it is.
        if (b == 0)
            SetMouseCursor(kPointerDefault);
        else if (b == 1 && a > 99)
            SetMouseCursor(a);
        break;
    case kNotifyClick:
        if (senderId == kFirstButtonId)
            End(true);
        else if (senderId == kSecondButtonId)
            End(false);
        break;
    // Escape answers false even when the box shows a single button.
    case kNotifyEscape:
        if (senderId == kFirstButtonId)
            End(false);
        break;
    case kNotifyEnter:
        if (senderId == kFirstButtonId)
            End(true);
        break;
    default:
        break;
    }
    return true;
}
