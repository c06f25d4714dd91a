#pragma once
// The headless start-up that the interface commands share: an installation set up as start-up
// sets it up (settings, a headless display of the given width, the interface texts and font, the
// standard tasks), with its registry in a private folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tools {

// A private registry folder, so that the tool never writes the player's settings.
class ConfigFolder {
public:
    ConfigFolder() {
        path_ = (std::filesystem::temp_directory_path() / ("tbotool_ui_" + std::to_string(getpid()))).string();
        std::error_code ec;
        std::filesystem::create_directories(path_, ec);
    }
    ~ConfigFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ConfigFolder(const ConfigFolder &) = delete;
    ConfigFolder &operator=(const ConfigFolder &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// Throws std::runtime_error when the installation or the display cannot be opened.
void SetUpUiHost(const std::string &folder, int32_t width, const std::string &configDir);

} // namespace tools
