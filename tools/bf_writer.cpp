#include "tools/bf_writer.h"

#include "framework/bf_archive.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tools {

namespace {

constexpr uint64_t kBfHeaderBytes = 32;

void PutU32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Counts {
    uint32_t directories = 0;
    uint32_t files = 0;
};

// Appends the files' bytes to data in table order, remembering each file's offset.
void WriteData(const std::vector<BfNode> &nodes, std::string &data, std::vector<uint32_t> &offsets,
               Counts &counts) {
    for (const BfNode &node : nodes) {
        if (node.directory) {
            ++counts.directories;
            WriteData(node.children, data, offsets, counts);
        } else {
            ++counts.files;
            offsets.push_back(static_cast<uint32_t>(data.size()));
            data += node.data;
        }
    }
}

void WriteBlock(const std::vector<BfNode> &nodes, std::string &toc, const std::vector<uint32_t> &offsets,
                size_t &nextFile) {
    PutU32(toc, static_cast<uint32_t>(nodes.size()));
    for (const BfNode &node : nodes) {
        PutU32(toc, static_cast<uint32_t>(node.name.size()));
        toc += node.name;
        PutU32(toc, node.directory ? 1u : 2u);
        if (node.directory) {
            WriteBlock(node.children, toc, offsets, nextFile);
        } else {
            PutU32(toc, static_cast<uint32_t>(node.data.size()));
            PutU32(toc, 0);
            PutU32(toc, offsets[nextFile++]);
        }
    }
}

namespace fs = std::filesystem;

// Every size and offset of the format is 32 bits; the table's offset, which follows the bytes of
// every file, is the largest of them.
constexpr uint64_t kBfLargestOffset = 0xFFFFFFFFull;

// An entry of the folder to pack, as the system describes it before anything is opened.
struct PlannedEntry {
    std::string name;
    fs::path path;
    bool directory = false;
    uint64_t size = 0;
    std::vector<PlannedEntry> children;
};

// What the packer calls anything it cannot take: opening a pipe waits for a writer for ever, and a
// device never ends.
std::string KindText(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo:
        return "a named pipe";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    default:
        return "something other than a file";
    }
}

std::string TooLargeText(const fs::path &path) {
    return "cannot pack " + path.string() +
           ": the archive would pass 4 GiB, beyond what its 32-bit sizes and offsets can hold";
}

// The reader refuses two entries of one kind in a folder whose names are one spelling, letter case
// aside; a file and a folder of one name it takes.
bool RefuseNamesOfOneSpelling(const fs::path &folder, const std::vector<PlannedEntry> &entries,
                              std::string &error) {
    std::vector<const PlannedEntry *> sorted;
    for (const PlannedEntry &entry : entries)
        sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PlannedEntry *a, const PlannedEntry *b) {
        if (a->directory != b->directory)
            return a->directory;
        return BfCompareNames(a->name, b->name) < 0;
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        const PlannedEntry &a = *sorted[i - 1], &b = *sorted[i];
        if (a.directory == b.directory && BfCompareNames(a.name, b.name) == 0) {
            error = "cannot pack " + (folder / a.name).string() + " beside " + (folder / b.name).string() +
                    ": an archive does not tell apart names that differ only in letter case";
            return false;
        }
    }
    return true;
}

// The whole tree as the system describes it, every refusal made before any file is opened.
// dataBytes counts the files' bytes so far.
bool PlanFolder(const fs::path &folder, std::vector<PlannedEntry> &entries, uint64_t &dataBytes,
                std::string &error) {
    std::error_code ec;
    std::vector<fs::directory_entry> listed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        listed.push_back(*it);
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    std::sort(listed.begin(), listed.end(), [](const auto &a, const auto &b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    for (const auto &item : listed) {
        PlannedEntry entry;
        entry.path = item.path();
        entry.name = item.path().filename().string();
        // A name the system allows, but that the archive would read as a path of two parts, so
        // that the archive reader refuses it.
        if (entry.name.find('\\') != std::string::npos) {
            error = "cannot pack " + entry.path.string() + ": a backslash separates folders in an archive";
            return false;
        }
        // A link counts for what it leads to.
        const fs::file_status status = fs::status(entry.path, ec);
        if (ec || !fs::exists(status)) {
            error = "cannot read " + entry.path.string() + ": " +
                    (ec ? ec.message() : std::string("a link to nothing"));
            return false;
        }
        if (fs::is_directory(status)) {
            entry.directory = true;
        } else if (fs::is_regular_file(status)) {
            entry.size = fs::file_size(entry.path, ec);
            if (ec) {
                error = "cannot read " + entry.path.string() + ": " + ec.message();
                return false;
            }
            if (entry.size > kBfLargestOffset - kBfHeaderBytes - dataBytes) {
                error = TooLargeText(entry.path);
                return false;
            }
            dataBytes += entry.size;
        } else {
            const bool link = fs::is_symlink(fs::symlink_status(entry.path, ec));
            error = "cannot pack " + entry.path.string() + ": " + (link ? "a link to " : "") +
                    KindText(status.type()) + " is neither a file nor a folder";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (!RefuseNamesOfOneSpelling(folder, entries, error))
        return false;
    for (PlannedEntry &entry : entries) {
        if (entry.directory && !PlanFolder(entry.path, entry.children, dataBytes, error))
            return false;
    }
    return true;
}

// Reads exactly the size the plan found: a file that changed since is refused rather than read
// without end.
bool ReadPlannedFile(const PlannedEntry &entry, std::string &out, std::string &error) {
    std::ifstream in(entry.path, std::ios::binary);
    if (!in) {
        error = "cannot read " + entry.path.string();
        return false;
    }
    out.resize(entry.size);
    in.read(out.data(), static_cast<std::streamsize>(out.size()));
    if (static_cast<uint64_t>(in.gcount()) != entry.size || in.bad()) {
        error = "cannot read " + entry.path.string() + ": it changed while being packed";
        return false;
    }
    if (in.peek() != std::char_traits<char>::eof()) {
        error = "cannot pack " + entry.path.string() + ": it grew while being packed";
        return false;
    }
    return true;
}

bool TreeFromPlan(const std::vector<PlannedEntry> &plan, std::vector<BfNode> &nodes, std::string &error) {
    for (const PlannedEntry &entry : plan) {
        BfNode node;
        node.name = entry.name;
        node.directory = entry.directory;
        if (entry.directory ? !TreeFromPlan(entry.children, node.children, error)
                            : !ReadPlannedFile(entry, node.data, error))
            return false;
        nodes.push_back(std::move(node));
    }
    return true;
}

uint64_t DataBytes(const std::vector<BfNode> &nodes) {
    uint64_t total = 0;
    for (const BfNode &node : nodes)
        total += node.directory ? DataBytes(node.children) : node.data.size();
    return total;
}

} // namespace

std::string BfIdentification() {
    return std::string("ZarnBF - 2.01.0") + '\x1A';
}

std::string BuildBfArchive(const std::vector<BfNode> &root) {
    std::string data;
    std::vector<uint32_t> offsets;
    Counts counts;
    WriteData(root, data, offsets, counts);
    std::string toc;
    size_t nextFile = 0;
    WriteBlock(root, toc, offsets, nextFile);

    std::string out = BfIdentification();
    PutU32(out, counts.directories);
    PutU32(out, counts.files);
    PutU32(out, static_cast<uint32_t>(32 + data.size()));
    PutU32(out, 32);
    out += data;
    out += toc;
    return out;
}

std::vector<BfNode> BfTreeFromFiles(const std::vector<std::pair<std::string, std::string>> &files) {
    std::vector<BfNode> root;
    for (const auto &[path, bytes] : files) {
        std::vector<BfNode> *level = &root;
        size_t start = 0;
        for (;;) {
            size_t sep = path.find_first_of("\\/", start);
            if (sep == std::string::npos) {
                BfNode file;
                file.name = path.substr(start);
                file.data = bytes;
                level->push_back(std::move(file));
                break;
            }
            std::string part = path.substr(start, sep - start);
            start = sep + 1;
            if (part.empty())
                continue;
            auto it = std::find_if(level->begin(), level->end(),
                                   [&](const BfNode &n) { return n.directory && n.name == part; });
            if (it == level->end()) {
                BfNode folder;
                folder.name = part;
                folder.directory = true;
                level->push_back(std::move(folder));
                it = level->end() - 1;
            }
            level = &it->children;
        }
    }
    return root;
}

bool BfTreeFits(const std::vector<BfNode> &root) {
    return DataBytes(root) <= kBfLargestOffset - kBfHeaderBytes;
}

bool WriteBfArchive(const std::string &path, const std::vector<BfNode> &root, std::string &error) {
    if (!BfTreeFits(root)) {
        error = TooLargeText(path);
        return false;
    }
    const std::string bytes = BuildBfArchive(root);
    // Written beside the target and renamed over it: a write that fails half-way leaves no
    // half archive, and the one that was there stays.
    const std::string temporary = path + ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + temporary;
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    std::error_code ec;
    if (!out) {
        fs::remove(temporary, ec);
        error = "cannot write " + temporary;
        return false;
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

bool PackBfFolder(const std::string &folder, const std::string &out, std::string &error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<PlannedEntry> plan;
    uint64_t dataBytes = 0;
    if (!PlanFolder(folder, plan, dataBytes, error))
        return false;
    std::vector<BfNode> root;
    if (!TreeFromPlan(plan, root, error))
        return false;
    return WriteBfArchive(out, root, error);
}

} // namespace tools
