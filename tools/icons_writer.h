#pragma once
// Writer of icon databases ("Icons" + side letter + ".cfg"): the "SCRIPT_ICONS" line, then each
// section's header line and its entry lines "ITEM SECOND", with the third number on the objects
// page. Also the demo installation's two databases and the three item catalogs.
#include "tools/catalog_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct IconsEntry {
    uint32_t item = 0;
    int32_t second = 0; // the icon number
    int32_t third = 0;  // written on the objects page only
    // When not empty, the line is written as this text instead (comments, faulty lines for tests).
    std::string raw;
};

struct IconsSection {
    std::string name; // "Objets", "Indices" or "Destinations"; written as "[name]" (empty: no header)
    std::vector<IconsEntry> entries;
};

std::vector<std::string> IconsLines(const std::vector<IconsSection> &sections);
// The file's bytes in the encoding (8-bit, or UTF-16 after its byte-order mark), lines ending in CR LF.
std::string IconsText(const std::vector<IconsSection> &sections,
                      CatalogEncoding encoding = CatalogEncoding::Ansi);
// False (with the reason) when the file cannot be written; its folder is made when missing.
bool WriteIcons(const std::string &path, const std::vector<IconsSection> &sections, std::string &error);

// The demo's databases: the relic and the prologue's objects, a few clues and destinations, with
// gaps between the item numbers.
std::vector<IconsSection> DemoIcons(bool paladin);
// The texts of one page's items (0 objects, 1 clues, 2 destinations) for its catalog.
std::vector<CatalogText> DemoIconTexts(int32_t page);

// Writes "IconsC.cfg" and "IconsP.cfg" into the interface folder and the three item catalogs into
// the catalog folder (host paths, created when missing).
bool WriteDemoIcons(const std::string &interfaceFolder, const std::string &catalogsFolder,
                    std::string &error);

} // namespace tools
