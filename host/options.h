#pragma once
// Options of the Linux host layer. They come before anything the engine reads; the engine's own
// argument list is whatever follows them.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Options {
    std::string install;        // --install DIR
    std::string configDir;      // --config-dir DIR
    std::string inputFile;      // --input FILE (scripted input)
    std::string boxLog;         // --box-log FILE
    std::string screenshotDir;  // --screenshot DIR
    std::string soundOut;       // --sound-out FILE.wav
    bool headless = false;      // --headless
    int64_t frames = -1;        // --frames N; -1 runs until the program ends by itself
    double fixedStepMs = 0.0;   // --fixed-step MS; 0 keeps the real clock
    bool forceCpuFeatures = false;
    uint32_t cpuFeatures = 0;   // --cpu-features HEX
};

// The options in force for this process.
Options& GetOptions();

struct ParseResult {
    bool ok = true;                  // false: print `message` and exit with `exitCode`
    int exitCode = 0;                // 64 for a refused option, 0 for --help
    std::string message;
    std::vector<std::string> rest;   // what follows the host options: the engine's arguments
};

// Parses argv[1..]; leaves the result in `out`. Pure: touches no global.
ParseResult ParseOptions(int argc, const char* const* argv, Options& out);

std::string UsageText(const char* program);

// The exit code of a start without --headless in a build that cannot open a window.
constexpr int kNoWindowExitCode = 69;
// Refuses a start without --headless when the build has no window (`windowBuilt` false): such a run
// would draw, unseen, as fast as it can until killed. The message is one line for stderr.
ParseResult CheckWindowedStart(const Options& options, bool windowBuilt);

// The process's full command line rebuilt from argv, as the engine's entry expects it: each
// argument quoted when it holds a blank, a tab or is empty.
std::string BuildCommandLine(const std::vector<std::string>& args);

// What BuildCommandLine built for this process (set once by main).
void SetCommandLine(std::string line);
const char* GetCommandLine();

} // namespace host
