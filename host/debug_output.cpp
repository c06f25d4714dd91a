#include "host/debug_output.h"

#include "framework/utf8.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void OutputDebugText(const char *text) {
    // Asked on every line so that a test or a debugging session can switch it on at run time.
    if (!text || !std::getenv("TBO_DEBUG"))
        return;
    std::string utf8 = AnsiToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace host
