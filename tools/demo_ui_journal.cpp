#include "tools/demo_ui_journal.h"
#include "tools/file_out.h"

#include "tools/demo_interface.h"
#include "tools/spr_writer.h"
#include "tools/ui_template_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace tools {

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
    uint16_t Pack() const { return Rgb555(r, g, b); }
};

constexpr Rgb kParchment{236, 224, 192};
constexpr Rgb kLeather{96, 56, 32};
constexpr Rgb kDarkLeather{40, 24, 12};
constexpr Rgb kGold{200, 168, 96};
constexpr Rgb kInk{60, 40, 20};

// Places are given for 800 x 600 and scaled to the width.
int32_t At(int32_t width, int32_t value) {
    return value * width / 800;
}

std::string N(int32_t value) {
    return std::to_string(value);
}

// The frame's tiles are 20 pixels square, which divides both screens, so that the book covers the
// whole screen.
constexpr int32_t kTile = 20;

// The book's frame, tile k (1-9: corners from the top-left clockwise, the left, top, right and
// bottom edges, then the centre): leather outside, a gold line, parchment inside.
std::string BookTile(int32_t k) {
    return DrawnSpriteSet(1, kTile, kTile, [k](int32_t, int32_t x, int32_t y) -> uint16_t {
        const int32_t left = x, top = y, right = kTile - 1 - x, bottom = kTile - 1 - y;
        int32_t d = 100;
        switch (k) {
        case 1: d = std::min(left, top); break;
        case 2: d = std::min(right, top); break;
        case 3: d = std::min(right, bottom); break;
        case 4: d = std::min(left, bottom); break;
        case 5: d = left; break;
        case 6: d = top; break;
        case 7: d = right; break;
        case 8: d = bottom; break;
        default: break;
        }
        if (d == 0)
            return kDarkLeather.Pack();
        if (d <= 6)
            return kLeather.Pack();
        if (d <= 8)
            return kGold.Pack();
        if (d == 9)
            return Rgb{120, 96, 60}.Pack();
        // The parchment's grain: faint flecks that do not line up from tile to tile.
        return (x * 5 + y * 3) % 11 == 0 ? Rgb{226, 212, 178}.Pack() : kParchment.Pack();
    });
}

// A round button face with a glyph; state 0 normal, 1 pressed, 2 disabled.
std::string RoundButton(int32_t size, int32_t state, const std::function<bool(double, double)> &glyph) {
    const Rgb face = state == 2 ? Rgb{128, 120, 108} : state == 1 ? Rgb{72, 40, 24} : kLeather;
    const Rgb mark = state == 2 ? Rgb{176, 170, 156} : state == 1 ? Rgb{255, 224, 120} : Rgb{244, 232, 200};
    const Rgb rim = state == 2 ? Rgb{150, 146, 136} : kGold;
    return DrawnSpriteSet(1, size, size, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        const double c = (size - 1) / 2.0, r = size / 2.0 - 0.5;
        const double dx = x - c, dy = y - c, d = std::hypot(dx, dy);
        if (d > r)
            return kRectSprKey;
        if (d > r - 2.0)
            return rim.Pack();
        if (d > r - 3.0)
            return kDarkLeather.Pack();
        return glyph(dx / r, dy / r) ? mark.Pack() : face.Pack();
    });
}

// A triangle pointing along (ux, uy), in button coordinates (-1..1).
bool Arrow(double u, double v, double ux, double uy, double shift) {
    const double along = u * ux + v * uy - shift;  // towards the tip
    const double across = -u * uy + v * ux;
    return along >= -0.32 && along <= 0.40 && std::abs(across) <= 0.45 * (0.40 - along) / 0.72;
}

struct ButtonPictures {
    const char *name;
    std::function<bool(double, double)> glyph;
};

std::vector<ButtonPictures> Buttons() {
    return {
        {"bjprec", [](double u, double v) { return Arrow(u, v, -1, 0, 0); }},
        {"bjsuiv", [](double u, double v) { return Arrow(u, v, 1, 0, 0); }},
        {"bjhaut", [](double u, double v) { return Arrow(u, v, 0, -1, 0); }},
        {"bjretour",
         [](double u, double v) {
             return Arrow(u * 1.4, v * 1.4, -1, 0, -0.22) || Arrow(u * 1.4, v * 1.4, -1, 0, 0.38);
         }},
        {"bjavance",
         [](double u, double v) {
             return Arrow(u * 1.4, v * 1.4, 1, 0, -0.22) || Arrow(u * 1.4, v * 1.4, 1, 0, 0.38);
         }},
        {"bjfermer",
         [](double u, double v) {
             return std::abs(u) < 0.42 && std::abs(v) < 0.42 && (std::abs(u - v) < 0.16 || std::abs(u + v) < 0.16);
         }},
    };
}

// The red wax seal in the top-left corner of the book.
std::string Seal(int32_t size) {
    return DrawnSpriteSet(1, size, size, [size](int32_t, int32_t x, int32_t y) -> uint16_t {
        const double c = (size - 1) / 2.0;
        const double dx = x - c, dy = y - c, d = std::hypot(dx, dy);
        const double edge = size / 2.0 - 1.0 - 1.2 * (1 + std::sin(std::atan2(dy, dx) * 7));
        if (d > edge)
            return kRectSprKey;
        if (d > edge - 1.5)
            return Rgb{112, 16, 16}.Pack();
        const double ring = size * 0.30;
        if (std::abs(d - ring) < 1.0)
            return Rgb{120, 20, 20}.Pack();
        // A cross in the middle of the ring, and a light from the top-left.
        if (d < ring && (std::abs(dx) < 1.2 || std::abs(dy) < 1.2))
            return Rgb{128, 24, 24}.Pack();
        return dx + dy < -size * 0.25 ? Rgb{208, 64, 56}.Pack() : Rgb{176, 36, 32}.Pack();
    });
}

// The quill in the top-right corner: a feather from the top-right to its nib at the bottom-left.
std::string Quill(int32_t size) {
    return DrawnSpriteSet(1, size, size, [size](int32_t, int32_t x, int32_t y) -> uint16_t {
        // t runs along the shaft from the nib (0) to the tip (1), s across it.
        const double u = x / double(size - 1), v = 1.0 - y / double(size - 1);
        const double t = (u + v) / 2.0, s = (u - v) / 1.414;
        if (t < 0.04 || t > 0.98)
            return kRectSprKey;
        if (std::abs(s) < 0.025)
            return t < 0.22 ? kInk.Pack() : Rgb{150, 128, 96}.Pack();
        const double half = t < 0.25 ? 0.0 : 0.16 * std::sin((t - 0.25) / 0.75 * 3.14159);
        if (std::abs(s) > half)
            return kRectSprKey;
        // Barbs: darker lines slanting back from the shaft.
        const bool barb = static_cast<int32_t>((t * 2.0 + std::abs(s)) * size / 3.0) % 2 == 0;
        return barb ? Rgb{214, 210, 200}.Pack() : Rgb{246, 244, 236}.Pack();
    });
}

// The frame of the replayed scenes: a gold rim around a sepia landscape at dusk.
std::string PictureFrame(int32_t width, int32_t height) {
    return DrawnSpriteSet(1, width, height, [=](int32_t, int32_t x, int32_t y) -> uint16_t {
        const int32_t d = std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y));
        if (d < 3)
            return kGold.Pack();
        if (d == 3)
            return kDarkLeather.Pack();
        const double u = double(x) / width, v = double(y) / height;
        const double hills = 0.58 + 0.06 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
        if (v > hills + 0.12)
            return Rgb{128, 100, 64}.Pack();
        if (v > hills)
            return Rgb{150, 120, 80}.Pack();
        const int level = static_cast<int>(v * 60);
        return Rgb{222 - level / 2, 200 - level / 2, 160 - level}.Pack();
    });
}


int32_t ButtonSize(int32_t width) {
    return At(width, 36);
}

} // namespace

DemoJournalFrame DemoJournalPictureFrame(int32_t width) {
    const int32_t left = At(width, 352), top = At(width, 96);
    return {left, top, left + At(width, 256) - 1, top + At(width, 192) - 1};
}

std::vector<std::string> DemoJournalTemplate(int32_t width) {
    // The book's frame lies around the main panel (one tile on each side), whose children are
    // placed from its corner: every place below is a screen place.
    const int32_t ox = kTile, oy = kTile;
    auto x = [width](int32_t value) { return N(At(width, value) - ox); };
    auto y = [width](int32_t value) { return N(At(width, value) - oy); };
    auto size = [width](int32_t value) { return N(At(width, value)); };
    const std::string name = width == 800 ? "c8bje" : "c6bje";
    const int32_t height = width * 3 / 4;
    const DemoJournalFrame frame = DemoJournalPictureFrame(width);
    const std::string button = N(ButtonSize(width));
    auto navigation = [&](const char *label, int32_t id, int32_t left, const char *picture) {
        const std::string p = picture;
        return "BOUTON " + std::string(label) + " " + N(id) + " " + x(left) + " " + y(540) + " " + button + " " +
               button + " BITMAPS " + p + "n " + p + "p " + p + "d SOUND click 80";
    };
    // Title: ink red, bold, centred on one line; the list: ink, left-aligned, its margin wide enough
    // for the bullets that stand at its left edge.
    const std::string title = " TEXTE 0 120 30 20 arial " + size(24) + " 0 1 0 0 0 1 1 0 0 1 0 2";
    const std::string list = "0 " + N(kInk.r) + " " + N(kInk.g) + " " + N(kInk.b) + " arial " + size(16) +
                             " 0 0 0 0 0 1 1 0 0 0 " + size(20);
    const int32_t listX = 60, listY = 100, listWidth = 250, listHeight = 420;
    return {
        "MAIN " + name + " " + N(ox) + " " + N(oy) + " " + N(width - 2 * ox) + " " + N(height - 2 * oy) +
            " PATTERNS bjpat1 bjpat2 bjpat3 bjpat4 bjpat5 bjpat6 bjpat7 bjpat8 bjpat9",
        "STATIQUE sceau 100100 " + x(24) + " " + y(28) + " " + size(36) + " " + size(36) + " BITMAPS bjsceau",
        "STATIQUE plume 100101 " + x(740) + " " + y(28) + " " + size(36) + " " + size(36) + " BITMAPS bjplume",
        "STATIQUE titre 100111 " + x(70) + " " + y(40) + " " + size(660) + " " + size(44) + title,
        "STATIQUE image 100112 " + N(frame.left - ox) + " " + N(frame.top - oy) + " " +
            N(frame.right - frame.left + 1) + " " + N(frame.bottom - frame.top + 1) + " BITMAPS bjcadre",
        "BOUTON IDHAUT 100113 0 0 0 0 BITMAPS flechehaut flechehautp flechehaut",
        "BOUTON IDBAS 100114 0 0 0 0 BITMAPS flechebas flechebasp flechebas",
        SliderLine({"ascenseur", 100115, At(width, listX + listWidth + 8) - ox, At(width, listY) + 16 - oy, 16,
                    At(width, listHeight) - 32, 1, 1, 1, 1, false, true, "sldpistev", "sldcurseurv", 0, 0, "IDBAS",
                    "IDHAUT", 1, 1}),
        MultiTextLine({true, "entrees", 100103, At(width, listX) - ox, At(width, listY) - oy, At(width, listWidth),
                       At(width, listHeight), list, "", false, true, "ascenseur"}),
        navigation("retour", 100108, 60, "bjretour"),
        navigation("avance", 100109, 104, "bjavance"),
        navigation("precedent", 100105, 316, "bjprec"),
        navigation("haut", 100107, 382, "bjhaut"),
        navigation("suivant", 100106, 448, "bjsuiv"),
        navigation("fermer", 100110, 704, "bjfermer"),
        "END",
    };
}

bool WriteDemoJournalInterface(const std::string &interfaceFolder, std::string &error) {
    const fs::path base = interfaceFolder;
    for (int32_t width : {640, 800}) {
        const fs::path file = base / (width == 800 ? "Intc8bje.txt" : "Intc6bje.txt");
        if (!WriteTemplate(file.string(), DemoJournalTemplate(width), TemplateEncoding::Ansi)) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    for (const char *resolution : kDemoInterfaceResolutions) {
        // The 1024 folder takes the 800 pictures, as the other screens do.
        const int32_t width = std::string(resolution) == "640X480" ? 640 : 800;
        const fs::path folder = base / resolution;
        for (int32_t k = 1; k <= 9; ++k)
            if (!WriteFileBytes(folder / ("bjpat" + N(k) + ".spr"), BookTile(k), error))
                return false;
        const DemoJournalFrame frame = DemoJournalPictureFrame(width);
        if (!WriteFileBytes(folder / "bjsceau.spr", Seal(At(width, 36)), error) ||
            !WriteFileBytes(folder / "bjplume.spr", Quill(At(width, 36)), error) ||
            !WriteFileBytes(folder / "bjcadre.spr",
                 PictureFrame(frame.right - frame.left + 1, frame.bottom - frame.top + 1), error))
            return false;
        const char *states = "npd";
        for (const ButtonPictures &b : Buttons())
            for (int32_t state = 0; state < 3; ++state)
                if (!WriteFileBytes(folder / (std::string(b.name) + states[state] + ".spr"),
                         RoundButton(ButtonSize(width), state, b.glyph), error))
                    return false;
    }
    return true;
}

} // namespace tools
