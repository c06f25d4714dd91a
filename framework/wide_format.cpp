/*
 * Walks a UTF-16 printf format once, copying plain text and gathering each % specification into a
 * small record of flags, width, precision and size. Text and character conversions are laid out
 * here, while numbers and pointers are handed to the C library through a rebuilt 8-bit
 * specification and widened back. Everything goes through one bounded sink, which drops what does
 * not fit but lets parsing go on to the end of the format. Arguments are taken strictly in format
 * order, so the type read for each conversion must match what the caller passed.
 */
#include "framework/wide_format.h"

#include "framework/codepage.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Bounded sink over the caller's buffer, which it does not own. written_ stays below a positive
// capacity_, so there is room for the terminator whenever Finish is called.
class Output {
public:
    Output(char16_t *buffer, int32_t capacity) : buffer_(buffer), capacity_(capacity) {}
    void Put(char16_t c) {
        // One unit is held back for the terminator: with capacity 5, four units are stored at 0 to
        // 3 and a fifth is dropped.
        if (written_ + 1 < capacity_)
            buffer_[written_++] = c;
    }
    void Finish() {
        if (capacity_ > 0)
            buffer_[written_] = 0;
    }
    int32_t Written() const { return written_; }

private:
    char16_t *buffer_;
    int32_t capacity_;
    int32_t written_ = 0;
};

enum class Size { Default, Char, Short, Long, LongLong, LongDouble, SizeT, IntMax, PtrDiff, Wide };

// One parsed specification. A width or precision of -1 means none was given, which differs from 0:
// precision 0 prints no characters of a string.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
};

// Pads a run of text to the field width.
template <class Text> void PutField(Output &out, const Conversion &fmt, int length, Text text) {
    // Padding is only ever spaces here, so the zero flag has no effect on strings and characters:
    // "%05s" with "ab" gives three spaces, then "ab". A text longer than the width is not cut.
    int pad = fmt.width > length ? fmt.width - length : 0;
    if (!fmt.left)
        for (int i = 0; i < pad; ++i)
            out.Put(u' ');
    text();
    if (fmt.left)
        for (int i = 0; i < pad; ++i)
            out.Put(u' ');
}

void PutWideString(Output &out, const Conversion &fmt, const char16_t *text) {
    if (!text)
        text = u"(null)";
    int length = 0;
    // Precision caps the length before padding is worked out: "%5.2s" with "abc" gives three
    // spaces and "ab".
    while (text[length] && (fmt.precision < 0 || length < fmt.precision))
        ++length;
    PutField(out, fmt, length, [&] {
        for (int i = 0; i < length; ++i)
            out.Put(text[i]);
    });
}

void PutNarrowString(Output &out, const Conversion &fmt, const char *text) {
    if (!text)
        text = "(null)";
    int length = 0;
    while (text[length] && (fmt.precision < 0 || length < fmt.precision))
        ++length;
    PutField(out, fmt, length, [&] {
        // Each byte becomes exactly one unit, so the byte count also serves as the field length.
        // The cast keeps bytes from 0x80 up from turning negative before the lookup.
        for (int i = 0; i < length; ++i)
            out.Put(AnsiCharToWide(static_cast<unsigned char>(text[i])));
    });
}

// Rebuilds the specification in 8-bit form for snprintf, with star arguments already replaced by
// their values. The length prefix must agree with the type passed to PutNumber: "%08I64x" becomes
// "%08llx" with an unsigned long long.
std::string NarrowSpec(const Conversion &fmt, const char *length, char conversion) {
    std::string s = "%";
    if (fmt.left)
        s += '-';
    if (fmt.plus)
        s += '+';
    if (fmt.space)
        s += ' ';
    if (fmt.alternate)
        s += '#';
    if (fmt.zero)
        s += '0';
    if (fmt.width >= 0)
        s += std::to_string(fmt.width);
    if (fmt.precision >= 0)
        s += '.' + std::to_string(fmt.precision);
    s += length;
    s += conversion;
    return s;
}

template <class Value> void PutNumber(Output &out, const std::string &narrowSpec, Value value) {
    // The first call only measures, so no width or precision can overrun a fixed buffer. An error
    // or an empty result, such as 0 under "%.0d", writes nothing.
    int needed = std::snprintf(nullptr, 0, narrowSpec.c_str(), value);
    if (needed <= 0)
        return;
    // The extra character is for the terminator snprintf writes; the loop below copies only the
    // text before it.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), narrowSpec.c_str(), value);
    for (int i = 0; i < needed; ++i)
        out.Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
}

} // namespace

int32_t WideFormatV(char16_t *buffer, int32_t capacity, const char16_t *format, va_list args) {
    if (!buffer || capacity <= 0)
        return 0;
    Output out(buffer, capacity);
    if (!format) {
        out.Finish();
        return 0;
    }
    va_list ap;
    // Works on a copy, so the caller's args is not advanced and remains the caller's to end.
    va_copy(ap, args);
    const char16_t *p = format;
    while (*p) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        // Kept so that an unfinished or unknown specification can be written back in full.
        const char16_t *start = p++;
        Conversion fmt;
        // Flags may come in any order and repeat. A leading 0 is consumed here, so "%08d" yields
        // the zero flag and width 8.
        for (;; ++p) {
            if (*p == u'-')
                fmt.left = true;
            else if (*p == u'+')
                fmt.plus = true;
            else if (*p == u' ')
                fmt.space = true;
            else if (*p == u'#')
                fmt.alternate = true;
            else if (*p == u'0')
                fmt.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            int w = va_arg(ap, int);
            // A negative star width means left alignment with its absolute value: -6 acts as
            // "%-6". INT_MIN has no positive counterpart in an int, so it becomes 0.
            if (w < 0) {
                fmt.left = true;
                w = w == INT_MIN ? 0 : -w;
            }
            fmt.width = w;
            ++p;
        } else {
            int w = -1;
            while (*p >= u'0' && *p <= u'9') {
                if (w < 0)
                    w = 0;
                // Stops accumulating once six digits are reached, which prevents overflow; further
                // digits are still skipped. "1234567" gives 123456.
                if (w < 100000)
                    w = w * 10 + (*p - u'0');
                ++p;
            }
            fmt.width = w;
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                int prec = va_arg(ap, int);
                // A negative star precision counts as none given.
                fmt.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                // A dot without digits means precision 0.
                int prec = 0;
                while (*p >= u'0' && *p <= u'9') {
                    if (prec < 100000)
                        prec = prec * 10 + (*p - u'0');
                    ++p;
                }
                fmt.precision = prec;
            }
        }
        if (*p == u'h') {
            ++p;
            fmt.size = Size::Short;
            if (*p == u'h') {
                ++p;
                fmt.size = Size::Char;
            }
        } else if (*p == u'l') {
            ++p;
            fmt.size = Size::Long;
            if (*p == u'l') {
                ++p;
                fmt.size = Size::LongLong;
            }
        } else if (*p == u'w') {
            ++p;
            fmt.size = Size::Wide;
        } else if (*p == u'L') {
            ++p;
            fmt.size = Size::LongDouble;
        } else if (*p == u'z') {
            ++p;
            fmt.size = Size::SizeT;
        } else if (*p == u'j') {
            ++p;
            fmt.size = Size::IntMax;
        } else if (*p == u't') {
            ++p;
            fmt.size = Size::PtrDiff;
        } else if (*p == u'I') {
            if (p[1] == u'6' && p[2] == u'4') {
                p += 3;
                fmt.size = Size::LongLong;
            } else if (p[1] == u'3' && p[2] == u'2') {
                p += 3;
                fmt.size = Size::Default;
            } else {
                ++p;
                fmt.size = Size::SizeT;
            }
        }
        char16_t conversion = *p;
        if (conversion == 0) {
            // A lone '%' at the end: written as it stands.
            for (const char16_t *q = start; q < p; ++q)
                out.Put(*q);
            break;
        }
        // Stepping past the letter now lets the default case copy it along with the rest; the
        // end-of-format case above leaves first, so p never passes the terminator.
        ++p;
        switch (conversion) {
        case u'%':
            out.Put(u'%');
            break;
        case u's':
        case u'S': {
            // The letter sets the default width and a size prefix overrides it: "%hs" takes an
            // 8-bit string, "%lS" a wide one.
            bool wide = conversion == u's';
            if (fmt.size == Size::Short || fmt.size == Size::Char)
                wide = false;
            else if (fmt.size == Size::Long || fmt.size == Size::Wide)
                wide = true;
            if (wide)
                PutWideString(out, fmt, va_arg(ap, const char16_t *));
            else
                PutNarrowString(out, fmt, va_arg(ap, const char *));
            break;
        }
        case u'c':
        case u'C': {
            bool wide = conversion == u'c';
            if (fmt.size == Size::Short || fmt.size == Size::Char)
                wide = false;
            else if (fmt.size == Size::Long || fmt.size == Size::Wide)
                wide = true;
            // Both character kinds arrive as int through the variadic promotions, so one read
            // serves both. A zero character is stored and counted like any other, so the returned
            // count can exceed the length up to the first terminator.
            int value = va_arg(ap, int);
            char16_t c =
                wide ? static_cast<char16_t>(value) : AnsiCharToWide(static_cast<unsigned char>(value));
            PutField(out, fmt, 1, [&] { out.Put(c); });
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X': {
            char conv = static_cast<char>(conversion);
            bool isSigned = conv == 'd' || conv == 'i';
            switch (fmt.size) {
            case Size::LongLong:
                if (isSigned)
                    PutNumber(out, NarrowSpec(fmt, "ll", conv), va_arg(ap, long long));
                else
                    PutNumber(out, NarrowSpec(fmt, "ll", conv), va_arg(ap, unsigned long long));
                break;
            case Size::Long:
                if (isSigned)
                    PutNumber(out, NarrowSpec(fmt, "l", conv), va_arg(ap, long));
                else
                    PutNumber(out, NarrowSpec(fmt, "l", conv), va_arg(ap, unsigned long));
                break;
            case Size::SizeT:
            case Size::IntMax:
            case Size::PtrDiff:
                // These sizes are read at their own width, then widened to long long so that the
                // single "ll" prefix fits.
                if (isSigned)
                    PutNumber(out, NarrowSpec(fmt, "ll", conv),
                              static_cast<long long>(va_arg(ap, ptrdiff_t)));
                else
                    PutNumber(out, NarrowSpec(fmt, "ll", conv),
                              static_cast<unsigned long long>(va_arg(ap, size_t)));
                break;
            case Size::Short:
                // Short and char arguments are promoted to int by the call; the h or hh prefix
                // makes the C library narrow them again, so 65537 under "%hd" prints 1.
                PutNumber(out, NarrowSpec(fmt, "h", conv), va_arg(ap, int));
                break;
            case Size::Char:
                PutNumber(out, NarrowSpec(fmt, "hh", conv), va_arg(ap, int));
                break;
            default:
                if (isSigned)
                    PutNumber(out, NarrowSpec(fmt, "", conv), va_arg(ap, int));
                else
                    PutNumber(out, NarrowSpec(fmt, "", conv), va_arg(ap, unsigned int));
                break;
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            char conv = static_cast<char>(conversion);
            if (fmt.size == Size::LongDouble)
                PutNumber(out, NarrowSpec(fmt, "L", conv), va_arg(ap, long double));
            else
                PutNumber(out, NarrowSpec(fmt, "", conv), va_arg(ap, double));
            break;
        }
        case u'p':
            PutNumber(out, NarrowSpec(fmt, "", 'p'), va_arg(ap, void *));
            break;
        // The pointer is taken but not written through, which keeps the arguments that follow in
        // step.
        case u'n':
            (void)va_arg(ap, void *);
            break;
        default:
            // Unknown conversion: written as it stands, no argument taken.
            for (const char16_t *q = start; q < p; ++q)
                out.Put(*q);
            break;
        }
    }
    va_end(ap);
    out.Finish();
    return out.Written();
}

int32_t WideFormat(char16_t *buffer, int32_t capacity, const char16_t *format, ...) {
    va_list args;
    va_start(args, format);
    int32_t written = WideFormatV(buffer, capacity, format, args);
    va_end(args);
    return written;
}
