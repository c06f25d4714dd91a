/*
 * Replaces the process-wide data roots and archive mode before running the loader, and leaves them
 * changed on return. Exceptions other than std::domain_error pass through to the caller.
 */
#include "tools/read_from_disk.h"

#include "framework/data_roots.h"
#include "framework/utf8.h"

#include <cstdio>
#include <stdexcept>

namespace tools {

int ReadFromDisk(const std::function<bool()> &load, const std::string &notRead) {
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot("");
    try {
        if (load())
            return 0;
        std::fprintf(stderr, "%s\n", notRead.c_str());
    } catch (const std::domain_error &e) {
        std::fprintf(stderr, "%s\n", AnsiToUtf8(e.what()).c_str());
    }
    return 1;
}

} // namespace tools
