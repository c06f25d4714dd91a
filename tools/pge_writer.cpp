/*
 * Builds an automaton program's text in memory from a list of instruction lines, then writes it in
 * one go. The sample programs are plain data in the same line form, so they can be passed straight
 * to the text builder or the file writer.
 */
#include "tools/pge_writer.h"
#include "tools/file_out.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

// Texts come before numbers whatever the keyword: LOOP with "TOUR" and 3 becomes LOOP "TOUR" 3. An
// empty list still gives the header line.
std::string PgeText(const std::vector<PgeLine> &lines) {
    std::string out = "SCRIPT_PROG_AUTO\r\n";
    for (const PgeLine &line : lines) {
        out += line.keyword;
        for (const std::string &text : line.texts)
            out.append(" \"").append(text).append("\"");
        for (int64_t number : line.numbers)
            out.append(" ").append(std::to_string(number));
        out += "\r\n";
    }
    return out;
}

bool WritePge(const std::string &path, const std::vector<PgeLine> &lines, std::string &error) {
    return WriteFileBytes(path, PgeText(lines), error);
}

// The third program's LOOP spells its label in another case than the LABEL line.
std::vector<std::vector<PgeLine>> SamplePgePrograms() {
    return {
        {{"END", {}, {}}},
        {{"TRACE", {}, {5}}, {"PULSE", {}, {1}}, {"SYNCTIME", {}, {2}}, {"PULSE", {}, {0}}, {"END", {}, {}}},
        {{"LABEL", {"tour"}, {}},
         {"SYNCPULSE", {}, {1}},
         {"SYNCSTATE", {"walk"}, {}},
         {"EVENT", {"avancer"}, {}},
         {"SYNCGOTO", {}, {}},
         {"SYNCTARGET", {}, {}},
         {"LOOP", {"TOUR"}, {3}},
         {"END", {}, {}}},
        {{"GOTOOBJ", {}, {1, 0}},
         {"GOTOBOX", {}, {2, 0}},
         {"MOVETOBOX", {}, {2, 1}},
         {"TARGETBOX", {}, {2, 1}},
         {"TARGETOBJ", {}, {1, 0}},
         {"LABEL", {"again"}, {}},
         {"LOOP", {"again"}, {0}},
         {"END", {}, {}}},
    };
}

} // namespace tools
