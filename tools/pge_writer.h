#pragma once
// Writer of automaton programs (".pge"): the "SCRIPT_PROG_AUTO" line, then one instruction a line.
// Nothing is added: a program that should end says END itself, so tests can write unfinished ones.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// One line: the keyword, its texts in double quotes, then its numbers.
struct PgeLine {
    std::string keyword;
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
};

std::string PgeText(const std::vector<PgeLine> &lines);
// False (with the reason) when the file cannot be written; its folder is made when missing.
bool WritePge(const std::string &path, const std::vector<PgeLine> &lines, std::string &error);

// Small programs that use every instruction, for the tests and the fuzz seeds.
std::vector<std::vector<PgeLine>> SamplePgePrograms();

} // namespace tools
