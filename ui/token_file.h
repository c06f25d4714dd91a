#pragma once
// A reader of blank-separated words over a text file (8-bit, or UTF-16 after a byte-order mark),
// read through the text reader: lines trimmed, "//" comments cut, empty lines skipped. A word is
// the leading run of letters, digits and '_' of the next token. Main thread only.
#include "framework/str.h"
#include "framework/text_reader.h"

#include <cstdint>

class CTokenFile : public CTextFileReader {
public:
    static constexpr int32_t kLineCapacity = 1024;

    // Loads the file; a file that cannot be loaded reads as empty.
    explicit CTokenFile(const char *fileName);

    // With skipOne, one word is read and dropped first. At the end of the file the end flag is
    // set and the word is empty.
    CStr ReadWord(bool skipOne = false);
    // The word's leading digits as a decimal number; anything else gives 0.
    int32_t ReadInt(bool skipOne = false);
    // True only for "1", "True" and "Vrai", exactly (case-sensitive).
    bool ReadBool(bool skipOne = false);
    // The same rule for a word read some other way.
    static bool IsTrueWord(const char *word);

    bool AtEnd() const { return end != 0; }

    const char *current = nullptr; // in the line; null when a new line must be read
    uint8_t end = 0;
    char line[kLineCapacity] = {};

private:
    bool NextLine();
};
