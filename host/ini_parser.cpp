/*
 * Reads and edits INI files as lists of lines. Each call loads the whole file, splits it with
 * SplitLines and scans for the section and the key; a change edits the list, which WriteText joins
 * and hands to WriteFileReplacing. No text is cached between calls, so edits made by other
 * programs are seen at the next one.
 */
#include "host/ini_parser.h"

#include "host/ascii.h"
#include "host/file_replace.h"

#include "host/files.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace host {

namespace {

// Held from load to save, or two threads writing different keys could each save a text without the
// other's change. It is not recursive, so neither public function may call the other while holding
// it.
std::mutex gIniMutex;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string &a, const std::string &b) { return host::EqualNoCaseAscii(a, b); }

struct IniText {
    std::vector<std::string> lines; // without their line ends
    std::string lineEnd = "\r\n";
    bool endsWithNewline = true;
};

bool ReadFileText(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // A read that fails (a folder of that name, an I/O error) is thrown from the stream buffer
    // itself; the file then counts as unreadable.
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception &) {
        text.clear();
        return false;
    }
    return !in.bad();
}

// The first line end found is used for all lines when writing, CR LF when there is none. A last
// line without one is remembered: "a=1\nb=2" gives two lines, lineEnd "\n" and endsWithNewline
// false, so WriteText can restore the text exactly.
IniText SplitLines(const std::string &text) {
    IniText ini;
    size_t lf = text.find('\n');
    if (lf != std::string::npos && !(lf > 0 && text[lf - 1] == '\r'))
        ini.lineEnd = "\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            ini.lines.push_back(text.substr(start));
            ini.endsWithNewline = false;
            break;
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ini.lines.push_back(line);
        start = end + 1;
    }
    if (ini.lines.empty())
        ini.endsWithNewline = true;
    return ini;
}

// The section's name when the line is a section header.
bool SectionName(const std::string &line, std::string &name) {
    std::string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    // Text after the bracket is ignored, and a missing bracket takes the rest of the line. In "[
    // Video ] x" close is 8, so the 7 characters after '[' are trimmed to "Video".
    size_t close = t.find(']');
    name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and the value of an entry line; false for blank and comment lines.
bool EntryOf(const std::string &line, std::string &key, std::string &value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';')
        return false;
    // Only the first '=' splits, so "path=a=b" has the value "a=b". A line with no '=' is a key
    // with an empty value, which a lookup still finds.
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
        key = t;
        value.clear();
    } else {
        key = Trim(t.substr(0, eq));
        value = Trim(t.substr(eq + 1));
    }
    return true;
}

// Index of the first header of the section, or -1.
long FindSection(const IniText &ini, const std::string &section) {
    std::string want = Trim(section);
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::string name;
        if (SectionName(ini.lines[i], name) && EqualNoCase(name, want))
            return static_cast<long>(i);
    }
    return -1;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const IniText &ini, size_t header) {
    size_t i = header + 1;
    std::string name;
    while (i < ini.lines.size() && !SectionName(ini.lines[i], name))
        ++i;
    return i;
}

bool WriteText(const std::string &path, const IniText &ini) {
    std::string text;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        if (i + 1 < ini.lines.size() || ini.endsWithNewline)
            text += ini.lineEnd;
    }
    return WriteFileReplacing(path, text);
}

} // namespace

bool IniReadValue(const std::string &file, const std::string &section, const std::string &key,
                  std::string &value) {
    std::lock_guard<std::mutex> lock(gIniMutex);
    std::string text;
    if (!ReadFileText(ResolvePath(file), text))
        return false;
    IniText ini = SplitLines(text);
    long header = FindSection(ini, section);
    if (header < 0)
        return false;
    std::string want = Trim(key);
    size_t end = SectionEnd(ini, static_cast<size_t>(header));
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string k, v;
        if (!EntryOf(ini.lines[i], k, v) || !EqualNoCase(k, want))
            continue;
        // Two characters are required so that a lone quote is not taken for both ends of a pair.
        // Blanks inside the quotes stay, as trimming came before.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.substr(1, v.size() - 2);
        value = v;
        return true;
    }
    return false;
}

bool IniWriteValue(const std::string &file, const char *section, const char *key, const char *value) {
    if (!section)
        return false;
    std::lock_guard<std::mutex> lock(gIniMutex);
    std::string path = ResolvePath(file);
    if (path.empty())
        return false;
    std::string text;
    IniText ini;
    if (ReadFileText(path, text)) {
        ini = SplitLines(text);
    } else if (!key || !value) {
        return true; // nothing to delete in a file that does not exist
    }
    long header = FindSection(ini, section);
    if (!key) {
        if (header < 0)
            return true;
        size_t end = SectionEnd(ini, static_cast<size_t>(header));
        // Takes the header and everything up to the next one, comments and blank lines included; a
        // later section of the same name stays.
        ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(end));
        return WriteText(path, ini);
    }
    std::string want = Trim(key);
    if (header < 0) {
        if (!value)
            return true;
        if (!ini.lines.empty() && !Trim(ini.lines.back()).empty())
            ini.lines.push_back("");
        ini.lines.push_back("[" + std::string(section) + "]");
        ini.lines.push_back(want + "=" + value);
        ini.endsWithNewline = true;
        return WriteText(path, ini);
    }
    size_t end = SectionEnd(ini, static_cast<size_t>(header));
    // Starts at the header so that a section without entries gets its first key right below it.
    // Blank and comment lines do not move it: with [A], x=1, an empty line and [B], a new key goes
    // in at index 2, above the empty line.
    size_t lastEntry = static_cast<size_t>(header);
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
        std::string k, v;
        if (!EntryOf(ini.lines[i], k, v))
            continue;
        if (EqualNoCase(k, want)) {
            // The key keeps its spelling from the file, but blanks around it and the '=' are not
            // kept.
            if (value)
                ini.lines[i] = k + "=" + value;
            else
                ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
            return WriteText(path, ini);
        }
        lastEntry = i;
    }
    if (!value)
        return true;
    ini.lines.insert(ini.lines.begin() + static_cast<long>(lastEntry) + 1, want + "=" + value);
    // The size already counts the new line, so this holds when it became the last one; it then
    // gets a line end even if the old last line had none.
    if (lastEntry + 1 == ini.lines.size() - 1)
        ini.endsWithNewline = true;
    return WriteText(path, ini);
}

} // namespace host
