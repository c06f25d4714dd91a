#pragma once
// The engine's strings: CStr holds 8-bit text (Windows-1252), CWStr UTF-16 text. Both keep an
// exact-size heap buffer: a buffer grows to exactly what the text needs when it is too small and
// never shrinks. Texts given to them are measured up to their terminator.
//
// Positions and counts given to the substring operations are clamped into the string.
#include <cstdint>

template <class Derived, class Ch> class CStrBase {
public:
    using Char = Ch;

    virtual ~CStrBase() { delete[] data_; }

    const Ch *Text() const { return data_; }
    int32_t Length() const { return length_; }
    // Units reserved, terminator included.
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    // Where the next line starts after GetLine, or -1 once the last line was returned.
    int32_t LineCursor() const { return lineCursor_; }
    Ch operator[](int32_t index) const { return data_[index]; }

    void Assign(const Derived &other) { AssignText(other.data_); }
    // A null text assigns the empty string.
    void AssignText(const Ch *text);
    void Append(const Derived &other) { AppendText(other.data_); }
    void AppendText(const Ch *text);
    // Appending the zero character appends nothing.
    void AppendChar(Ch c);

    // Removes leading white space; a string made only of white space is left as it is (kept on
    // purpose: callers rely on TrimRight to empty such strings).
    void TrimLeft();
    // Removes trailing white space; returns the new length.
    int32_t TrimRight();
    // Reverses count characters from the position in place; count -1: to the end.
    void Reverse(int32_t position, int32_t count);

    Derived Mid(int32_t position, int32_t count) const;
    Derived MidToEnd(int32_t position) const { return Mid(position, length_ - position); }
    Derived Left(int32_t count) const { return Mid(0, count); }
    Derived Right(int32_t count) const;
    // The line that starts at the position, without its line feed (a carriage return before it
    // stays). Sets the line cursor to the start of the next line, or -1 when none follows.
    Derived GetLine(int32_t position);

protected:
    CStrBase();
    CStrBase(const Ch *text, int32_t count);
    CStrBase(const CStrBase &other);
    CStrBase(int32_t count, Ch c);
    CStrBase &operator=(const CStrBase &) = delete;

    // Makes the buffer exactly `needed` units when it is smaller; keeps the text.
    void Reserve(int32_t needed);
    // Takes over a buffer of that capacity holding length units and a terminator.
    static Derived Adopt(Ch *data, int32_t capacity, int32_t length);
    static int32_t Measure(const Ch *text);

    Ch *data_;
    int32_t capacity_;
    int32_t length_;
    int32_t lineCursor_ = 0;
};

class CWStr;

class CStr : public CStrBase<CStr, char> {
public:
    CStr() = default;
    // From text: count -1 takes the whole text, n its first n characters (capacity n + 1); a null
    // text gives the empty string of capacity 1.
    CStr(const char *text, int32_t count = -1) : CStrBase(text, count) {}
    CStr(const CStr &other) : CStrBase(other) {}
    // Fill: count copies of one character.
    CStr(int32_t count, char c) : CStrBase(count, c) {}

    CStr &operator=(const CStr &other) {
        Assign(other);
        return *this;
    }
    CStr &operator=(const char *text) {
        AssignText(text);
        return *this;
    }

    // printf-style formatting through a 2048-character buffer; a longer result is cut to 2047.
    void Format(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    friend class CStrBase<CStr, char>;
    friend class CWStr;
    friend CStr ConcatStrStr(const CStr &, const CStr &);
    friend CStr ConcatStrText(const CStr &, const char *);
    friend CStr ConcatTextStr(const char *, const CStr &);
    friend CStr ConcatStrChar(const CStr &, char);
    friend CStr ConcatCharStr(char, const CStr &);
};

class CWStr : public CStrBase<CWStr, char16_t> {
public:
    CWStr() = default;
    CWStr(const char16_t *text, int32_t count = -1) : CStrBase(text, count) {}
    CWStr(const CWStr &other) : CStrBase(other) {}
    CWStr(int32_t count, char16_t c) : CStrBase(count, c) {}

    // From 8-bit text (whole, or its first count characters), converted from the code page.
    static CWStr CWStrFromText(const char *text, int32_t count = -1);
    static CWStr CWStrFromStr(const CStr &text) { return CWStrFromText(text.Text()); }

    CWStr &operator=(const CWStr &other) {
        Assign(other);
        return *this;
    }
    CWStr &operator=(const char16_t *text) {
        AssignText(text);
        return *this;
    }

    // Wide printf-style formatting (see framework/wide_format.h: %s is a wide string) through a
    // 2048-unit buffer; a longer result is cut to 2047 units.
    void Format(const char16_t *format, ...);

private:
    friend class CStrBase<CWStr, char16_t>;
    friend CWStr ConcatWStrWStr(const CWStr &, const CWStr &);
    friend CWStr ConcatWStrChar(const CWStr &, char16_t);
    friend CWStr ConcatStrWStr(const CStr &, const CWStr &);
};

// New strings of exact capacity. A null text counts as empty.
CStr ConcatStrStr(const CStr &a, const CStr &b);
CStr ConcatStrText(const CStr &a, const char *b);
CStr ConcatTextStr(const char *a, const CStr &b);
CStr ConcatStrChar(const CStr &a, char b);
CStr ConcatCharStr(char a, const CStr &b);
CWStr ConcatWStrWStr(const CWStr &a, const CWStr &b);
CWStr ConcatWStrChar(const CWStr &a, char16_t b);
// The 8-bit string converted from the code page, followed by the wide one.
CWStr ConcatStrWStr(const CStr &a, const CWStr &b);

// Case-insensitive comparisons of 8-bit texts, folding ASCII letters only (as the C library does
// in its default locale). Results are negative, zero or positive.
int CompareNoCase(const char *a, const char *b);
int CompareNoCaseN(const char *a, const char *b, int32_t count);

extern template class CStrBase<CStr, char>;
extern template class CStrBase<CWStr, char16_t>;
