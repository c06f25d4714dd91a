#pragma once
// String catalogs: the numbered texts the game shows. A catalog file is read through the text
// reader (8-bit Windows-1252, or UTF-16 after a byte-order mark). Its first meaningful line begins
// with "ZARN_CATALOG"; every further line that begins with a digit is an entry: the number, at least
// one blank, then the text between two double quotes, where each '|' stands for a line break.
// Other lines are ignored. Numbers need not be in order; a repeated number is never reached.
#include "framework/named_object.h"
#include "framework/str.h"
#include "framework/text_reader.h"

#include <cstdint>

// One entry: id = its number, no name, key 0.
class CCatalogEntry : public CNamedObject {
public:
    CCatalogEntry(int32_t number, const CWStr &entryText);
    CWStr text;
};

class CCatalog : public CTextFileReader {
public:
    static constexpr int32_t kLineCapacity = 12288;

    explicit CCatalog(const char *fileName = nullptr);
    ~CCatalog() override;

    // Loads the file through the data roots (from the big-file archives in big-file mode). False
    // when it cannot be opened or lacks the "ZARN_CATALOG" mark; a malformed entry is fatal
    // ("Catalog <name>" ... "Erreur de syntaxe."). A second load replaces the entries.
    bool Load(const char *fileName);
    // The entry's text; false with an empty string when the number is negative, above the highest
    // number read or has no entry.
    bool GetString(int32_t number, CWStr &text) const;

    int32_t GetHighestNumber() const { return highest; }
    int32_t GetEntryCount() const { return entries.GetCount(); }
    // The entries (CCatalogEntry), in file order.
    const CObjList &Entries() const { return entries; }

protected:
    bool CheckMagic();
    void LoadAnsi();
    void LoadWide();
    [[noreturn]] void SyntaxError() const;
    void AddEntry(int32_t number, CWStr text);

    CObjList entries;
    int32_t highest = 0;
};
