/*
 * Builds card files and index files in memory as lists of lines and writes them out in the
 * databases' text form. The calls that add a record format it at once, append it and return the
 * object, so calls can be chained and their order is the order in the file. Text joins the lines,
 * and Write puts that text under the name made from the card id or the side. Nothing is checked on
 * the way, so a test can make repeated, misplaced or damaged records as easily as good ones.
 */
#include "tools/docdb_writer.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

std::string Flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

// Each value follows its label on one line, and the fields are written even at their defaults, so
// a record has the same shape whatever it holds. The keyword, alignments and background go in as
// given, so a test can write words a reader does not know.
CardFile &CardFile::Block(const CardTextBlock &b) {
    std::string line = b.keyword + " " + std::to_string(b.id) + " Page " + std::to_string(b.page);
    line += " Hyper " + Flag(b.hyper) + " Taille " + std::to_string(b.percent);
    line += " Style2 " + Flag(b.style2) + " Style3 " + Flag(b.style3) + " Style4 " + Flag(b.style4) +
            " Style5 " + Flag(b.style5) + " Style6 " + Flag(b.unused6) + " Ombre " + Flag(b.shadow7);
    line += " Rouge " + std::to_string(b.red) + " Vert " + std::to_string(b.green) + " Bleu " +
            std::to_string(b.blue);
    line += " Rouge2 " + std::to_string(b.red2) + " Vert2 " + std::to_string(b.green2) + " Bleu2 " +
            std::to_string(b.blue2);
    line += " X " + std::to_string(b.left) + " Y " + std::to_string(b.top) + " Largeur " +
            std::to_string(b.width) + " Hauteur " + std::to_string(b.height);
    line += " AlignH " + b.horizontal + " AlignV " + b.vertical + " Actif " + Flag(b.active) + " Fond " +
            b.background;
    lines.push_back(line);
    return *this;
}

// The name is written without quotes, and an empty one leaves two blanks between "Image" and the X
// label.
CardFile &CardFile::Picture(const CardPicture &p) {
    lines.push_back(p.keyword + " " + std::to_string(p.id) + " Page " + std::to_string(p.page) + " Image " +
                    p.name + " X " + std::to_string(p.left) + " Y " + std::to_string(p.top) + " Icone " +
                    Flag(p.icon) + " Largeur " + std::to_string(p.width) + " Hauteur " +
                    std::to_string(p.height));
    return *this;
}

CardFile &CardFile::Line(const std::string &line) {
    lines.push_back(line);
    return *this;
}

std::string CardFile::Text() const {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

bool CardFile::Write(const std::string &folder, int32_t card) const {
    std::error_code ec;
    // The error code keeps this call from throwing. It is not looked at: without the folder the
    // file does not open, and the result below is false.
    std::filesystem::create_directories(folder, ec);
    // Binary mode keeps the CR LF of Text as it is; text mode on Windows would add a second CR.
    std::ofstream out(std::filesystem::path(folder) / CardFileName(card), std::ios::binary);
    out << Text();
    // Closed before the test, because buffered text may fail to reach the disk only at this point.
    out.close();
    return static_cast<bool>(out);
}

std::string CardFileName(int32_t card) {
    return "fic_" + std::to_string(card) + ".txt";
}

IndexFile &IndexFile::Summary(int32_t card) {
    return Line("SOMMAIRE " + std::to_string(card));
}

IndexFile &IndexFile::Index(int32_t card) {
    return Line("INDEX " + std::to_string(card));
}

IndexFile &IndexFile::Theme(int32_t theme) {
    return Line("THEME " + std::to_string(theme));
}

IndexFile &IndexFile::Fiche(int32_t card, bool active, bool flag2) {
    // Fiche(7, true) gives "FICHE 7 1 0". Both flags are written even when off.
    return Line("FICHE " + std::to_string(card) + (active ? " 1" : " 0") + (flag2 ? " 1" : " 0"));
}

IndexFile &IndexFile::Line(const std::string &line) {
    lines.push_back(line);
    return *this;
}

std::string IndexFile::Text() const {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// Works as CardFile::Write does, but the side and not a number picks the name, so one folder can
// hold both sides' indexes.
bool IndexFile::Write(const std::string &folder, bool paladin) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(std::filesystem::path(folder) / IndexFileName(paladin), std::ios::binary);
    out << Text();
    out.close();
    return static_cast<bool>(out);
}

std::string IndexFileName(bool paladin) {
    // The docdb check command spells out the same two names, so a change here must be made there
    // too.
    return paladin ? "indexch.txt" : "indexce.txt";
}

} // namespace tools
