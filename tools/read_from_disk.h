#pragma once
// The check and dump commands read one file named by its path on disk, through the engine's own
// readers.
#include <functional>
#include <string>

namespace tools {

// Makes the current folder the only data root (no archives), then runs `load`. 0 when it answers
// true. Otherwise 1, after printing on stderr either the engine's fatal text (as UTF-8) or, when
// `load` answered false, `notRead` and a line feed.
int ReadFromDisk(const std::function<bool()> &load, const std::string &notRead);

} // namespace tools
