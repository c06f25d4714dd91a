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

// The transparent value of the sets below: a blue so dark that no picture here uses it, so that
// magenta can be drawn (it is the interfaces' transparent colour).
constexpr uint16_t kRectSprKey = 0x0001;
// A one-frame 16-bit sprite set: a width x height rectangle of the "r5g5b5" fill colour, with a
// one-pixel edge of the edge colour when it differs from the fill.
std::string RectSprBytes(int32_t width, int32_t height, uint16_t fill555, uint16_t edge555);
// "r5g5b5" from 8-bit channels.
uint16_t Rgb555(int red, int green, int blue);

} // namespace tools
