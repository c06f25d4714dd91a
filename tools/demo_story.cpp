/*
 * Writes the demo's first quest to disk, once for each of the two sides. The builders return the
 * header text, dialog rows and subtitles, and WriteDemoStory hands them to the file writers. Rows
 * and subtitles are joined only by their line numbers, so a line added to one table needs its
 * partner in the other.
 */
#include "tools/demo_story.h"
#include "tools/demo_music.h"
#include "tools/file_out.h"

#include <filesystem>
#include <system_error>

namespace tools {

std::vector<DinEntry> DemoStoryDialogTable() {
    return {
        {0, 0, "", 0, "// the hall: the guard greets the hero, the hero answers"},
        {1, 1, DemoStoryVoices()[0], 0, ""},
        {2, 0, DemoStoryVoices()[1], 0, ""},
        {3, 1, DemoStoryVoices()[2], 0, ""},
        {0, 0, "", 0, "// the relic: the hero's remark as he picks it up, then his thought"},
        {4, 0, DemoStoryVoices()[3], 0, ""},
        {5, 0, DemoStoryVoices()[4], 0, ""},
    };
}

std::vector<CatalogText> DemoStorySubtitles(bool paladin) {
    return {
        {1, paladin ? "Halt, knight. Who goes there?" : "Halt, stranger. Who goes there?"},
        {2, "A traveller, looking for the way out."},
        {3, "The door is open. Mind the crates."},
        {4, "An old relic, left here on purpose."},
        {5, "My companion may know where it comes from."},
    };
}

// The exit section appends a digit to $ending, so the order matters: 3 becomes 30, then 32.
std::string DemoQuestHeader() {
    return "SCRIPT_QHEAD demo\r\n"
           "// Quest 0: one chapter, beginning in the courtyard (area 112) where the quest leaves\r\n"
           "// the player and the companions.\r\n"
           "SECTION DECLARE\r\n"
           "_NBR 1\r\n"
           "_FIRST 1\r\n"
           "_AREA 112\r\n"
           "_VOL 1\r\n"
           "SECTION END\r\n"
           "SECTION EXIT\r\n"
           "MUL $ending, 10\r\n"
           "ADD $ending, 2\r\n"
           "SECTION END\r\n";
}

bool WriteDemoStory(const std::string &scenarioFolder, const std::string &catalogsFolder,
                    std::string &error) {
    std::error_code ec;
    // A folder that already exists leaves ec clear, so a repeated run passes.
    std::filesystem::create_directories(catalogsFolder, ec);
    if (ec) {
        error = "cannot create " + catalogsFolder + ": " + ec.message();
        return false;
    }
    // The first failure ends the run, and files written before it stay.
    for (const bool paladin : {false, true}) {
        const std::string header =
            (std::filesystem::path(scenarioFolder) / (std::string("Q00H_") + (paladin ? 'P' : 'C') + ".snr"))
                .string();
        if (!WriteFileBytes(header, DemoQuestHeader(), error))
            return false;
        const std::string name = std::string("Q00C01_") + (paladin ? 'p' : 'c');
        if (!WriteDin((std::filesystem::path(scenarioFolder) / (name + ".din")).string(),
                      DemoStoryDialogTable(), error))
            return false;
        const std::string catalog = (std::filesystem::path(catalogsFolder) / (name + ".cat")).string();
        if (!WriteCatalog(catalog, DemoStorySubtitles(paladin), CatalogEncoding::Utf16)) {
            error = "cannot write " + catalog;
            return false;
        }
    }
    return true;
}

} // namespace tools
