/*
 * Turns icon sections into text lines, encodes them and writes them to disk, and supplies fixed
 * demo data for the same path. WriteDemoIcons writes one database per side through WriteIcons,
 * then one catalog per page from DemoIconTexts. The item numbers in DemoIcons and DemoIconTexts
 * are listed separately and must be kept in step by hand.
 */
#include "tools/icons_writer.h"

#include "tools/demo_entities.h"
#include "tools/file_out.h"

#include <filesystem>

namespace tools {

std::vector<std::string> IconsLines(const std::vector<IconsSection> &sections) {
    std::vector<std::string> lines{"SCRIPT_ICONS"};
    for (const IconsSection &section : sections) {
        if (!section.name.empty())
            lines.push_back("[" + section.name + "]");
        // The exact section name decides the column count: {87, 3, 0} gives "87 3 0" under
        // "Objets", while {1, 40, 0} gives "1 40" under "Indices".
        const bool objects = section.name == "Objets";
        for (const IconsEntry &entry : section.entries) {
            if (!entry.raw.empty()) {
                lines.push_back(entry.raw);
                continue;
            }
            std::string line = std::to_string(entry.item);
            line.append(" ").append(std::to_string(entry.second));
            if (objects)
                line.append(" ").append(std::to_string(entry.third));
            lines.push_back(line);
        }
    }
    return lines;
}

std::string IconsText(const std::vector<IconsSection> &sections, CatalogEncoding encoding) {
    return EncodeCatalogLines(IconsLines(sections), encoding);
}

bool WriteIcons(const std::string &path, const std::vector<IconsSection> &sections, std::string &error) {
    return WriteFileBytes(path, IconsText(sections), error);
}

std::vector<IconsSection> DemoIcons(bool paladin) {
    // The relic's picture differs by side; the rest is shared.
    const int32_t relicIcon = paladin ? 13 : 12;
    // Each entry is item, second, third, raw. The first one has raw text, so its zeros are not
    // written. The sections stand in the page order 0, 1, 2 that DemoIconTexts uses.
    return {
        {"Objets",
         {{0, 0, 0, "// item, icon, then a value the game keeps beside the icon"},
          {87, 3, 0, ""},
          // The prologue's tokens.
          {88, 4, 0, ""},
          {144, 6, 0, ""},
          {145, 8, 0, ""},
          {1194, 9, 0, ""},
          {static_cast<uint32_t>(kDemoRelicId), relicIcon, 1, ""}}},
        {"Indices", {{1, 40, 0, ""}, {4, 41, 0, ""}}},
        {"Destinations", {{0, 5, 0, ""}, {112, 7, 0, ""}}},
    };
}

std::vector<CatalogText> DemoIconTexts(int32_t page) {
    // Any page other than 0 or 1 gets the destinations.
    switch (page) {
    case 0:
        return {{87, "Bridle"},  {88, "Ribbon"},  {144, "Pledge"},
                {145, "Talisman"}, {1194, "Staff"}, {kDemoRelicId, "The relic"}};
    case 1:
        return {{1, "A torn letter"}, {4, "The druid's riddle"}};
    default:
        return {{0, "The road"}, {112, "The courtyard"}};
    }
}

bool WriteDemoIcons(const std::string &interfaceFolder, const std::string &catalogsFolder,
                    std::string &error) {
    const std::filesystem::path interface = interfaceFolder;
    // Stops at the first failure, so a database already written stays on disk.
    for (const bool paladin : {false, true}) {
        const std::string name = paladin ? "IconsP.cfg" : "IconsC.cfg";
        if (!WriteIcons((interface / name).string(), DemoIcons(paladin), error))
            return false;
    }
    // The index is the page number given to DemoIconTexts, so this order must match its cases.
    const char *const catalogs[] = {"IconsObj.cat", "IconsInd.cat", "IconsDst.cat"};
    for (int32_t page = 0; page < 3; ++page) {
        const std::filesystem::path path = std::filesystem::path(catalogsFolder) / catalogs[page];
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        // WriteCatalog takes no error string, so the message is made here; WriteIcons fills in its
        // own.
        if (!WriteCatalog(path.string(), DemoIconTexts(page), CatalogEncoding::Utf16)) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

} // namespace tools
