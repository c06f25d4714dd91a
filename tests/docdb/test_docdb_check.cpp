// tbotool docdb check on an index whose last line has lost its line end, as a file cut short has: the
// databases read it as a whole, shorter index, so only the check can tell.
#include "tests/support/test_support.h"
#include "tools/commands.h"
#include "tools/docdb_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr char kWarning[] = "last line without its line end";

// The encyclopaedia's index of the summary card 1, the index card 2 and a theme's main card.
std::string WholeIndex() {
    return tools::IndexFile().Summary(1).Index(2).Theme(10).Fiche(10, true).Text();
}

// The 8-bit text as UTF-16 (little-endian, with its byte-order mark).
std::string Wide(const std::string &text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

struct IndexEnd {
    const char *name;
    std::string bytes;
    bool warned;
};

void PrintTo(const IndexEnd &c, std::ostream *out) {
    *out << c.name;
}

class IndexLastLine : public ::testing::TestWithParam<IndexEnd> {};

TEST_P(IndexLastLine, IsWarnedAboutOnlyWithoutItsLineEnd) {
    const IndexEnd &c = GetParam();
    test_support::TempDir base("tbo_docdb_check");
    base.Put("indexce.txt", c.bytes);
    const auto run = test_support::CaptureCommand(tools::RunDocdb, {"check", base.Path()});
    EXPECT_EQ(run.err.find(kWarning) != std::string::npos, c.warned) << run.err;
    if (c.warned) {
        EXPECT_NE(run.err.find("indexce.txt"), std::string::npos) << run.err;
        EXPECT_EQ(run.code, 1);
    }
}

const std::string kWhole = WholeIndex();
const std::string kWithoutLineEnd = kWhole.substr(0, kWhole.size() - 2);

INSTANTIATE_TEST_SUITE_P(
    Ends, IndexLastLine,
    ::testing::Values(IndexEnd{"Whole", kWhole, false},
                      IndexEnd{"LineFeedOnly", kWhole.substr(0, kWhole.size() - 2) + "\n", false},
                      IndexEnd{"LastLineEndLost", kWithoutLineEnd, true},
                      IndexEnd{"CutInsideTheLastLine", kWithoutLineEnd.substr(0, kWithoutLineEnd.size() - 3),
                               true},
                      IndexEnd{"CutInsideTheNextKeyword", kWhole + "FIC", true},
                      IndexEnd{"WideWhole", Wide(kWhole), false},
                      IndexEnd{"WideLastLineEndLost", Wide(kWithoutLineEnd), true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
