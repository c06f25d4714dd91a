/*
 * Implements one string template for 8-bit and 16-bit characters, with formatting, joining and
 * comparison built around it. A string owns a heap buffer that is never null, with a terminator at
 * length_, so capacity_ is at least length_ + 1. Code that grows a buffer allocates and copies
 * before it frees the old one, because the source text may lie inside it. The Concat functions
 * fill a buffer of the exact size through Join and hand it to Adopt, which takes ownership without
 * copying it.
 */
#include "framework/str.h"

#include "framework/codepage.h"
#include "framework/wide_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr int32_t kFormatBufferSize = 2048;

// The C library's white space in its default locale; the wide set is the same characters.
template <class Ch> bool IsSpace(Ch c) {
    // Tab to carriage return is the run 9 to 13, which also holds line feed, vertical tab and form
    // feed.
    return c == Ch(' ') || (c >= Ch('\t') && c <= Ch('\r'));
}

// Takes an unsigned char so that bytes above 127 stay positive; they pass through unchanged.
int FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
} // namespace

template <class Derived, class Ch> int32_t CStrBase<Derived, Ch>::Measure(const Ch *text) {
    if (!text)
        return 0;
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

template <class Derived, class Ch>
CStrBase<Derived, Ch>::CStrBase() : data_(new Ch[1]{}), capacity_(1), length_(0) {}

template <class Derived, class Ch> CStrBase<Derived, Ch>::CStrBase(const Ch *text, int32_t count) {
    int32_t length = 0;
    int32_t capacity = 1;
    if (text) {
        if (count < 0) {
            length = Measure(text);
            capacity = length + 1;
        } else {
            // Never reads past the text's terminator, even when count claims more.
            while (length < count && text[length])
                ++length;
            // Capacity follows count, not the length found: "abc" with count 10 gives length 3 and
            // capacity 11.
            capacity = count + 1;
        }
    }
    data_ = new Ch[capacity];
    std::copy(text, text + length, data_);
    data_[length] = 0;
    capacity_ = capacity;
    length_ = length;
}

// The copy gets a buffer of exact size, whatever spare room the other string has, and its line
// cursor starts at 0.
template <class Derived, class Ch>
CStrBase<Derived, Ch>::CStrBase(const CStrBase &other)
    : data_(new Ch[other.length_ + 1]), capacity_(other.length_ + 1), length_(other.length_) {
    std::copy(other.data_, other.data_ + length_ + 1, data_);
}

template <class Derived, class Ch> CStrBase<Derived, Ch>::CStrBase(int32_t count, Ch c) {
    if (count < 0)
        count = 0;
    data_ = new Ch[count + 1];
    std::fill(data_, data_ + count, c);
    data_[count] = 0;
    capacity_ = count + 1;
    length_ = count;
}

// Adds no headroom, so a run of AppendChar calls on a full buffer reallocates for each character.
template <class Derived, class Ch> void CStrBase<Derived, Ch>::Reserve(int32_t needed) {
    if (capacity_ >= needed)
        return;
    Ch *grown = new Ch[needed];
    std::copy(data_, data_ + length_ + 1, grown);
    delete[] data_;
    data_ = grown;
    capacity_ = needed;
}

template <class Derived, class Ch>
Derived CStrBase<Derived, Ch>::Adopt(Ch *data, int32_t capacity, int32_t length) {
    Derived result;
    // The default constructor has already allocated a one-unit buffer, which must go first. The
    // adopted one must come from new Ch[], as the destructor uses delete[].
    delete[] result.data_;
    result.data_ = data;
    result.capacity_ = capacity;
    result.length_ = length;
    return result;
}

template <class Derived, class Ch> void CStrBase<Derived, Ch>::AssignText(const Ch *text) {
    int32_t length = Measure(text);
    if (capacity_ < length + 1) {
        // The text may lie in this string's own buffer: copy before freeing it.
        Ch *grown = new Ch[length + 1];
        std::copy(text, text + length, grown);
        delete[] data_;
        data_ = grown;
        capacity_ = length + 1;
    } else if (length > 0 && text != data_) {
        // The text may overlap the buffer, hence memmove: assigning "abcdef" its own text from
        // position 2 gives "cdef". A null text has length 0 and never gets here.
        std::memmove(data_, text, sizeof(Ch) * length);
    }
    data_[length] = 0;
    length_ = length;
}

template <class Derived, class Ch> void CStrBase<Derived, Ch>::AppendText(const Ch *text) {
    int32_t added = Measure(text);
    if (added == 0)
        return;
    int32_t needed = length_ + added + 1;
    if (capacity_ < needed) {
        // Both copies come before the delete because the text may be this string's own: "ab"
        // appended to itself needs 5 units and becomes "abab".
        Ch *grown = new Ch[needed];
        std::copy(data_, data_ + length_, grown);
        std::copy(text, text + added, grown + length_);
        delete[] data_;
        data_ = grown;
        capacity_ = needed;
    } else {
        // When the text is this string's own, this overwrites its terminator; the length measured
        // beforehand bounds the copy.
        std::memmove(data_ + length_, text, sizeof(Ch) * added);
    }
    length_ += added;
    data_[length_] = 0;
}

template <class Derived, class Ch> void CStrBase<Derived, Ch>::AppendChar(Ch c) {
    if (c == 0)
        return;
    // One unit for the character and one for the terminator.
    Reserve(length_ + 2);
    data_[length_++] = c;
    data_[length_] = 0;
}

template <class Derived, class Ch> void CStrBase<Derived, Ch>::TrimLeft() {
    int32_t skip = 0;
    while (skip < length_ && IsSpace(data_[skip]))
        ++skip;
    if (skip == 0 || skip == length_)
        return;
    // The extra unit moves the terminator too: for two spaces and "ab", three units move down by
    // two.
    std::memmove(data_, data_ + skip, sizeof(Ch) * (length_ - skip + 1));
    length_ -= skip;
}

template <class Derived, class Ch> int32_t CStrBase<Derived, Ch>::TrimRight() {
    while (length_ > 0 && IsSpace(data_[length_ - 1]))
        --length_;
    data_[length_] = 0;
    return length_;
}

template <class Derived, class Ch> void CStrBase<Derived, Ch>::Reverse(int32_t position, int32_t count) {
    position = std::clamp(position, 0, length_);
    int32_t available = length_ - position;
    // Comparing with what is available avoids the sum of position and count, which could overflow
    // for a large count.
    if (count < 0 || count > available)
        count = available;
    std::reverse(data_ + position, data_ + position + count);
}

template <class Derived, class Ch> Derived CStrBase<Derived, Ch>::Mid(int32_t position, int32_t count) const {
    // In "hello", position 3 with count 10 gives "lo", and position 9 gives the empty string. A
    // negative count means up to the end.
    position = std::clamp(position, 0, length_);
    int32_t available = length_ - position;
    if (count < 0 || count > available)
        count = available;
    return Derived(data_ + position, count);
}

template <class Derived, class Ch> Derived CStrBase<Derived, Ch>::Right(int32_t count) const {
    if (count >= length_)
        return Derived(static_cast<const Derived &>(*this));
    // Unlike in Mid, a negative count gives the empty string here.
    if (count < 0)
        count = 0;
    return Derived(data_ + length_ - count, count);
}

// For "a\nb", position 0 returns "a" and sets the cursor to 2; position 2 returns "b" and sets it
// to -1. Callers must stop at -1: passed back in, it is clamped to 0 and starts over.
template <class Derived, class Ch> Derived CStrBase<Derived, Ch>::GetLine(int32_t position) {
    position = std::clamp(position, 0, length_);
    for (int32_t i = position; i < length_; ++i) {
        if (data_[i] == Ch('\n')) {
            lineCursor_ = i + 1;
            return Derived(data_ + position, i - position);
        }
    }
    lineCursor_ = -1;
    return Derived(data_ + position, length_ - position);
}

// The header declares these instantiations extern, so the template bodies are emitted here;
// another character type would need a line in both places.
template class CStrBase<CStr, char>;
template class CStrBase<CWStr, char16_t>;

void CStr::Format(const char *format, ...) {
    // Formatting into a local buffer first lets the arguments include this string's own text.
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    // A null format counts as an error and gives the empty string. A result that is too long
    // returns its full length, not a negative value, so the cut text is kept.
    int written = format ? std::vsnprintf(buffer, sizeof buffer, format, args) : -1;
    va_end(args);
    if (written < 0)
        buffer[0] = 0;
    AssignText(buffer);
}

void CWStr::Format(const char16_t *format, ...) {
    char16_t buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    WideFormatV(buffer, kFormatBufferSize, format, args);
    va_end(args);
    AssignText(buffer);
}

CWStr CWStr::CWStrFromText(const char *text, int32_t count) {
    CStr narrow(text, count);
    // The fill only reserves the length: one byte becomes one unit, so both strings are equally
    // long.
    CWStr wide(narrow.Length(), u' ');
    // The cast keeps high bytes positive: E9h is passed as 233, not as -23 where char is signed.
    for (int32_t i = 0; i < narrow.Length(); ++i)
        wide.data_[i] = AnsiCharToWide(static_cast<unsigned char>(narrow.Text()[i]));
    return wide;
}

namespace {
// Adopt is protected and Join is no friend of the strings, so the Concat functions, which are,
// pass it in as a pointer.
template <class Result, class A, class B>
Result Join(const A *a, int32_t aLength, const B *b, int32_t bLength,
            Result (*adopt)(typename Result::Char *, int32_t, int32_t)) {
    using Ch = typename Result::Char;
    Ch *data = new Ch[aLength + bLength + 1];
    for (int32_t i = 0; i < aLength; ++i)
        data[i] = static_cast<Ch>(a[i]);
    for (int32_t i = 0; i < bLength; ++i)
        data[aLength + i] = static_cast<Ch>(b[i]);
    data[aLength + bLength] = 0;
    return adopt(data, aLength + bLength + 1, aLength + bLength);
}

int32_t MeasureText(const char *text) {
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}
} // namespace

CStr ConcatStrStr(const CStr &a, const CStr &b) {
    return Join<CStr>(a.Text(), a.Length(), b.Text(), b.Length(), &CStr::Adopt);
}

CStr ConcatStrText(const CStr &a, const char *b) {
    return Join<CStr>(a.Text(), a.Length(), b ? b : "", MeasureText(b), &CStr::Adopt);
}

CStr ConcatTextStr(const char *a, const CStr &b) {
    return Join<CStr>(a ? a : "", MeasureText(a), b.Text(), b.Length(), &CStr::Adopt);
}

CStr ConcatStrChar(const CStr &a, char b) {
    // The parameter's address serves as a one-character array; a zero character has length 0, so
    // length_ still marks the first terminator.
    return Join<CStr>(a.Text(), a.Length(), &b, b ? 1 : 0, &CStr::Adopt);
}

CStr ConcatCharStr(char a, const CStr &b) {
    return Join<CStr>(&a, a ? 1 : 0, b.Text(), b.Length(), &CStr::Adopt);
}

CWStr ConcatWStrWStr(const CWStr &a, const CWStr &b) {
    return Join<CWStr>(a.Text(), a.Length(), b.Text(), b.Length(), &CWStr::Adopt);
}

CWStr ConcatWStrChar(const CWStr &a, char16_t b) {
    return Join<CWStr>(a.Text(), a.Length(), &b, b ? 1 : 0, &CWStr::Adopt);
}

CWStr ConcatStrWStr(const CStr &a, const CWStr &b) {
    // Join merely casts each character, so the code page conversion has to come first: 80h is the
    // euro sign, U+20AC, not U+0080.
    CWStr wide = CWStr::CWStrFromStr(a);
    return Join<CWStr>(wide.Text(), wide.Length(), b.Text(), b.Length(), &CWStr::Adopt);
}

// Neither text may be null. Testing one terminator is enough, since a zero difference there means
// both texts end together. "Abc" against "abd" gives -1.
int CompareNoCase(const char *a, const char *b) {
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        int d = FoldAscii(*x) - FoldAscii(*y);
        if (d != 0 || *x == 0)
            return d;
    }
}

// Texts equal in their first count characters compare as 0, and so does a count of zero or less.
int CompareNoCaseN(const char *a, const char *b, int32_t count) {
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (int32_t i = 0; i < count; ++i, ++x, ++y) {
        int d = FoldAscii(*x) - FoldAscii(*y);
        if (d != 0 || *x == 0)
            return d;
    }
    return 0;
}
