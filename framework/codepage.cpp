/*
 * Converts text between Windows-1252 bytes and UTF-16. Bytes 0x80-0x9F go through a 32-entry
 * table, read by index one way and searched the other; every other byte equals its UTF-16 unit.
 * The two string loops pass each character through the single-character functions and end at the
 * terminator or when the target is full.
 */
#include "framework/codepage.h"

namespace {
// 0x80-0x9F; the five holes of the code page map to the C1 control of the same number, as the
// system conversion does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
} // namespace

char16_t AnsiCharToWide(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F)
        return kHigh[c - 0x80];
    return static_cast<char16_t>(c);
}

unsigned char WideCharToAnsi(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // The holes are matched here too, so U+0081 returns to byte 0x81; U+20AC matches at i = 0 and
    // gives 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

int32_t WideToAnsi(char *target, const char16_t *text, int32_t size) {
    if (size <= 0 || !target)
        return 0;
    if (!text) {
        target[0] = 0;
        return 0;
    }
    int32_t written = 0;
    for (int32_t i = 0;; ++i) {
        char16_t c = text[i];
        // The last byte is reserved for the terminator: with size 4, "abc" returns 4, while "abcd"
        // leaves "abc" and returns 0.
        if (written == size - 1 && c != 0) {
            target[written] = 0;
            return 0;
        }
        if (c == 0) {
            target[written++] = 0;
            return written;
        }
        // c is not the terminator, so text[i + 1] can be read.
        if (IsHighSurrogate(c) && IsLowSurrogate(text[i + 1]))
            ++i;
        target[written++] = static_cast<char>(WideCharToAnsi(c));
    }
}

int32_t AnsiToWide(char16_t *target, const char *text, int32_t size) {
    if (size <= 0 || !target)
        return 0;
    if (!text) {
        target[0] = 0;
        return 0;
    }
    for (int32_t i = 0;; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (i == size - 1 && c != 0) {
            target[i] = 0;
            return 0;
        }
        target[i] = AnsiCharToWide(c);
        if (c == 0)
            return i + 1;
    }
}
