#pragma once
// Writer of big-file archives (.BF): the header, the files' bytes from offset 32, then the table
// of contents depth first. The tree is written exactly as given, order and duplicates included,
// so tests can build unusual archives as easily as ordinary ones.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct BfNode {
    std::string name;
    bool directory = false;
    std::string data;             // a file's bytes
    std::vector<BfNode> children; // a folder's entries, in table order
};

// The identification: 15 characters and 0x1A.
std::string BfIdentification();

// The whole archive for a root holding these entries. The files' bytes follow the header in the
// order the table lists them.
std::string BuildBfArchive(const std::vector<BfNode> &root);

// A tree from (path, bytes) pairs; paths separate folders with '\' or '/'. Folders and files keep
// the order in which they first appear.
std::vector<BfNode> BfTreeFromFiles(const std::vector<std::pair<std::string, std::string>> &files);

// False when the files' bytes would put the table past the format's 32-bit offsets.
bool BfTreeFits(const std::vector<BfNode> &root);

// Refuses (writing nothing) a tree that does not fit. The archive is written into a new file of the
// writer's own beside the path (nothing already there is opened or followed) and then renamed to
// it, so a failure never leaves part of an archive there; a failure's text gives the system's
// reason.
bool WriteBfArchive(const std::string &path, const std::vector<BfNode> &root, std::string &error);

// Every file and folder under folder, entries of each folder in byte order of their names; a link
// counts for what it leads to. Refused, by name and before any file is opened or anything written:
// anything that is neither a regular file nor a folder (a pipe, a device, a socket), a name holding
// a backslash, two files or two folders of one folder whose names differ only in ASCII letter case
// (the reader refuses them), and files whose bytes pass the format's 32 bits. The files are then
// copied piece by piece into the archive, written as WriteBfArchive writes, so the pack holds one
// piece of a file at a time, whatever its size.
bool PackBfFolder(const std::string &folder, const std::string &out, std::string &error);

// Tests run this before each file is opened for the copy (with its path); empty to stop.
void SetBfPackReadHookForTests(std::function<void(const std::string &path)> hook);

} // namespace tools
