/*
 * Splits a script line into its keyword and typed arguments, as the matching table entry
 * prescribes. ParseCommand finds the entry, then walks a cursor through the rest of the line,
 * filling one slot per letter. The slots do not record which of them are pointers, so GetArg and
 * FreeCommandArgs rely on the same letters that guided the parsing; a CKeywordLine keeps a pointer
 * to them, and the table must outlive it.
 */
#include "framework/keyword_table.h"

#include "framework/text_reader.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsFloatLetter(char c) {
    return c == 'f' || c == 'e' || c == 'g' || c == 'E' || c == 'G';
}
bool IsIntegerLetter(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X';
}

// Reads one number with the letter's conversion; false when it does not scan.
bool ScanNumber(const char *cursor, char letter, KeywordArg &slot) {
    char format[3] = {'%', letter, 0};
    if (letter == 'd' || letter == 'i') {
        int value = 0;
        if (std::sscanf(cursor, format, &value) != 1)
            return false;
        slot = static_cast<int32_t>(value);
        return true;
    }
    if (IsIntegerLetter(letter)) {
        unsigned value = 0;
        if (std::sscanf(cursor, format, &value) != 1)
            return false;
        // Values above 0x7FFFFFFF wrap to negative: FFFFFFFF read with "x" is stored as -1.
        slot = static_cast<int32_t>(value);
        return true;
    }
    if (IsFloatLetter(letter)) {
        float value = 0;
        if (std::sscanf(cursor, format, &value) != 1)
            return false;
        // The slot keeps the float's bit pattern, not a converted number: 1.0 is stored as
        // 0x3F800000.
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        slot = static_cast<int32_t>(bits);
        return true;
    }
    if (letter == 'c') {
        char value = 0;
        if (std::sscanf(cursor, "%c", &value) != 1)
            return false;
        slot = static_cast<signed char>(value);
        return true;
    }
    return false;
}

char *CopyOf(const char *text, int32_t length) {
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

bool KeywordEquals(const KeywordEntry &entry, const char *word, size_t length) {
    // The bounded length copes with a keyword that fills all 16 bytes without a terminator. The
    // lengths must agree, so a mere prefix does not match.
    size_t keywordLength = strnlen(entry.keyword, sizeof entry.keyword);
    if (keywordLength != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char a = entry.keyword[i], b = word[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

CKeywordLine::CKeywordLine(int32_t count, KeywordArg *values, const char *letters)
    : CNamedObject(count > 0 && values ? static_cast<int32_t>(values[0]) : -1, 0), argCount(count),
      argValues(values), argLetters(letters) {}

CKeywordLine::~CKeywordLine() {
    CTextFileReader::FreeCommandArgs(argCount, argValues, argLetters);
}

KeywordArg CKeywordLine::GetArg(int32_t index, bool &isText) const {
    isText = false;
    if (index < 0 || index >= argCount || !argValues)
        return 0;
    isText = argLetters && argLetters[index] == 's';
    return argValues[index];
}

bool CTextFileReader::ParseCommand(const KeywordEntry *table, int32_t entryCount, const char *line,
                                   int32_t &entryIndex, KeywordArg *&values, int32_t &valueCount) {
    values = nullptr;
    valueCount = 0;
    if (!table || !line)
        return false;
    const char *blank = FindBlank(line);
    size_t wordLength = blank ? static_cast<size_t>(blank - line) : std::strlen(line);
    int32_t found = -1;
    for (int32_t i = 0; i < entryCount; ++i) {
        if (KeywordEquals(table[i], line, wordLength)) {
            found = i;
            break;
        }
    }
    // Set before the arguments are read, so after a failure -1 means an unknown keyword, while an
    // index means that its arguments did not parse. A null table or line leaves it untouched.
    entryIndex = found;
    if (found < 0)
        return false;

    const char *letters = table[found].letters;
    int32_t count = static_cast<int32_t>(strnlen(letters, sizeof table[found].letters));
    // A keyword without letters succeeds with null values, and any text after it is ignored.
    if (count == 0)
        return true;
    const char *cursor = blank ? SkipBlanks(blank) : nullptr;
    KeywordArg *slots = new KeywordArg[count]();
    for (int32_t i = 0; i < count; ++i) {
        bool ok = cursor != nullptr;
        if (ok && letters[i] == 's') {
            // The search skips whatever stands before the opening quote, and there is no escape
            // for a quote inside. With the letters "ds", the text 5 "ab" gives slot 0 the number 5
            // and slot 1 a copy of ab.
            const char *open = std::strchr(cursor, '"');
            const char *close = open ? std::strchr(open + 1, '"') : nullptr;
            ok = close != nullptr;
            if (ok) {
                slots[i] =
                    reinterpret_cast<KeywordArg>(CopyOf(open + 1, static_cast<int32_t>(close - open - 1)));
                cursor = SkipBlanks(close + 1);
            }
        } else if (ok) {
            ok = ScanNumber(cursor, letters[i], slots[i]);
            if (ok)
                cursor = NextToken(cursor);
        }
        if (!ok) {
            // Only the i slots already filled can hold strings; the failing one never received a
            // copy.
            FreeCommandArgs(i, slots, letters);
            return false;
        }
    }
    values = slots;
    valueCount = count;
    return true;
}

void CTextFileReader::FreeCommandArgs(int32_t valueCount, KeywordArg *values, const char *letters) {
    if (!values)
        return;
    for (int32_t i = 0; i < valueCount; ++i)
        if (letters && letters[i] == 's')
            delete[] reinterpret_cast<char *>(values[i]);
    delete[] values;
}
