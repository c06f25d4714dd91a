// Keyword, section and operator lookups, operands, argument signatures and argument groups.
#include "narrative/narrative_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Tests the static lookup and reading functions of CNarrativeParser on plain strings, without a
// file or a parser object. It goes from single words to whole lines: keywords, sections,
// operators, operands and prefixes first, then argument signatures that fill slots, and last the
// bracketed groups. Two tables drive the keyword and operand tests; the others spell out their
// input. The lookups return whether something was found and hand back an index and the remaining
// text.
struct TokenCase {
    const char *text;
    int32_t index; // -1: not a keyword
    // Null means that no text may follow the keyword; it is not the same as an empty string.
    const char *rest;
};

class FindTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FindTokenTable, FindsTheKeywordAtAWordBoundaryIgnoringCase) {
    const TokenCase &c = GetParam();
    int32_t index = -1;
    const char *rest = nullptr;
    bool found = CNarrativeParser::FindToken(c.text, index, rest);
    ASSERT_EQ(found, c.index >= 0);
    // After a miss the index and rest are not checked, so the table asks nothing of them.
    if (!found)
        return;
    EXPECT_EQ(index, c.index);
    if (c.rest)
        EXPECT_STREQ(rest, c.rest);
    else
        EXPECT_EQ(rest, nullptr);
}

// A keyword ends where no letter follows: "ID3" gives ID and "3", "IF$a = 1" gives IF, but "IDX 4"
// gives nothing. Keywords that begin alike must not be confused: "GIVEM" is TokGIVEM, not TokGIVE
// with "M" left over, and "FXFRAME 2" is not FX. Blanks before the rest are dropped, as in "id
// 7".
INSTANTIATE_TEST_SUITE_P(
    Lookups, FindTokenTable,
    ::testing::Values(TokenCase{"ID3", TokID, "3"}, TokenCase{"IDX 4", -1, nullptr},
                      TokenCase{"id  7", TokID, "7"}, TokenCase{"GIVEM", TokGIVEM, nullptr},
                      TokenCase{"GIVE", TokGIVE, nullptr}, TokenCase{"USEM", TokUSEM, nullptr},
                      TokenCase{"PICK_CAD", TokPICK_CAD, nullptr}, TokenCase{"PICK x", TokPICK, "x"},
                      TokenCase{"FXFRAME 2", TokFXFRAME, "2"}, TokenCase{"FXSYNC 1 2", TokFXSYNC, "1 2"},
                      TokenCase{"FX 3", TokFX, "3"}, TokenCase{"SYNCSTATE 1 2", TokSYNCSTATE, "1 2"},
                      TokenCase{"SYNC 1 2", TokSYNC, "1 2"}, TokenCase{"ENDIF", TokENDIF, nullptr},
                      TokenCase{"IF$a = 1", TokIF, "$a = 1"}, TokenCase{"sectionend", -1, nullptr},
                      TokenCase{"#OBJ:X()", -1, nullptr}, TokenCase{"", -1, nullptr}));

TEST(NarrativeLexer, SectionNamesAreMatchedAsPrefixesIgnoringCase) {
    int32_t index = -1;
    const char *rest = nullptr;
    // Sections need no word boundary, unlike keywords: "initial" begins with INIT and "ENDING"
    // with END, and both are taken.
    ASSERT_TRUE(CNarrativeParser::FindSection("initial", index, rest));
    EXPECT_EQ(index, SecINIT);
    ASSERT_TRUE(CNarrativeParser::FindSection("ENDING", index, rest));
    EXPECT_EQ(index, SecEND);
    ASSERT_TRUE(CNarrativeParser::FindSection("Combats", index, rest));
    EXPECT_EQ(index, SecCOMBATS);
    EXPECT_FALSE(CNarrativeParser::FindSection("FOO", index, rest));
}

TEST(NarrativeLexer, EachOperatorIsFoundWithItsOwnCode) {
    // The order gives the codes, since texts[code - 1] must yield code. For ">= 1" the result is 5
    // with "1" left; matching ">" first would give 3 and leave "= 1".
    const char *texts[] = {"= 1", "!= 1", "> 1", "< 1", ">= 1", "<= 1", "& 1", "| 1"};
    for (int32_t code = 1; code <= 8; ++code) {
        int32_t index = 0;
        const char *rest = nullptr;
        ASSERT_TRUE(CNarrativeParser::FindOperator(texts[code - 1], index, rest)) << texts[code - 1];
        EXPECT_EQ(index, code) << texts[code - 1];
        EXPECT_STREQ(rest, "1");
    }
    int32_t index = 0;
    const char *rest = nullptr;
    // The operator must open the text; the search does not move past the "x".
    EXPECT_FALSE(CNarrativeParser::FindOperator("x = 1", index, rest));
}

struct OperandCase {
    const char *text;
    bool ok;
    int32_t number;
    // Empty for a number, and then number is what counts; for a text or name it is the expected
    // spelling.
    const char *operandText;
};

class ReadOperandTable : public ::testing::TestWithParam<OperandCase> {};

TEST_P(ReadOperandTable, ReadsNumbersStarsQuotesAndPrefixedNames) {
    const OperandCase &c = GetParam();
    // No row expects -7, so a number that was never written shows up as a mismatch.
    int32_t number = -7;
    CStr text;
    ASSERT_EQ(CNarrativeParser::ReadOperand(c.text, number, text), c.ok) << c.text;
    if (!c.ok)
        return;
    EXPECT_STREQ(text.Text(), c.operandText);
    // Rows with a text carry 0 as number only to fill the field; it is not compared.
    if (!*c.operandText) {
        EXPECT_EQ(number, c.number);
    }
}

// Digits stop at the first other character, so "12abc" gives 12, and a value too large is held at
// 2147483647, the same as the star. Quoted text keeps its quotes here and fails if left open. A
// name ends before a character such as "+", and "_" alone is a name. A minus sign, a bare word and
// an "@" call are not operands.
INSTANTIATE_TEST_SUITE_P(
    Operands, ReadOperandTable,
    ::testing::Values(OperandCase{"  42", true, 42, ""}, OperandCase{"12abc", true, 12, ""},
                      OperandCase{"*", true, 2147483647, ""},
                      OperandCase{"99999999999", true, 2147483647, ""},
                      OperandCase{"\"a b\" c", true, 0, "\"a b\""}, OperandCase{"\"\"", true, 0, "\"\""},
                      OperandCase{"\"open", false, 0, ""}, OperandCase{"$var_1+2", true, 0, "$var_1"},
                      OperandCase{"_", true, 0, "_"}, OperandCase{"-5", false, 0, ""},
                      OperandCase{"@OBJ:X()", false, 0, ""}, OperandCase{"word", false, 0, ""},
                      OperandCase{"", false, 0, ""}));

TEST(NarrativeLexer, PrefixesAreFoundByTheirFirstCharacter) {
    // The position of each text is the expected index: "#" is 0, "$" is 2. kOperandPrefixCount
    // must not exceed the six entries.
    const char *texts[] = {"#a", "@a", "$a", "_a", "/a", "%a"};
    for (int32_t i = 0; i < kOperandPrefixCount; ++i) {
        int32_t index = -1;
        const char *after = nullptr;
        ASSERT_TRUE(CNarrativeParser::FindPrefix(texts[i], index, after));
        EXPECT_EQ(index, i);
        EXPECT_STREQ(after, "a");
    }
    int32_t index = -1;
    const char *after = nullptr;
    EXPECT_FALSE(CNarrativeParser::FindPrefix("a", index, after));
}

TEST(NarrativeSignature, NumberWithLettersEndsAtTheNextBlank) {
    CScriptArgSlot slots[2];
    // The signature has one part per slot, split by semicolons, and the count must match. The
    // leftover "abc" is skipped up to the blank; otherwise the second slot would start at "abc"
    // and not at 4.
    ASSERT_TRUE(CNarrativeParser::ParseArguments("3abc 4", "RS;RS", 2, slots));
    EXPECT_EQ(slots[0].operand->Kind(), OperandNumber);
    EXPECT_EQ(slots[0].operand->Number(), 3);
    EXPECT_EQ(slots[1].operand->Number(), 4);
}

TEST(NarrativeSignature, QuotedTextOfThreeOrMoreLosesItsQuotesButTwoQuotesStayAName) {
    CScriptArgSlot slots[3];
    // The length includes the quotes: "walk" with them has six characters and is stripped to a
    // text, while two quotes alone have just two and stay as they are, as a name.
    ASSERT_TRUE(CNarrativeParser::ParseArguments("\"walk\" \"\" $x", "RS;RS;RS", 3, slots));
    EXPECT_EQ(slots[0].operand->Kind(), OperandText);
    EXPECT_STREQ(slots[0].operand->Text(), "walk");
    EXPECT_EQ(slots[1].operand->Kind(), OperandName);
    EXPECT_STREQ(slots[1].operand->Text(), "\"\"");
    EXPECT_EQ(slots[2].operand->Kind(), OperandName);
    EXPECT_STREQ(slots[2].operand->Text(), "$x");
}

TEST(NarrativeSignature, MissingOperandFailsTheSignatureButExtraTextIsIgnored) {
    CScriptArgSlot two[2];
    // The second slot has nothing left to read, so the whole call fails although the first operand
    // is good.
    EXPECT_FALSE(CNarrativeParser::ParseArguments("1", "RS;RS", 2, two));
    CScriptArgSlot one;
    ASSERT_TRUE(CNarrativeParser::ParseArguments("1 and more", "RS", 1, &one));
    EXPECT_EQ(one.operand->Number(), 1);
}

TEST(NarrativeSignature, FlagWordMatchesALongerWordAndIsOptional) {
    CScriptArgSlot slots[2];
    // PERM need only begin the word, so PERMANENT sets present.
    ASSERT_TRUE(CNarrativeParser::ParseArguments("5 PERMANENT", "RS;S:PERM", 2, slots));
    EXPECT_TRUE(slots[1].present);
    CScriptArgSlot without[2];
    // Leaving the flag out is no failure; the caller learns it from present alone.
    ASSERT_TRUE(CNarrativeParser::ParseArguments("5", "RS;S:PERM", 2, without));
    EXPECT_FALSE(without[1].present);
}

TEST(NarrativeSignature, GroupsAreReadUpToTheEndOfTheText) {
    CScriptArgSlot slot;
    // Groups may follow each other without a blank.
    ASSERT_TRUE(CNarrativeParser::ParseArguments("($a, _b, 3)(4, @x, #y)", "MRC", 1, &slot));
    ASSERT_EQ(slot.groups->GetCount(), 2);
    auto *first = static_cast<CScriptArgList *>(slot.groups->GetHead());
    ASSERT_EQ(first->count, 3);
    EXPECT_STREQ(first->elements[1].Text(), "_b");
    EXPECT_EQ(first->elements[2].Number(), 3);
    auto *second = static_cast<CScriptArgList *>(slot.groups->GetTail());
    ASSERT_EQ(second->count, 3);
    // "@x" and "#y" are accepted but give elements without kind or text. They still count, so the
    // positions of the others hold; code must check Kind before using Text, which is null here.
    EXPECT_EQ(second->elements[1].Kind(), OperandNone);
    EXPECT_EQ(second->elements[1].Text(), nullptr);
    EXPECT_EQ(second->elements[2].Kind(), OperandNone);
}

TEST(NarrativeSignature, AnythingButAGroupFailsTheGroups) {
    // One slot for each call, so nothing left by a failed parse can affect the next.
    CScriptArgSlot a, b, c, d;
    // Groups must use up the text, so the trailing "x" fails, whereas text left after a plain
    // operand is ignored.
    EXPECT_FALSE(CNarrativeParser::ParseArguments("(1, 2) x", "MRC", 1, &a));
    EXPECT_FALSE(CNarrativeParser::ParseArguments("(1, \"t\")", "MRC", 1, &b));
    EXPECT_FALSE(CNarrativeParser::ParseArguments("(1, -2)", "MRC", 1, &c));
    // At least one group is required.
    EXPECT_FALSE(CNarrativeParser::ParseArguments("", "MRC", 1, &d));
}

TEST(NarrativeArgList, EmptyElementsAndEmptyGroupsAreInvalid) {
    int32_t count = 0;
    std::unique_ptr<CScriptOperand[]> elements;
    EXPECT_FALSE(CNarrativeParser::ReadArgList("()", count, elements));
    EXPECT_FALSE(CNarrativeParser::ReadArgList("( )", count, elements));
    EXPECT_FALSE(CNarrativeParser::ReadArgList("(1,,2)", count, elements));
    EXPECT_FALSE(CNarrativeParser::ReadArgList("(1, 2", count, elements));
    // Blanks around the brackets and elements do no harm, and the tail is not looked at; the
    // closing bracket is what the unclosed group above lacks.
    ASSERT_TRUE(CNarrativeParser::ReadArgList(" ( $v , _c , 7 ) tail", count, elements));
    EXPECT_EQ(count, 3);
}

TEST(NarrativeArgList, AGroupDoesNotReadIntoTheNextOne) {
    const char *text = "(1, 2) (3)";
    int32_t count = 0;
    std::unique_ptr<CScriptOperand[]> elements;
    const char *end = nullptr;
    // The end pointer lands just after the closing bracket, with the blank still ahead, so a
    // caller can go on from there to the next group. The 3 is not counted.
    ASSERT_TRUE(CNarrativeParser::ReadArgList(text, count, elements, &end));
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(end, " (3)");
}

} // namespace
