/*
 * Writes a byte string to disk as one whole file, reporting failure by its return value and a
 * message.
 */
#include "tools/file_out.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

bool WriteFileBytes(const std::string &path, const std::string &bytes, std::string &error) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, which flushes the buffer, so one check covers a failed open, write or
    // flush.
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace tools
