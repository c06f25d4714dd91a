/*
 * Implements folder checks, wildcard listings, file copies and folder paths on top of the host
 * file functions. A listing splits its pattern into a folder and a mask, then passes each name the
 * host returns through MatchesWildcard. That function first rewrites the mask into marker
 * characters and then runs a recursive matcher over them, so the matcher needs no look-ahead in
 * the mask. Nothing is kept between calls, and failure is reported as false.
 */
#include "framework/system_files.h"

#include "host/files.h"
#include "host/folders.h"

#include <cstring>
#include <string>

namespace {

// The pattern's wildcards as the system reads them: a '?' may stand for nothing at a dot or the
// end, a '*' before a dot stops at the last dot, a dot before a wildcard or the end is optional
// at the end of the name.
enum : char { kAnyRun = 1, kToLastDot = 2, kOptionalQuestion = 3, kDotOrEnd = 4 };

// "*.*" becomes kToLastDot, kDotOrEnd, kAnyRun, while "*.txt" becomes kToLastDot followed by the
// plain characters ".txt".
std::string TranslatePattern(const char *pattern) {
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        char c = *p;
        if (c == '*')
            out += p[1] == '.' ? kToLastDot : kAnyRun;
        else if (c == '?')
            out += kOptionalQuestion;
        else if (c == '.' && (p[1] == 0 || p[1] == '*' || p[1] == '?'))
            out += kDotOrEnd;
        else
            out += c;
    }
    return out;
}

char Fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `lastDot` points into the same name as `n`, or is null without a dot, and recursive calls pass
// it on unchanged. "*.*" takes "README" because the first marker runs to the end, where the dot
// and the last star both match nothing.
bool Match(const char *p, const char *n, const char *lastDot) {
    for (;;) {
        switch (*p) {
        case 0:
            return *n == 0;
        case kAnyRun:
            for (const char *k = n;; ++k) {
                if (Match(p + 1, k, lastDot))
                    return true;
                if (*k == 0)
                    return false;
            }
        case kToLastDot: {
            // The limit itself is tried too, so the star can stop right at the dot. For "*.txt"
            // and "a.b.txt" the try at the first dot fails on 'b', and the one at the second dot
            // matches.
            const char *limit = lastDot ? lastDot : n + std::strlen(n);
            for (const char *k = n; k <= limit; ++k)
                if (Match(p + 1, k, lastDot))
                    return true;
            return false;
        }
        case kOptionalQuestion:
            if (*n == 0 || *n == '.') {
                while (*p == kOptionalQuestion)
                    ++p;
                continue;
            }
            ++p;
            ++n;
            continue;
        case kDotOrEnd:
            if (*n == '.') {
                ++p;
                ++n;
                continue;
            }
            if (*n == 0) {
                ++p;
                continue;
            }
            return false;
        default:
            // The pattern character is not zero here, so the end of the name counts as a mismatch
            // and `n` never steps past the terminator.
            if (Fold(*p) != Fold(*n))
                return false;
            ++p;
            ++n;
            continue;
        }
    }
}

} // namespace

bool CreateDir(const char *path) {
    if (!path || !*path || host::PathExists(path))
        return false;
    return host::CreateFolder(path);
}

bool IsDirectory(const char *path) {
    return path && host::IsDirectory(path);
}

bool MatchesWildcard(const char *pattern, const char *name) {
    if (!pattern || !name)
        return false;
    std::string translated = TranslatePattern(pattern);
    return Match(translated.c_str(), name, std::strrchr(name, '.'));
}

bool ListFiles(const char *pattern, bool filesOnly, CObjList &list) {
    if (!pattern)
        return false;
    std::string text = pattern;
    size_t cut = text.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string mask = cut == std::string::npos ? text : text.substr(cut + 1);
    // A pattern that ends in a separator has no mask and fails before the folder is read.
    if (mask.empty())
        return false;
    std::vector<host::FolderEntry> entries;
    if (!host::ListFolder(folder, entries))
        return false;
    // The system lists "." and ".." first; they count as matches but are never handed out.
    bool matched = MatchesWildcard(mask.c_str(), ".") || MatchesWildcard(mask.c_str(), "..");
    for (const host::FolderEntry &entry : entries) {
        if (!MatchesWildcard(mask.c_str(), entry.name.c_str()))
            continue;
        // Set before the folder filter: with filesOnly, a mask that matches only folders returns
        // true and adds nothing.
        matched = true;
        if (filesOnly && entry.isDirectory)
            continue;
        list.Insert(new CNamedObject(entry.name.c_str(), 0, 0));
    }
    return matched;
}

bool CopyFileNormal(const char *source, const char *target) {
    if (!source || !target)
        return false;
    return host::CopyFileReplacing(source, target) && host::MakeFileWritable(target);
}

bool GetFullDirectory(const char *path, char *buffer, int32_t size) {
    if (!path || !buffer || size <= 0)
        return false;
    std::string full = host::AbsolutePath(path);
    size_t slash = full.rfind('/');
    if (full.empty() || slash == std::string::npos)
        return false;
    // "/a/b.txt" is cut to "/a/", which needs a buffer of at least 4 bytes with the terminator.
    full.resize(slash + 1);
    if (full.size() + 1 > static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return true;
}
