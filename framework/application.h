#pragma once
// The process's entry and exit, and the three application hooks (start, exit, error).
#include "framework/functor.h"

#include <exception>
#include <string>
#include <vector>

class CApplication {
public:
    // Runs the application: start hook, main loop, exit hook; then ends the process. Never returns.
    [[noreturn]] void Main(int argumentCount, char** argumentVector);
    // Runs the exit hook, then ends the process with the code. Never returns. Called on Main's
    // thread while Main runs, it first unwinds to Main (every modal loop on the way is left and its
    // screen deleted by its owner), so the exit hook never deletes a task that is still running.
    [[noreturn]] void Exit(int code);
};

using CAppHook = CFunctorHolder<CApplication>;
using CErrorHook = CFunctorHolder<const std::exception>;

void SetStartCallback(const CAppHook& holder);
void SetExitCallback(const CAppHook& holder);
void SetErrorCallback(const CErrorHook& holder);

CAppHook& GetStartCallback();
CAppHook& GetExitCallback();
CErrorHook& GetErrorCallback();

// Splits a command line into arguments: blanks and tabs separate them, a leading double quote runs
// the argument to the next double quote (or the end), other double quotes are dropped.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// The process entry: records the start-up values, splits the process's full command line
// (host::GetCommandLine) and runs CApplication::Main. Never returns in practice.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// Application globals written by the entry point.
struct AppGlobals {
    void* instance = nullptr;
    void* previousInstance = nullptr;
    const char* commandLine = nullptr;
    int showCommand = 0;
    int argumentCount = 0;
    char** argumentVector = nullptr;
};
AppGlobals& GetAppGlobals();
