// What every widget shows and plays besides its children: sprites, patterns, border, caption,
// tooltip, rollover, animation and sounds.
#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/task_registry.h"
#include "media/sound_bank.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"
#include "ui/widget.h"

#include <algorithm>
#include <cstring>

namespace {

// The widget's bounds and the sprite's clip are both inclusive, so the four values are copied
// without adding 1.
void ClipTo(CSprite *sprite, const CWidgetRect &area) {
    // The sprite library reads the clip's right and bottom as inclusive.
    sprite->clip[0] = area.left;
    sprite->clip[1] = area.top;
    sprite->clip[2] = area.right;
    sprite->clip[3] = area.bottom;
}

RECT ToRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    RECT r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// The tens digit of a code picks the vertical place (0 top, 1 centre, 2 bottom), the units digit
// the horizontal one. Below 10, 0 is left and 1 centre; from 10 up, 0 is centre and 1 left; 2 is
// right in each group. An unknown code falls back to left and top, like 0.
uint32_t BoxFormat(int32_t alignment) {
    switch (alignment) {
    case 0:
        return 0;
    case 1:
        return kTextCentre;
    case 2:
        return kTextRight;
    case 10:
        return kTextCentre | kTextVCentre;
    case 11:
        return kTextVCentre;
    case 12:
        return kTextRight | kTextVCentre;
    case 20:
        return kTextCentre | kTextBottom;
    case 21:
        return kTextBottom;
    case 22:
        return kTextRight | kTextBottom;
    default:
        return 0;
    }
}

constexpr uint32_t kTextWordEllipsis = 0x40000;

} // namespace

// --- sprites ---

CSprite *CWidgetObjet::AddSprite(const char *name, int32_t spriteId, bool loop, bool centred, int32_t playCount,
                                 const char *folder, const char *fallbackFolder) {
    // A null, empty or one-character name means "no sprite" and gives null quietly, which is how
    // widgets without a background get through SetBackground. A longer name that is not found in
    // either folder is an error.
    if (!name || std::strlen(name) < 2)
        return nullptr;
    CSprite *sprite = sprites->GetSprite(name, spriteId, folder);
    if (!sprite && fallbackFolder)
        sprite = sprites->GetSprite(name, spriteId, fallbackFolder);
    // The sprite is dereferenced just below, so control must not come back from ThrowError.
    if (!sprite)
        ThrowError("CWidgetObjet::AddSprite : Sprite non trouv\xE9 (nom:%s;id_widget:%d;id:%d) !", name, id,
                   spriteId);
    // The sprite instance has no play count of its own: a looping one steps frame by frame.
    if (sprite->set && sprite->set->GetCount() >= 1 && loop)
        sprite->step = 1;
    (void)playCount;
    // A widget set up without a size takes it from the sprite: with left 10 and right 9 the width
    // is 0, and a sprite 32 pixels wide moves right to 41. This has to come before the placing,
    // because PlaceSprite clips the sprite to the rectangle.
    int32_t w = 0, h = 0;
    GetSpriteSize(sprite, w, h);
    if (GetWidth() <= 0)
        rect.right = rect.left + w - 1;
    if (GetHeight() <= 0)
        rect.bottom = rect.top + h - 1;
    if (centred)
        PlaceSprite(sprite, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, true);
    else
        PlaceSprite(sprite, rect.left, rect.top, false);
    ShowSprite(sprite, true);
    return sprite;
}

bool CWidgetObjet::ShowSprite(CSprite *sprite, bool on) {
    if (!sprite)
        return false;
    // Only a real change of visibility asks for a redraw, so repeated calls with the same value
    // cost nothing.
    if ((sprite->flags != 0) != on)
        Invalidate();
    sprite->flags = on ? 1 : 0;
    return true;
}

bool CWidgetObjet::PlaceSprite(CSprite *sprite, int32_t x, int32_t y, bool centred) {
    if (!sprite)
        return false;
    // A sprite that was explicitly placed at these coordinates returns here, with neither a new
    // clip nor a redraw. One still at its default position goes on even if the numbers agree.
    if (!sprite->defaultPosition && sprite->x == x && sprite->y == y)
        return true;
    // Here x and y name the centre and become the top-left corner: a sprite 33 pixels wide centred
    // on 100 starts at 100 - 16 = 84.
    if (centred) {
        int32_t w = 0, h = 0;
        GetSpriteSize(sprite, w, h);
        x -= w / 2;
        y -= h / 2;
    }
    sprite->x = x;
    sprite->y = y;
    sprite->defaultPosition = false;
    ClipTo(sprite, rect);
    Invalidate();
    return true;
}

// Unlike ShowSprite, this writes the flags without calling Invalidate, so the change alone
// requests no redraw.
void CWidgetObjet::ShowAllSprites(bool on) {
    for (auto *n = sprites->sprites.GetHead(); n; n = n->next)
        static_cast<CSprite *>(n)->flags = on ? 1 : 0;
}

// Measures the sprite's current frame, so the answer can differ from frame to frame. A null
// sprite, or one without a set, measures 0 by 0.
void CWidgetObjet::GetSpriteSize(CSprite *sprite, int32_t &width, int32_t &height) const {
    width = height = 0;
    if (sprite && sprite->set)
        sprite->set->GetSpriteSize(sprite->frame, width, height);
}

void CWidgetObjet::ReleaseSprite(CSprite *sprite) {
    if (!sprite)
        return;
    // The widget's own pointers to the sprite are cleared before the manager releases it, so that
    // neither the background nor a pattern slot is left dangling. Other holders of the pointer
    // must drop it themselves.
    if (sprite == background)
        background = nullptr;
    for (CSprite *&p : patternSprites)
        if (p == sprite)
            p = nullptr;
    sprites->ReleaseSprite(sprite);
}

void CWidgetObjet::DrawSprites(CSurfaceDesc &target) {
    sprites->DrawAll(target);
}

void CWidgetObjet::SetBackground(const char *name) {
    // The old background goes first; ReleaseSprite accepts null, so a first call needs no test. If
    // the name is too short for AddSprite, the widget simply ends up without a background.
    ReleaseSprite(background);
    background = nullptr;
    backgroundName = name;
    background = AddSprite(name, 0, false, false, 0, nullptr, nullptr);
}

void CWidgetObjet::Create() {
    if (!patterns) {
        // A copy is needed because SetBackground assigns to backgroundName, and the text passed in
        // must not belong to the string being overwritten.
        CStr name = backgroundName;
        SetBackground(name.Text());
        return;
    }
    // Piece k is sprite id k + 1. DrawPatterns relies on this order: 0 to 3 are the corners
    // clockwise from the top left, 4 left edge, 5 top edge, 6 right edge, 7 bottom edge, 8 the
    // inside.
    for (int k = 0; k < 9; ++k) {
        patternSprites[k] = AddSprite(patternNames[k].Text(), k + 1, false, false, 0, nullptr, nullptr);
        // Drawn only by the pattern drawing.
        if (patternSprites[k])
            patternSprites[k]->flags = 0;
    }
    // Until now the rectangle describes the inner area; SetSize rounds it up to whole tiles and
    // adds the frame around it.
    if (GetWidth() >= 1 && GetHeight() >= 1)
        SetSize(GetWidth(), GetHeight());
}

void CWidgetObjet::SetSize(int32_t width, int32_t height) {
    // With patterns, width and height are those of the inside, and rect goes in with the inner
    // corner and comes out as the outer rectangle. Example with tile 16, left 100, width 50: 4
    // columns make 64 pixels, the excess 14 is split so left becomes 93, and a frame tile on each
    // side gives 77 to 172, which is 6 tiles.
    if (patterns) {
        int32_t w = 0, tile = 0;
        // The height of piece 0 serves as the tile size in both directions, so the pieces are
        // taken to be square. Without that piece the rectangle stays unchanged.
        GetSpriteSize(patternSprites[0], w, tile);
        if (tile <= 0)
            return;
        // The sums are done in 64 bits and clamped when stored, so that extreme sizes do not wrap.
        // A negative size counts as no rows or columns.
        const int64_t t = tile;
        const int64_t rows = std::max<int64_t>(0, (int64_t{height} + t - 1) / t);
        const int64_t columns = std::max<int64_t>(0, (int64_t{width} + t - 1) / t);
        int64_t top = rect.top, left = rect.left;
        if (rows * t > height)
            top -= (rows * t - height) / 2;
        if (columns * t > width)
            left -= (columns * t - width) / 2;
        auto clamp = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
        };
        patternTile = tile;
        patternRows = clamp(rows);
        patternColumns = clamp(columns);
        rect = {clamp(left - t), clamp(top - t), clamp(left + t * (columns + 1) - 1),
                clamp(top + t * rows + t - 1)};
        Invalidate();
        return;
    }
    // Bounds are inclusive, so a width of 0 stores right = left - 1, which AddSprite later reads
    // as "no size yet".
    rect.right = rect.left + width - 1;
    rect.bottom = rect.top + height - 1;
    // Sprite clips are copies of the rectangle and must follow it; the sprites' positions are left
    // alone.
    for (auto *n = sprites->sprites.GetHead(); n; n = n->next)
        ClipTo(static_cast<CSprite *>(n), rect);
    Invalidate();
}

void CWidgetObjet::DrawBackgroundIn(CSurfaceDesc *target, const CWidgetRect &area, int32_t pass) {
    if (pass != kPixelPass || !target)
        return;
    // Without patterns only the background is narrowed to the area; the other sprites are drawn
    // with the clips they already have.
    if (!patterns) {
        if (background)
            ClipTo(background, area);
        DrawSprites(*target);
        return;
    }
    // The clipping to the area happens here, since DrawPatterns does not look at its area
    // argument.
    for (CSprite *s : patternSprites)
        if (s)
            ClipTo(s, area);
    DrawPatterns(*target, area);
}

void CWidgetObjet::DrawPatterns(CSurfaceDesc &target, const CWidgetRect &) {
    const int32_t t = patternTile;
    if (t <= 0)
        return;
    // Column 0 and column patternColumns + 1 are the frame, the columns between them the inside,
    // and rows work the same way. This must agree with the rectangle SetSize computes: for left
    // 77, 4 columns and tile 16, farX is 157 and the last tile ends at 172.
    const int64_t x0 = rect.left, y0 = rect.top;
    const int64_t farX = x0 + int64_t{t} * (patternColumns + 1);
    const int64_t farY = y0 + int64_t{t} * (patternRows + 1);
    // One sprite per piece is moved and drawn again for each tile. A missing piece leaves its
    // tiles empty, and a position that does not fit 32 bits is skipped.
    auto tile = [&](int k, int64_t x, int64_t y) {
        CSprite *s = patternSprites[k];
        if (!s || x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            return;
        s->x = static_cast<int32_t>(x);
        s->y = static_cast<int32_t>(y);
        s->defaultPosition = false;
        s->Draw(target, kSpriteCurrentFrame);
    };
    // Only the rows and columns of tiles that can touch the target are visited, however many the
    // widget has: tile k covers v0 + k * t to v0 + k * t + t - 1.
    auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); };
    // With v0 = -100 and tile 16 this gives 100 / 16 = 6, and tile 6 covers -4 to 11, the first to
    // reach pixel 0. The minimum is 1 because tile 0 belongs to the frame.
    auto firstShown = [&](int64_t v0) { return std::max<int64_t>(1, floorDiv(-v0, t)); };
    // With v0 = -100, size 640 and tile 16 this gives 739 / 16 = 46, which starts at 636. For a
    // widget wholly beyond the target the result is below the first tile, so the loops do not run;
    // floorDiv rounds down so that this also holds for negative values.
    auto lastShown = [&](int64_t v0, int32_t size, int32_t count) {
        return std::min<int64_t>(count, floorDiv(int64_t{size} - 1 - v0, t));
    };
    tile(0, x0, y0);
    tile(1, farX, y0);
    tile(2, farX, farY);
    tile(3, x0, farY);
    const int64_t firstColumn = firstShown(x0), lastColumn = lastShown(x0, target.width, patternColumns);
    const int64_t firstRow = firstShown(y0), lastRow = lastShown(y0, target.height, patternRows);
    for (int64_t i = firstRow; i <= lastRow; ++i) {
        const int64_t y = y0 + i * t;
        tile(4, x0, y);
        tile(6, farX, y);
        for (int64_t j = firstColumn; j <= lastColumn; ++j)
            tile(8, x0 + j * t, y);
    }
    for (int64_t j = firstColumn; j <= lastColumn; ++j) {
        const int64_t x = x0 + j * t;
        tile(5, x, y0);
        tile(7, x, farY);
    }
}

// --- caption ---

void CWidgetObjet::SetCaption(const CCaptionValues &v) {
    // A positive id that the catalogue lacks clears the text. An id of 0 or less keeps the present
    // text and only changes the look, so a text given through SetText survives.
    if (v.textId > 0) {
        CWStr text;
        if (GetInterfaceCatalog().GetString(v.textId, text)) {
            captionText = text;
            captionTextId = v.textId;
        } else {
            captionText = CWStr();
            captionTextId = -1;
        }
    } else {
        captionTextId = v.textId;
    }
    textColour = ColourARGB(v.red, v.green, v.blue, 255);
    fontName = v.fontName;
    fontSize = v.fontSize;
    std::memcpy(fontFlags, v.fontFlags, sizeof fontFlags);
    shadow = v.shadow;
    outline = v.outline;
    alignment = v.alignment;
    // The code is saved before any mirroring, so that SetRightToLeft(false) can bring back the
    // template's alignment.
    savedAlignment = v.alignment;
    multiLine = v.multiLine;
    margin = WithinReach(v.margin);
    hasCaption = 1;
    if (IsRightToLeft()) {
        rightToLeft = 1;
        alignment = MirrorAlignment(alignment);
    }
    captionScroll = 0;
    RebuildCaption();
}

// Builds the text object anew from the widget's fields, so it has to run after a change of text,
// font size, alignment or direction. Pointers obtained earlier from GetCaptionObject are invalid
// afterwards.
void CWidgetObjet::RebuildCaption() {
    if (!hasCaption)
        return;
    caption.reset();
    // The face is the interface's font; the widget contributes only the size and the style flags.
    const CStr face = GetInterfaceFontName();
    if (multiLine) {
        auto box = std::make_unique<CTextBox>(0, captionText.Text(), rect.left, rect.top, face.Text(), fontSize,
                                              fontFlags[0], fontFlags[1], fontFlags[2], fontFlags[3],
                                              fontFlags[4], fontFlags[5], fontFlags[6]);
        box->format = BoxFormat(alignment) | kTextWordBreak | kTextWordEllipsis;
        // Alignment is already mirrored here, so in a right-to-left widget these are the captions
        // set against the right side.
        if (rightToLeft && (alignment == 2 || alignment == 12 || alignment == 22))
            box->format |= kTextRtlReading;
        caption = std::move(box);
    } else {
        caption = std::make_unique<CTextDraw>(0, captionText.Text(), rect.left, rect.top, face.Text(), fontSize,
                                              fontFlags[0], fontFlags[1], fontFlags[2], fontFlags[3],
                                              fontFlags[4], fontFlags[5], fontFlags[6]);
    }
    GdiSize size;
    // Must precede PlaceCaption, which needs the measured size to centre or right-align. If
    // measuring fails, the previous size stays in use.
    if (caption->GetTextExtent(size, nullptr)) {
        captionWidth = size.cx;
        captionHeight = size.cy;
    }
    caption->rightToLeft = rightToLeft != 0;
    PlaceCaption();
    caption->textColour = textColour.value;
    // Until SetShadowColour has been called, the text object keeps its own effect colour.
    if (!shadowColourUnset)
        caption->effectColour = shadowColour.value;
    caption->shadow = shadow != 0;
    // Shadow and outline exclude each other, and the shadow wins.
    caption->outline = !shadow && outline != 0;
    Invalidate();
}

void CWidgetObjet::PlaceCaption() {
    if (!caption)
        return;
    if (auto *box = dynamic_cast<CTextBox *>(caption.get())) {
        // Scrolling lifts the top of the text box while the clip stays on the widget: with top 100
        // and scroll 30 the text starts at 70 but shows only from 100 down.
        box->box = ToRect(rect.left + margin, rect.top - captionScroll, rect.right, rect.bottom);
        box->clip = ToRect(rect.left + margin, rect.top, rect.right, rect.bottom);
        box->dirty = true;
        return;
    }
    // A single line is placed for codes 0 to 2 only, and is then centred vertically. With other
    // codes it keeps its position, which after RebuildCaption is the rectangle's top-left corner.
    if (alignment == 0 || alignment == 1 || alignment == 2) {
        const int32_t width = GetWidth(), height = GetHeight();
        int32_t x = rect.left + margin;
        // For left 100, width 200 and a caption of 80 pixels, x is 100 + 60 = 160.
        if (alignment == 1)
            x = rect.left + (width - captionWidth) / 2;
        else if (alignment == 2)
            x = rect.left + width - margin - captionWidth;
        // A right-to-left text is positioned by its right edge, so the caption's width is added:
        // 160 becomes 240 for 80 pixels.
        if (rightToLeft)
            x += captionWidth;
        caption->x = x;
        caption->y = rect.top + (height - captionHeight) / 2;
    }
    caption->clip = ToRect(rect.left, rect.top, rect.right, rect.bottom);
}

void CWidgetObjet::SetText(const CWStr &text) {
    captionText = text;
    hasCaption = 1;
    // The text no longer comes from the catalogue, so the id is dropped. Setting hasCaption lets a
    // widget that never had SetCaption show text with the default look.
    captionTextId = -1;
    captionScroll = 0;
    RebuildCaption();
}

bool CWidgetObjet::SetTextId(int32_t textId) {
    CWStr text;
    if (textId <= 0 || !GetInterfaceCatalog().GetString(textId, text))
        return false;
    SetText(text);
    // SetText resets the id to -1, so it is stored afterwards. When the lookup fails the old
    // caption stays untouched.
    captionTextId = textId;
    return true;
}

void CWidgetObjet::SetNumber(int32_t value) {
    CWStr text;
    text.Format(u"%d", value);
    captionText = text;
    captionTextId = -1;
    // Unlike SetText, this neither turns the caption on nor resets the scroll: without an existing
    // caption the number is only stored.
    RebuildCaption();
}

bool CWidgetObjet::SetTextColour(ColourARGB colour) {
    if (colour.value == textColour.value)
        return false;
    textColour = colour;
    // The colour does not affect the text's size, so the live object is changed in place and no
    // rebuild is needed.
    if (caption)
        caption->textColour = colour.value;
    Invalidate();
    return true;
}

bool CWidgetObjet::SetShadowColour(ColourARGB colour) {
    // The first call takes effect even if the colour equals the field's initial value, since until
    // then the text object was using its own colour.
    const bool wasUnset = shadowColourUnset != 0;
    shadowColourUnset = 0;
    if (!wasUnset && colour.value == shadowColour.value)
        return false;
    shadowColour = colour;
    if (caption)
        caption->effectColour = colour.value;
    Invalidate();
    return true;
}

bool CWidgetObjet::SetFontSize(int32_t size) {
    if (size == fontSize)
        return false;
    fontSize = size;
    RebuildCaption();
    return true;
}

void CWidgetObjet::SetCaptionScroll(int32_t pixels) {
    captionScroll = pixels;
    // Only a multi-line caption moves; the single-line branch of PlaceCaption does not use the
    // scroll.
    PlaceCaption();
    Invalidate();
}

// Carries over the widget's font size and style but not its colour, shadow or outline, which the
// caller sets if wanted.
CTextDraw *CWidgetObjet::CreateTextObject(const CWStr &text) {
    const CStr face = GetInterfaceFontName();
    return new CTextDraw(0, text.Text(), rect.left, rect.top, face.Text(), fontSize, fontFlags[0], fontFlags[1],
                         fontFlags[2], fontFlags[3], fontFlags[4], fontFlags[5], fontFlags[6]);
}

CTextBox *CWidgetObjet::CreateTextSprite(const CWStr &text) {
    const CStr face = GetInterfaceFontName();
    auto *box = new CTextBox(0, text.Text(), rect.left, rect.top, face.Text(), fontSize, fontFlags[0],
                             fontFlags[1], fontFlags[2], fontFlags[3], fontFlags[4], fontFlags[5], fontFlags[6]);
    box->box = ToRect(rect.left + margin, rect.top - captionScroll, rect.right, rect.bottom);
    // No alignment bits are added, so the text sits left and top whatever the widget's alignment.
    box->format = kTextWordBreak | kTextWordEllipsis;
    box->rightToLeft = false;
    return box;
}

void CWidgetObjet::SetBorder(bool on, ColourARGB colour, int32_t width) {
    border = on ? 1 : 0;
    borderColour = colour;
    borderWidth = width;
    Invalidate();
}

void CWidgetObjet::SetRightToLeft(bool on) {
    const uint8_t value = on ? 1 : 0;
    // A widget already in the requested direction ends the walk here, and its children are not
    // visited.
    if (rightToLeft == value)
        return;
    rightToLeft = value;
    if (on) {
        // Turning it on saves the code and mirrors it (0 becomes 2); turning it off restores the
        // saved code instead of mirroring back.
        savedAlignment = alignment;
        alignment = MirrorAlignment(alignment);
    } else {
        alignment = savedAlignment;
    }
    RebuildCaption();
    for (CWidgetObjet *c = FirstChild(); c; c = NextSibling(c))
        c->SetRightToLeft(on);
}

// --- tooltip ---

void CWidgetObjet::SetTooltip(const CTooltipValues &v, const CWStr &text) {
    tooltip = 1;
    tooltipTextId = v.textId;
    tooltipText = text;
    // A dark tooltip only sets white text; the background and frame colours keep their earlier
    // values, and ShowTooltipNow does not pass them on in that case.
    if (v.dark) {
        tooltipTextColour.value = 0xFFFFFFFF;
    } else {
        tooltipTextColour = ColourARGB(v.red, v.green, v.blue, 255);
        tooltipBackground = ColourARGB(v.backRed, v.backGreen, v.backBlue, 255);
        if (v.frame)
            tooltipFrameColour = ColourARGB(v.frameRed, v.frameGreen, v.frameBlue, 255);
    }
    std::memcpy(tooltipFontFlags, v.fontFlags, sizeof tooltipFontFlags);
    tooltipShadow = v.shadow;
    tooltipOutline = v.outline;
    tooltipFrame = v.frame;
    tooltipDark = v.dark;
}

// Returns the look and the text id but not the text itself, which the second argument of
// SetTooltip has to supply.
CTooltipValues CWidgetObjet::GetTooltipValues() const {
    CTooltipValues v;
    v.textId = tooltipTextId;
    v.red = tooltipTextColour.GetChannel(0);
    v.green = tooltipTextColour.GetChannel(1);
    v.blue = tooltipTextColour.GetChannel(2);
    std::memcpy(v.fontFlags, tooltipFontFlags, sizeof v.fontFlags);
    v.shadow = tooltipShadow;
    v.outline = tooltipOutline;
    v.frame = tooltipFrame;
    v.dark = tooltipDark;
    v.backRed = tooltipBackground.GetChannel(0);
    v.backGreen = tooltipBackground.GetChannel(1);
    v.backBlue = tooltipBackground.GetChannel(2);
    v.frameRed = tooltipFrameColour.GetChannel(0);
    v.frameGreen = tooltipFrameColour.GetChannel(1);
    v.frameBlue = tooltipFrameColour.GetChannel(2);
    return v;
}

void CWidgetObjet::SetTooltipText(int32_t textId, const CWStr &text) {
    tooltipTextId = textId;
    tooltipText = text;
    // The tooltip's timing is shared by the whole process, so this disarms it whichever widget
    // armed it. A tooltip on screen is hidden only if it belongs to this widget.
    Tooltip.armed = 0;
    if (Tooltip.owner == this && Tooltip.shown)
        HideTooltip(this);
}

void CWidgetObjet::ShowTooltipNow() {
    const int32_t px = mouseX, py = mouseY;
    // The tooltip goes below the pointer's shape. Without a mouse task the height counts as 0.
    int32_t pointerHeight = 0;
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        pointerHeight = mouse->shapeHeight;
    int32_t tx = px + 3, ty = py + pointerHeight;
    // The previous tooltip is dropped before the new text is checked, so a widget with an empty
    // text leaves none on screen.
    Tooltip.text.reset();
    Tooltip.shown = 0;
    CWStr text = tooltipText;
    // An id other than -1 is looked up at each showing; with -1 the stored text is used.
    if (tooltipTextId != -1)
        GetInterfaceCatalog().GetString(tooltipTextId, text);
    if (text.IsEmpty())
        return;
    const CStr face = GetInterfaceFontName();
    Tooltip.text = std::make_unique<CTextDraw>(0, text.Text(), tx, ty, face.Text(), Interfaces.fontSize,
                                               tooltipFontFlags[0], tooltipFontFlags[1], tooltipFontFlags[2],
                                               tooltipFontFlags[3], tooltipFontFlags[4], tooltipFontFlags[5],
                                               tooltipFontFlags[6]);
    CTextDraw &t = *Tooltip.text;
    t.textColour = tooltipTextColour.value;
    t.shadow = tooltipShadow != 0;
    t.outline = !tooltipShadow && tooltipOutline != 0;
    if (!tooltipDark) {
        Tooltip.background = tooltipBackground;
        if (tooltipFrame)
            Tooltip.frame = tooltipFrameColour;
    }
    Tooltip.frameFlag = tooltipFrame;
    Tooltip.dark = tooltipDark;
    GdiSize size;
    t.GetTextExtent(size, nullptr);
    const int32_t w = size.cx, h = size.cy;
    // Moves the text and its box together, with a small padding around the text. It must run again
    // after each change of tx or ty.
    auto place = [&] {
        t.x = tx;
        t.y = ty;
        Tooltip.left = tx - 4;
        Tooltip.top = ty - 2;
        Tooltip.right = tx + w + 3;
        Tooltip.bottom = ty + h + 2;
    };
    place();
    Tooltip.shown = 1;
    const int32_t boxWidth = Tooltip.right - Tooltip.left;
    const int32_t boxHeight = Tooltip.bottom - Tooltip.top;
    // Too low, the box flips above the pointer rather than sliding over it. With the pointer at
    // 590, its shape 32 high, screen height 600 and text height 20, ty starts at 622; the box is
    // 24 high, so ty becomes 590 - 24 - 5 = 561.
    if (ty + boxHeight >= Interfaces.height) {
        ty = py - boxHeight - 5;
        place();
    }
    // Too far right, the box is pushed back inside: for a limit of 800 and text 100 wide the box
    // is 107 wide, tx becomes 693 and the right edge 796.
    if (tx + boxWidth >= Interfaces.resolution) {
        tx = Interfaces.resolution - boxWidth;
        place();
    }
    Tooltip.owner = this;
    Tooltip.armed = 0;
}

// The argument is ignored: there is a single tooltip, and it is hidden whoever owns it. Clearing
// the owner keeps no pointer to a widget that may be deleted.
void CWidgetObjet::HideTooltip(CWidgetObjet *) {
    Tooltip.owner = nullptr;
    Tooltip.armed = 0;
    Tooltip.text.reset();
    Tooltip.shown = 0;
}

void CWidgetObjet::HideAnyTooltip() {
    if (Tooltip.owner)
        HideTooltip(Tooltip.owner);
}

// --- rollover, animation ---

void CWidgetObjet::SetRollover(bool on, int32_t pointerId) {
    rollover = on ? 1 : 0;
    bool changed = false;
    // An id of 0 or less leaves the present pointer as it is.
    if (pointerId > 0) {
        changed = pointerId != rolloverPointer;
        rolloverPointer = pointerId;
    }
    // If the mouse is already over the widget, the change is applied at once: switching off runs
    // the leave step, and a new pointer id runs the enter step again. Otherwise it waits for the
    // next hover.
    if (WidgetSystem.hovered == this) {
        if (!on)
            HoverLeave();
        else if (changed)
            HoverEnter();
    }
}

void CWidgetObjet::SetAnimateAlways(bool on) {
    animateAlways = on ? 1 : 0;
    SetAnimating(on);
}

void CWidgetObjet::SetFrameRate(float rate) {
    frameRate = rate;
    // Each sprite restarts from position 0 at the new rate.
    for (auto *n = sprites->sprites.GetHead(); n; n = n->next) {
        auto *s = static_cast<CSprite *>(n);
        s->speed = rate;
        s->position = 0.0f;
        s->lastTime = -1.0;
    }
}

void CWidgetObjet::SetAnimating(bool on) {
    // The flag is compared, not the sprites, so sprites added while the widget is animating are
    // not started by another call with true.
    if ((animating != 0) == on)
        return;
    bool changed = false;
    for (auto *n = sprites->sprites.GetHead(); n; n = n->next) {
        auto *s = static_cast<CSprite *>(n);
        // Sprites without a set or without frames cannot animate and do not count as changed.
        if (!s->set || s->set->GetCount() < 1)
            continue;
        s->step = on ? 1 : 0;
        s->speed = on ? frameRate : 0.0f;
        s->lastTime = -1.0;
        changed = true;
    }
    // The flag is raised only if some sprite really started. A call made before the sprites exist
    // therefore leaves it at 0, and a later call can still start them.
    animating = changed && on ? 1 : 0;
}

// --- sounds ---

CSndVoice *CWidgetObjet::CreateSound(const char *name, int32_t volume) {
    // A widget without a sound bank is silent: callers get null and must expect it.
    if (!soundBank || !name)
        return nullptr;
    CSndVoice *voice = soundBank->CreateVoice(name, -1, false);
    if (voice)
        voice->SetVolume(volume);
    return voice;
}

void CWidgetObjet::DeleteSound(CSndVoice *voice) {
    if (!voice || !soundBank)
        return;
    // The voice leaves the bank's list before it is deleted, so the list never holds a dead
    // pointer. Its buffer is read beforehand for the same reason.
    soundBank->voices.Remove(voice);
    CSndBuffer *buffer = voice->buffer;
    delete voice;
    // The count is read after the voice is gone. A buffer with no users left is taken out of the
    // bank and handed over, so it is no longer the bank's to manage.
    if (buffer && buffer->useCount <= 0) {
        soundBank->buffers.Remove(buffer);
        // A click that has started plays to its end, although its button is gone.
        KeepSoundToItsEnd(buffer);
    }
}
