/*
 * Pins down the 8-bit and 16-bit string classes, the wide formatter, and the code page conversions
 * that join the two kinds of text. Strings are built, changed in place and copied, with exact
 * checks of length and capacity, where capacity counts the terminator too. Mixed operations turn
 * 8-bit text into 16-bit text through the code page, whose table is tested on its own at the end.
 * The buffer functions are tested for staying within the capacity they are given and for still
 * ending the text there.
 */
#include "framework/codepage.h"
#include "framework/str.h"
#include "framework/wide_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the text so that comparisons look at content and not at pointers. The copy is made while
// a temporary such as s.Left(2) is still alive.
std::string S(const CStr &s) {
    return s.Text();
}
std::u16string W(const CWStr &s) {
    return s.Text();
}

TEST(Str, NullTextGivesTheEmptyStringOfCapacityOne) {
    CStr s(nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 1);
    EXPECT_STREQ(s.Text(), "");
    CStr d;
    EXPECT_EQ(d.Capacity(), 1);
}

// Ten characters and the terminator give 11. Shorter texts then reuse that buffer, so the capacity
// stays at 11 while the length follows the text.
TEST(Str, AssignmentGrowsExactlyAndNeverShrinks) {
    CStr s(nullptr);
    s.AssignText("0123456789");
    EXPECT_EQ(s.Capacity(), 11);
    s.AssignText("abc");
    EXPECT_EQ(s.Capacity(), 11);
    EXPECT_EQ(S(s), "abc");
    EXPECT_EQ(s.Length(), 3);
    s.Assign(CStr("xy"));
    EXPECT_EQ(s.Capacity(), 11);
    s.AssignText(nullptr);
    EXPECT_EQ(S(s), "");
}

TEST(Str, AppendGrowsToExactlyTheNewLength) {
    CStr s("ab");
    EXPECT_EQ(s.Capacity(), 3);
    s.AppendText("cd");
    EXPECT_EQ(s.Capacity(), 5);
    EXPECT_EQ(S(s), "abcd");
    // The buffer keeps its 11 places after the shorter assignment, so growing from "a" to "abcde"
    // needs no new one.
    CStr roomy("0123456789");
    roomy.AssignText("a");
    roomy.AppendText("bcd");
    roomy.AppendChar('e');
    EXPECT_EQ(roomy.Capacity(), 11);
    EXPECT_EQ(S(roomy), "abcde");
    // Appending a terminator leaves the length at 5, and the append after it continues right
    // behind the 'e'.
    roomy.AppendChar('\0');
    EXPECT_EQ(roomy.Length(), 5);
    roomy.Append(CStr("xyz"));
    EXPECT_EQ(S(roomy), "abcdexyz");
}

// The source lies in the very buffer that is being enlarged or overwritten, so it must be read
// before that buffer is released or changed. In the second case the source starts in the middle:
// offset 5 of "hellohello".
TEST(Str, AssignAndAppendFromTheStringsOwnText) {
    CStr s("hello");
    s.AppendText(s.Text());
    EXPECT_EQ(S(s), "hellohello");
    s.AssignText(s.Text() + 5);
    EXPECT_EQ(S(s), "hello");
    CStr t("ab");
    t.Append(t);
    EXPECT_EQ(S(t), "abab");
}

// The count is an upper limit and the terminator ends the text earlier: 10 asked of "ab" gives 2,
// and 5 asked of "ab\0cd" gives 2 as well.
TEST(Str, CountedConstructionTakesThePrefixAndStopsAtTheTerminator) {
    CStr s("abcdef", 3);
    EXPECT_EQ(S(s), "abc");
    EXPECT_EQ(s.Capacity(), 4);
    CStr shortText("ab", 10); // never reads past the terminator
    EXPECT_EQ(S(shortText), "ab");
    CStr fill(4, '*');
    EXPECT_EQ(S(fill), "****");
    EXPECT_EQ(fill.Capacity(), 5);
    CStr copy(s);
    EXPECT_EQ(copy.Capacity(), 4);
    CStr embedded("ab\0cd", 5);
    EXPECT_EQ(embedded.Length(), 2);
}

// The two trims differ on a text of nothing but white space: TrimLeft leaves it as it is,
// TrimRight empties it. TrimRight returns the length that is left, 4 for "word".
TEST(Str, TrimsFollowTheirWhiteSpaceRules) {
    CStr blanks("   ");
    blanks.TrimLeft();
    EXPECT_EQ(S(blanks), "   ");
    EXPECT_EQ(blanks.TrimRight(), 0);
    EXPECT_EQ(S(blanks), "");
    CStr s(" \t\r\n\v\fword \r\n");
    s.TrimLeft();
    EXPECT_EQ(S(s), "word \r\n");
    EXPECT_EQ(s.TrimRight(), 4);
    EXPECT_EQ(S(s), "word");
    CStr nbsp("\xA0x"); // not white space in the code page's default classification
    nbsp.TrimLeft();
    EXPECT_EQ(nbsp.Length(), 2);
}

// The argument is an offset into the text, not a line number. The cursor then holds the offset of
// the next line, here 3, just past the line feed at 2, or -1 when no line follows. A final line
// feed is followed by one more, empty line.
TEST(Str, GetLineWalksLinesAndKeepsTheCarriageReturn) {
    CStr s("a\r\nb");
    CStr first = s.GetLine(0);
    EXPECT_EQ(S(first), "a\r");
    EXPECT_EQ(s.LineCursor(), 3);
    CStr second = s.GetLine(3);
    EXPECT_EQ(S(second), "b");
    EXPECT_EQ(s.LineCursor(), -1);
    CStr empty;
    EXPECT_EQ(S(empty.GetLine(0)), "");
    EXPECT_EQ(empty.LineCursor(), -1);
    CStr trailing("x\n");
    EXPECT_EQ(S(trailing.GetLine(0)), "x");
    EXPECT_EQ(trailing.LineCursor(), 2);
    EXPECT_EQ(S(trailing.GetLine(2)), "");
    EXPECT_EQ(trailing.LineCursor(), -1);
    EXPECT_EQ(S(trailing.GetLine(99)), ""); // past the end: clamped, no read beyond the text
}

// The second number is not the index of the last character: Reverse(0, 2) turns "adcb" into
// "dacb", swapping just the first two. -1 means up to the end, and 50 is cut back to the end.
TEST(Str, ReverseInPlace) {
    CStr s("abcd");
    s.Reverse(1, -1);
    EXPECT_EQ(S(s), "adcb");
    s.Reverse(0, 0);
    EXPECT_EQ(S(s), "adcb");
    s.Reverse(0, 2);
    EXPECT_EQ(S(s), "dacb");
    s.Reverse(2, 50);
    EXPECT_EQ(S(s), "dabc");
}

// Mid takes a start and a count, so Mid(2, 10) of "abc" is "c". Requests beyond the text are cut
// back, and the results have no spare capacity.
TEST(Str, SubstringsAreExactCopies) {
    CStr s("abc");
    EXPECT_EQ(S(s.Right(5)), "abc");
    EXPECT_EQ(s.Right(5).Capacity(), 4);
    EXPECT_EQ(S(s.Right(2)), "bc");
    EXPECT_EQ(S(s.Left(0)), "");
    EXPECT_EQ(s.Left(0).Capacity(), 1);
    EXPECT_EQ(S(s.Left(2)), "ab");
    EXPECT_EQ(S(s.Mid(0, 3)), "abc");
    EXPECT_EQ(S(s.Mid(1, 1)), "b");
    EXPECT_EQ(S(s.MidToEnd(1)), "bc");
    EXPECT_EQ(S(s.Mid(2, 10)), "c");
    EXPECT_EQ(S(s), "abc");
}

// The result is limited to 2048 places with the terminator, so 2047 of the 5000 characters remain.
TEST(Str, FormatCutsAtTheBufferInsteadOfOverrunning) {
    CStr s;
    s.Format("%s-%03d", "x", 7);
    EXPECT_EQ(S(s), "x-007");
    std::string big(5000, 'q');
    s.Format("%s", big.c_str());
    EXPECT_EQ(s.Length(), 2047);
    EXPECT_EQ(s.Capacity(), 2048);
}

// 5 + 7 characters and the terminator give 13. A null text counts as empty on either side. When an
// 8-bit string meets a wide one, its bytes go through the code page, so 0x80 becomes the euro
// sign.
TEST(Str, ConcatenationsBuildExactStrings) {
    CStr a("Data\\"), b("file.bf");
    CStr ab = ConcatStrStr(a, b);
    EXPECT_EQ(S(ab), "Data\\file.bf");
    EXPECT_EQ(ab.Capacity(), 13);
    EXPECT_EQ(S(ConcatStrText(a, "x")), "Data\\x");
    EXPECT_EQ(S(ConcatStrText(a, nullptr)), "Data\\");
    CStr fromNull = ConcatTextStr(nullptr, b);
    EXPECT_EQ(S(fromNull), "file.bf");
    EXPECT_EQ(fromNull.Capacity(), 8);
    EXPECT_EQ(S(ConcatStrChar(b, '!')), "file.bf!");
    EXPECT_EQ(S(ConcatCharStr('.', b)), ".file.bf");
    EXPECT_EQ(W(ConcatWStrWStr(CWStr(u"a"), CWStr(u"\u00e9"))), u"a\u00e9");
    EXPECT_EQ(W(ConcatWStrChar(CWStr(u"a"), u'\u20ac')), u"a\u20ac");
    EXPECT_EQ(W(ConcatStrWStr(CStr("\x80 "), CWStr(u"x"))), u"\u20ac x");
}

// 0xC9 and 0xE9 are the capital and small form of one accented letter in the code page, yet they
// compare as different. The counted form stops after "Mouse" and does not see the differing last
// letters.
TEST(Str, CompareNoCaseFoldsAsciiOnly) {
    EXPECT_EQ(CompareNoCase("Tales.CAT", "tales.cat"), 0);
    EXPECT_LT(CompareNoCase("abc", "abd"), 0);
    EXPECT_NE(CompareNoCase("\xC9", "\xE9"), 0);
    EXPECT_EQ(CompareNoCaseN("MouseX", "mousey", 5), 0);
}

TEST(WStr, SameCapacityRulesInCodeUnits) {
    CWStr w(nullptr);
    EXPECT_EQ(w.Capacity(), 1);
    w.AssignText(u"0123456789");
    EXPECT_EQ(w.Capacity(), 11);
    w.AssignText(u"abc");
    EXPECT_EQ(w.Capacity(), 11);
    CWStr t(u"ab");
    t.AppendText(u"cd");
    EXPECT_EQ(t.Capacity(), 5);
    CWStr line(u"a\r\nb");
    EXPECT_EQ(W(line.GetLine(0)), u"a\r");
    EXPECT_EQ(line.LineCursor(), 3);
    CWStr r(u"abcd");
    r.Reverse(1, -1);
    EXPECT_EQ(W(r), u"adcb");
    CWStr blanks(u" \t ");
    blanks.TrimLeft();
    EXPECT_EQ(blanks.Length(), 3);
    EXPECT_EQ(blanks.TrimRight(), 0);
}

// The count of 3 leaves out the 'z'. Bytes from 0x80 up must be looked up in the code page: 0x92
// becomes U+2019, not U+0092.
TEST(WStr, FromEightBitTextUsesTheCodePage) {
    CWStr w = CWStr::CWStrFromText("\x80\x92\xE9z", 3);
    EXPECT_EQ(W(w), u"\u20ac\u2019\u00e9");
    EXPECT_EQ(W(CWStr::CWStrFromStr(CStr("caf\xE9"))), u"caf\u00e9");
    EXPECT_EQ(W(CWStr::CWStrFromText(nullptr)), u"");
}

// In a wide format plain %s and %c take wide arguments and the capitals %S and %C narrow ones,
// while the prefixes h and l fix the kind. Passing the wrong kind would read the argument's memory
// with the wrong unit size.
TEST(WStr, FormatTakesWideStringsForPercentS) {
    CWStr w;
    w.Format(u"%s|%S|%hs|%ls|%c|%C|%5d|%-4s|%.2f|%x%%", u"w\u00e9", "n\xE9", "h", u"l", u'\u20ac', 'c', 42,
             u"ab", 1.5, 255);
    EXPECT_EQ(W(w), u"w\u00e9|n\u00e9|h|l|\u20ac|c|   42|ab  |1.50|ff%");
    // A null string argument prints as "(null)".
    w.Format(u"%s %s", nullptr, u"");
    EXPECT_EQ(W(w), u"(null) ");
    w.Format(u"%*d|%.1s|%lld", 3, 7, u"xyz", 1234567890123LL);
    EXPECT_EQ(W(w), u"  7|x|1234567890123");
}

TEST(WStr, FormatCutsAtTheBuffer) {
    std::u16string big(3000, u'z');
    CWStr w;
    w.Format(u"%s", big.c_str());
    EXPECT_EQ(w.Length(), 2047);
}

// The capacity of 4 includes the terminator, so the number is cut to "123" and the return value is
// the 3 units written. With a capacity of 0 not even a terminator is written, which is why
// buffer[0] still holds '1'.
TEST(WideFormat, NeverWritesPastTheCapacity) {
    char16_t buffer[8];
    for (char16_t &c : buffer)
        c = u'#';
    EXPECT_EQ(WideFormat(buffer, 4, u"%d%s", 12345, u"tail"), 3);
    EXPECT_EQ(std::u16string(buffer), u"123");
    EXPECT_EQ(buffer[4], u'#');
    EXPECT_EQ(WideFormat(buffer, 0, u"abc"), 0);
    EXPECT_EQ(buffer[0], u'1');
    int ignored = 0;
    EXPECT_EQ(WideFormat(buffer, 8, u"a%nb", &ignored), 2); // %n writes nothing
    EXPECT_EQ(ignored, 0);
}

// Starts at 1 because 0 is the terminator. Bytes without a character of their own, such as 0x81,
// map to the same number in 16 bits, and without that they could not be converted back. A
// character outside the code page becomes '?'.
TEST(CodePage, TheWholeTableRoundTrips) {
    for (int c = 1; c < 256; ++c) {
        char16_t wide = AnsiCharToWide(static_cast<unsigned char>(c));
        EXPECT_EQ(WideCharToAnsi(wide), c) << c;
    }
    EXPECT_EQ(AnsiCharToWide(0x80), u'\u20ac');
    EXPECT_EQ(AnsiCharToWide(0x9F), u'\u0178');
    EXPECT_EQ(AnsiCharToWide(0x81), u'\u0081');
    EXPECT_EQ(WideCharToAnsi(u'\u4e2d'), '?');
}

// The result counts the terminator: the euro sign, 'a', 'b' and the end make 4. A result of 0 thus
// stays free to mean failure, as with the capacity of 0 below.
TEST(CodePage, ConversionsReturnUnitsWithTheTerminator) {
    char narrow[8];
    EXPECT_EQ(WideToAnsi(narrow, u"\u20acab", 8), 4);
    // The literal is split because a hex escape takes in as many hex digits as follow it, and 'a'
    // and 'b' are hex digits.
    EXPECT_STREQ(narrow, "\x80"
                         "ab");
    char16_t wide[8];
    EXPECT_EQ(AnsiToWide(wide, "\x93q\x94", 8), 4);
    EXPECT_EQ(std::u16string(wide), u"\u201cq\u201d");
    EXPECT_EQ(WideToAnsi(narrow, u"x", 0), 0);
    EXPECT_EQ(WideToAnsi(narrow, u"\U0001F600!", 8), 3); // a surrogate pair is one character
    EXPECT_STREQ(narrow, "?!");
}

// The result 0 does not mean an untouched buffer: with room for 4 units it holds "abc" and a
// terminator, and the '#' behind them shows that nothing was written beyond.
TEST(CodePage, ATextThatDoesNotFitFailsButStaysTerminatedInItsBuffer) {
    char narrow[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(WideToAnsi(narrow, u"abcdefgh", 4), 0);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(narrow[4], '#');
    char16_t wide[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(AnsiToWide(wide, "abcdefgh", 3), 0);
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(wide[3], u'#');
    // Three characters and the terminator fill the 4 units, and that counts as success.
    EXPECT_EQ(AnsiToWide(wide, "abc", 4), 4); // exactly fits
}

} // namespace
