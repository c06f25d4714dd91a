#pragma once
// Fixture helpers shared by the archive, channel and data-file tests.
#include "support/test_support.h"
#include "tools/bf_writer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bftest {

// A fresh folder removed again when the object goes.
class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("tbo_bf") {}
};

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Archive(const std::vector<std::pair<std::string, std::string>> &files) {
    return tools::BuildBfArchive(tools::BfTreeFromFiles(files));
}

inline void PutU32(std::string &bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace bftest
