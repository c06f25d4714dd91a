// The driver of a fuzz target where libFuzzer is not linked (the gcc build): runs every file
// named on the command line, and every file inside the folders named, once through the target.
// "-timeout=N", as libFuzzer takes it, ends the process with exit code 70 when one input runs
// longer than N seconds. Exit code 0 when all ran; a fault ends the process through the sanitizers.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Defined by the targets that prepare something once, as libFuzzer calls it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// What the alarm prints: written before each input, so that the handler only writes it out.
char gTimeoutMessage[4096];

void OnTimeout(int) {
    const ssize_t ignored = write(2, gTimeoutMessage, std::strlen(gTimeoutMessage));
    (void)ignored;
    _exit(70);
}

} // namespace

int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;
    unsigned timeout = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) {
            timeout = static_cast<unsigned>(std::strtoul(argv[i] + 9, nullptr, 10));
            continue;
        }
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto &entry : fs::recursive_directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (fs::exists(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    // A fixed order, so that a run is the same wherever the folders come from.
    std::sort(inputs.begin(), inputs.end());
    if (timeout > 0)
        std::signal(SIGALRM, OnTimeout);
    for (const fs::path &path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "running %s (%zu bytes)\n", path.string().c_str(), bytes.size());
        std::snprintf(gTimeoutMessage, sizeof gTimeoutMessage, "timeout: %s ran longer than %u s\n",
                      path.string().c_str(), timeout);
        alarm(timeout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        alarm(0);
    }
    std::fprintf(stderr, "%zu inputs ran\n", inputs.size());
    return 0;
}
