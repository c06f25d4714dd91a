/*
 * Checks the line reader for text files, its helpers for tokens, numbers and quotes, and the
 * keyword parser. File tests write exact bytes with Put into a temporary data root, load them by
 * bare name and compare the text and line numbers that come back. The helpers are static and are
 * tried on plain strings. Parser tests match lines against kTable, and the arguments ParseCommand
 * allocates are then released with FreeCommandArgs or handed to a CKeywordLine.
 */
#include "framework/data_roots.h"
#include "framework/keyword_table.h"
#include "framework/text_reader.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Files are written into a folder of their own, which becomes the only data root.
class TextReader : public ::testing::Test {
protected:
    // Binary mode keeps carriage returns, zero bytes and byte order marks exactly as the test
    // spells them.
    void Put(const std::string &name, const std::string &bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Every meaningful line with its line number.
    static std::vector<std::pair<std::string, int>> AllLines(CTextFileReader &reader) {
        std::vector<std::pair<std::string, int>> lines;
        char buffer[1024];
        // GetLine is asked after the read, so it gives the number of the line just returned, not
        // of the next one.
        while (reader.ReadLine(buffer, sizeof buffer))
            lines.emplace_back(buffer, reader.GetLine());
        return lines;
    }
    // Must stay declared before dir_, which is initialised from it.
    test_support::DataRootFolder root_{"tbo_reader"};
    fs::path dir_ = root_.Path();
};

using Lines = std::vector<std::pair<std::string, int>>;

TEST_F(TextReader, LineNumbersCountBlankAndCommentLines) {
    Put("a.txt", "\n   \t\n// a comment\nfirst\r\n\r\n  second  // trailing\nthird");
    CTextFileReader reader("a.txt");
    // With null, Load takes the file name given to the constructor.
    ASSERT_TRUE(reader.Load(nullptr));
    EXPECT_EQ(AllLines(reader), (Lines{{"first", 4}, {"second", 6}, {"third", 7}}));
}

TEST_F(TextReader, TwoSlashesCutTheLineInsideQuotesToo) {
    // The reader does not look at quotes when it searches for a comment, so the address loses all
    // that follows "http:".
    Put("q.txt", "1 \"http://host\"\n");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("q.txt"));
    EXPECT_EQ(AllLines(reader), (Lines{{"1 \"http:", 1}}));
}

TEST_F(TextReader, ACarriageReturnStaysUnlessItEndsTheLine) {
    Put("cr.txt", "a\rb\nc\r\r\n");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("cr.txt"));
    EXPECT_EQ(AllLines(reader), (Lines{{"a\rb", 1}, {"c", 2}}));
}

TEST_F(TextReader, AOneByteFileIsReadAsEightBitText) {
    Put("one.txt", "x");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("one.txt"));
    EXPECT_FALSE(reader.IsWide());
    EXPECT_EQ(reader.GetSize(), 1);
    EXPECT_EQ(AllLines(reader), (Lines{{"x", 1}}));
    // One 0xFF is half a byte order mark. The file is too short to hold the whole mark and stays
    // 8-bit.
    Put("ff.txt", "\xFF");
    ASSERT_TRUE(reader.Load("ff.txt"));
    EXPECT_FALSE(reader.IsWide());
}

TEST_F(TextReader, AByteOrderMarkMakesTheFileUtf16) {
    std::u16string text = u"  // note\r\n\u00e9t\u00e9 \"\u20ac\"\r\nend";
    std::string bytes = "\xFF\xFE";
    // Writes the low byte of each unit first, as the mark FF FE announces.
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    Put("w.txt", bytes);
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("w.txt"));
    EXPECT_TRUE(reader.IsWide());
    // The size counts 16-bit units and leaves out the mark.
    EXPECT_EQ(reader.GetSize(), static_cast<int32_t>(text.size()));
    char narrow[64];
    // The refused read does not move the position: the next wide read still gives the first
    // meaningful line, number 2 after the comment.
    EXPECT_FALSE(reader.ReadLine(narrow, sizeof narrow)) << "8-bit reads refuse a UTF-16 file";
    char16_t line[64];
    // The second argument is a number of characters, not of bytes.
    ASSERT_TRUE(reader.ReadLineW(line, 64));
    EXPECT_EQ(std::u16string(line), u"\u00e9t\u00e9 \"\u20ac\"");
    EXPECT_EQ(reader.GetLine(), 2);
    ASSERT_TRUE(reader.ReadLineW(line, 64));
    EXPECT_EQ(std::u16string(line), u"end");
    EXPECT_FALSE(reader.ReadLineW(line, 64));
}

TEST_F(TextReader, PopPositionComesBackToTheSameLineAndNumber) {
    Put("p.txt", "one\ntwo\n\nthree\nfour\n");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("p.txt"));
    char buffer[64];
    ASSERT_TRUE(reader.ReadLine(buffer, sizeof buffer));
    // Saved after "one" was read, so the position that comes back is the start of "two". The three
    // reads that follow go on to "four".
    reader.PushPosition();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(reader.ReadLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "four");
    reader.PopPosition();
    ASSERT_TRUE(reader.ReadLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "two");
    EXPECT_EQ(reader.GetLine(), 2);
    reader.PopPosition(); // nothing saved: nothing changes
    ASSERT_TRUE(reader.ReadLine(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "three");
    EXPECT_EQ(reader.GetLine(), 4);
}

TEST_F(TextReader, ALineLongerThanTheBufferIsCutAtTheBuffer) {
    Put("long.txt", std::string(3000, 'a') + "\nnext\n");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("long.txt"));
    // Eight spare bytes beyond the stated size act as a guard: a write past the limit would
    // replace the '#'.
    std::vector<char> buffer(1024 + 8, '#');
    ASSERT_TRUE(reader.ReadLine(buffer.data(), 1024));
    // 1023 characters and the terminator fill the 1024 bytes.
    EXPECT_EQ(std::string(buffer.data()), std::string(1023, 'a'));
    EXPECT_EQ(buffer[1024], '#') << "nothing written past the buffer";
    // The cut remainder of the long line is dropped, so this read gives the following line and not
    // more of the a's.
    ASSERT_TRUE(reader.ReadLine(buffer.data(), 1024));
    EXPECT_STREQ(buffer.data(), "next");
}

TEST_F(TextReader, AZeroByteEndsTheReadableContent) {
    // The length 9 is passed so that the text behind the zero byte reaches the file. The reader
    // stops at that byte and does not find "ef" either.
    Put("z.txt", std::string("ab\0cd\nef\n", 9));
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("z.txt"));
    EXPECT_EQ(AllLines(reader), (Lines{{"ab", 1}}));
}

TEST_F(TextReader, AMissingFileFailsAndKeepsWhatWasLoaded) {
    Put("k.txt", "kept\n");
    CTextFileReader reader;
    ASSERT_TRUE(reader.Load("k.txt"));
    EXPECT_FALSE(reader.Load("missing.txt"));
    // The failed load has already replaced the file name, while the earlier content stays
    // readable.
    EXPECT_STREQ(reader.GetFileName(), "missing.txt");
    EXPECT_EQ(AllLines(reader), (Lines{{"kept", 1}}));
}

TEST(TextHelpers, TrimLeftLeavesATextOfBlanksAsItIs) {
    char blanks[] = " \t ";
    CTextFileReader::TrimLeft(blanks);
    EXPECT_STREQ(blanks, " \t ");
    // TrimRight does empty a text of blanks, so the two trims differ here; code that wants an
    // empty result must not rely on TrimLeft.
    CTextFileReader::TrimRight(blanks);
    EXPECT_STREQ(blanks, "");
    char16_t wide[] = u"  ab ";
    CTextFileReader::TrimLeftW(wide);
    EXPECT_EQ(std::u16string(wide), u"ab ");
}

TEST(TextHelpers, NextTokenSkipsATokenAndItsBlanks) {
    const char *text = "one  two\tthree";
    EXPECT_STREQ(CTextFileReader::NextToken(text), "two\tthree");
    // Started on a blank, it skips just the blanks, so it gives the same result as from the start
    // of "one".
    EXPECT_STREQ(CTextFileReader::NextToken(text + 3), "two\tthree");
    // Null, not an empty string, when no further token follows; callers have to test for it before
    // they read on.
    EXPECT_EQ(CTextFileReader::NextToken("last  "), nullptr);
    EXPECT_EQ(CTextFileReader::SkipBlanks("   "), nullptr);
    EXPECT_STREQ(CTextFileReader::FindBlank("ab cd"), " cd");
}

TEST(TextHelpers, ReadIntNeedsADigitOrAnAllowedMinus) {
    int32_t value = 0;
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    EXPECT_TRUE(CTextFileReader::ReadInt("  42abc", value, false));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(CTextFileReader::ReadInt("-7", value, false));
    EXPECT_TRUE(CTextFileReader::ReadInt("-7", value, true));
    EXPECT_EQ(value, -7);
    // The minus must stand directly before a digit.
    EXPECT_FALSE(CTextFileReader::ReadInt("- 7", value, true));
    // A number too large for the type still succeeds and is held at the maximum instead of
    // wrapping round.
    EXPECT_TRUE(CTextFileReader::ReadInt("99999999999", value, false));
    EXPECT_EQ(value, INT32_MAX);
}

TEST(TextHelpers, QuotedTextIsBetweenTheFirstTwoQuotes) {
    CStr value("unchanged");
    // Empty quotes are a valid value: the call succeeds and clears the old text.
    EXPECT_TRUE(CTextFileReader::ReadQuoted("\"\"", value));
    EXPECT_STREQ(value.Text(), "");
    EXPECT_TRUE(CTextFileReader::ReadQuoted("x \"a b\" \"c\"", value));
    EXPECT_STREQ(value.Text(), "a b");
    // One quote without a partner is refused.
    EXPECT_FALSE(CTextFileReader::ReadQuoted("\"open", value));
    EXPECT_FALSE(CTextFileReader::ReadQuoted("\"", value));
    CWStr wide;
    EXPECT_TRUE(CTextFileReader::ReadQuotedW(u"\"\u00e9\"", wide));
    EXPECT_EQ(std::u16string(wide.Text()), u"\u00e9");
    int32_t length = 0;
    EXPECT_TRUE(CTextFileReader::QuotedLength("k \"abcd\"", length));
    EXPECT_EQ(length, 4);
    char small[3];
    // Cutting is not a failure here: two characters and the terminator fit, and the answer is
    // still true.
    EXPECT_TRUE(CTextFileReader::CopyQuoted("\"abcd\"", small, sizeof small));
    EXPECT_STREQ(small, "ab");
}

TEST(TextHelpers, IdentifiersAreLettersOrLettersDigitsAndUnderscores) {
    char buffer[32];
    // The last argument allows letters alone when true. "Cam_01" has six characters, of which the
    // first three are letters.
    EXPECT_EQ(CTextFileReader::CopyIdentifier("Cam_01 x", buffer, sizeof buffer, false), 6);
    EXPECT_STREQ(buffer, "Cam_01");
    EXPECT_EQ(CTextFileReader::CopyIdentifier("Cam_01 x", buffer, sizeof buffer, true), 3);
    EXPECT_STREQ(buffer, "Cam");
    CStr word;
    CTextFileReader::ReadIdentifier("whole", word, true);
    EXPECT_STREQ(word.Text(), "whole");
}

TEST(TextReaderError, TheMessageNamesContextLineAndText) {
    std::string text;
    try {
        // Error reports by throwing. If it returned, `text` would stay empty and the comparison
        // below would fail.
        CTextFileReader::Error("Catalog x.cat", 7, "Erreur de syntaxe.");
    } catch (const std::domain_error &e) {
        text = e.what();
    }
    EXPECT_EQ(text, "Catalog x.cat,\n\n[ligne 7]: Erreur de syntaxe.");
}

KeywordEntry Entry(const char *keyword, const char *letters) {
    // Zeroes the whole entry first; snprintf then cuts a text that is too long and still
    // terminates it.
    KeywordEntry e{};
    std::snprintf(e.keyword, sizeof e.keyword, "%s", keyword);
    std::snprintf(e.letters, sizeof e.letters, "%s", letters);
    return e;
}

// Each letter stands for one argument: `u` a number without a sign, `s` a quoted text, `d` a
// number that may be negative. The position in the table is the index ParseCommand reports.
const KeywordEntry kTable[] = {Entry("ID", "u"), Entry("NAME", "su"), Entry("POS", "uuu"), Entry("END", ""),
                               Entry("OFFSET", "d")};

struct CommandCase {
    const char *line;
    bool parsed;
    int32_t entry; // index reported (when parsed)
};

class ParseCommandCases : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ParseCommandCases, MatchOrRefuse) {
    const CommandCase &c = GetParam();
    // Start values that a correct call must replace. The pointer is not null for the same reason:
    // null after a refusal proves that ParseCommand wrote it.
    int32_t index = -2, count = -1;
    KeywordArg *values = reinterpret_cast<KeywordArg *>(1);
    bool parsed = CTextFileReader::ParseCommand(kTable, 5, c.line, index, values, count);
    EXPECT_EQ(parsed, c.parsed) << c.line;
    if (parsed) {
        EXPECT_EQ(index, c.entry);
        // The arguments are released with the letters of the matched entry, the same ones they
        // were parsed by.
        CTextFileReader::FreeCommandArgs(count, values, kTable[index].letters);
    } else {
        EXPECT_EQ(values, nullptr);
        EXPECT_EQ(count, 0);
    }
}

// A keyword must match as a whole word, so "IDX" and "I" are refused for "ID". Missing arguments
// are refused and surplus text is ignored: "pos 1 2" fails, "pos 1 2 3 4 extra" passes.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ParseCommandCases,
    ::testing::Values(CommandCase{"id 5", true, 0}, CommandCase{"ID\t5", true, 0},
                      CommandCase{"IDX 5", false, 0}, CommandCase{"I 5", false, 0},
                      CommandCase{"id", false, 0}, CommandCase{"id x", false, 0},
                      CommandCase{"pos 1 2", false, 0}, CommandCase{"pos 1 2 3 4 extra", true, 2},
                      CommandCase{"name \"a b\" 3", true, 1}, CommandCase{"name plain 3", false, 0},
                      CommandCase{"name \"a b\"", false, 0}, CommandCase{"end", true, 3},
                      CommandCase{"end trailing words", true, 3}, CommandCase{"offset -4", true, 4},
                      CommandCase{"unknown 1", false, 0}));

TEST(ParseCommand, StringAndNumberSlotsLandInTheKeywordLine) {
    int32_t index = -1, count = 0;
    KeywordArg *values = nullptr;
    ASSERT_TRUE(CTextFileReader::ParseCommand(kTable, 5, "Name  \"Porte nord\"  12", index, values, count));
    ASSERT_EQ(count, 2);
    CKeywordLine line(count, values, kTable[index].letters);
    bool isText = false;
    // For a text slot the returned integer is the address of the characters, so isText must be
    // checked before the cast.
    EXPECT_STREQ(reinterpret_cast<const char *>(line.GetArg(0, isText)), "Porte nord");
    EXPECT_TRUE(isText);
    EXPECT_EQ(line.GetArg(1, isText), 12);
    EXPECT_FALSE(isText);
    // An index past the last argument gives 0.
    EXPECT_EQ(line.GetArg(2, isText), 0);

    // The value exceeds the signed range. Its 32 bits are kept, so `id` reads as -294967296 and
    // the cast back to unsigned gives 4000000000 again.
    ASSERT_TRUE(CTextFileReader::ParseCommand(kTable, 5, "id 4000000000", index, values, count));
    CKeywordLine numbered(count, values, kTable[index].letters);
    EXPECT_EQ(numbered.id, static_cast<int32_t>(4000000000u));
    EXPECT_EQ(static_cast<uint32_t>(numbered.GetArg(0, isText)), 4000000000u);

    // A keyword without letters parses successfully with a null array, so null alone is no sign of
    // failure.
    ASSERT_TRUE(CTextFileReader::ParseCommand(kTable, 5, "end", index, values, count));
    EXPECT_EQ(values, nullptr);
    CKeywordLine bare(count, values, kTable[index].letters);
    // Without arguments the line falls back to id -1, key 0 and no name.
    EXPECT_EQ(bare.id, -1);
    EXPECT_EQ(bare.key, 0);
    EXPECT_EQ(bare.GetName(), nullptr);
}

} // namespace
