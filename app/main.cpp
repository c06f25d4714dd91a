// The Linux entry: host options first, then the engine's own entry with the rebuilt command line.
#include "app/game.h"
#include "app/launch.h"
#include "app/startup.h"
#include "framework/clock.h"
#include "host/clock.h"
#include "host/device3d.h"
#include "host/display.h"
#include "host/input.h"
#include "host/message_box.h"
#include "host/options.h"
#include "host/sdl_window.h"

#include <cstdio>
#include <string>

// Host settings are applied before WinMain runs the engine. An early return gives the process its
// exit code: the parser's or the window check's own, 64 for an input script that does not load, 70
// when the application hooks are not registered.
int main(int argc, char **argv) {
    host::Options &options = host::GetOptions();
    host::ParseResult parsed = host::ParseOptions(argc, argv, options);
    if (!parsed.ok) {
        // Parsing can stop the program without an error: exit code 0 sends the message to stdout,
        // any other to stderr.
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const host::ParseResult start = host::CheckWindowedStart(options, host::WindowBuilt());
    if (!start.ok) {
        std::fputs(start.message.c_str(), stderr);
        return start.exitCode;
    }
    if (!options.boxLog.empty())
        host::SetBoxLog(options.boxLog);
    // Milliseconds become seconds, so 40 gives 0.04; zero or less leaves the clock alone.
    if (options.fixedStepMs > 0)
        host::SetFixedStep(options.fixedStepMs / 1000.0);
    if (options.forceCpuFeatures)
        ForceProcessorFeatures(options.cpuFeatures);
    if (!options.inputFile.empty()) {
        std::string error;
        if (!host::GetInput().LoadScript(options.inputFile, error)) {
            std::fprintf(stderr, "tamboath: %s\n", error.c_str());
            return 64;
        }
    }
    host::SetDeviceCallRecording(false);
    host::GetDisplay().SetWindowed(!options.headless);
    host::GetDisplay().SetFrameLimit(options.frames);
    host::GetDisplay().SetScreenshotDir(options.screenshotDir);

    // The program name comes first, even with argc 0, followed by just the arguments the option
    // parser left over.
    std::vector<std::string> args{argc > 0 ? argv[0] : "tamboath"};
    args.insert(args.end(), parsed.rest.begin(), parsed.rest.end());
    host::SetCommandLine(host::BuildCommandLine(args));
    // Reading this flag also links in the hooks' static registration, so the test must stay.
    if (!gAppCallbacksRegistered)
        return 70;
    // The frame callback builds the game task through this hook once the launch flow has run.
    CreateGameTask = &NewGameTask;
    return WinMain(nullptr, nullptr, host::GetCommandLine(), 1);
}
