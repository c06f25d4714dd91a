#include "tools/snr_writer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

const char kDemoGameHeader[] = "SCRIPT_GHEAD demo\r\n"
                               "// The whole story: one quest.\r\n"
                               "SECTION DECLARE\r\n"
                               "_NBR 1\r\n"
                               "_FIRST 1\r\n"
                               "$pub0 0\r\n"
                               "$visits 0\r\n"
                               "SECTION END\r\n"
                               "SECTION INIT\r\n"
                               "SET $visits, 0\r\n"
                               "SECTION END\r\n";

const char kDemoQuestHeader[] = "SCRIPT_QHEAD demo\r\n"
                                "SECTION DECLARE\r\n"
                                "_NBR 1\r\n"
                                "_FIRST 1\r\n"
                                "_AREA 1\r\n"
                                "_VOL 1\r\n"
                                "$questStep 0\r\n"
                                "SECTION END\r\n"
                                "SECTION INIT\r\n"
                                "ADD $visits, 1\r\n"
                                "SECTION END\r\n";

const char kDemoChapter[] = "SCRIPT_CHAPTER demo\r\n"
                            "SECTION DECLARE\r\n"
                            "$picked 0\r\n"
                            "$loops 0\r\n"
                            "_AREA_HALL 1\r\n"
                            "_KEY 7\r\n"
                            "SECTION END\r\n"
                            "\r\n"
                            "SECTION EVENTS\r\n"
                            "PICK\r\n"
                            "{\r\n"
                            "    ID 1\r\n"
                            "    AREA _AREA_HALL\r\n"
                            "    ITEM (_KEY, 1)\r\n"
                            "    PRIMTRIG\r\n"
                            "    {\r\n"
                            "        DIST 1500\r\n"
                            "        ORIENT \"FACE\"\r\n"
                            "    }\r\n"
                            "}\r\n"
                            "SECTION END\r\n"
                            "\r\n"
                            "SECTION INIT\r\n"
                            "SET $picked, 0\r\n"
                            "SECTION END\r\n"
                            "\r\n"
                            "SECTION LOOP\r\n"
                            "ADD $loops, 1\r\n"
                            "ONEVENT 1 PERM\r\n"
                            "{\r\n"
                            "    SET $picked, 1\r\n"
                            "}\r\n"
                            "IF $picked = 1 & $loops > 100\r\n"
                            "{\r\n"
                            "    RUN 1\r\n"
                            "}\r\n"
                            "SECTION END\r\n"
                            "\r\n"
                            "SECTION CTR\r\n"
                            "CTR\r\n"
                            "{\r\n"
                            "    ID 1\r\n"
                            "    PROG\r\n"
                            "    {\r\n"
                            "        SYNCTIME 2\r\n"
                            "        ENDC\r\n"
                            "    }\r\n"
                            "}\r\n"
                            "SECTION END\r\n"
                            "\r\n"
                            "SECTION EXIT\r\n"
                            "SET $loops, 0\r\n"
                            "SECTION END\r\n";

} // namespace

bool WriteNarrativeScript(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

bool WriteDemoNarrative(const std::string &scenarioFolder, std::string &error) {
    std::filesystem::path folder = scenarioFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    for (char side : {'C', 'P'}) {
        const std::pair<std::string, const char *> files[] = {
            {std::string("GH_") + side + ".snr", kDemoGameHeader},
            {std::string("Q01H_") + side + ".snr", kDemoQuestHeader},
            {std::string("Q01C01_") + side + ".snr", kDemoChapter},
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
