// tbotool icons: reads an icon database as the game task reads it.
#include "app/icons_database.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool icons check FILE\n", stderr);
    return 64;
}

} // namespace

int RunIcons(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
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
    return 0;
}

} // namespace tools
