// tbotool pge: reads automaton programs as the entity manager reads them.
#include "entities/auto_prog.h"
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "tools/commands.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool pge check FILE\n", stderr);
    return 64;
}

} // namespace

int RunPge(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    // The file is named by its path on disk: one data root, the current folder.
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot("");
    // No manager: event names are not looked up (EVENT instructions get code -1).
    CAutoProgReader reader;
    try {
        if (!reader.Load(nullptr, nullptr, path.c_str())) {
            std::fprintf(stderr, "tbotool pge: '%s' was not read: missing, or without \"SCRIPT_PROG_AUTO\"\n",
                         path.c_str());
            return 1;
        }
    } catch (const std::domain_error &e) {
        std::fprintf(stderr, "%s\n", AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    std::printf("instructions %d\n", reader.program->instructions.GetCount());
    return 0;
}

} // namespace tools
