// tbotool db: print what a model database file holds.
#include "geometry/model_db_reader.h"
#include "tools/commands.h"
#include "framework/utf8.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace tools {

namespace {

// Returns 64, the customary exit status for a wrong command line, which sets it apart from the 1
// of a file that fails.
int Usage() {
    std::fputs("usage: tbotool db dump FILE\n"
               "       tbotool db png MODEL.db OUT.png [--textures DIR] [--size WxH] [--cpu-features HEX]"
               " [--silhouette]\n",
               stderr);
    return 64;
}

// Prints the number of entries, then the keys in the map's own order; the values are not shown.
template <class Map> void DumpSection(const char *section, const Map &map) {
    std::printf("%s %zu\n", section, map.size());
    for (const auto &entry : map)
        std::printf("  %s\n", entry.first.c_str());
}

// Returns the exit status: 0 when printed, 1 when the file cannot be opened or read.
int Dump(const std::string &path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        std::fprintf(stderr, "tbotool db: cannot open %s\n", path.c_str());
        return 1;
    }
    CModelDbContent content;
    try {
        // The whole file is loaded before the first line is printed, so a corrupt one leaves
        // standard output empty.
        LoadModelDatabase(stream, content, path.c_str());
    } catch (const std::exception &e) {
        // The reader names the file in its corrupt-file messages; the others get the name here.
        const std::string text = AnsiToUtf8(e.what());
        // A find that may start only at 0 is a prefix test.
        if (text.rfind(path + ":", 0) == 0)
            std::fprintf(stderr, "tbotool db: %s\n", text.c_str());
        else
            std::fprintf(stderr, "tbotool db: %s: %s\n", path.c_str(), text.c_str());
        return 1;
    }
    std::printf("version %u\n", static_cast<unsigned>(content.version));
    DumpSection("info", content.infoStrings);
    DumpSection("meshes", content.meshes);
    DumpSection("nodes", content.nodes);
    DumpSection("materials", content.materials);
    DumpSection("tracks", content.animTracks);
    DumpSection("cameras", content.cameras);
    DumpSection("lights", content.lights);
    return 0;
}

} // namespace

// dump takes exactly one file. png passes on what follows its name, and RunDbPng checks those
// arguments itself.
int RunDb(const std::vector<std::string> &args) {
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    if (!args.empty() && args[0] == "png")
        return RunDbPng(std::vector<std::string>(args.begin() + 1, args.end()));
    return Usage();
}

} // namespace tools
