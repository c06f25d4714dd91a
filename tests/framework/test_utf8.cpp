#include "framework/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One decoder gives both: U+FFFD for each byte of what is not UTF-8 in the wide text, '?' in the
// 8-bit one.
struct DecodeCase {
    const char *name;
    std::string utf8;
    std::u16string wide;
    std::string ansi;
};

const DecodeCase kDecodeCases[] = {
    {"Ascii", "D:\\ = /games/CD", u"D:\\ = /games/CD", "D:\\ = /games/CD"},
    {"TwoAndThreeBytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", u"\u00E9t\u00E9 \u20AC", "\xE9t\xE9 \x80"},
    {"FourBytesAsASurrogatePair", "a\xF0\x9F\x8E\xB2", u"a\U0001F3B2", "a?"},
    {"AStrayContinuationByte",
     "a\x80"
     "b",
     u"a\uFFFD"
     "b",
     "a?b"},
    {"ALeadByteOfNoSequence",
     "\xFF"
     "a",
     u"\uFFFD"
     "a",
     "?a"},
    {"ASequenceCutShortAtTheEnd", "a\xE2\x82", u"a\uFFFD\uFFFD", "a??"},
    {"ASequenceBrokenInTheMiddle",
     "\xE2"
     "a",
     u"\uFFFD"
     "a",
     "?a"},
    {"AnEncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "???"},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
    {"TheLastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", "?"},
    // A longer form than a code point needs is no form of it: a NUL or a separator spelt so would
    // pass every check made on the bytes.
    {"AnOverlongNul",
     "a\xC0\x80"
     "b",
     u"a\uFFFD\uFFFD"
     "b",
     "a??b"},
    {"AnOverlongSlashOfTwoBytes",
     "a\xC0\xAF"
     "b",
     u"a\uFFFD\uFFFD"
     "b",
     "a??b"},
    {"AnOverlongSlashOfThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", "???"},
    {"AnOverlongSlashOfFourBytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", "????"},
    {"TheLongestOverlongOfEachLength", "\xC1\xBF\xE0\x9F\xBF\xF0\x8F\xBF\xBF",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", "?????????"},
    {"TheLeastCodePointOfEachLength", "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", u"\u0080\u0800\U00010000",
     "???"},
};

void PrintTo(const DecodeCase &c, std::ostream *out) {
    *out << c.name;
}

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, GivesTheCodeUnitsAndMarksWhatIsNoUtf8) {
    EXPECT_EQ(Utf8ToWide(GetParam().utf8), GetParam().wide);
}

TEST_P(Utf8Decoding, TakesWhatTheCodePageHoldsAndMarksTheRest) {
    EXPECT_EQ(Utf8ToAnsi(GetParam().utf8), GetParam().ansi);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Decoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
