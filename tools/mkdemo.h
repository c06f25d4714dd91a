#pragma once
#include <string>

namespace tools {

// Writes the demo installation into `folder` (created when missing). Every data format the
// engine reads gets a small file here, made with the same writers the tests use. Returns false
// with `error` set on failure.
bool MakeDemo(const std::string& folder, std::string& error);

} // namespace tools
