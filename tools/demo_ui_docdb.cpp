/*
 * Draws and writes the files of an encyclopaedia screen: one text template per width, sprites for
 * each resolution folder and one synthesized sound. Pixel functions choose a colour from the
 * coordinates, and DrawnSpriteSet turns them into sprite bytes. DemoEncyclopaediaTemplate only
 * builds text and refers to pictures by name, so the names and suffixes it prints must match the
 * files that WriteDemoDocDbInterface creates. That function writes templates, then pictures, then
 * the sound, and stops at the first failure, leaving earlier files in place.
 */
#include "tools/demo_ui_docdb.h"
#include "tools/file_out.h"

#include "tools/demo_interface.h"
#include "tools/ui_template_writer.h"
#include "tools/wav_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kTile = 16;

// Places are given for 800 x 600 and scaled for 640 x 480, as the demo's cards are.
int Scaled(int value, int width) {
    // Multiplies before dividing and drops the fraction: 500 at width 640 gives 400, and 12 gives
    // 9 (from 9.6). Dividing first would make 640 / 800 zero.
    return value * width / 800;
}

std::string N(int value) {
    return std::to_string(value);
}

uint16_t Ink() {
    return Rgb555(40, 28, 16);
}
uint16_t Gold() {
    return Rgb555(200, 168, 96);
}

// Tile k of the page's frame: corners 1-4 (top-left, top-right, bottom-right, bottom-left), edges
// 5-8 (left, top, right, bottom), 9 the parchment.
std::string PageTile(int32_t k) {
    return DrawnSpriteSet(1, kTile, kTile, [k](int32_t, int32_t x, int32_t y) -> uint16_t {
        // d counts pixels from the tile's outer side, 0 on the side itself. A corner takes the
        // smaller of its two distances, so its bands turn and join those of the neighbouring edge
        // tiles.
        const int32_t left = x, top = y, right = kTile - 1 - x, bottom = kTile - 1 - y;
        // Tile 9 matches no case and keeps 99, which lies beyond the frame's bands, so it is
        // parchment throughout.
        int32_t d = 99;
        switch (k) {
        case 1:
            d = std::min(left, top);
            break;
        case 2:
            d = std::min(right, top);
            break;
        case 3:
            d = std::min(right, bottom);
            break;
        case 4:
            d = std::min(left, bottom);
            break;
        case 5:
            d = left;
            break;
        case 6:
            d = top;
            break;
        case 7:
            d = right;
            break;
        case 8:
            d = bottom;
            break;
        default:
            break;
        }
        // From the outside in: ink at 0, gold at 1 and 2, brown at 3, then parchment. Tile 1 at x
        // 5, y 2 has d = min(5, 2) = 2 and is gold.
        if (d == 0)
            return Ink();
        if (d <= 2)
            return Gold();
        if (d == 3)
            return Rgb555(110, 72, 36);
        // Parchment with a faint grain.
        return (x * 7 + y * 13) % 11 == 0 ? Rgb555(222, 208, 170) : Rgb555(234, 222, 188);
    });
}

// The glyph of a navigation button: true where the ink goes, in a w x h box.
using Glyph = std::function<bool(int, int, int, int)>;

// Pointing right or left: the tip where cx is smallest.
bool Arrow(int x, int y, int w, int h, bool right) {
    const int cx = right ? w - 1 - x : x;
    // Twice the distance from the middle row, so that an even height, whose middle falls between
    // two rows, stays symmetric in integers.
    const int cy = std::abs(2 * y - (h - 1));
    // The height grows from the tip until h / 2 caps it, which leaves a straight shaft. In a 48 x
    // 36 box cx 13 allows cy up to 1, rows 17 and 18; from cx 24 to 36 the cap of 18 gives rows 9
    // to 26.
    return cx >= w / 4 && cx <= w * 3 / 4 && cy <= (cx - w / 4) * 2 * h / w && cy <= h / 2;
}

bool DoubleArrow(int x, int y, int w, int h, bool right) {
    const int half = w / 2;
    const int cx = right ? w - 1 - x : x;
    const int cy = std::abs(2 * y - (h - 1));
    // The remainder restarts at the middle of the box, which makes the second wedge. With w = 48
    // the first one is cut off at cx 6, already ten rows high, and the second begins from a point
    // at cx 24.
    const int local = cx % half;
    return cx >= w / 8 && cx < w * 7 / 8 && cy <= local * 2 * h / half / 2 && cy <= h / 2;
}

// Each row below the tip is two pixels wider. In a 48 x 36 box row 10 has x 23 and 24, and the
// last row, 27, spans x 6 to 41.
bool UpArrow(int x, int y, int w, int h) {
    const int cy = y - h / 4;
    const int cx = std::abs(2 * x - (w - 1));
    return cy >= 0 && y <= h * 3 / 4 && cx <= cy * 2;
}

bool Cross(int x, int y, int w, int h) {
    // u is zero on the falling diagonal and v on the rising one; cross-multiplying avoids a
    // division. The limit of 2 * h lets a stroke reach two pixels to either side: with 48 x 36,
    // row 18 has x 22 to 26 for u.
    const int u = x * h - y * w, v = x * h - (h - 1 - y) * w;
    const bool inside = x >= w / 4 && x <= w * 3 / 4 && y >= h / 4 && y <= h * 3 / 4;
    return inside && (std::abs(u) <= 2 * h || std::abs(v) <= 2 * h);
}

// An open book: two pages with lines.
bool Book(int x, int y, int w, int h) {
    if (y < h / 4 || y > h * 3 / 4 || x < w / 6 || x > w * 5 / 6)
        return false;
    if (x == w / 2 || y == h / 4 || y == h * 3 / 4 || x == w / 6 || x == w * 5 / 6)
        return true;
    // Text lines are four rows apart, at rows 11, 15, 19 and 23 when h is 36, and leave two blank
    // pixels on both sides of the spine.
    return (y - h / 4) % 4 == 2 && std::abs(x - w / 2) > 2;
}

// A three-state button: normal, pressed (sunk, lighter glyph) and disabled (grey).
std::string NavButton(int w, int h, int state, const Glyph &glyph) {
    return DrawnSpriteSet(1, w, h, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        if ((x == 0 || x == w - 1) && (y == 0 || y == h - 1))
            return kRectSprKey;
        const bool disabled = state == 2, pressed = state == 1;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
            return disabled ? Rgb555(96, 96, 96) : Ink();
        const bool lit = x == 1 || y == 1;
        const bool shade = x == w - 2 || y == h - 2;
        // lit != pressed swaps the bevel's colours, so a pressed button looks sunk. Where the two
        // bevels meet, lit is tested first and wins.
        if (lit || shade)
            return disabled ? Rgb555(150, 150, 150) : (lit != pressed ? Gold() : Rgb555(90, 60, 30));
        // Looking up the glyph one pixel back draws it one pixel further right and down while
        // pressed.
        const int gx = pressed ? x - 1 : x, gy = pressed ? y - 1 : y;
        if (glyph(gx, gy, w, h))
            return disabled ? Rgb555(176, 176, 176) : pressed ? Rgb555(255, 232, 160) : Rgb555(250, 236, 200);
        return disabled ? Rgb555(120, 120, 120) : pressed ? Rgb555(96, 40, 28) : Rgb555(128, 52, 36);
    });
}

// The seal in the page's corner: a red wax disc with a raised ring.
std::string Seal(int size) {
    return DrawnSpriteSet(1, size, size, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        const double dx = x - (size - 1) / 2.0, dy = y - (size - 1) / 2.0;
        const double r = std::sqrt(dx * dx + dy * dy), outer = size / 2.0 - 0.5;
        if (r > outer)
            return kRectSprKey;
        // The rim and the inner ring share a colour. For size 40, outer is 19.5, so the ring lies
        // within one pixel of radius 11.7.
        if (r > outer - 2 || std::abs(r - outer * 0.6) < 1.0)
            return Rgb555(120, 20, 24);
        return dx + dy < 0 ? Rgb555(196, 44, 40) : Rgb555(168, 32, 32);
    });
}

// The journal's bullet: a small pointing hand in a gold ring, dark ("maind") or lit ("maing").
std::string Bullet(int size, bool lit) {
    return DrawnSpriteSet(1, size, size, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        const double dx = x - (size - 1) / 2.0, dy = y - (size - 1) / 2.0;
        const double r = std::sqrt(dx * dx + dy * dy), outer = size / 2.0 - 0.5;
        if (r > outer)
            return kRectSprKey;
        if (r > outer - 1.5)
            return Gold();
        // The finger pointing right and the fist.
        const bool finger = y >= size / 2 - 1 && y <= size / 2 && x >= size / 3 && x <= size * 5 / 6;
        // For size 16 the fist covers x 3 to 7 and y 5 to 10, and the finger x 5 to 13 on rows 7
        // and 8; both stay inside the gold ring, which begins beyond radius 6.
        const bool fist = x >= size / 5 && x < size / 2 && y >= size / 3 && y <= size * 2 / 3;
        if (finger || fist)
            return lit ? Rgb555(255, 240, 200) : Rgb555(220, 200, 160);
        return lit ? Rgb555(176, 56, 40) : Rgb555(72, 48, 28);
    });
}


struct ButtonSize {
    int width, height;
};
// A width other than 640 gets the larger size. Template positions and sprites both use this
// function, so spacing and pictures change together.
ButtonSize ButtonSizeFor(int width) {
    return width == 640 ? ButtonSize{40, 30} : ButtonSize{48, 36};
}

struct NavPicture {
    const char *name;
    Glyph glyph;
};

// The lambdas fix the direction argument where there is one, so that differently shaped functions
// fit the single Glyph signature.
std::vector<NavPicture> NavPictures() {
    return {{"bdprec", [](int x, int y, int w, int h) { return Arrow(x, y, w, h, false); }},
            {"bdsuiv", [](int x, int y, int w, int h) { return Arrow(x, y, w, h, true); }},
            {"bdhaut", [](int x, int y, int w, int h) { return UpArrow(x, y, w, h); }},
            {"bdretour", [](int x, int y, int w, int h) { return DoubleArrow(x, y, w, h, false); }},
            {"bdavant", [](int x, int y, int w, int h) { return DoubleArrow(x, y, w, h, true); }},
            {"bdferme", [](int x, int y, int w, int h) { return Cross(x, y, w, h); }},
            {"bdindex", [](int x, int y, int w, int h) { return Book(x, y, w, h); }}};
}

std::string NavButtonLine(const std::string &picture, int id, int x, int y) {
    // The picture name also serves as the widget's name. The suffixes n, p and d must stay in step
    // with the "npd" index used when the sprites are written.
    return "BOUTON " + picture + " " + N(id) + " " + N(x) + " " + N(y) + " 0 0 BITMAPS " + picture + "n " +
           picture + "p " + picture + "d SOUND click 80";
}

} // namespace

std::vector<std::string> DemoEncyclopaediaTemplate(int width) {
    const int height = width * 3 / 4;
    const ButtonSize b = ButtonSizeFor(width);
    const int gap = Scaled(12, width);
    const int row = Scaled(500, width);
    std::vector<std::string> lines = {"MAIN " + std::string(width == 640 ? "c6bdc" : "c8bdc") + " 0 0 " + N(width) +
                                          " " + N(height) + " PATTERNS bdp1 bdp2 bdp3 bdp4 bdp5 bdp6 bdp7 bdp8 bdp9",
                                      // The seal, whose click over the summary may open every card.
                                      "STATIQUE sceau 100111 " + N(Scaled(16, width)) + " " + N(Scaled(12, width)) +
                                          " 0 0 BITMAPS bdsceau"};
    // Left: back and forward; middle: previous page, up, next page; right: index and close.
    const int left = Scaled(60, width);
    lines.push_back(NavButtonLine("bdretour", 100108, left, row));
    lines.push_back(NavButtonLine("bdavant", 100109, left + b.width + gap, row));
    // Centres three buttons and two gaps: at 800 this is (800 - 144 - 24) / 2 = 316, with the next
    // buttons at 376 and 436.
    const int middle = (width - 3 * b.width - 2 * gap) / 2;
    lines.push_back(NavButtonLine("bdprec", 100105, middle, row));
    lines.push_back(NavButtonLine("bdhaut", 100107, middle + b.width + gap, row));
    lines.push_back(NavButtonLine("bdsuiv", 100106, middle + 2 * (b.width + gap), row));
    // Mirrors the left margin: at 800 the close button starts at 692 and ends at 740, 60 from the
    // edge.
    const int right = width - Scaled(60, width) - b.width;
    lines.push_back(NavButtonLine("bdindex", 100104, right - b.width - gap, row));
    lines.push_back(NavButtonLine("bdferme", 100110, right, row));
    lines.push_back("END");
    return lines;
}

bool WriteDemoDocDbInterface(const std::string &interfaceFolder, std::string &error) {
    const fs::path base = interfaceFolder;
    for (int width : {640, 800}) {
        const fs::path file = base / (std::string("Int") + (width == 640 ? "c6bdc" : "c8bdc") + ".txt");
        if (!WriteTemplate(file.string(), DemoEncyclopaediaTemplate(width), TemplateEncoding::Ansi)) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    for (const char *resolution : kDemoInterfaceResolutions) {
        const int width = std::string(resolution) == "640X480" ? 640 : 800;
        const fs::path folder = base / resolution;
        // Tiles are 16 pixels in both resolutions; the buttons, seal and bullets below change size
        // with the width.
        for (int32_t k = 1; k <= 9; ++k)
            if (!WriteFileBytes(folder / ("bdp" + N(k) + ".spr"), PageTile(k), error))
                return false;
        const ButtonSize b = ButtonSizeFor(width);
        for (const NavPicture &picture : NavPictures())
            for (int state = 0; state < 3; ++state)
                if (!WriteFileBytes(folder / (std::string(picture.name) + "npd"[state] + ".spr"),
                         NavButton(b.width, b.height, state, picture.glyph), error))
                    return false;
        if (!WriteFileBytes(folder / "bdsceau.spr", Seal(Scaled(40, width)), error) ||
            !WriteFileBytes(folder / "maind.spr", Bullet(width == 640 ? 14 : 16, false), error) ||
            !WriteFileBytes(folder / "maing.spr", Bullet(width == 640 ? 14 : 16, true), error))
            return false;
    }
    // "photo": a shutter's two clicks with a breath of noise between them.
    std::vector<int16_t> photo(4410);
    // The fixed seed makes the sound identical on every run, and unsigned overflow in the
    // generator wraps by definition.
    uint32_t noise = 12345;
    for (size_t i = 0; i < photo.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // Takes 15 bits, 0 to 32767, and maps them to -1 up to just under 1.
        const double grain = static_cast<double>(static_cast<int32_t>(noise >> 16 & 0x7FFF) - 16384) / 16384.0;
        const double first = std::exp(-static_cast<double>(i) / 120.0);
        // Before sample 2600 the subtraction would wrap, since i is unsigned, so the test must
        // come first.
        const double second = i >= 2600 ? std::exp(-static_cast<double>(i - 2600) / 160.0) : 0.0;
        // The loudest possible value is 14600, at sample 0; the second click peaks near 14164.
        // Both fit 16 bits, and raising the factors must keep that true.
        photo[i] = static_cast<int16_t>(grain * (14000.0 * (first + second) + 600.0 * std::exp(-double(i) / 2000.0)));
    }
    const fs::path sound = base / "Sounds" / "photo.wav";
    if (!WriteWav16(sound.string(), WavFormat{}, photo)) {
        error = "cannot write " + sound.string();
        return false;
    }
    return true;
}

} // namespace tools
