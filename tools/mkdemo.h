#pragma once
#include <string>

namespace tools {

struct DemoOptions {
    // Writes a CD installation on archives instead of loose files: the data (everything but the
    // settings folder and the save folder) in TBO_DD.BF at the installation's root, but the movies
    // and the voices in TBO_CD.BF in the disc's folder (kDemoDiscFolder), [Install] "Type" = CD and
    // "UseBIF" = 1, and config/registry.ini naming that folder, relative to the installation, as
    // the pseudo CD (label kDemoDiscLabel). The screen pictures read from disk (.tga) and each
    // language's locale.ini stay on disk too.
    bool bigfile = false;
    // Starts the engine on the front end: [Debug] "Accueil" = 1 in the settings file.
    bool frontEnd = false;
};

// The packed demo's disc: a folder of the installation, and the volume label a CD installation
// asks for.
inline constexpr const char *kDemoDiscFolder = "CD";
inline constexpr const char *kDemoDiscLabel = "TAMBOATH1";

// The registry file's lines that make a folder the pseudo CD drive holding the demo's disc; a
// relative folder lies in the installation folder.
std::string DemoPseudoCdRegistryText(const std::string &discFolder);

// Writes the demo installation into `folder` (created when missing) from the project's demo/
// sources. Every data format the engine reads gets a small file here, made with the same writers
// the tests use. Returns false with `error` set on failure.
bool MakeDemo(const std::string &folder, std::string &error);
bool MakeDemo(const std::string &folder, const DemoOptions &options, std::string &error);

// The demo/ folder of the source tree this tool was built from.
std::string DemoSourceFolder();

} // namespace tools
