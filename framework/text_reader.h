#pragma once
// The reader of every text data file: loads the whole file through the data-file object, reads
// UTF-16 (little-endian) when the file begins with the byte-order mark and 8-bit Windows-1252
// otherwise, and hands out one meaningful line at a time: trimmed, "//" comments cut (inside
// quotes too), empty lines skipped, with the line number for messages.
#include "framework/keyword_table.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CTextFileReader {
public:
    // Keeps a copy of the name (or none).
    explicit CTextFileReader(const char *fileName = nullptr);
    CTextFileReader(const CTextFileReader &) = delete;
    CTextFileReader &operator=(const CTextFileReader &) = delete;
    virtual ~CTextFileReader();

    // A non-null name replaces the stored one. Reads the whole file (with forceDisk the big-file
    // archives are not searched). False when the file cannot be opened or read; the previous
    // content, position and line then stay.
    bool Load(const char *fileName, bool forceDisk = false);

    // Copies the next meaningful line into the buffer, cut to capacity - 1 characters and
    // terminated. False at the end of the content. ReadLine is for 8-bit files, ReadLineW for
    // UTF-16 ones (its capacity counts 16-bit units).
    bool ReadLine(char *buffer, int32_t capacity);
    bool ReadLineW(char16_t *buffer, int32_t capacity);

    // Saves the read position and line number; PopPosition restores the last saved pair and drops
    // it (nothing happens when none is saved).
    void PushPosition();
    void PopPosition();

    // The fatal error of a text file, "%s,\n\n[ligne %u]: %s" with the context, line number and
    // message. Never returns.
    [[noreturn]] static void Error(const char *context, uint32_t lineNumber, const char *message);
    // The same text in the warning box; returns the button pressed.
    static int Warning(const char *context, uint32_t lineNumber, const char *message);

    // A blank is one of space, tab, line feed, vertical tab, form feed and carriage return.
    static bool IsBlank(char c);
    static bool IsBlankW(char16_t c);
    // Leading blanks removed in place; a text made only of blanks stays as it is.
    static void TrimLeft(char *text);
    static void TrimLeftW(char16_t *text);
    static void TrimRight(char *text);
    static void TrimRightW(char16_t *text);
    // The first blank, or null.
    static const char *FindBlank(const char *text);
    static const char16_t *FindBlankW(const char16_t *text);
    // The first non-blank, or null.
    static const char *SkipBlanks(const char *text);
    static const char16_t *SkipBlanksW(const char16_t *text);
    // From a token: past it and the blanks after it; from a blank: past the blanks. The start of
    // the next token, or null.
    static const char *NextToken(const char *text);
    static const char16_t *NextTokenW(const char16_t *text);
    // Copies the leading run of ASCII letters (lettersOnly) or of letters, digits and underscores,
    // cut to capacity - 1; returns the number of characters copied.
    static int32_t CopyIdentifier(const char *text, char *buffer, int32_t capacity, bool lettersOnly);
    static int32_t ReadIdentifier(const char *text, CStr &identifier, bool lettersOnly);
    // Skips blanks, then reads a decimal number (a minus sign first when allowed) up to the first
    // non-digit. False when no number starts there. Values beyond 32 bits are held at the limit.
    static bool ReadInt(const char *text, int32_t &value, bool minusAllowed);
    // The length of the text between the first two double quotes; false with fewer than two.
    static bool QuotedLength(const char *text, int32_t &length);
    // The text between the first two double quotes, cut to capacity - 1; false with fewer than two.
    static bool CopyQuoted(const char *text, char *buffer, int32_t capacity);
    // The text between the first two double quotes ("" gives the empty string); false when there
    // are fewer than two quotes or the text is shorter than 2 characters.
    static bool ReadQuoted(const char *text, CStr &value);
    static bool ReadQuotedW(const char16_t *text, CWStr &value);

    // Matches the line's first word (up to its first blank) against the table's keywords, by
    // length and ignoring case, and reads the entry's arguments (see framework/keyword_table.h).
    // True with the entry's index and the owned argument slots (null when the entry has no
    // letters); false when no keyword matches, an argument is missing, a string argument lacks
    // its two quotes or a number does not scan (values null and count 0 then).
    static bool ParseCommand(const KeywordEntry *table, int32_t entryCount, const char *line,
                             int32_t &entryIndex, KeywordArg *&values, int32_t &valueCount);
    // Frees every "s" value and the slot array.
    static void FreeCommandArgs(int32_t valueCount, KeywordArg *values, const char *letters);

    const char *GetFileName() const { return fileName; }
    // Characters of content (bytes, or 16-bit units for UTF-16).
    int32_t GetSize() const { return size; }
    int32_t GetPosition() const { return position; }
    // The number of the last line returned (empty and comment lines counted).
    int32_t GetLine() const { return line; }
    bool IsWide() const { return wide != 0; }

protected:
    char *fileName = nullptr;
    std::unique_ptr<uint8_t[]> buffer; // content, then two zero bytes
    int32_t size = 0;
    int32_t position = 0;
    int32_t line = 0;
    uint8_t wide = 0;
    CObjList positionStack; // key = position, id = line

private:
    void SetFileName(const char *name);
    char16_t UnitAt(int32_t index) const;
};
