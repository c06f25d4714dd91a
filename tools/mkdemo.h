#pragma once
#include <string>

namespace tools {

struct DemoOptions {
    // Packs the data (everything but the settings folder and the save folder) into TBO_DD.BF at
    // the installation's root instead of loose files, and turns [Install] "UseBIF" on.
    bool bigfile = false;
    // Starts the engine on the front end: [Debug] "Accueil" = 1 in the settings file.
    bool frontEnd = false;
};

// Writes the demo installation into `folder` (created when missing) from the project's demo/
// sources. Every data format the engine reads gets a small file here, made with the same writers
// the tests use. Returns false with `error` set on failure.
bool MakeDemo(const std::string &folder, std::string &error);
bool MakeDemo(const std::string &folder, const DemoOptions &options, std::string &error);

// The demo/ folder of the source tree this tool was built from.
std::string DemoSourceFolder();

} // namespace tools
