#pragma once
// On-screen text: CTextDraw is one line of text with its own font, colours, an optional one-pixel
// shadow or three-by-three outline, a clip rectangle and right-to-left reading; CTextBox lays a
// text out in a rectangle, split at line feeds and, with word break, wrapped to the rectangle's
// width. Both draw through the GDI-style text functions on a device context (a surface's or the
// back buffer's). UTF-16 text is laid out here; 8-bit text goes to GdiDrawText. Main thread only.
#include "framework/gdi_text.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "gfx2d/surface.h"

#include <cstdint>
#include <memory>
#include <vector>

// Layout bits of CTextBox::format (the DrawText format values).
enum : uint32_t {
    kTextCentre = 0x1,
    kTextRight = 0x2,
    kTextVCentre = 0x4,
    kTextBottom = 0x8,
    kTextWordBreak = 0x10,
    kTextSingleLine = 0x20,
    kTextNoClip = 0x100,
    kTextNoPrefix = 0x800,
    kTextInsideOnly = 0x2000, // draw only lines lying wholly inside the box vertically
    kTextRtlReading = 0x20000,
};

class CTextDraw : public CNamedObject {
public:
    // Creates the font; throws the fatal error "CTextDraw::CTextDraw(): error creating font..."
    // when none results. `quiet` silences the warning of a font file that cannot be registered.
    CTextDraw(int32_t id, const char16_t *text, int32_t x, int32_t y, const char *face, int32_t height,
              bool addFont, bool bold, bool italic, bool underline, bool strikeout, bool smooth, bool quiet);
    ~CTextDraw() override;

    // Leading or trailing blanks of the current text (UTF-16 or 8-bit).
    virtual void TrimLeft();
    virtual void TrimRight();
    virtual void Reverse();
    // The single line at (x, y): shadow or outline copies in the effect colour first.
    virtual void Draw(GdiDC *dc);

    // Measures the current text with the font selected into the context, or into a temporary
    // display information context when none is given; one pixel more each way with the shadow,
    // two with the outline. False (size untouched) when the measurement fails.
    bool GetTextExtent(GdiSize &size, GdiDC *dc);

    GdiFont *font = nullptr;
    CStr face;
    CStr ansiText;
    CWStr text;
    bool addedFont = false;
    int32_t height = 0;
    RECT clip;                        // all zero: no clip
    uint32_t textColour = 0xFFFFFFFF; // 0xAARRGGBB
    uint32_t backgroundColour = 0xFF000000;
    uint32_t effectColour = 0xFF000000; // shadow or outline
    bool transparent = true;
    bool shadow = false;
    bool outline = false; // only when shadow is off
    bool wide = true;     // the UTF-16 text is current, else the 8-bit one
    int32_t x = 0;
    int32_t y = 0;
    bool rightToLeft = false; // right-to-left reading; x is then the text's right edge

protected:
    bool HasClip() const;
    // One copy of the current text at (px, py), clipped when a clip is set.
    void DrawTextAt(GdiDC *dc, int32_t px, int32_t py);
};

class CTextBox : public CTextDraw {
public:
    CTextBox(int32_t id, const char16_t *text, int32_t x, int32_t y, const char *face, int32_t height,
             bool addFont, bool bold, bool italic, bool underline, bool strikeout, bool smooth, bool quiet);
    ~CTextBox() override;

    void TrimLeft() override;
    void TrimRight() override;
    void Reverse() override;
    void Draw(GdiDC *dc) override;

    // Box left = left, right = left + width; rebuilds the lines; then top = top and bottom below
    // the lines, or bottom = bottom and top above them, or (both -1) the lines from 0.
    void SetLayoutBox(int32_t left, int32_t width, GdiDC *dc, int32_t top, int32_t bottom);
    int32_t GetLineCount(GdiDC *dc);
    // A line index outside the lines leaves the size untouched.
    void GetLineSize(GdiSize &size, int32_t line, GdiDC *dc);
    // Rebuilds lines, sizes and line height from the UTF-16 text; clears dirty. With replaceJoiner
    // the joiner keeps words together while wrapping and is then made a blank in text and lines.
    void WrapLines(GdiDC *dc, bool replaceJoiner);
    // The screen rectangle (inclusive) of the occurrence-th match (from 0) of the substring,
    // searching from the start index of the search line (0 restarts at the first line); `end` gets
    // the index after the match, 0 with an all-zero rectangle when nothing is found.
    void FindTextRect(RECT &rect, GdiDC *dc, const char16_t *substring, int32_t &end, int32_t start,
                      int32_t occurrence);
    // Replaces every `from` by `to` in the text and the lines; returns the count in the text.
    int32_t ReplaceChar(char16_t from, char16_t to);
    void FreeLines();
    // Draws the UTF-16 text laid out in the rectangle (the box, or a shifted copy of it).
    bool DrawLines(GdiDC *dc, const RECT &rect);

    using LineArray = std::vector<std::unique_ptr<CWStr>>;
    // Makes room for more lines when `used` reaches base + spare: 50 more slots each time.
    static LineArray &GrowLineArray(LineArray &array, int32_t used, int32_t &spare, int32_t base);

    RECT box;
    uint32_t format = kTextNoPrefix | kTextSingleLine;
    LineArray lines;
    std::vector<GdiSize> lineSizes;
    int32_t lineCount = 0;
    int32_t lineHeight = 0;
    bool dirty = true;
    int32_t searchLine = 0;
    char16_t joiner = u'#';

private:
    // The lines of one piece of text (between line feeds).
    void WrapPiece(GdiDC *dc, const CWStr &piece, bool replaceJoiner, int32_t blankWidth, LineArray &out,
                   int32_t &spare);
    int32_t BlockTop(const RECT &rect) const;
    int32_t LineX(const RECT &rect, int32_t lineWidth) const;
};
