// INI file: every section and key the bytes seem to name is read, written and read back, and a
// section is deleted, through the engine's INI functions.
#include "framework/ini_file.h"
#include "fuzz/fuzz_support.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The section and key names as a plain split of the lines would see them; the parser's own rules
// decide what they match.
std::vector<std::pair<std::string, std::string>> GuessKeys(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    size_t start = 0;
    while (start < text.size() && keys.size() < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t open = line.find('['), close = line.find(']');
        if (open != std::string::npos && close != std::string::npos && open < close) {
            section = line.substr(open + 1, close - open - 1);
            keys.emplace_back(section, "");
        } else if (size_t equals = line.find('='); equals != std::string::npos) {
            keys.emplace_back(section, line.substr(0, equals));
        }
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text = fuzz::AsString(data, size);
    // INI names are engine paths, not data-root names: the file's own path is given.
    static const std::string path = fuzz::PutFile("fuzz.ini", "");
    fuzz::PutFile("fuzz.ini", text);
    const char *file = path.c_str();
    fuzz::Guarded([&] {
        char buffer[256];
        // Writes rewrite the whole file: only the first few keys are written back.
        int32_t writes = 4;
        for (const auto &[section, key] : GuessKeys(text)) {
            if (section.find('\0') != std::string::npos || key.find('\0') != std::string::npos)
                continue;
            ReadIniString(file, section.c_str(), key.c_str(), buffer, sizeof buffer, "none");
            ReadIniInt(file, section.c_str(), key.c_str(), -1);
            ReadIniString(file, section.c_str(), key.c_str(), buffer, 4, nullptr);
            if (key.empty() || writes-- <= 0)
                continue;
            WriteIniString(file, section.c_str(), key.c_str(), "written");
            ReadIniString(file, section.c_str(), key.c_str(), buffer, sizeof buffer, "");
            WriteIniInt(file, section.c_str(), "number", -12);
            ReadIniInt(file, section.c_str(), "number", 0);
            WriteIniString(file, section.c_str(), key.c_str(), nullptr);
        }
        WriteIniString(file, "Added", "key", "value");
        ReadIniString(file, "Added", "key", buffer, sizeof buffer, "");
        WriteIniString(file, "Added", nullptr, nullptr);
    });
    return 0;
}
