// tbotool fx: reads effect scripts as the engine reads a part's script.
#include "fx/fx_script.h"
#include "tools/commands.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool fx check FILE.ses\n", stderr);
    return 64;
}

} // namespace

int RunFx(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tbotool fx: cannot read '%s'\n", path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        std::fprintf(stderr, "tbotool fx: '%s' is too large\n", path.c_str());
        return 1;
    }
    // No model: the frames the script names are not looked for.
    CObjetEffets reader(nullptr, "");
    const std::string script = std::filesystem::path(path).stem().string();
    try {
        if (!reader.Parse(text.data(), static_cast<int32_t>(text.size()), script.c_str())) {
            std::fprintf(stderr, "tbotool fx: %s: line %d: a main block does not parse\n", path.c_str(),
                         reader.ErrorLine());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool fx: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    for (const CFXComponentRef &ref : reader.DeclaredComponents()) {
        if (ref.Type == kFXTextureSequence) {
            const auto &sequence = static_cast<const CFXTextureSequence &>(*ref.Component);
            std::printf("MAPPING %s", ref.Name.Text());
            if (sequence.IsInert()) {
                std::printf(" inert");
            } else {
                for (int32_t steps : sequence.StepsPerTexture)
                    std::printf(" %d", steps);
            }
            std::printf("\n");
        } else {
            const auto &variation = static_cast<const CFXVariation &>(*ref.Component);
            std::printf("TRANSPARENCY %s keys %d\n", ref.Name.Text(), variation.NbKeys);
        }
    }
    for (const CFXTableEntry &entry : reader.ScriptTable())
        std::printf("main %s %s\n", entry.FrameName, entry.Root->HoldsEndlessLoop() ? "endless" : "ends");
    return 0;
}

} // namespace tools
