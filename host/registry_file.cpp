#include "host/registry_file.h"

#include "host/ascii.h"
#include "host/debug_output.h"
#include "host/file_replace.h"

#include "host/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace host {

namespace {

std::mutex gRegistryMutex;

bool EqualNoCase(const std::string &a, const std::string &b) { return host::EqualNoCaseAscii(a, b); }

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

struct Key {
    std::string path;
    std::vector<std::pair<std::string, RegistryValue>> values;
};

struct Registry {
    std::vector<Key> keys;
    // The file had lines that were not understood (or could not be read): what was understood is
    // all that a write would keep.
    bool damaged = false;

    Key *Find(const std::string &path) {
        for (Key &k : keys) {
            if (EqualNoCase(k.path, path))
                return &k;
        }
        return nullptr;
    }
    bool HasSubkeys(const std::string &path) const {
        std::string prefix = path + '\\';
        for (const Key &k : keys) {
            if (k.path.size() > prefix.size() && EqualNoCase(k.path.substr(0, prefix.size()), prefix))
                return true;
        }
        return false;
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

Registry Load(const std::string &path) {
    Registry reg;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        struct stat st;
        reg.damaged = stat(path.c_str(), &st) == 0;
        return reg;
    }
    std::string line;
    Key *current = nullptr;
    while (std::getline(in, line)) {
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
            current = reg.Find(keyPath);
            if (!current) {
                reg.keys.push_back(Key{keyPath, {}});
                current = &reg.keys.back();
            }
            continue;
        }
        std::string name;
        RegistryValue value;
        if (!current || !ParseValueLine(t, name, value)) {
            reg.damaged = true;
            continue;
        }
        bool replaced = false;
        for (auto &[n, v] : current->values) {
            if (EqualNoCase(n, name)) {
                v = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->values.emplace_back(name, value);
    }
    return reg;
}

std::string Serialise(const Registry &reg) {
    std::ostringstream out;
    out << "; tamboath registry: the current user's keys\n";
    for (const Key &k : reg.keys) {
        out << '\n' << '[' << k.path << "]\n";
        for (const auto &[name, value] : k.values) {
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
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// A file with lines that were not understood is kept beside the new one, never overwritten: the
// user may want what it held.
bool Save(const std::string &path, const Registry &reg) {
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && !MakeFolders(path.substr(0, slash)))
        return false;
    if (reg.damaged) {
        const std::string kept = path + ".bad";
        const bool moved = std::rename(path.c_str(), kept.c_str()) == 0;
        const std::string note = moved ? "registry: " + path + " could not be read whole; kept as " + kept +
                                             ", a new one is written\n"
                                       : "registry: " + path + " could not be read whole nor kept aside; not written\n";
        OutputDebugText(note.c_str());
        if (!moved)
            return false;
    }
    return WriteFileReplacing(path, Serialise(reg));
}

std::string NormalKey(const std::string &key) {
    std::vector<std::string> parts = SplitKey(key);
    return JoinKey(parts, parts.size());
}

// Creates the key and its missing ancestors in memory; true when something was added.
bool AddKey(Registry &reg, const std::string &key) {
    std::vector<std::string> parts = SplitKey(key);
    bool added = false;
    for (size_t n = 1; n <= parts.size(); ++n) {
        std::string path = JoinKey(parts, n);
        if (!reg.Find(path)) {
            reg.keys.push_back(Key{path, {}});
            added = true;
        }
    }
    return added;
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
    std::string path = RegistryFilePath();
    Registry reg = Load(path);
    if (NormalKey(key).empty())
        return true;
    if (!AddKey(reg, key))
        return true;
    return Save(path, reg);
}

bool RegistryKeyExists(const std::string &key) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::string k = NormalKey(key);
    if (k.empty())
        return true;
    Registry reg = Load(RegistryFilePath());
    return reg.Find(k) != nullptr;
}

bool RegistryQueryValue(const std::string &key, const std::string &name, RegistryValue &value) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    Registry reg = Load(RegistryFilePath());
    Key *k = reg.Find(NormalKey(key));
    if (!k)
        return false;
    for (const auto &[n, v] : k->values) {
        if (EqualNoCase(n, name)) {
            value = v;
            return true;
        }
    }
    return false;
}

bool RegistrySetValue(const std::string &key, const std::string &name, const RegistryValue &value) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::string path = RegistryFilePath();
    std::string normal = NormalKey(key);
    if (normal.empty())
        return false;
    Registry reg = Load(path);
    AddKey(reg, normal);
    Key *k = reg.Find(normal);
    bool replaced = false;
    for (auto &[n, v] : k->values) {
        if (EqualNoCase(n, name)) {
            v = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        k->values.emplace_back(name, value);
    return Save(path, reg);
}

bool RegistryDeleteValue(const std::string &key, const std::string &name) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::string path = RegistryFilePath();
    Registry reg = Load(path);
    Key *k = reg.Find(NormalKey(key));
    if (!k)
        return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (EqualNoCase(it->first, name)) {
            k->values.erase(it);
            return Save(path, reg);
        }
    }
    return false;
}

bool RegistryDeleteKey(const std::string &key) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::string path = RegistryFilePath();
    std::string normal = NormalKey(key);
    if (normal.empty())
        return false;
    Registry reg = Load(path);
    if (!reg.Find(normal) || reg.HasSubkeys(normal))
        return false;
    for (auto it = reg.keys.begin(); it != reg.keys.end(); ++it) {
        if (EqualNoCase(it->path, normal)) {
            reg.keys.erase(it);
            break;
        }
    }
    return Save(path, reg);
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
