/*
 * Draws the demo's interface art in code and writes it to disk with the templates, title picture
 * and click sound that go with it. Small per-pixel functions give a colour or the transparent key
 * for a position; DrawnSpriteSet and DemoPatternSprBytes gather those pixels into frames, and
 * SprBytes turns the frames into file bytes. The template functions return plain text lines that
 * refer to the sprites, pages and sounds by name, so a name changed on one side must be changed on
 * the other. WriteDemoInterface drives the whole run: it makes the folders before the files that
 * go in them and stops at the first failure, leaving the reason in `error`.
 */
#include "tools/demo_interface.h"

#include "tools/demo_ui_menu.h"

#include "tools/demo_title.h"
#include "tools/demo_ui_front_end.h"
#include "tools/demo_ui_hud.h"
#include "tools/demo_ui_journal.h"
#include "tools/raw_writer.h"
#include "tools/spr_writer.h"
#include "tools/ui_template_writer.h"
#include "tools/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

// Each folder receives the same sprite bytes; the art is not scaled to the resolution.
const char *const kDemoInterfaceResolutions[3] = {"640X480", "800X600", "1024X768"};

namespace {

// Side of a frame tile in pixels; the mirrored coordinates below, kTile - 1 - x, rely on x and y
// staying within 0 to 15.
constexpr int32_t kTile = 16;

// How far the pixel lies inside the frame's outer edge, for tile k; large for the centre.
int32_t Depth(int32_t k, int32_t x, int32_t y) {
    // Distances count from 0 on the edge pixel itself: at x = 3, left is 3 and right is 16 - 1 - 3
    // = 12.
    const int32_t left = x, top = y, right = kTile - 1 - x, bottom = kTile - 1 - y;
    switch (k) {
    // A corner tile takes the nearer of its two outer edges, so the border bands of both sides
    // meet at a right angle: in tile 1 the pixel (5, 1) has depth 1.
    case 1:
        return std::min(left, top);
    case 2:
        return std::min(right, top);
    case 3:
        return std::min(right, bottom);
    case 4:
        return std::min(left, bottom);
    // An edge tile measures from one side only, so its bands run straight through and join those
    // of the neighbouring tiles.
    case 5:
        return left;
    case 6:
        return top;
    case 7:
        return right;
    case 8:
        return bottom;
    default:
        // Beyond the deepest border band, which is 3, so the whole tile gets the panel colour. Any
        // k outside 1 to 8 ends here too.
        return 100;
    }
}

// The outer corner pixels of the corner tiles are left out, which rounds the frame.
bool CutCorner(int32_t k, int32_t x, int32_t y) {
    // Mirrors the position so that the tile's outer corner becomes (0, 0), and one test serves the
    // four corner tiles.
    const int32_t cx = (k == 2 || k == 3) ? kTile - 1 - x : x;
    const int32_t cy = (k == 3 || k == 4) ? kTile - 1 - y : y;
    // Cuts six pixels in a staircase of 3, 2 and 1. In tile 3 the pixel (15, 14) mirrors to (0,
    // 1), sum 1, and is cut.
    return k >= 1 && k <= 4 && cx + cy < 3;
}



// An arrow whose tip is the top-left pixel (the pointer's place), in the given colour.
uint16_t Arrow(int32_t x, int32_t y, uint16_t colour) {
    // The shape lies between the left column, the diagonal x = y and a steeper slope back. Halving
    // y as an integer makes that slope step every two rows: rows 8 and 9 are the widest, reaching
    // x = 8, and row 15 reaches x = 5.
    if (y >= 16 || x > y || x + y / 2 > 12)
        return kRectSprKey;
    // The outline is one pixel wide on the left, the diagonal and the bottom, but two on the
    // right-hand slope, where sums of 11 and 12 both count.
    const bool edge = x == 0 || x == y || x + y / 2 >= 11 || y == 15;
    return edge ? Rgb555(16, 16, 16) : colour;
}

// A round badge with a mark, for the message icons and some pointer shapes.
uint16_t Badge(int32_t x, int32_t y, int32_t size, uint16_t colour, bool mark) {
    // The centre falls between pixels for an even size, which keeps the disc symmetrical: size 32
    // gives c = 15.5 and r = 15.5.
    const double c = (size - 1) / 2.0, r = size / 2.0 - 0.5;
    const double d = std::hypot(x - c, y - c);
    if (d > r)
        return kRectSprKey;
    // The outer 1.5 pixels of the disc form a dark rim, tested before the mark so that the mark
    // cannot break it.
    if (d > r - 1.5)
        return Rgb555(24, 24, 24);
    // The mark is an exclamation mark in proportion to the size. At 32 the stroke covers rows 7 to
    // 19 and the dot rows 21 to 27, both on columns 12 to 19, with row 20 as the gap.
    const bool stroke = y > size * 0.2 && y < size * 0.62;
    const bool dot = std::abs(y - size * 0.75) < size / 12.0 + 0.5;
    if (mark && std::abs(x - c) < size / 10.0 + 0.5 && (stroke || dot))
        return Rgb555(250, 250, 240);
    return colour;
}

// A sprite's file name without its extension, and its finished file contents. The name is a bare
// pointer, so it must refer to text that outlives the list, as the string literals used here do.
struct DemoSprite {
    const char *name;
    std::string bytes;
};

// Each sprite is encoded as soon as it is listed, so the drawing functions and the local tables
// they use are no longer needed once this returns.
std::vector<DemoSprite> DemoControlSprites() {
    std::vector<DemoSprite> out;
    // Pointer shapes, drawn from their top-left corner; some animate.
    out.push_back({"pointoff", DrawnSpriteSet(1, 12, 16, [](int32_t, int32_t x, int32_t y) {
                       return Arrow(x, y, Rgb555(240, 236, 220));
                   })});
    out.push_back({"pointon", DrawnSpriteSet(2, 12, 16, [](int32_t f, int32_t x, int32_t y) {
                       // Both frames have the same outline; only the fill brightens, so the
                       // pointer glows without moving.
                       return Arrow(x, y, f ? Rgb555(255, 224, 120) : Rgb555(232, 184, 72));
                   })});
    out.push_back({"sablier", DrawnSpriteSet(4, 12, 16, [](int32_t f, int32_t x, int32_t y) -> uint16_t {
                       if (y == 0 || y == 15)
                           return Rgb555(120, 80, 40);
                       // Rows away from the waist: 0 at rows 7 and 8, growing to 6 at rows 1 and
                       // 14.
                       const int32_t half = y < 8 ? 7 - y : y - 8;
                       // Doubled coordinates avoid the half-pixel centre at 5.5. At the waist the
                       // limit is 3, which leaves columns 4 to 7 open.
                       if (std::abs(2 * x - 11) > 2 * half + 3)
                           return kRectSprKey;
                       // Sand moves down one row per frame: frame 0 fills rows 3 to 7 above and
                       // row 14 below, frame 3 only rows 6 and 7 above but rows 11 to 14 below.
                       const bool sand = y < 8 ? y > 2 + f : y > 13 - f;
                       return sand ? Rgb555(232, 200, 120) : Rgb555(200, 220, 240);
                   })});
    out.push_back({"objet", DrawnSpriteSet(1, 16, 16, [](int32_t, int32_t x, int32_t y) -> uint16_t {
                       // The white square comes first because the badge is transparent in its
                       // corners, and the pointing pixel at the top left would not show.
                       return x < 4 && y < 4 ? Rgb555(250, 250, 250) : Badge(x, y, 16, Rgb555(96, 160, 96), false);
                   })});
    out.push_back({"dialogue", DrawnSpriteSet(2, 16, 14, [](int32_t f, int32_t x, int32_t y) -> uint16_t {
                       // Below the bubble a tail narrows at the left, 4, 3, then 2 pixels wide
                       // over rows 11 to 13.
                       if (y > 10)
                           return x < 5 - (y - 10) ? Rgb555(240, 240, 240) : kRectSprKey;
                       // The third dot shows only in frame 1, which animates the bubble.
                       if (y == 5 && (x == 4 || x == 8 || x == 12) && (f || x != 12))
                           return Rgb555(40, 40, 40);
                       return Rgb555(240, 240, 240);
                   })});
    out.push_back({"suite", DrawnSpriteSet(3, 16, 12, [](int32_t f, int32_t x, int32_t y) -> uint16_t {
                       const int32_t shift = f * 2;
                       // The wedge starts as one pixel at the left and widens to the right, moving
                       // two pixels per frame; in frame 2 it ends exactly at column 15. The test x
                       // >= shift is needed because integer division rounds toward zero: at x -
                       // shift = -1 the half-width would be 0 and row 6 would gain a stray pixel.
                       return std::abs(y - 6) <= (x - shift) / 2 && x - shift < 12 && x >= shift
                                  ? Rgb555(232, 184, 72)
                                  : kRectSprKey;
                   })});
    out.push_back({"epee", DrawnSpriteSet(1, 16, 16, [](int32_t, int32_t x, int32_t y) -> uint16_t {
                       // The blade is tested before the guard, so it stays unbroken where the two
                       // cross around (10, 10).
                       if (std::abs(x - y) <= 1 && x < 12)
                           return Rgb555(210, 210, 224);
                       if (x + y >= 20 && x + y <= 22 && x > 7 && y > 7)
                           return Rgb555(120, 80, 40);
                       return kRectSprKey;
                   })});
    out.push_back({"cheval", DrawnSpriteSet(2, 16, 16, [](int32_t f, int32_t x, int32_t y) -> uint16_t {
                       const bool body = y >= 6 && y <= 10 && x >= 3 && x <= 12;
                       const bool head = x >= 10 && x <= 14 && y >= 2 && y <= 6;
                       // The legs stand at columns 4 and 11 in frame 0 and draw in to 5 and 10 in
                       // frame 1, which reads as a step.
                       const bool legs = y > 10 && y <= 14 && (x == 4 + f || x == 11 - f);
                       return body || head || legs ? Rgb555(150, 100, 50) : kRectSprKey;
                   })});
    // The message kinds.
    const struct {
        const char *name;
        uint16_t colour;
    } icons[] = {{"informat", Rgb555(56, 104, 200)},
                 {"question", Rgb555(64, 144, 72)},
                 {"error", Rgb555(192, 40, 40)},
                 {"warning", Rgb555(216, 160, 32)}};
    for (const auto &icon : icons) {
        // Copied to a local because a lambda can capture a variable by name but not a member of
        // one.
        const uint16_t colour = icon.colour;
        out.push_back({icon.name, DrawnSpriteSet(1, 32, 32, [colour](int32_t, int32_t x, int32_t y) {
                           return Badge(x, y, 32, colour, true);
                       })});
    }
    // Button pictures: normal, pressed (sunk), disabled (grey).
    const struct {
        const char *name;
        // `light` goes on the top and left borders and `dark` on the bottom and right, so swapping
        // the two, as "boutp" does, makes the button look pushed in.
        uint16_t face, light, dark;
    } buttons[] = {{"boutn", Rgb555(72, 56, 120), Rgb555(200, 168, 96), Rgb555(24, 20, 16)},
                   {"boutp", Rgb555(48, 36, 88), Rgb555(24, 20, 16), Rgb555(200, 168, 96)},
                   {"boutd", Rgb555(72, 72, 72), Rgb555(128, 128, 128), Rgb555(40, 40, 40)}};
    for (const auto &b : buttons) {
        const auto button = b;
        out.push_back({button.name, DrawnSpriteSet(1, 80, 24, [button](int32_t, int32_t x, int32_t y) -> uint16_t {
                           if ((x == 0 || x == 79) && (y == 0 || y == 23))
                               return kRectSprKey;
                           // Top and left win where the borders overlap: the pixel (1, 22) is also
                           // in the bottom border but comes out light.
                           if (x <= 1 || y <= 1)
                               return button.light;
                           if (x >= 78 || y >= 22)
                               return button.dark;
                           return button.face;
                       })});
    }
    // Slider tracks and cursors, horizontal and vertical, and the step arrows (normal, pressed)
    // that scroll bars put above and below their tracks.
    const uint16_t groove = Rgb555(24, 20, 16), rim = Rgb555(200, 168, 96), knob = Rgb555(232, 184, 72);
    out.push_back({"sldpisteh", DrawnSpriteSet(1, 160, 12, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                       // Only the four middle rows are drawn, two of rim around two of groove; the
                       // rest stays transparent around the thin track.
                       if (y < 4 || y > 7)
                           return kRectSprKey;
                       return y == 4 || y == 7 || x == 0 || x == 159 ? rim : groove;
                   })});
    out.push_back({"sldpistev", DrawnSpriteSet(1, 12, 160, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                       if (x < 4 || x > 7)
                           return kRectSprKey;
                       return x == 4 || x == 7 || y == 0 || y == 159 ? rim : groove;
                   })});
    // The cursor is 16 pixels across the track's 12, so it stands out on both sides.
    out.push_back({"sldcurseurh", DrawnSpriteSet(1, 10, 16, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                       return x == 0 || y == 0 || x == 9 || y == 15 ? groove : knob;
                   })});
    out.push_back({"sldcurseurv", DrawnSpriteSet(1, 16, 10, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                       return x == 0 || y == 0 || x == 15 || y == 9 ? groove : knob;
                   })});
    const struct {
        const char *name;
        bool up;
        uint16_t colour;
    } arrows[] = {{"flechehaut", true, rim}, {"flechehautp", true, knob},
                  {"flechebas", false, rim},  {"flechebasp", false, knob}};
    for (const auto &a : arrows) {
        const auto arrow = a;
        out.push_back({arrow.name, DrawnSpriteSet(1, 16, 12, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
                           // A triangle pointing up or down, 2 pixels in from each side.
                           const int32_t row = arrow.up ? y - 2 : 9 - y;
                           // `row` counts from the tip, at y = 2 for an up arrow and y = 9 for a
                           // down one; the two rows above and below the triangle stay transparent.
                           if (row < 0 || row > 7)
                               return kRectSprKey;
                           // Each row gains a pixel on both sides: row 0 covers columns 7 and 8,
                           // row 7 the full width of 16.
                           return x >= 7 - row && x <= 8 + row ? arrow.colour : kRectSprKey;
                       })});
    }
    // List box: a sunken panel behind the rows and the art of one row's cell, dark so that the
    // selection colour of the captions reads on it.
    out.push_back({"lbfond", DrawnSpriteSet(1, 260, 200, [](int32_t, int32_t x, int32_t y) -> uint16_t {
                       if (x == 0 || y == 0)
                           return Rgb555(24, 20, 16);
                       if (x == 259 || y == 199)
                           return Rgb555(200, 168, 96);
                       return Rgb555(28, 32, 56);
                   })});
    out.push_back({"lbligne", DrawnSpriteSet(1, 116, 22, [](int32_t, int32_t x, int32_t y) -> uint16_t {
                       if (y == 21)
                           return Rgb555(64, 56, 40);
                       // Two close shades alternate like a chequerboard, giving the row a fine
                       // texture.
                       return (x + y) % 2 ? Rgb555(40, 44, 72) : Rgb555(36, 40, 68);
                   })});
    // Two-state switches: normal, pressed and disabled of state 1 (off, a dark lamp) and of state
    // 2 (on, a lit lamp). Disabled, the face is muted; a disabled switch that is on (the chosen
    // display size, which clicking would not change) keeps its lamp lit, so that it reads as
    // chosen rather than unavailable.
    const struct {
        const char *name;
        uint16_t face, lamp;
        bool sunk;
    } switches[] = {{"comn1", Rgb555(72, 56, 120), Rgb555(60, 40, 30), false},
                    {"comp1", Rgb555(48, 36, 88), Rgb555(60, 40, 30), true},
                    {"comd1", Rgb555(72, 72, 72), Rgb555(50, 50, 50), false},
                    {"comn2", Rgb555(72, 56, 120), Rgb555(255, 200, 64), false},
                    {"comp2", Rgb555(48, 36, 88), Rgb555(230, 170, 40), true},
                    {"comd2", Rgb555(64, 60, 80), Rgb555(230, 180, 56), false}};
    for (const auto &sw : switches) {
        const auto one = sw;
        out.push_back({one.name, DrawnSpriteSet(1, 60, 20, [one](int32_t, int32_t x, int32_t y) -> uint16_t {
                           const uint16_t light = Rgb555(200, 168, 96), dark = Rgb555(24, 20, 16);
                           if (x <= 1 || y <= 1)
                               return one.sunk ? dark : light;
                           if (x >= 58 || y >= 18)
                               return one.sunk ? light : dark;
                           // The lamp is a disc near the left end, on columns 8 to 16 and rows 5
                           // to 14; the half in 9.5 centres it on the 20 rows.
                           if (std::hypot(x - 12.0, y - 9.5) < 5.0)
                               return one.lamp;
                           return one.face;
                       })});
    }
    // Tabs: a raised top-rounded tab (state 2, the open page) and a lower, darker one (state 1).
    const struct {
        const char *name;
        uint16_t face;
        // Number of transparent rows above the tab: 5 makes the state 1 tabs sit lower than the
        // state 2 ones in sprites of equal size.
        int32_t top;
    } tabs[] = {{"tabn1", Rgb555(40, 48, 80), 5},  {"tabp1", Rgb555(32, 36, 64), 5},
                {"tabd1", Rgb555(64, 64, 64), 5},  {"tabn2", Rgb555(72, 56, 120), 0},
                {"tabp2", Rgb555(56, 44, 100), 0}, {"tabd2", Rgb555(90, 90, 90), 0}};
    for (const auto &t : tabs) {
        const auto tab = t;
        out.push_back({tab.name, DrawnSpriteSet(1, 80, 24, [tab](int32_t, int32_t x, int32_t y) -> uint16_t {
                           if (y < tab.top)
                               return kRectSprKey;
                           // Rows are counted from the tab's own top, so low and raised tabs share
                           // the same corner shape.
                           const int32_t yy = y - tab.top;
                           // Rounds the top corners by cutting 3, 2 and 1 pixels from the first
                           // three rows on either side.
                           if ((x < 3 - yy) || (79 - x < 3 - yy))
                               return kRectSprKey;
                           // The rim follows the top, the sides and the cut corners but not the
                           // bottom row.
                           if (yy == 0 || x == 0 || x == 79 || (yy < 3 && (x < 3 || x > 76)))
                               return Rgb555(200, 168, 96);
                           return tab.face;
                       })});
    }
    // The face has the colour of "tabn2", so the open page's tab and the page look like one
    // surface; the size matches the tab "pages" in DemoControlsTemplate.
    out.push_back({"tabfond", DrawnSpriteSet(1, 270, 200, [](int32_t, int32_t x, int32_t y) -> uint16_t {
                       if (x == 0 || y == 0 || x == 269 || y == 199)
                           return Rgb555(200, 168, 96);
                       return Rgb555(72, 56, 120);
                   })});
    return out;
}

bool WriteBytes(const std::filesystem::path &file, const std::string &bytes, std::string &error) {
    // Binary mode keeps the bytes as they are; text mode on Windows would expand each newline byte
    // and corrupt the sprite.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open skips the write and stays failed, so this one test reports both
    // cases.
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace

// Calls `pixel` once per pixel, row by row from the top, with x and y starting at 0. Width and
// height are stored in 16 bits and so must fit them, or a frame's stated size would no longer
// match its pixel count.
std::string DrawnSpriteSet(int32_t frames, int32_t width, int32_t height,
                           const std::function<uint16_t(int32_t, int32_t, int32_t)> &pixel) {
    SprSet set;
    set.key = kRectSprKey;
    for (int32_t f = 0; f < frames; ++f) {
        // A fresh frame each time, so its pixels start out empty.
        SprFrame frame;
        frame.width = static_cast<uint16_t>(width);
        frame.height = static_cast<uint16_t>(height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                frame.pixels.push_back(pixel(f, x, y));
        set.frames.push_back(frame);
    }
    return SprBytes(set);
}

// The "pat", "bout" and "question" names are sprites that WriteDemoInterface puts in every
// resolution folder, and "click" is the sound it writes to Sounds.
std::vector<std::string> DemoMessageBoxTemplate() {
    // The text fields shared by the message and both buttons, kept in one place so that the three
    // stay alike.
    const std::string caption = " 0 0 0 0 0 0 1 1 0";
    return {"MAIN c8msb 0 0 200 100 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
            "STATIQUE icon 1 0 0 32 32 BITMAPS question",
            "STATIQUE text 2 0 0 360 20 TEXTE 0 255 240 200 arial 14" + caption + " 0 1 0",
            "BOUTON first 3 0 0 0 0 BITMAPS boutn boutp boutd TEXTE 503 255 240 200 arial 14" + caption +
                " SOUND click 80 COLORAPP 255 224 120",
            "BOUTON second 4 0 0 0 0 BITMAPS boutn boutp boutd TEXTE 504 255 240 200 arial 14" + caption +
                " SOUND click 80 COLORAPP 255 224 120",
            "END"};
}

// The lines are tied together by name: the bar "barre" lists the switches "o1" to "o3", the tab
// "pages" refers to "barre", and its pages are those that DemoControlsPage(1) and (2) name in
// their MAIN lines.
std::vector<std::string> DemoControlsTemplate() {
    // Pictures of the two switch states, each in the order normal, pressed, disabled: low tabs for
    // state 1, raised ones for state 2.
    const std::vector<std::string> low = {"tabn1", "tabp1", "tabd1"}, raised = {"tabn2", "tabp2", "tabd2"};
    return {"MAIN ctl8 100 60 600 480 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
            BitmapLine({"titre", 10, 20, 20, kDemoRawWidth, kDemoRawHeight}, "titre"),
            CommutateurLine({"son", 20, 240, 40, 60, 20}, {"comn1", "comp1", "comd1"}, {"comn2", "comp2", "comd2"},
                            "SOUND click 80 SOUND2 click 80"),
            CommutateurLine({"o1", 31, 0, 0, 80, 24}, low, raised),
            CommutateurLine({"o2", 32, 0, 0, 80, 24}, low, raised),
            CommutateurLine({"o3", 33, 0, 0, 80, 24}, low, raised),
            GroupeCommutateursLine({"barre", 30, 0, 0, 270, 24}, 2, {"o1", "o2", "o3"}),
            TabLine({"pages", 40, 20, 220, 270, 200}, "barre", {"ctl8p1", "ctl8p2"}, true, "BITMAPS tabfond"),
            ListBoxLine({"liste", 50, 310, 220, 260, 200}, 10, 10, 240, 24, {0, 120},
                        "BITMAPS lbfond SELECTION 255 224 120"),
            "END"};
}

// Page 1 yields "ctl8p1" with control 101 and the "informat" icon; any other number gets
// "question", so the two pages can be told apart. The page size equals that of the tab "pages".
std::vector<std::string> DemoControlsPage(int32_t page) {
    return {"MAIN ctl8p" + std::to_string(page) + " 0 0 270 200",
            std::string("STATIQUE icone ") + std::to_string(100 + page) + " 20 30 32 32 BITMAPS " +
                (page == 1 ? "informat" : "question"),
            "END"};
}

std::string DemoPatternSprBytes(int32_t k) {
    SprSet set;
    set.key = kRectSprKey;
    SprFrame frame;
    frame.width = kTile;
    frame.height = kTile;
    for (int32_t y = 0; y < kTile; ++y) {
        for (int32_t x = 0; x < kTile; ++x) {
            uint16_t pixel;
            // Depth picks the band: 0 the dark outline, 1 and 2 the gold rim, 3 its shadow, 4 and
            // more the panel. The panel's blue runs from 80 down to 73 over eight rows and starts
            // again at row 8, so stacked tiles repeat evenly.
            const int32_t d = Depth(k, x, y);
            // Tested before the bands, because a cut pixel also has a small depth and would
            // otherwise be drawn as border.
            if (CutCorner(k, x, y))
                pixel = kRectSprKey;
            else if (d == 0)
                pixel = Rgb555(24, 20, 16);
            else if (d <= 2)
                pixel = Rgb555(200, 168, 96);
            else if (d == 3)
                pixel = Rgb555(64, 48, 24);
            else // the panel, a little lighter towards its top rows
                pixel = Rgb555(40, 48, 80 - (y & 7));
            frame.pixels.push_back(pixel);
        }
    }
    set.frames.push_back(frame);
    return SprBytes(set);
}

// Returns false at the first failure; files written before it stay in place.
bool WriteDemoInterface(const std::string &interfaceFolder, std::string &error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = interfaceFolder;
    // Creates the interface folder as well when it is missing. An existing folder is not an error,
    // which is why `ec` is tested and not the return value.
    fs::create_directories(base / "Sounds", ec);
    if (ec) {
        error = "cannot create " + (base / "Sounds").string() + ": " + ec.message();
        return false;
    }
    // Drawn once before the loop, since the same bytes go into each resolution folder.
    const std::vector<DemoSprite> controlSprites = DemoControlSprites();
    for (const char *resolution : kDemoInterfaceResolutions) {
        fs::create_directories(base / resolution, ec);
        if (ec) {
            error = "cannot create " + (base / resolution).string() + ": " + ec.message();
            return false;
        }
        for (const DemoSprite &sprite : controlSprites)
            if (!WriteBytes(base / resolution / (std::string(sprite.name) + ".spr"), sprite.bytes, error))
                return false;
        // k runs over the nine tiles that the templates list after PATTERNS as "pat1" to "pat9".
        for (int32_t k = 1; k <= 9; ++k) {
            const fs::path file = base / resolution / ("pat" + std::to_string(k) + ".spr");
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            const std::string bytes = DemoPatternSprBytes(k);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                error = "cannot write " + file.string();
                return false;
            }
        }
    }
    // A template's file name is "Int" followed by the name in its MAIN line, here "c8msb"; the
    // screens below follow the same pattern.
    if (!WriteTemplate((base / "Intc8msb.txt").string(), DemoMessageBoxTemplate(), TemplateEncoding::Ansi)) {
        error = "cannot write " + (base / "Intc8msb.txt").string();
        return false;
    }
    if (!WriteDemoMenuInterface(interfaceFolder, error) || !WriteDemoJournalInterface(interfaceFolder, error))
        return false;
    const std::vector<std::pair<std::string, std::vector<std::string>>> screens = {
        {"Intctl8.txt", DemoControlsTemplate()}, {"Intctl8p1.txt", DemoControlsPage(1)},
        {"Intctl8p2.txt", DemoControlsPage(2)}};
    for (const auto &[name, lines] : screens)
        if (!WriteTemplate((base / name).string(), lines, TemplateEncoding::Ansi)) {
            error = "cannot write " + (base / name).string();
            return false;
        }
    if (!WriteDemoFrontEnd(interfaceFolder, error))
        return false;
    // The title as a ".raw" picture of the bitmap control, a save-thumbnail's size, in the data
    // root (a template's picture name cannot hold a folder).
    fs::path dataRoot = base;
    // A trailing separator leaves a path without a file name, and its parent is only the same
    // folder without the separator. For "data/Interface/" this loop gives "data/Interface" and the
    // step after it "data"; without the loop the title would land inside the interface folder.
    while (!dataRoot.empty() && !dataRoot.has_filename())
        dataRoot = dataRoot.parent_path();
    dataRoot = dataRoot.parent_path();
    const fs::path raw = dataRoot / "titre.raw";
    // The same two constants size the "titre" control in DemoControlsTemplate, so picture and
    // control agree.
    if (!WriteRaw(raw.string(), kDemoRawWidth, kDemoRawHeight, DemoTitlePicture(kDemoRawWidth, kDemoRawHeight))) {
        error = "cannot write " + raw.string();
        return false;
    }
    // A short click: a few milliseconds of a decaying square wave.
    std::vector<int16_t> click(660);
    // The sign flips every 11 samples, giving a period of 22, while the level falls from 12000 to
    // about 148 at the last sample, well within 16 bits. Converting i to double before negating
    // matters: negating the unsigned index would wrap round to a huge value.
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = static_cast<int16_t>(((i / 11) % 2 ? 1 : -1) * 12000.0 * std::exp(-double(i) / 150.0));
    // The file name must stay "click", the name the templates give after SOUND.
    if (!WriteWav16((base / "Sounds" / "click.wav").string(), WavFormat{}, click)) {
        error = "cannot write " + (base / "Sounds" / "click.wav").string();
        return false;
    }
    return WriteDemoHud(interfaceFolder, error);
}

} // namespace tools
