/*
 * Reads a sectioned text file that maps item numbers to icon entries, and puts items with their
 * icon and text into the HUD. Loading checks the header, collects (item, entry) pairs per section,
 * then sorts them and keeps one pair per item. The lookups depend on that order because they use
 * binary search. Icon names are built from the page and an icon number, and a HUD failure over an
 * icon is raised again with the database file, section and item that led to it.
 */
#include "app/icons_database.h"

#include "framework/codepage.h"
#include "framework/errors.h"
#include "ui/int_jeu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr int32_t kLineCapacity = 1024;
constexpr char kHeader[] = "SCRIPT_ICONS";
// Index of "Objets" in kSectionNames, the one section whose lines carry three numbers.
constexpr int32_t kObjectsSection = 0;

bool StartsWithDigit(const char *text) {
    return text && *text >= '0' && *text <= '9';
}

// The leading digits as an unsigned 32-bit number; more than 32 bits hold at the limit.
uint32_t ReadItemNumber(const char *text) {
    uint64_t number = 0;
    // Clamping at each digit keeps the 64-bit product from overflowing however long the number is:
    // "4294967296" reads as 4294967295.
    for (; *text >= '0' && *text <= '9'; ++text)
        number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(*text - '0'),
                                    std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(number);
}

} // namespace

const char *const CIconsDatabase::kSectionNames[kSectionCount] = {"Objets", "Indices", "Destinations"};

const char *const kIconCatalogNames[CIconsDatabase::kSectionCount] = {"IconsObj.cat", "IconsInd.cat",
                                                                      "IconsDst.cat"};

CIconsDatabase::CIconsDatabase() : CTextFileReader(nullptr) {}

CIconsDatabase::~CIconsDatabase() = default;

// The entries are ASCII; a UTF-16 file is narrowed through the code page so one parser serves both.
bool CIconsDatabase::NextLine(char *text, int32_t capacity) {
    if (!IsWide())
        return ReadLine(text, capacity);
    std::vector<char16_t> wideText(static_cast<size_t>(capacity));
    if (!ReadLineW(wideText.data(), capacity))
        return false;
    // When the conversion returns 0 the last byte is set to zero, so string scans over the line
    // stop inside the buffer.
    if (WideToAnsi(text, wideText.data(), capacity) == 0)
        text[capacity - 1] = 0;
    return true;
}

bool CIconsDatabase::CheckHeader() {
    std::vector<char> text(kLineCapacity);
    if (!NextLine(text.data(), kLineCapacity))
        return false;
    // Compares the prefix only, leaving out the terminating zero, so text after the header word on
    // the same line is accepted.
    return std::strncmp(text.data(), kHeader, sizeof kHeader - 1) == 0;
}

// Returns false on a file that cannot be read or lacks the header, before the tables and counts
// are touched. They are replaced only after every line has been read.
bool CIconsDatabase::Load(const char *fileName) {
    if (!CTextFileReader::Load(fileName) || !CheckHeader())
        return false;

    // (item, entry) in file order per section.
    Table read[kSectionCount];
    // Held in 64 bits because one past the largest item number, 4294967295 + 1, would wrap to 0 in
    // 32.
    uint64_t highest[kSectionCount] = {0, 0, 0};
    int32_t section = -1;
    std::vector<char> buffer(kLineCapacity);
    while (NextLine(buffer.data(), kLineCapacity)) {
        const char *text = buffer.data();
        // A line that does not start with a digit has to be a bracketed section header.
        if (!StartsWithDigit(text)) {
            if (text[0] != '[' || !std::strchr(text, ']'))
                SyntaxError();
            CStr name;
            ReadIdentifier(text + 1, name, false);
            // Cleared first, so that an unknown name is caught below and does not leave the
            // previous section selected.
            section = -1;
            for (int32_t s = 0; s < kSectionCount; ++s) {
                if (std::strcmp(name.Text() ? name.Text() : "", kSectionNames[s]) == 0)
                    section = s;
            }
            if (section < 0)
                SyntaxError();
            continue;
        }
        // An entry before any header belongs to no page.
        if (section < 0)
            SyntaxError();
        const uint32_t item = ReadItemNumber(text);
        const char *secondToken = NextToken(text);
        int32_t second = 0;
        if (!ReadInt(secondToken, second, true))
            SyntaxError();
        int32_t entry = second;
        if (section == kObjectsSection) {
            const char *thirdToken = NextToken(secondToken);
            int32_t third = 0;
            if (!ReadInt(thirdToken, third, true))
                SyntaxError();
            // Packs the third number into the high 16 bits and the second into the low 16: a line
            // "12 5 3" stores 3 * 65536 + 5 = 196613 for item 12. Higher bits of either number are
            // dropped.
            entry = static_cast<int32_t>(((static_cast<uint32_t>(third) & 0xFFFFu) << 16) |
                                         (static_cast<uint32_t>(second) & 0xFFFFu));
        }
        read[section].emplace_back(item, entry);
        highest[section] = std::max<uint64_t>(highest[section], uint64_t(item) + 1);
    }

    for (int32_t s = 0; s < kSectionCount; ++s) {
        Table &pairs = read[s];
        // Stable, so that among the lines of one item the file's last is the last of its run and wins.
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Collapses each run of equal items: (7,1), (3,2), (7,4) sort to (3,2), (7,1), (7,4) and
        // end as (3,2), (7,4).
        Table kept;
        kept.reserve(pairs.size());
        for (const auto &pair : pairs) {
            if (!kept.empty() && kept.back().first == pair.first)
                kept.back().second = pair.second;
            else
                kept.push_back(pair);
        }
        tables[s] = std::move(kept);
        counts[s] = highest[s];
    }
    return true;
}

void CIconsDatabase::SyntaxError() const {
    // Named as the catalogs name theirs: the two sides' files hold the same kind of lines.
    char context[1024];
    std::snprintf(context, sizeof context, "Icons Database %s", GetFileName() ? GetFileName() : "");
    Error(context, static_cast<uint32_t>(line), "Erreur de syntaxe.");
}

// The numbers come out ascending and without duplicates; a section out of range gives an empty
// list.
std::vector<uint32_t> CIconsDatabase::GetItems(int32_t section) const {
    std::vector<uint32_t> items;
    if (section < 0 || section >= kSectionCount)
        return items;
    items.reserve(tables[section].size());
    for (const auto &pair : tables[section])
        items.push_back(pair.first);
    return items;
}

// One past the highest item number, not the number of entries: items 3 and 7 give 8.
uint64_t CIconsDatabase::GetCount(int32_t section) const {
    return section >= 0 && section < kSectionCount ? counts[section] : 0;
}

// A bad section, an item past the highest and a gap between items all answer kNoEntry.
int32_t CIconsDatabase::GetEntry(int32_t section, uint32_t item) const {
    if (section < 0 || section >= kSectionCount || item >= counts[section])
        return kNoEntry;
    const Table &table = tables[section];
    auto found = std::lower_bound(table.begin(), table.end(), item,
                                  [](const auto &pair, uint32_t number) { return pair.first < number; });
    return found != table.end() && found->first == item ? found->second : kNoEntry;
}

CStr CIconsDatabase::GetIconName(int32_t section, uint32_t item) const {
    return FormatIconName(static_cast<uint32_t>(section), GetIconNumber(section, item));
}

bool CIconsDatabase::HasItem(int32_t section, uint32_t item) const {
    if (section < 0 || section >= kSectionCount)
        return false;
    const Table &table = tables[section];
    // Only the item number is compared, so the 0 is a filler. An item whose stored entry happens
    // to equal kNoEntry is still found here, which GetEntry's result alone cannot tell.
    return std::binary_search(table.begin(), table.end(), std::make_pair(item, 0),
                              [](const auto &a, const auto &b) { return a.first < b.first; });
}

CStr FormatIconName(uint32_t page, uint32_t iconNumber) {
    CStr name;
    // The number is padded to at least three digits, not cut to three: page 1 with icon 7 gives
    // "iic1007", page 0 with icon 1234 gives "iic01234".
    name.Format("iic%u%03u", page, iconNumber);
    return name;
}

CStr DefaultIconName(uint32_t page) {
    // The mask keeps the low 16 bits of kNoEntry, so the number in the name is at most 65535.
    return FormatIconName(page, static_cast<uint32_t>(CIconsDatabase::kNoEntry) & 0xFFFFu);
}

void AddIconItem(CIntJeu &hud, const CIconsDatabase *icons, const CCatalog *catalog, int32_t page, int32_t item,
                 bool announce) {
    // Without a database or a catalog the item is still added, with an empty icon name or an empty
    // text.
    const CStr icon = icons ? icons->GetIconName(page, static_cast<uint32_t>(item)) : CStr();
    const CWStr text = catalog ? IconItemText(*catalog, item) : CWStr();
    try {
        if (announce)
            hud.AddNewItem(page, icon.Text(), item, 1, text);
        else
            hud.AddItem(page, icon.Text(), item, 1, text);
    } catch (const std::domain_error &error) {
        // With no database there is no file or section to report, so the original exception goes
        // on unchanged.
        if (!icons)
            throw;
        const char *database = icons->GetFileName() ? icons->GetFileName() : "";
        const char *section = page >= 0 && page < CIconsDatabase::kSectionCount
                                  ? CIconsDatabase::kSectionNames[page]
                                  : "?";
        // Tells apart an item that is listed but whose icon was not found from one that is absent
        // and fell back to the default icon.
        if (icons->HasItem(page, static_cast<uint32_t>(item)))
            ThrowError("Icons Database %s :\n[%s] %d : ic\xF4ne %s introuvable\n%s", database, section, item,
                       icon.Text() ? icon.Text() : "", error.what());
        ThrowError("Icons Database %s :\n[%s] %d absent, ic\xF4ne par d\xE9" "faut %s introuvable\n%s", database,
                   section, item, icon.Text() ? icon.Text() : "", error.what());
    }
}

CStr IconsDatabaseName(bool paladin) {
    return CStr(paladin ? "IconsP.cfg" : "IconsC.cfg");
}

CWStr IconItemText(const CCatalog &catalog, int32_t item) {
    CWStr text;
    catalog.GetString(item, text);
    return text;
}
