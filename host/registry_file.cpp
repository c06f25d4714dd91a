#include "host/registry_file.h"

#include "host/ascii.h"
#include "host/file_replace.h"
#include "host/files.h"
#include "host/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace host {

namespace {

std::mutex gRegistryMutex;

// Key path components; empty components (leading, trailing or doubled backslashes) are dropped.
std::vector<std::string> SplitKey(const std::string &key) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : key) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string JoinKey(const std::vector<std::string> &parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

// ASCII case folded: the form names and key paths are looked up under.
std::string Folded(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        c = FoldAscii(c);
    return out;
}

// A key's values in the order of the file, found by name without going through them.
struct Key {
    std::string path;
    std::string folded; // the path as it is found and ordered by
    std::vector<std::pair<std::string, RegistryValue>> values;
    std::unordered_map<std::string, size_t> index; // folded name -> position in values

    const RegistryValue *Find(const std::string &name) const {
        auto it = index.find(Folded(name));
        return it == index.end() ? nullptr : &values[it->second].second;
    }
    // Replaces a value of that name where it stands, or adds it at the end. False when a value of
    // that name held these very bytes already.
    bool Set(const std::string &name, const RegistryValue &value) {
        auto [it, added] = index.try_emplace(Folded(name), values.size());
        if (added) {
            values.emplace_back(name, value);
            return true;
        }
        RegistryValue &held = values[it->second].second;
        if (held.type == value.type && held.data == value.data)
            return false;
        held = value;
        return true;
    }
    bool Erase(const std::string &name) {
        auto it = index.find(Folded(name));
        if (it == index.end())
            return false;
        const size_t position = it->second;
        index.erase(it);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(position));
        for (auto &[folded, at] : index) {
            if (at > position)
                --at;
        }
        return true;
    }
};

// The keys in the order of the file, found by path without going through them. The folded paths
// are also kept in order, where a key's subkeys are the paths right after it that begin with its
// path and a backslash: whether it has any is one look, and a key of many levels costs no more than
// its length (the maps hold views of the keys' own folded paths).
struct Registry {
    std::vector<std::unique_ptr<Key>> keys;
    std::unordered_map<std::string_view, Key *> index; // folded path -> key
    std::set<std::string_view> ordered;                // folded paths
    // The file had lines that were not understood: what was understood is all that a write would
    // keep.
    bool damaged = false;
    // The file is there but cannot be read (not a regular file, not allowed, a failed read): it is
    // never written over, and what the run sets is kept here until the run ends.
    bool unreadable = false;

    Key *Find(const std::string &path) const {
        auto it = index.find(Folded(path));
        return it == index.end() ? nullptr : it->second;
    }
    bool HasSubkeys(const std::string &path) const {
        const std::string below = Folded(path) + '\\';
        auto it = ordered.lower_bound(below);
        return it != ordered.end() && it->starts_with(below);
    }
    // The key of that (normal) path, added at the end when missing.
    Key *Add(const std::string &path, bool &added) {
        std::string folded = Folded(path);
        auto it = index.find(folded);
        added = it == index.end();
        if (!added)
            return it->second;
        auto key = std::make_unique<Key>();
        key->path = path;
        key->folded = std::move(folded);
        Key *raw = key.get();
        keys.push_back(std::move(key));
        index.emplace(raw->folded, raw);
        ordered.insert(raw->folded);
        return raw;
    }
    void Erase(const std::string &path) {
        auto it = index.find(Folded(path));
        if (it == index.end())
            return;
        const Key *key = it->second;
        // The views go before the path they show.
        index.erase(it);
        ordered.erase(key->folded);
        keys.erase(std::find_if(keys.begin(), keys.end(), [&](const auto &k) { return k.get() == key; }));
    }
};

const char kHex[] = "0123456789abcdef";

std::string Escape(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped text starting at line[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(const std::string &line, size_t &pos, std::string &out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size())
            return false;
        char e = line[pos++];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (pos + 2 > line.size())
                return false;
            int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default:
            out += e;
            break;
        }
    }
    return false;
}

std::string Trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// One "name"=value line; false for a line that does not parse (it is then ignored).
bool ParseValueLine(const std::string &line, std::string &name, RegistryValue &value) {
    size_t pos = 0;
    if (line[0] == '@') {
        name.clear();
        pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
        return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string rest = Trim(line.substr(pos + 1));
    value = RegistryValue{};
    if (rest.rfind("dword:", 0) == 0) {
        std::string digits = rest.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t n = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            n = n * 16 + static_cast<uint32_t>(d);
        }
        value.type = kRegDword;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return true;
    }
    if (rest.rfind("sz:", 0) == 0) {
        size_t p = 3;
        std::string text;
        if (!ReadQuoted(rest, p, text))
            return false;
        value.type = kRegString;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (rest.rfind("hex(", 0) == 0) {
        size_t close = rest.find("):", 4);
        if (close == std::string::npos)
            return false;
        char *end = nullptr;
        std::string typeText = rest.substr(4, close - 4);
        unsigned long type = std::strtoul(typeText.c_str(), &end, 10);
        if (typeText.empty() || *end != '\0' || type > 0xFFFFFFFFul)
            return false;
        value.type = static_cast<uint32_t>(type);
        std::string bytes = rest.substr(close + 2);
        size_t i = 0;
        while (i < bytes.size()) {
            if (bytes[i] == ',' || bytes[i] == ' ') {
                ++i;
                continue;
            }
            if (i + 1 >= bytes.size())
                return false;
            int hi = HexDigit(bytes[i]), lo = HexDigit(bytes[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            value.data.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
        }
        return true;
    }
    return false;
}

Registry Parse(const std::string &bytes) {
    Registry reg;
    Key *current = nullptr;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            size_t close = t.rfind(']');
            if (close == std::string::npos || close == 0) {
                reg.damaged = true;
                current = nullptr;
                continue;
            }
            std::vector<std::string> parts = SplitKey(t.substr(1, close - 1));
            std::string keyPath = JoinKey(parts, parts.size());
            if (keyPath.empty()) {
                reg.damaged = true;
                current = nullptr;
                continue;
            }
            bool added = false;
            current = reg.Add(keyPath, added);
            continue;
        }
        std::string name;
        RegistryValue value;
        if (!current || !ParseValueLine(t, name, value)) {
            reg.damaged = true;
            continue;
        }
        current->Set(name, value);
    }
    return reg;
}

std::string Serialise(const Registry &reg) {
    std::ostringstream out;
    out << "; tamboath registry: the current user's keys\n";
    for (const auto &key : reg.keys) {
        out << '\n' << '[' << key->path << "]\n";
        for (const auto &[name, value] : key->values) {
            if (name.empty())
                out << '@';
            else
                out << '"' << Escape(name) << '"';
            out << '=';
            const std::vector<uint8_t> &d = value.data;
            if (value.type == kRegDword && d.size() == 4) {
                uint32_t n = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%08x", n);
                out << "dword:" << buf;
            } else if (value.type == kRegString && !d.empty() && d.back() == 0 &&
                       std::find(d.begin(), d.end() - 1, 0) == d.end() - 1) {
                out << "sz:\"" << Escape(std::string(d.begin(), d.end() - 1)) << '"';
            } else {
                out << "hex(" << value.type << "):";
                for (size_t i = 0; i < d.size(); ++i) {
                    if (i)
                        out << ',';
                    out << kHex[d[i] >> 4] << kHex[d[i] & 15];
                }
            }
            out << '\n';
        }
    }
    return out.str();
}

bool MakeFolders(const std::string &folder) {
    if (folder.empty())
        return true;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            errno = ENOTDIR;
        return S_ISDIR(st.st_mode);
    }
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// A line for the player about the file: on stderr and in the box log, where the boxes are logged.
// Not a box: the game goes on as before.
void Say(const std::string &text) {
    const std::string line = "registry: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    const std::string &log = GetOptions().boxLog;
    if (!log.empty()) {
        if (FILE *f = std::fopen(log.c_str(), "ab")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
}

std::string Reason(int error) {
    return error ? std::strerror(error) : "unknown error";
}

// Moves the file to a name of its own beside it: "registry.ini.bad", else "registry.ini.bad2" and
// on, never over a file kept before (nor one whose name differs only in letter case). False with
// the system's error number when it cannot be moved.
bool MoveAside(const std::string &path, std::string &kept, int &error) {
    for (int n = 1; n <= 1000; ++n) {
        kept = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
        if (PathExists(kept))
            continue;
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            ForgetDirectoryListings();
            return true;
        }
        if (errno == EEXIST)
            continue;
        // A file system that cannot refuse to replace: the name was free a moment ago.
        if (errno == EINVAL || errno == ENOSYS) {
            struct stat st {};
            if (lstat(kept.c_str(), &st) == 0)
                continue;
            if (std::rename(path.c_str(), kept.c_str()) == 0) {
                ForgetDirectoryListings();
                return true;
            }
        }
        error = errno;
        return false;
    }
    error = EEXIST;
    return false;
}

// The file whose failed writes were said: said once, until a write succeeds again.
std::string gWriteFailureSaidOf;

// Writes the registry's bytes as the file. A file with lines that were not understood is first
// kept beside the new one, never overwritten: the user may want what it held. When the file cannot
// be written (or kept aside), the registry stays in memory for the run (`reg.unreadable` when the
// old file must then never be written over), and the player is told once. False when nothing was
// written.
bool Save(const std::string &path, Registry &reg, const std::string &bytes) {
    if (reg.damaged) {
        std::string kept;
        int error = 0;
        if (!MoveAside(path, kept, error)) {
            Say(path + " has lines that cannot be understood and cannot be kept aside as " + kept + " (" +
                Reason(error) +
                "): it is left as it is, and the settings of this run are kept only until it ends");
            reg.damaged = false;
            reg.unreadable = true;
            return false;
        }
        Say(path + " has lines that cannot be understood: it is kept as " + kept +
            ", and a new one holds the settings that could be read");
        reg.damaged = false;
    }
    size_t slash = path.find_last_of('/');
    if ((slash == std::string::npos || MakeFolders(path.substr(0, slash))) &&
        WriteFileReplacing(path, bytes)) {
        gWriteFailureSaidOf.clear();
        return true;
    }
    const int error = errno;
    if (gWriteFailureSaidOf != path) {
        Say(path + " cannot be written (" + Reason(error) +
            "): the settings of this run are kept only until it ends");
        gWriteFailureSaidOf = path;
    }
    return false;
}

std::string NormalKey(const std::string &key) {
    std::vector<std::string> parts = SplitKey(key);
    return JoinKey(parts, parts.size());
}

// Creates the key and its missing ancestors in memory; true when something was added.
bool AddKey(Registry &reg, const std::string &key) {
    std::vector<std::string> parts = SplitKey(key);
    // A key that is there already is looked up once, not level by level.
    if (parts.empty() || reg.Find(JoinKey(parts, parts.size())))
        return false;
    bool anyAdded = false;
    for (size_t n = 1; n <= parts.size(); ++n) {
        bool added = false;
        reg.Add(JoinKey(parts, n), added);
        anyAdded = anyAdded || added;
    }
    return anyAdded;
}

// What the system tells of the file without reading it. Two equal stamps of one file mean that it
// was not written in between, unless both writes fell within one tick of its clock.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

FileStamp StampOf(const std::string &path) {
    FileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

int64_t Nanoseconds(const timespec &t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// True when any write from `readAt` on must change the stamp: the file's times lie further back
// than one tick of the clock that stamps them. A file system keeping whole seconds (both times on a
// second) may stamp in steps of two; the others stamp from the system's coarse clock.
bool StampTellsLaterWrites(const FileStamp &stamp, int64_t readAt) {
    if (!stamp.exists)
        return true;
    const bool wholeSeconds = stamp.modified.tv_nsec == 0 && stamp.changed.tv_nsec == 0;
    const int64_t tick = wholeSeconds ? int64_t(3) * 1000000000 : int64_t(100) * 1000000;
    const int64_t newest = std::max(Nanoseconds(stamp.modified), Nanoseconds(stamp.changed));
    return newest < readAt - tick;
}

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// The file as last read or written. Its stamp tells whether it changed since; while the stamp
// cannot tell (the file is younger than a tick of its clock), its bytes are compared instead.
struct Cache {
    bool valid = false;
    std::string path;
    FileStamp stamp;
    bool stampTells = false;
    std::string bytes; // kept only while the stamp cannot tell
    Registry reg;
};

Cache gCache;

void Remember(const std::string &path, const FileStamp &stamp, int64_t readAt, std::string bytes) {
    gCache.valid = true;
    gCache.path = path;
    gCache.stamp = stamp;
    gCache.stampTells = StampTellsLaterWrites(stamp, readAt);
    gCache.bytes = gCache.stampTells ? std::string() : std::move(bytes);
}

// The registry as the file holds it now, read only when it changed. A file that is there but cannot
// be read (a named pipe, a device, a folder, one the user may not read) is never waited on nor
// written over: the registry stays as it was last read (empty when it never was) and keeps in
// memory whatever the run sets.
Registry &Current(const std::string &path) {
    const FileStamp stamp = StampOf(path);
    const bool known = gCache.valid && gCache.path == path;
    FileKind kind = FileKind::None;
    int error = 0;
    if (known && gCache.stamp == stamp) {
        if (gCache.stampTells || gCache.reg.unreadable)
            return gCache.reg;
        const int64_t readAt = Now();
        std::string bytes;
        if (ReadRegularFile(path, bytes, kind, error) && bytes == gCache.bytes) {
            Remember(path, stamp, readAt, std::move(bytes));
            return gCache.reg;
        }
    }
    const int64_t readAt = Now();
    std::string bytes;
    if (stamp.exists && !ReadRegularFile(path, bytes, kind, error) && kind != FileKind::None) {
        if (!known || !gCache.reg.unreadable) {
            Say(path +
                (kind == FileKind::Regular ? " cannot be read (" + Reason(error) + ")"
                                           : std::string(" is ") + FileKindText(kind) + ", not a file") +
                ": it is left as it is, and the settings of this run are kept only until it ends");
            if (!known)
                gCache.reg = Registry{};
            gCache.reg.damaged = false;
            gCache.reg.unreadable = true;
        }
        gCache.valid = true;
        gCache.path = path;
        gCache.stamp = stamp;
        gCache.stampTells = true;
        gCache.bytes.clear();
        return gCache.reg;
    }
    if (!stamp.exists && known && gCache.reg.unreadable) {
        // What stood at the file's place is gone: what the run kept is written at its next change.
        gCache.reg.unreadable = false;
        Remember(path, stamp, readAt, std::string());
        return gCache.reg;
    }
    gCache.reg = Parse(bytes);
    // A file written while it was read is read again at the next call.
    if (StampOf(path) == stamp) {
        Remember(path, stamp, readAt, std::move(bytes));
    } else {
        gCache.valid = false;
    }
    return gCache.reg;
}

// Writes the changed registry; the file then holds what the cache holds. A registry that cannot be
// written stays in memory as it is for the run, read again from the file only once that changes.
void Commit(const std::string &path, Registry &reg) {
    if (reg.unreadable)
        return;
    std::string bytes = Serialise(reg);
    if (!Save(path, reg, bytes)) {
        // A file kept aside before the write failed is gone: the registry in memory stands for it.
        const FileStamp now = StampOf(path);
        if (gCache.valid && !(now == gCache.stamp))
            Remember(path, now, Now(), std::string());
        return;
    }
    // Its stamp then lies within a tick of now: until it is older, the bytes tell.
    const int64_t writtenBy = Now();
    Remember(path, StampOf(path), writtenBy, std::move(bytes));
}

// The registry file as the game finds its other files: each name on its path matched ignoring
// letter case, so that a file spelt "Registry.ini" is the one read, written and kept aside.
std::string FindFile() {
    std::string path = RegistryFilePath();
    // A system path, never a drive-rooted name of the engine's ("c:/...").
    if (path.size() >= 2 && path[1] == ':')
        path = "./" + path;
    std::string found = ResolvePath(path);
    struct stat st {};
    if (lstat(found.c_str(), &st) != 0 && errno == ENOENT) {
        // The folder's listing may be older than the file: looked at again.
        PathInfo info;
        GetPathInfo(path, info);
        found = ResolvePath(path);
    }
    return found;
}

} // namespace

std::string RegistryFilePath() {
    const Options &options = GetOptions();
    if (!options.configDir.empty()) {
        std::string dir = options.configDir;
        if (dir.back() != '/')
            dir += '/';
        return dir + "registry.ini";
    }
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/tamboath/registry.ini";
}

bool RegistryCreateKey(const std::string &key) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const std::string path = FindFile();
    Registry &reg = Current(path);
    if (AddKey(reg, key))
        Commit(path, reg);
    return true;
}

bool RegistryKeyExists(const std::string &key) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::string k = NormalKey(key);
    if (k.empty())
        return true;
    return Current(FindFile()).Find(k) != nullptr;
}

bool RegistryQueryValue(const std::string &key, const std::string &name, RegistryValue &value) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const Key *k = Current(FindFile()).Find(NormalKey(key));
    const RegistryValue *found = k ? k->Find(name) : nullptr;
    if (!found)
        return false;
    value = *found;
    return true;
}

bool RegistrySetValue(const std::string &key, const std::string &name, const RegistryValue &value) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const std::string path = FindFile();
    std::string normal = NormalKey(key);
    if (normal.empty())
        return false;
    Registry &reg = Current(path);
    const bool keysAdded = AddKey(reg, normal);
    const bool changed = reg.Find(normal)->Set(name, value);
    // A file with lines not understood is written all the same: it is then kept aside.
    if (keysAdded || changed || reg.damaged)
        Commit(path, reg);
    return true;
}

bool RegistryDeleteValue(const std::string &key, const std::string &name) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const std::string path = FindFile();
    Registry &reg = Current(path);
    Key *k = reg.Find(NormalKey(key));
    if (!k || !k->Erase(name))
        return false;
    Commit(path, reg);
    return true;
}

bool RegistryDeleteKey(const std::string &key) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const std::string path = FindFile();
    std::string normal = NormalKey(key);
    if (normal.empty())
        return false;
    Registry &reg = Current(path);
    if (!reg.Find(normal) || reg.HasSubkeys(normal))
        return false;
    reg.Erase(normal);
    Commit(path, reg);
    return true;
}

bool RegistryGetString(const std::string &key, const std::string &name, std::string &text) {
    RegistryValue value;
    if (!RegistryQueryValue(key, name, value) || value.type != kRegString)
        return false;
    std::string s(value.data.begin(), value.data.end());
    size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    text = s;
    return true;
}

bool RegistryGetDword(const std::string &key, const std::string &name, uint32_t &number) {
    RegistryValue value;
    if (!RegistryQueryValue(key, name, value) || value.type != kRegDword || value.data.size() != 4)
        return false;
    const std::vector<uint8_t> &d = value.data;
    number = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
    return true;
}

} // namespace host
