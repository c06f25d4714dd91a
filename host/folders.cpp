/*
 * Lists folders, copies files, compares them, makes them writable and turns paths into absolute
 * ones. The functions that reach the disk resolve engine paths first, through ResolvePath directly
 * or through File::Open, so the system is asked for names as they stand on disk. AbsolutePath
 * works on the text alone, apart from asking for the current folder, and does not check that
 * anything exists.
 */
#include "host/folders.h"

#include "host/drives.h"
#include "host/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

std::string Local(const std::string &path) {
    return ResolvePath(path);
}

// Folding goes to upper case, which decides where characters between 'Z' and 'a' sort: '_' (95)
// comes after 'B' (66), so "ab" precedes "a_". Folding to lower case would reverse the two.
int CompareFolded(const std::string &a, const std::string &b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries) {
    std::string local = folder.empty() ? "." : Local(folder);
    DIR *dir = opendir(local.c_str());
    if (!dir)
        return false;
    std::vector<FolderEntry> found;
    while (dirent *entry = readdir(dir)) {
        FolderEntry e;
        e.name = entry->d_name;
        if (e.name == "." || e.name == "..")
            continue;
        struct stat st {};
        std::string full = local + (local.back() == '/' ? "" : "/") + e.name;
        // stat follows links, so a link to a folder counts as a folder; an entry that cannot be
        // examined is still listed, as a non-folder.
        e.isDirectory = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        found.push_back(std::move(e));
    }
    closedir(dir);
    // Names equal but for case fall back to byte order, so the result does not depend on the order
    // readdir gave.
    std::sort(found.begin(), found.end(), [](const FolderEntry &a, const FolderEntry &b) {
        int c = CompareFolded(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    // Appended after what the caller already had; those entries are neither cleared nor sorted in.
    entries.insert(entries.end(), found.begin(), found.end());
    return true;
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa {}, sb {};
    return stat(Local(a).c_str(), &sa) == 0 && stat(Local(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool CopyFileReplacing(const std::string &source, const std::string &target) {
    File in;
    if (!in.Open(source, File::kRead))
        return false;
    // Opening the target would empty the source before a byte of it is read: a file copied onto
    // itself (by another name, a link or another letter case) is already there.
    if (SameFile(source, target))
        return true;
    File out;
    if (!out.Open(target, File::kWrite, File::Disposition::CreateAlways))
        return false;
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        size_t n = in.Read(buffer.data(), buffer.size());
        // Checked before the count, since a failed read may also return 0 and would otherwise pass
        // for the end of the file.
        if (in.HasError())
            return false;
        if (n == 0)
            break;
        if (out.Write(buffer.data(), n) != n)
            return false;
    }
    return out.Close();
}

bool MakeFileWritable(const std::string &path) {
    std::string local = Local(path);
    struct stat st {};
    if (stat(local.c_str(), &st) != 0)
        return false;
    // The mask drops the file type bits that st_mode also carries: permissions 0444 become 0644.
    return chmod(local.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

std::string AbsolutePath(const std::string &path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '\\', '/');
    // A drive root of the engine ("D:/") counts as absolute and is kept.
    std::string root = "/";
    if (s.size() >= 3 && s[1] == ':' && s[2] == '/') {
        // The drive goes into root and s keeps its leading slash, so "D:/a/../b/" is folded as
        // "/a/../b/" and comes out as "D:/b/". "D:b" lacks the slash and is taken as a relative
        // name.
        root = s.substr(0, 3);
        s = s.substr(2);
    } else if (s.empty() || s[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            return std::string();
        s = std::string(cwd) + "/" + s;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= s.size()) {
        size_t end = s.find('/', i);
        if (end == std::string::npos)
            end = s.size();
        std::string part = s.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out = root;
    for (const std::string &p : parts)
        out += p + "/";
    if (out.size() > root.size())
        out.pop_back();
    // A trailing slash in the input survives; a bare root already ends in one and gets no second.
    if (s.size() > 1 && s.back() == '/' && out.back() != '/')
        out += '/';
    return out;
}

} // namespace host
