/*
 * Gives each widget test the same starting world and the means to feed and watch it. SetUp
 * replaces process-wide state and TearDown puts it back, so a derived fixture calls SetUp before
 * building widgets and TearDown after deleting them. Tests feed the interface code through files
 * that PutSprite and PutTemplate write under root_. Results come back as notes in a
 * RecordingHandler, as pixels in a Canvas, compared with Pixel565, or as the text of BoxLog.
 */
#pragma once
// The widget system set up over a private data root: interface texts, 800 x 600, a 5-6-5 screen
// format, the widget and task state reset around each test, and writers for templates and
// interface sprites.
#include "framework/task_registry.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/sprite.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "support/test_support.h"
#include "tools/catalog_writer.h"
#include "tools/ui_template_writer.h"
#include "ui/interfaces.h"
#include "ui/widget.h"
#include "ui/widget_interface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ui_test {

// Notifications as the screen receives them.
struct Note {
    // Kept for comparison only: the widget may be gone by the time a note is read.
    const CWidgetObjet *sender;
    int32_t type, a, b;
    bool operator==(const Note &) const = default;
};

class RecordingHandler : public CEventHandler {
public:
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        notes.push_back({sender, type, a, b});
        return true;
    }
    std::vector<Note> notes;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedFormat_ = ScreenPixelFormat;
        // The same code as in Canvas, so that the screen format and the surfaces drawn into agree.
        ScreenPixelFormat = CPixelFormat::FromCode(138);
        ResetTasksForTests();
        ResetWidgetSystemForTests();
        host::ClearBoxAnswers();
        host::SetBoxLog(root_.Path() + "/box.log");
        root_.Put("Interface/tales.cat", "");
        ASSERT_TRUE(tools::WriteCatalog(root_.Path() + "/Interface/tales.cat",
                                        {{1, "Objects"}, {7, "Menu"}, {42, "A caption"}},
                                        tools::CatalogEncoding::Utf16));
        InitInterfaces("Interface\\", ".txt", "Interface\\", "Interface\\tales.cat", "arial", 16);
        SetResolution(800);
        // Nine 16 x 16 pattern tiles and a few pictures in the resolution folder.
        for (int k = 1; k <= 9; ++k)
            PutSprite("pat" + std::to_string(k), 16, 16, tools::Rgb555(0, 0, 8 * k), tools::Rgb555(200, 200, 200));
        PutSprite("pic", 30, 20, tools::Rgb555(200, 0, 0), tools::Rgb555(255, 255, 0));
        PutSprite("icon", 8, 6, tools::Rgb555(0, 200, 0), tools::Rgb555(0, 200, 0));
    }
    void TearDown() override {
        ResetWidgetSystemForTests();
        ResetTasksForTests();
        ShutdownInterfaces();
        UnloadSpriteDll();
        // SetUp installs no clock; this removes one a test may have set.
        host::SetTestClock({});
        host::SetBoxLog("");
        host::ClearBoxAnswers();
        ScreenPixelFormat = savedFormat_;
    }

    void PutSprite(const std::string &name, int w, int h, uint16_t fill, uint16_t edge) {
        // The folder has to match the SetResolution(800) in SetUp.
        root_.Put("Interface/800X600/" + name + ".spr", tools::RectSprBytes(w, h, fill, edge));
    }
    void PutTemplate(const std::string &name, const std::vector<std::string> &lines,
                     tools::TemplateEncoding encoding = tools::TemplateEncoding::Ansi) {
        root_.Put("Interface/Int" + name + ".txt", tools::TemplateBytes(lines, encoding));
    }
    std::string BoxLog() const {
        // Without a log file the stream yields nothing, and the result is an empty string.
        std::ifstream in(root_.Path() + "/box.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test_support::DataRootFolder root_{"tbo_ui"};
    CPixelFormat savedFormat_;
};

// A 16-bit memory surface to draw into, and its pixels.
struct Canvas {
    Canvas(int w, int h) { surface.Create(w, h, CPixelFormat::FromCode(138)); }
    // The pitch counts pixels, not bytes, since it indexes a uint16_t pointer. x and y must lie on
    // the surface.
    uint16_t At(int x, int y) const { return reinterpret_cast<const uint16_t *>(surface.data)[y * surface.pitch + x]; }
    CMipSurface surface;
};

inline uint16_t Pixel565(int red, int green, int blue) {
    // Drops the low bits of each channel: 72 of green becomes 18, stored as 18 << 5 = 0x0240.
    return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

} // namespace ui_test
