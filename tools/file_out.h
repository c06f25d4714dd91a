#pragma once
// How the writers put a file on disk.
#include <string>

namespace tools {

// Writes the bytes as the whole file, making its folder first when needed. False, with `error`
// naming the file, when it cannot be written.
bool WriteFileBytes(const std::string &path, const std::string &bytes, std::string &error);

} // namespace tools
