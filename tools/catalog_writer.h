#pragma once
// Writes string catalogs for the tests and the demo installation: 8-bit (Windows-1252) or UTF-16
// little-endian with its byte-order mark, lines ending in CR LF.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class CatalogEncoding { Ansi, Utf16 };

struct CatalogText {
    int32_t number;
    std::string text; // UTF-8; a line feed is written as '|'
};

// The lines of a catalog: the mark line, then one entry line per text.
std::vector<std::string> CatalogLines(const std::vector<CatalogText> &entries);

// Writes the lines (UTF-8) in the encoding, each followed by CR LF. False when the file cannot be
// written.
bool WriteCatalogLines(const std::string &path, const std::vector<std::string> &lines,
                       CatalogEncoding encoding);
bool WriteCatalog(const std::string &path, const std::vector<CatalogText> &entries, CatalogEncoding encoding);

// The bytes WriteCatalogLines writes.
std::string EncodeCatalogLines(const std::vector<std::string> &lines, CatalogEncoding encoding);

} // namespace tools
