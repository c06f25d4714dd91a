// tbotool fx: reads effect scripts as the engine reads a part's script, and effect descriptors.
#include "framework/data_roots.h"
#include "framework/utf8.h"
#include "fx/fx_effet.h"
#include "fx/fx_script.h"
#include "tools/commands.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tools {

namespace {

// Exit code 64 marks a bad command line, apart from the 1 returned for a file that is rejected.
int Usage() {
    std::fputs("usage: tbotool fx check FILE.ses|FILE.eff\n", stderr);
    return 64;
}

// Keeps a printed column filled when its text is empty. The pointer leads into `text` itself, so
// it must be used while that string lives.
const char *OrDash(const std::string &text) {
    return text.empty() ? "-" : text.c_str();
}

// An effect descriptor read as the engine reads it, from the file's folder as the only data root.
int CheckEff(const std::string &path) {
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file)) {
        std::fprintf(stderr, "tbotool fx: cannot read '%s'\n", path.c_str());
        return 1;
    }
    // The roots are cleared before the file's folder is added, so a file of the same name
    // elsewhere cannot be found instead. They are not put back on return.
    SetBigFileMode(false);
    ClearDataRoots();
    // "fx/fire.eff" gives the root "fx/"; a bare "fire.eff" has no parent path and gives "./".
    const std::string folder = file.has_parent_path() ? file.parent_path().string() + "/" : std::string("./");
    AddDataRoot(folder.c_str());
    try {
        // The effect gets the name without folder or extension, "fire" for "fx/fire.eff", so
        // loading it depends on the root added above.
        CFXEffet effet(nullptr, nullptr, "", file.stem().string().c_str());
        if (!effet.LoadEff()) {
            std::fprintf(stderr, "tbotool fx: cannot read '%s'\n", path.c_str());
            return 1;
        }
        // PersoDef is tested before it is dereferenced. A descriptor that loads but is neither
        // kind prints "none" and still counts as a success.
        if (effet.Kind == CFXEffet::kAutonome) {
            std::printf("AUTONOME\n");
            for (const auto &def : effet.PartDefs)
                std::printf("part %s %s %s zbuffer=%d frame=%s sound=%s volume=%d loop=%d\n",
                            def->Model.c_str(), def->PartName.c_str(), def->Script.c_str(), def->ZBuffer,
                            OrDash(def->Frame), OrDash(def->Sound), def->Volume, def->Loop);
        } else if (effet.PersoDef) {
            std::printf("PERSO\n");
            const CFXPersoDef &def = *effet.PersoDef;
            std::printf("perso %s sound=%s volume=%d loop=%d\n", def.Script.c_str(), OrDash(def.Sound),
                        def.Volume, def.Loop);
        } else {
            std::printf("none\n");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool fx: %s: %s\n", path.c_str(), AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    return 0;
}

// Only `text` is lowered, so `end` must be given in lower case: "A.EFF" matches ".eff", but
// nothing would match ".EFF".
bool EndsWithNoCase(const std::string &text, const std::string &end) {
    if (text.size() < end.size())
        return false;
    // The cast matters for bytes above 127: std::tolower is undefined for a negative char value.
    for (size_t k = 0; k < end.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + k])) != end[k])
            return false;
    return true;
}

} // namespace

int RunFx(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[0] != "check")
        return Usage();
    const std::string &path = args[1];
    // The extension alone picks the reader: any name that does not end in ".eff" is parsed as a
    // script, whether or not it ends in ".ses".
    if (EndsWithNoCase(path, ".eff"))
        return CheckEff(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tbotool fx: cannot read '%s'\n", path.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parse takes its length as int32_t, so a larger size must be refused before the cast below.
    if (text.size() > static_cast<size_t>(INT32_MAX)) {
        std::fprintf(stderr, "tbotool fx: '%s' is too large\n", path.c_str());
        return 1;
    }
    // No model: the frames the script names are not looked for.
    CObjetEffets reader(nullptr, "");
    // The reader is given the bare script name: "fx/walk.ses" becomes "walk".
    const std::string script = std::filesystem::path(path).stem().string();
    try {
        if (!reader.Parse(text.data(), static_cast<int32_t>(text.size()), script.c_str())) {
            std::fprintf(stderr, "tbotool fx: %s: line %d: a main block does not parse\n", path.c_str(),
                         reader.ErrorLine());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool fx: %s: %s\n", path.c_str(), AnsiToUtf8(e.what()).c_str());
        return 1;
    }
    // The engine drops what it cannot read and goes on; a checker says so.
    if (reader.CutDeclarationLine() != 0) {
        std::fprintf(stderr, "tbotool fx: %s: line %d: a declaration runs to the end of the file (cut?)\n",
                     path.c_str(), reader.CutDeclarationLine());
        return 1;
    }
    // Either list alone is enough: a script with only declarations, or only main blocks, passes.
    if (reader.DeclaredComponents().empty() && reader.ScriptTable().empty()) {
        std::fprintf(stderr, "tbotool fx: %s: no declaration and no main block (empty or not an effect script)\n",
                     path.c_str());
        return 1;
    }
    for (const CFXComponentRef &ref : reader.DeclaredComponents()) {
        // The type decides the static_cast: whatever is not a texture sequence is taken for a
        // CFXVariation, so a further component type would need its own branch here.
        if (ref.Type == kFXTextureSequence) {
            const auto &sequence = static_cast<const CFXTextureSequence &>(*ref.Component);
            std::printf("MAPPING %s", ref.Name.Text());
            if (sequence.IsInert()) {
                std::printf(" inert");
            } else {
                // One number per texture, on the same line: steps of 4 and 2 under the name FIRE
                // print "MAPPING FIRE 4 2".
                for (int32_t steps : sequence.StepsPerTexture)
                    std::printf(" %d", steps);
            }
            std::printf("\n");
        } else {
            const auto &variation = static_cast<const CFXVariation &>(*ref.Component);
            std::printf("TRANSPARENCY %s keys %d\n", ref.Name.Text(), variation.NbKeys);
        }
    }
    // Printed after the declarations, one line per table entry; an endless loop is reported as a
    // fact, not as an error.
    for (const CFXTableEntry &entry : reader.ScriptTable())
        std::printf("main %s %s\n", entry.FrameName, entry.Root->HoldsEndlessLoop() ? "endless" : "ends");
    return 0;
}

} // namespace tools
