#pragma once
#include <string>

namespace host {

// The program's exit code when its display went away under it (the window system's connection
// lost): an input/output error, as such programs report it.
constexpr int kExitDisplayLost = 74;

// Ends the process through the runtime's normal exit (static destructors and exit handlers run).
[[noreturn]] void ExitProcess(int code);

// The application's message queue: only the quit message exists on Linux.
void PostQuitMessage(int code);
// True (and the code) when a quit message is waiting; takes it off the queue.
bool TakeQuitMessage(int& code);
// How many quit messages were posted since the process began.
unsigned long QuitMessagesPosted();

// The running process's number, unique among the processes alive at the same time.
unsigned long ProcessId();

} // namespace host
