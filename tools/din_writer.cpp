/*
 * Turns dialog entries into the text of a table and writes it to a file; the sample tables are
 * ready input for that.
 */
#include "tools/din_writer.h"
#include "tools/file_out.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

std::string DinText(const std::vector<DinEntry> &entries) {
    std::string out = "ZARN_DIAL_INFOS\r\n";
    for (const DinEntry &entry : entries) {
        // A non-empty raw replaces the whole line, whatever the other fields hold; otherwise {1,
        // 0, "v001", 0, ""} gives 1 0 "v001" 0.
        if (!entry.raw.empty())
            out += entry.raw;
        else
            out += std::to_string(entry.number) + " " + std::to_string(entry.flag) + " \"" + entry.voice +
                   "\" " + std::to_string(entry.noVoice);
        out += "\r\n";
    }
    return out;
}

bool WriteDin(const std::string &path, const std::vector<DinEntry> &entries, std::string &error) {
    return WriteFileBytes(path, DinText(entries), error);
}

// Covers a header-only table, empty voices, raw lines between entries, number 12 used twice and
// the largest 32-bit signed number.
std::vector<std::vector<DinEntry>> SampleDinTables() {
    return {
        {},
        {{1, 0, "v001", 0, ""}, {2, 1, "", 1, ""}, {40, 0, "", 0, ""}},
        {{0, 0, "", 0, "// voices of the hall"},
         {12, 1, "v12", 0, ""},
         {0, 0, "", 0, "note: 13 is said by the guard"},
         {13, 0, "v13", 1, ""},
         {12, 0, "other", 0, ""},
         {2147483647, 3, "far", 0, ""}},
    };
}

} // namespace tools
