#pragma once
// Replacing and removing files, for writers that must never leave a half-written file in place of
// a good one: they write a temporary file beside the target and replace the target with it.
#include <string>

namespace host {

// Flushes the source to the disk, then renames it over the target in one step (both engine paths,
// see ResolvePath; they must lie on one file system, as files of one folder do). On failure the
// target is as it was and the source stays. False with errno-style detail in *error when given.
bool ReplaceFile(const std::string &source, const std::string &target, int *error = nullptr);

// Writes `bytes` as the whole new content of `path`: into a temporary file beside it, then
// replacing it. On failure the old file is as it was and the temporary file is gone.
bool WriteFileReplacing(const std::string &path, const std::string &bytes);

// Removes one file. False when nothing was removed.
bool RemoveFile(const std::string &path);

} // namespace host
