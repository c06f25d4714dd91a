/*
 * Checks text layout and drawing at three levels: line building in CTextBox, single texts with
 * effects in CTextDraw, and the host text functions they are compared with. Layout tests fill in
 * the box's format and rectangle by hand, build the lines and read the line texts and sizes back.
 * Drawing tests render into 16-bit memory and compare the pixels with a second drawing whose
 * result must be the same, or with sets of pixels derived from one. The later tests compare
 * running font counters before and after a step, recompute the blend of each glyph pixel, and hold
 * batched drawing against the same texts drawn singly.
 */
#include "gfx2d/text_draw.h"
#include "host/text.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Layout and drawing are checked against the metrics of the pinned font ("arial" resolves to
// Liberation Sans), measured here through the same text functions, never against pixel widths
// written down from some other font.

namespace {

// These are 565 pixel values: white has all sixteen bits set, red the top five and blue the low
// five. They match only pixels drawn at full strength.
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

// The text is placed at 0, 0. A test that wraps sets format itself, and box too wherever the width
// matters, before it asks for lines.
std::unique_ptr<CTextBox> MakeBox(const char16_t *text, int32_t height = 20, bool italic = false,
                                  bool smooth = false) {
    return std::make_unique<CTextBox>(7, text, 0, 0, "arial", height, false, false, italic, false, false,
                                      smooth, true);
}

// Copies by length, so an empty line gives an empty string. The index is not checked against
// lineCount; where the number of lines is in question, the tests assert it first.
std::u16string LineText(const CTextBox &box, int32_t i) {
    return std::u16string(box.lines[i]->Text(), box.lines[i]->Length());
}

// A 16-bit 565 surface with a context drawing into it.
class Canvas {
public:
    Canvas(int32_t width, int32_t height) {
        surface.Create(width, height, CPixelFormat().SetFromCode(138));
        // The context draws straight into the surface's memory, so At sees the result without a
        // copy. The pitch is doubled because the surface counts it in 16-bit units and the context
        // takes bytes. The masks have to stay 565 for kWhite, kRed and kBlue to match.
        dc = GdiCreateSurfaceDC(reinterpret_cast<uint16_t *>(surface.data), width, height, surface.pitch * 2,
                                0xF800, 0x07E0, 0x001F);
    }
    // The destructor body runs before the members are destroyed, so the context is gone before the
    // surface memory it points into.
    ~Canvas() { GdiDeleteDC(dc); }
    uint16_t &At(int32_t x, int32_t y) { return reinterpret_cast<uint16_t *>(surface.Row(y))[x]; }
    // Collects the coordinates of pixels equal to value exactly. Blended edge pixels would be
    // missed, which is why the tests that rely on complete sets draw with smoothing off.
    std::set<std::pair<int, int>> Pixels(uint16_t value) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (At(x, y) == value)
                    out.insert({x, y});
        return out;
    }
    // Any non-zero pixel counts, so this relies on the surface starting out black and on the text
    // not being drawn in black.
    std::set<std::pair<int, int>> Lit() {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (At(x, y) != 0)
                    out.insert({x, y});
        return out;
    }
    CMipSurface surface;
    GdiDC *dc = nullptr;
};

// Measures with the object's own font on a temporary context, so the result is the bare advance of
// the text, without the room that shadow or outline add in GetTextExtent.
GdiSize Extent(CTextDraw &t, const char16_t *text) {
    GdiDC *dc = GdiCreateDisplayIC();
    GdiSelectObject(dc, t.font);
    GdiSize size;
    GdiGetTextExtentW(dc, text, size);
    GdiDeleteDC(dc);
    return size;
}

// Returns a moved copy and leaves the input alone. The effect tests build their expected pixels
// from such copies of the plain text.
std::set<std::pair<int, int>> Shift(const std::set<std::pair<int, int>> &pixels, int dx, int dy) {
    std::set<std::pair<int, int>> out;
    for (auto [x, y] : pixels)
        out.insert({x + dx, y + dy});
    return out;
}

TEST(TextBox, LineFeedsSplitTheTextAndAFinalOneOpensNoLine) {
    auto box = MakeBox(u"one\ntwo\n");
    box->format = 0;
    box->box = RECT{0, 0, 500, 100};
    box->WrapLines(nullptr, false);
    ASSERT_EQ(box->lineCount, 2);
    EXPECT_EQ(LineText(*box, 0), u"one");
    EXPECT_EQ(LineText(*box, 1), u"two");

    // WrapLines is called directly after the text is replaced, so it must rebuild all the lines.
    // Two line feeds in a row keep an empty line of width 0 between the words.
    box->text = u"one\n\ntwo";
    box->WrapLines(nullptr, false);
    ASSERT_EQ(box->lineCount, 3);
    EXPECT_EQ(LineText(*box, 1), u"");
    EXPECT_EQ(box->lineSizes[1].cx, 0);

    box->text = u"";
    box->WrapLines(nullptr, false);
    EXPECT_EQ(box->lineCount, 1);
    EXPECT_FALSE(box->dirty);
}

TEST(TextBox, LineHeightIsTheHeightOfABlank) {
    auto box = MakeBox(u"x");
    box->format = 0;
    box->WrapLines(nullptr, false);
    EXPECT_EQ(box->lineHeight, Extent(*box, u" ").cy);
    EXPECT_EQ(box->lineHeight, 20); // a positive height is the cell height
}

TEST(TextBox, WordBreakMovesWordsThatDoNotFitToTheNextLine) {
    auto box = MakeBox(u"alpha beta gamma");
    box->format = kTextWordBreak;
    const int32_t width = Extent(*box, u"alpha beta").cx;
    // The right edge belongs to the box: a line may be right - left + 1 pixels wide. If "alpha
    // beta" measures 90, the box runs from 10 to 99 and the text just fits; one pixel less would
    // move "beta" down as well.
    box->box = RECT{10, 0, 10 + width - 1, 100};
    box->WrapLines(nullptr, false);
    ASSERT_EQ(box->lineCount, 2);
    // The blank at which the line breaks belongs to neither line.
    EXPECT_EQ(LineText(*box, 0), u"alpha beta");
    EXPECT_EQ(LineText(*box, 1), u"gamma");
}

TEST(TextBox, AWordWiderThanTheBoxIsCutIntoLinesOfAtLeastOneCharacter) {
    auto box = MakeBox(u"abcdefghijkl");
    box->format = kTextWordBreak;
    const int32_t width = Extent(*box, u"abc").cx;
    box->box = RECT{0, 0, width - 1, 100};
    box->WrapLines(nullptr, false);
    // Four is a lower bound rather than twelve letters divided by three, since the width is that
    // of "abc" and narrower or wider letters change how many go on a line.
    ASSERT_GE(box->lineCount, 4);
    std::u16string joined;
    for (int32_t i = 0; i < box->lineCount; ++i) {
        EXPECT_GE(box->lines[i]->Length(), 1);
        EXPECT_LE(box->lineSizes[i].cx, width) << i;
        joined += LineText(*box, i);
    }
    // Joining the pieces shows that a cut inside a word drops no character and repeats none,
    // unlike a break at a blank.
    EXPECT_EQ(joined, u"abcdefghijkl");

    // Narrower than any character: one character per line.
    box->text = u"abc";
    // With both edges at 0 the box is one pixel wide. Each line still takes one character, without
    // which wrapping could not move forward.
    box->box = RECT{0, 0, 0, 100};
    box->WrapLines(nullptr, false);
    ASSERT_EQ(box->lineCount, 3);
    EXPECT_EQ(LineText(*box, 2), u"c");
}

TEST(TextBox, CentredLinesAreTrimmedAndCentredByTheirTrimmedWidth) {
    auto box = MakeBox(u"  abc  ");
    box->format = kTextCentre | kTextWordBreak;
    box->box = RECT{0, 0, 199, 50};
    box->WrapLines(nullptr, false);
    ASSERT_EQ(box->lineCount, 1);
    EXPECT_EQ(LineText(*box, 0), u"abc");
    const int32_t w = Extent(*box, u"abc").cx;
    // The size is measured after trimming; with the four blanks still counted, the text would be
    // placed too far left.
    EXPECT_EQ(box->lineSizes[0].cx, w);

    // Drawn where a plain "abc" at the centred position draws.
    Canvas drawn(220, 40), expected(220, 40);
    box->box = RECT{0, 0, 199, 30};
    box->text = u"  abc  \n";
    // The lines built above are still there and the text was replaced directly, so dirty is what
    // makes Draw lay the box out again. The added line feed must not open a second line.
    box->dirty = true;
    box->Draw(drawn.dc);
    // Centring uses the same inclusive width, here 200 pixels. With w = 31 the left edge is (199 -
    // 31 + 1) / 2 = 84, the odd pixel going to the right.
    CTextDraw plain(0, u"abc", (199 - w + 1) / 2, 0, "arial", 20, false, false, false, false, false, false,
                    true);
    plain.Draw(expected.dc);
    EXPECT_EQ(drawn.Lit(), expected.Lit());
    EXPECT_FALSE(drawn.Lit().empty());
}

TEST(TextBox, JoinedWordsNeverBreakAndShowAsBlanks) {
    auto box = MakeBox(u"a#b c");
    box->format = kTextWordBreak;
    const int32_t width = Extent(*box, u"a b").cx;
    box->box = RECT{0, 0, width - 1, 100};
    // The second argument turns on the joining of words by '#'. The box is just wide enough for "a
    // b", so the break has to fall at the real blank before "c".
    box->WrapLines(nullptr, true);
    ASSERT_EQ(box->lineCount, 2);
    EXPECT_EQ(LineText(*box, 0), u"a b");
    EXPECT_EQ(LineText(*box, 1), u"c");
    // The blank is written into the box's own text as well, so a later wrap no longer finds a '#'
    // there.
    EXPECT_EQ(std::u16string(box->text.Text()), u"a b c");
}

TEST(TextBox, RightAlignedLineTakesTheLastGlyphsOverhangOff) {
    auto box = MakeBox(u"elf", 18, true);
    box->format = kTextRight;
    box->box = RECT{0, 0, 300, 40};
    box->WrapLines(nullptr, false);
    GdiDC *dc = GdiCreateDisplayIC();
    GdiSelectObject(dc, box->font);
    GdiAbc abc;
    ASSERT_TRUE(GdiGetCharABCWidths(dc, 'f', abc));
    GdiDeleteDC(dc);
    ASSERT_NE(abc.c, 0); // an italic f leans past its advance
    // abc.c is the space after the glyph's black part and is negative where the glyph overhangs
    // its advance. Subtracting it widens the line: an extent of 24 with c = -2 gives 26, so the
    // size covers the overhang too.
    EXPECT_EQ(box->lineSizes[0].cx, Extent(*box, u"elf").cx - abc.c);

    // Right-to-left reading keeps the advance.
    box->format = kTextRight | kTextRtlReading;
    // Only the format has changed, so this explicit wrap is what brings the sizes up to date.
    box->WrapLines(nullptr, false);
    EXPECT_EQ(box->lineSizes[0].cx, Extent(*box, u"elf").cx);
}

TEST(TextBox, LayoutBoxAboveABottomEdgeHoldsEveryLine) {
    auto box = MakeBox(u"one\ntwo\nsix");
    box->format = 0;
    // Takes left, width, context, top and bottom, with -1 for an edge that is not given. No wrap
    // comes first: the call builds the lines itself, as it needs their number. Three lines of 20
    // above 500 put the top at 500 - 60 = 440, and the right edge is 5 + 300.
    box->SetLayoutBox(5, 300, nullptr, -1, 500);
    ASSERT_EQ(box->lineHeight, 20);
    EXPECT_EQ(box->box.top, 440);
    EXPECT_EQ(box->box.bottom, 500);
    EXPECT_EQ(box->box.left, 5);
    EXPECT_EQ(box->box.right, 305);

    // A given top fixes the box from above instead, 10 + 60 = 70. With neither edge given the box
    // starts at 0.
    box->SetLayoutBox(0, 300, nullptr, 10, -1);
    EXPECT_EQ(box->box.top, 10);
    EXPECT_EQ(box->box.bottom, 70);
    box->SetLayoutBox(0, 300, nullptr, -1, -1);
    EXPECT_EQ(box->box.top, 0);
    EXPECT_EQ(box->box.bottom, 60);
}

TEST(TextBox, CountsAndSizesRebuildADirtyBoxOnDemand) {
    auto box = MakeBox(u"one\ntwo");
    box->format = 0;
    // Nothing has been wrapped yet; asking for the count builds the lines, and the size query
    // after it reads them.
    EXPECT_EQ(box->GetLineCount(nullptr), 2);
    GdiSize size;
    box->GetLineSize(size, 1, nullptr);
    EXPECT_EQ(size.cx, Extent(*box, u"two").cx);
    // An index past the last line leaves the caller's size as it was, so a caller has to
    // initialise it or check the count.
    GdiSize untouched{-5, -5};
    box->GetLineSize(untouched, 9, nullptr);
    EXPECT_EQ(untouched.cx, -5);

    // The text still holds a line feed and dirty is not set, yet the answer is 1: the single-line
    // format decides the count by itself.
    box->format = kTextSingleLine;
    EXPECT_EQ(box->GetLineCount(nullptr), 1);

    box->format = 0;
    box->wide = false;
    box->ansiText = "one\ntwo";
    box->dirty = true;
    box->FreeLines();
    EXPECT_EQ(box->GetLineCount(nullptr), 0); // 8-bit text is laid out by the system at draw time
}

TEST(TextDraw, ShadowAndOutlineGrowTheExtent) {
    auto box = MakeBox(u"Hello");
    GdiSize plain, grown;
    ASSERT_TRUE(box->GetTextExtent(plain, nullptr));
    EXPECT_EQ(plain.cx, Extent(*box, u"Hello").cx);
    // The effects count at the moment of the call, with no new layout. A shadow reaches one pixel
    // right and down, so each direction grows by 1; an outline adds one pixel on both sides, so
    // each grows by 2.
    box->shadow = true;
    box->GetTextExtent(grown, nullptr);
    EXPECT_EQ(grown.cx, plain.cx + 1);
    EXPECT_EQ(grown.cy, plain.cy + 1);
    box->shadow = false;
    box->outline = true;
    box->GetTextExtent(grown, nullptr);
    EXPECT_EQ(grown.cx, plain.cx + 2);
    EXPECT_EQ(grown.cy, plain.cy + 2);
}

TEST(TextDraw, ShadowLiesRightAndRightBelowTheText) {
    Canvas plainCanvas(120, 40), shadowCanvas(120, 40);
    CTextDraw plain(1, u"Tamber", 10, 5, "arial", 20, false, false, false, false, false, false, true);
    plain.Draw(plainCanvas.dc);
    const auto text = plainCanvas.Pixels(kWhite);
    ASSERT_FALSE(text.empty());

    CTextDraw shadowed(1, u"Tamber", 10, 5, "arial", 20, false, false, false, false, false, false, true);
    shadowed.shadow = true;
    // The colour is given as 32 bits with red above green and blue, and comes out as 0xF800 on the
    // 565 surface.
    shadowed.effectColour = 0xFFFF0000;
    shadowed.Draw(shadowCanvas.dc);
    // The white pixels equal those of the plain drawing, so the text covers its shadow wherever
    // they overlap.
    EXPECT_EQ(shadowCanvas.Pixels(kWhite), text);
    // The shadow is two copies, one pixel right and one pixel right and down. A text pixel at (12,
    // 8) colours (13, 8) and (13, 9), except where the text itself lies.
    std::set<std::pair<int, int>> copies = Shift(text, 1, 0);
    copies.merge(Shift(text, 1, 1));
    std::set<std::pair<int, int>> expectedRed;
    for (auto p : copies)
        if (!text.count(p))
            expectedRed.insert(p);
    EXPECT_EQ(shadowCanvas.Pixels(kRed), expectedRed);
}

TEST(TextDraw, OutlineSurroundsTheTextOnEverySide) {
    Canvas plainCanvas(120, 40), outlineCanvas(120, 40);
    CTextDraw plain(1, u"Oath", 10, 5, "arial", 20, false, false, false, false, false, false, true);
    plain.Draw(plainCanvas.dc);
    const auto text = plainCanvas.Pixels(kWhite);

    CTextDraw outlined(1, u"Oath", 10, 5, "arial", 20, false, false, false, false, false, false, true);
    outlined.outline = true;
    outlined.effectColour = 0xFF0000FF;
    outlined.Draw(outlineCanvas.dc);
    std::set<std::pair<int, int>> expectedBlue;
    // The expected outline is every pixel within one step of the text, diagonals included. The
    // offset 0, 0 adds nothing, because its pixels all belong to the text and are filtered out.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (auto p : Shift(text, dx, dy))
                if (!text.count(p))
                    expectedBlue.insert(p);
    EXPECT_EQ(outlineCanvas.Pixels(kWhite), text);
    EXPECT_EQ(outlineCanvas.Pixels(kBlue), expectedBlue);
}

TEST(TextDraw, RightToLeftPlacesTheTextsRightEdgeAtItsPosition) {
    Canvas rtl(200, 40), ltr(200, 40);
    CTextDraw reversed(1, u"Zarn", 150, 5, "arial", 20, false, false, false, false, false, false, true);
    reversed.rightToLeft = true;
    reversed.Draw(rtl.dc);
    // Position 150 is the right edge, so the text starts at 150 - w. The picture equals a forward
    // drawing from there, which shows that only the anchor changes side and the order of the
    // letters stays.
    const int32_t w = Extent(reversed, u"Zarn").cx;
    CTextDraw forward(1, u"Zarn", 150 - w, 5, "arial", 20, false, false, false, false, false, false, true);
    forward.Draw(ltr.dc);
    EXPECT_EQ(rtl.Lit(), ltr.Lit());
    EXPECT_FALSE(rtl.Lit().empty());
}

TEST(TextDraw, ClipRectangleKeepsTheTextInside) {
    Canvas canvas(200, 40);
    CTextDraw clipped(1, u"Tamber's Oath", 5, 5, "arial", 20, false, false, false, false, false, false, true);
    // The right edge of a clip is exclusive, unlike that of a layout box: column 59 may be lit,
    // column 60 may not.
    clipped.clip = RECT{20, 0, 60, 40};
    clipped.Draw(canvas.dc);
    // Without this check the loop below would pass on an empty canvas.
    ASSERT_FALSE(canvas.Lit().empty());
    for (auto [x, y] : canvas.Lit()) {
        EXPECT_GE(x, 20);
        EXPECT_LT(x, 60);
    }
}

TEST(TextBox, RightToLeftBoxPutsTheTextAtTheRightEdge) {
    Canvas rtl(300, 40), ltr(300, 40);
    auto box = MakeBox(u"Zarn");
    box->format = kTextRight | kTextSingleLine;
    box->box = RECT{0, 0, 250, 30};
    box->rightToLeft = true;
    box->Draw(rtl.dc);
    // Draw itself adds the right-to-left reading flag to the box's format. Under that flag a
    // right-aligned line keeps its plain advance, so the extent taken below can be used as it is.
    EXPECT_NE(box->format & kTextRtlReading, 0u);
    const int32_t w = Extent(*box, u"Zarn").cx;
    // The text starts at the right edge minus its width, 250 - w, without the extra pixel that
    // centring counts.
    CTextDraw forward(1, u"Zarn", 250 - w, 0, "arial", 20, false, false, false, false, false, false, true);
    forward.Draw(ltr.dc);
    EXPECT_EQ(rtl.Lit(), ltr.Lit());
}

TEST(TextBox, InsideOnlyFormatSkipsLinesThatCrossTheBoxBottom) {
    // The argument is the whole format of the box. The result is the lowest lit row, or -1 if
    // nothing was drawn.
    auto drawRows = [](uint32_t extra) {
        Canvas canvas(200, 100);
        auto box = MakeBox(u"one\ntwo\nsix");
        box->format = extra;
        // The lines begin at 0, 20 and 40, and the bottom at 50 cuts through the third, which
        // would end at 60.
        box->box = RECT{0, 0, 199, 2 * 20 + 10};
        box->Draw(canvas.dc);
        int32_t lowest = -1;
        for (auto [x, y] : canvas.Lit())
            lowest = std::max(lowest, y);
        return lowest;
    };
    EXPECT_GE(drawRows(0), 40);               // the third line shows its upper part
    EXPECT_LT(drawRows(kTextInsideOnly), 40); // only the two whole lines
    // A lit row from 20 on proves that the second line is still drawn, so the format leaves out
    // only the line that crosses the edge.
    EXPECT_GE(drawRows(kTextInsideOnly), 20);
}

TEST(TextBox, FindsTheRectangleOfTheNthOccurrence) {
    auto box = MakeBox(u"ab ab");
    box->format = 0;
    box->box = RECT{10, 20, 300, 100};
    box->WrapLines(nullptr, false);
    RECT rect;
    int32_t end = -1;
    // The last argument counts matches from 0, so 1 asks for the second "ab", which covers
    // characters 3 and 4. end comes back as the index just past it, 5.
    box->FindTextRect(rect, nullptr, u"ab", end, 0, 1);
    EXPECT_EQ(end, 5);
    const GdiSize ab = Extent(*box, u"ab");
    EXPECT_EQ(rect.left, 10 + Extent(*box, u"ab ").cx);
    // The rectangle includes its right and bottom pixels, hence the - 1 on both. Its origin is the
    // box's corner plus the width of the text before the match.
    EXPECT_EQ(rect.right, rect.left + ab.cx - 1);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.bottom, 20 + ab.cy - 1);
}

TEST(TextBox, SearchResumesAfterTheLastMatchAcrossLines) {
    auto box = MakeBox(u"go\nstop go\ngo");
    box->format = 0;
    box->box = RECT{0, 0, 300, 100};
    box->WrapLines(nullptr, false);
    RECT rect;
    int32_t end = 0;
    std::vector<std::pair<int32_t, int32_t>> found; // (top, left) of each match
    box->FindTextRect(rect, nullptr, u"go", end, 0, 0);
    // An end of 0 means nothing was found, which is safe as a signal because a match ends at 1 or
    // later. Passing end back as the start resumes after the last match, so the same one is not
    // found twice.
    while (end != 0) {
        found.push_back({rect.top, rect.left});
        box->FindTextRect(rect, nullptr, u"go", end, end, 0);
    }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], std::make_pair(0, 0));
    // The top is the line index times the line height of 20, and the left is measured from the
    // start of that line, not of the whole text.
    EXPECT_EQ(found[1], std::make_pair(20, Extent(*box, u"stop ").cx));
    EXPECT_EQ(found[2], std::make_pair(40, 0));
    // The search that ended the loop found nothing and left these edges at zero instead of those
    // of the third match.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 0);

    box->FindTextRect(rect, nullptr, u"none", end, 0, 0);
    EXPECT_EQ(end, 0);
}

TEST(TextBox, TrimmingAndReversingWorkOnTheLines) {
    auto box = MakeBox(u"  ab  \n cd");
    box->format = 0;
    box->WrapLines(nullptr, false);
    // Both calls work on lines that are already built, so the wrap has to come first. They also
    // measure again: the size checked below is that of "ab" without its blanks.
    box->TrimLeft();
    box->TrimRight();
    EXPECT_EQ(LineText(*box, 0), u"ab");
    EXPECT_EQ(LineText(*box, 1), u"cd");
    EXPECT_EQ(box->lineSizes[0].cx, Extent(*box, u"ab").cx);
    // The characters are turned round within the line; the lines themselves keep their order.
    box->Reverse();
    EXPECT_EQ(LineText(*box, 0), u"ba");

    // 8-bit text has no lines; its text itself is trimmed.
    box->wide = false;
    box->ansiText = "  xy  ";
    box->TrimLeft();
    box->TrimRight();
    EXPECT_STREQ(box->ansiText.Text(), "xy");
}

TEST(TextBox, ReplaceCharCountsTheTextAndChangesTheLines) {
    auto box = MakeBox(u"a-b\nc-d-e");
    box->format = 0;
    box->WrapLines(nullptr, false);
    // One dash in the first line and two in the second give 3. The change is made in both the text
    // and the built lines, but each dash counts once, not 6 in all.
    EXPECT_EQ(box->ReplaceChar(u'-', u'+'), 3);
    EXPECT_EQ(std::u16string(box->text.Text()), u"a+b\nc+d+e");
    EXPECT_EQ(LineText(*box, 1), u"c+d+e");
}

TEST(TextBox, EightBitTextDrawsThroughTheSystemLayout) {
    Canvas canvas(200, 60);
    auto box = MakeBox(u"");
    box->wide = false;
    box->ansiText = "Tamber";
    box->format = kTextSingleLine | kTextNoPrefix;
    box->box = RECT{0, 0, 200, 60};
    box->Draw(canvas.dc);
    EXPECT_FALSE(canvas.Lit().empty());
}

TEST(TextBox, GrowLineArrayAddsFiftySlotsWhenFull) {
    CTextBox::LineArray array;
    int32_t spare = 10;
    // spare holds the number of slots and is passed by reference. With 5 used out of 10 nothing
    // happens; at 10 of 10 it rises to 60 and the array reserves that much.
    CTextBox::GrowLineArray(array, 5, spare, 0);
    EXPECT_EQ(spare, 10);
    CTextBox::GrowLineArray(array, 10, spare, 0);
    EXPECT_EQ(spare, 60);
    EXPECT_GE(array.capacity(), 60u);
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A PNG begins with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so width and height lie at 16 and 20. A missing or short file gives 0 by 0, which no
    // expected size equals.
    if (bytes.size() < 24)
        return {0, 0};
    // The numbers are big-endian: 00 00 01 2C is 300. Each char goes through uint8_t first, since
    // a signed char of 0x80 or more would otherwise fill the upper bits with ones.
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

TEST(TextTool, PngHoldsTheTextWithAMarginAndGrowsWithTheOutline) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "text_tool";
    std::filesystem::create_directories(folder);
    const std::string plain = (folder / "plain.png").string(), outlined = (folder / "outline.png").string();
    ASSERT_EQ(tools::RunText({"png", "Hello", "arial", "18", plain}), 0);
    ASSERT_EQ(tools::RunText({"png", "Hello", "arial", "18", outlined, "--outline"}), 0);
    // The box has to use the same height and smoothing as the tool, or the extents would come from
    // another face.
    auto box = MakeBox(u"Hello", 18, false, true);
    const GdiSize extent = Extent(*box, u"Hello");
    // The margins add 8 pixels to each dimension. The outline adds 2 more, the same growth that
    // GetTextExtent reports.
    EXPECT_EQ(PngSize(plain), std::make_pair(uint32_t(extent.cx + 8), uint32_t(extent.cy + 8)));
    EXPECT_EQ(PngSize(outlined), std::make_pair(uint32_t(extent.cx + 10), uint32_t(extent.cy + 10)));

    // A height that is not a number and an unknown option both return 64. These runs come after
    // the size checks because they name the same file.
    EXPECT_EQ(tools::RunText({"png", "Hello", "arial", "tall", plain}), 64);
    EXPECT_EQ(tools::RunText({"png", "Hello", "arial", "18", plain, "--bold"}), 64);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The game lays a subtitle out in a new box every frame it shows: the second frame of the same
// subtitle must find its face opened and its glyphs rendered.
TEST(TextBox, TheSameBoxMadeAgainOpensNoFontAndRendersNoGlyph) {
    // The box lives and dies inside each call, so whatever the second frame reuses must be held
    // outside it.
    auto frame = [](Canvas &canvas) {
        CTextBox box(0, u"Le guide s'\u00E9loigne vers la for\u00EAt.", 0, 0, "arial", 22, false, false, false,
                     false, false, true, true);
        box.format = kTextCentre | kTextWordBreak;
        box.textColour = 0xFFFFFFFF;
        box.outline = true;
        box.SetLayoutBox(40, 300, nullptr, -1, 90);
        box.Draw(canvas.dc);
    };
    Canvas first(400, 100), second(400, 100);
    frame(first);
    // Read after the first frame, which may open the face and render glyphs. The counters only
    // mean something as differences, as other tests in the same process move them too.
    const host::FontWork before = host::GetFontWork();
    frame(second);
    const host::FontWork after = host::GetFontWork();
    EXPECT_EQ(after.fontMatches, before.fontMatches);
    EXPECT_EQ(after.facesOpened, before.facesOpened);
    EXPECT_EQ(after.glyphsRendered, before.glyphsRendered);
    // A second frame that drew nothing would also leave the counters alone, so the picture has to
    // be checked as well.
    EXPECT_FALSE(second.Lit().empty());
    EXPECT_EQ(second.Lit(), first.Lit());
    EXPECT_EQ(second.Pixels(kWhite), first.Pixels(kWhite));
}

// Another size of the same face is another face, with glyphs of its own.
TEST(TextBox, AnotherSizeOpensItsOwnFace) {
    auto box = MakeBox(u"Hello", 20, false, true);
    const host::FontWork before = host::GetFontWork();
    // Only this box is made after the first reading, so the one new face is its own. No other test
    // here uses height 31; one that did could already have opened the face and upset the exact
    // count.
    auto bigger = MakeBox(u"Hello", 31, false, true);
    GdiSize small, big;
    ASSERT_TRUE(box->GetTextExtent(small, nullptr));
    ASSERT_TRUE(bigger->GetTextExtent(big, nullptr));
    const host::FontWork after = host::GetFontWork();
    EXPECT_EQ(after.facesOpened, before.facesOpened + 1);
    EXPECT_GT(after.glyphsRendered, before.glyphsRendered);
    EXPECT_GT(big.cx, small.cx);
}

// A height from data past the widest screen (1024 pixels) is held there, either way it is meant:
// the font is the 1024-pixel one, and measuring it renders glyphs of that size, not of the one asked.
TEST(TextFontHeight, AHeightPastTheWidestScreenIsHeldThere) {
    // Reads the metrics by value before closing the font. EXPECT is used because an ASSERT cannot
    // leave a function that returns a value; a failed open returns default metrics instead.
    auto metricsOf = [](int32_t height) {
        host::TextFont *font = host::OpenFont(host::FontRequest{"arial", height, false, false, false, false, true});
        EXPECT_NE(font, nullptr) << height;
        if (!font)
            return host::FontMetrics{};
        const host::FontMetrics m = host::GetFontMetrics(font);
        EXPECT_GT(host::MeasureText(font, u"Wide", 4), 0) << height;
        host::CloseFont(font);
        return m;
    };
    // A positive height means the cell and a negative one the em, so the two limits are measured
    // separately and each oversized height is compared with the limit of its own sign.
    const host::FontMetrics cell = metricsOf(1024), em = metricsOf(-1024);
    EXPECT_EQ(cell.height, 1024);
    for (int32_t height : {1025, 100000, INT32_MAX})
        EXPECT_EQ(metricsOf(height).height, cell.height) << height;
    // INT32_MIN has no positive counterpart in 32 bits, so it has to be limited before its sign is
    // taken off.
    for (int32_t height : {-1025, -100000, INT32_MIN})
        EXPECT_EQ(metricsOf(height).height, em.height) << height;
}

} // namespace

namespace {

// Glyph edges blend each channel as d + ((s - d) * c + 127) / 255 of the 8-bit expansions, c the
// coverage, in every colour and 16-bit layout, however many colours were drawn before. The
// coverage is read back by drawing white over black into a layout whose red channel has eight
// bits (there the blend is the coverage itself).
TEST(TextBlend, EdgePixelsBlendEachChannelByTheCoverageInEveryColourAndLayout) {
    host::TextFont *font = host::OpenFont(host::FontRequest{"arial", 30, false, false, false, false, true});
    ASSERT_NE(font, nullptr);
    const char16_t *text = u"Wagon & fl\u00E8che";
    constexpr int32_t kW = 260, kH = 40;
    const host::TextRect clip{0, 0, kW, kH};
    std::vector<uint16_t> coverage(kW * kH, 0);
    // White over black gives 0 + (255 * c + 127) / 255, which is c itself, so the top eight bits
    // of each pixel hold the coverage.
    host::TextTarget probe{coverage.data(), kW, kH, kW * 2, 0xFF00, 0x00F0, 0x000F};
    host::DrawText(font, probe, 2, 2, text, std::char_traits<char16_t>::length(text), 0xFFFFFF, clip);
    int partial = 0;
    for (uint16_t v : coverage)
        partial += (v >> 8) != 0 && (v >> 8) != 255;
    // Enough partly covered pixels must exist, or the comparison below would test little beyond
    // full and empty ones.
    ASSERT_GT(partial, 100);

    struct Layout {
        uint32_t red, green, blue;
    };
    const Layout layouts[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {0x0F00, 0x00F0, 0x000F}};
    const uint32_t colours[] = {0xFFFFFF, 0x000000, 0xE0C080, 0x123456, 0x80FF01, 0x5A5AA5};
    // Finds the channel's shift and width from its mask, widens the old value to eight bits,
    // blends, and keeps the top bits. For a six-bit 32: d = (32 * 255 + 31) / 63 = 130; with
    // source 255 and coverage 128, v = 130 + 16127 / 255 = 193, stored as 193 >> 2 = 48.
    auto channel = [](uint32_t pixel, uint32_t mask, uint32_t source, uint32_t c) {
        int shift = 0, bits = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        while ((mask >> (shift + bits)) & 1)
            ++bits;
        const uint32_t max = (1u << bits) - 1;
        const int32_t d = static_cast<int32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
        // Signed arithmetic is needed because the source may be darker than the destination.
        // Division then rounds towards zero: d = 130, source 0 and c = 128 give -16513 / 255 =
        // -64, so v is 66.
        const int32_t v = d + ((static_cast<int32_t>(source) - d) * static_cast<int32_t>(c) + 127) / 255;
        return ((static_cast<uint32_t>(v) >> (8 - bits)) << shift) & mask;
    };
    // Twice round more colours than are kept between calls, every layout in turn.
    for (int round = 0; round < 2; ++round)
        for (uint32_t rgb : colours)
            for (const Layout &layout : layouts) {
                std::vector<uint16_t> pixels(kW * kH), expected(kW * kH);
                // A repeatable scatter of values, so that the blend meets many different
                // destination pixels. The unsigned product wraps round by definition.
                for (int i = 0; i < kW * kH; ++i)
                    pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 13);
                for (int i = 0; i < kW * kH; ++i) {
                    // Uncovered pixels keep all sixteen bits. Covered ones are rebuilt from the
                    // three masks, so bits outside them, such as the top bit of the 0x7C00 layout,
                    // become zero.
                    const uint32_t c = coverage[i] >> 8, p = pixels[i];
                    // Full coverage has to give the source exactly, so the destination is passed
                    // as 0. The formula alone could be one off: d = 8 and source 0 give 8 + (-2040
                    // + 127) / 255 = 8 - 7 = 1.
                    if (c == 0)
                        expected[i] = pixels[i];
                    else
                        expected[i] = static_cast<uint16_t>(
                            channel(c == 255 ? 0 : p, layout.red, (rgb >> 16) & 0xFF, c) |
                            channel(c == 255 ? 0 : p, layout.green, (rgb >> 8) & 0xFF, c) |
                            channel(c == 255 ? 0 : p, layout.blue, rgb & 0xFF, c));
                }
                host::TextTarget target{pixels.data(), kW, kH, kW * 2, layout.red, layout.green, layout.blue};
                // Text, position and clip must be those of the probe drawing, since coverage is
                // looked up by the same pixel index.
                host::DrawText(font, target, 2, 2, text, std::char_traits<char16_t>::length(text), rgb, clip);
                int wrong = 0;
                for (int i = 0; i < kW * kH; ++i)
                    wrong += pixels[i] != expected[i];
                EXPECT_EQ(wrong, 0) << std::hex << "colour " << rgb << " red mask " << layout.red << " round "
                                    << round;
            }
    host::CloseFont(font);
}

} // namespace

namespace {

// Texts drawn in a batch (host::TextBatch) come out as drawn one by one, whether the batch is
// seen for the first time, composed on its return or drawn from what was composed, over any
// picture; a batch that differs in anything is never drawn from another's composition.
struct TextPass {
    // Borrowed from the fixture, which opens and closes it, so a pass cannot be drawn after
    // TearDown.
    host::TextFont *font;
    int32_t x, y;
    std::u16string text;
    uint32_t rgb;
    host::TextRect clip;
};

struct Layout16 {
    uint32_t red, green, blue;
};
constexpr Layout16 k565{0xF800, 0x07E0, 0x001F};
constexpr Layout16 k555{0x7C00, 0x03E0, 0x001F};
constexpr Layout16 k444{0x0F00, 0x00F0, 0x000F};
constexpr int32_t kBatchW = 240, kBatchH = 70;

// The same seed gives the same picture, so two ways of drawing start from equal backgrounds;
// another seed moves the sequence and changes what lies under the text.
std::vector<uint16_t> Picture(uint32_t seed) {
    std::vector<uint16_t> pixels(kBatchW * kBatchH);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>((i + seed * 7919u) * 2654435761u >> 11);
    return pixels;
}

// The target points into the vector, which must stay alive and keep its size for as long as
// anything may draw there. The pitch is in bytes.
host::TextTarget TargetOf(std::vector<uint16_t> &pixels, const Layout16 &layout) {
    return host::TextTarget{pixels.data(), kBatchW, kBatchH, kBatchW * 2, layout.red, layout.green, layout.blue};
}

void DrawPasses(const std::vector<TextPass> &passes, const host::TextTarget &target) {
    for (const TextPass &p : passes)
        host::DrawText(p.font, target, p.x, p.y, p.text.data(), p.text.size(), p.rgb, p.clip);
}

std::vector<uint16_t> OneByOne(const std::vector<TextPass> &passes, const Layout16 &layout, uint32_t seed) {
    std::vector<uint16_t> pixels = Picture(seed);
    DrawPasses(passes, TargetOf(pixels, layout));
    return pixels;
}

std::vector<uint16_t> Batched(const std::vector<TextPass> &passes, const Layout16 &layout, uint32_t seed) {
    std::vector<uint16_t> pixels = Picture(seed);
    // The batch takes effect by existing; it is not handed to the draw calls. It ends after the
    // result is formed, but the result is built in place or moved and keeps the same buffer, so
    // what the batch draws at its end still reaches the caller.
    host::TextBatch batch;
    DrawPasses(passes, TargetOf(pixels, layout));
    return pixels;
}

class TextBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        smooth = host::OpenFont(host::FontRequest{"arial", 24, false, false, false, false, true});
        smaller = host::OpenFont(host::FontRequest{"arial", 18, false, false, false, false, true});
        underlined = host::OpenFont(host::FontRequest{"arial", 18, false, true, true, false, false});
        ASSERT_NE(smooth, nullptr);
        ASSERT_NE(smaller, nullptr);
        ASSERT_NE(underlined, nullptr);
    }
    void TearDown() override {
        host::CloseFont(smooth);
        host::CloseFont(smaller);
        host::CloseFont(underlined);
    }
    // A subtitle's nine outline passes and its text, then a one-bit underlined italic text over
    // part of it, clipped.
    std::vector<TextPass> Subtitle() const {
        // The order matters to the tests that change single passes by index: 0 to 8 are the
        // outline, with 4 the one at no offset, 9 is the text and 10 the clipped underlined one.
        std::vector<TextPass> passes;
        const host::TextRect whole{0, 0, kBatchW, kBatchH};
        const std::u16string text = u"Wagon & fl\u00E8che";
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                passes.push_back(TextPass{smooth, 12 + dx, 6 + dy, text, 0x000000, whole});
        passes.push_back(TextPass{smooth, 12, 6, text, 0xF0E0C8, whole});
        passes.push_back(TextPass{underlined, 40, 20, u"sous-titre", 0x3080FF, host::TextRect{30, 0, 150, 60}});
        return passes;
    }
    host::TextFont *smooth = nullptr;
    host::TextFont *smaller = nullptr;
    host::TextFont *underlined = nullptr;
};

TEST_F(TextBatchTest, ABatchDrawsTheSamePixelsAsItsTextsOneByOneEveryTimeInEveryLayout) {
    for (const Layout16 &layout : {k565, k555, k444}) {
        const std::vector<TextPass> passes = Subtitle();
        const uint64_t before = host::GetFontWork().textBatchesComposed;
        // Each round has a new background, so a composition that had taken in the pixels of an
        // earlier picture would show. Round 0 is the first sight, round 1 composes, and rounds 2
        // and 3 draw from the result.
        for (uint32_t round = 0; round < 4; ++round) {
            EXPECT_EQ(Batched(passes, layout, round), OneByOne(passes, layout, round))
                << "red mask " << std::hex << layout.red << " round " << round;
        }
        // Composed once, on its first return.
        EXPECT_EQ(host::GetFontWork().textBatchesComposed, before + 1) << std::hex << layout.red;
    }
}

TEST_F(TextBatchTest, ABatchThatDiffersInAnythingIsNotDrawnFromAnothersComposition) {
    struct Change {
        const char *what;
        std::function<void(std::vector<TextPass> &, Layout16 &)> apply;
    };
    // Each change must alter at least one 565 pixel. The colour case turns 0xF0E0C8 into 0xF8E0C9:
    // the last blue bit is lost in five bits, while red goes from 30 to 31 and shows.
    const std::vector<Change> changes = {
        {"text", [](auto &p, auto &) { p[9].text = u"Wagon & fleche"; }},
        {"outline text", [](auto &p, auto &) { p[4].text = u"Wagon & fl\u00E8chE"; }},
        {"colour", [](auto &p, auto &) { p[9].rgb = 0xF0E0C9 ^ 0x080000; }},
        {"outline colour", [](auto &p, auto &) { p[0].rgb = 0x400000; }},
        {"place", [](auto &p, auto &) { p[10].x += 1; }},
        {"clip", [](auto &p, auto &) { p[10].clip.right = 70; }},
        {"face", [this](auto &p, auto &) { p[9].font = smaller; }},
        {"one text fewer", [](auto &p, auto &) { p.pop_back(); }},
        {"layout", [](auto &, auto &layout) { layout = k555; }},
    };
    const std::vector<TextPass> base = Subtitle();
    for (const Change &change : changes) {
        // The base batch composed and drawn from its composition.
        for (uint32_t round = 0; round < 3; ++round)
            ASSERT_EQ(Batched(base, k565, round), OneByOne(base, k565, round));
        std::vector<TextPass> changed = base;
        Layout16 layout = k565;
        change.apply(changed, layout);
        const uint32_t seed = 5;
        const std::vector<uint16_t> expected = OneByOne(changed, layout, seed);
        // If the change left the picture the same, reusing the wrong composition would go
        // unnoticed.
        ASSERT_NE(expected, OneByOne(base, k565, seed)) << change.what << " changes no pixel";
        // Three rounds take the changed batch through first sight, composition and reuse, while
        // the base batch's composition has just been made and used.
        for (uint32_t round = 0; round < 3; ++round)
            EXPECT_EQ(Batched(changed, layout, seed), expected) << change.what << " round " << round;
    }
}

TEST_F(TextBatchTest, FillsAndOtherTargetsKeepTheOrderOfTheDrawing) {
    const std::vector<TextPass> passes = Subtitle();
    for (uint32_t round = 0; round < 3; ++round) {
        std::vector<uint16_t> expected = Picture(round), expectedOther = Picture(round + 10);
        std::vector<uint16_t> actual = Picture(round), actualOther = Picture(round + 10);
        auto draw = [&](std::vector<uint16_t> &pixels, std::vector<uint16_t> &other) {
            const host::TextTarget target = TargetOf(pixels, k565), second = TargetOf(other, k565);
            // The fill has to cover the first five passes and lie under the next five. The last
            // pass then goes to both pictures, so a change of target also falls inside the batch.
            // The passes are temporary copies whose strings end with each call, before the batch
            // does.
            DrawPasses({passes.begin(), passes.begin() + 5}, target);
            host::FillRectangle(target, host::TextRect{20, 10, 90, 30}, 0x102030);
            DrawPasses({passes.begin() + 5, passes.end() - 1}, target);
            DrawPasses({passes.back()}, second);
            DrawPasses({passes.back()}, target);
        };
        draw(expected, expectedOther);
        {
            // The inner scope ends the batch before the comparison, so anything it still holds
            // back has been drawn by then.
            host::TextBatch batch;
            draw(actual, actualOther);
        }
        EXPECT_EQ(actual, expected) << "round " << round;
        EXPECT_EQ(actualOther, expectedOther) << "round " << round;
    }
}

} // namespace
