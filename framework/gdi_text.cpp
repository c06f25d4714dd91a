/*
 * Draws and measures text in a 16-bit pixel buffer through a context that carries font, colours,
 * background mode and alignment. 8-bit and wide texts are first brought to UTF-16, and drawing
 * then ends in DrawRun, which fills the background and has the host draw the glyphs. GdiDrawText
 * adds line splitting, wrapping and placement in a rectangle. Back-buffer contexts come from a
 * registered source or else from the host display, and go back through GdiReleaseBackBufferDC.
 */
#include "framework/gdi_text.h"

#include "framework/codepage.h"
#include "host/display.h"
#include "host/text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::u16string Widen(const char *text) {
    std::u16string out;
    if (!text)
        return out;
    // The cast keeps characters above 127 from becoming negative where char is signed. A null text
    // counts as empty.
    for (const char *p = text; *p; ++p)
        out += AnsiCharToWide(static_cast<unsigned char>(*p));
    return out;
}

std::u16string Copy(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string();
}

host::TextTarget TargetOf(const GdiDC &dc) {
    host::TextTarget t;
    t.pixels = dc.pixels;
    t.width = dc.width;
    t.height = dc.height;
    t.pitch = dc.pitch;
    t.redMask = dc.redMask;
    t.greenMask = dc.greenMask;
    t.blueMask = dc.blueMask;
    return t;
}

// Packs the colour as 0xRRGGBB, whatever the masks of the target: red 255, green 128, blue 0 gives
// 0xFF8000.
uint32_t Rgb(const GdiColour &c) {
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

GdiColour FromArgb(ColourARGB colour) {
    return GdiColour{static_cast<uint8_t>(colour.value >> 16), static_cast<uint8_t>(colour.value >> 8),
                     static_cast<uint8_t>(colour.value)};
}

// Stands for no clipping. The limits are half the 32-bit range, so that right minus left,
// 1073741823 + 1073741824 = 2147483647, still fits a signed 32-bit number.
host::TextRect Whole() {
    return host::TextRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
}

host::TextRect Intersect(const host::TextRect &a, const host::TextRect &b) {
    host::TextRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet give an empty one instead of negative sizes: 0..10 and 20..30
    // meet as left 20, right 10, and right is raised to 20.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

host::TextRect ToText(const GdiRect &r) {
    return host::TextRect{r.left, r.top, r.right, r.bottom};
}

// An information context fails here for its null pixels, so it can measure but not draw.
bool CanDraw(const GdiDC *dc) {
    return dc && dc->pixels && dc->font && dc->font->text;
}

int32_t Width(const GdiDC &dc, const std::u16string &text) {
    return host::MeasureText(dc.font->text, text.data(), text.size());
}

// One run of text with its cell's top-left corner at (left, top): the opaque background first,
// then the glyphs.
void DrawRun(GdiDC &dc, int32_t left, int32_t top, const std::u16string &text, int32_t width,
             const host::TextRect &clip) {
    host::TextTarget target = TargetOf(dc);
    if (!dc.transparent) {
        host::TextRect box{left, top, left + width, top + host::GetFontMetrics(dc.font->text).height};
        host::FillRectangle(target, Intersect(box, clip), Rgb(dc.backgroundColour));
    }
    host::DrawText(dc.font->text, target, left, top, text.data(), text.size(), Rgb(dc.textColour), clip);
}

bool TextOutAt(GdiDC *dc, int32_t x, int32_t y, const std::u16string &text, const host::TextRect &clip) {
    if (!CanDraw(dc))
        return false;
    int32_t width = Width(*dc, text);
    // With right alignment x is the right edge: x 100 and a width of 30 start the run at 70.
    int32_t left = (dc->textAlign & kTextAlignRight) ? x - width : x;
    DrawRun(*dc, left, y, text, width, clip);
    return true;
}

bool Extent(GdiDC *dc, const std::u16string &text, GdiSize &size) {
    // Pixels are not asked for, unlike in CanDraw, so that information contexts can measure.
    if (!dc || !dc->font || !dc->font->text)
        return false;
    size.cx = Width(*dc, text);
    size.cy = host::GetFontMetrics(dc->font->text).height;
    return true;
}

// Removes the prefix marks: a single '&' goes, "&&" leaves one '&'.
std::u16string StripPrefixes(const std::u16string &text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // The pair is taken together, so the second mark is not read as a new prefix: "A&&B&C"
            // becomes "A&BC". A lone mark at the end is dropped too.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// A CR, an LF or the pair CR LF ends one line. The last line is added even when empty, so "a\r\n"
// gives "a" and "", and an empty text gives one empty line.
std::vector<std::u16string> SplitAtLineEnds(const std::u16string &text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.push_back(line);
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            continue;
        }
        line += c;
    }
    lines.push_back(line);
    return lines;
}

// Breaks a line at blanks so that each piece fits the width; a word wider than the width stays
// whole on its own line. Blanks at a break are dropped.
void WrapLine(const GdiDC &dc, const std::u16string &line, int32_t width, std::vector<std::u16string> &out) {
    // Each round emits one piece and moves start past it. With equal characters and room for five,
    // "aa bb cc" first breaks at index 5, giving "aa bb"; start then skips the blank to 6, and
    // "cc" fits as the rest.
    size_t start = 0;
    while (true) {
        std::u16string rest = line.substr(start);
        if (Width(dc, rest) <= width) {
            out.push_back(rest);
            return;
        }
        // The longest prefix that ends before a blank and fits.
        size_t breakAt = std::u16string::npos;
        for (size_t i = start; i < line.size(); ++i) {
            if (line[i] != u' ')
                continue;
            // Prefixes only grow from here, so the search ends at the first one too wide, and
            // breakAt keeps the last that fitted.
            if (i > start && Width(dc, line.substr(start, i - start)) > width)
                break;
            if (i > start)
                breakAt = i;
        }
        if (breakAt == std::u16string::npos) {
            // No blank fits: the first word alone.
            size_t blank = line.find(u' ', start);
            // Leading blanks are skipped, since breaking at start itself would emit an empty piece
            // and make no progress.
            while (blank != std::u16string::npos && blank == start) {
                ++start;
                blank = line.find(u' ', start);
            }
            if (blank == std::u16string::npos) {
                out.push_back(line.substr(start));
                return;
            }
            breakAt = blank;
        }
        out.push_back(line.substr(start, breakAt - start));
        start = breakAt;
        while (start < line.size() && line[start] == u' ')
            ++start;
        // Blanks at the end of the line were consumed with the break and must not produce an extra
        // empty line.
        if (start >= line.size())
            return;
    }
}

} // namespace

GdiDC *GdiCreateDisplayIC() {
    return new GdiDC;
}

GdiDC *GdiCreateSurfaceDC(uint16_t *pixels, int32_t width, int32_t height, int32_t pitch, uint32_t redMask,
                          uint32_t greenMask, uint32_t blueMask) {
    // A row needs two bytes for each pixel, so a width of 640 needs a pitch of at least 1280, or
    // at most -1280 when bottom-up. The 64-bit arithmetic keeps the doubled width and the negated
    // pitch from overflowing.
    if (!pixels || width <= 0 || height <= 0 || std::abs(static_cast<int64_t>(pitch)) < int64_t{width} * 2)
        return nullptr;
    auto *dc = new GdiDC;
    dc->pixels = pixels;
    dc->width = width;
    dc->height = height;
    dc->pitch = pitch;
    dc->redMask = redMask;
    dc->greenMask = greenMask;
    dc->blueMask = blueMask;
    return dc;
}

bool GdiDeleteDC(GdiDC *dc) {
    if (!dc)
        return false;
    delete dc;
    return true;
}

// The context only borrows the font: the caller keeps it alive while it is selected and frees it
// afterwards. A null font leaves the context unable to draw or measure.
GdiFont *GdiSelectObject(GdiDC *dc, GdiFont *font) {
    if (!dc)
        return nullptr;
    GdiFont *previous = dc->font;
    dc->font = font;
    return previous;
}

bool GdiSetTextColor(GdiDC *dc, ColourARGB colour) {
    if (!dc)
        return false;
    dc->textColour = FromArgb(colour);
    return true;
}

bool GdiSetBkColor(GdiDC *dc, ColourARGB colour) {
    if (!dc)
        return false;
    dc->backgroundColour = FromArgb(colour);
    return true;
}

bool GdiSetBkMode(GdiDC *dc, bool transparent) {
    if (!dc)
        return false;
    dc->transparent = transparent;
    return true;
}

bool GdiSetRightToLeft(GdiDC *dc, bool rightToLeft) {
    if (!dc)
        return false;
    // TextOutAt looks only at the right-alignment bit; the reading bit is just stored. GdiDrawText
    // uses neither and aligns by its format bits.
    if (rightToLeft)
        dc->textAlign |= kTextAlignRight | kTextAlignRtlReading;
    else
        dc->textAlign &= ~(kTextAlignRight | kTextAlignRtlReading);
    return true;
}

bool GdiTextOut(GdiDC *dc, int32_t x, int32_t y, const char *text) {
    return TextOutAt(dc, x, y, Widen(text), Whole());
}

bool GdiTextOutW(GdiDC *dc, int32_t x, int32_t y, const char16_t *text) {
    return TextOutAt(dc, x, y, Copy(text), Whole());
}

bool GdiExtTextOut(GdiDC *dc, int32_t x, int32_t y, const GdiRect &clip, const char *text) {
    return TextOutAt(dc, x, y, Widen(text), ToText(clip));
}

bool GdiExtTextOutW(GdiDC *dc, int32_t x, int32_t y, const GdiRect &clip, const char16_t *text) {
    return TextOutAt(dc, x, y, Copy(text), ToText(clip));
}

bool GdiDrawText(GdiDC *dc, const char *text, const GdiRect &rect, uint32_t format, const GdiRect &clip) {
    if (!CanDraw(dc))
        return false;
    std::u16string wide = Widen(text);
    if (!(format & kDrawTextNoPrefix))
        wide = StripPrefixes(wide);
    // Tested after the prefixes are stripped, so a text of just "&" also returns false.
    if (wide.empty())
        return false;

    std::vector<std::u16string> lines;
    // Line ends stay in the text here, and the word-break bit has no effect.
    if (format & kDrawTextSingleLine) {
        lines.push_back(wide);
    } else {
        for (const std::u16string &piece : SplitAtLineEnds(wide)) {
            if (format & kDrawTextWordBreak)
                WrapLine(*dc, piece, rect.right - rect.left, lines);
            else
                lines.push_back(piece);
        }
    }

    const int32_t lineHeight = host::GetFontMetrics(dc->font->text).height;
    host::TextRect area = (format & kDrawTextNoClip) ? Whole() : ToText(rect);
    // An all-zero clip rectangle means no extra clipping; any other one narrows the area, even
    // with no-clip set.
    if (clip.left || clip.top || clip.right || clip.bottom)
        area = Intersect(area, ToText(clip));

    int32_t y = rect.top;
    if (format & kDrawTextSingleLine) {
        // With top 10, bottom 50 and a line height of 16, the line starts at 10 + (40 - 16) / 2 =
        // 22. Centring wins when both vertical bits are set; several lines start at the top
        // regardless.
        if (format & kDrawTextVCenter)
            y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
        else if (format & kDrawTextBottom)
            y = rect.bottom - lineHeight;
    }
    for (const std::u16string &line : lines) {
        int32_t width = Width(*dc, line);
        int32_t x = rect.left;
        // A line wider than the rectangle gets a negative offset and sticks out on both sides:
        // width 140 in 100 starts 20 pixels left of the edge, leaving the clip area to cut it.
        if (format & kDrawTextCenter)
            x = rect.left + (rect.right - rect.left - width) / 2;
        else if (format & kDrawTextRight)
            x = rect.right - width;
        DrawRun(*dc, x, y, line, width, area);
        y += lineHeight;
    }
    return true;
}

bool GdiGetTextExtent(GdiDC *dc, const char *text, GdiSize &size) {
    return Extent(dc, Widen(text), size);
}

bool GdiGetTextExtentW(GdiDC *dc, const char16_t *text, GdiSize &size) {
    return Extent(dc, Copy(text), size);
}

bool GdiGetCharABCWidths(GdiDC *dc, char character, GdiAbc &abc) {
    if (!dc || !dc->font || !dc->font->text)
        return false;
    host::GlyphAbc g;
    if (!host::GetGlyphAbc(dc->font->text, AnsiCharToWide(static_cast<unsigned char>(character)), g))
        return false;
    abc.a = g.a;
    abc.b = g.b;
    abc.c = g.c;
    return true;
}

namespace {
GdiBackBufferSource gBackBufferSource = nullptr;
GdiBackBufferRelease gBackBufferRelease = nullptr;
} // namespace

// The two belong together: contexts from the source are handed to this release. A null source
// makes the host display's memory serve.
void SetGdiBackBufferSource(GdiBackBufferSource source, GdiBackBufferRelease release) {
    gBackBufferSource = source;
    gBackBufferRelease = release;
}

GdiDC *GdiGetBackBufferDC() {
    if (gBackBufferSource) {
        if (GdiDC *dc = gBackBufferSource()) {
            // The flags tell GdiReleaseBackBufferDC that it may take this context, and that the
            // release callback is due.
            dc->backBuffer = true;
            dc->fromSource = true;
            return dc;
        }
    }
    host::Display &display = host::GetDisplay();
    if (!display.IsOpen())
        return nullptr;
    // The host display's buffer is described as 16-bit with 5 bits of red, 6 of green and 5 of
    // blue.
    GdiDC *dc = GdiCreateSurfaceDC(display.BackBuffer(), display.Width(), display.Height(), display.Pitch(),
                                   0xF800, 0x07E0, 0x001F);
    if (dc)
        dc->backBuffer = true;
    return dc;
}

bool GdiReleaseBackBufferDC(GdiDC *dc) {
    // Contexts made directly by GdiCreateSurfaceDC lack the flag and are refused; GdiDeleteDC is
    // for those.
    if (!dc || !dc->backBuffer)
        return false;
    if (dc->fromSource && gBackBufferRelease)
        gBackBufferRelease(dc);
    // Contexts from the source are deleted here too, so a source must allocate each with new and
    // its release callback must not delete it.
    delete dc;
    return true;
}
