#include "tools/catalog_writer.h"

#include "framework/utf8.h"

#include <fstream>

namespace tools {

namespace {

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string &text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        size_t extra = b < 0x80             ? 0
                       : (b & 0xE0) == 0xC0 ? 1
                       : (b & 0xF0) == 0xE0 ? 2
                       : (b & 0xF8) == 0xF0 ? 3
                                            : 9;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool valid = extra != 9;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!valid) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace

std::vector<std::string> CatalogLines(const std::vector<CatalogText> &entries) {
    std::vector<std::string> lines{"ZARN_CATALOG"};
    for (const CatalogText &e : entries) {
        std::string text = e.text;
        for (char &c : text)
            if (c == '\n')
                c = '|';
        lines.push_back(std::to_string(e.number) + " \"" + text + "\"");
    }
    return lines;
}

std::string EncodeCatalogLines(const std::vector<std::string> &lines, CatalogEncoding encoding) {
    std::string bytes;
    if (encoding == CatalogEncoding::Ansi) {
        for (const std::string &line : lines)
            bytes += Utf8ToAnsi(line) + "\r\n";
        return bytes;
    }
    bytes += "\xFF\xFE";
    for (const std::string &line : lines) {
        for (char16_t unit : Utf8ToUtf16(line) + u"\r\n") {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    return bytes;
}

bool WriteCatalogLines(const std::string &path, const std::vector<std::string> &lines,
                       CatalogEncoding encoding) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::string bytes = EncodeCatalogLines(lines, encoding);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteCatalog(const std::string &path, const std::vector<CatalogText> &entries,
                  CatalogEncoding encoding) {
    return WriteCatalogLines(path, CatalogLines(entries), encoding);
}

} // namespace tools
