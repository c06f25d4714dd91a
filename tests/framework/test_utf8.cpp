#include "framework/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WideCase {
    const char *name;
    std::string utf8;
    std::u16string wide;
};

const WideCase kWideCases[] = {
    {"Ascii", "D:\\ = /games/CD", u"D:\\ = /games/CD"},
    {"TwoAndThreeBytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", u"\u00E9t\u00E9 \u20AC"},
    {"FourBytesAsASurrogatePair", "a\xF0\x9F\x8E\xB2", u"a\U0001F3B2"},
    {"AStrayContinuationByte",
     "a\x80"
     "b",
     u"a\uFFFD"
     "b"},
    {"ALeadByteOfNoSequence",
     "\xFF"
     "a",
     u"\uFFFD"
     "a"},
    {"ASequenceCutShortAtTheEnd", "a\xE2\x82", u"a\uFFFD\uFFFD"},
    {"ASequenceBrokenInTheMiddle",
     "\xE2"
     "a",
     u"\uFFFD"
     "a"},
    {"AnEncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
};

class Utf8ToWideTable : public ::testing::TestWithParam<WideCase> {};

TEST_P(Utf8ToWideTable, GivesTheCodeUnitsAndMarksWhatIsNoUtf8) {
    EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8ToWideTable, ::testing::ValuesIn(kWideCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Utf8ToAnsi, TakesWhatTheCodePageHoldsAndMarksTheRest) {
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), "\xE9t\xE9 \x80");
    EXPECT_EQ(Utf8ToAnsi("a\x80\xF0\x9F\x8E\xB2\xE2"), "a???");
}

} // namespace
