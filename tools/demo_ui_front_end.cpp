/*
 * Builds the menu screens as lists of template lines and draws part of the pictures they name.
 * Small helpers compose one widget line each, the screen functions add those lines between a MAIN
 * line and END, and DemoFrontEndTemplates pairs the results with their names. FrontEndPictures
 * runs pixel functions through DrawnSpriteSet and keeps the sprite bytes in memory.
 * WriteDemoFrontEnd writes the templates first and then the same pictures into both resolution
 * folders. Widgets and pictures are tied together by name and by size, so a change to one side has
 * to be repeated on the other.
 */
#include "tools/demo_interface.h"
#include "tools/demo_ui_front_end.h"

#include "tools/spr_writer.h"
#include "tools/ui_template_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <tuple>

namespace tools {

namespace {

// Like the other text fragments this starts with a space, because it is appended directly to a
// line. These two strings are constructed during static initialisation, so an initialiser in
// another source file must not depend on them.
const std::string kPatterns = " PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9";
const std::string kFlags = " 0 0 0 0 0 0 1";
// Button captions: 15 values (text, colour, font, flags, shadow, outline).
std::string ButtonText(int32_t text, int32_t size = 18) {
    // The count of 15 is made up of the text number, three colour values, font name and size, the
    // seven values of kFlags, and the closing shadow and outline.
    return " TEXTE " + std::to_string(text) + " 201 216 227 arial " + std::to_string(size) + kFlags + " 1 0";
}
// Static captions: 18 values (then alignment, multi-line, margin).
std::string StaticText(int32_t text, int32_t size, int32_t alignment, int32_t red = 232, int32_t green = 200,
                       int32_t blue = 120) {
    return " TEXTE " + std::to_string(text) + " " + std::to_string(red) + " " + std::to_string(green) + " " +
           std::to_string(blue) + " arial " + std::to_string(size) + kFlags + " 1 0 " + std::to_string(alignment) +
           " 0 2";
}
std::string Tooltip(int32_t text) {
    return " BULLE " + std::to_string(text) + " 255 240 200" + kFlags + " 0 0 1 0 40 32 24 200 168 96";
}
// The head shared by the widget lines, without a trailing space: whatever follows must bring its
// own. Box("BOUTON", "ok", 5, 10, 20, 80, 24) gives "BOUTON ok 5 10 20 80 24".
std::string Box(const std::string &keyword, const std::string &name, int32_t id, int32_t x, int32_t y, int32_t w,
                int32_t h) {
    return keyword + " " + name + " " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(w) + " " + std::to_string(h);
}
// The 220 x 40 box equals the size at which the accb pictures are drawn, in LargeButtonPixel and
// in FrontEndPictures; these places have to change together.
std::string LargeButton(const std::string &name, int32_t id, int32_t x, int32_t y, int32_t text) {
    return Box("BOUTON", name, id, x, y, 220, 40) + " BITMAPS accbn accbp accbd" + ButtonText(text) +
           " SOUND click 80 COLORAPP 255 224 120";
}
std::string SmallButton(const std::string &name, int32_t id, int32_t x, int32_t y, int32_t text) {
    return Box("BOUTON", name, id, x, y, 80, 24) + " BITMAPS boutn boutp boutd" + ButtonText(text, 14) +
           " SOUND click 80 COLORAPP 255 224 120";
}
// The id is fixed, so a screen can use this only once if its ids are to stay unique. Chooser
// writes its own title line under the same id, with a lower box and a smaller font.
std::string Title(int32_t x, int32_t y, int32_t w, int32_t text) {
    return Box("STATIQUE", "titre", 100190, x, y, w, 40) + StaticText(text, 28, 1);
}
// Labels share one name, so the id is what distinguishes them within a screen.
std::string Label(int32_t id, int32_t x, int32_t y, int32_t w, int32_t text) {
    return Box("STATIQUE", "libelle", id, x, y, w, 24) + StaticText(text, 18, 0, 220, 220, 220);
}
// An on/off switch: state 1 (on) shows the lit lamp.
std::string Switch(const std::string &name, int32_t id, int32_t x, int32_t y) {
    return CommutateurLine({name, id, x, y, 60, 20}, {"comn2", "comp2", "comd2"}, {"comn1", "comp1", "comd1"},
                           "SOUND click 80 SOUND2 click 80");
}
std::string Arrow(const std::string &name, int32_t id, int32_t x, int32_t y, bool up) {
    // The third picture repeats the first, so the disabled state looks like the normal one.
    const std::string pictures = up ? "flechehaut flechehautp flechehaut" : "flechebas flechebasp flechebas";
    return Box("BOUTON", name, id, x, y, 16, 12) + " BITMAPS " + pictures;
}
// A vertical scroll bar with its two step buttons, for a list box's ASCENSEUR.
std::vector<std::string> ScrollBar(const std::string &up, const std::string &down, const std::string &slider,
                                   int32_t x, int32_t y, int32_t height, int32_t id) {
    SliderElement e;
    e.name = slider;
    e.id = id;
    e.x = x;
    // Leaves room for a 12 pixel arrow and a 2 pixel gap at both ends. With y 150 and height 300
    // the upper arrow covers 150 to 161, the track 164 to 435 and the lower arrow 438 to 449.
    e.y = y + 14;
    e.width = 16;
    e.height = height - 28;
    e.horizontal = false;
    e.track = "sldpistev";
    e.cursor = "sldcurseurv";
    // The names must equal those of the two button lines returned below. Together the bar takes
    // three ids, id to id + 2, which callers must keep free.
    e.upButton = up;
    e.downButton = down;
    // The slider puts its "up" button (the one that raises the value, which scrolls the list down)
    // below the track: it shows the downward arrow, and the other one the upward arrow.
    return {Arrow(up, id + 1, x, y + height - 12, false), Arrow(down, id + 2, x, y, true), SliderLine(e)};
}

std::vector<std::string> Login() {
    std::vector<std::string> lines = {"MAIN Logi8 0 0 800 600" + kPatterns, Title(200, 70, 400, 7120)};
    // One row per player, 66 pixels apart from y 160 to 424. The caption and the tooltip use the
    // same text number, 7111 to 7115.
    for (int32_t k = 0; k < 5; ++k)
        lines.push_back(LargeButton("joueur" + std::to_string(k + 1), 100101 + k, 290, 160 + 66 * k, 7111 + k) +
                        Tooltip(7111 + k));
    // The markers continue the ids after the five buttons, 100106 to 100110. Starting 8 pixels
    // lower centres a 24 pixel marker on a 40 pixel button.
    for (int32_t k = 0; k < 5; ++k)
        lines.push_back(Box("STATIQUE", "marque" + std::to_string(k + 1), 100106 + k, 530, 168 + 66 * k, 24, 24) +
                        " BITMAPS Mo001");
    lines.push_back(LargeButton("IDBOUTONQUITTER", 100111, 290, 510, 7105));
    lines.push_back("END");
    return lines;
}

std::vector<std::string> MainMenu(bool small) {
    const int32_t width = small ? 640 : 800, height = small ? 480 : 600;
    const int32_t x = (width - 220) / 2, top = small ? 110 : 150, step = small ? 48 : 56;
    std::vector<std::string> lines = {std::string("MAIN Acce") + (small ? "6" : "8") + " 0 0 " +
                                          std::to_string(width) + " " + std::to_string(height) + kPatterns,
                                      Title((width - 400) / 2, small ? 40 : 60, 400, 7142),
                                      Box("STATIQUE", "blason", 100106, small ? 40 : 70, small ? 150 : 200, 96, 120) +
                                          " BITMAPS MM020"};
    // Array order is the order on the screen, while the ids follow their own numbering: quitting
    // comes last but has 100105, and 100106 belongs to the crest.
    const struct {
        const char *name;
        int32_t id, text;
    } buttons[] = {{"nouveau", 100101, 7101}, {"continuer", 100102, 7102}, {"charger", 100103, 7103},
                   {"options", 100104, 7104}, {"joueur", 100107, 7106},    {"credits", 100108, 7107},
                   {"quitter", 100105, 7105}};
    int32_t row = 0;
    // Seven rows fit both heights: the last button ends at 150 + 6 * 56 + 40 = 526 of 600, or at
    // 110 + 6 * 48 + 40 = 438 of 480. Another row needs this sum checked again.
    for (const auto &b : buttons)
        lines.push_back(LargeButton(b.name, b.id, x, top + step * row++, b.text));
    lines.push_back("END");
    return lines;
}

std::vector<std::string> Load(bool small) {
    const int32_t width = small ? 640 : 800, height = small ? 480 : 600;
    const int32_t listX = small ? 20 : 40, listY = small ? 130 : 150, lineHeight = small ? 28 : 30;
    // A whole number of lines, so no row is cut off: ten lines make 280 pixels on the small screen
    // and 300 on the large one.
    const int32_t listHeight = 10 * lineHeight;
    std::vector<std::string> lines = {std::string("MAIN Load") + (small ? "6" : "8") + " 0 0 " +
                                          std::to_string(width) + " " + std::to_string(height) + kPatterns,
                                      Title((width - 400) / 2, 30, 400, 7121),
                                      Box("STATIQUE", "blason", 100101, width - 130, 30, 96, 120) + " BITMAPS MM020",
                                      Box("BOUTON", "celte", 100105, listX + 40, listY - 50, 120, 40) +
                                          " BITMAPS MM402 MM402 MM402" + ButtonText(7136),
                                      Box("BOUTON", "paladin", 100106, listX + 180, listY - 50, 120, 40) +
                                          " BITMAPS MM401 MM401 MM401" + ButtonText(7135)};
    const int32_t listWidth = 460;
    // The two lists and their scroll bars occupy the same rectangle and differ in names and ids.
    // Spelling out std::tuple gives both entries one type, which the braced list of a range-based
    // for requires.
    for (const auto &[list, id, up, down, slider] :
         {std::tuple{"paladins", 100112, "IDHAUTCH", "IDBASCH", "IDSLIDERCH"},
          std::tuple{"celtes", 100116, "IDHAUTCE", "IDBASCE", "IDSLIDERCE"}}) {
        // The bar stands 4 pixels to the right of the list. Its first ids are four apart because
        // ScrollBar uses three: 100120 to 100122 and 100124 to 100126.
        for (const std::string &line : ScrollBar(up, down, slider, listX + listWidth + 4, listY, listHeight,
                                                 id == 100112 ? 100120 : 100124))
            lines.push_back(line);
        // Converting slider to std::string is necessary because two character pointers cannot be
        // joined with +. The name after ASCENSEUR must be that of the slider made just above.
        lines.push_back(ListBoxLine({list, id, listX, listY, listWidth, listHeight}, 0, 0, listWidth, lineHeight,
                                    {0, 30, 270, 360}, "SELECTION 255 224 120 ASCENSEUR " + std::string(slider)));
    }
    const int32_t pictureX = small ? 440 : 560, pictureY = small ? 200 : 250;
    lines.push_back(BitmapLine({"apercu", 100117, pictureX, pictureY, small ? 180 : 192, small ? 135 : 144}, "titre",
                               "BORDER 200 168 96 1"));
    lines.push_back(LargeButton("charger", 100102, pictureX - 14, pictureY + 170, 7138));
    lines.push_back(LargeButton("retour", 100103, pictureX - 14, pictureY + 220, 7132));
    lines.push_back("END");
    return lines;
}

// One function serves both variants, so their common rows cannot drift apart; the flag changes the
// template's name and adds the language row.
std::vector<std::string> Options(bool languages) {
    std::vector<std::string> lines = {std::string("MAIN ") + (languages ? "Optl8" : "Opti8") + " 0 0 800 600" +
                                          kPatterns,
                                      Title(200, 40, 400, 7122),
                                      Label(100101, 80, 110, 150, 7123),
                                      Box("STATIQUE", "carteg", 100119, 240, 110, 360, 24) +
                                          StaticText(149, 18, 0, 201, 216, 227),
                                      SmallButton("IDCARTEG2", 100102, 620, 110, 7125),
                                      Label(100103, 80, 160, 150, 7124),
                                      Box("STATIQUE", "cartes", 100120, 240, 160, 360, 24) +
                                          StaticText(142, 18, 0, 201, 216, 227),
                                      SmallButton("IDCARTES2", 100104, 620, 160, 7125)};
    const struct {
        const char *name;
        int32_t id, label, text, y;
    } switches[] = {{"acceleration", 100106, 100105, 7126, 220}, {"stereo", 100108, 100107, 7127, 260},
                    {"ombres", 100110, 100109, 7128, 300},       {"cache", 100113, 100112, 7129, 340},
                    {"800x600", 100118, 100117, 7130, 390},      {"640x480", 100116, 100115, 7131, 430}};
    // The label box is 4 pixels higher than the switch and starts 2 pixels above it, so both are
    // centred on s.y + 10.
    for (const auto &s : switches) {
        lines.push_back(Switch(s.name, s.id, 160, s.y));
        lines.push_back(Label(s.label, 240, s.y - 2, 400, s.text));
    }
    // The row fits between the last switch, which ends at 450, and the closing button at 520, so
    // nothing else has to move.
    if (languages) {
        lines.push_back(Label(100129, 80, 475, 150, 7133));
        lines.push_back(Box("STATIQUE", "langues", 100131, 240, 475, 360, 24) + StaticText(0, 18, 0, 201, 216, 227));
        lines.push_back(SmallButton("IDCHOIXLANG2", 100130, 620, 475, 7125));
    }
    lines.push_back(LargeButton("fermer", 100111, 290, 520, 7132));
    lines.push_back("END");
    return lines;
}

// A dialog centred on the screen; its widgets are placed relative to its frame.
std::vector<std::string> Chooser(bool sound, bool small) {
    const int32_t width = sound ? 480 : 420, height = 300;
    // Only this frame position depends on the screen. A 480 x 300 dialog sits at 160, 150 on the
    // large screen and at 80, 90 on the small one, while the widget coordinates below stay the
    // same.
    const int32_t left = ((small ? 640 : 800) - width) / 2, top = ((small ? 480 : 600) - height) / 2;
    const std::string name = std::string(sound ? "SCrd" : "GCrd") + (small ? "6" : "8");
    std::vector<std::string> lines = {"MAIN " + name + " " + std::to_string(left) + " " + std::to_string(top) + " " +
                                          std::to_string(width) + " " + std::to_string(height) + kPatterns,
                                      Box("STATIQUE", "titre", 100190, 20, 20, width - 40, 30) +
                                          StaticText(sound ? 7137 : 7134, 20, 1)};
    // A list box shows more than its first row only with a scroll bar (hidden while all rows fit).
    const std::vector<int32_t> columns = sound ? std::vector<int32_t>{0, 290, 330} : std::vector<int32_t>{0};
    // The list ends at width - 40 and the bar begins 4 pixels further on, leaving a margin of 20
    // at the right. Both are 180 high, which is six rows of 30.
    for (const std::string &line : ScrollBar("hautliste", "basliste", "ascliste", width - 36, 60, 180, 100140))
        lines.push_back(line);
    lines.push_back(ListBoxLine({"liste", 100104, 20, 60, width - 60, 180}, 0, 0, width - 60, 30, columns,
                                "SELECTION 255 224 120 ASCENSEUR ascliste"));
    // Horizontally centred; 44 is the button's height of 24 plus a bottom margin of 20.
    lines.push_back(SmallButton("ok", 100106, (width - 80) / 2, height - 44, 501));
    lines.push_back("END");
    return lines;
}

std::vector<std::string> Languages() {
    std::vector<std::string> lines = {"MAIN Lang8 0 0 800 600" + kPatterns, Title(200, 40, 400, 7133),
                                      Label(100101, 120, 120, 260, 7139), Label(100102, 440, 120, 260, 7141)};
    // Two equal columns, and x places the list as well as its bar: the first list covers 120 to
    // 360 with the bar at 364, the second 440 to 680 with the bar at 684.
    for (const auto &[list, id, up, down, slider, x] :
         {std::tuple{"langues1", 100104, "IDHAUT1", "IDBAS1", "IDSLIDER1", 120},
          std::tuple{"langues2", 100108, "IDHAUT2", "IDBAS2", "IDSLIDER2", 440}}) {
        // Adding 10 gives the bars 100114 to 100116 and 100118 to 100120, clear of each other and
        // of the lists, labels and button on this screen.
        for (const std::string &line : ScrollBar(up, down, slider, x + 244, 160, 300, id + 10))
            lines.push_back(line);
        lines.push_back(ListBoxLine({list, id, x, 160, 240, 300}, 0, 0, 240, 30, {0},
                                    "SELECTION 255 224 120 ASCENSEUR " + std::string(slider)));
    }
    lines.push_back(LargeButton("ok", 100109, 290, 510, 501));
    lines.push_back("END");
    return lines;
}

std::vector<std::string> Credits() {
    // The scroller puts 30 empty lines before the text: over the whole screen, in a size whose 30
    // lines hardly pass the area's height, the first line comes up from the bottom at once.
    MultiTextElement text;
    text.name = "texte";
    text.id = 100101;
    text.x = 130;
    text.y = 10;
    text.width = 540;
    text.height = 556;
    // Unlike the results of ButtonText and StaticText this has no leading space and no TEXTE
    // keyword, since it goes to MultiTextLine as a field and is not appended to a line.
    text.caption = "7140 232 200 120 arial 16" + kFlags + " 1 0 1 2";
    return {"MAIN Credi 0 0 800 600" + kPatterns, MultiTextLine(text), SmallButton("fermer", 100102, 360, 570, 501),
            "END"};
}

uint16_t Scaled(int red, int green, int blue, double light) {
    // Clamping makes a bright channel saturate at 255: 240 * 1.2 is 288 and becomes 255. The
    // fraction is cut off, so 56 * 0.6 gives 33.
    auto c = [light](int v) { return std::clamp(static_cast<int>(v * light), 0, 255); };
    return Rgb555(c(red), c(green), c(blue));
}

// A gem: a diamond lit from the top-left; `glow` brightens it (the animated marker pulses).
uint16_t Gem(int32_t x, int32_t y, int32_t size, double glow) {
    const double c = (size - 1) / 2.0;
    // The sum of the horizontal and vertical distances, not the straight-line one, is what makes
    // the outline a diamond.
    const double d = std::abs(x - c) + std::abs(y - c);
    if (d > c)
        return kRectSprKey;
    if (d > c - 1.2)
        return Rgb555(40, 24, 8);
    // Inside the diamond (x + y) / (2 * c) runs from about 0.5 at the top-left side to 1.5 at the
    // bottom-right. With glow 0 the light falls from about 0.70 to 0.45, with glow 1 from about
    // 1.20 to 0.95.
    const double light = 0.7 + 0.5 * glow - 0.25 * ((x + y) / (2.0 * c) - 0.5);
    return Scaled(240, 180, 60, light);
}

// A crest: a shield with a quartered field of two colours and a gold rim.
uint16_t Crest(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t first, uint16_t second) {
    const double cx = (w - 1) / 2.0;
    const double dx = std::abs(x - cx) / cx;
    // The sides are straight down to 62 % of the height, and half an ellipse closes the shield
    // below. At 96 x 120 the lower edge is at 74.4 on the sides and close to 120 in the middle.
    // The max keeps a rounding error from giving sqrt a negative value.
    const double bottom = h * 0.62 + (h * 0.38) * std::sqrt(std::max(0.0, 1.0 - dx * dx));
    if (y >= bottom)
        return kRectSprKey;
    if (x < 3 || x >= w - 3 || y < 3 || y >= bottom - 3)
        return Rgb555(216, 176, 80);
    const bool left = x < w / 2, top = y < h * 0.45;
    // Equality pairs opposite quarters: top-left (both true) and bottom-right (both false) take
    // the first colour, the other two the second.
    return left == top ? first : second;
}

// A side banner: a rounded plate in the side's colours; `shine` moves a light band across it.
uint16_t Banner(int32_t x, int32_t y, uint16_t face, uint16_t rim, int32_t shine) {
    const int32_t w = 120, h = 40;
    // Measures from the inner pixel of the nearest corner. At the top-left the test amounts to x +
    // y < 3, which cuts six pixels off, and the other corners mirror it.
    if ((x < 3 || x >= w - 3) && (y < 3 || y >= h - 3) && std::abs(x - (x < 3 ? 3 : w - 4)) + std::abs(y - (y < 3 ? 3 : h - 4)) > 3)
        return kRectSprKey;
    if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
        return rim;
    // A diagonal band 11 pixels wide where x - y is near shine. A negative shine switches it off,
    // which the still banners rely on by passing -1.
    if (shine >= 0 && std::abs(x - y - shine) < 6)
        return Rgb555(250, 240, 200);
    return face;
}

// Light is tested before dark and therefore wins where the two bevels meet. The key colour at the
// four corner pixels has to come first, or the bevel would cover them.
uint16_t LargeButtonPixel(int32_t x, int32_t y, uint16_t face, uint16_t light, uint16_t dark) {
    const int32_t w = 220, h = 40;
    if ((x == 0 || x == w - 1) && (y == 0 || y == h - 1))
        return kRectSprKey;
    if (x <= 1 || y <= 1)
        return light;
    if (x >= w - 2 || y >= h - 2)
        return dark;
    return face;
}

struct Picture {
    std::string name;
    std::string bytes;
};

// The names become file names and are also what the BITMAPS entries in the templates refer to, so
// renaming a picture here means changing those lines too.
std::vector<Picture> FrontEndPictures() {
    std::vector<Picture> out;
    out.push_back({"Mo001", DrawnSpriteSet(1, 24, 24, [](int32_t, int32_t x, int32_t y) { return Gem(x, y, 24, 0.0); })});
    out.push_back({"Mo111", DrawnSpriteSet(8, 24, 24, [](int32_t f, int32_t x, int32_t y) {
                       // Eight frames make one full sine period, so the last leads smoothly back
                       // to the first. The glow is 0.5 in frame 0, 1 in frame 2 and 0 in frame 6.
                       return Gem(x, y, 24, 0.5 + 0.5 * std::sin(f * 3.14159265 / 4.0));
                   })});
    const struct {
        const char *name;
        uint16_t first, second;
    } crests[] = {{"MM020", Rgb555(48, 72, 168), Rgb555(232, 232, 224)},
                  {"MM021", Rgb555(40, 128, 64), Rgb555(232, 200, 80)},
                  {"MM022", Rgb555(160, 40, 40), Rgb555(232, 232, 224)},
                  {"MM023", Rgb555(96, 48, 128), Rgb555(232, 200, 80)},
                  {"MM024", Rgb555(24, 24, 32), Rgb555(200, 120, 40)}};
    for (const auto &c : crests) {
        const auto crest = c;
        out.push_back({crest.name, DrawnSpriteSet(1, 96, 120, [crest](int32_t, int32_t x, int32_t y) {
                           return Crest(x, y, 96, 120, crest.first, crest.second);
                       })});
    }
    const uint16_t paladinFace = Rgb555(56, 80, 160), paladinRim = Rgb555(220, 220, 232);
    const uint16_t celteFace = Rgb555(40, 112, 56), celteRim = Rgb555(216, 176, 80);
    out.push_back({"MM401", DrawnSpriteSet(1, 120, 40, [=](int32_t, int32_t x, int32_t y) {
                       // Scaled works on separate channels, which the packed paladinFace no longer
                       // offers, so its red, green and blue are repeated here and must be kept
                       // equal to it. The banner of the other side does the same.
                       return Banner(x, y, Scaled(56, 80, 160, 0.6), paladinRim, -1);
                   })});
    out.push_back({"MM402", DrawnSpriteSet(1, 120, 40, [=](int32_t, int32_t x, int32_t y) {
                       return Banner(x, y, Scaled(40, 112, 56, 0.6), celteRim, -1);
                   })});
    out.push_back({"mp", DrawnSpriteSet(8, 120, 40, [=](int32_t f, int32_t x, int32_t y) {
                       // Frame 0 passes -20 and shows no band; frame 1 passes 0, and the band then
                       // moves 20 pixels per frame until 120 in frame 7, where it has almost left
                       // the plate.
                       return Banner(x, y, paladinFace, paladinRim, f * 20 - 20);
                   })});
    out.push_back({"mc", DrawnSpriteSet(8, 120, 40, [=](int32_t f, int32_t x, int32_t y) {
                       return Banner(x, y, celteFace, celteRim, f * 20 - 20);
                   })});
    // The pressed entry exchanges the light and dark colours of the normal one, so the same pixel
    // function draws a sunken button.
    const struct {
        const char *name;
        uint16_t face, light, dark;
    } buttons[] = {{"accbn", Rgb555(72, 56, 120), Rgb555(200, 168, 96), Rgb555(24, 20, 16)},
                   {"accbp", Rgb555(48, 36, 88), Rgb555(24, 20, 16), Rgb555(200, 168, 96)},
                   {"accbd", Rgb555(60, 56, 64), Rgb555(110, 100, 90), Rgb555(40, 40, 40)}};
    for (const auto &b : buttons) {
        const auto button = b;
        out.push_back({button.name, DrawnSpriteSet(1, 220, 40, [button](int32_t, int32_t x, int32_t y) {
                           return LargeButtonPixel(x, y, button.face, button.light, button.dark);
                       })});
    }
    return out;
}

} // namespace

// The first member of a pair becomes the file name and must equal the name on that template's MAIN
// line. For the screens in two sizes the flag `small` selects the one ending in 6.
std::vector<std::pair<std::string, std::vector<std::string>>> DemoFrontEndTemplates() {
    return {{"Logi8", Login()},           {"Acce6", MainMenu(true)},       {"Acce8", MainMenu(false)},
            {"Load6", Load(true)},        {"Load8", Load(false)},          {"Opti8", Options(false)},
            {"Optl8", Options(true)},     {"GCrd6", Chooser(false, true)}, {"GCrd8", Chooser(false, false)},
            {"SCrd6", Chooser(true, true)}, {"SCrd8", Chooser(true, false)}, {"Lang8", Languages()},
            {"Credi", Credits()}};
}

bool WriteDemoFrontEnd(const std::string &interfaceFolder, std::string &error) {
    namespace fs = std::filesystem;
    const fs::path base = interfaceFolder;
    for (const auto &[name, lines] : DemoFrontEndTemplates()) {
        const fs::path file = base / ("Int" + name + ".txt");
        if (!WriteTemplate(file.string(), lines, TemplateEncoding::Ansi)) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    const std::vector<Picture> pictures = FrontEndPictures();
    // The pictures are drawn once and stored unscaled in both folders, which suits widget boxes
    // that have the same size on both screens.
    for (const char *resolution : {"640X480", "800X600"}) {
        std::error_code ec;
        // The error code is not examined here: if the folder cannot be made, opening the first
        // file in it fails and the function returns false below.
        fs::create_directories(base / resolution, ec);
        for (const Picture &picture : pictures) {
            const fs::path file = base / resolution / (picture.name + ".spr");
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(picture.bytes.data(), static_cast<std::streamsize>(picture.bytes.size()));
            // A stream that failed to open stays in its failed state through write, so this one
            // test covers the opening as well.
            if (!out) {
                error = "cannot write " + file.string();
                return false;
            }
        }
    }
    return true;
}

} // namespace tools
