// tbotool text: shows what the text drawing makes of a text.
//   text png "TEXT" FONT HEIGHT OUT.png [--shadow] [--outline]
// draws the text with CTextDraw into a 16-bit surface (white on slate, the shadow or outline in
// black) and writes the surface as a PNG. The text is UTF-8 and is drawn through the engine's
// code page.
#include "tools/commands.h"

#include "framework/gdi_text.h"
#include "framework/str.h"
#include "framework/utf8.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface_convert.h"
#include "gfx2d/text_draw.h"
#include "host/png.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool text png \"TEXT\" FONT HEIGHT OUT.png [--shadow] [--outline]\n", stderr);
    return 64;
}

constexpr int32_t kMargin = 4;

void WriteText(const std::string &utf8, const std::string &face, int32_t height, const std::string &out,
               bool shadow, bool outline) {
    CWStr text = CWStr::CWStrFromText(Utf8ToAnsi(utf8).c_str());
    CTextDraw draw(0, text.Text(), kMargin, kMargin, face.c_str(), height, false, false, false, false, false,
                   true, true);
    draw.shadow = shadow;
    draw.outline = outline && !shadow;
    draw.effectColour = 0xFF000000;
    draw.textColour = 0xFFFFFFFF;

    GdiSize size;
    if (!draw.GetTextExtent(size, nullptr))
        throw std::runtime_error("cannot measure the text");
    CMipSurface surface;
    CPixelFormat format;
    surface.Create(size.cx + 2 * kMargin, size.cy + 2 * kMargin, format.SetFromCode(138));
    ColourARGB slate;
    slate.value = 0xFF405070;
    ClearSurface(surface, slate);

    GdiDC *dc = GdiCreateSurfaceDC(reinterpret_cast<uint16_t *>(surface.data), surface.width, surface.height,
                                   surface.pitch * 2, format.redMask, format.greenMask, format.blueMask);
    if (!dc)
        throw std::runtime_error("cannot draw into the surface");
    draw.Draw(dc);
    GdiDeleteDC(dc);

    CMipSurface rgba;
    CPixelFormat rgbaFormat;
    rgba.Create(surface.width, surface.height, rgbaFormat.SetFromCode(155));
    ConvertSurface(rgba, surface);
    // The 16-bit picture has no alpha: make every pixel opaque.
    for (int32_t y = 0; y < rgba.height; ++y)
        for (int32_t x = 0; x < rgba.width; ++x)
            rgba.Row(y)[x * 4 + 3] = 0xFF;
    if (!host::WritePngRgba(out, rgba.data, rgba.width, rgba.height, rgba.pitch * 4))
        throw std::runtime_error("cannot write " + out);
}

} // namespace

int RunText(const std::vector<std::string> &args) {
    if (args.size() < 5 || args[0] != "png")
        return Usage();
    bool shadow = false, outline = false;
    for (size_t i = 5; i < args.size(); ++i) {
        if (args[i] == "--shadow")
            shadow = true;
        else if (args[i] == "--outline")
            outline = true;
        else
            return Usage();
    }
    char *end = nullptr;
    long height = std::strtol(args[3].c_str(), &end, 10);
    if (end == args[3].c_str() || *end != '\0' || height <= 0 || height > 1000)
        return Usage();
    try {
        WriteText(args[1], args[2], static_cast<int32_t>(height), args[4], shadow, outline);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool text: %s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    return 0;
}

} // namespace tools
