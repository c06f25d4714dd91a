#include "framework/debug_stream.h"

#include "host/debug_output.h"

DebugOutputFunction DebugOutput = &host::OutputDebugText;

CDebugStreamBuf::CDebugStreamBuf() : buffer(new char[kCapacity]), writePosition(buffer) {
    buffer[0] = 0;
}

// Text still pending at destruction is dropped, as it never saw its line feed.
CDebugStreamBuf::~CDebugStreamBuf() {
    delete[] buffer;
}

CDebugStreamBuf::int_type CDebugStreamBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        SendPending();
        return 0;
    }
    *writePosition = traits_type::to_char_type(c);
    if (c == '\n') {
        ++writePosition;
        SendPending();
    } else if (writePosition != buffer + capacity - 1) {
        ++writePosition;
    } else {
        // A full buffer sends its 1023 characters; the one just stored starts the next piece
        // rather than being overwritten by the terminator.
        char carried = *writePosition;
        SendPending();
        *writePosition++ = carried;
    }
    return 0;
}

void CDebugStreamBuf::SendPending() {
    *writePosition = 0;
    writePosition = buffer;
    if (DebugOutput)
        DebugOutput(buffer);
    buffer[0] = 0;
}

namespace {
CDebugStreamBuf gDebugStreamBuf;
}

std::ostream DebugStream(&gDebugStreamBuf);
