/*
 * Turns numbered texts into catalog lines, the lines into bytes of the chosen encoding, and the
 * bytes into a file. WriteCatalog runs the whole chain, while WriteCatalogLines starts from
 * ready-made lines, which lets a caller write ones that CatalogLines would not produce. Text stays
 * UTF-8 until EncodeCatalogLines converts it.
 */
#include "tools/catalog_writer.h"

#include "framework/utf8.h"

#include <fstream>

namespace tools {

std::vector<std::string> CatalogLines(const std::vector<CatalogText> &entries) {
    std::vector<std::string> lines{"ZARN_CATALOG"};
    for (const CatalogText &e : entries) {
        std::string text = e.text;
        // An entry must stay on one line, so a raw line feed would split it. Quotes inside the
        // text are not escaped.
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
        // Each 16-bit unit goes out low byte first, whatever the host's byte order: 'A' becomes 41
        // 00.
        for (char16_t unit : Utf8ToWide(line) + u"\r\n") {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
    }
    return bytes;
}

bool WriteCatalogLines(const std::string &path, const std::vector<std::string> &lines,
                       CatalogEncoding encoding) {
    // Binary mode keeps the CR LF pairs as encoded on systems that translate line ends.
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
