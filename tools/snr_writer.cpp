/*
 * Assembles the demo's narrative scripts as text and writes them to disk, two files for each side.
 * The game header and the chapter body are fixed strings shared by both sides; the chapter gets
 * its own declaration section in front, generated from a table of constants. WriteDemoNarrative
 * makes the folder first, then builds each side's texts and passes them to WriteNarrativeScript,
 * stopping at the first failure. The body refers to the generated constants by name with a leading
 * underscore, so a name changed in the table must change in the body too.
 */
#include "tools/snr_writer.h"

#include "tools/demo_databases.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

// Shared unchanged by both sides. The exit section moves the digits already in $ending one decimal
// place to the left and appends a 3: a value of 12 becomes 12 * 10 + 3 = 123. The chapter body's
// exit section starts the number with a plain SET to 1, so the sections have to run from the
// innermost outwards for the digits to come out in that order.
const char kDemoGameHeader[] =
    "SCRIPT_GHEAD demo\r\n"
    "// The whole story: quest 0 alone.\r\n"
    "SECTION DECLARE\r\n"
    "_NBR 1\r\n"
    "_FIRST 0\r\n"
    "$pub0 0\r\n"
    "$visits 0\r\n"
    "// Each level's EXIT leaves its digit: 123 once the story has closed in order.\r\n"
    "$ending 0\r\n"
    "SECTION END\r\n"
    "SECTION INIT\r\n"
    "SET $visits, 0\r\n"
    "SECTION END\r\n"
    "SECTION EXIT\r\n"
    "MUL $ending, 10\r\n"
    "ADD $ending, 3\r\n"
    "SECTION END\r\n";

// Quest 0, chapter 1, in the courtyard: the hero picks up the relic and remarks on it, talks with
// the companion, the game saves once the conversation is over, and the chapter (the story's last)
// ends when the relic is picked up and the game was saved. The lines are those of the chapter's
// dialog table (tools/demo_story.h).
const char kDemoChapterBody[] = "SECTION EVENTS\r\n"
                                "PICK\r\n"
                                "{\r\n"
                                "    ID 1\r\n"
                                "    AREA _COURTYARD\r\n"
                                "    ENTITE _RELIC\r\n"
                                "    ITEM (_RELIC, _OBJECTS)\r\n"
                                "    COMMENT 4\r\n"
                                "    PRIMTRIG\r\n"
                                "    {\r\n"
                                "        DIST _NEAR\r\n"
                                "        ENTITE _RELIC\r\n"
                                "    }\r\n"
                                "}\r\n"
                                "DIALOG\r\n"
                                "{\r\n"
                                "    ID 2\r\n"
                                "    AREA _COURTYARD\r\n"
                                "    ENTITE _COMPANION\r\n"
                                "    PRIMTRIG\r\n"
                                "    {\r\n"
                                "        DIST _NEAR\r\n"
                                "        ENTITE _COMPANION\r\n"
                                "    }\r\n"
                                "    SECTRIG\r\n"
                                "    {\r\n"
                                "        DIST _NEAR\r\n"
                                "    }\r\n"
                                "    FIN\r\n"
                                "    {\r\n"
                                "        ID 1\r\n"
                                "        TALK (2, 3)\r\n"
                                "    }\r\n"
                                "    // The same words as a scene of the journal: the conversation is switched off\r\n"
                                "    // once over, so only a replay comes back to them.\r\n"
                                "    RETOUR\r\n"
                                "    {\r\n"
                                "        ID 1\r\n"
                                "        TALK (2, 3)\r\n"
                                "    }\r\n"
                                "}\r\n"
                                "// Switched on by the end of the conversation.\r\n"
                                "SAVE\r\n"
                                "{\r\n"
                                "    ID 3\r\n"
                                "    AREA _COURTYARD\r\n"
                                "    STATUS 0\r\n"
                                "    PRIMTRIG\r\n"
                                "    {\r\n"
                                "        DIST _NEAR\r\n"
                                "        ENTITE _COMPANION\r\n"
                                "    }\r\n"
                                "}\r\n"
                                "SECTION END\r\n"
                                "\r\n"
                                "SECTION INIT\r\n"
                                "#INV ADD(_PLAYER, _OBJECTS)\r\n"
                                "#INV ADD(_PLAYER, _CLUES)\r\n"
                                "#INV ADD(_PLAYER, _DESTINATIONS)\r\n"
                                "#OBJ LOAD(_RELIC, _RELIC_BOX, _COURTYARD, 1, 1, 0)\r\n"
                                "// The journal's entry of the companion's welcome: its bullet replays the conversation.\r\n"
                                "#BJE SUBEVENT(_WELCOME_ENTRY, 2, _WELCOME_SCENE)\r\n"
                                "// The hall's door stands open for whoever goes in later.\r\n"
                                "#DOO OPEN(_HALL_DOOR, _HALL, 1)\r\n"
                                "// The chapter's own clock: how long the hero lingers before speaking.\r\n"
                                "#TIM ADD(_LINGER)\r\n"
                                "#TIM START(_LINGER)\r\n"
                                "SECTION END\r\n"
                                "\r\n"
                                "SECTION LOOP\r\n"
                                "ONEVENT 1\r\n"
                                "{\r\n"
                                "    SET $picked, 1\r\n"
                                "    #NAR COMMENT(5)\r\n"
                                "}\r\n"
                                "ONDIALOG 2 FIN 1\r\n"
                                "{\r\n"
                                "    // The companion has said all he knows: he goes back to his own business.\r\n"
                                "    SET $talked, 1\r\n"
                                "    SET $lingered, @TIM VALUE(_LINGER)\r\n"
                                "    #TIM STOP(_LINGER)\r\n"
                                "    #EVT DISABLE(2)\r\n"
                                "    #EVT ENABLE(3)\r\n"
                                "    // The view holds on the courtyard's camera, whoever moves, until the game is saved.\r\n"
                                "    #CAM FORCE(_COURTYARD_VIEW, 0)\r\n"
                                "}\r\n"
                                "// The end is tested before the save's handler: the game writes the autosave the save\r\n"
                                "// event asks for after this step, and it must find the chapter still open.\r\n"
                                "IF $picked = 1 & $saved = 1\r\n"
                                "{\r\n"
                                "    ENDC\r\n"
                                "}\r\n"
                                "ONEVENT 3\r\n"
                                "{\r\n"
                                "    SET $saved, 1\r\n"
                                "    #CAM UNLOCK()\r\n"
                                "}\r\n"
                                "SECTION END\r\n"
                                "\r\n"
                                "SECTION EXIT\r\n"
                                "SET $ending, 1\r\n"
                                "SECTION END\r\n";

// The chapter's names for the demo's ids; the two sides differ only by their player.
std::string DemoChapter(bool paladin) {
    // Opens the declaration section without closing it, because the constants below belong to the
    // same section. The four variables are the ones that the body's handlers set; $picked and
    // $saved together decide when the chapter ends, so both have to start at 0.
    std::string text = "SCRIPT_CHAPTER demo\r\nSECTION DECLARE\r\n$picked 0\r\n$talked 0\r\n$saved 0\r\n$lingered 0\r\n";
    // Names stand here without their underscore, which the loop adds. PLAYER is the one entry that
    // depends on the side; the ids taken from the kDemo constants follow the demo's other data
    // when those change, while the plain numbers have to be kept in step by hand. WELCOME_SCENE
    // works out as 65536 + 1 = 65537.
    const std::pair<const char *, int32_t> constants[] = {
        {"PLAYER", paladin ? kDemoPaladinPlayerId : kDemoCeltePlayerId},
        {"RELIC", kDemoRelicId},
        {"RELIC_BOX", 4},
        {"COMPANION", kDemoCompanionId},
        {"COURTYARD", kDemoQuestArea},
        {"OBJECTS", 0},
        {"CLUES", 1},
        {"DESTINATIONS", 2},
        {"NEAR", 200000},
        {"HALL", kDemoQuestHallArea},
        {"HALL_DOOR", 1},
        {"LINGER", 1},
        {"COURTYARD_VIEW", 1},
        {"WELCOME_ENTRY", kDemoWelcomeJournalEntry},
        // Dialog 2's RETOUR entry 1: the entry's kind above its id.
        {"WELCOME_SCENE", (1 << 16) | 1},
    };
    // Each pair becomes one line of script: NEAR with 200000 gives "_NEAR 200000" followed by CR
    // LF, the same line ending as in the fixed strings.
    for (const auto &[name, value] : constants)
        text += std::string("_") + name + " " + std::to_string(value) + "\r\n";
    // Closes the section opened by the first string, then adds a blank line. The body begins with
    // a SECTION line of its own, so the two can simply be joined.
    return text + "SECTION END\r\n\r\n" + kDemoChapterBody;
}

} // namespace

// Creates the file but not its folder, since an ofstream makes no directories. WriteDemoNarrative
// therefore creates the folder before it calls this.
bool WriteNarrativeScript(const std::string &path, const std::string &text) {
    // Binary mode keeps the CR LF pairs that the texts already contain. In text mode on Windows
    // each LF would gain another CR, and lines would end in CR CR LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    // The length comes from the string and not from a terminator, so a zero byte inside the text
    // would be written like any other.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// Writes the C side first, then the P side. `error` is assigned only on the failing paths, so a
// caller should read it only after false. Files written before a failure stay on disk, as nothing
// is rolled back.
bool WriteDemoNarrative(const std::string &scenarioFolder, std::string &error) {
    std::filesystem::path folder = scenarioFolder;
    std::error_code ec;
    // The overload with an error code reports failure through `ec` instead of throwing, which lets
    // this function keep to its bool result. A folder that already exists is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    // One flag drives both the letter in the file names and the player id inside the chapter, so
    // the two cannot drift apart: false gives C and the Celte id, true gives P and the Paladin id.
    for (const bool paladin : {false, true}) {
        const char side = paladin ? 'P' : 'C';
        // For the C side this yields GH_C.snr and Q00C01_C.snr. Both texts are complete in memory
        // before the first of the two files is opened.
        const std::pair<std::string, std::string> files[] = {
            {std::string("GH_") + side + ".snr", kDemoGameHeader},
            {std::string("Q00C01_") + side + ".snr", DemoChapter(paladin)},
        };
        for (const auto &[name, text] : files) {
            if (!WriteNarrativeScript((folder / name).string(), text)) {
                error = "cannot write " + (folder / name).string();
                return false;
            }
        }
    }
    return true;
}

} // namespace tools
