/*
 * Turns subtitle source text into a list of timed lines, and that list into a movie's timing and
 * catalog files. The two builders walk the list separately and only position links their outputs:
 * both number entry i as i + 1, so they must get the same list in the same order.
 */
#include "tools/movie_subtitle_writer.h"

#include "tools/catalog_writer.h"
#include "tools/file_out.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace tools {

namespace {

// Leaves `at` just after the digits. The limit is tested before each digit, so v cannot overflow
// 64 bits: 4294967295 is accepted, 4294967296 fails. A sign or missing digit fails too, and value
// is then untouched.
bool ReadNumber(const std::string &line, size_t &at, uint32_t &value) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const size_t first = at;
    uint64_t v = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && v <= 0xFFFFFFFFu)
        v = v * 10 + uint64_t(line[at++] - '0');
    if (at == first || v > 0xFFFFFFFFu)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

std::vector<CatalogText> CatalogEntries(const std::vector<MovieSubtitleLine> &lines) {
    std::vector<CatalogText> entries;
    for (size_t i = 0; i < lines.size(); ++i)
        entries.push_back({static_cast<int32_t>(i + 1), lines[i].text});
    return entries;
}

} // namespace

// Appends to out without clearing it; lines read before a bad one stay there on failure.
bool ParseMovieSubtitles(const std::string &source, const std::string &name, std::vector<MovieSubtitleLine> &out,
                         std::string &error) {
    std::istringstream in(source);
    std::string line;
    // Skipped lines count too, so the error gives the real line in the source.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t at = 0;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at == line.size() || line[at] == '#')
            continue;
        MovieSubtitleLine subtitle;
        if (!ReadNumber(line, at, subtitle.start) || !ReadNumber(line, at, subtitle.end)) {
            error = name + ", line " + std::to_string(number) + ": not \"START END TEXT\" in milliseconds";
            return false;
        }
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        subtitle.text = line.substr(at);
        out.push_back(subtitle);
    }
    return true;
}

std::string MovieTimingText(const std::vector<MovieSubtitleLine> &lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += std::to_string(i + 1) + " " + std::to_string(lines[i].start) + " " + std::to_string(lines[i].end) +
                "\r\n";
    return text;
}

std::string MovieCatalogBytes(const std::vector<MovieSubtitleLine> &lines) {
    return EncodeCatalogLines(CatalogLines(CatalogEntries(lines)), CatalogEncoding::Utf16);
}

// The catalog goes first: if it fails, the timing file is not tried.
bool WriteMovieSubtitles(const std::string &base, const std::vector<MovieSubtitleLine> &lines, std::string &error) {
    return WriteFileBytes(base + ".cat", MovieCatalogBytes(lines), error) &&
           WriteFileBytes(base + ".tmc", MovieTimingText(lines), error);
}

std::string PackMovieSubtitleInput(const std::string &timing, const std::string &catalog) {
    const uint32_t n = static_cast<uint32_t>(timing.size());
    // Lowest byte first: a length of 258 gives 2, 1, 0, 0.
    std::string packed{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
    return packed + timing + catalog;
}

} // namespace tools
