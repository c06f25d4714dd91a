// tbotool din: reads a dialog text table as the adventure engine reads it.
#include "adventure/dial_infos.h"
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool din check FILE\n", stderr);
    return 64;
}

} // namespace

// Returns the usage code for a wrong call, the read's own nonzero code when loading fails, and 0
// once the rows are printed.
int RunDin(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    CDialInfos table;
    if (int code =
            ReadFromDisk([&] { return table.Load(path.c_str()); },
                         "tbotool din: '" + path + "' was not read: missing, or without \"ZARN_DIAL_INFOS\""))
        return code;
    // Rows come out in list order; an empty table prints nothing and returns 0.
    for (const CNamedObject *entry = table.GetEntries().GetHead(); entry; entry = entry->next) {
        const char *voice = entry->GetName();
        // A flag of 3 prints as 1, and a null or empty voice as "-", so each row keeps three
        // fields.
        std::printf("%d %d %s\n", entry->id, entry->flags ? 1 : 0,
                    voice && *voice ? AnsiToUtf8(voice).c_str() : "-");
    }
    return 0;
}

} // namespace tools
