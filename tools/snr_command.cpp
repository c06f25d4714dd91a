// tbotool snr: reads narrative script files as the engine reads them.
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "narrative/commands/extern_command.h"
#include "narrative/interp_check.h"
#include "narrative/narrative_parser.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool snr check [--resolve] FILE\n", stderr);
    return 64;
}

// Compares only the start of the name, so "q01h_c.snr" matches "Q99H_". Letters in the pattern
// must be capitals, because only the name's side is converted.
bool Matches(const std::string &name, const char *pattern) {
    // Pattern letters: '9' a digit, any other character itself (letters ignoring case).
    size_t n = std::strlen(pattern);
    // Keeps the loop below from reading past the end of a short name.
    if (name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(c))
                              : std::toupper(static_cast<unsigned char>(c)) != pattern[i])
            return false;
    }
    return true;
}

// The magic of the file's kind, from its name ("GH_C.snr", "Q01H_C.snr", "Q01C02_C.snr"), or
// else the magic its first line begins with; null when neither tells.
const char *MagicFor(const std::string &path) {
    // The name is tried first and settles the kind without opening the file. A missing file with a
    // fitting name therefore still gets a magic here, and the failure shows up when the parser
    // reads it.
    std::string name = std::filesystem::path(path).filename().string();
    if (Matches(name, "GH_"))
        return kGameHeaderMagic;
    if (Matches(name, "Q99H_"))
        return kQuestHeaderMagic;
    if (Matches(name, "Q99C99_"))
        return kChapterMagic;
    std::ifstream in(path, std::ios::binary);
    std::string first;
    // Skips blank lines. A file that cannot be opened or holds nothing but blanks leaves `first`
    // without text, and the answer is null.
    while (in && first.find_first_not_of(" \t\r\n") == std::string::npos)
        std::getline(in, first);
    size_t start = first.find_first_not_of(" \t");
    if (start == std::string::npos)
        return nullptr;
    // The magic only has to begin the line after its leading blanks; text behind it is accepted.
    for (const char *magic : {kGameHeaderMagic, kQuestHeaderMagic, kChapterMagic})
        if (first.compare(start, std::strlen(magic), magic) == 0)
            return magic;
    return nullptr;
}

} // namespace

// Finds the file's magic, parses the sections, resolves the external commands if asked, then
// prints the size of each list. Returns 64 for a bad command line and 1 for a script that fails a
// step; the counts are printed only when all steps succeed.
int RunSnr(const std::vector<std::string> &args) {
    const bool resolve = args.size() == 3 && args[1] == "--resolve";
    if ((args.size() != 2 && !resolve) || args[0] != "check")
        return Usage();
    // The file is the last argument with or without --resolve.
    const std::string &path = args.back();
    const char *magic = MagicFor(path);
    if (!magic) {
        std::fprintf(stderr,
                     "tbotool snr: '%s' is no narrative script (game header, quest header or chapter)\n",
                     path.c_str());
        return 1;
    }
    CNarrativeParser parser;
    // ReadFromDisk has already printed the reason when it returns a nonzero code, so the code is
    // passed on without another message.
    if (int code = ReadFromDisk([&] { return parser.ReadSections(magic, path.c_str()); },
                                "tbotool snr: '" + path + "' was not read: missing, without its magic \"" +
                                    magic + "\", or in error"))
        return code;
    int32_t externals = 0;
    if (resolve) {
        // Resolving works on the parser that ReadSections has filled, so it must come after a
        // successful read.
        CExternTables tables;
        RegisterExternCommands(tables, nullptr, nullptr);
        int32_t line = 0;
        // Null means everything was resolved; otherwise the text is the error and `line` goes into
        // the message with it.
        if (const char *error = ResolveScriptExterns(tables, parser, externals, line)) {
            // The engine's warning for the file and line, as the compiler shows it.
            std::fprintf(stderr, "%s,\n\n[ligne %d]: %s\n", path.c_str(), line, AnsiToUtf8(error).c_str());
            return 1;
        }
    }
    // The table points into the parser, which must outlive it. Its order is the order of the
    // output lines.
    const std::pair<const char *, const CObjList *> lists[] = {
        {"variables", &parser.variables}, {"constants", &parser.constants},
        {"events", &parser.events},       {"dialogs", &parser.dialogs},
        {"combats", &parser.combats},     {"fight_events", &parser.fightEvents},
        {"init", &parser.initStatements}, {"loop", &parser.loopStatements},
        {"exit", &parser.exitStatements}, {"controllers", &parser.controllers},
    };
    for (const auto &[name, list] : lists)
        std::printf("%s %d\n", name, list->GetCount());
    // Printed only with --resolve, since otherwise nothing was counted and a 0 would look like a
    // result.
    if (resolve)
        std::printf("externals %d\n", externals);
    return 0;
}

} // namespace tools
