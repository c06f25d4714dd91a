#include "framework/utf8.h"

#include "framework/codepage.h"

namespace {
void AppendCodePoint(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A byte that starts no sequence, or a sequence cut short.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The least code point a sequence of that many bytes may carry: a longer form of a smaller one
// (C0 80 for U+0000, C0 AF for '/') would let a NUL or a separator through under another spelling.
constexpr char32_t kLeastOfLength[5] = {0, 0, 0x80, 0x800, 0x10000};

// Calls emit with the code point of each sequence of the text, and with kNotUtf8 for each byte
// that starts none (the next sequence is looked for from the byte after it). An overlong form, an
// encoded surrogate and a code point past U+10FFFF start none either.
template <typename Emit> void DecodeUtf8(const std::string &text, Emit emit) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80             ? 1
                              : (b & 0xE0) == 0xC0 ? 2
                              : (b & 0xF0) == 0xE0 ? 3
                              : (b & 0xF8) == 0xF0 ? 4
                                                   : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (valid && (c < kLeastOfLength[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        emit(valid ? c : kNotUtf8);
        i += valid ? length : 1;
    }
}

} // namespace

std::string AnsiToUtf8(const char *text) {
    std::string out;
    if (!text)
        return out;
    for (const char *p = text; *p; ++p)
        AppendCodePoint(out, AnsiCharToWide(static_cast<unsigned char>(*p)));
    return out;
}

std::string WideToUtf8(const char16_t *text) {
    std::string out;
    if (!text)
        return out;
    for (const char16_t *p = text; *p; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendCodePoint(out, c);
    }
    return out;
}

std::string Utf8ToAnsi(const std::string &text) {
    std::string out;
    DecodeUtf8(text, [&out](char32_t c) {
        out += c > 0xFFFF ? '?' : static_cast<char>(WideCharToAnsi(static_cast<char16_t>(c)));
    });
    return out;
}

std::u16string Utf8ToWide(const std::string &text) {
    std::u16string out;
    DecodeUtf8(text, [&out](char32_t c) {
        if (c == kNotUtf8) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    });
    return out;
}
