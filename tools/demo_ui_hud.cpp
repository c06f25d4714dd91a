/*
 * Builds the demo's heads-up display from code alone: it paints the sprites pixel by pixel,
 * composes the template text lines, and synthesises one sound. The writer at the end drives
 * everything. For each resolution folder it asks for a complete list of named sprites, for each
 * side and width it asks for the template lines, and then it adds the portraits and the pick-up
 * sound. Sprites and templates meet only through spelled-out names and through sizes that both
 * sides derive from the same 800-wide measures, so a name or a measure changed in one place has to
 * be changed in the other. Nothing is kept between calls, and equal input gives equal pictures.
 */
#include "tools/demo_interface.h"
#include "tools/demo_ui_hud.h"

#include "app/icons_database.h"
#include "tools/file_out.h"

#include "tools/demo_entities.h"
#include "tools/demo_prologue.h"
#include "tools/icons_writer.h"
#include "tools/spr_writer.h"
#include "tools/ui_template_writer.h"
#include "tools/wav_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

using Pixel = std::function<uint16_t(int32_t frame, int32_t x, int32_t y)>;

// Colours stay as separate int channels while they are shaded and are packed only when a pixel is
// returned, so that scaling and greying work on the full 0 to 255 range.
struct Rgb {
    int r, g, b;
    uint16_t Pack() const { return Rgb555(r, g, b); }
    // Brightens or darkens each channel on its own, dropping the fraction and capping at 255; k
    // must not be negative, as there is no lower cap. The gold {216, 184, 96} at 1.2 gives 259,
    // 220 and 115, so red is cut to 255 and the tint shifts slightly.
    Rgb Scaled(double k) const {
        auto c = [k](int v) { return std::min(255, static_cast<int>(v * k)); };
        return {c(r), c(g), c(b)};
    }
    // A weighted brightness in whole numbers. The weights add up to 100, so white stays 255 and
    // black 0; the paladins' journal brown {112, 64, 40} gives 7576 / 100 = 75 in all three
    // channels.
    Rgb Grey() const {
        const int v = (r * 30 + g * 59 + b * 11) / 100;
        return {v, v, v};
    }
};

// The side's colours: the paladins' blue and gold, the celts' green and bronze.
Rgb SideFace(bool paladin) {
    return paladin ? Rgb{44, 56, 104} : Rgb{40, 80, 48};
}
Rgb SideRim(bool paladin) {
    return paladin ? Rgb{216, 184, 96} : Rgb{184, 136, 72};
}

// A framed panel: a two-pixel rim, a dark line inside it, and a face a little lighter at the top.
std::string Panel(int32_t width, int32_t height, Rgb face, Rgb rim) {
    return DrawnSpriteSet(1, width, height, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        // Distance to the nearest edge, 0 on the outermost pixels. One number therefore draws the
        // rim and the dark line evenly on all four sides, corners included.
        const int32_t d = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
        if (d < 2)
            return rim.Pack();
        if (d == 2)
            return Rgb{16, 16, 16}.Pack();
        // The factor falls from 1.25 at height 0 to just above 1.0 on the last row, so the face
        // colour is the darkest shade of the gradient.
        return face.Scaled(1.0 + 0.25 * (height - y) / height).Pack();
    });
}

// A round badge of the colour with a lighter mark drawn by `mark` (x, y from the centre, in
// units of the radius), on a transparent corner.
std::string Badge(int32_t frames, int32_t size, const std::function<Rgb(int32_t)> &colour,
                  const std::function<bool(double, double)> &mark) {
    // The lambda captures by value, so it holds its own copies of the colour and mark functions.
    // The colour is asked for per frame, which is how one badge can flash between frames while its
    // shape stays the same.
    return DrawnSpriteSet(frames, size, size, [=](int32_t f, int32_t x, int32_t y) -> uint16_t {
        const double r = size / 2.0;
        // Taking the pixel's centre (+ 0.5) keeps the circle symmetrical for even sizes. At size
        // 56 the corner pixel gives (0.5 - 28) / 28 = -0.98 on both axes, a distance of 1.39, and
        // so becomes transparent.
        const double dx = (x + 0.5 - r) / r, dy = (y + 0.5 - r) / r;
        const double d = std::hypot(dx, dy);
        if (d > 1.0)
            return kRectSprKey;
        const Rgb c = colour(f);
        // The dark rim is tested before the mark, so a mark that reaches far out is cut off at
        // 0.88 of the radius instead of breaking the outline.
        if (d > 0.88)
            return c.Scaled(0.45).Pack();
        if (mark(dx, dy))
            return Rgb{250, 244, 224}.Pack();
        // y grows downwards, so -dy is positive in the upper half: the face runs from about 1.3
        // times the colour at the top to 0.7 at the bottom.
        return c.Scaled(1.0 + 0.3 * -dy).Pack();
    });
}

// A square button face with a raised or sunk bevel and a mark.
std::string Square(int32_t size, Rgb face, bool sunk, const std::function<bool(double, double)> &mark) {
    // Light comes from the top left: a raised button has bright top and left edges, and a sunk one
    // swaps the two shades. The top and left edges are tested first, so they also own the two
    // corners they share with the right and bottom edges.
    return DrawnSpriteSet(1, size, size, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        const Rgb light = face.Scaled(1.8), dark = face.Scaled(0.4);
        if (x < 2 || y < 2)
            return (sunk ? dark : light).Pack();
        if (x >= size - 2 || y >= size - 2)
            return (sunk ? light : dark).Pack();
        // Maps the pixel centre to -1..1 on both axes, so the same mark functions fit a badge and
        // a square button of any size.
        const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
        return mark(dx, dy) ? Rgb{250, 240, 210}.Pack() : face.Pack();
    });
}

// Measures are given for the 800-wide layout. Width 640 takes four fifths, rounded down, and every
// other width returns the value unchanged. For example 56 becomes 44 and 130 becomes 104, while
// 200 and 600 become 160 and 480, which still add up to the full 640.
int32_t Scale(int32_t value, int32_t width) {
    return width == 640 ? value * 4 / 5 : value;
}

// The lower-case side letter that starts template names and button sprite names; panel sprites use
// the capital form instead.
char Side(bool paladin) {
    return paladin ? 'p' : 'c';
}

// A colour of its own for a name.
Rgb NameColour(const std::string &name) {
    // An FNV-1a hash of the name, so a name keeps its colour from run to run without a table. The
    // cast to uint8_t keeps characters above 127 from being sign-extended, which would make the
    // result depend on the platform's char. Each channel lands in 80 to 229, neither too dark nor
    // too bright for the marks and bevels; two names may still share a colour.
    uint32_t h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return {80 + static_cast<int>(h % 150), 80 + static_cast<int>((h >> 8) % 150),
            80 + static_cast<int>((h >> 16) % 150)};
}

// The shape of an item's icon by page: a gem for objects, a scroll for clues, a road sign for
// destinations.
bool ItemMark(int32_t page, double dx, double dy) {
    switch (page) {
    case 0:
        // The sum of the two distances gives a diamond.
        return std::abs(dx) + std::abs(dy) < 0.45;
    case 1:
        // The remainder test leaves a stripe of the face colour at each quarter step of dy, which
        // reads as lines of writing. Adding 1.0 keeps the argument positive, since fmod keeps the
        // sign of its first operand.
        return std::abs(dx) < 0.4 && std::abs(dy) < 0.5 && std::fmod(dy + 1.0, 0.25) > 0.08;
    default:
        // A thin post joined with a board whose right end is slanted: it reaches dx 0.5 at its top
        // edge and about 0.2 at its lower edge.
        return (std::abs(dx) < 0.08 && dy > -0.5) ||
               (dy > -0.5 && dy < -0.2 && dx > -0.1 && dx < 0.5 - (dy + 0.5));
    }
}

// A sprite waiting to be written: the name as templates spell it, without folder or extension, and
// the finished file contents.
struct Named {
    std::string name;
    std::string bytes;
};

// Collects the pictures for one interface width, both sides included. The caller adds the folder
// and ".spr". Sizes go through Scale with the same base measures as the templates, so a picture
// and the element that shows it agree in size.
std::vector<Named> HudSprites(int32_t width) {
    std::vector<Named> out;
    const int32_t panelW = Scale(600, width), panelH = Scale(130, width);
    const int32_t barW = Scale(200, width);
    const int32_t button = Scale(56, width);
    for (const bool paladin : {true, false}) {
        const std::string s(1, Side(paladin));
        // Capital letter for the panels, lower case for the buttons; the templates name them with
        // the same distinction.
        const std::string S(1, paladin ? 'P' : 'C');
        const Rgb face = SideFace(paladin), rim = SideRim(paladin);
        const Rgb fight{120, 36, 32};
        out.push_back({S + "viewpor", Panel(barW, panelH, face, rim)});
        out.push_back({S + "fightfd", Panel(barW, panelH, fight, rim)});
        out.push_back({S + "invent", Panel(panelW, panelH, face, rim)});
        out.push_back({S + "combat", Panel(panelW, panelH, fight, rim)});
        // The journal: a book; lit under the pointer, flashing with new entries.
        const auto book = [](double dx, double dy) {
            // The lower bound on dx leaves a narrow strip of the badge's colour down the middle,
            // the book's spine.
            return std::abs(dy) < 0.5 && std::abs(dx) < 0.6 && std::abs(dx) > 0.06;
        };
        const Rgb journal = paladin ? Rgb{112, 64, 40} : Rgb{96, 72, 32};
        out.push_back({s + "basejn", Badge(
                                         1, button, [=](int32_t) { return journal; }, book)});
        out.push_back({s + "basejl", Badge(
                                         1, button, [=](int32_t) { return journal.Scaled(1.6); }, book)});
        out.push_back({s + "basejm", Badge(
                                         2, button,
                                         [=](int32_t f) {
                                             // Frame 0 is the lightened journal colour and frame 1
                                             // gold, so playing the two frames makes the button
                                             // flash.
                                             return f ? Rgb{232, 184, 72} : journal.Scaled(1.3);
                                         },
                                         book)});
        out.push_back({s + "basejd", Badge(
                                         1, button, [=](int32_t) { return journal.Grey(); }, book)});
        // The menu: three bars.
        const auto bars = [](double dx, double dy) {
            // Bars centred at dy -0.3, 0 and 0.3, each 0.16 high.
            return std::abs(dx) < 0.5 &&
                   (std::abs(dy) < 0.08 || std::abs(dy - 0.3) < 0.08 || std::abs(dy + 0.3) < 0.08);
        };
        out.push_back({s + "menun", Badge(
                                        1, button, [=](int32_t) { return rim.Scaled(0.6); }, bars)});
        out.push_back({s + "menum", Badge(
                                        1, button, [=](int32_t) { return rim; }, bars)});
        out.push_back({s + "menud", Badge(
                                        1, button, [=](int32_t) { return rim.Scaled(0.6).Grey(); }, bars)});
    }
    // The fight buttons: continue (a chevron) and attack (a blade).
    const int32_t fightW = Scale(85, width), fightH = Scale(50, width);
    // The centre line is at dx 0.2 in the middle row and falls back to the left as |dy| grows, so
    // the point faces right.
    const auto chevron = [](double dx, double dy) {
        return std::abs(dx - (0.2 - std::abs(dy) * 0.8)) < 0.15;
    };
    // A diagonal band along dx = -dy; with y growing downwards it rises from the lower left to the
    // upper right.
    const auto blade = [](double dx, double dy) { return std::abs(dx + dy) < 0.12 && dx > -0.6 && dx < 0.6; };
    // Inside this loop `button` hides the button size of the same name, which the item icons
    // further down use again.
    for (const auto &button :
         {std::pair<const char *, std::function<bool(double, double)>>{"jeusuite", chevron},
          {"jeuattaque", blade}}) {
        // Named copies: a lambda may not capture a structured binding in every compiler this
        // builds with.
        const char *const name = button.first;
        const std::function<bool(double, double)> &mark = button.second;
        const Rgb face{96, 56, 40};
        // Paints one state of the button. It captures by reference but is called only within this
        // pass of the loop, while the inner pixel lambda copies what it needs.
        const auto draw = [&](Rgb colour, bool sunk) {
            return DrawnSpriteSet(1, fightW, fightH, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                if (x < 2 || y < 2)
                    return colour.Scaled(sunk ? 0.4 : 1.8).Pack();
                if (x >= fightW - 2 || y >= fightH - 2)
                    return colour.Scaled(sunk ? 1.8 : 0.4).Pack();
                // Both axes are divided by the height, so a mark keeps its proportions on the
                // oblong button. At 85 by 50, dx runs from about -1.7 to 1.7 with 0 in the middle,
                // and dy from about -1 to 1.
                const double dx = (x + 0.5) / fightH * 2 - static_cast<double>(fightW) / fightH,
                             dy = (y + 0.5) / fightH * 2 - 1;
                return mark(dx, dy) ? Rgb{250, 240, 210}.Pack() : colour.Pack();
            });
        };
        out.push_back({std::string(name) + "n", draw(face, false)});
        out.push_back({std::string(name) + "p", draw(face.Scaled(0.8), true)});
        // Disabled, the fight buttons leave the bar to the portrait button.
        out.push_back({std::string(name) + "d",
                       DrawnSpriteSet(1, fightW, fightH, [](int32_t, int32_t, int32_t) { return kRectSprKey; })});
    }
    // The pages' scroll arrows, track and cursor.
    const auto arrow = [](bool left, Rgb colour) {
        return DrawnSpriteSet(1, 16, 12, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
            // col counts columns from the tip: x 4 for the left arrow, x 11 for the right one. The
            // arrow widens by one row to each side per column up to 5, and the limit of 7 keeps
            // both directions within columns 4 to 11, as mirror images.
            const int32_t col = left ? x - 4 : 11 - x;
            return col >= 0 && std::abs(y - 6) <= col / 1 && col <= 7 && std::abs(y - 6) <= 5 ? colour.Pack()
                                                                                              : kRectSprKey;
        });
    };
    const Rgb gold{216, 184, 96};
    out.push_back({"hudgauche", arrow(true, gold)});
    out.push_back({"hudgauchep", arrow(true, gold.Scaled(1.2))});
    out.push_back({"hudgauched", arrow(true, Rgb{90, 90, 90})});
    out.push_back({"huddroite", arrow(false, gold)});
    out.push_back({"huddroitep", arrow(false, gold.Scaled(1.2))});
    out.push_back({"huddroited", arrow(false, Rgb{90, 90, 90})});
    const int32_t track = Scale(320, width);
    out.push_back(
        {"hudpiste", DrawnSpriteSet(1, track, 12, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
             // The groove takes four of the twelve rows and the rest is transparent, so the sprite
             // is as high as the cursor while the track looks thin.
             if (y < 4 || y > 7)
                 return kRectSprKey;
             return y == 4 || y == 7 || x == 0 || x == track - 1 ? gold.Pack() : Rgb{24, 20, 16}.Pack();
         })});
    out.push_back({"hudcurseur", DrawnSpriteSet(1, 12, 12, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                       return x == 0 || y == 0 || x == 11 || y == 11 ? Rgb{24, 20, 16}.Pack()
                                                                     : Rgb{232, 184, 72}.Pack();
                   })});
    // The info bar: the three categories, the arrow (four frames), the support under the icon.
    const int32_t category = Scale(48, width);
    const Rgb categories[3] = {{64, 144, 72}, {56, 104, 200}, {200, 150, 40}};
    const char *const categoryNames[3] = {"ItemsObj", "ItemsDia", "ItemsDst"};
    for (int32_t page = 0; page < 3; ++page) {
        const Rgb c = categories[page];
        out.push_back(
            {categoryNames[page], Badge(
                                      1, category, [=](int32_t) { return c; },
                                      [=](double dx, double dy) { return ItemMark(page, dx, dy); })});
    }
    const int32_t arrowW = Scale(40, width), arrowH = Scale(20, width);
    out.push_back({"Fleche", DrawnSpriteSet(4, arrowW, arrowH, [=](int32_t f, int32_t x, int32_t y) -> uint16_t {
                       // Each frame moves the tail an eighth of the width to the right: 0, 5, 10
                       // and 15 pixels at width 40.
                       const int32_t shift = f * arrowW / 8;
                       const int32_t xx = x - shift;
                       const int32_t half = arrowH / 2;
                       if (xx < 0)
                           return kRectSprKey;
                       if (xx < arrowW / 2)
                           return std::abs(y - half) < arrowH / 6 ? Rgb{240, 220, 160}.Pack() : kRectSprKey;
                       // Measured from x and not from xx, so the tip stays at the right edge while
                       // the tail moves. At 40 by 20 the head starts at column 20 in frame 0 with
                       // up to 9 rows on each side of the middle, and at column 35 in frame 3 with
                       // 2, the same as the shaft.
                       return std::abs(y - half) <= (arrowW - 1 - x) * half / (arrowW / 2)
                                  ? Rgb{240, 220, 160}.Pack()
                                  : kRectSprKey;
                   })});
    out.push_back({"Support", Panel(Scale(72, width), Scale(70, width), Rgb{32, 28, 40}, gold)});
    // The item buttons' icons.
    for (const std::string &icon : DemoHudItemIcons()) {
        // The fourth character of an icon name is its page digit, as DemoHudItemIcons builds it;
        // the default names must follow the same layout.
        const int32_t page = icon[3] - '0';
        const Rgb c = NameColour(icon);
        const auto mark = [=](double dx, double dy) { return ItemMark(page, dx, dy); };
        out.push_back({icon + "n", Square(button, c, false, mark)});
        // The "g" variant is the same button greyed and darkened, with the same mark, so the
        // item's kind stays recognisable.
        out.push_back({icon + "g", Square(button, c.Grey().Scaled(0.7), false, mark)});
    }
    return out;
}

// A face: a round head of the character's colour on a framed backdrop; the fight portrait is red.
std::string Portrait(int32_t size, Rgb colour, bool fight) {
    return DrawnSpriteSet(1, size, size, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        if (x < 2 || y < 2 || x >= size - 2 || y >= size - 2)
            return Rgb{216, 184, 96}.Pack();
        const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
        // The head sits a little above the middle. It is tested before the shoulders, and the eyes
        // inside it, so each later shape shows only where the earlier ones left room.
        if (std::hypot(dx, (dy + 0.15) * 0.9) < 0.45) {
            if (std::abs(dy + 0.25) < 0.06 && std::abs(std::abs(dx) - 0.17) < 0.06)
                return Rgb{20, 20, 20}.Pack();
            return colour.Pack();
        }
        // Shoulders that widen downwards: half-width 0.2 at dy 0.4, growing to almost 0.8 at the
        // bottom edge.
        if (dy > 0.4 && std::abs(dx) < 0.8 - (1.0 - dy))
            return colour.Scaled(0.6).Pack();
        return (fight ? Rgb{112, 28, 24} : Rgb{28, 32, 56}).Pack();
    });
}


// "Hero\guide" -> Hero/guide
fs::path EnginePath(const std::string &name) {
    std::string copy = name;
    // Outside Windows a backslash is an ordinary character in a file name, so without this the
    // folder and the file would melt into one name.
    for (char &c : copy)
        if (c == '\\')
            c = '/';
    return fs::path(copy);
}

} // namespace

// Joins side, width digit and page letter: paladins, 800, page 0 give "p8je2o". The tab list, the
// page's own MAIN line and the file name all come from here, so they cannot drift apart. Pages
// from 3 up wrap round; a negative page is not allowed, as % would keep its sign and index before
// the array.
std::string DemoHudPageTemplateName(bool paladin, int32_t width, int32_t page) {
    static const char letters[3] = {'o', 'i', 'd'};
    return std::string(1, Side(paladin)) + (width == 640 ? "6" : "8") + "je2" + letters[page % 3];
}

// At 800 the portrait covers x 52 to 147, and the fight buttons 10 to 94 and 105 to 189, so they
// overlap it. That is why their disabled pictures are fully transparent. The bitmap names here
// must match those HudSprites builds from "jeusuite" and "jeuattaque" plus the state letter.
std::vector<std::string> DemoHudBarTemplate(bool paladin, int32_t width) {
    const std::string name = std::string(1, Side(paladin)) + (width == 640 ? "6" : "8") + "jeu";
    const int32_t barW = Scale(200, width), h = Scale(130, width);
    const int32_t portrait = Scale(96, width);
    const int32_t fightW = Scale(85, width), fightH = Scale(50, width);
    auto n = [](int32_t v) { return std::to_string(v); };
    // The bar at the bottom-left corner, where the subtitles leave room for it.
    return {"MAIN " + name + " 0 0 " + n(barW) + " " + n(h) + " BITMAPS " + (paladin ? "P" : "C") + "viewpor",
            "BOUTON IDPORTRAIT 10010 " + n((barW - portrait) / 2) + " " + n((h - portrait) / 2) + " " +
                n(portrait) + " " + n(portrait),
            "BOUTON IDSUITE 10011 " + n(Scale(10, width)) + " " + n((h - fightH) / 2) + " " + n(fightW) +
                " " + n(fightH) + " BITMAPS jeusuiten jeusuitep jeusuited SOUND click 80",
            "BOUTON IDATTAQUE 10012 " + n(barW - Scale(10, width) - fightW) + " " + n((h - fightH) / 2) +
                " " + n(fightW) + " " + n(fightH) +
                " BITMAPS jeuattaquen jeuattaquep jeuattaqued SOUND click 80",
            "END"};
}

// A tab's caption, the page's name from Tales.cat (1 objects, 2 clues, 3 destinations), small
// enough for "Destinations" to fit the tab; the same text in both states.
std::string TabCaption(int32_t text) {
    // The trailing space matters: callers append their SOUND text directly to the result.
    const std::string values = std::to_string(text) + " 240 224 184 arial 12 0 0 0 0 0 0 1 1 0 ";
    return "TEXTE " + values + "TEXTE2 " + std::to_string(text) + " ";
}

// The panel starts where the bar ends and the two together fill the width, 200 + 600 or 160 + 480.
// The three tab switches are listed by name again in the group line, and the group by name in the
// tab line, so renaming one means changing each mention.
std::vector<std::string> DemoHudPagesTemplate(bool paladin, int32_t width) {
    const std::string s(1, Side(paladin));
    const std::string name = s + (width == 640 ? "6" : "8") + "je2";
    const int32_t panelW = Scale(600, width), h = Scale(130, width);
    const int32_t button = Scale(56, width);
    const std::vector<std::string> low = {"tabn1", "tabp1", "tabd1"}, raised = {"tabn2", "tabp2", "tabd2"};
    auto n = [](int32_t v) { return std::to_string(v); };
    // These two are not scaled with the width. DemoHudPageTemplate repeats them as the 10, 30 and
    // 34 it subtracts, so the page height and slider place must follow any change here.
    const int32_t tabX = 10, tabY = 30;
    // Beside the bar, up to the right edge.
    return {"MAIN " + name + " " + n(Scale(200, width)) + " 0 " + n(panelW) + " " + n(h) + " BITMAPS " +
                (paladin ? "P" : "C") + "invent",
            CommutateurLine({"IDCOMMUTATEUROBJ", 10003, 0, 0, 80, 24}, low, raised,
                            TabCaption(1) + "SOUND click 80 SOUND2 click 80"),
            CommutateurLine({"IDCOMMUTATEURINDIC", 10004, 0, 0, 80, 24}, low, raised,
                            TabCaption(2) + "SOUND click 80 SOUND2 click 80"),
            CommutateurLine({"IDCOMMUTATEURDEST", 10005, 0, 0, 80, 24}, low, raised,
                            TabCaption(3) + "SOUND click 80 SOUND2 click 80"),
            GroupeCommutateursLine({"IDONGLETS", 10006, 0, 0, 240, 24}, 2,
                                   {"IDCOMMUTATEUROBJ", "IDCOMMUTATEURINDIC", "IDCOMMUTATEURDEST"}),
            TabLine({"IDPAGES", 10009, tabX, tabY, Scale(440, width), h - tabY - 4}, "IDONGLETS",
                    {DemoHudPageTemplateName(paladin, width, 0), DemoHudPageTemplateName(paladin, width, 1),
                     DemoHudPageTemplateName(paladin, width, 2)}),
            "BOUTON IDBOUTONJEU 10001 " + n(Scale(470, width)) + " " + n((h - button) / 2) + " " + n(button) +
                " " + n(button) + " BITMAPS " + s + "basejn " + s + "basejl " + s + "basejd SOUND click 80",
            "BOUTON IDBOUTONMENU 10002 " + n(Scale(535, width)) + " " + n((h - button) / 2) + " " +
                n(button) + " " + n(button) + " BITMAPS " + s + "menun " + s + "menum " + s +
                "menud SOUND click 80",
            "END"};
}

// Numbers are spread by page so that the three pages do not clash: page 0 uses 10100 and 10101 for
// the arrows and 10102 for the slider, page 2 uses 10300 to 10302.
std::vector<std::string> DemoHudPageTemplate(bool paladin, int32_t width, int32_t page) {
    const std::string p = std::to_string(page);
    SliderElement slider;
    slider.name = "IDSLIDER" + p;
    slider.id = 10002 + 100 * (page + 1);
    // The page lies at the tab's corner (10, 30) of the panel: the track runs under the item
    // buttons, from the first one's left edge.
    slider.x = (paladin ? (width == 640 ? 48 : 60) : (width == 640 ? 51 : 64)) - 10;
    // Leaves four rows below the 12-pixel slider: at 800 it starts at 80 and ends at 92 in a page
    // 96 high, at 640 it starts at 54 in a page 70 high.
    slider.y = Scale(130, width) - 30 - 4 - 16;
    slider.width = Scale(320, width);
    slider.height = 12;
    // A range of a single position.
    slider.min = 1;
    slider.max = 1;
    slider.value = 1;
    slider.page = 1;
    slider.track = "hudpiste";
    slider.cursor = "hudcurseur";
    // These must equal the names of the two BOUTON lines below, page digit included.
    slider.upButton = "IDFLECHEG" + p;
    slider.downButton = "IDFLECHED" + p;
    return {"MAIN " + DemoHudPageTemplateName(paladin, width, page) + " 0 0 " +
                std::to_string(Scale(440, width)) + " " + std::to_string(Scale(130, width) - 34),
            "BOUTON IDFLECHEG" + p + " " + std::to_string(10000 + 100 * (page + 1)) +
                " 0 0 16 12 BITMAPS hudgauche hudgauchep hudgauched",
            "BOUTON IDFLECHED" + p + " " + std::to_string(10001 + 100 * (page + 1)) +
                " 0 0 16 12 BITMAPS huddroite huddroitep huddroited",
            SliderLine(slider), "END"};
}

// Gathers the names from both sides' icon tables in a set, so an icon used by both sides is drawn
// once and the result comes out sorted.
std::vector<std::string> DemoHudItemIcons() {
    std::set<std::string> names;
    for (const bool paladin : {false, true})
        for (const IconsSection &section : DemoIcons(paladin)) {
            // Any section other than the first two counts as page 2.
            const int32_t page = section.name == "Objets" ? 0 : section.name == "Indices" ? 1 : 2;
            for (const IconsEntry &entry : section.entries) {
                // Entries that carry raw text are passed over; the rest supply the number for the
                // name.
                if (!entry.raw.empty())
                    continue;
                char name[16];
                // At least three digits: page 0 and number 3 give "iic0003". The buffer suffices
                // for a 32-bit number: four characters, up to ten digits and the terminator make
                // 15.
                std::snprintf(name, sizeof name, "iic%d%03u", page, static_cast<unsigned>(entry.second));
                names.insert(name);
            }
        }
    // What an item without a line in the database shows on each page.
    for (uint32_t page = 0; page < 3; ++page)
        names.insert(DefaultIconName(page).Text());
    return {names.begin(), names.end()};
}

// Stops at the first failure and returns false; files written until then stay on disk.
// WriteFileBytes is handed `error` directly, while the template and sound writers take no such
// argument, so their messages are composed here.
bool WriteDemoHud(const std::string &interfaceFolder, std::string &error) {
    const fs::path base = interfaceFolder;
    for (const char *resolution : {"640X480", "800X600", "1024X768"}) {
        // The 1024 folder gets the 800 pictures, so the list is simply built a second time.
        const int32_t width = std::string(resolution) == "640X480" ? 640 : 800;
        for (const Named &sprite : HudSprites(width))
            if (!WriteFileBytes(base / resolution / (sprite.name + ".spr"), sprite.bytes, error))
                return false;
    }
    for (const bool paladin : {false, true})
        for (const int32_t width : {640, 800}) {
            // The file name is "Int", the template's own MAIN name and ".txt", for example
            // Intp8jeu.txt for "p8jeu".
            const std::string name = std::string(1, Side(paladin)) + (width == 640 ? "6" : "8");
            std::vector<std::pair<std::string, std::vector<std::string>>> files = {
                {"Int" + name + "jeu.txt", DemoHudBarTemplate(paladin, width)},
                {"Int" + name + "je2.txt", DemoHudPagesTemplate(paladin, width)}};
            for (int32_t page = 0; page < 3; ++page)
                files.push_back({"Int" + DemoHudPageTemplateName(paladin, width, page) + ".txt",
                                 DemoHudPageTemplate(paladin, width, page)});
            for (const auto &[file, lines] : files)
                if (!WriteTemplate((base / file).string(), lines, TemplateEncoding::Ansi)) {
                    error = "cannot write " + (base / file).string();
                    return false;
                }
        }
    // The portraits of every character type, below the objects folder of the same data root (the
    // demo's entity configuration names no picture folder of its own).
    fs::path dataRoot = base;
    // A path ending in a separator has no file name, and its parent is the same folder without the
    // separator. Removing that first makes "Data/Interface/" and "Data/Interface" both lead to
    // "Data" in the step that follows.
    while (!dataRoot.empty() && !dataRoot.has_filename())
        dataRoot = dataRoot.parent_path();
    dataRoot = dataRoot.parent_path();
    std::vector<std::string> types = {"Hero\\hero",   "Crate\\crate",     kDemoCompanionType,
                                      kDemoGuideType, kDemoDoorType,      kDemoCastDoorType,
                                      kDemoCastType,  kDemoCastObjectType, kDemoCastStaffType};
    // A type listed twice does no harm: the same name gives the same colour, so the file is
    // rewritten with the same bytes.
    for (const std::string &type : DemoLookTypes())
        types.push_back(type);
    for (const char *resolution : {"640X480", "800X600"}) {
        const int32_t size = Scale(96, std::string(resolution) == "640X480" ? 640 : 800);
        for (const std::string &type : types) {
            const fs::path file = dataRoot / "Objets" / resolution / EnginePath(type);
            // The colour is taken from the type as spelled with its backslash, not from the
            // converted path, so it is the same on every platform.
            const Rgb colour = NameColour(type);
            // The suffix is added to the string, not as a path part, so "Hero\hero" ends in
            // Hero/herobu.spr and Hero/heroco.spr.
            if (!WriteFileBytes(file.string() + "bu.spr", Portrait(size, colour, false), error) ||
                !WriteFileBytes(file.string() + "co.spr", Portrait(size, colour, true), error))
                return false;
        }
    }
    // The pick-up of an item: a short rising chirp.
    std::vector<int16_t> chirp(2400);
    for (size_t i = 0; i < chirp.size(); ++i) {
        // Time at 22050 samples a second, which has to agree with the rate of the default
        // WavFormat used below. The 2400 samples last about 0.11 seconds.
        const double t = double(i) / 22050.0;
        // The frequency term itself grows with t, so the pitch heard climbs twice as fast as the
        // 900 suggests: from 700 Hz to about 2480 Hz at the end. The decay brings the level down
        // to about 7 percent by the last sample, which avoids a loud click, and the peak of 9000
        // stays well inside 16 bits.
        chirp[i] = static_cast<int16_t>(9000.0 * std::sin(2 * 3.14159265 * (700 + 900 * t / 0.11) * t) *
                                        std::exp(-double(i) / 900.0));
    }
    if (!WriteWav16((base / "Sounds" / "SItem.wav").string(), WavFormat{}, chirp)) {
        error = "cannot write " + (base / "Sounds" / "SItem.wav").string();
        return false;
    }
    return true;
}

} // namespace tools
