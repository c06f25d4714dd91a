/*
 * Feeds damaged files to `db dump` and checks that each ends with code 1, the reader's message and
 * the file's path given once. Every case is a row of raw bytes and expected text, written to a
 * temporary file by the one parameterised test.
 */
#include "tools/commands.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Output = test_support::CommandOutput;

Output Dump(const std::string &path) {
    return test_support::CaptureCommand(&tools::RunDb, {"dump", path});
}

size_t Occurrences(const std::string &text, const std::string &part) {
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct DbFault {
    const char *name;
    // A string with its own length, since the contents start with zero bytes.
    std::string bytes;
    const char *message;
};

class DbDumpFaults : public ::testing::TestWithParam<DbFault> {};

// Version 12 comes after the leading word; a truncated file stops in its first section.
INSTANTIATE_TEST_SUITE_P(
    Files, DbDumpFaults,
    ::testing::Values(DbFault{"version", std::string("\0\0\0\0\x0C\0\0\0", 8),
                              "Load, invalid .db file: version 12, the highest read is 11"},
                      DbFault{"truncated", std::string("\0\0\0\0\x0B\0\0\0\x05", 9),
                              "Load, corrupt .db file"}),
    [](const ::testing::TestParamInfo<DbFault> &info) { return std::string(info.param.name); });

TEST_P(DbDumpFaults, NameTheFileOnceWithTheReadersMessage) {
    test_support::TempDir dir("tbo_dbcmd");
    const std::string path = dir.Put("bad.db", GetParam().bytes);
    Output r = Dump(path);
    EXPECT_EQ(r.code, 1);
    // Counting, rather than finding, catches a path that is repeated in the message.
    EXPECT_EQ(Occurrences(r.err, path), 1u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

} // namespace
