// tbotool pge: reads automaton programs as the entity manager reads them.
#include "entities/auto_prog.h"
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
    std::fputs("usage: tbotool pge check FILE\n", stderr);
    return 64;
}

} // namespace

int RunPge(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    // No manager: event names are not looked up (EVENT instructions get code -1).
    CAutoProgReader reader;
    if (int code = ReadFromDisk([&] { return reader.Load(nullptr, nullptr, path.c_str()); },
                                "tbotool pge: '" + path +
                                    "' was not read: missing, or without \"SCRIPT_PROG_AUTO\""))
        return code;
    std::printf("instructions %d\n", reader.program->instructions.GetCount());
    return 0;
}

} // namespace tools
