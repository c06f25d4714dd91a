#pragma once
// Fonts for the GDI-style text functions (framework/gdi_text.h).
#include "framework/str.h"

#include <cstdint>

namespace host {
class TextFont;
}

// A created font, with the parameters it was created with.
class GdiFont {
public:
    GdiFont() = default;
    GdiFont(const GdiFont &) = delete;
    GdiFont &operator=(const GdiFont &) = delete;
    ~GdiFont();

    int32_t height = 0; // > 0 cell height, < 0 em height, in pixels
    int32_t width = 0;  // 0: the face's own proportions
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    uint8_t quality = 3; // proof combined with antialiased (6) or non-antialiased (3)
    CStr face;
    host::TextFont *text = nullptr;
};

// Quality values of GdiFont.
constexpr uint8_t kFontQualityAntialiased = 6;
constexpr uint8_t kFontQualityPlain = 3;

// With addResource, first registers the name as a font file (an engine path) until FreeFont
// removes it; when that fails and quiet is clear, the warning "Unable to load font '%s %u'..."
// (name, height) is shown and loading goes on. Then creates the font: the height, width 0, weight
// 700 when bold else 400, the three style flags, antialiased or not, the name as face (a family
// name found through the system's fonts, or the registered file). Null on failure, the added
// file then removed again.
GdiFont *LoadFont(const char *name, int32_t height, bool addResource, bool bold, bool italic, bool underline,
                  bool strikeout, bool antialiased, bool quiet);
// Deletes the font; with removeResource, takes the registration of the named font file back.
void FreeFont(GdiFont *font, const char *name, bool removeResource);
