// tbotool cat: reads string catalogs as the engine reads them.
#include "framework/catalog.h"
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool cat get CATALOG N\n", stderr);
    return 64;
}

// Accepts decimal digits with an optional leading minus, and leaves number untouched on failure.
// The length limit keeps the sum far inside 64 bits, so the digit loop cannot overflow.
bool ParseNumber(const std::string &text, int32_t &number) {
    if (text.empty() || text.size() > 10)
        return false;
    int64_t value = 0;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus sign has no digits and would otherwise pass as 0.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    // Ten digits can still exceed 32 bits: 3000000000 gets through the loop and is refused here.
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    number = static_cast<int32_t>(value);
    return true;
}

} // namespace

int RunCat(const std::vector<std::string> &args) {
    int32_t number = 0;
    if (args.size() != 3 || args[0] != "get" || !ParseNumber(args[2], number))
        return Usage();
    CCatalog catalog;
    // A nonzero result is already the exit code, so it is handed on unchanged; the lookup below
    // runs only after a load that gave 0.
    if (int code = ReadFromDisk([&] { return catalog.Load(args[1].c_str()); },
                                "tbotool cat: cannot read a catalog from '" + args[1] + "'"))
        return code;
    CWStr text;
    if (!catalog.GetString(number, text)) {
        std::fprintf(stderr, "tbotool cat get: %d: not in %s\n", static_cast<int>(number), args[1].c_str());
        return 1;
    }
    std::string utf8 = WideToUtf8(text.Text()) + "\n";
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}

} // namespace tools
