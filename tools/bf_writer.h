#pragma once
// Writer of big-file archives (.BF): the header, the files' bytes from offset 32, then the table
// of contents depth first. The tree is written exactly as given, order and duplicates included,
// so tests can build unusual archives as easily as ordinary ones.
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

bool WriteBfArchive(const std::string &path, const std::vector<BfNode> &root, std::string &error);

// Every file and folder under folder, entries of each folder in byte order of their names. A name
// holding a backslash is refused.
bool PackBfFolder(const std::string &folder, const std::string &out, std::string &error);

} // namespace tools
