#pragma once
// The headless start-up that the interface commands share: an installation set up as start-up
// sets it up (settings, a headless display of the given width, the interface texts and font, the
// standard tasks), with its registry in a private folder.
#include "host/process.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tools {

// A private registry folder, so that the tool never writes the player's settings.
// A run can also end through the process's exit (its frame limit, a quit taken by the engine's
// message pump), which skips the destructor: the folder is then removed at exit.
class ConfigFolder {
public:
    ConfigFolder() {
        path_ = (std::filesystem::temp_directory_path() / ("tbotool_ui_" + std::to_string(host::ProcessId()))).string();
        // A folder of the same name is left from a run that crashed with this process number.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_, ec);
        RemovedAtExit() = path_;
        static const bool registered = std::atexit(&RemoveAtExit) == 0;
        (void)registered;
    }
    ~ConfigFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        RemovedAtExit().clear();
    }
    ConfigFolder(const ConfigFolder &) = delete;
    ConfigFolder &operator=(const ConfigFolder &) = delete;
    const std::string &Path() const { return path_; }

private:
    // Made before the exit handler is registered, so it is still there when the handler runs.
    static std::string &RemovedAtExit() {
        static std::string path;
        return path;
    }
    static void RemoveAtExit() {
        if (RemovedAtExit().empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(RemovedAtExit(), ec);
    }

    std::string path_;
};

// Throws std::runtime_error when the installation or the display cannot be opened.
void SetUpUiHost(const std::string &folder, int32_t width, const std::string &configDir);

} // namespace tools
