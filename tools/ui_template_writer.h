#pragma once
// Interface templates and interface sprites for the tests and the demo installation: templates as
// 8-bit (Windows-1252) or UTF-16 text with its byte-order mark, lines ending in CR LF; sprite sets
// of plain or framed rectangles.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class TemplateEncoding { Ansi, Utf16 };

// The file's bytes; the lines are UTF-8.
std::string TemplateBytes(const std::vector<std::string> &lines, TemplateEncoding encoding);
bool WriteTemplate(const std::string &path, const std::vector<std::string> &lines, TemplateEncoding encoding);

// Element lines of the switch, switch group, tab, list box and bitmap controls: the keyword, name,
// id and rectangle, then their own keywords; `more` is appended as it stands.
struct ElementBox {
    std::string name;
    int32_t id = 0, x = 0, y = 0, width = 0, height = 0;
};
// BITMAPS / BITMAPS2 with the three pictures of each state (omitted when empty).
std::string CommutateurLine(const ElementBox &box, const std::vector<std::string> &state1,
                            const std::vector<std::string> &state2, const std::string &more = "");
// COMMUTATEURS with the declared count (the names' count when negative), arrangement (0 free,
// 1 column, 2 row) and names.
std::string GroupeCommutateursLine(const ElementBox &box, int32_t arrangement, const std::vector<std::string> &names,
                                   int32_t declared = -1, const std::string &more = "");
// COMMUTATEURS bar, PAGE n template for each page from 1, PARAMS 0 when the bar goes after.
std::string TabLine(const ElementBox &box, const std::string &bar, const std::vector<std::string> &pages,
                    bool barBefore = true, const std::string &more = "");
// FORMATLIGNE x-offset y-offset line-width line-height count, then COLONNES with the positions.
std::string ListBoxLine(const ElementBox &box, int32_t xOffset, int32_t yOffset, int32_t lineWidth,
                        int32_t lineHeight, const std::vector<int32_t> &columns, const std::string &more = "");
// BITMAP picture (the ".raw" name without extension) on the element's own line.
std::string BitmapLine(const ElementBox &box, const std::string &picture, const std::string &more = "");

// The transparent value of the sets below: a blue so dark that no picture here uses it, so that
// magenta can be drawn (it is the interfaces' transparent colour).
constexpr uint16_t kRectSprKey = 0x0001;
// A one-frame 16-bit sprite set: a width x height rectangle of the "r5g5b5" fill colour, with a
// one-pixel edge of the edge colour when it differs from the fill.
std::string RectSprBytes(int32_t width, int32_t height, uint16_t fill555, uint16_t edge555);
// "r5g5b5" from 8-bit channels.
uint16_t Rgb555(int red, int green, int blue);

// Element lines of the slider, the multi-line text (and hypertext) and the edit field. Names in
// the lines are single words; an empty name leaves its keyword out.
struct SliderElement {
    std::string name;
    int32_t id = 0, x = 0, y = 0, width = 0, height = 0;
    int32_t min = 0, max = 100, value = 0, page = 1;
    bool horizontal = true;
    bool upright = true; // false: the value runs from max down to min
    std::string track, cursor;
    int32_t zoneWidth = 0, zoneHeight = 0; // 0 x 0: no CURSORZONE
    std::string upButton, downButton;
    int32_t upStep = 1, downStep = 1;
};
std::string SliderLine(const SliderElement &e);

struct MultiTextElement {
    bool hyper = false; // STATIQUEMULTIHYPER
    std::string name;
    int32_t id = 0, x = 0, y = 0, width = 0, height = 0;
    // Caption values 1-16 and the margin, as one string of words.
    std::string caption;
    std::string bitmap;
    bool params = false, autoHide = true;
    std::string scrollBar;
};
std::string MultiTextLine(const MultiTextElement &e);

struct EditElement {
    std::string name;
    int32_t id = 0, x = 0, y = 0, width = 0, height = 0;
    // Caption values 1-16, as one string of words.
    std::string caption;
    std::string bitmap, icon;
    bool anyCharacter = true;
    int32_t maxLength = 10;
    bool caret = false;
    int32_t caretRed = 0, caretGreen = 0, caretBlue = 0, caretHeight = 10;
    std::string spin;
};
std::string EditLine(const EditElement &e);

} // namespace tools
