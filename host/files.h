#pragma once
#include <string>

namespace host {

bool IsDirectory(const std::string& path);

} // namespace host
