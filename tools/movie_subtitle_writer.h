#pragma once
// Writes a movie's subtitles: NAME.cat (the texts, numbered from 1) and NAME.tmc (one line
// "number start end" per subtitle, the times in milliseconds) beside NAME.vkm. The source is a
// text of lines "START END TEXT".
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct MovieSubtitleLine {
    uint32_t start = 0; // milliseconds from the first frame
    uint32_t end = 0;
    std::string text; // UTF-8
};

// Lines "START END TEXT" (blank lines and lines starting with '#' are skipped). False with a
// message naming the source and line when a line does not start with two numbers.
bool ParseMovieSubtitles(const std::string &source, const std::string &name, std::vector<MovieSubtitleLine> &out,
                         std::string &error);

// The timing file's text and the catalog's bytes (UTF-16) of those subtitles.
std::string MovieTimingText(const std::vector<MovieSubtitleLine> &lines);
std::string MovieCatalogBytes(const std::vector<MovieSubtitleLine> &lines);

// Writes base + ".cat" and base + ".tmc"; false with a message when a file cannot be written.
bool WriteMovieSubtitles(const std::string &base, const std::vector<MovieSubtitleLine> &lines, std::string &error);

// The subtitle fuzz target's input: the timing file's length (4 bytes, little-endian), the timing
// file, then the catalog.
std::string PackMovieSubtitleInput(const std::string &timing, const std::string &catalog);

} // namespace tools
