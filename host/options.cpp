/*
 * Turns argv into host options plus the engine's remaining arguments, and joins arguments into one
 * command line string. Parsing and the window check print nothing and do not exit: a refusal or a
 * help request travels back in a ParseResult for the caller to act on. The process-wide options
 * and command line live in function-local statics, created at first use, so they can be reached
 * even during static initialisation.
 */
#include "host/options.h"

#include <cerrno>
#include <cstdlib>

namespace host {

Options& GetOptions() {
    static Options options;
    return options;
}

std::string UsageText(const char* program) {
    std::string p = program ? program : "tamboath";
    return "usage: " + p +
           " [--install DIR] [--config-dir DIR] [--headless] [--frames N] [--fixed-step MS]\n"
           "       [--input FILE] [--box-log FILE] [--screenshot DIR] [--sound-out FILE.wav] [--cpu-features HEX] [--help]\n";
}

namespace {
// Leaves `value` untouched on refusal. A leading sign is refused first because strtoull would
// accept "-1" and wrap it to a huge number; "12x" is refused because the conversion stops before
// the end of the text.
bool ParseUnsigned(const std::string& text, int base, uint64_t max, uint64_t& value) {
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so a stale error would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    value = v;
    return true;
}
} // namespace

ParseResult ParseOptions(int argc, const char* const* argv, Options& out) {
    ParseResult r;
    const char* program = argc > 0 ? argv[0] : "tamboath";
    // Fills `r` and returns a copy, so that `return refuse(...)` ends the parse. Options read
    // before the refused one are already stored in `out`.
    auto refuse = [&](const std::string& why) {
        r.ok = false;
        r.exitCode = 64;
        r.message = std::string(program) + ": " + why + "\n" + UsageText(program);
        return r;
    };
    // The index is shared with the last loop: this one stops at the first argument not starting
    // with "--", which goes to the engine, or just past a lone "--", which is dropped. "--headless
    // -- --x" leaves "--x" for the engine.
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.rfind("--", 0) != 0)
            break;
        if (a == "--help") {
            r.ok = false;
            r.exitCode = 0;
            r.message = UsageText(program);
            return r;
        }
        if (a == "--headless") {
            out.headless = true;
            continue;
        }
        // A new option with a value must be added both here and to the chain below, or it is
        // refused as unknown.
        static const char* const withValue[] = {"--install", "--config-dir", "--input",     "--box-log",
                                                "--screenshot", "--frames",  "--fixed-step", "--cpu-features",
                                                "--sound-out"};
        bool known = false;
        for (const char* name : withValue)
            known = known || a == name;
        if (!known)
            return refuse("unknown option '" + a + "'");
        if (i + 1 >= argc)
            return refuse("option '" + a + "' needs a value");
        // The next argument is taken as the value whatever it looks like, even when it starts with
        // "--".
        std::string v = argv[++i];
        uint64_t n = 0;
        if (a == "--install")
            out.install = v;
        else if (a == "--config-dir")
            out.configDir = v;
        else if (a == "--input")
            out.inputFile = v;
        else if (a == "--box-log")
            out.boxLog = v;
        else if (a == "--screenshot")
            out.screenshotDir = v;
        else if (a == "--sound-out")
            out.soundOut = v;
        else if (a == "--frames") {
            // The INT64_MAX limit keeps the cast below from turning negative, so the -1 that means
            // no limit cannot come from the command line.
            if (!ParseUnsigned(v, 10, INT64_MAX, n))
                return refuse("--frames takes a whole number");
            out.frames = static_cast<int64_t>(n);
        } else if (a == "--fixed-step") {
            if (!ParseUnsigned(v, 10, 1000000, n) || n == 0)
                return refuse("--fixed-step takes a whole number of milliseconds from 1 to 1000000");
            out.fixedStepMs = static_cast<double>(n);
        } else if (a == "--cpu-features") {
            std::string hex = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0 ? v.substr(2) : v;
            if (!ParseUnsigned(hex, 16, 0xFFFFFFFFull, n))
                return refuse("--cpu-features takes a 32-bit hexadecimal word");
            // The separate flag lets a given word of 0 be told from no word at all.
            out.forceCpuFeatures = true;
            out.cpuFeatures = static_cast<uint32_t>(n);
        }
    }
    for (; i < argc; ++i)
        r.rest.emplace_back(argv[i]);
    return r;
}

ParseResult CheckWindowedStart(const Options& options, bool windowBuilt) {
    ParseResult r;
    if (options.headless || windowBuilt)
        return r;
    r.ok = false;
    r.exitCode = kNoWindowExitCode;
    r.message = "tamboath: no window (built without SDL2): start it with --headless\n";
    return r;
}

// The arguments "game", "a b" and an empty one become: game "a b" "".
std::string BuildCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += ' ';
        const std::string& a = args[i];
        bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
        if (quote)
            line += '"';
        line += a;
        if (quote)
            line += '"';
    }
    return line;
}

namespace {
std::string& CommandLineStorage() {
    static std::string line;
    return line;
}
} // namespace

void SetCommandLine(std::string line) { CommandLineStorage() = std::move(line); }
// The pointer goes into the stored string, so it holds only until the next SetCommandLine; before
// the first one it points to an empty text.
const char* GetCommandLine() { return CommandLineStorage().c_str(); }

} // namespace host
