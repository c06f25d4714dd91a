#pragma once
// Replacing and removing files, for writers that must never leave a half-written file in place of
// a good one: they write a temporary file beside the target and replace the target with it. And
// reading a file whole without ever waiting on what is not a file (a named pipe, a device).
#include <string>

namespace host {

// Flushes the source to the disk, then renames it over the target in one step (both engine paths,
// see ResolvePath; they must lie on one file system, as files of one folder do). On failure the
// target is as it was and the source stays. False with errno-style detail in *error when given.
bool ReplaceFile(const std::string &source, const std::string &target, int *error = nullptr);

// Writes `bytes` as the whole new content of `path`: into a temporary file of its own beside it
// (created new, never an existing file, link or pipe of that name), then replacing it. Something at
// the path that is not a regular file once links are followed (a folder, a named pipe, a device) is
// never written over. On failure the old file is as it was, the temporary file is gone, and errno
// tells why.
bool WriteFileReplacing(const std::string &path, const std::string &bytes);

// Removes one file. False when nothing was removed.
bool RemoveFile(const std::string &path);

// What is at a path, links followed.
enum class FileKind { None, Regular, Folder, Pipe, Device, Socket, Other };

// How a file of that kind is named in a message ("a named pipe"); empty for None and Regular.
const char *FileKindText(FileKind kind);

// Opens a regular file for reading (links followed) at a system path (not resolved), without ever
// waiting: what is not a regular file is refused without being read, and a file swapped for one
// between the look and the open is refused too. Returns the descriptor (close-on-exec), or -1 with
// `kind` telling what is there (None when nothing is, or the path cannot be looked at) and `error`
// the system's error number (0 when the file is refused for its kind).
int OpenRegularFileForReading(const std::string &systemPath, FileKind &kind, int &error);

// Reads a whole regular file as OpenRegularFileForReading opens it, no more than the size the
// system gave for it once open (a file growing meanwhile is not followed). False, `bytes` empty,
// with `kind` and `error` as above (`kind` Regular and `error` set when the read failed).
bool ReadRegularFile(const std::string &systemPath, std::string &bytes, FileKind &kind, int &error);

} // namespace host
