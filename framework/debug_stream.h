#pragma once
// The debug stream: trace lines for developers, one line at a time to the debugger output (stderr
// when TBO_DEBUG is set). Nothing of it reaches the player. Main thread only.
#include <cstdint>
#include <ostream>
#include <streambuf>

// The function every completed line is handed to (zero-terminated 8-bit text).
using DebugOutputFunction = void (*)(const char *text);
extern DebugOutputFunction DebugOutput;

// Gathers characters until a line feed, then sends the line with its line feed. It has no put area
// of the base class, so every character reaches overflow. Flushing sends nothing: a line without
// its line feed stays pending.
class CDebugStreamBuf : public std::streambuf {
public:
    static constexpr int32_t kCapacity = 1024;

    CDebugStreamBuf();
    CDebugStreamBuf(const CDebugStreamBuf &) = delete;
    CDebugStreamBuf &operator=(const CDebugStreamBuf &) = delete;
    ~CDebugStreamBuf() override;

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override { return 0; }
    int sync() override { return 0; }

private:
    void SendPending();

    char *buffer;
    char *writePosition;
    int32_t capacity = kCapacity;
};

extern std::ostream DebugStream;
