// tbotool save: looks at save archives the game writes.
//   save dump FILE   prints the header, then every section with its keys and object blocks; a
//                    save cut short (an object left open, a last line cut) is named on stderr
//                    after what could be read, with exit code 1
#include "tools/commands.h"

#include "framework/data_roots.h"
#include "framework/save_archive.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool save dump FILE\n", stderr);
    return 64;
}

int NotASave(const std::string &file, const char *why) {
    std::fprintf(stderr, "tbotool save: %s is not a save archive (%s)\n", file.c_str(), why);
    return 1;
}

// The format has one letter per expected number, and the key counts as present only when exactly
// that many were read: "uuuuuuu" needs seven. `values` must have room for all of them.
bool HeaderNumbers(const char *key, const char *format, SaveValue *values) {
    int32_t count = 0;
    return SaveReadSectionKey("HEAD", key, format, values, count) &&
           count == static_cast<int32_t>(std::strlen(format));
}

// The empty string is padded to the given width, so depth 0 indents by 4 blanks and depth 2 by 12.
void PrintIndented(int32_t depth, const char *text) {
    std::printf("%*s%s\n", 4 * (depth + 1), "", text);
}

// The game ends every line it writes, the last one too: a file without its last line feed was cut.
bool EndsWithLineFeed(const std::filesystem::path &path) {
    // Opening at the end makes tellg the file size, so an empty file is answered before the seek
    // to one byte before the end. Binary mode keeps the line feed as it is stored.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() <= 0)
        return false;
    in.seekg(-1, std::ios::end);
    return in.get() == '\n';
}

// Checks the header first, then walks the lines and prints them while tracking open braces. Damage
// is reported only after everything readable has been printed. From the creation of the reader on,
// each return comes after CloseCurrentSave.
int Dump(const std::string &file) {
    namespace fs = std::filesystem;
    // Made absolute so that a bare file name also has a parent folder. That folder becomes the
    // only data root, and the reader is given just the name within it.
    const fs::path path = fs::absolute(file);
    ClearDataRoots();
    AddDataRoot((path.parent_path().string() + "/").c_str());
    // Closes whatever save is current before the shared SaveArchiveInfo gets a new reader.
    CloseCurrentSave();
    SaveArchiveInfo.reader = new CSaveReader();
    if (!SaveArchiveInfo.reader->Load(path.filename().string().c_str(), true)) {
        CloseCurrentSave();
        std::fprintf(stderr, "tbotool save: cannot read %s\n", file.c_str());
        return 1;
    }
    if (!SaveCheckMagic()) {
        CloseCurrentSave();
        return NotASave(file, "no TOC_ARC_FILE line");
    }

    SaveValue version[1], revision[1], user[1], slot[1], stamp[7];
    // These three keys are required; REVISION and SLOT below are printed only when they are there.
    if (!HeaderNumbers("VERSION", "u", version) || !HeaderNumbers("USER", "u", user) ||
        !HeaderNumbers("UTC", "uuuuuuu", stamp)) {
        CloseCurrentSave();
        return NotASave(file, "no VERSION, USER or UTC in [HEAD]");
    }
    std::printf("VERSION %u\n", static_cast<uint32_t>(version[0]));
    if (HeaderNumbers("REVISION", "u", revision))
        std::printf("REVISION %u\n", static_cast<uint32_t>(revision[0]));
    std::printf("USER %u\n", static_cast<uint32_t>(user[0]));
    if (HeaderNumbers("SLOT", "u", slot))
        std::printf("SLOT %u\n", static_cast<uint32_t>(slot[0]));
    std::printf("UTC");
    for (SaveValue value : stamp)
        std::printf(" %u", static_cast<uint32_t>(value));
    std::printf("\n");

    // The sections after the header, as the reader sees their lines.
    SaveArchiveInfo.reader->Rewind();
    // Stays false until the first section other than HEAD, so the header and the lines before it
    // are not printed a second time.
    bool inSection = false;
    int32_t depth = 0;
    const char *damage = nullptr;
    char line[1024];
    while (SaveArchiveInfo.reader->ReadLine(line, sizeof line)) {
        if (line[0] == '[') {
            const char *close = std::strchr(line, ']');
            // A section line without its closing bracket gives the rest of the line as the name.
            std::string name = close ? std::string(line + 1, static_cast<size_t>(close - (line + 1)))
                                     : std::string(line + 1);
            inSection = name != "HEAD";
            // The first damage found is the one reported. Resetting the depth lets the next
            // section start at the normal indent even after an unclosed object.
            if (depth != 0 && !damage)
                damage = "an object is still open where a section begins";
            depth = 0;
            if (inSection)
                std::printf("[%s]\n", name.c_str());
            continue;
        }
        if (!inSection)
            continue;
        // The opening brace is printed before the depth grows and the closing one after it
        // shrinks, so a pair lines up: at depth 0 both get 4 blanks and the lines between them 8.
        if (line[0] == '{') {
            PrintIndented(depth, "{");
            ++depth;
        } else if (line[0] == '}') {
            if (depth == 0 && !damage)
                damage = "an object is closed that was never opened";
            // A surplus closing brace leaves the depth at 0, which keeps the indent from going
            // negative.
            depth = depth > 0 ? depth - 1 : 0;
            PrintIndented(depth, "}");
        } else {
            PrintIndented(depth, line);
        }
    }
    CloseCurrentSave();
    if (!damage && depth != 0)
        damage = "an object is still open at the end";
    // Looked at last, so a brace error takes precedence over a missing final line feed.
    if (!damage && !EndsWithLineFeed(path))
        damage = "the last line is cut";
    if (damage) {
        std::fprintf(stderr, "tbotool save: %s is damaged: %s\n", file.c_str(), damage);
        return 1;
    }
    return 0;
}

} // namespace

int RunSave(const std::vector<std::string> &args) {
    if (args.size() == 2 && args[0] == "dump")
        return Dump(args[1]);
    return Usage();
}

} // namespace tools
