/*
 * Loads a whole text file into memory, hands out its lines without indentation and comments, and
 * offers helpers that pick words, numbers and quoted texts out of a line. Load looks for a UTF-16
 * mark and sets `wide`, which decides whether ReadLine or ReadLineW works on the content. Both run
 * the same NextLine template and then copy the line into the caller's buffer. `position` and
 * `line` form the reading cursor, which PushPosition and PopPosition save and restore. The text
 * helpers work on their arguments alone and need no loaded file.
 */
#include "framework/text_reader.h"

#include "framework/datafile.h"
#include "framework/errors.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

// Compares with fixed characters, so the answer does not depend on the locale and is the same for
// 8-bit and 16-bit text.
template <class Ch> bool Blank(Ch c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Ch> size_t Length(const Ch *text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

template <class Ch> void TrimLeftT(Ch *text) {
    if (!text)
        return;
    size_t start = 0;
    while (text[start] && Blank(text[start]))
        ++start;
    if (start == 0 || text[start] == 0) // a text of blanks only stays as it is
        return;
    size_t n = Length(text + start);
    // Source and target overlap, which memmove allows and memcpy does not. The extra unit moves
    // the terminator along.
    std::memmove(text, text + start, (n + 1) * sizeof(Ch));
}

// Unlike the left trim, this empties a text that has only blanks.
template <class Ch> void TrimRightT(Ch *text) {
    if (!text)
        return;
    size_t n = Length(text);
    while (n > 0 && Blank(text[n - 1]))
        --n;
    text[n] = 0;
}

// Gives null, not the end of the text, when there is no blank.
template <class Ch> const Ch *FindBlankT(const Ch *text) {
    if (!text)
        return nullptr;
    for (; *text; ++text)
        if (Blank(*text))
            return text;
    return nullptr;
}

template <class Ch> const Ch *SkipBlanksT(const Ch *text) {
    if (!text)
        return nullptr;
    while (*text && Blank(*text))
        ++text;
    // Reaching the end gives null, so callers can test for "nothing more" with one check.
    return *text ? text : nullptr;
}

// From "ab  cd" this gives "cd", and from "ab" null. Starting on a blank it skips only the blanks,
// so "  cd" gives "cd" as well.
template <class Ch> const Ch *NextTokenT(const Ch *text) {
    if (!text)
        return nullptr;
    while (*text && !Blank(*text))
        ++text;
    return SkipBlanksT(text);
}

// Finds the first two double quotes; false with fewer than two.
template <class Ch> bool FindQuotes(const Ch *text, const Ch *&open, const Ch *&close) {
    open = close = nullptr;
    if (!text)
        return false;
    // There is no escape character: a backslash before a quote does not hide it, and quotes after
    // the second are ignored.
    for (const Ch *p = text; *p; ++p) {
        if (*p != '"')
            continue;
        if (!open) {
            open = p;
        } else {
            close = p;
            return true;
        }
    }
    return false;
}

// The line rules on one raw line: leading blanks trimmed, cut at the first "//", trailing blanks
// trimmed.
template <class String> void CleanLine(String &text) {
    size_t start = 0;
    while (start < text.size() && Blank(text[start]))
        ++start;
    // A line of blanks only is left for the trailing trim below, which empties it.
    if (start < text.size())
        text.erase(0, start);
    // `name // note` is cut to "name " and then loses its last blank. Quotes give no protection:
    // `"a//b"` becomes `"a`. Writing the test as `i + 1 < size` keeps an empty text from wrapping
    // below zero.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '/' && text[i + 1] == '/') {
            text.resize(i);
            break;
        }
    }
    size_t n = text.size();
    while (n > 0 && Blank(text[n - 1]))
        --n;
    text.resize(n);
}

// Cuts silently but always terminates: "hello" with a capacity of 4 gives "hel". The capacity
// counts characters, not bytes, for 16-bit text too.
template <class Ch> void CopyCut(const std::basic_string<Ch> &text, Ch *buffer, int32_t capacity) {
    if (!buffer || capacity <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), n * sizeof(Ch));
    buffer[n] = 0;
}

} // namespace

CTextFileReader::CTextFileReader(const char *fileName) {
    SetFileName(fileName);
}

CTextFileReader::~CTextFileReader() {
    delete[] fileName;
}

void CTextFileReader::SetFileName(const char *name) {
    // The copy is made before the old name is deleted, so the reader's own `fileName` may be
    // passed in.
    char *copy = nullptr;
    if (name) {
        size_t n = std::strlen(name) + 1;
        copy = new char[n];
        std::memcpy(copy, name, n);
    }
    delete[] fileName;
    fileName = copy;
}

// Joins the low byte first, so 0x41 0x00 gives 0x0041. Reading single bytes makes the result
// independent of alignment and of the machine's byte order.
char16_t CTextFileReader::UnitAt(int32_t index) const {
    const uint8_t *p = buffer.get() + 2 * static_cast<size_t>(index);
    return static_cast<char16_t>(p[0] | (p[1] << 8));
}

bool CTextFileReader::Load(const char *name, bool forceDisk) {
    // A null name loads the last file name again.
    if (name)
        SetFileName(name);
    if (!fileName)
        return false;
    CDataFile file;
    if (!file.Open(fileName, DF_READ | DF_SHARE_DENY_WRITE, forceDisk))
        return false;
    uint32_t fileSize = 0;
    // The cap keeps both the allocation size below and the later int32_t `size` in range.
    if (!file.GetSize(&fileSize) || fileSize > static_cast<uint32_t>(INT32_MAX - 4))
        return false;
    bool isWide = false;
    uint8_t mark[2] = {0, 0};
    if (fileSize >= 2 && file.Read(mark, 2) && mark[0] == 0xFF && mark[1] == 0xFE) {
        isWide = true;
        // The mark is not part of the text. Without one, the file is rewound, because the two
        // bytes read are already content.
        fileSize -= 2;
    } else if (!file.Seek(0, 0)) {
        return false;
    }
    // Two zero bytes follow the content, enough to terminate 16-bit text as well as 8-bit text.
    std::unique_ptr<uint8_t[]> content(new uint8_t[fileSize + 2]);
    content[fileSize] = 0;
    content[fileSize + 1] = 0;
    if (!file.Read(content.get(), fileSize))
        return false;
    file.Close();
    // The members change only after all reads have succeeded, so a failed load keeps the former
    // content and cursor, though the file name may already be the new one.
    buffer = std::move(content);
    wide = isWide ? 1 : 0;
    // An odd last byte of a UTF-16 file is no whole unit and is not read.
    size = static_cast<int32_t>(isWide ? fileSize / 2 : fileSize);
    position = 0;
    line = 0;
    return true;
}

// One pass of the line rules over the content, through `unit` (index -> character). The position
// and line are stored only when a line is returned.
template <class Ch, class Unit>
bool NextLine(Unit unit, int32_t size, int32_t &position, int32_t &line, std::basic_string<Ch> &result) {
    int32_t pos = position;
    int32_t lineNumber = line;
    for (;;) {
        if (pos >= size)
            return false;
        int32_t end = pos;
        // Only a line feed or a zero ends a line; a carriage return on its own does not.
        while (end < size && unit(end) != '\n' && unit(end) != 0)
            ++end;
        int32_t rawEnd = end;
        int32_t next;
        if (end < size && unit(end) == '\n') {
            if (rawEnd > pos && unit(rawEnd - 1) == '\r')
                --rawEnd;
            next = end + 1;
        } else {
            // No line feed: the rest up to the first zero, which ends the readable content.
            if (end == pos)
                return false;
            // Marks the content as used up: anything behind a zero is never read, and the next
            // call returns false.
            next = size;
        }
        ++lineNumber;
        std::basic_string<Ch> text;
        text.reserve(static_cast<size_t>(rawEnd - pos));
        for (int32_t i = pos; i < rawEnd; ++i)
            text.push_back(static_cast<Ch>(unit(i)));
        pos = next;
        CleanLine(text);
        if (!text.empty()) {
            position = pos;
            line = lineNumber;
            result = std::move(text);
            return true;
        }
    }
}

bool CTextFileReader::ReadLine(char *out, int32_t capacity) {
    // Each reading method refuses content of the other width, and nothing can be read before a
    // successful Load.
    if (!buffer || wide)
        return false;
    const uint8_t *bytes = buffer.get();
    std::string text;
    if (!NextLine<char>([bytes](int32_t i) { return static_cast<char>(bytes[i]); }, size, position, line,
                        text))
        return false;
    // The cursor has already moved on, so the rest of a line that was cut to the capacity cannot
    // be read by another call.
    CopyCut(text, out, capacity);
    return true;
}

bool CTextFileReader::ReadLineW(char16_t *out, int32_t capacity) {
    if (!buffer || !wide)
        return false;
    std::u16string text;
    if (!NextLine<char16_t>([this](int32_t i) { return UnitAt(i); }, size, position, line, text))
        return false;
    CopyCut(text, out, capacity);
    return true;
}

void CTextFileReader::PushPosition() {
    // The node only carries two numbers: its id is the line and its key the position. Inserting
    // before the head makes the list a stack, so pairs come back in reverse order.
    positionStack.Insert(new CNamedObject(line, position), positionStack.GetHead());
}

void CTextFileReader::PopPosition() {
    CNamedObject *top = positionStack.GetHead();
    // Without a saved pair the cursor stays where it is.
    if (!top)
        return;
    positionStack.Remove(top);
    position = top->key;
    line = top->id;
    delete top;
}

void CTextFileReader::Error(const char *context, uint32_t lineNumber, const char *message) {
    // Null texts become empty ones, because a null pointer for %s is undefined in printf-style
    // formatting.
    ThrowError("%s,\n\n[ligne %u]: %s", context ? context : "", lineNumber, message ? message : "");
}

int CTextFileReader::Warning(const char *context, uint32_t lineNumber, const char *message) {
    return ShowWarning("%s,\n\n[ligne %u]: %s", context ? context : "", lineNumber, message ? message : "");
}

bool CTextFileReader::IsBlank(char c) {
    return Blank(c);
}
bool CTextFileReader::IsBlankW(char16_t c) {
    return Blank(c);
}
void CTextFileReader::TrimLeft(char *text) {
    TrimLeftT(text);
}
void CTextFileReader::TrimLeftW(char16_t *text) {
    TrimLeftT(text);
}
void CTextFileReader::TrimRight(char *text) {
    TrimRightT(text);
}
void CTextFileReader::TrimRightW(char16_t *text) {
    TrimRightT(text);
}
const char *CTextFileReader::FindBlank(const char *text) {
    return FindBlankT(text);
}
const char16_t *CTextFileReader::FindBlankW(const char16_t *text) {
    return FindBlankT(text);
}
const char *CTextFileReader::SkipBlanks(const char *text) {
    return SkipBlanksT(text);
}
const char16_t *CTextFileReader::SkipBlanksW(const char16_t *text) {
    return SkipBlanksT(text);
}
const char *CTextFileReader::NextToken(const char *text) {
    return NextTokenT(text);
}
const char16_t *CTextFileReader::NextTokenW(const char16_t *text) {
    return NextTokenT(text);
}

namespace {
// Only ASCII letters count. Without lettersOnly a digit may also come first, so "2nd" is a whole
// identifier.
bool IsIdentifierChar(char c, bool lettersOnly) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return lettersOnly ? letter : (letter || (c >= '0' && c <= '9') || c == '_');
}
} // namespace

int32_t CTextFileReader::CopyIdentifier(const char *text, char *out, int32_t capacity, bool lettersOnly) {
    if (!out || capacity <= 0)
        return 0;
    int32_t n = 0;
    // The terminating zero is no identifier character, so the loop also stops at the end of the
    // text. "width=3" with a capacity of 4 gives "wid" and returns 3.
    if (text)
        while (n < capacity - 1 && IsIdentifierChar(text[n], lettersOnly))
            out[n] = text[n], ++n;
    out[n] = 0;
    return n;
}

int32_t CTextFileReader::ReadIdentifier(const char *text, CStr &identifier, bool lettersOnly) {
    int32_t n = 0;
    if (text)
        while (IsIdentifierChar(text[n], lettersOnly))
            ++n;
    // A null text gives an empty identifier and 0. There is no length limit here, unlike
    // CopyIdentifier.
    identifier = CStr(text ? text : "", n);
    return n;
}

// With minusAllowed, "  -12x" gives -12: leading blanks are skipped and whatever follows the
// digits is ignored. A plus sign is refused, and on failure `value` keeps its old content.
bool CTextFileReader::ReadInt(const char *text, int32_t &value, bool minusAllowed) {
    if (!text)
        return false;
    while (*text && Blank(*text))
        ++text;
    bool negative = false;
    if (minusAllowed && *text == '-') {
        negative = true;
        ++text;
    }
    if (*text < '0' || *text > '9')
        return false;
    int64_t number = 0;
    // Limiting each step to 2147483648 keeps the 64-bit product from overflowing, however many
    // digits follow. The limit is one above INT32_MAX so that -2147483648 is read exactly; the
    // same digits without a minus are lowered to 2147483647 below.
    for (; *text >= '0' && *text <= '9'; ++text)
        number = std::min<int64_t>(number * 10 + (*text - '0'), int64_t(INT32_MAX) + 1);
    if (negative)
        number = -number;
    value = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(number, INT32_MIN), INT32_MAX));
    return true;
}

bool CTextFileReader::QuotedLength(const char *text, int32_t &length) {
    const char *open, *close;
    if (!FindQuotes(text, open, close))
        return false;
    // Counts the characters between the quotes without a terminator: `name "abc"` gives 3, so
    // CopyQuoted needs a capacity of 4 for it.
    length = static_cast<int32_t>(close - open - 1);
    return true;
}

bool CTextFileReader::CopyQuoted(const char *text, char *out, int32_t capacity) {
    const char *open, *close;
    if (!FindQuotes(text, open, close))
        return false;
    // An empty pair of quotes is valid and gives an empty text with true.
    CopyCut(std::string(open + 1, close), out, capacity);
    return true;
}

bool CTextFileReader::ReadQuoted(const char *text, CStr &value) {
    const char *open, *close;
    // The null test must come first because Length reads the text. Fewer than two characters
    // cannot hold a pair of quotes.
    if (!text || Length(text) < 2 || !FindQuotes(text, open, close))
        return false;
    value = CStr(open + 1, static_cast<int32_t>(close - open - 1));
    return true;
}

bool CTextFileReader::ReadQuotedW(const char16_t *text, CWStr &value) {
    const char16_t *open, *close;
    if (!text || Length(text) < 2 || !FindQuotes(text, open, close))
        return false;
    value = CWStr(open + 1, static_cast<int32_t>(close - open - 1));
    return true;
}
