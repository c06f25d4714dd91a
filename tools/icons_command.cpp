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
    // Every item number below the count, the gaps included, as the HUD would look them up.
    for (int32_t section = 0; section < CIconsDatabase::kSectionCount; ++section) {
        const uint64_t count = database.GetCount(section);
        for (uint64_t item = 0; item < count; ++item) {
            const uint32_t number = static_cast<uint32_t>(item);
            std::printf("%s %" PRIu32 " 0x%08" PRIX32 " %s\n", CIconsDatabase::kSectionNames[section], number,
                        static_cast<uint32_t>(database.GetEntry(section, number)),
                        database.GetIconName(section, number).Text());
        }
    }
    return 0;
}

} // namespace tools
