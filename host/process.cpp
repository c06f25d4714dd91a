#include "host/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace host {

namespace {
// A movie's presentation thread can post the quit (the frame limit reached by its flip).
std::atomic<bool> gQuitPosted{false};
std::atomic<unsigned long> gQuitsPosted{0};
std::atomic<int> gQuitCode{0};
} // namespace

void ExitProcess(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

void PostQuitMessage(int code) {
    gQuitCode = code;
    ++gQuitsPosted;
    gQuitPosted = true;
}

unsigned long QuitMessagesPosted() { return gQuitsPosted; }

bool TakeQuitMessage(int& code) {
    if (!gQuitPosted.exchange(false))
        return false;
    code = gQuitCode;
    return true;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

} // namespace host
