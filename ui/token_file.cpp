/*
 * Hands out a text file one word at a time through a cursor into a line buffer. ReadWord fetches a
 * line with NextLine whenever the cursor is null, and ReadInt and ReadBool convert the word it
 * returns.
 */
#include "ui/token_file.h"

#include "framework/codepage.h"

#include <cstring>

CTokenFile::CTokenFile(const char *fileName) : CTextFileReader(fileName) {
    Load(fileName);
}

bool CTokenFile::NextLine() {
    if (IsWide()) {
        char16_t wideLine[kLineCapacity];
        if (!ReadLineW(wideLine, kLineCapacity))
            return false;
        // Too long for the line buffer: WideToAnsi leaves what fits, terminated.
        WideToAnsi(line, wideLine, kLineCapacity);
    } else if (!ReadLine(line, kLineCapacity)) {
        return false;
    }
    current = line;
    return true;
}

CStr CTokenFile::ReadWord(bool skipOne) {
    if (skipOne)
        ReadWord(false);
    for (;;) {
        if (!current && !NextLine()) {
            end = 1;
            return CStr();
        }
        const char *token = SkipBlanks(current);
        if (!token) {
            // Only blanks were left, so the loop moves to the next line instead of returning an
            // empty word.
            current = nullptr;
            continue;
        }
        CStr word;
        ReadIdentifier(token, word, false);
        // The cursor goes to the next blank, not to the identifier's end: "ab-cd ef" gives "ab",
        // then "ef".
        const char *blank = FindBlank(token);
        current = blank ? blank : nullptr;
        return word;
    }
}

int32_t CTokenFile::ReadInt(bool skipOne) {
    CStr word = ReadWord(skipOne);
    int32_t value = 0;
    if (!CTextFileReader::ReadInt(word.Text(), value, false))
        return 0;
    return value;
}

bool CTokenFile::ReadBool(bool skipOne) {
    return IsTrueWord(ReadWord(skipOne).Text());
}

bool CTokenFile::IsTrueWord(const char *word) {
    return word && (std::strcmp(word, "1") == 0 || std::strcmp(word, "True") == 0 || std::strcmp(word, "Vrai") == 0);
}
