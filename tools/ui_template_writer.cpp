#include "tools/ui_template_writer.h"

#include "tools/catalog_writer.h"
#include "tools/spr_writer.h"

#include <fstream>

namespace tools {

std::string TemplateBytes(const std::vector<std::string> &lines, TemplateEncoding encoding) {
    return EncodeCatalogLines(lines, encoding == TemplateEncoding::Utf16 ? CatalogEncoding::Utf16
                                                                          : CatalogEncoding::Ansi);
}

bool WriteTemplate(const std::string &path, const std::vector<std::string> &lines, TemplateEncoding encoding) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = TemplateBytes(lines, encoding);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

uint16_t Rgb555(int red, int green, int blue) {
    return static_cast<uint16_t>(((red >> 3) & 31) << 10 | ((green >> 3) & 31) << 5 | ((blue >> 3) & 31));
}

std::string RectSprBytes(int32_t width, int32_t height, uint16_t fill, uint16_t edge) {
    SprSet set;
    set.key = kRectSprKey;
    SprFrame frame;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool onEdge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            frame.pixels.push_back(onEdge ? edge : fill);
        }
    set.frames.push_back(frame);
    return SprBytes(set);
}

} // namespace tools
