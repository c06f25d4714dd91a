#pragma once
// Folder listings and file copies, for the engine's file and folder helpers. Paths are engine
// paths: drive roots of the drive table are mapped, then every component is matched ignoring case
// (see host/files.h).
#include <string>
#include <vector>

namespace host {

struct FolderEntry {
    std::string name;
    bool isDirectory = false;
};

// The names in a folder, without "." and "..", ordered by name ignoring ASCII case (then bytes),
// as the system the data came from lists them. False when the folder cannot be read.
bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries);

// Copies a file's bytes, replacing the target. True when the whole file was written, and true
// without writing when both name one file.
bool CopyFileReplacing(const std::string &source, const std::string &target);
// Whether both paths name one existing file (same device and inode).
bool SameFile(const std::string &a, const std::string &b);
// Clears the read-only state of a file (its owner may write it). True on success.
bool MakeFileWritable(const std::string &path);

// The absolute form of a path: '\' becomes '/', a relative path is taken from the current folder,
// "." and ".." components are folded. Letter case is kept as given. Empty when the current folder
// cannot be read.
std::string AbsolutePath(const std::string &path);

} // namespace host
