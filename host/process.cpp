#include "host/process.h"

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {
bool gQuitPosted = false;
unsigned long gQuitsPosted = 0;
int gQuitCode = 0;
} // namespace

void ExitProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

void PostQuitMessage(int code) {
    gQuitPosted = true;
    ++gQuitsPosted;
    gQuitCode = code;
}

unsigned long QuitMessagesPosted() { return gQuitsPosted; }

bool TakeQuitMessage(int& code) {
    if (!gQuitPosted)
        return false;
    gQuitPosted = false;
    code = gQuitCode;
    return true;
}

} // namespace host
