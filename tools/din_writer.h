#pragma once
// Writer of dialog text tables (".din"): the "ZARN_DIAL_INFOS" line, then one line per entry:
// number, flag, the voice name in double quotes, and the no-voice token (1: the line has no voice).
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct DinEntry {
    int32_t number = 0;
    int32_t flag = 0;
    std::string voice;   // written between quotes, as given (may be empty)
    int32_t noVoice = 0; // 1: the line has no voice stream
    // When not empty, the line is written as this text instead (notes, faulty lines for tests).
    std::string raw;
};

std::string DinText(const std::vector<DinEntry> &entries);
// False (with the reason) when the file cannot be written; its folder is made when missing.
bool WriteDin(const std::string &path, const std::vector<DinEntry> &entries, std::string &error);

// Small tables for the tests and the fuzz seeds: voiced and unvoiced lines, notes, a repeated
// number.
std::vector<std::vector<DinEntry>> SampleDinTables();

} // namespace tools
