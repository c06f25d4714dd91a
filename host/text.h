#pragma once
// Fonts and text drawing: the engine's GDI-style text functions draw through here. "Arial",
// "Times", "Times New Roman" and "Courier New" (any letter case) are opened from the installed
// Liberation Sans, Serif and Mono faces of the style asked for, whatever the system's font
// configuration prefers for those names; other family names are found through that configuration,
// and a name registered with AddFontFile opens its file. Glyphs are rendered by FreeType and drawn
// into 16-bit pixel buffers. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

struct FontRequest {
    std::string face; // UTF-8 family name, or the name a font file was registered under
    // > 0: cell height in pixels (ascent + descent); < 0: em height; 0: 12-pixel cell. Either is
    // held within 1024 pixels, the widest screen.
    int32_t height = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool antialiased = true; // grey coverage blended into the target; else one-bit glyphs
};

class TextFont;

// Registers a font file (an engine path) under that name, counted; a request whose face is the
// name opens the file. False when the file cannot be read as a font.
bool AddFontFile(const std::string &name);
// Takes one registration back; false when the name is not registered.
bool RemoveFontFile(const std::string &name);

// Null when no font can be opened. Opened faces and their rendered glyphs are kept after the last
// font using them is closed (a bounded number of them), so opening the same font again costs no
// font file and no glyph rendering.
TextFont *OpenFont(const FontRequest &request);
void CloseFont(TextFont *font);

// How much font work was done since the program started: font configuration matches, font files
// opened as faces, glyphs rendered.
struct FontWork {
    uint64_t fontMatches = 0;
    uint64_t facesOpened = 0;
    uint64_t glyphsRendered = 0;
    uint64_t textBatchesComposed = 0; // batches of texts composed once for drawing again (TextBatch)
};
FontWork GetFontWork();

struct FontMetrics {
    int32_t ascent = 0;  // cell top to baseline
    int32_t descent = 0; // baseline to cell bottom
    int32_t height = 0;  // ascent + descent
};
FontMetrics GetFontMetrics(const TextFont *font);
// The file the font was opened from, and its family name.
std::string GetFontFile(const TextFont *font);
std::string GetFontFamily(const TextFont *font);

// Sum of the glyph advances of a UTF-16 text, in pixels.
int32_t MeasureText(TextFont *font, const char16_t *text, size_t length);

struct GlyphAbc {
    int32_t a = 0;  // space before the glyph's box
    uint32_t b = 0; // width of the box
    int32_t c = 0;  // space after it
};
bool GetGlyphAbc(TextFont *font, char32_t codePoint, GlyphAbc &abc);

// A 16-bit pixel buffer and how its pixels hold red, green and blue.
struct TextTarget {
    uint16_t *pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes per row
    uint32_t redMask = 0xF800;
    uint32_t greenMask = 0x07E0;
    uint32_t blueMask = 0x001F;
};

// A rectangle with exclusive right and bottom edges.
struct TextRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Draws the text with its cell's top-left corner at (x, y) in colour 0xRRGGBB, clipped to the clip
// rectangle and the target. Underline and strikeout are drawn across the advance.
void DrawText(TextFont *font, const TextTarget &target, int32_t x, int32_t y, const char16_t *text,
              size_t length, uint32_t rgb, const TextRect &clip);
// Fills the rectangle, clipped to the target, with the colour 0xRRGGBB.
void FillRectangle(const TextTarget &target, const TextRect &rect, uint32_t rgb);

// While one is open on the thread, the texts drawn are held and drawn when the outermost closes
// (or before a fill, or when another target is drawn into), in the order they were drawn, with
// the very pixels that drawing them one by one gives. A text with an outline is nine or ten
// blends of the same glyphs: the second time the same batch is drawn (the same faces, texts,
// places, colours, clips and pixel layout) its pixels are composed once, and from then on each
// pixel is written once, either its final value or the blends that depend on what lay under it.
// The last few batches are kept.
class TextBatch {
public:
    TextBatch();
    ~TextBatch();
    TextBatch(const TextBatch &) = delete;
    TextBatch &operator=(const TextBatch &) = delete;
};

} // namespace host
