#include "tools/bf_writer.h"

#include "framework/bf_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace tools {

namespace {

constexpr uint64_t kBfHeaderBytes = 32;
// What the packer reads of a file at a time.
constexpr uint64_t kCopyPieceBytes = 1 << 20;

void PutU32(std::string &out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct Counts {
    uint32_t directories = 0;
    uint32_t files = 0;
};

namespace fs = std::filesystem;

// An entry of the folder to pack, as the system describes it before anything is opened.
struct PlannedEntry {
    std::string name;
    fs::path path;
    bool directory = false;
    uint64_t size = 0;
    std::vector<PlannedEntry> children;
};

uint64_t FileBytes(const BfNode &node) {
    return node.data.size();
}

uint64_t FileBytes(const PlannedEntry &entry) {
    return entry.size;
}

// Counts the tree and places each file's bytes after the previous one's, in table order.
template <class Node>
void PlaceFiles(const std::vector<Node> &nodes, std::vector<uint32_t> &offsets, uint64_t &dataBytes,
                Counts &counts) {
    for (const Node &node : nodes) {
        if (node.directory) {
            ++counts.directories;
            PlaceFiles(node.children, offsets, dataBytes, counts);
        } else {
            ++counts.files;
            offsets.push_back(static_cast<uint32_t>(dataBytes));
            dataBytes += FileBytes(node);
        }
    }
}

template <class Node>
void WriteBlock(const std::vector<Node> &nodes, std::string &toc, const std::vector<uint32_t> &offsets,
                size_t &nextFile) {
    PutU32(toc, static_cast<uint32_t>(nodes.size()));
    for (const Node &node : nodes) {
        PutU32(toc, static_cast<uint32_t>(node.name.size()));
        toc += node.name;
        PutU32(toc, node.directory ? 1u : 2u);
        if (node.directory) {
            WriteBlock(node.children, toc, offsets, nextFile);
        } else {
            PutU32(toc, static_cast<uint32_t>(FileBytes(node)));
            PutU32(toc, 0);
            PutU32(toc, offsets[nextFile++]);
        }
    }
}

// What surrounds the files' bytes: the header before them and the table of contents after.
struct ArchiveFrame {
    std::string header;
    std::string table;
};

template <class Node> ArchiveFrame FrameFor(const std::vector<Node> &root) {
    std::vector<uint32_t> offsets;
    uint64_t dataBytes = 0;
    Counts counts;
    PlaceFiles(root, offsets, dataBytes, counts);
    ArchiveFrame frame;
    size_t nextFile = 0;
    WriteBlock(root, frame.table, offsets, nextFile);
    frame.header = BfIdentification();
    PutU32(frame.header, counts.directories);
    PutU32(frame.header, counts.files);
    PutU32(frame.header, static_cast<uint32_t>(kBfHeaderBytes + dataBytes));
    PutU32(frame.header, static_cast<uint32_t>(kBfHeaderBytes));
    return frame;
}

std::string SystemReason(int error) {
    return std::generic_category().message(error);
}

// The archive being written: a file of the packer's own beside the target, created under a new
// name that nothing held (so no file or link of the user's is written through, and two packs into
// one target never share it), renamed over the target once whole and removed otherwise.
class ArchiveTemporary {
public:
    explicit ArchiveTemporary(std::string target) : target_(std::move(target)) {}
    ~ArchiveTemporary() {
        if (file_)
            std::fclose(file_);
        std::error_code ignored;
        if (!path_.empty() && !renamed_)
            fs::remove(path_, ignored);
    }
    ArchiveTemporary(const ArchiveTemporary &) = delete;
    ArchiveTemporary &operator=(const ArchiveTemporary &) = delete;

    bool Create(std::string &error) {
        const fs::path target(target_);
        std::random_device entropy;
        int failure = EEXIST;
        for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(entropy()));
            const fs::path candidate = target.parent_path() / (target.filename().string() + suffix + ".tmp");
            // "x": made here or not at all; a name already taken, even by a link, is never opened.
            errno = 0;
            file_ = std::fopen(candidate.c_str(), "wbx");
            if (file_) {
                path_ = candidate.string();
                return true;
            }
            failure = errno ? errno : EIO;
        }
        error = "cannot write " + target_ + ": " +
                (failure == EEXIST ? std::string("no free name for a temporary file beside it")
                                   : SystemReason(failure));
        return false;
    }

    bool Write(const void *data, size_t size, std::string &error) {
        errno = 0;
        if (std::fwrite(data, 1, size, file_) == size)
            return true;
        error = "cannot write " + target_ + ": " + SystemReason(errno ? errno : EIO);
        return false;
    }

    // Closes the temporary and puts it in the target's place.
    bool Finish(std::string &error) {
        std::FILE *file = std::exchange(file_, nullptr);
        errno = 0;
        if (std::fclose(file) != 0) {
            error = "cannot write " + target_ + ": " + SystemReason(errno ? errno : EIO);
            return false;
        }
        std::error_code ec;
        fs::rename(path_, target_, ec);
        if (ec) {
            error = "cannot write " + target_ + ": " + ec.message();
            return false;
        }
        renamed_ = true;
        return true;
    }

private:
    std::string target_;
    std::string path_;
    std::FILE *file_ = nullptr;
    bool renamed_ = false;
};

// Every size and offset of the format is 32 bits; the table's offset, which follows the bytes of
// every file, is the largest of them.
constexpr uint64_t kBfLargestOffset = 0xFFFFFFFFull;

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

std::function<void(const std::string &)> &BeforeReadHook() {
    static std::function<void(const std::string &)> hook;
    return hook;
}

// Copies exactly the size the plan found, a piece at a time: a file that changed since is refused
// rather than read without end, and the pack never holds more than one piece of it.
bool CopyPlannedFile(const PlannedEntry &entry, ArchiveTemporary &out, std::vector<char> &piece,
                     std::string &error) {
    if (BeforeReadHook())
        BeforeReadHook()(entry.path.string());
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(entry.path.c_str(), "rb"), &std::fclose);
    if (!in) {
        error = "cannot read " + entry.path.string() + ": " + SystemReason(errno ? errno : EIO);
        return false;
    }
    for (uint64_t left = entry.size; left > 0;) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
        errno = 0;
        const size_t got = std::fread(piece.data(), 1, wanted, in.get());
        if (got < wanted && std::ferror(in.get())) {
            error = "cannot read " + entry.path.string() + ": " + SystemReason(errno ? errno : EIO);
            return false;
        }
        if (got < wanted) {
            error = "cannot read " + entry.path.string() + ": it changed while being packed";
            return false;
        }
        if (!out.Write(piece.data(), got, error))
            return false;
        left -= got;
    }
    if (std::fgetc(in.get()) != EOF) {
        error = "cannot pack " + entry.path.string() + ": it grew while being packed";
        return false;
    }
    return true;
}

bool CopyPlannedFiles(const std::vector<PlannedEntry> &plan, ArchiveTemporary &out, std::vector<char> &piece,
                      std::string &error) {
    for (const PlannedEntry &entry : plan) {
        if (entry.directory ? !CopyPlannedFiles(entry.children, out, piece, error)
                            : !CopyPlannedFile(entry, out, piece, error))
            return false;
    }
    return true;
}

// The files' bytes in table order.
void CollectFileData(const std::vector<BfNode> &nodes, std::vector<const std::string *> &data) {
    for (const BfNode &node : nodes) {
        if (node.directory)
            CollectFileData(node.children, data);
        else
            data.push_back(&node.data);
    }
}

std::vector<const std::string *> FileData(const std::vector<BfNode> &root) {
    std::vector<const std::string *> data;
    CollectFileData(root, data);
    return data;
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
    const ArchiveFrame frame = FrameFor(root);
    std::string out = frame.header;
    for (const std::string *bytes : FileData(root))
        out += *bytes;
    out += frame.table;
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
    ArchiveTemporary out(path);
    return out.Create(error) && out.Write(bytes.data(), bytes.size(), error) && out.Finish(error);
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
    const ArchiveFrame frame = FrameFor(plan);
    ArchiveTemporary archive(out);
    if (!archive.Create(error) || !archive.Write(frame.header.data(), frame.header.size(), error))
        return false;
    std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(dataBytes, kCopyPieceBytes)));
    return CopyPlannedFiles(plan, archive, piece, error) &&
           archive.Write(frame.table.data(), frame.table.size(), error) && archive.Finish(error);
}

void SetBfPackReadHookForTests(std::function<void(const std::string &path)> hook) {
    BeforeReadHook() = std::move(hook);
}

} // namespace tools
