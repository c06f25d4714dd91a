#pragma once
// The demo's encyclopaedia and journal: the index files of each side in each database folder
// ("indexce.txt" for the celte side, "indexch.txt" for the paladin side), the card files of both
// sides in each resolution folder ("640x480\" and "800x600\"), the encyclopaedia's picture in each
// resolution's "Sprites\" folder, and the two catalogs of their texts ("bdoc.cat", "bjeu.cat").
//
// The encyclopaedia has a summary card (1), an index card (2) and one theme (10) whose main card
// (10) is followed by two articles (11, and 12, which the celte side has yet to open). The journal
// has a summary card (99) and the card of the demo's quest 0 (10 on the celte side, 0 on the
// paladin side), whose first entry is open from the start; the story opens its welcome entry when
// quest 0 begins, with the scene of the companion's welcome to replay.
#include "tools/catalog_writer.h"
#include "tools/docdb_writer.h"

#include <string>
#include <vector>

namespace tools {

// The quest card's entry that the story opens with a scene: block 5 of card 0, 1005 of card 10.
constexpr int32_t kDemoWelcomeJournalEntry = 5;

std::string DemoEncyclopaediaIndex(bool paladin);
std::string DemoJournalIndex(bool paladin);

// The card files of the demo, for a display width of 640 or 800 (the same layout, scaled).
struct DemoCard {
    int32_t id;
    CardFile file;
};
std::vector<DemoCard> DemoEncyclopaediaCards(int32_t width);
std::vector<DemoCard> DemoJournalCards(int32_t width);
std::vector<CatalogText> DemoEncyclopaediaTexts();
std::vector<CatalogText> DemoJournalTexts();

// The folders are host paths, created when missing.
bool WriteDemoDatabases(const std::string &baseDocFolder, const std::string &baseJeuFolder,
                        const std::string &catalogsFolder, std::string &error);

} // namespace tools
