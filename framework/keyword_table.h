#pragma once
// Keyword tables: the command tables the script readers parse their lines with
// (CTextFileReader::ParseCommand), and the parsed line they keep.
#include "framework/named_object.h"

#include <cstdint>

// One entry of 48 bytes: the keyword (at most 15 characters) and one letter per argument (at most
// 31): "s" is a double-quoted string, any other letter a scanf conversion ("u", "d", "x"...;
// floating letters "f", "e", "g" give a float).
struct KeywordEntry {
    char keyword[16];
    char letters[32];
};
static_assert(sizeof(KeywordEntry) == 48);

// One argument slot: a number (32-bit, sign-extended; a float's bits for floating letters) or,
// for "s", a pointer to an owned zero-terminated copy of the string.
using KeywordArg = intptr_t;

// One parsed line of a script section. Name null, id the value of the first argument (-1 without
// arguments), key 0. Owns its slots and their strings; the letters belong to the table.
class CKeywordLine : public CNamedObject {
public:
    CKeywordLine(int32_t count, KeywordArg *values, const char *letters);
    ~CKeywordLine() override;

    // The slot (0 when the index is out of range); isText tells whether it holds a string.
    KeywordArg GetArg(int32_t index, bool &isText) const;

    int32_t argCount = 0;
    KeywordArg *argValues = nullptr;
    const char *argLetters = nullptr;
};
