/*
 * Shows wrapped text that a slider can scroll by whole lines, and lays link buttons and anchored
 * widgets over that text. RebuildCaption measures the line height and the lines that fit, and
 * clears rangeSet; the next Update then gives the slider its range. A slider notification leads to
 * ScrollToSlider, which scrolls the caption and cuts it again to whole lines. The hypertext class
 * extends the same two virtual steps: a rebuild also recreates the link buttons, and a scroll also
 * moves buttons and puces by the distance the caption moved. Links and puces hold plain pointers
 * to child widgets, so those are destroyed through DestroyChild before their records are dropped.
 */
#include "ui/statique_multi.h"

#include "ui/button.h"
#include "ui/slider.h"
#include "ui/statique.h"

#include <algorithm>

// --- the multi-line text ---

bool CWidgetStatiqueMulti::ParseParams(const CStr *args, int32_t count) {
    SetupFromTemplate(args);
    auto number = [&](int32_t at) { return TemplateNumber(TemplateArg(args, at)); };
    for (int32_t i = 6; i < count; ++i) {
        if (ParseCommonKeyword(args, count, i))
            continue;
        const char *word = args[i].Text();
        if (CompareNoCase(word, "TEXTE") == 0) {
            // Caption values 1 to 16, then the margin; always multi-line.
            int32_t at = i;
            // A copy of the index is passed because this keyword has 17 values, one fewer than
            // ReadCaptionValues consumes. With i at 6, values 1 to 16 are args[7] to args[22], the
            // margin is args[23], and i ends on 23. The multiLine and margin read by the helper
            // are one place off here, so both are replaced.
            CCaptionValues values = ReadCaptionValues(args, at);
            values.multiLine = 1;
            values.margin = number(i + 17);
            i += 17;
            SetCaption(values);
        } else if (CompareNoCase(word, "BITMAPS") == 0) {
            bitmapName = TemplateArg(args, ++i);
        } else if (CompareNoCase(word, "PARAMS") == 0) {
            params = number(i + 1) != 0;
            autoHide = number(i + 2) != 0;
            i += 2;
        } else if (CompareNoCase(word, "ASCENSEUR") == 0) {
            // Only a slider can be the scroll bar.
            if (auto *slider = FindReferenced<CWidgetSlider>("ASCENSEUR", TemplateArg(args, ++i))) {
                // The slider's name has been consumed even when no slider matches; in that case
                // the three scroll bar steps are skipped and the text stays uncut.
                AddChild(slider);
                scrollBar = slider;
                hasScrollBar = true;
            }
        }
        // Any other word is skipped on its own.
    }
    return true;
}

void CWidgetStatiqueMulti::Create() {
    bitmapSprite = AddSprite(bitmapName.Text(), 1, false, false, 0, nullptr, nullptr);
    // Layout runs before the rebuild, which measures the control's height. Both calls are virtual,
    // so in the hypertext class the link buttons are made here as well.
    Layout();
    RebuildCaption();
}

void CWidgetStatiqueMulti::Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption,
                                     const char *bitmap, bool withParams) {
    if (applyCaption) {
        SetCaption(caption);
        if (caption.textId == 0)
            SetText(text);
    }
    bitmapName = bitmap ? bitmap : "";
    params = withParams;
    Create();
}

// Without a caption the size stays 0 by 0, which RebuildCaption turns into zero visible lines.
GdiSize CWidgetStatiqueMulti::GetLineSize() {
    GdiSize size{0, 0};
    if (caption)
        caption->GetTextExtent(size, nullptr);
    return size;
}

int32_t CWidgetStatiqueMulti::GetLineCount() {
    // An empty text has no line (the text box still lays out one empty line).
    if (captionText.IsEmpty())
        return 0;
    // A caption that is missing or is not a CTextBox counts as no lines.
    auto *box = dynamic_cast<CTextBox *>(caption.get());
    return box ? box->GetLineCount(nullptr) : 0;
}

void CWidgetStatiqueMulti::CutToWholeLines() {
    auto *box = dynamic_cast<CTextBox *>(caption.get());
    if (!hasScrollBar || !box)
        return;
    // With lines of 16 pixels and 5 visible, 80 pixels are shown. The box is measured from its own
    // top, while the clip is pinned to the control's top, so the window on the text stays put when
    // the box is elsewhere.
    const int32_t shown = lineHeight * visibleLines;
    box->box.bottom = box->box.top + shown;
    box->clip.left = box->box.left;
    box->clip.right = box->box.right;
    box->clip.top = rect.top;
    box->clip.bottom = rect.top + shown;
}

void CWidgetStatiqueMulti::RebuildCaption() {
    CWidgetObjet::RebuildCaption();
    // The old slider range belongs to the previous text or size; clearing this makes the next
    // Update compute it again.
    rangeSet = false;
    lineHeight = GetLineSize().cy;
    // A control too low for the 6-pixel frame shows no line at all.
    const int32_t room = GetHeight() - 6;
    // A height of 100 leaves 94 pixels of room, and 94 / 16 gives 5 whole lines. The lineHeight
    // test also prevents a division by zero when there is no caption to measure.
    visibleLines = lineHeight > 0 && room > 0 ? room / lineHeight : 0;
    CutToWholeLines();
}

void CWidgetStatiqueMulti::ScrollToSlider() {
    if (!scrollBar)
        return;
    // Slider values count from 1: value 1 means no scroll, and value 3 with 16-pixel lines scrolls
    // by 32. The cut is redone afterwards because it depends on where the text box now lies.
    SetCaptionScroll(lineHeight * (scrollBar->GetValue() - 1));
    CutToWholeLines();
}

void CWidgetStatiqueMulti::Layout() {
    CWidgetObjet::Layout();
    ShowAllSprites(false);
    ShowSprite(bitmapSprite, true);
    CutToWholeLines();
    if (scrollBar) {
        // The position given is the bar's centre. With the control's left at 10, a width of 200
        // and a bar 16 wide, the centre is 218, so the bar starts at 210, flush with the control's
        // right edge.
        scrollBar->MoveTo(rect.left + scrollBar->GetWidth() / 2 + GetWidth(), rect.top + GetHeight() / 2, true);
        ScrollToSlider();
    }
}

// Sets the slider's range and visibility once per caption rebuild. An empty text leaves rangeSet
// false, so the work is repeated on later updates until there are lines to count.
void CWidgetStatiqueMulti::Update() {
    CWidgetObjet::Update();
    if (!scrollBar || rangeSet || !caption)
        return;
    const int32_t lines = GetLineCount();
    if (lines != 0) {
        rangeSet = true;
        const int32_t first = scrollBar->GetValue() - 1;
        // For 20 lines with 5 visible the first argument is 16, one position for each possible
        // first line from 1 to 16. When everything fits there is a single position. The current
        // value, made zero-based, is passed along to keep the reader's place.
        if (lines > visibleLines)
            scrollBar->SetRange(lines - visibleLines + 1, visibleLines - 1, first);
        else
            scrollBar->SetRange(1, 1, first);
        scrollBar->Layout();
    }
    if (autoHide && visibleLines >= lines)
        scrollBar->Hide();
    else
        scrollBar->Show();
}

void CWidgetStatiqueMulti::SetScrollPos(int32_t value) {
    if (scrollBar)
        scrollBar->SetValue(value);
}

bool CWidgetStatiqueMulti::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (scrollBar && sender == scrollBar && type == kNotifySlider)
        ScrollToSlider();
    return CWidgetObjet::OnNotify(sender, type, a, b);
}

// --- the hypertext ---

CWidgetStatiqueMultiHyper::~CWidgetStatiqueMultiHyper() = default;

// Buttons are destroyed before the list is cleared, since the list holds the pointers to them. Ids
// are positions in the given list, inactive entries included: if the second of three is inactive,
// the links get ids 0 and 2.
void CWidgetStatiqueMultiHyper::SetLinks(const std::vector<CHyperLinkDesc> *descriptions) {
    for (CHyperLink &link : links)
        if (link.button)
            DestroyChild(link.button);
    links.clear();
    if (!descriptions)
        return;
    int32_t number = 0;
    for (const CHyperLinkDesc &d : *descriptions) {
        if (d.active) {
            CHyperLink link;
            link.id = number;
            link.text = d.text;
            link.occurrence = d.occurrence;
            link.dataA = d.dataA;
            link.dataB = d.dataB;
            link.marked = d.marked;
            links.push_back(link);
        }
        ++number;
    }
}

void CWidgetStatiqueMultiHyper::SetTextAndLinks(const CWStr &text, const std::vector<CHyperLinkDesc> *descriptions) {
    // The links go in first so that a caption rebuilt for the new text makes its buttons from the
    // new links.
    SetLinks(descriptions);
    SetText(text);
}

// The colour is stored on the caption object, so RebuildCaption calls this again to put it on the
// current one.
void CWidgetStatiqueMultiHyper::ApplyBackground() {
    if (backgroundSet && caption)
        caption->backgroundColour = background.value;
}

void CWidgetStatiqueMultiHyper::SetColors(bool keepBackground, int32_t backR, int32_t backG, int32_t backB,
                                          int32_t normalR, int32_t normalG, int32_t normalB, int32_t pressedR,
                                          int32_t pressedG, int32_t pressedB, int32_t markedR, int32_t markedG,
                                          int32_t markedB, bool style) {
    linkStyle = style;
    normalColour = ColourARGB(normalR, normalG, normalB, 255);
    pressedColour = ColourARGB(pressedR, pressedG, pressedB, 255);
    markedColour = ColourARGB(markedR, markedG, markedB, 255);
    if (!keepBackground) {
        background = ColourARGB(backR, backG, backB, 255);
        backgroundSet = true;
        ApplyBackground();
    }
    // Each button takes its colours when it is made, so existing buttons are replaced to show the
    // new ones.
    ClearLinkButtons();
    BuildLinkButtons();
}

void CWidgetStatiqueMultiHyper::Configure(bool applyCaption, const CWStr &text, const CCaptionValues &captionValues,
                                          const char *bitmap, bool withParams, bool keepBackground, int32_t backR,
                                          int32_t backG, int32_t backB, int32_t normalR, int32_t normalG,
                                          int32_t normalB, int32_t pressedR, int32_t pressedG, int32_t pressedB,
                                          int32_t markedR, int32_t markedG, int32_t markedB, bool style) {
    linkStyle = style;
    CCaptionValues values = captionValues;
    values.multiLine = 1;
    CWidgetStatiqueMulti::Configure(applyCaption, text, values, bitmap, withParams);
    normalColour = ColourARGB(normalR, normalG, normalB, 255);
    pressedColour = ColourARGB(pressedR, pressedG, pressedB, 255);
    markedColour = ColourARGB(markedR, markedG, markedB, 255);
    if (!keepBackground) {
        background = ColourARGB(backR, backG, backB, 255);
        backgroundSet = true;
        ApplyBackground();
    }
}

// Drops the buttons but keeps the links, ready for BuildLinkButtons. The pending offset goes too,
// because a new button is placed from a fresh measurement.
void CWidgetStatiqueMultiHyper::ClearLinkButtons() {
    for (CHyperLink &link : links) {
        if (link.button)
            DestroyChild(link.button);
        link.button = nullptr;
        link.pendingOffset = 0;
    }
}

// Each search starts where the previous match ended, so links are expected in reading order. A
// link whose words are not found returns 0, and the next search begins again at the start of the
// text.
void CWidgetStatiqueMultiHyper::BuildLinkButtons() {
    int32_t start = 0;
    for (CHyperLink &link : links)
        start = MakeLinkButton(link, start);
}

int32_t CWidgetStatiqueMultiHyper::MakeLinkButton(CHyperLink &link, int32_t searchStart) {
    auto *box = dynamic_cast<CTextBox *>(caption.get());
    if (!box)
        return 0;
    // The measure is taken left to right; switching the direction rebuilds the caption, which
    // must not rebuild the links meanwhile.
    linksEnabled = false;
    const bool mirrored = rightToLeft != 0;
    if (mirrored)
        SetRightToLeft(false);
    // The caption is fetched again because changing the direction may have replaced the object
    // that box pointed to.
    box = dynamic_cast<CTextBox *>(caption.get());
    RECT found{};
    int32_t end = 0;
    if (box) {
        box->GetLineCount(nullptr);
        box->FindTextRect(found, nullptr, link.text.Text(), end, searchStart, link.occurrence);
    }
    if (mirrored)
        SetRightToLeft(true);
    // Restored before the early return below; left false, it would stop later rebuilds from making
    // any link button.
    linksEnabled = true;
    // The rectangle and end were zeroed before the search, so all five still being zero means
    // nothing was found.
    const bool matched = !(found.left == 0 && found.top == 0 && found.right == 0 && found.bottom == 0 && end == 0);
    if (!matched)
        return 0;
    auto *button = new CWidgetBouton(GetSoundBank());
    const int32_t width = found.right - found.left + 2;
    const int32_t height = found.bottom - found.top + 2;
    // Mirrored text is reflected inside the control: with edges at 100 and 300, words measured
    // from 120 to 160 get x = 100 + 300 - 160 + 1 = 241.
    const int32_t x = mirrored ? rect.left + rect.right - found.right + 1 : found.left;
    button->Setup("Bouton Link", kLinkIdBase + link.id, x, found.top, width, height);
    CCaptionValues values;
    values.textId = 0;
    const ColourARGB colour = link.marked ? markedColour : normalColour;
    values.red = colour.GetChannel(0);
    values.green = colour.GetChannel(1);
    values.blue = colour.GetChannel(2);
    values.fontName = fontName;
    values.fontSize = fontSize;
    std::copy(std::begin(fontFlags), std::end(fontFlags), values.fontFlags);
    // The button copies the caption's font so that its words cover the originals; only this flag
    // follows linkStyle instead.
    values.fontFlags[3] = linkStyle ? 1 : 0;
    values.shadow = shadow;
    values.outline = outline;
    values.alignment = alignment;
    button->Configure(true, link.text, values, "", "", "", "", "", false, 1, 0);
    button->SetRollover(true, 104);
    button->countsInParentExtent = 0;
    button->SetPressedColour(pressedColour);
    AddChild(button);
    link.button = button;
    link.pendingOffset = 0;
    // A button whose top-left corner lies outside the control starts hidden; ScrollToSlider shows
    // it once it scrolls into view.
    if (!Contains(button->GetRect().left, button->GetRect().top))
        button->Hide();
    return end;
}

void CWidgetStatiqueMultiHyper::RebuildCaption() {
    CWidgetStatiqueMulti::RebuildCaption();
    ApplyBackground();
    // Words joined by the joiner ('#', the databases' link words) wrap as one and then show
    // blanks, so that the link buttons find their words as the links spell them.
    if (auto *box = dynamic_cast<CTextBox *>(caption.get()))
        box->WrapLines(nullptr, true);
    // MakeLinkButton turns linksEnabled off while it switches direction. Without this test the
    // rebuild it causes would destroy and remake buttons in the middle of the loop over links.
    if (linksEnabled) {
        ClearLinkButtons();
        BuildLinkButtons();
    }
}

void CWidgetStatiqueMultiHyper::ScrollToSlider() {
    const int32_t old = captionScroll;
    CWidgetStatiqueMulti::ScrollToSlider();
    // Scrolling forward from 0 to 32 gives -32, so the widgets move up with the text.
    const int32_t delta = old - captionScroll;
    if (delta == 0)
        return;
    // A widget that would leave the control is hidden and not moved; the distance it owes is kept
    // in pending. With the control's top at 100 and a button at 110, a delta of -16 would give 94,
    // so it is hidden with -16 pending. A following +16 makes the candidate 0, and it reappears at
    // 110.
    auto follow = [&](CWidgetObjet *widget, int32_t &pending) {
        const int32_t candidate = delta + pending;
        const CWidgetRect r = widget->GetRect();
        // Both left corners must be inside, so a widget only partly in view vertically is hidden.
        const bool inside = Contains(r.left, r.top + candidate) && Contains(r.left, r.bottom + candidate);
        if (inside) {
            if (!widget->IsVisible())
                widget->Show();
            widget->MoveBy(0, candidate);
            pending = 0;
        } else {
            if (widget->IsVisible())
                widget->Hide();
            pending = candidate;
        }
    };
    for (CHyperLink &link : links)
        if (link.button)
            follow(link.button, link.pendingOffset);
    for (CHyperPuce &puce : puces)
        if (puce.widget)
            follow(puce.widget, puce.pendingOffset);
}

// A click on a link button is sent again as kNotifyLink with this control as sender, carrying the
// link's data. That second call skips the click branch and goes on to the base class. Clicks from
// other widgets, even with ids in the link range, pass through unchanged.
bool CWidgetStatiqueMultiHyper::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (type == kNotifyClick && sender && sender->GetId() >= kLinkIdBase) {
        // Only a link's own button is a link click; its plain click goes no further.
        for (const CHyperLink &link : links)
            if (link.button && link.button == sender && link.id == sender->GetId() - kLinkIdBase)
                return OnNotify(this, kNotifyLink, link.dataA, link.dataB);
    }
    return CWidgetStatiqueMulti::OnNotify(sender, type, a, b);
}

void CWidgetStatiqueMultiHyper::ApplyPuceSound(int32_t volume) {
    // Only buttons play a sound when clicked.
    for (CHyperPuce &puce : puces)
        if (auto *button = dynamic_cast<CWidgetBouton *>(puce.widget))
            button->SetSound(puceSound.Text(), volume);
}

// Null, the control itself and a widget that holds this control are refused, since adopting either
// of the last two would make a loop in the widget tree.
void CWidgetStatiqueMultiHyper::AddPuce(CWidgetObjet *widget) {
    if (!widget || widget == this || widget->Holds(this))
        return;
    puces.push_back({widget, 0});
    widget->countsInParentExtent = 0;
    if (hasPuceSound)
        ApplyPuceSound(100);
    const CWidgetRect r = widget->GetRect();
    if (!Contains(r.left, r.top) || !Contains(r.left, r.bottom))
        widget->Hide();
    AddChild(widget);
}

void CWidgetStatiqueMultiHyper::ClearPuces() {
    for (CHyperPuce &puce : puces)
        if (puce.widget)
            DestroyChild(puce.widget);
    puces.clear();
}

// The name is kept as well as applied, so puces added later receive the sound too.
void CWidgetStatiqueMultiHyper::SetPuceSound(const char *name, int32_t volume) {
    hasPuceSound = true;
    puceSound = name ? name : "";
    ApplyPuceSound(volume);
}

// The id is the link's position in the list given to SetLinks. On failure a and b are left
// untouched.
bool CWidgetStatiqueMultiHyper::GetLinkData(int32_t linkId, int32_t &a, int32_t &b) const {
    for (const CHyperLink &link : links) {
        if (link.id == linkId) {
            a = link.dataA;
            b = link.dataB;
            return true;
        }
    }
    return false;
}
