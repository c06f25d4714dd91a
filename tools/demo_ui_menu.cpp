/*
 * Turns fixed layouts and small drawing functions into the template lines, sprites, backdrops and
 * tones of the demo's menu and save screen. DemoMenuTemplate and DemoSaveTemplate only return
 * text, and WriteDemoMenuInterface writes it at the interface folder's root and the sprites into
 * each resolution folder. Both sides take button sizes from SizesFor, so a picture and the layout
 * around it agree. The sprites are computed pixel by pixel through Drawn. WriteDemoVoiceCopyData
 * stands apart and shares no state with the rest. Both writers stop at the first failure and leave
 * the files already written.
 */
#include "tools/demo_ui_menu.h"
#include "tools/file_out.h"

#include "tools/demo_interface.h"
#include "tools/spr_writer.h"
#include "tools/tgp_writer.h"
#include "tools/ui_template_writer.h"
#include "tools/vdq_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Starts with its own space because it is appended straight after the panel height in the MAIN
// line; kButtonFlags does the same after the font size.
const char kPatterns[] = " PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9";
// Caption flags, shadow and outline of the buttons (15 values with id, colour, face and size).
const char kButtonFlags[] = " 0 0 0 0 0 0 1 1 0";
// The demo's own interface texts: the four entries, the save button and the screen's title.
constexpr int kResumeText = 730, kSaveButtonText = 734, kSaveTitleText = 735;

// Calls `pixel` once per position, row by row from the top left, and packs the result as a set of
// one frame. A callback returns kRectSprKey, the set's key colour, where the picture should have
// no pixel of its own. Both sizes must fit in 16 bits.
std::string Drawn(int width, int height, const std::function<uint16_t(int, int)> &pixel) {
    SprSet set;
    set.key = kRectSprKey;
    SprFrame frame;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels.push_back(pixel(x, y));
    set.frames.push_back(frame);
    return SprBytes(set);
}

// A wide bevelled button: normal, pressed (sunk) and disabled (grey).
std::string MenuButton(int width, int height, uint16_t face, uint16_t light, uint16_t dark) {
    // The order of the tests decides the corners: the four outermost pixels take the key, then
    // light wins over dark where the edges meet. At width 180, columns 0 and 1 are light and 178
    // and 179 dark, but (179, 1) is still light. The function knows nothing of button states; the
    // caller gets the sunk look by swapping light and dark.
    return Drawn(width, height, [=](int x, int y) -> uint16_t {
        if ((x == 0 || x == width - 1) && (y == 0 || y == height - 1))
            return kRectSprKey;
        if (x <= 1 || y <= 1)
            return light;
        if (x >= width - 2 || y >= height - 2)
            return dark;
        return face;
    });
}

// A shield of the player's colour with a band across it and a gold rim.
std::string Crest(int size, uint16_t colour, uint16_t band) {
    return Drawn(size, size, [=](int x, int y) -> uint16_t {
        const int half = size / 2;
        // Full width in the upper half, then a straight taper to a point. With size 48, halfWidth
        // is 23 down to row 24 and reaches 0 at row 47, which stays wholly key colour. The size
        // must be at least 3, or the divisor size - 1 - half is zero.
        const int halfWidth = y < half ? half - 1 : (half - 1) * (size - 1 - y) / (size - 1 - half);
        // Twice the distance from the vertical middle, which keeps an even size symmetrical
        // without fractions: at size 48, x = 0 and x = 47 both give 47. The limits below are
        // doubled to match.
        const int dx = std::abs(2 * x - (size - 1));
        if (dx > 2 * halfWidth)
            return kRectSprKey;
        // The rim is tested before the band, so the band never cuts through it. In the upper half
        // of a 48-pixel crest it takes dx 43 and 45, two pixels a side; the band fills rows 16 to
        // 22.
        if (dx > 2 * halfWidth - 4 || y <= 1)
            return Rgb555(200, 168, 96);
        return y >= size / 3 && y < size / 3 + 7 ? band : colour;
    });
}

// The sunken panel behind the slot list.
std::string ListPanel(int width, int height) {
    // Dark above and left with gold below and right is the reverse of a raised button's bevel,
    // which makes the panel look sunk. No pixel takes the key colour.
    return Drawn(width, height, [=](int x, int y) -> uint16_t {
        if (x == 0 || y == 0)
            return Rgb555(24, 20, 16);
        if (x == width - 1 || y == height - 1)
            return Rgb555(200, 168, 96);
        return Rgb555(28, 32, 56);
    });
}

struct Sizes {
    int buttonWidth, buttonHeight, fontSize;
};
// Any width other than 640 gets the 800 sizes.
Sizes SizesFor(int width) {
    return width == 640 ? Sizes{180, 26, 14} : Sizes{220, 30, 16};
}

// `pictures` holds the sprite names separated by spaces, in the order normal, pressed, disabled.
// The two zeros after the position stand where other lines carry a width and height.
std::string Button(const std::string &name, int id, int x, int y, int text, int fontSize,
                   const std::string &pictures) {
    return "BOUTON " + name + " " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) +
           " 0 0 BITMAPS " + pictures + " TEXTE " + std::to_string(text) + " 255 240 200 arial " +
           std::to_string(fontSize) + kButtonFlags + " SOUND click 80 COLORAPP 255 224 120";
}


// The backdrop behind the voice copy: a dark slate gradient (dithered, so that it does not band)
// with a framed groove where the bar runs.
std::vector<uint16_t> CouvBarPicture(uint32_t width, uint32_t height) {
    static constexpr int kBayer[2][2] = {{0, 2}, {3, 1}};
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * height);
    // The groove covers 17 rows, 576 to 592 of 600 or 456 to 472 of 480. Its place follows from
    // the width alone, so the height must be the one that belongs to that width.
    const uint32_t barTop = width == 800 ? 576 : 456;
    // Cuts an 8-bit value to `bits` bits after adding 0 to 3 quarters of a step. For 5 bits the
    // step is 8, so 28 gives 3 with dither 0 but 4 with dither 2. The clamp keeps a bright value
    // from spilling into the neighbouring channel: 250 with dither 3 would give 32, and becomes
    // 31.
    auto channel = [](int value, int bits, int dither) {
        const int step = 1 << (8 - bits);
        return std::min((value + dither * step / 4) >> (8 - bits), (1 << bits) - 1);
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Runs from 0 in the top row to 63 in the bottom one, so red goes from 24 to 55, green
            // from 28 to 59 and blue from 44 to 107 before dithering.
            const int t = static_cast<int>(y * 64 / height);
            const int d = kBayer[y & 1][x & 1];
            uint16_t pixel = static_cast<uint16_t>(channel(24 + t / 2, 5, d) << 11 |
                                                   channel(28 + t / 2, 6, d) << 5 | channel(44 + t, 5, d));
            if (y >= barTop && y <= barTop + 16)
                pixel = y == barTop || y == barTop + 16 ? 0xC5EC : 0x0841;
            pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    return pixels;
}

} // namespace

std::vector<std::string> DemoMenuTemplate(int width) {
    const Sizes s = SizesFor(width);
    // The buttons start at x = 36, and the same 36 remains on their right: at 640 the panel is 180
    // + 72 = 252 wide. The height counts a gap of 14 after the last button too, giving 218, and
    // the panel's corner lands at (194, 131).
    const int panelWidth = s.buttonWidth + 2 * 16 + 40;
    const int panelHeight = 4 * (s.buttonHeight + 14) + 2 * 16 + 26;
    const int left = (width - panelWidth) / 2, top = (width * 3 / 4 - panelHeight) / 2;
    const std::string name = width == 640 ? "MJeu6" : "MJeu8";
    std::vector<std::string> lines = {"MAIN " + name + " " + std::to_string(left) + " " +
                                      std::to_string(top) + " " + std::to_string(panelWidth) + " " +
                                      std::to_string(panelHeight) + kPatterns};
    // The position in this array sets the control id (100101 on), the caption (730 on) and the
    // row, so reordering the names also changes which id and text each one gets.
    const char *names[] = {"reprendre", "encyclopedie", "sauver", "quitter"};
    for (int i = 0; i < 4; ++i)
        lines.push_back(Button(names[i], 100101 + i, 36, 29 + i * (s.buttonHeight + 14), kResumeText + i,
                               s.fontSize, "mjboutn mjboutp mjboutd"));
    lines.push_back("END");
    return lines;
}

std::vector<std::string> DemoSaveTemplate(int width) {
    const bool small = width == 640;
    const std::string name = small ? "Save6" : "Save8";
    const int rowHeight = small ? 20 : 30, visibleRows = small ? 10 : 8;
    const int lineWidth = small ? 360 : 450;
    const std::vector<int32_t> columns =
        small ? std::vector<int32_t>{0, 40, 240, 300} : std::vector<int32_t>{0, 30, 270, 360};
    // These offsets centre the panel by hand, as (640 - 600) / 2 and (480 - 420) / 2 do; a new
    // panel size needs new offsets.
    const int left = 20, top = small ? 30 : 40;
    const int panelWidth = small ? 600 : 760, panelHeight = small ? 420 : 520;
    // Children are placed relative to the panel.
    const int listX = 24, listY = 80;
    // The gap of 40 holds the scroll bar, 16 wide and 8 from the list. At 640 the list ends at
    // 384, the bar spans 392 to 408 and the thumbnail starts at 424.
    const int thumbX = listX + lineWidth + 40, thumbWidth = small ? 160 : 192,
              thumbHeight = small ? 120 : 144;
    const Sizes s = SizesFor(width);
    const std::string caption =
        " 255 240 200 arial " + std::to_string(small ? 18 : 22) + " 0 1 0 0 0 0 1 1 0 0 0 0";
    // The controls refer to each other by name: the slider names IDBAS and IDHAUT, and the list
    // names ascenseur, so a rename must be made in both places. The bar is 32 shorter than the
    // list, leaving 16 free at each end.
    return {"MAIN " + name + " " + std::to_string(left) + " " + std::to_string(top) + " " +
                std::to_string(panelWidth) + " " + std::to_string(panelHeight) + kPatterns,
            "STATIQUE blason 100101 24 22 48 48 BITMAPS MM020",
            "STATIQUE titre 100104 90 34 300 28 TEXTE " + std::to_string(kSaveTitleText) + caption,
            "BOUTON IDHAUT 100113 0 0 0 0 BITMAPS flechehaut flechehautp flechehaut",
            "BOUTON IDBAS 100114 0 0 0 0 BITMAPS flechebas flechebasp flechebas",
            SliderLine({"ascenseur",
                        100115,
                        listX + lineWidth + 8,
                        listY + 16,
                        16,
                        visibleRows * rowHeight - 32,
                        1,
                        1,
                        1,
                        1,
                        false,
                        true,
                        "sldpistev",
                        "sldcurseurv",
                        0,
                        0,
                        "IDBAS",
                        "IDHAUT",
                        1,
                        1}),
            ListBoxLine({"sauvegardes", 100112, listX, listY, lineWidth, visibleRows * rowHeight}, 0, 0,
                        lineWidth, rowHeight, columns,
                        "BITMAPS svliste SELECTION 255 224 120 ASCENSEUR ascenseur"),
            // No picture of its own: the screen shows the selected save's.
            "BITMAP vignette 100117 " + std::to_string(thumbX) + " " + std::to_string(listY) + " " +
                std::to_string(thumbWidth) + " " + std::to_string(thumbHeight) + " BORDER 200 168 96 1",
            Button("sauver", 100102, thumbX, listY + thumbHeight + 30, kSaveButtonText, s.fontSize,
                   "mjboutn mjboutp mjboutd"),
            Button("annuler", 100103, thumbX, listY + thumbHeight + 30 + s.buttonHeight + 14, 502, s.fontSize,
                   "mjboutn mjboutp mjboutd"),
            "END"};
}

bool WriteDemoMenuInterface(const std::string &interfaceFolder, std::string &error) {
    const fs::path base = interfaceFolder;
    for (int width : {640, 800}) {
        const std::string digit = width == 640 ? "6" : "8";
        // WriteTemplate is given no error string, so the message is set here; the sprite writes
        // below pass `error` on.
        if (!WriteTemplate((base / ("IntMJeu" + digit + ".txt")).string(), DemoMenuTemplate(width),
                           TemplateEncoding::Ansi) ||
            !WriteTemplate((base / ("IntSave" + digit + ".txt")).string(), DemoSaveTemplate(width),
                           TemplateEncoding::Ansi)) {
            error = "cannot write the menu templates in " + base.string();
            return false;
        }
    }
    const uint16_t gold = Rgb555(200, 168, 96), ink = Rgb555(24, 20, 16);
    const struct {
        const char *name;
        uint16_t colour, band;
    } crests[] = {{"MM020", Rgb555(40, 80, 168), gold},
                  {"MM021", Rgb555(152, 32, 40), gold},
                  {"MM022", Rgb555(40, 120, 56), gold},
                  {"MM023", Rgb555(120, 64, 144), gold},
                  {"MM024", Rgb555(176, 120, 24), ink}};
    for (const char *resolution : kDemoInterfaceResolutions) {
        const Sizes s = SizesFor(std::string(resolution) == "640X480" ? 640 : 800);
        const struct {
            const char *name;
            uint16_t face, light, dark;
        } buttons[] = {{"mjboutn", Rgb555(72, 56, 120), gold, ink},
                       {"mjboutp", Rgb555(48, 36, 88), ink, gold},
                       {"mjboutd", Rgb555(72, 72, 72), Rgb555(128, 128, 128), Rgb555(40, 40, 40)}};
        for (const auto &b : buttons)
            if (!WriteFileBytes(base / resolution / (std::string(b.name) + ".spr"),
                     MenuButton(s.buttonWidth, s.buttonHeight, b.face, b.light, b.dark), error))
                return false;
        const bool small = std::string(resolution) == "640X480";
        // The sizes repeat the list box of DemoSaveTemplate, 10 rows of 20 by 360 or 8 rows of 30
        // by 450, and must follow it when rows or widths change.
        if (!WriteFileBytes(base / resolution / "svliste.spr", small ? ListPanel(360, 200) : ListPanel(450, 240), error))
            return false;
        for (const auto &c : crests)
            if (!WriteFileBytes(base / resolution / (std::string(c.name) + ".spr"), Crest(48, c.colour, c.band), error))
                return false;
    }
    return true;
}

bool WriteDemoVoiceCopyData(const std::string &dataScreens, const std::string &diskScreens,
                            const std::string &voicesFolder, std::string &error) {
    std::error_code ec;
    for (auto [folder, width, height] :
         {std::tuple{"640x480", 640u, 480u}, std::tuple{"800x600", 800u, 600u}}) {
        // A failure to create a folder is not reported here; it shows when the write into that
        // folder fails.
        fs::create_directories(fs::path(dataScreens) / folder, ec);
        fs::create_directories(fs::path(diskScreens) / folder, ec);
        const std::vector<uint16_t> picture = CouvBarPicture(width, height);
        if (!WriteTgpFile((fs::path(dataScreens) / folder / "CouvBar.tgp").string(), width, height, picture,
                          error) ||
            !WriteTga565((fs::path(diskScreens) / folder / "CouvBar.tga").string(), width, height, picture,
                         error))
            return false;
    }
    // Copied byte for byte from the data discs; no line of the demo plays them, but they are voice
    // files like any other: a short tone each, mono and stereo.
    fs::create_directories(voicesFolder, ec);
    const struct {
        const char *name;
        bool stereo;
        double hertz;
    } voices[] = {{"copie1.vdq", false, 330.0}, {"copie2.vdq", true, 440.0}};
    for (const auto &voice : voices) {
        // A tenth of a second, 2205 frames, which holds 33 whole cycles at 330 Hz and 44 at 440
        // Hz, so each tone ends close to zero.
        const int32_t rate = 22050, frames = rate / 10;
        std::vector<int16_t> samples;
        for (int32_t i = 0; i < frames; ++i) {
            const auto sample = static_cast<int16_t>(6000.0 * std::sin(6.283185307179586 * voice.hertz * i / rate));
            // Stereo repeats the sample for the second channel, interleaved, so that file passes
            // 4410 values for the same duration.
            samples.insert(samples.end(), voice.stereo ? 2 : 1, sample);
        }
        if (!WriteFileBytes(fs::path(voicesFolder) / voice.name, EncodeVdq(samples, voice.stereo, rate), error))
            return false;
    }
    return true;
}

} // namespace tools
