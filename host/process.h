#pragma once
#include <string>

namespace host {

// Ends the process through the runtime's normal exit (static destructors and exit handlers run).
[[noreturn]] void ExitProcess(int code);

// The application's message queue: only the quit message exists on Linux.
void PostQuitMessage(int code);
// True (and the code) when a quit message is waiting; takes it off the queue.
bool TakeQuitMessage(int& code);

} // namespace host
