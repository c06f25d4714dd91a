#include "tools/bf_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tools {

namespace {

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

bool ReadWholeFile(const std::filesystem::path &path, std::string &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool TreeFromFolder(const std::filesystem::path &folder, std::vector<BfNode> &nodes, std::string &error) {
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    for (const auto &entry : entries) {
        BfNode node;
        node.name = entry.path().filename().string();
        // A name the system allows, but that the archive would read as a path of two parts, so
        // that the archive reader refuses it.
        if (node.name.find('\\') != std::string::npos) {
            error = "cannot pack " + entry.path().string() + ": a backslash separates folders in an archive";
            return false;
        }
        if (entry.is_directory(ec)) {
            node.directory = true;
            if (!TreeFromFolder(entry.path(), node.children, error))
                return false;
        } else if (!ReadWholeFile(entry.path(), node.data)) {
            error = "cannot read " + entry.path().string();
            return false;
        }
        nodes.push_back(std::move(node));
    }
    return true;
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

bool WriteBfArchive(const std::string &path, const std::vector<BfNode> &root, std::string &error) {
    std::string bytes = BuildBfArchive(root);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot create " + path;
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool PackBfFolder(const std::string &folder, const std::string &out, std::string &error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<BfNode> root;
    if (!TreeFromFolder(folder, root, error))
        return false;
    return WriteBfArchive(out, root, error);
}

} // namespace tools
