#include "tools/demo_databases.h"

#include "tools/spr_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

bool WriteText(const fs::path &path, const std::string &text, std::string &error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Places are given for 800 x 600 and scaled for 640 x 480.
struct Place {
    int32_t width;
    int32_t operator()(int32_t value) const { return value * width / 800; }
};

CardTextBlock Text(int32_t id, int32_t page, Place at, int32_t left, int32_t top, int32_t width,
                   int32_t height) {
    CardTextBlock b;
    b.id = id;
    b.page = page;
    b.left = at(left);
    b.top = at(top);
    b.width = at(width);
    b.height = at(height);
    b.red = 60, b.green = 40, b.blue = 20;
    b.red2 = 236, b.green2 = 224, b.blue2 = 192; // the parchment behind the text
    return b;
}

CardTextBlock Title(int32_t id, int32_t page, Place at) {
    CardTextBlock b = Text(id, page, at, 60, 40, 680, 50);
    b.percent = 150;
    b.style2 = true; // bold
    b.red = 120, b.green = 30, b.blue = 20;
    b.horizontal = "Centre";
    b.vertical = "Milieu";
    return b;
}

// The encyclopaedia's picture: a small map, hills above a river and the sea.
SprSet MapSprite(int32_t width, int32_t height) {
    SprPicture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t colour = 0xFF6A8F3Au; // land
            if (y > height * 3 / 4)
                colour = 0xFF2F5F9Fu; // sea
            else if (std::abs(y - (height / 2 + (x * 7 / width) - 3)) < 2)
                colour = 0xFF3F7FBFu; // river
            else if ((x / 8 + y / 6) % 5 == 0 && y < height / 3)
                colour = 0xFF8A7A4Au; // hills
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                colour = 0xFF3C2814u; // frame
            picture.argb[static_cast<size_t>(y) * width + x] = colour;
        }
    SprSet set;
    std::string error;
    BuildSprSet({picture}, false, set, error);
    return set;
}

} // namespace

std::string DemoEncyclopaediaIndex(bool paladin) {
    // One theme, 10, whose main card opens with its first article; the barrow (12) is open from the
    // start on the paladin side only.
    return IndexFile()
        .Line(paladin ? "// Paladin encyclopaedia" : "// Celte encyclopaedia")
        .Summary(1)
        .Index(2)
        .Theme(10)
        .Fiche(10, true)
        .Fiche(11, true)
        .Fiche(12, paladin)
        .Text();
}

std::string DemoJournalIndex(bool paladin) {
    // Quest card q is card q on the paladin side and q + 10 on the celte side.
    return IndexFile()
        .Line(paladin ? "// Paladin journal" : "// Celte journal")
        .Summary(99)
        .Fiche(paladin ? 0 : 10, true)
        .Text();
}

std::vector<DemoCard> DemoEncyclopaediaCards(int32_t width) {
    const Place at{width};
    std::vector<DemoCard> cards;
    // The summary: the block about the barrow only shows once its card is open.
    CardTextBlock barrow = Text(102, 1, at, 60, 300, 680, 60);
    cards.push_back({1, CardFile()
                            .Line("// Summary")
                            .Block(Title(100, 1, at))
                            .Block(Text(101, 1, at, 60, 110, 680, 160))
                            .Block(barrow)});
    cards.push_back(
        {2, CardFile().Line("// Index").Block(Title(200, 1, at)).Block(Text(201, 1, at, 60, 110, 680, 300))});
    // The theme's main card: two pages, the first with the map.
    cards.push_back({10, CardFile()
                             .Line("// The land")
                             .Block(Title(1000, 1, at))
                             .Block(Text(1001, 1, at, 60, 110, 500, 300))
                             .Picture({1, 1, "carte", at(580), at(120), false, 0, 0})
                             .Block(Title(1000, 2, at))
                             .Block(Text(1002, 2, at, 60, 110, 680, 300))});
    cards.push_back({11, CardFile()
                             .Line("// The river")
                             .Block(Title(1100, 1, at))
                             .Block(Text(1101, 1, at, 60, 110, 680, 300))});
    // The barrow: its second block has no text in the catalog.
    cards.push_back({12, CardFile()
                             .Line("// The barrow")
                             .Block(Title(1200, 1, at))
                             .Block(Text(1201, 1, at, 60, 110, 680, 100))
                             .Block(Text(1202, 1, at, 60, 220, 680, 200))});
    return cards;
}

std::vector<DemoCard> DemoJournalCards(int32_t width) {
    const Place at{width};
    std::vector<DemoCard> cards;
    // The summary leads to the quest card of the side; the other side's block, whose only link has
    // no open card, is hidden. Its blocks stay on the book's left page, beside the picture frame.
    cards.push_back({99, CardFile()
                             .Line("// Journal")
                             .Block(Title(9900, 1, at))
                             .Block(Text(9901, 1, at, 60, 110, 250, 60))
                             .Block(Text(9902, 1, at, 60, 110, 250, 60))});
    // Quest 0 of each side: the title, the entry open from the start, two to come, one whose text
    // the catalog does not hold, and the welcome that the story opens with its scene.
    for (int32_t card : {10, 0}) {
        CardFile file;
        file.Line("// Quest 0");
        // The title is shown whatever its flag; closed, it leaves the card closed until an entry
        // opens it.
        CardTextBlock title = Title(card * 100, 1, at);
        title.active = false;
        file.Block(title);
        for (int32_t n = 1; n <= kDemoWelcomeJournalEntry; ++n) {
            CardTextBlock entry = Text(card * 100 + n, 1, at, 60, 110, 680, 40);
            entry.style2 = true; // entries have bullets
            entry.active = n == 1;
            file.Block(entry);
        }
        cards.push_back({card, file});
    }
    return cards;
}

std::vector<CatalogText> DemoEncyclopaediaTexts() {
    return {
        {100, "Encyclopaedia of the Marches"},
        {101, "Read the @2[index] of every article,|or begin with @10[the land] and its @11[river]."},
        {102, "@12[The barrow] above the village is open to you."},
        {200, "Index"},
        {201, "@10[The land]|@10,2[The three kings]|@11[The river]|@12[The barrow]"},
        {1000, "The land"},
        {1001, "Between the hills and the sea lies the land of the clans. Its people keep the old ways, "
               "and @11[the river] is their road from the hills to the coast.|The hills keep their secrets."},
        {1002, "The land has known three kings. The last of them, @12[the old king], sleeps in the barrow; "
               "@11[the river] carried his ship home."},
        {1100, "The river"},
        {1101, "The river runs from the hills to the sea. Read of @10,2[the kings] who sailed it."},
        {1200, "The barrow"},
        // 1201 has no text.
        {1202, "Nobody has opened it since the old king was laid there."},
    };
}

std::vector<CatalogText> DemoJournalTexts() {
    std::vector<CatalogText> texts = {
        {9900, "Journal"},
        {9901, "@10[The relic of the clans]"},
        {9902, "@0[The relic of the order]"},
    };
    for (int32_t card : {10, 0}) {
        texts.push_back({card * 100, "The relic"});
        texts.push_back({card * 100 + 1, "The elder asked me to find the relic hidden near the village."});
        texts.push_back({card * 100 + 2, "I found the relic by the old gate.|It is warm to the touch."});
        texts.push_back({card * 100 + 3, "I brought the relic back to the elder."});
        // Entry 4 has no text.
        texts.push_back({card * 100 + kDemoWelcomeJournalEntry, "My companion was waiting for me in the courtyard."});
    }
    return texts;
}

bool WriteDemoDatabases(const std::string &baseDocFolder, const std::string &baseJeuFolder,
                        const std::string &catalogsFolder, std::string &error) {
    for (bool paladin : {false, true}) {
        const char *name = paladin ? "indexch.txt" : "indexce.txt";
        if (!WriteText(fs::path(baseDocFolder) / name, DemoEncyclopaediaIndex(paladin), error) ||
            !WriteText(fs::path(baseJeuFolder) / name, DemoJournalIndex(paladin), error))
            return false;
    }
    for (int32_t width : {640, 800}) {
        const std::string resolution = width == 640 ? "640x480" : "800x600";
        for (const DemoCard &card : DemoEncyclopaediaCards(width))
            if (!card.file.Write((fs::path(baseDocFolder) / resolution).string(), card.id)) {
                error = "cannot write the card " + std::to_string(card.id) + " in " + baseDocFolder;
                return false;
            }
        for (const DemoCard &card : DemoJournalCards(width))
            if (!card.file.Write((fs::path(baseJeuFolder) / resolution).string(), card.id)) {
                error = "cannot write the card " + std::to_string(card.id) + " in " + baseJeuFolder;
                return false;
            }
        const Place at{width};
        if (!WriteText(fs::path(baseDocFolder) / resolution / "Sprites" / "carte.spr",
                       SprBytes(MapSprite(at(160), at(120))), error))
            return false;
    }
    std::error_code ec;
    fs::create_directories(catalogsFolder, ec);
    if (!WriteCatalog((fs::path(catalogsFolder) / "bdoc.cat").string(), DemoEncyclopaediaTexts(),
                      CatalogEncoding::Ansi) ||
        !WriteCatalog((fs::path(catalogsFolder) / "bjeu.cat").string(), DemoJournalTexts(),
                      CatalogEncoding::Ansi)) {
        error = "cannot write the databases' catalogs in " + catalogsFolder;
        return false;
    }
    return true;
}

} // namespace tools
