// Registry file: every key block and value name the bytes seem to hold is queried in each typed
// form, then a value is set, read back and deleted, so the file is parsed, rewritten and parsed
// again.
#include "framework/registry.h"
#include "fuzz/fuzz_support.h"
#include "host/registry_file.h"

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> GuessValues(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> values;
    std::string key;
    size_t start = 0;
    while (start < text.size() && values.size() < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            key =
                line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
            values.emplace_back(key, "");
        } else if (line.size() > 1 && line[0] == '"') {
            const size_t close = line.find('"', 1);
            values.emplace_back(key,
                                line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text = fuzz::AsString(data, size);
    fuzz::PutFile("config/registry.ini", text);
    fuzz::Guarded([&] {
        for (const auto &[key, name] : GuessValues(text)) {
            host::RegistryValue value;
            std::string string;
            uint32_t number = 0;
            host::RegistryKeyExists(key);
            host::RegistryQueryValue(key, name, value);
            host::RegistryGetString(key, name, string);
            host::RegistryGetDword(key, name, number);
        }
        char buffer[64];
        ReadRegistryInt("Zarn", "Tamber's Oath", "Options", "display size", 0);
        ReadRegistryString("Zarn", "Tamber's Oath", "Options", "sound drv", buffer, sizeof buffer, "");
        host::RegistryValue bytes;
        bytes.type = host::kRegBinary;
        bytes.data = {1, 2, 0xFF};
        host::RegistrySetValue("software\\fuzz", "raw", bytes);
        host::RegistryQueryValue("software\\fuzz", "raw", bytes);
        host::RegistryDeleteValue("software\\fuzz", "raw");
        host::RegistryDeleteKey("software\\fuzz");
    });
    // A file with lines not understood is kept aside at its first write, never over a copy kept
    // before: every input starts without the copy the one before it left.
    fuzz::RemoveFile("config/registry.ini.bad");
    return 0;
}
