#include "tools/demo_databases.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

bool WriteText(const fs::path &path, const std::string &text, std::string &error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

std::string DemoEncyclopaediaIndex(bool paladin) {
    // Theme 10 on the celte side, 20 on the paladin side; its main card is open from the start.
    return paladin ? "// Paladin encyclopaedia\r\nSOMMAIRE 1\r\nTHEME 20\r\nFICHE 20 1 0\r\n"
                   : "// Celte encyclopaedia\r\nSOMMAIRE 1\r\nTHEME 10\r\nFICHE 10 1 0\r\n";
}

std::string DemoJournalIndex(bool paladin) {
    // Quest card q is card q on the paladin side and q + 10 on the celte side.
    return paladin ? "// Paladin journal\r\nSOMMAIRE 99\r\nFICHE 0 1 0\r\n"
                   : "// Celte journal\r\nSOMMAIRE 99\r\nFICHE 10 1 0\r\n";
}

bool WriteDemoDatabases(const std::string &baseDocFolder, const std::string &baseJeuFolder,
                        std::string &error) {
    for (bool paladin : {false, true}) {
        const char *name = paladin ? "indexch.txt" : "indexce.txt";
        if (!WriteText(fs::path(baseDocFolder) / name, DemoEncyclopaediaIndex(paladin), error) ||
            !WriteText(fs::path(baseJeuFolder) / name, DemoJournalIndex(paladin), error))
            return false;
    }
    return true;
}

} // namespace tools
