/*
 * Checks text measuring and drawing through a GDI-like device context, with the output read back
 * pixel by pixel. The fixture ties a context to a small 16-bit surface and selects a font, and a
 * test then draws and asks Lit for the bounding box of changed pixels. Placement tests use an
 * opaque background, because the filled cell has exact edges while glyph shapes do not. The later
 * tests cover font parameters, fonts loaded from files and a context on the display's back buffer.
 */
#include "framework/gdi_text.h"

#include "framework/fonts.h"
#include "gfx2d/surface.h"
#include "host/display.h"
#include "host/message_box.h"
#include "host/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// Liberation Sans at a cell height of 18 pixels is sized at 16 pixels per em (18 x 2048 / (1854 +
// 434) rounded); FreeType's hinted advances there are H 12, e 9, l 4, l 4, o 9.
constexpr int32_t kHelloWidth = 38;
// Equals the height passed to LoadFont in the fixture, which asks for a cell height and not for a
// size per em.
constexpr int32_t kCellHeight = 18;

const uint16_t kBackground = 0x0000;

// Starts inverted, with left and top at the maximum and right and bottom at the minimum, so the
// first pixel sets all four edges. With count 0 the edges keep these values and mean nothing.
struct Box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN,
            bottom = INT32_MIN; // right, bottom exclusive
    int32_t count = 0;
};

// A 16-bit 565 surface with a context drawing into it.
class GdiText : public ::testing::Test {
protected:
    void SetUp() override {
        surface_.Create(kWidth, kHeight, CPixelFormat(16, kPixelRgb, 0, 0xF800, 0x07E0, 0x001F, 0));
        Clear();
        // The surface counts its pitch in 16-bit pixels, as Pixel does below, while the context
        // wants bytes, hence the factor 2.
        dc_ = GdiCreateSurfaceDC(reinterpret_cast<uint16_t *>(surface_.data), surface_.width, surface_.height,
                                 surface_.pitch * 2, 0xF800, 0x07E0, 0x001F);
        ASSERT_NE(dc_, nullptr);
        font_ = LoadFont("arial", 18, false, false, false, false, false, true, true);
        ASSERT_NE(font_, nullptr);
        GdiSelectObject(dc_, font_);
        // True leaves the background untouched, so only glyph pixels change. Tests that need the
        // whole cell filled switch this to false.
        GdiSetBkMode(dc_, true);
        GdiSetTextColor(dc_, ColourARGB(255, 255, 255, 255));
    }
    void TearDown() override {
        // The context goes first because the font is still selected in it.
        GdiDeleteDC(dc_);
        FreeFont(font_, "arial", false);
    }
    void Clear() {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                Pixel(x, y) = kBackground;
    }
    // Does no range check: x and y must lie within kWidth and kHeight.
    uint16_t &Pixel(int32_t x, int32_t y) {
        return reinterpret_cast<uint16_t *>(surface_.data)[y * surface_.pitch + x];
    }
    // Scans the whole surface and returns the smallest box around pixels that differ from the
    // background, with right and bottom one past the last such pixel.
    Box Lit(uint16_t background = kBackground) {
        Box b;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (Pixel(x, y) == background)
                    continue;
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
                ++b.count;
            }
        }
        return b;
    }

    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 80;
    CMipSurface surface_;
    GdiDC *dc_ = nullptr;
    GdiFont *font_ = nullptr;
};

// The width constants used throughout come from this font, so another substitute would make the
// measuring and placement tests fail too.
TEST_F(GdiText, ArialResolvesToLiberationSans) {
    EXPECT_EQ(host::GetFontFamily(font_->text), "Liberation Sans");
}

TEST_F(GdiText, ExtentOfHelloMatchesFreeTypeAdvancesAndTheCellHeight) {
    GdiSize size;
    ASSERT_TRUE(GdiGetTextExtent(dc_, "Hello", size));
    EXPECT_EQ(size.cx, kHelloWidth);
    EXPECT_EQ(size.cy, kCellHeight);
    GdiSize wide;
    ASSERT_TRUE(GdiGetTextExtentW(dc_, u"Hello", wide));
    EXPECT_EQ(wide.cx, size.cx);
    EXPECT_EQ(wide.cy, size.cy);
}

// A context without a surface can measure once a font is selected, but drawing on it reports
// failure.
TEST_F(GdiText, InformationContextMeasuresButDoesNotDraw) {
    GdiDC *ic = GdiCreateDisplayIC();
    GdiSelectObject(ic, font_);
    GdiSize size;
    EXPECT_TRUE(GdiGetTextExtent(ic, "Hello", size));
    EXPECT_EQ(size.cx, kHelloWidth);
    EXPECT_FALSE(GdiTextOut(ic, 0, 0, "Hello"));
    EXPECT_TRUE(GdiDeleteDC(ic));
}

// A new context has no default font, so measuring fails until one is selected.
TEST_F(GdiText, NothingIsMeasuredWithoutAFont) {
    GdiDC *ic = GdiCreateDisplayIC();
    GdiSize size;
    EXPECT_FALSE(GdiGetTextExtent(ic, "Hello", size));
    GdiDeleteDC(ic);
}

TEST_F(GdiText, DrawTextLightsPixelsOnlyInsideTheTextBox) {
    GdiRect rect{10, 10, 150, 70};
    // The empty rectangle in the last argument means no extra clipping, not that everything is
    // clipped away.
    ASSERT_TRUE(GdiDrawText(dc_, "Hello", rect, kDrawTextSingleLine | kDrawTextNoPrefix, GdiRect{}));
    Box b = Lit();
    EXPECT_GT(b.count, 40);
    EXPECT_GE(b.left, 10);
    EXPECT_GE(b.top, 10);
    EXPECT_LE(b.right, 10 + kHelloWidth);
    EXPECT_LE(b.bottom, 10 + kCellHeight);
    // 'H' starts one pixel into its cell and reaches from the cap height to the baseline.
    EXPECT_EQ(b.left, 11);
}

// A format and the place where the top left corner of the text cell must land for it.
struct AlignCase {
    const char *name;
    uint32_t format;
    int32_t left;
    int32_t top;
};

class DrawTextAlignment : public GdiText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DrawTextAlignment, PlacesTheCellAsTheFormatSays) {
    const AlignCase &c = GetParam();
    GdiSetBkMode(dc_, false);
    // The colour arguments are red, green, blue and alpha, so this is blue. It fills the cell, and
    // Lit then measures the cell itself and not the glyphs.
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 255));
    ASSERT_TRUE(GdiDrawText(dc_, "Hello", GdiRect{10, 10, 110, 60}, c.format, GdiRect{}));
    Box b = Lit();
    EXPECT_EQ(b.left, c.left);
    EXPECT_EQ(b.top, c.top);
    EXPECT_EQ(b.right - b.left, kHelloWidth);
    EXPECT_EQ(b.bottom - b.top, kCellHeight);
}

// The rectangle is 100 wide and 50 high, the cell 38 by 18. Centring gives left 10 + 31 = 41,
// right alignment 110 - 38 = 72, vertical centring top 10 + 16 = 26, and bottom alignment 60 - 18
// = 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextAlignment,
    ::testing::Values(
        AlignCase{"LeftTop", kDrawTextSingleLine, 10, 10},
        AlignCase{"Centre", kDrawTextSingleLine | kDrawTextCenter, 10 + (100 - kHelloWidth) / 2, 10},
        AlignCase{"Right", kDrawTextSingleLine | kDrawTextRight, 110 - kHelloWidth, 10},
        AlignCase{"VerticalCentre", kDrawTextSingleLine | kDrawTextVCenter, 10, 10 + (50 - kCellHeight) / 2},
        AlignCase{"Bottom", kDrawTextSingleLine | kDrawTextBottom, 10, 60 - kCellHeight}),
    [](const auto &info) { return std::string(info.param.name); });

// The cell would cover 10 to 48 across and 10 to 28 down, so all four edges of the smaller clip
// rectangle cut into it.
TEST_F(GdiText, DrawTextIsClippedToTheClipRectangle) {
    GdiSetBkMode(dc_, false);
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 255));
    ASSERT_TRUE(
        GdiDrawText(dc_, "Hello", GdiRect{10, 10, 110, 60}, kDrawTextSingleLine, GdiRect{20, 12, 30, 15}));
    Box b = Lit();
    EXPECT_EQ(b.left, 20);
    EXPECT_EQ(b.top, 12);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(b.bottom, 15);
}

// The rectangle is 20 pixels wide and the text 38. It is cut at 30 by default and runs on to 48
// with kDrawTextNoClip.
TEST_F(GdiText, DrawTextIsClippedToItsRectangleUnlessNoClip) {
    GdiSetBkMode(dc_, false);
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 255));
    ASSERT_TRUE(GdiDrawText(dc_, "Hello", GdiRect{10, 10, 30, 60}, kDrawTextSingleLine, GdiRect{}));
    EXPECT_EQ(Lit().right, 30);
    Clear();
    ASSERT_TRUE(
        GdiDrawText(dc_, "Hello", GdiRect{10, 10, 30, 60}, kDrawTextSingleLine | kDrawTextNoClip, GdiRect{}));
    EXPECT_EQ(Lit().right, 10 + kHelloWidth);
}

// Two words of 38 pixels do not fit in 60, so the second moves to a new line, and the blank at the
// break adds no width.
TEST_F(GdiText, WordBreakWrapsAtBlanksAndLineFeedsSplit) {
    GdiSetBkMode(dc_, false);
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 255));
    ASSERT_TRUE(GdiDrawText(dc_, "Hello Hello", GdiRect{0, 0, 60, 80}, kDrawTextWordBreak, GdiRect{}));
    Box b = Lit();
    EXPECT_EQ(b.bottom - b.top, 2 * kCellHeight);
    EXPECT_EQ(b.right, kHelloWidth);
    Clear();
    // Without kDrawTextSingleLine, a carriage return with line feed counts as one break, as does a
    // lone line feed, which gives three lines or 54 pixels.
    ASSERT_TRUE(GdiDrawText(dc_, "a\r\nb\nc", GdiRect{0, 0, 160, 80}, 0, GdiRect{}));
    EXPECT_EQ(Lit().bottom, 3 * kCellHeight);
}

// Both ampersands vanish from the output, so the text is exactly as wide as plain "Hello".
TEST_F(GdiText, PrefixMarksAreDroppedUnlessNoPrefix) {
    GdiSetBkMode(dc_, false);
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 255));
    ASSERT_TRUE(GdiDrawText(dc_, "&Hel&lo", GdiRect{0, 0, 160, 80}, kDrawTextSingleLine, GdiRect{}));
    EXPECT_EQ(Lit().right, kHelloWidth);
}

// Drawing an empty text returns false, so a false result does not by itself mean a broken context.
TEST_F(GdiText, EmptyTextDrawsNothing) {
    EXPECT_FALSE(GdiDrawText(dc_, "", GdiRect{0, 0, 160, 80}, kDrawTextSingleLine, GdiRect{}));
    EXPECT_EQ(Lit().count, 0);
}

// In right-to-left mode x names the right edge of the text. Passing 20 + 38 = 58 must therefore
// light the same pixels as drawing from 20 in the normal direction, and switching back clears both
// alignment flags.
TEST_F(GdiText, RightToLeftMirrorsThePosition) {
    ASSERT_TRUE(GdiTextOut(dc_, 20, 5, "Hello"));
    Box leftToRight = Lit();
    Clear();
    ASSERT_TRUE(GdiSetRightToLeft(dc_, true));
    EXPECT_EQ(dc_->textAlign, kTextAlignRight | kTextAlignRtlReading);
    ASSERT_TRUE(GdiTextOut(dc_, 20 + kHelloWidth, 5, "Hello"));
    Box rightToLeft = Lit();
    EXPECT_EQ(rightToLeft.left, leftToRight.left);
    EXPECT_EQ(rightToLeft.right, leftToRight.right);
    EXPECT_EQ(rightToLeft.count, leftToRight.count);
    ASSERT_TRUE(GdiSetRightToLeft(dc_, false));
    EXPECT_EQ(dc_->textAlign, 0u);
}

// The byte 0xE9 is read as Windows-1252, where it is the same letter as U+00E9.
TEST_F(GdiText, WideAndEightBitTextDrawTheSame) {
    ASSERT_TRUE(GdiTextOut(dc_, 3, 3, "caf\xe9"));
    Box narrow = Lit();
    Clear();
    ASSERT_TRUE(GdiTextOutW(dc_, 3, 3, u"caf\u00e9"));
    Box wide = Lit();
    EXPECT_EQ(narrow.count, wide.count);
    EXPECT_EQ(narrow.right, wide.right);
}

// The clip rectangle keeps only columns 15 to 24 of a text that starts at 10.
TEST_F(GdiText, ExtTextOutIsClipped) {
    ASSERT_TRUE(GdiExtTextOutW(dc_, 10, 10, GdiRect{15, 0, 25, 80}, u"Hello"));
    Box b = Lit();
    EXPECT_GE(b.left, 15);
    EXPECT_LE(b.right, 25);
    EXPECT_GT(b.count, 0);
}

TEST_F(GdiText, OpaqueBackgroundFillsTheCell) {
    GdiSetBkMode(dc_, false);
    GdiSetBkColor(dc_, ColourARGB(0, 0, 255, 0));
    ASSERT_TRUE(GdiTextOut(dc_, 4, 6, "Hello"));
    // The first corner stays pure background because the 'H' begins one pixel into its cell. The
    // filled cell spans columns 4 to 41, so column 42 is the first one left untouched.
    EXPECT_EQ(Pixel(4, 6), 0x001F);
    EXPECT_EQ(Pixel(4 + kHelloWidth - 1, 6 + kCellHeight - 1), 0x001F);
    EXPECT_EQ(Pixel(4 + kHelloWidth, 6), kBackground);
}

// The same colour with full and with zero alpha is stored identically, so a zero alpha does not
// make text transparent.
TEST_F(GdiText, ColoursDropTheAlpha) {
    ASSERT_TRUE(GdiSetTextColor(dc_, ColourARGB(0x10, 0x20, 0x30, 0xFF)));
    EXPECT_EQ(dc_->textColour, (GdiColour{0x10, 0x20, 0x30}));
    ASSERT_TRUE(GdiSetTextColor(dc_, ColourARGB(0x10, 0x20, 0x30, 0x00)));
    EXPECT_EQ(dc_->textColour, (GdiColour{0x10, 0x20, 0x30}));
    ASSERT_TRUE(GdiSetBkColor(dc_, ColourARGB(1, 2, 3, 0x80)));
    EXPECT_EQ(dc_->backgroundColour, (GdiColour{1, 2, 3}));
}

TEST_F(GdiText, TextColourIsPackedIntoTheSurface) {
    // Differs from the fixture's font only in the next to last flag, which turns antialiasing off.
    // Blended edge pixels would break the exact colour comparison below.
    GdiFont *plain = LoadFont("arial", 18, false, false, false, false, false, false, true);
    ASSERT_NE(plain, nullptr);
    GdiSelectObject(dc_, plain);
    GdiSetTextColor(dc_, ColourARGB(255, 0, 0, 255));
    ASSERT_TRUE(GdiTextOut(dc_, 0, 0, "Hello"));
    // Without antialiasing every lit pixel is the text colour itself.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            ASSERT_TRUE(Pixel(x, y) == kBackground || Pixel(x, y) == 0xF800);
    EXPECT_GT(Lit().count, 0);
    // The fixture's font is selected again before the other one is freed, so the context does not
    // keep a freed font.
    GdiSelectObject(dc_, font_);
    FreeFont(plain, "arial", false);
}

// The caller gets the old font back and can restore it later. Selecting null is allowed and leaves
// the context without a font.
TEST_F(GdiText, SelectReturnsThePreviousFont) {
    GdiDC *ic = GdiCreateDisplayIC();
    EXPECT_EQ(GdiSelectObject(ic, font_), nullptr);
    EXPECT_EQ(GdiSelectObject(ic, nullptr), font_);
    GdiDeleteDC(ic);
}

// The three parts add up to the advance: 1 before the glyph, 10 for its body and 1 after it make
// the 12 of 'H'. The body width is unsigned, hence the cast before adding.
TEST_F(GdiText, AbcWidthsOfACharacter) {
    GdiAbc abc;
    ASSERT_TRUE(GdiGetCharABCWidths(dc_, 'H', abc));
    EXPECT_EQ(abc.a, 1);
    EXPECT_EQ(abc.b, 10u);
    EXPECT_EQ(abc.c, 1);
    ASSERT_TRUE(GdiGetCharABCWidths(dc_, 'e', abc));
    EXPECT_EQ(abc.a + static_cast<int32_t>(abc.b) + abc.c, 9);
}

// The bold flag selects weight 700 instead of 400, and the antialiasing flag selects the quality.
// The width stays 0 even for the styled font.
TEST(Fonts, ParametersFollowTheFlags) {
    GdiFont *bold = LoadFont("arial", 20, false, true, true, true, true, true, true);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->weight, 700);
    EXPECT_EQ(bold->quality, kFontQualityAntialiased);
    EXPECT_EQ(bold->width, 0);
    EXPECT_TRUE(bold->italic && bold->underline && bold->strikeout);
    EXPECT_STREQ(bold->face.Text(), "arial");
    GdiFont *plain = LoadFont("arial", 20, false, false, false, false, false, false, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->weight, 400);
    EXPECT_EQ(plain->quality, kFontQualityPlain);
    FreeFont(bold, "arial", false);
    FreeFont(plain, "arial", false);
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Random numbers in the folder name keep runs at the same time from sharing fonts or box
        // logs.
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("tbo_font_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(dir_ / "fonts");
        host::SetBoxLog((dir_ / "boxes.log").string());
    }
    void TearDown() override {
        host::SetBoxLog("");
        // The error code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Gives an empty text when no box was shown, since the log file is then absent.
    std::string Boxes() {
        std::ifstream in(dir_ / "boxes.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

// The file is stored as fonts/serif.ttf and requested in another case with backslashes, so the
// path must be matched without regard to case. The third argument of LoadFont asks for the file to
// be registered first.
TEST_F(FontFiles, AddResourceLoadsTheFileByPathIgnoringCase) {
    const fs::path source = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    if (!fs::exists(source))
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    fs::copy_file(source, dir_ / "fonts" / "serif.ttf");
    std::string name = dir_.string() + "\\Fonts\\SERIF.TTF";
    GdiFont *font = LoadFont(name.c_str(), 18, true, false, false, false, false, true, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(host::GetFontFamily(font->text), "Liberation Serif");
    EXPECT_EQ(Boxes(), "");
    FreeFont(font, name.c_str(), true);
    // FreeFont with true must already have withdrawn the registration, so removing it a second
    // time finds nothing.
    EXPECT_FALSE(host::RemoveFontFile(name)) << "the registration was not taken back";
}

// The last argument of LoadFont suppresses the warning box. The loud call names the file and the
// height 12 in its message. Both fonts are freed with false because no file was registered for
// them.
TEST_F(FontFiles, MissingFontFileWarnsUnlessQuiet) {
    std::string name = dir_.string() + "\\fonts\\none.ttf";
    GdiFont *quiet = LoadFont(name.c_str(), 12, true, false, false, false, false, true, true);
    EXPECT_EQ(Boxes(), "");
    GdiFont *loud = LoadFont(name.c_str(), 12, true, false, false, false, false, true, false);
    EXPECT_NE(Boxes().find("Unable to load font '" + name + " 12'..."), std::string::npos) << Boxes();
    FreeFont(quiet, name.c_str(), false);
    FreeFont(loud, name.c_str(), false);
}

TEST(BackBuffer, ContextDrawsIntoTheDisplay) {
    host::Display &display = host::GetDisplay();
    // The display is shared with other tests, so it is opened only if needed and closed only if
    // this test opened it.
    bool wasOpen = display.IsOpen();
    if (!wasOpen)
        display.Open(64, 32);
    // Clears the whole buffer first, so a nonzero pixel counted later can come only from the text.
    std::fill(display.BackBuffer(), display.BackBuffer() + display.Width() * display.Height(), 0);
    GdiDC *dc = GdiGetBackBufferDC();
    ASSERT_NE(dc, nullptr);
    GdiFont *font = LoadFont("arial", 18, false, false, false, false, false, true, true);
    GdiSelectObject(dc, font);
    GdiSetTextColor(dc, ColourARGB(255, 255, 255, 255));
    EXPECT_TRUE(GdiTextOut(dc, 0, 0, "Hi"));
    int lit = 0;
    for (int i = 0; i < display.Width() * display.Height(); ++i)
        lit += display.BackBuffer()[i] != 0;
    EXPECT_GT(lit, 0);
    // The context is released before its font is freed, the same order as in the fixture.
    EXPECT_TRUE(GdiReleaseBackBufferDC(dc));
    FreeFont(font, "arial", false);
    if (!wasOpen)
        display.Close();
}

} // namespace
