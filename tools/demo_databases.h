#pragma once
// The demo's encyclopaedia and journal index files, one per side in each database folder
// ("indexce.txt" for the celte side, "indexch.txt" for the paladin side): the encyclopaedia has a
// summary card and one theme with its main card, the journal a summary card and the card of the
// demo's quest 0.
#include <string>

namespace tools {

std::string DemoEncyclopaediaIndex(bool paladin);
std::string DemoJournalIndex(bool paladin);

// Both folders are host paths, created when missing.
bool WriteDemoDatabases(const std::string &baseDocFolder, const std::string &baseJeuFolder,
                        std::string &error);

} // namespace tools
