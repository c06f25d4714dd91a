#pragma once
// The demo story's quest header and chapter tables: a new game starts at quest 0, chapter 1, so each side
// gets "Q00C01_<side>.din" in the scenario folder and "Q00C01_<side>.cat" in each language's catalogs, with
// the lines the story says, every one voiced.
#include "tools/catalog_writer.h"
#include "tools/din_writer.h"

#include <string>
#include <vector>

namespace tools {

// Quest 0's header, "Q00H_<C|P>.snr" in the scenario folder: one chapter, first chapter 1,
// starting area 112.
std::string DemoQuestHeader();
std::vector<DinEntry> DemoStoryDialogTable();
std::vector<CatalogText> DemoStorySubtitles(bool paladin);

// scenarioFolder and catalogsFolder are host paths, created when missing.
bool WriteDemoStory(const std::string &scenarioFolder, const std::string &catalogsFolder, std::string &error);

} // namespace tools
