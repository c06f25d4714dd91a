// Interface templates, 8-bit or UTF-16: read into a widget tree with the controls that exist
// (their sprites from the resolution folder), then laid out, stepped, drawn and copied.
#include "fuzz/fuzz_support.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "tools/catalog_writer.h"
#include "tools/demo_interface.h"
#include "tools/raw_writer.h"
#include "tools/ui_template_writer.h"
#include "ui/interfaces.h"
#include "ui/widget_interface.h"

namespace {

void SetUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    ScreenPixelFormat = CPixelFormat::FromCode(138);
    fuzz::PutFile("Interface/tales.cat",
                  tools::EncodeCatalogLines(tools::CatalogLines({{1, "One"}, {42, "A caption|two lines"}}),
                                            tools::CatalogEncoding::Utf16));
    for (int k = 1; k <= 9; ++k)
        fuzz::PutFile("Interface/800X600/pat" + std::to_string(k) + ".spr", tools::DemoPatternSprBytes(k));
    fuzz::PutFile("Interface/800X600/pic.spr", tools::RectSprBytes(30, 20, 0x7C00, 0x03E0));
    fuzz::PutFile("Interface/800X600/icon.spr", tools::RectSprBytes(8, 6, 0x001F, 0x7FFF));
    // What the controls name: a picture of the bitmap control and a page of the tab control.
    fuzz::PutFile("pic.raw", tools::RawBytes(3, 2, {0xF81F, 1, 2, 3, 4, 5}));
    fuzz::PutFile("Interface/Intpg.txt", "MAIN p 0 0 100 100\r\nSTATIQUE a 50 10 10 20 20\r\n");
    InitInterfaces("Interface\\", ".txt", "Interface\\", "Interface\\tales.cat", "arial", 16);
    SetResolution(800);
}

} // namespace

// The font library keeps its configuration for the life of the process: not a leak of ours.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SetUpOnce();
    fuzz::PutFile("Interface/Intfuzz.txt", data, size);
    fuzz::Guarded([&] {
        CWidgetInterface screen("fuzz");
        screen.Init();
        screen.Run();
        screen.OnMouseMove(400, 300, 0);
        screen.OnLButtonUp(400, 300, 0);
        CMipSurface target;
        target.Create(800, 600, CPixelFormat::FromCode(138));
        screen.DrawTo(&target);
        screen.RedrawAll();
        screen.SetRightToLeft(true);
        screen.DrawTo(&target);
    });
    return 0;
}
