#pragma once
// The icon database of one side ("IconsC.cfg" or "IconsP.cfg" in the Interface folder): for each of
// the HUD's three pages (objects, clues, destinations; the engine's inventory ids 0, 1 and 2) the
// icon of an item number. Its texts come from three plain catalogs, one per page. Main thread only.
//
// The file is a text file: a first line beginning with "SCRIPT_ICONS", then section headers
// ("[Objets]", "[Indices]", "[Destinations]", letter case counting) and entry lines "ITEM SECOND"
// (objects: "ITEM SECOND THIRD"). Any other line is fatal ("Icons Database" and the file name,
// ... "Erreur de syntaxe."), and so is an entry before the first header.
#include "framework/catalog.h"
#include "framework/str.h"
#include "framework/text_reader.h"

#include <cstdint>
#include <utility>
#include <vector>

class CIntJeu;

class CIconsDatabase : public CTextFileReader {
public:
    static constexpr int32_t kSectionCount = 3;
    // What an item number without a line reads: its icon number is 34952.
    static constexpr int32_t kNoEntry = static_cast<int32_t>(0x88888888u);
    static const char *const kSectionNames[kSectionCount];

    CIconsDatabase();
    ~CIconsDatabase() override;

    // False when the file cannot be read or its first line is not the header; a malformed line is
    // fatal. A new load replaces the tables only once the whole file has been read.
    bool Load(const char *fileName);
    // Reads the first line and compares its beginning with "SCRIPT_ICONS".
    bool CheckHeader();

    // The highest item number of the section + 1; 0 when the section has no entry or no such section.
    uint64_t GetCount(int32_t section) const;
    // The item numbers that have a line in the section, in ascending order (none for no such
    // section).
    std::vector<uint32_t> GetItems(int32_t section) const;
    // The entry of an item: objects (third AND 0xFFFF) x 65536 + (second AND 0xFFFF), the others
    // the second number. kNoEntry for a number without a line, at or above the count, or outside
    // the three sections.
    int32_t GetEntry(int32_t section, uint32_t item) const;
    uint32_t GetIconNumber(int32_t section, uint32_t item) const {
        return static_cast<uint32_t>(GetEntry(section, item)) & 0xFFFFu;
    }
    // The name of the item's icon picture on its page.
    CStr GetIconName(int32_t section, uint32_t item) const;
    // Whether the item has a line in the section.
    bool HasItem(int32_t section, uint32_t item) const;

private:
    // (item, entry) sorted by item, one pair per item.
    using Table = std::vector<std::pair<uint32_t, int32_t>>;

    bool NextLine(char *text, int32_t capacity);
    [[noreturn]] void SyntaxError() const;

    uint64_t counts[kSectionCount] = {0, 0, 0};
    // Only the items that have a line are kept, so memory follows the file's length, never the
    // largest item number in it.
    Table tables[kSectionCount];
};

// "iic%u%03u": the page, then the icon number with at least three digits (page 0, icon 12 gives
// "iic0012").
CStr FormatIconName(uint32_t page, uint32_t iconNumber);
// The picture an item without a line shows on its page: its icon number is that of kNoEntry
// ("iic034952" on the objects page). An installation provides it for the items its database lacks.
CStr DefaultIconName(uint32_t page);

// Adds the item's button to the HUD's page (announced or not), with its icon from the database and
// its text from the page's catalog (null: none). A missing icon picture is fatal, naming the
// database and the item: the HUD alone knows only the picture's name.
void AddIconItem(CIntJeu &hud, const CIconsDatabase *icons, const CCatalog *catalog, int32_t page, int32_t item,
                 bool announce);

// The file name of a side's database: "IconsP.cfg" for the paladin side, "IconsC.cfg" for the celte.
CStr IconsDatabaseName(bool paladin);

// The catalogs of the three pages, in the language's catalog folder: objects, clues, destinations.
extern const char *const kIconCatalogNames[CIconsDatabase::kSectionCount];

// The tooltip text of an item: its catalog entry, empty when the catalog has none.
CWStr IconItemText(const CCatalog &catalog, int32_t item);
