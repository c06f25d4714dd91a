#pragma once
// Writes the databases' files for the tests and the demo installation: the card files ("fic_" +
// card id + ".txt"), text blocks with every field and its label, and pictures, one record a line;
// and the index files of each side ("indexch.txt" paladin, "indexce.txt" celte), one keyword line
// each (SOMMAIRE n, INDEX n, THEME t, FICHE id active flag2).
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct CardTextBlock {
    int32_t id = 0;
    int32_t page = 1;
    bool hyper = false; // flag 1: the text keeps its own background
    int32_t percent = 100;
    bool style2 = false, style3 = false, style4 = false, style5 = false, unused6 = false, shadow7 = false;
    int32_t red = 0, green = 0, blue = 0;
    int32_t red2 = 0, green2 = 0, blue2 = 0;
    int32_t left = 0, top = 0, width = 100, height = 20;
    std::string horizontal = "Gauche"; // "Gauche", "Droite", or anything for centred
    std::string vertical = "Haut";     // "Haut", "Bas", or anything for the middle
    bool active = true;
    std::string background = "Null";
    std::string keyword = "BLOC_TEXTE";
};

struct CardPicture {
    int32_t id = 0;
    int32_t page = 1;
    std::string name;
    int32_t left = 0, top = 0;
    bool icon = false;
    int32_t width = 0, height = 0;
    std::string keyword = "IMAGE";
};

// The records of one card file in their order.
class CardFile {
public:
    CardFile &Block(const CardTextBlock &block);
    CardFile &Picture(const CardPicture &picture);
    // Any line as it stands (comments, damaged records).
    CardFile &Line(const std::string &line);
    // The file's text, lines ending in CR LF.
    std::string Text() const;
    // Creates the folder when missing; false when the file cannot be written.
    bool Write(const std::string &folder, int32_t card) const;

private:
    std::vector<std::string> lines;
};

// "fic_" + card id + ".txt".
std::string CardFileName(int32_t card);

// The lines of one index file in their order.
class IndexFile {
public:
    IndexFile &Summary(int32_t card);
    // The encyclopaedia's index card.
    IndexFile &Index(int32_t card);
    // The encyclopaedia's theme: the next FICHE is its main card.
    IndexFile &Theme(int32_t theme);
    IndexFile &Fiche(int32_t card, bool active, bool flag2 = false);
    // Any line as it stands (comments, damaged lines).
    IndexFile &Line(const std::string &line);
    // The file's text, lines ending in CR LF.
    std::string Text() const;
    // Into the database folder (created when missing) under the side's name.
    bool Write(const std::string &folder, bool paladin) const;

private:
    std::vector<std::string> lines;
};

// "indexch.txt" on the paladin side, "indexce.txt" on the celte side.
std::string IndexFileName(bool paladin);

} // namespace tools
