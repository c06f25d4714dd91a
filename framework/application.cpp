#include "framework/application.h"

#include "framework/scheduler.h"
#include "host/options.h"
#include "host/process.h"

#include <cstring>
#include <memory>
#include <thread>

namespace {

struct ArgumentStore {
    std::unique_ptr<char[]> buffer;
    std::vector<char*> list;
};

ArgumentStore& Arguments() {
    static ArgumentStore store;
    return store;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Ending the program from deep inside a frame (a modal screen's loop, a task's Run) unwinds to
// Main first: every screen on the way is left and deleted by whoever owns it, and the exit hook
// then takes down only what is still registered. Not a std::exception, so that no handler of
// engine errors mistakes it for one.
struct ProgramEnd {
    int code;
};

// The thread in Main's loop (start hook, main loop, exit hook), or none.
std::thread::id gUnwindingThread;
bool gUnwinding = false;

bool CanUnwind() {
    return gUnwinding && gUnwindingThread == std::this_thread::get_id();
}

} // namespace

AppGlobals& GetAppGlobals() {
    static AppGlobals globals;
    return globals;
}

CAppHook& GetStartCallback() {
    static CAppHook hook;
    return hook;
}
CAppHook& GetExitCallback() {
    static CAppHook hook;
    return hook;
}
CErrorHook& GetErrorCallback() {
    static CErrorHook hook;
    return hook;
}

void SetStartCallback(const CAppHook& holder) { GetStartCallback().Assign(holder); }
void SetExitCallback(const CAppHook& holder) { GetExitCallback().Assign(holder); }
void SetErrorCallback(const CErrorHook& holder) { GetErrorCallback().Assign(holder); }

std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    const char* p = commandLine ? commandLine : "";
    while (IsBlank(*p))
        ++p;
    while (*p) {
        std::string arg;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                arg += *p++;
            if (*p == '"')
                ++p;
        } else {
            while (*p && !IsBlank(*p)) {
                if (*p != '"')
                    arg += *p;
                ++p;
            }
        }
        args.push_back(std::move(arg));
        while (IsBlank(*p))
            ++p;
    }
    return args;
}

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand) {
    AppGlobals& g = GetAppGlobals();
    g.instance = instance;
    g.previousInstance = previousInstance;
    g.commandLine = commandLine;
    g.showCommand = showCommand;

    const char* full = host::GetCommandLine();
    std::vector<std::string> split = SplitCommandLine(full);
    // The list grows with the arguments: the original's fixed room for 256 would drop the rest.
    ArgumentStore& store = Arguments();
    size_t length = std::strlen(full);
    store.buffer = std::make_unique<char[]>(length + 1 + split.size());
    store.list.clear();
    char* out = store.buffer.get();
    for (const std::string& a : split) {
        std::memcpy(out, a.c_str(), a.size() + 1);
        store.list.push_back(out);
        out += a.size() + 1;
    }
    store.list.push_back(nullptr);

    CApplication application;
    application.Main(static_cast<int>(split.size()), store.list.data());
    return 0;
}

void CApplication::Main(int argumentCount, char** argumentVector) {
    AppGlobals& g = GetAppGlobals();
    g.argumentCount = argumentCount;
    g.argumentVector = argumentVector;
    int code = 0;
    gUnwindingThread = std::this_thread::get_id();
    gUnwinding = true;
    try {
        if (GetStartCallback())
            GetStartCallback().Call(*this);
        RunMainLoop();
        gUnwinding = false;
        if (GetExitCallback())
            GetExitCallback().Call(*this);
    } catch (const ProgramEnd& end) {
        // Nothing of the frame is left on the stack: the exit hook runs as after the main loop.
        gUnwinding = false;
        Exit(end.code);
    } catch (const std::exception& e) {
        gUnwinding = false;
        if (GetErrorCallback())
            GetErrorCallback().Call(e);
        // An escaping exception is a failure: report it to whoever started the process.
        code = 1;
    }
    host::ExitProcess(code);
}

void CApplication::Exit(int code) {
    if (CanUnwind()) {
        gUnwinding = false;
        throw ProgramEnd{code};
    }
    if (GetExitCallback())
        GetExitCallback().Call(*this);
    host::ExitProcess(code);
}
