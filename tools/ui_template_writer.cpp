/*
 * Builds test and demo interface data in memory: template lines as text, whole templates as
 * encoded bytes, and rectangle sprites. Each line builder starts from a shared head of keyword,
 * name, id and rectangle, then appends its optional parts, each with its own leading space, so
 * that a part left out leaves no gap. The finished lines are collected by the caller and passed to
 * TemplateBytes or WriteTemplate, which alone deal with the encoding. The builders keep no state
 * between calls.
 */
#include "tools/ui_template_writer.h"

#include "tools/catalog_writer.h"
#include "tools/spr_writer.h"

#include <fstream>
#include <initializer_list>
#include <utility>

namespace tools {

std::string TemplateBytes(const std::vector<std::string> &lines, TemplateEncoding encoding) {
    return EncodeCatalogLines(lines, encoding == TemplateEncoding::Utf16 ? CatalogEncoding::Utf16
                                                                          : CatalogEncoding::Ansi);
}

bool WriteTemplate(const std::string &path, const std::vector<std::string> &lines, TemplateEncoding encoding) {
    // Binary mode keeps the encoded bytes as they are; text mode on Windows would put a further CR
    // before each LF and break UTF-16 text. If the open fails, the write does nothing and the
    // function returns false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = TemplateBytes(lines, encoding);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

namespace {

std::string Head(const char *keyword, const ElementBox &box) {
    return std::string(keyword) + " " + box.name + " " + std::to_string(box.id) + " " + std::to_string(box.x) + " " +
           std::to_string(box.y) + " " + std::to_string(box.width) + " " + std::to_string(box.height);
}

// The separating space is added only when there is text to follow, so a line without extras does
// not end in a blank.
std::string Tail(const std::string &more) {
    return more.empty() ? "" : " " + more;
}

} // namespace

std::string CommutateurLine(const ElementBox &box, const std::vector<std::string> &state1,
                            const std::vector<std::string> &state2, const std::string &more) {
    std::string line = Head("COMMUTATEUR", box);
    // The pairs hold pointers, so the name lists are not copied. Each state is tested by itself:
    // BITMAPS2 can be written without BITMAPS.
    for (const auto &[keyword, names] : {std::pair{"BITMAPS", &state1}, std::pair{"BITMAPS2", &state2}}) {
        if (names->empty())
            continue;
        line += std::string(" ") + keyword;
        for (const std::string &name : *names)
            line += " " + name;
    }
    return line + Tail(more);
}

std::string GroupeCommutateursLine(const ElementBox &box, int32_t arrangement, const std::vector<std::string> &names,
                                   int32_t declared, const std::string &more) {
    // The declared count may differ from the number of names written: three names with -1 give 3,
    // while a declared 5 writes 5 followed by the same three names. Zero counts as declared.
    std::string line = Head("GROUPECOMMUTATEURS", box) + " COMMUTATEURS " +
                       std::to_string(declared < 0 ? static_cast<int32_t>(names.size()) : declared) + " " +
                       std::to_string(arrangement);
    for (const std::string &name : names)
        line += " " + name;
    return line + Tail(more);
}

std::string TabLine(const ElementBox &box, const std::string &bar, const std::vector<std::string> &pages,
                    bool barBefore, const std::string &more) {
    std::string line = Head("TAB", box) + " COMMUTATEURS " + bar;
    // Pages are numbered from 1 by their position: pages a and b give PAGE 1 a PAGE 2 b.
    for (size_t k = 0; k < pages.size(); ++k)
        line += " PAGE " + std::to_string(k + 1) + " " + pages[k];
    if (!barBefore)
        line += " PARAMS 0";
    return line + Tail(more);
}

std::string ListBoxLine(const ElementBox &box, int32_t xOffset, int32_t yOffset, int32_t lineWidth,
                        int32_t lineHeight, const std::vector<int32_t> &columns, const std::string &more) {
    std::string line = Head("LISTBOX", box);
    line.append(" FORMATLIGNE");
    for (const int32_t value : {xOffset, yOffset, lineWidth, lineHeight})
        line.append(" ").append(std::to_string(value));
    // The column count is written even when it is zero, but COLONNES only when positions follow.
    // Offsets 0 and 0, a 100 x 12 line and no columns give FORMATLIGNE 0 0 100 12 0.
    line.append(" ").append(std::to_string(columns.size()));
    if (!columns.empty()) {
        line += " COLONNES";
        for (int32_t x : columns)
            line.append(" ").append(std::to_string(x));
    }
    return line + Tail(more);
}

std::string BitmapLine(const ElementBox &box, const std::string &picture, const std::string &more) {
    return Head("BITMAP", box) + " BITMAP " + picture + Tail(more);
}

// Keeps the top five bits of each channel, red highest: 255, 128, 0 become 31, 16, 0 and pack to
// 0x7E00. The mask stops a channel above 255 from spilling into its neighbour, but such a value
// wraps: 256 gives 0.
uint16_t Rgb555(int red, int green, int blue) {
    return static_cast<uint16_t>(((red >> 3) & 31) << 10 | ((green >> 3) & 31) << 5 | ((blue >> 3) & 31));
}

// Pixels are stored row by row from the top. Width and height must lie within 0 to 65535, because
// the frame stores them as 16 bits while the loops use the full values.
std::string RectSprBytes(int32_t width, int32_t height, uint16_t fill, uint16_t edge) {
    SprSet set;
    set.key = kRectSprKey;
    SprFrame frame;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // A 3 x 3 rectangle gets eight edge pixels around one of fill; with a side of 2 or
            // less, every pixel is edge.
            const bool onEdge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            frame.pixels.push_back(onEdge ? edge : fill);
        }
    set.frames.push_back(frame);
    return SprBytes(set);
}

namespace {

std::string Head(const char *keyword, const std::string &name, int32_t id, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
    return std::string(keyword) + " " + name + " " + std::to_string(id) + " " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height);
}

// A space precedes each number, so the result can directly follow a keyword.
std::string Numbers(std::initializer_list<int32_t> values) {
    std::string out;
    for (int32_t v : values)
        out.append(" ").append(std::to_string(v));
    return out;
}

} // namespace

std::string SliderLine(const SliderElement &e) {
    // The order of the six values is fixed; the struct's defaults give PARAMS 0 100 0 1 1 1.
    std::string line = Head("SLIDER", e.name, e.id, e.x, e.y, e.width, e.height) + " PARAMS" +
                       Numbers({e.min, e.max, e.value, e.page, e.horizontal ? 1 : 0, e.upright ? 1 : 0});
    if (!e.track.empty() || !e.cursor.empty())
        line += " BITMAPS " + e.track + " " + e.cursor;
    // One non-zero side is enough to write both: 0 x 12 gives CURSORZONE 0 12.
    if (e.zoneWidth != 0 || e.zoneHeight != 0)
        line += " CURSORZONE" + Numbers({e.zoneWidth, e.zoneHeight});
    // The step travels with its button, so upStep has no effect while upButton is empty; the lower
    // button works the same way.
    if (!e.upButton.empty())
        line += " BOUTONHAUT " + e.upButton + Numbers({e.upStep});
    if (!e.downButton.empty())
        line += " BOUTONBAS " + e.downButton + Numbers({e.downStep});
    return line;
}

std::string MultiTextLine(const MultiTextElement &e) {
    std::string line = Head(e.hyper ? "STATIQUEMULTIHYPER" : "STATIQUEMULTI", e.name, e.id, e.x, e.y, e.width,
                            e.height);
    if (!e.caption.empty())
        line += " TEXTE " + e.caption;
    if (!e.bitmap.empty())
        line += " BITMAPS " + e.bitmap;
    // PARAMS is written even when both flags have their defaults, which give 0 1.
    line += " PARAMS" + Numbers({e.params ? 1 : 0, e.autoHide ? 1 : 0});
    if (!e.scrollBar.empty())
        line += " ASCENSEUR " + e.scrollBar;
    return line;
}

std::string EditLine(const EditElement &e) {
    std::string line = Head("EDIT", e.name, e.id, e.x, e.y, e.width, e.height);
    if (!e.caption.empty())
        line += " TEXTE " + e.caption;
    if (!e.bitmap.empty())
        line += " BITMAPS " + e.bitmap;
    if (!e.icon.empty())
        line += " ICONES " + e.icon;
    line += " PARAMS" + Numbers({e.anyCharacter ? 1 : 0, e.maxLength});
    // The colour and height count only when caret is set; otherwise they are dropped without
    // notice.
    if (e.caret)
        line += " CURSOR" + Numbers({e.caretRed, e.caretGreen, e.caretBlue, e.caretHeight});
    if (!e.spin.empty())
        line += " SPIN " + e.spin;
    return line;
}

} // namespace tools
