/*
 * Measures and draws text through GDI calls, either as one string at a point or as lines wrapped
 * into a box. CTextDraw owns the font and paints shadow or outline passes under the main text.
 * CTextBox adds `lines` and `lineSizes`, which WrapLines builds from `text`; drawing and the line
 * queries rebuild them when `dirty` is set, and FindTextRect searches them as they stand. In both
 * classes `wide` chooses between `text` and the 8-bit `ansiText`, which the box leaves to
 * GdiDrawText for layout.
 */
#include "gfx2d/text_draw.h"

#include "framework/codepage.h"
#include "framework/errors.h"
#include "host/text.h"

#include <string_view>

namespace {

// Space and the controls from tab to carriage return. A no-break space (U+00A0) is not among them,
// so it never ends a word.
bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

ColourARGB Argb(uint32_t value) {
    ColourARGB c;
    c.value = value;
    return c;
}

GdiRect ToGdi(const RECT &r) {
    return GdiRect{r.left, r.top, r.right, r.bottom};
}

// Each edge has its own offset, so a pass can move the rectangle, resize it, or both.
RECT Shifted(const RECT &r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return RECT{r.left + left, r.top + top, r.right + right, r.bottom + bottom};
}

// The view copies nothing: it is good only while the string lives and is not changed.
std::u16string_view View(const CWStr &s) {
    return std::u16string_view(s.Text(), static_cast<size_t>(s.Length()));
}

// The given context, or a display information context made for the call; the font is selected
// into it either way (and left selected in a given one).
class MeasuringContext {
public:
    MeasuringContext(GdiDC *dc, GdiFont *font) : dc_(dc) {
        if (!dc_) {
            dc_ = GdiCreateDisplayIC();
            temporary_ = true;
        }
        GdiSelectObject(dc_, font);
    }
    // Copies are ruled out because two objects with the same temporary context would both delete
    // it.
    MeasuringContext(const MeasuringContext &) = delete;
    MeasuringContext &operator=(const MeasuringContext &) = delete;
    ~MeasuringContext() {
        if (temporary_)
            GdiDeleteDC(dc_);
    }
    // A temporary context dies with this object, so the pointer must not be kept beyond it.
    GdiDC *get() const { return dc_; }

private:
    GdiDC *dc_;
    bool temporary_ = false;
};

GdiSize Measure(GdiDC *dc, const CWStr &text) {
    GdiSize size;
    GdiGetTextExtentW(dc, text.Text(), size);
    return size;
}

// Leading white space goes; unlike CWStr::TrimLeft, a text of blanks only becomes empty.
CWStr TrimmedLeft(const CWStr &s) {
    int32_t skip = 0;
    while (skip < s.Length() && IsBlank(s[skip]))
        ++skip;
    return s.MidToEnd(skip);
}

CWStr TrimmedBoth(const CWStr &s) {
    CWStr out = TrimmedLeft(s);
    out.TrimRight();
    return out;
}

// Swaps one character for one character, so the length and all indices stay the same, which
// WrapPiece relies on. The string is assigned only if something changed.
int32_t ReplaceIn(CWStr &s, char16_t from, char16_t to) {
    int32_t count = 0;
    CWStr out;
    for (int32_t i = 0; i < s.Length(); ++i) {
        char16_t c = s[i];
        if (c == from) {
            c = to;
            ++count;
        }
        out.AppendChar(c);
    }
    if (count)
        s = out;
    return count;
}

void ReverseAll(CWStr &s) {
    s.Reverse(0, -1);
}

} // namespace

CTextDraw::CTextDraw(int32_t id, const char16_t *text, int32_t x, int32_t y, const char *face, int32_t height,
                     bool addFont, bool bold, bool italic, bool underline, bool strikeout, bool smooth,
                     bool quiet)
    : CNamedObject(id, 0), face(face), text(text), addedFont(addFont), height(height), x(x), y(y) {
    font = LoadFont(face, height, addFont, bold, italic, underline, strikeout, smooth, quiet);
    // The font is checked once here; the drawing and measuring code uses it without a test.
    if (!font)
        ThrowError("CTextDraw::CTextDraw(): error creating font...");
}

CTextDraw::~CTextDraw() {
    // `face` and `addedFont` must still hold what LoadFont was given, since the release is told
    // them again.
    FreeFont(font, face.Text(), addedFont);
}

void CTextDraw::TrimLeft() {
    if (wide)
        text = TrimmedLeft(text);
    else
        ansiText.TrimLeft();
}

void CTextDraw::TrimRight() {
    if (wide)
        text.TrimRight();
    else
        ansiText.TrimRight();
}

void CTextDraw::Reverse() {
    if (wide)
        ReverseAll(text);
    else
        ansiText.Reverse(0, -1);
}

// An all-zero rectangle means that no clip is set. One non-zero edge is enough to turn clipping
// on, even if the rectangle holds no area.
bool CTextDraw::HasClip() const {
    return clip.left != 0 || clip.top != 0 || clip.right != 0 || clip.bottom != 0;
}

void CTextDraw::DrawTextAt(GdiDC *dc, int32_t px, int32_t py) {
    if (HasClip()) {
        if (wide)
            GdiExtTextOutW(dc, px, py, ToGdi(clip), text.Text());
        else
            GdiExtTextOut(dc, px, py, ToGdi(clip), ansiText.Text());
    } else {
        if (wide)
            GdiTextOutW(dc, px, py, text.Text());
        else
            GdiTextOut(dc, px, py, ansiText.Text());
    }
}

void CTextDraw::Draw(GdiDC *dc) {
    // The outline's passes and the text drawn as one batch: drawn again the same way, their
    // blends are not worked out again.
    host::TextBatch batch;
    GdiSelectObject(dc, font);
    GdiSetBkColor(dc, Argb(backgroundColour));
    GdiSetBkMode(dc, transparent);
    GdiSetRightToLeft(dc, rightToLeft);
    // The shadow wins if both effects are set. It is drawn twice, one pixel to the right and one
    // pixel right and down.
    if (shadow) {
        GdiSetTextColor(dc, Argb(effectColour));
        DrawTextAt(dc, x + 1, y);
        DrawTextAt(dc, x + 1, y + 1);
    } else if (outline) {
        GdiSetTextColor(dc, Argb(effectColour));
        // Nine passes over the 3 by 3 neighbourhood; the middle one lies under the text itself.
        for (int32_t i = -1; i <= 1; ++i)
            for (int32_t j = -1; j <= 1; ++j)
                DrawTextAt(dc, x + i, y + j);
    }
    // The text comes last, so that it covers the effect passes.
    GdiSetTextColor(dc, Argb(textColour));
    DrawTextAt(dc, x, y);
}

bool CTextDraw::GetTextExtent(GdiSize &size, GdiDC *dc) {
    MeasuringContext context(dc, font);
    GdiSize measured;
    bool ok = wide ? GdiGetTextExtentW(context.get(), text.Text(), measured)
                   : GdiGetTextExtent(context.get(), ansiText.Text(), measured);
    if (!ok)
        return false;
    // Room for the effect passes: a shadow reaches one pixel further right and down, an outline
    // one pixel on every side. A text of 40 by 12 with an outline reports 42 by 14. On failure
    // above, `size` is left as it was.
    int32_t growth = shadow ? 1 : (outline ? 2 : 0);
    size.cx = measured.cx + growth;
    size.cy = measured.cy + growth;
    return true;
}

CTextBox::CTextBox(int32_t id, const char16_t *text, int32_t x, int32_t y, const char *face, int32_t height,
                   bool addFont, bool bold, bool italic, bool underline, bool strikeout, bool smooth,
                   bool quiet)
    : CTextDraw(id, text, x, y, face, height, addFont, bold, italic, underline, strikeout, smooth, quiet) {}

CTextBox::~CTextBox() {
    FreeLines();
}

CTextBox::LineArray &CTextBox::GrowLineArray(LineArray &array, int32_t used, int32_t &spare, int32_t base) {
    // Only capacity is added here, never elements. With base 0 and spare 10, the eleventh line
    // finds used at 10, reserves 60 and sets spare to 60.
    if (used == base + spare) {
        array.reserve(static_cast<size_t>(used) + 50);
        spare += 50;
    }
    return array;
}

// The lines, their sizes and the count are cleared together, because loops bounded by `lineCount`
// index the other two.
void CTextBox::FreeLines() {
    lines.clear();
    lineSizes.clear();
    lineCount = 0;
}

// The count covers `text` alone, not the wrapped lines. Line sizes are not measured again here;
// WrapLines does that after its own call.
int32_t CTextBox::ReplaceChar(char16_t from, char16_t to) {
    int32_t count = ReplaceIn(text, from, to);
    for (auto &line : lines)
        ReplaceIn(*line, from, to);
    return count;
}

void CTextBox::WrapPiece(GdiDC *dc, const CWStr &piece, bool replaceJoiner, int32_t blankWidth,
                         LineArray &out, int32_t &spare) {
    auto emit = [&](const CWStr &line) {
        GrowLineArray(out, static_cast<int32_t>(out.size()), spare, 0);
        out.push_back(std::make_unique<CWStr>(line));
    };
    // Both edges belong to the box: from 10 to 109 is 100 pixels.
    const int32_t boxWidth = box.right - box.left + 1;
    const int32_t length = piece.Length();

    // Joined words are measured as they will show (the joiner as a blank) but split where the
    // piece itself has white space, so they stay together.
    CWStr measuring = piece;
    if (replaceJoiner)
        ReplaceIn(measuring, joiner, u' ');
    // A piece that fits is kept as it is, leading blanks included.
    if (Measure(dc, measuring).cx <= boxWidth) {
        emit(piece);
        return;
    }

    struct Word {
        // `runStart` is where the blanks before the word begin, and `start` to `end` (exclusive)
        // is the word; all are indices into `piece`.
        int32_t runStart, blanks, start, end, width;
    };
    std::vector<Word> words;
    for (int32_t i = 0; i < length;) {
        int32_t runStart = i;
        while (i < length && IsBlank(piece[i]))
            ++i;
        // Trailing blanks belong to no word; they stay at the end of whichever line is emitted
        // last.
        if (i == length)
            break;
        int32_t start = i;
        while (i < length && !IsBlank(piece[i]))
            ++i;
        // The boundaries come from `piece` and the text to measure from `measuring`; both have the
        // same length, so the indices agree.
        words.push_back(
            Word{runStart, start - runStart, start, i, Measure(dc, measuring.Mid(start, i - start)).cx});
    }
    // Blanks alone that are wider than the box become one empty line.
    if (words.empty()) {
        emit(TrimmedLeft(piece));
        return;
    }

    // The line being built runs from `lineStart` to the current word, and `available` is the width
    // it has left.
    int32_t lineStart = 0;
    int32_t available = boxWidth;
    bool broke = false;
    // Emits everything up to `cut` and starts a new, empty line there with the full width.
    auto breakAt = [&](int32_t cut) {
        emit(TrimmedLeft(piece.Mid(lineStart, cut - lineStart)));
        lineStart = cut;
        available = boxWidth;
        broke = true;
    };
    auto lineHasText = [&](int32_t end) {
        for (int32_t i = lineStart; i < end; ++i)
            if (!IsBlank(piece[i]))
                return true;
        return false;
    };

    for (const Word &w : words) {
        if (w.blanks > 0) {
            // Whole blanks that still fit: 17 pixels left and blanks of 5 give 3. With a blank
            // width of 0, the entire run counts as fitting.
            int32_t fit = blankWidth > 0 ? available / blankWidth : w.blanks;
            if (fit < 0)
                fit = 0;
            if (w.blanks <= fit) {
                available -= w.blanks * blankWidth;
            } else if (fit == 0 && lineStart == w.runStart) {
                // Not even one blank fits on an empty line: a line of one blank.
                emit(piece.Mid(w.runStart, 1));
                lineStart = w.runStart + 1;
                available = boxWidth;
                broke = true;
            } else {
                // The line ends inside the run; the rest of the run is trimmed from the next line.
                breakAt(w.runStart + fit);
            }
        }

        if (w.width <= available) {
            available -= w.width;
            continue;
        }
        // A word that does not fit moves to the next line whole. The break is skipped when the
        // line holds only blanks, as it would emit an empty line.
        if (lineHasText(w.start))
            breakAt(w.start);
        if (w.width <= available) {
            available -= w.width;
            continue;
        }

        // A word wider than the line is cut, at least one character per line.
        int32_t segment = w.start;
        CWStr trial;
        int32_t trialWidth = 0;
        for (int32_t i = segment; i < w.end;) {
            trial.AppendChar(measuring[i]);
            // The segment is measured as a whole each time, not summed from single characters, so
            // the width is the one the text will be drawn with.
            trialWidth = Measure(dc, trial).cx;
            if (trialWidth > available) {
                // Cuts before the character that overflows, or after it if it is the only one, so
                // the loop always moves on. With 20 pixels left and characters of 8, the third
                // reaches 24 and the cut falls after the second.
                int32_t cut = i > segment ? i : i + 1;
                breakAt(cut);
                segment = cut;
                i = cut;
                trial = CWStr();
                trialWidth = 0;
                continue;
            }
            ++i;
        }
        // The tail of the cut word stays on the current line, and the next words continue behind
        // it.
        available -= trialWidth;
    }

    // Without a break the piece stays whole, though it measured too wide as one string: trailing
    // blanks, for instance, are in that width but in no word.
    if (!broke)
        emit(piece);
    else if (lineStart < length)
        emit(TrimmedLeft(piece.MidToEnd(lineStart)));
}

void CTextBox::WrapLines(GdiDC *dc, bool replaceJoiner) {
    if (!wide)
        return; // 8-bit text is laid out by GdiDrawText
    MeasuringContext context(dc, font);
    GdiDC *measuringDc = context.get();
    FreeLines();

    // The height of a blank serves as the height of every line, so blocks are simply lineHeight
    // times lineCount.
    GdiSize blank = Measure(measuringDc, CWStr(u" "));
    lineHeight = blank.cy;

    // Pieces between line feeds; a final line feed opens no empty last piece.
    std::vector<CWStr> pieces;
    {
        int32_t start = 0;
        for (int32_t i = 0; i < text.Length(); ++i) {
            if (text[i] == u'\n') {
                pieces.push_back(text.Mid(start, i - start));
                start = i + 1;
            }
        }
        // The second test gives an empty text one empty piece, so there is always at least one
        // line.
        if (start < text.Length() || pieces.empty())
            pieces.push_back(text.MidToEnd(start));
    }

    LineArray built;
    int32_t spare = 10;
    built.reserve(10);
    for (CWStr &piece : pieces) {
        // Trimmed before wrapping, so that outer blanks neither cause a break nor shift the
        // centre.
        if ((format & kTextCentre) && piece.Length() > 0)
            piece = TrimmedBoth(piece);
        // Without word breaking, or with clipping off, each piece is one line however wide it is.
        if (!(format & kTextWordBreak) || (format & kTextNoClip)) {
            GrowLineArray(built, static_cast<int32_t>(built.size()), spare, 0);
            built.push_back(std::make_unique<CWStr>(piece));
            continue;
        }
        // Marks where this piece's lines begin, so that only they are trimmed below.
        size_t first = built.size();
        WrapPiece(measuringDc, piece, replaceJoiner, blank.cx, built, spare);
        if (format & kTextCentre) {
            for (size_t i = first; i < built.size(); ++i)
                *built[i] = TrimmedBoth(*built[i]);
        }
    }
    lines = std::move(built);
    lineCount = static_cast<int32_t>(lines.size());
    lineSizes.assign(lines.size(), GdiSize{});
    // Has to come after wrapping, which needs the joiners to keep words together, and before
    // measuring, which needs the final characters. It changes `text` as well, so a later wrap
    // finds no joiners.
    if (replaceJoiner)
        ReplaceChar(joiner, u' ');

    for (size_t i = 0; i < lines.size(); ++i) {
        const CWStr &line = *lines[i];
        lineSizes[i] = Measure(measuringDc, line);
        // The c width is the space after the glyph. Taking it off the line's width moves the line
        // right by that much: a width of 50 with c of 2 counts as 48.
        if ((format & kTextRight) && line.Length() > 0 && !(format & kTextRtlReading)) {
            // The glyph box of the last character, not its advance, meets the right edge.
            const char16_t last[2] = {line[line.Length() - 1], 0};
            char ansi[4] = {};
            WideToAnsi(ansi, last, sizeof ansi);
            GdiAbc abc;
            if (GdiGetCharABCWidths(measuringDc, ansi[0], abc))
                lineSizes[i].cx -= abc.c;
        }
    }
    // Cleared last, when lines and sizes agree; until the flag is set again, callers reuse this
    // layout.
    dirty = false;
}

void CTextBox::SetLayoutBox(int32_t left, int32_t width, GdiDC *dc, int32_t top, int32_t bottom) {
    // The horizontal edges must be set before wrapping, which reads its width from `box`; the
    // vertical ones need the line count that wrapping produces.
    box.left = left;
    box.right = left + width;
    WrapLines(dc, false);
    const int32_t blockHeight = lineHeight * lineCount;
    // -1 means that an edge is not given, and `top` wins if both are. Three lines of 16 with a
    // bottom of 200 put the top at 152.
    if (top != -1) {
        box.top = top;
        box.bottom = top + blockHeight;
    } else if (bottom != -1) {
        box.bottom = bottom;
        box.top = bottom - blockHeight;
    } else {
        box.top = 0;
        box.bottom = blockHeight;
    }
}

int32_t CTextBox::GetLineCount(GdiDC *dc) {
    if (format & kTextSingleLine)
        return 1;
    // 8-bit text is never wrapped here, so its count is returned as it stands. Wide text is
    // wrapped again only when dirty.
    if (!wide || !dirty)
        return lineCount;
    WrapLines(dc, false);
    return lineCount;
}

void CTextBox::GetLineSize(GdiSize &size, int32_t line, GdiDC *dc) {
    // A single line is measured as the whole text, including the growth for shadow or outline; the
    // stored line sizes leave that growth out.
    if (format & kTextSingleLine) {
        GetTextExtent(size, dc);
        return;
    }
    if (wide && dirty)
        WrapLines(dc, false);
    // A line number outside the layout leaves `size` untouched.
    if (line >= 0 && line < static_cast<int32_t>(lineSizes.size()))
        size = lineSizes[line];
}

void CTextBox::TrimLeft() {
    if (!wide) {
        CTextDraw::TrimLeft();
        return;
    }
    // Only the wrapped lines are trimmed, not `text`, so the next WrapLines brings the blanks
    // back. The sizes are measured again because alignment depends on them.
    MeasuringContext context(nullptr, font);
    for (size_t i = 0; i < lines.size(); ++i) {
        *lines[i] = TrimmedLeft(*lines[i]);
        if (i < lineSizes.size())
            lineSizes[i] = Measure(context.get(), *lines[i]);
    }
}

void CTextBox::TrimRight() {
    if (!wide) {
        CTextDraw::TrimRight();
        return;
    }
    MeasuringContext context(nullptr, font);
    // Works on the wrapped lines alone, as TrimLeft does, and keeps their sizes in step.
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i]->TrimRight();
        if (i < lineSizes.size())
            lineSizes[i] = Measure(context.get(), *lines[i]);
    }
}

void CTextBox::Reverse() {
    if (!wide) {
        ansiText.Reverse(0, -1);
        return;
    }
    // Each line is reversed by itself; the order of the lines does not change.
    for (auto &line : lines)
        ReverseAll(*line);
}

int32_t CTextBox::BlockTop(const RECT &rect) const {
    // Signed arithmetic: content taller than its box is centred over it, spilling both ways.
    const int32_t blockHeight = lineCount * lineHeight;
    // The added 1 rounds an odd remainder up: a box of 100 with a block of 40 starts at 30, with a
    // block of 41 also at 30. A block of 140 starts at -19.
    if (format & kTextVCentre)
        return rect.top + (rect.bottom - rect.top - blockHeight + 1) / 2;
    if (format & kTextBottom)
        return rect.bottom - blockHeight;
    return rect.top;
}

// Gives the left edge of a line for left-to-right text; DrawLines works out its own x because it
// also handles the other direction.
int32_t CTextBox::LineX(const RECT &rect, int32_t lineWidth) const {
    if (format & kTextCentre)
        return rect.left + (rect.right - lineWidth - rect.left + 1) / 2;
    if (format & kTextRight)
        return rect.right - lineWidth;
    return rect.left;
}

bool CTextBox::DrawLines(GdiDC *dc, const RECT &rect) {
    GdiSize whole;
    GetTextExtent(whole, dc);
    const int32_t w = whole.cx, h = whole.cy;
    GdiSetRightToLeft(dc, rightToLeft);
    // The flag stays in `format` after the call, and it must be set before WrapLines, which reads
    // it to decide on the right-edge correction.
    if (rightToLeft)
        format |= kTextRtlReading;
    else
        format &= ~kTextRtlReading;

    RECT area = rect;
    if (HasClip()) {
        // A clip that holds no corner test leaves the result all zero: nothing is drawn.
        area = RECT{};
        IntersectRectsByCorners(area, rect, clip);
    }

    // Text that fits on one line and has no line feed skips the layout and is drawn directly from
    // `text`.
    const bool multiLine =
        !(format & kTextSingleLine) &&
        (w > rect.right - rect.left + 1 || View(text).find(u'\n') != std::u16string_view::npos);
    if (multiLine) {
        // Wrapping uses `box`, not the shifted `rect`, so the shadow, outline and text passes all
        // break at the same places.
        if (dirty)
            WrapLines(dc, false);
        int32_t lineY = BlockTop(rect);
        for (int32_t i = 0; i < lineCount; ++i, lineY += lineHeight) {
            // For right-to-left text, x names the right end of the line, which is why the width is
            // added in the centred and left cases and rect.right is used as it is.
            const int32_t lw = lineSizes[i].cx;
            int32_t lineX;
            if (format & kTextCentre)
                lineX = rect.left + (rect.right - lw - rect.left + 1) / 2 + (rightToLeft ? lw : 0);
            else if (format & kTextRight)
                lineX = rightToLeft ? rect.right : rect.right - lw;
            else
                lineX = rect.left + (rightToLeft ? lw : 0);
            // Skips lines that are not wholly inside. The limits come from `box` even in a shifted
            // pass, and the height tested is that of the whole text measured as one string.
            if ((format & kTextInsideOnly) && (lineY < box.top || lineY + h > box.bottom))
                continue;
            GdiExtTextOutW(dc, lineX, lineY, ToGdi(area), lines[i]->Text());
        }
        return true;
    }

    int32_t lineX;
    if (format & kTextCentre) {
        lineX = rect.left + (rect.right - rect.left - w + 1) / 2 + (rightToLeft ? w : 0);
    } else if (format & kTextRight) {
        if (rightToLeft) {
            lineX = rect.right;
        } else {
            lineX = rect.right - w;
            // The same right-edge correction as in WrapLines; here it is added to x, as the width
            // itself has not been reduced.
            if (text.Length() > 0) {
                const char16_t last[2] = {text[text.Length() - 1], 0};
                char ansi[4] = {};
                WideToAnsi(ansi, last, sizeof ansi);
                GdiAbc abc;
                if (GdiGetCharABCWidths(dc, ansi[0], abc))
                    lineX += abc.c;
            }
        }
    } else {
        lineX = rect.left + (rightToLeft ? w : 0);
    }
    int32_t lineY = rect.top;
    if (format & kTextVCentre)
        lineY = rect.top + (rect.bottom - rect.top - h + 1) / 2;
    else if (format & kTextBottom)
        lineY = rect.bottom - h;

    // Without kTextNoClip the output is cut to the rectangle, narrowed by any clip. With it the
    // rectangle no longer cuts, but a clip that is set still does.
    if (!(format & kTextNoClip))
        GdiExtTextOutW(dc, lineX, lineY, ToGdi(area), text.Text());
    else if (!HasClip())
        GdiTextOutW(dc, lineX, lineY, text.Text());
    else
        GdiExtTextOutW(dc, lineX, lineY, ToGdi(clip), text.Text());
    return true;
}

void CTextBox::Draw(GdiDC *dc) {
    host::TextBatch batch;
    GdiSelectObject(dc, font);
    GdiSetBkColor(dc, Argb(backgroundColour));
    GdiSetBkMode(dc, transparent);
    if (wide) {
        if (shadow) {
            GdiSetTextColor(dc, Argb(effectColour));
            DrawLines(dc, Shifted(box, 1, 0, 1, 1));
            DrawLines(dc, Shifted(box, 1, 1, 1, 1));
        } else if (outline) {
            GdiSetTextColor(dc, Argb(effectColour));
            for (int32_t dx = -1; dx <= 1; ++dx)
                for (int32_t dy = -1; dy <= 1; ++dy)
                    DrawLines(dc, Shifted(box, dx, dy, dx, dy));
        }
        GdiSetTextColor(dc, Argb(textColour));
        DrawLines(dc, box);
        return;
    }

    // The 8-bit path does not go through DrawLines, so the reading flag is brought up to date here
    // before GdiDrawText receives `format`.
    if (rightToLeft)
        format |= kTextRtlReading;
    else
        format &= ~kTextRtlReading;
    const GdiRect region = ToGdi(clip);
    if (shadow) {
        GdiSetTextColor(dc, Argb(effectColour));
        GdiDrawText(dc, ansiText.Text(), ToGdi(Shifted(box, 1, 0, 0, 0)), format, region);
        GdiDrawText(dc, ansiText.Text(), ToGdi(Shifted(box, 1, 1, 0, 0)), format, region);
    } else if (outline) {
        GdiSetTextColor(dc, Argb(effectColour));
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy)
                GdiDrawText(dc, ansiText.Text(), ToGdi(Shifted(box, dx, dy, -1, -1)), format, region);
    }
    GdiSetTextColor(dc, Argb(textColour));
    GdiDrawText(dc, ansiText.Text(), ToGdi(box), format, region);
}

// Finds a substring in the existing layout and gives its rectangle and the index just past it. It
// does not wrap, so the lines must have been built before; a match cannot span two lines.
void CTextBox::FindTextRect(RECT &rect, GdiDC *dc, const char16_t *substring, int32_t &end, int32_t start,
                            int32_t occurrence) {
    rect = RECT{};
    end = 0;
    const std::u16string_view wanted = substring ? std::u16string_view(substring) : std::u16string_view();
    if (lineCount == 0 || wanted.empty())
        return;
    MeasuringContext context(dc, font);
    // The line reached is remembered between calls. A start of 0 begins again at the first line;
    // passing back the last `end`, which is never 0 after a match, continues behind that match.
    if (start == 0)
        searchLine = 0;
    int32_t found = 0;
    size_t from = start > 0 ? static_cast<size_t>(start) : 0;
    // `start` applies only to the first line visited; later lines are searched from their
    // beginning. Once the lines run out, a non-zero start finds nothing more.
    for (; searchLine < lineCount; ++searchLine, from = 0) {
        const CWStr &line = *lines[searchLine];
        const std::u16string_view view = View(line);
        while (from < view.size()) {
            size_t p = view.find(wanted, from);
            if (p == std::u16string_view::npos)
                break;
            // `occurrence` counts from zero within this call, and skipped matches do not overlap:
            // "aa" in "aaaa" is found at 0 and 2.
            if (found < occurrence) {
                ++found;
                from = p + wanted.size();
                continue;
            }
            const int32_t position = static_cast<int32_t>(p);
            const int32_t prefixWidth = position > 0 ? Measure(context.get(), line.Left(position)).cx : 0;
            GdiSize extent;
            GdiGetTextExtentW(context.get(), CWStr(substring).Text(), extent);
            rect.left = LineX(box, lineSizes[searchLine].cx) + prefixWidth;
            rect.top = BlockTop(box) + searchLine * lineHeight;
            // The right and bottom edges are inclusive: a match 30 wide at 20 ends at 49.
            rect.right = rect.left + extent.cx - 1;
            rect.bottom = rect.top + extent.cy - 1;
            end = position + static_cast<int32_t>(wanted.size());
            return;
        }
    }
}
