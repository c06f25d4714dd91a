/*
 * Loads numbered texts from a catalog file and looks them up by number. Load opens the file
 * through the base reader, checks the mark on the first line read, then hands the remaining lines
 * to the 8-bit or the UTF-16 loop, chosen by wide. Both loops end in AddEntry, which stores UTF-16
 * text and keeps highest up to date for GetString's range check.
 */
#include "framework/catalog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const char kMagic[] = "ZARN_CATALOG";
// Leaves out the terminating zero, so 12 characters are compared and a line may go on after the
// mark.
constexpr int32_t kMagicLength = sizeof kMagic - 1;
} // namespace

CCatalogEntry::CCatalogEntry(int32_t number, const CWStr &entryText)
    : CNamedObject(number, 0), text(entryText) {}

CCatalog::CCatalog(const char *fileName) : CTextFileReader(fileName) {}

CCatalog::~CCatalog() {
    entries.Clear();
}

bool CCatalog::Load(const char *name) {
    if (!CTextFileReader::Load(name, false))
        return false;
    if (!CheckMagic())
        return false;
    // Cleared only once the file is open and its mark is right, so a load that returns false keeps
    // the earlier entries.
    entries.Clear();
    highest = 0;
    if (wide)
        LoadWide();
    else
        LoadAnsi();
    return true;
}

bool CCatalog::CheckMagic() {
    if (wide) {
        std::vector<char16_t> text(kLineCapacity);
        if (!ReadLineW(text.data(), kLineCapacity))
            return false;
        for (int32_t i = 0; i < kMagicLength; ++i)
            if (text[i] != static_cast<char16_t>(kMagic[i]))
                return false;
        return true;
    }
    std::vector<char> text(kLineCapacity);
    if (!ReadLine(text.data(), kLineCapacity))
        return false;
    return std::strncmp(text.data(), kMagic, kMagicLength) == 0;
}

void CCatalog::AddEntry(int32_t number, CWStr text) {
    // Built whole before it becomes a string: appending a character at a time grows the string's
    // buffer by one unit each time, which made loading a catalog quadratic in its entries' length.
    std::vector<char16_t> lines;
    lines.reserve(static_cast<size_t>(text.Length()));
    for (int32_t i = 0; i < text.Length(); ++i) {
        // Zero units are dropped and each '|' becomes a newline: "A|B" is stored as A, newline, B.
        if (text[i] != 0)
            lines.push_back(text[i] == u'|' ? u'\n' : text[i]);
    }
    entries.Insert(new CCatalogEntry(number, CWStr(lines.data(), static_cast<int32_t>(lines.size()))));
    if (number > highest)
        highest = number;
}

void CCatalog::LoadAnsi() {
    std::vector<char> text(kLineCapacity);
    while (ReadLine(text.data(), kLineCapacity)) {
        if (text[0] < '0' || text[0] > '9')
            continue;
        int32_t number = 0;
        ReadInt(text.data(), number, false);
        const char *next = NextToken(text.data());
        CStr quoted;
        // SyntaxError does not return, so AddEntry below runs only with a complete quoted text.
        if (!next || !ReadQuoted(next, quoted))
            SyntaxError();
        AddEntry(number, CWStr::CWStrFromStr(quoted));
    }
}

void CCatalog::LoadWide() {
    std::vector<char16_t> text(kLineCapacity);
    while (ReadLineW(text.data(), kLineCapacity)) {
        if (text[0] < u'0' || text[0] > u'9')
            continue;
        // The number: its digits, read as ReadInt reads them (held at the 32-bit limit).
        char digits[16];
        int32_t n = 0;
        // Stops at 15 digits to leave room for the terminating zero in digits[16].
        while (n < 15 && text[n] >= u'0' && text[n] <= u'9') {
            digits[n] = static_cast<char>(text[n]);
            ++n;
        }
        digits[n] = 0;
        int32_t number = 0;
        // A run of 15 or more digits is taken as the limit without parsing; "42" stops at n = 2
        // and goes through ReadInt.
        if (n == 15)
            number = INT32_MAX;
        else
            ReadInt(digits, number, false);
        const char16_t *next = NextTokenW(text.data());
        CWStr quoted;
        if (!next || !ReadQuotedW(next, quoted))
            SyntaxError();
        AddEntry(number, quoted);
    }
}

void CCatalog::SyntaxError() const {
    char context[1024];
    std::snprintf(context, sizeof context, "Catalog %s", fileName ? fileName : "");
    Error(context, static_cast<uint32_t>(line), "Erreur de syntaxe.");
}

bool CCatalog::GetString(int32_t number, CWStr &text) const {
    const CNamedObject *entry = nullptr;
    // Numbers outside 0 to highest skip the search; a gap inside that range is found only by
    // FindById returning null.
    if (number >= 0 && number <= highest)
        entry = entries.FindById(number);
    if (!entry) {
        text.AssignText(u"");
        return false;
    }
    // The downcast holds because AddEntry inserts only CCatalogEntry objects.
    text = static_cast<const CCatalogEntry *>(entry)->text;
    return true;
}
