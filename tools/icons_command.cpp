// tbotool icons: reads an icon database as the game task reads it and, given the item catalogs,
// tells the items the database lacks.
#include "app/icons_database.h"
#include "framework/catalog.h"
#include "framework/utf8.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool icons check FILE [--catalogs FOLDER]\n", stderr);
    return 64;
}

} // namespace

int RunIcons(const std::vector<std::string> &args) {
    if (args.size() < 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    std::string catalogs;
    if (args.size() == 4 && args[2] == "--catalogs")
        catalogs = args[3];
    else if (args.size() != 2)
        return Usage();
    if (!catalogs.empty() && catalogs.back() != '/' && catalogs.back() != '\\')
        catalogs += '/';
    CIconsDatabase database;
    if (int code =
            ReadFromDisk([&] { return database.Load(path.c_str()); },
                         "tbotool icons: '" + path + "' was not read: missing, or without \"SCRIPT_ICONS\""))
        return code;
    // The items the file holds: an item number may be as large as 4294967295, so walking every
    // number below the count could print billions of lines.
    for (int32_t section = 0; section < CIconsDatabase::kSectionCount; ++section)
        for (const uint32_t number : database.GetItems(section))
            std::printf("%s %" PRIu32 " 0x%08" PRIX32 " %s\n", CIconsDatabase::kSectionNames[section], number,
                        static_cast<uint32_t>(database.GetEntry(section, number)),
                        database.GetIconName(section, number).Text());
    if (catalogs.empty())
        return 0;
    // The items a player can hold are those the game can name: every entry of a page's catalog.
    // One the database lacks would show the page's default icon, or end the game without it.
    int lacking = 0;
    for (int32_t section = 0; section < CIconsDatabase::kSectionCount; ++section) {
        const std::string file = catalogs + kIconCatalogNames[section];
        CCatalog catalog;
        if (int code = ReadFromDisk([&] { return catalog.Load(file.c_str()); },
                                    "tbotool icons: the catalog '" + file + "' was not read"))
            return code;
        for (const CNamedObject *node = catalog.Entries().GetHead(); node; node = node->next) {
            const auto *entry = static_cast<const CCatalogEntry *>(node);
            if (entry->id < 0 || database.HasItem(section, static_cast<uint32_t>(entry->id)))
                continue;
            std::fprintf(stderr, "%s: [%s] %d \"%s\" has no line (it would show %s)\n", path.c_str(),
                         CIconsDatabase::kSectionNames[section], entry->id,
                         entry->text.Text() ? WideToUtf8(entry->text.Text()).c_str() : "", DefaultIconName(section).Text());
            ++lacking;
        }
    }
    return lacking ? 1 : 0;
}

} // namespace tools
