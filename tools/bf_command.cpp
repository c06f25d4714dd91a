// tbotool bf: pack a folder into a big-file archive, list one, or print one entry.
#include "framework/bf_archive.h"
#include "host/files.h"
#include "tools/bf_writer.h"
#include "tools/commands.h"

#include <cstdio>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool bf pack DIR OUT.BF\n"
               "       tbotool bf list ARCHIVE\n"
               "       tbotool bf cat ARCHIVE NAME\n",
               stderr);
    return 64;
}

// Prints the reason for a failure itself, so List and Cat only have to return 1. Init sets the
// version before Open reads the path, and the archive must not be used after a false result.
bool OpenArchive(CBfArchive &archive, const std::string &path) {
    archive.Init(kBfVersion);
    if (archive.Open(path.c_str()))
        return true;
    // Named as the game names a damaged archive: its path on this machine, forward slashes only.
    std::fprintf(stderr, "tbotool bf: %s: %s (error %d, detail %d)\n", host::ResolvePath(path).c_str(),
                 BfErrorText(archive.GetLastError()), static_cast<int>(archive.GetLastError()),
                 static_cast<int>(archive.GetErrorDetail()));
    return false;
}

// Walks the tree depth first. EnumFirst takes no folder argument and works on the archive's
// current directory, so a subfolder has to be made current before the recursive call. The prefix
// carries the path so far: a file b in folder a is printed as a\b, a tab and its size. Folders get
// no line of their own, so an empty one leaves no trace in the output.
void ListFolder(CBfArchive &archive, const std::string &prefix) {
    BfEnumeration e;
    for (bool more = archive.EnumFirst(e); more; more = archive.EnumNext(e)) {
        std::string path = prefix + e.entry->name;
        if (e.entry->flags == kBfDirectory) {
            archive.PushDir();
            archive.SetCurrentDir(e.entry->directory.get());
            ListFolder(archive, path + "\\");
            // Brings back the folder this loop was enumerating. Without it EnumNext would go on
            // with the subfolder still current.
            archive.RestoreDir();
        } else {
            std::printf("%s\t%u\n", path.c_str(), static_cast<unsigned>(e.record->size));
        }
    }
}

int Pack(const std::vector<std::string> &args) {
    if (args.size() != 3)
        return Usage();
    std::string error;
    if (!PackBfFolder(args[1], args[2], error)) {
        std::fprintf(stderr, "tbotool bf pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int List(const std::vector<std::string> &args) {
    if (args.size() != 2)
        return Usage();
    CBfArchive archive(256);
    if (!OpenArchive(archive, args[1]))
        return 1;
    ListFolder(archive, "");
    return 0;
}

int Cat(const std::vector<std::string> &args) {
    if (args.size() != 3)
        return Usage();
    CBfArchive archive(256);
    if (!OpenArchive(archive, args[1]))
        return 1;
    int32_t handle = -1;
    // A name that cannot be opened gives exit code 2, which sets it apart from the 1 of an archive
    // or output failure.
    if (!archive.OpenFile(args[2].c_str(), &handle, kBfBinary)) {
        std::fprintf(stderr, "tbotool bf cat: %s: not in %s\n", args[2].c_str(), args[1].c_str());
        return 2;
    }
    char buffer[64 * 1024];
    for (;;) {
        uint32_t got = 0;
        if (!archive.Read(handle, buffer, sizeof buffer, &got)) {
            std::fprintf(stderr, "tbotool bf cat: %s: %s\n", args[2].c_str(),
                         BfErrorText(archive.GetLastError()));
            return 1;
        }
        if (got > 0 && std::fwrite(buffer, 1, got, stdout) != got) {
            std::fputs("tbotool bf cat: cannot write the output\n", stderr);
            return 1;
        }
        // Only a short read ends the loop. A file of 70000 bytes takes two passes, 65536 and then
        // 4464; one of exactly 65536 fills the buffer and needs another pass that gets 0.
        if (got < sizeof buffer)
            break;
    }
    archive.CloseFile(handle);
    // Output may still sit in the stdio buffer, so a full disk or closed pipe may show only at
    // this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int RunBf(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    // The subcommand stays in args[0], so the counts the handlers check include it: 3 for pack and
    // cat, 2 for list.
    if (args[0] == "pack")
        return Pack(args);
    if (args[0] == "list")
        return List(args);
    if (args[0] == "cat")
        return Cat(args);
    return Usage();
}

} // namespace tools
