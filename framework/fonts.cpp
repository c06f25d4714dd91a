/*
 * Creates and destroys fonts for text drawing, optionally registering a font file around their
 * lifetime. LoadFont records the parameters in a GdiFont and asks the host for the font that does
 * the drawing. The GdiFont owns that host font and closes it when deleted.
 */
#include "framework/fonts.h"

#include "framework/errors.h"
#include "framework/utf8.h"
#include "host/text.h"

GdiFont::~GdiFont() {
    host::CloseFont(text);
}

GdiFont *LoadFont(const char *name, int32_t height, bool addResource, bool bold, bool italic, bool underline,
                  bool strikeout, bool antialiased, bool quiet) {
    if (!name)
        name = "";
    // Remembers whether this call registered the file, so that a failure further down takes back
    // only its own registration.
    bool added = false;
    if (addResource) {
        added = host::AddFontFile(AnsiToUtf8(name));
        if (!added && !quiet)
            ShowWarning("Unable to load font '%s %u'...", name, static_cast<unsigned>(height));
    }
    auto *font = new GdiFont;
    font->height = height;
    font->weight = bold ? 700 : 400;
    font->italic = italic;
    font->underline = underline;
    font->strikeout = strikeout;
    font->quality = antialiased ? kFontQualityAntialiased : kFontQualityPlain;
    font->face = name;

    host::FontRequest request;
    request.face = AnsiToUtf8(name);
    request.height = height;
    request.bold = bold;
    request.italic = italic;
    request.underline = underline;
    request.strikeout = strikeout;
    request.antialiased = antialiased;
    font->text = host::OpenFont(request);
    if (!font->text) {
        delete font;
        if (added)
            host::RemoveFontFile(AnsiToUtf8(name));
        return nullptr;
    }
    // The original told every top-level window that the fonts changed here; nothing listens here.
    return font;
}

void FreeFont(GdiFont *font, const char *name, bool removeResource) {
    // The destructor closes the host font first, so the file is unregistered only once this font
    // no longer uses it.
    delete font;
    if (removeResource && name)
        host::RemoveFontFile(AnsiToUtf8(name));
}
