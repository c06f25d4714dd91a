// tbotool docdb: reads the databases' card files, link markup and index files as the engine reads
// them, and draws a database of an installation as the game shows it.
#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "docdb/int_bd.h"
#include "framework/datafile.h"
#include "framework/text_reader.h"
#include "framework/catalog.h"
#include "framework/codepage.h"
#include "framework/utf8.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

namespace {

// The forms go to stderr, which keeps them out of a listing taken from stdout. The value 64 tells
// a wrong command line from the 1 that cards and check return for damaged input.
int Usage() {
    std::fputs("usage: tbotool docdb cards FOLDER ID... [--catalog FILE] | links \"TEXT\"\n"
               "       tbotool docdb check BASE [--side paladin|celte] [--width 640|800] [--journal] [--catalog FILE]\n"
               "       tbotool docdb png INSTALL OUT.png [--journal] [--side paladin|celte] [--width 640|800] "
               "[--card ID] [--page N]\n",
               stderr);
    return 64;
}

// Accepts plain decimal digits only, so a sign, a blank or an empty text is refused and a negative
// id cannot come from the command line. The id is left untouched on failure.
bool ParseId(const std::string &text, int32_t &id) {
    // Nine digits at most: 999999999 fits in an int32_t, while ten digits could exceed 2147483647
    // and make std::stoi throw.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    id = std::stoi(text);
    return true;
}

std::string Utf8(const CWStr &text) {
    return WideToUtf8(text.Text());
}

// The card's lines: its pages, then its blocks (each followed by its links when there are texts)
// and pictures in file order.
void PrintCard(const CBDFiche &card, const CCatalog *catalog) {
    // The page numbers and the records are gathered in one walk and sorted apart: the numbers by
    // value for the "card" line, the records by key for the lines after it. The pointers stay
    // owned by the card, which must outlive this call.
    std::vector<int32_t> pageNumbers;
    std::vector<const CNamedObject *> records;
    for (const CNamedObject *node = card.pages.GetHead(); node; node = node->next) {
        const auto *page = static_cast<const CBDPageBase *>(node);
        pageNumbers.push_back(page->id);
        for (const CNamedObject *b = page->blocks.GetHead(); b; b = b->next)
            records.push_back(b);
        for (const CNamedObject *p = page->pictures.GetHead(); p; p = p->next)
            records.push_back(p);
    }
    std::sort(pageNumbers.begin(), pageNumbers.end());
    std::string line = "card ";
    line.append(std::to_string(card.id)).append(" pages");
    for (int32_t number : pageNumbers)
        line.append(" ").append(std::to_string(number));
    std::printf("%s\n", line.c_str());
    // The walk collects page by page, blocks before pictures, so a picture standing between two
    // blocks in the file is out of place until this sort by key. Being stable, it keeps the walk's
    // order for records with equal keys.
    std::stable_sort(records.begin(), records.end(),
                     [](const CNamedObject *a, const CNamedObject *b) { return a->key < b->key; });
    for (const CNamedObject *record : records) {
        // A record is searched for in the pages because the merged list no longer says where it
        // came from. The page stays 0 when no page's lookup gives back this very record.
        int32_t page = 0;
        for (const CNamedObject *node = card.pages.GetHead(); node; node = node->next) {
            const auto *p = static_cast<const CBDPageBase *>(node);
            // The pointers are compared, not just the ids: another page may hold a different
            // record with the same id, and a lookup by id alone would then name the wrong page.
            if (p->blocks.FindById(record->id) == record || p->pictures.FindById(record->id) == record)
                page = p->id;
        }
        if (const auto *block = dynamic_cast<const CBDBlocTexte *>(record)) {
            std::printf("block %d page %d size %d align %d colour %d %d %d active %d\n", block->id, page,
                        block->fontSize, block->alignment, block->colour.GetChannel(0),
                        block->colour.GetChannel(1), block->colour.GetChannel(2), block->active);
            // Link markup lives in the catalog's texts, not in the card file, so without a catalog
            // the block line stands alone.
            if (!catalog)
                continue;
            CWStr text, output;
            // The block's id is also the key of its text in the catalog. The text stripped of its
            // markup lands in output, which is not used here; only the links are printed.
            catalog->GetString(block->id, text);
            std::vector<CBDLien> links;
            ParseLinkMarkup(text, nullptr, output, links);
            for (const CBDLien &link : links)
                std::printf("link %d %d %d \"%s\"\n", block->id, link.card, link.page,
                            Utf8(link.text).c_str());
        } else if (const auto *image = dynamic_cast<const CBDImage *>(record)) {
            std::printf("image %d page %d %s icon %d\n", image->id, page,
                        AnsiToUtf8(image->GetName()).c_str(), image->icon);
        }
    }
}

// The first word that is not a taken option is the folder and the later ones must be ids, so
// "cards DIR 12 15" reads cards 12 and 15 from DIR. A "--catalog" in last place has no value: it
// is taken as the folder when there is none yet, and otherwise fails as an id.
int RunCards(const std::vector<std::string> &args) {
    std::string folder;
    std::string catalogFile;
    std::vector<int32_t> ids;
    for (size_t i = 1; i < args.size(); ++i) {
        int32_t id = 0;
        if (args[i] == "--catalog" && i + 1 < args.size())
            catalogFile = args[++i];
        else if (folder.empty())
            folder = args[i];
        else if (ParseId(args[i], id))
            ids.push_back(id);
        else
            return Usage();
    }
    if (folder.empty() || ids.empty())
        return Usage();
    // The separator is added here because the folder is handed to the card as a plain prefix. Both
    // kinds of slash count as already present.
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    CCatalog catalog;
    bool whole = true;
    const int code = ReadFromDisk(
        [&] {
            // False from this function means the catalog could not be read, which is what the
            // message given to ReadFromDisk says. A damaged card does not end the run this way; it
            // is kept in whole.
            if (!catalogFile.empty() && !catalog.Load(catalogFile.c_str()))
                return false;
            for (int32_t id : ids) {
                // The font size of 18 shows each block's percent as a size.
                CBDFicheBaseDoc card(CStr(folder.c_str()), catalogFile.empty() ? nullptr : &catalog, id, true,
                                     false, CStr("Arial"), 18, 0, false);
                std::vector<CPageInfos> pages;
                std::vector<CBlocTexteInfos> blocks;
                // Load stands on the left of && so that it runs for this card even after an
                // earlier one failed; the other way round, the cards after the first damaged one
                // would be printed without being read.
                whole = card.Load(pages, blocks) && whole;
                PrintCard(card, catalogFile.empty() ? nullptr : &catalog);
            }
            return true;
        },
        "tbotool docdb cards: cannot read the catalog '" + catalogFile + "'");
    // A reading error's own code comes first; otherwise 1 tells that at least one card did not
    // load whole, though its lines were still printed.
    return code != 0 ? code : whole ? 0 : 1;
}

// Exactly one text after the subcommand, so a text with blanks must be quoted in the shell. No
// database or catalog is needed.
int RunLinks(const std::vector<std::string> &args) {
    if (args.size() != 2)
        return Usage();
    // The argument is taken as UTF-8 and goes through the 8-bit code page before it is widened, so
    // a character which that code page lacks does not reach the parser as typed.
    const CWStr text = CWStr::CWStrFromText(Utf8ToAnsi(args[1]).c_str());
    CWStr output;
    std::vector<CBDLien> links;
    ParseLinkMarkup(text, nullptr, output, links);
    std::printf("text %s\n", Utf8(output).c_str());
    for (const CBDLien &link : links)
        std::printf("link %d %d %d \"%s\"\n", link.card, link.page, link.occurrence, Utf8(link.text).c_str());
    return 0;
}

// The options shared by check and png.
struct DatabaseOptions {
    std::vector<std::string> words;
    bool paladin = false;
    int32_t width = 800;
    bool journal = false;
    std::string catalog;
    // -1 stands for "not given". ParseId takes no sign, so no option value can be mistaken for it.
    int32_t card = -1;
    int32_t page = 1;
};

// Fills options from the words after the subcommand and stops with false at the first wrong one,
// leaving the earlier ones applied. When an option is repeated, its last value holds.
bool ParseDatabaseOptions(const std::vector<std::string> &args, DatabaseOptions &options) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the following argument as the option's value and moves i onto it, so the loop does
        // not read it again as a word. It fails when the option stands last.
        auto value = [&](std::string &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        int32_t number = 0;
        if (a == "--side") {
            if (!value(v) || (v != "paladin" && v != "celte"))
                return false;
            options.paladin = v == "paladin";
        } else if (a == "--width") {
            // The text is compared before the conversion, so std::stoi below sees just "640" or
            // "800" and cannot throw.
            if (!value(v) || (v != "640" && v != "800"))
                return false;
            options.width = std::stoi(v);
        } else if (a == "--journal") {
            options.journal = true;
        } else if (a == "--catalog") {
            if (!value(options.catalog))
                return false;
        } else if (a == "--card") {
            if (!value(v) || !ParseId(v, number))
                return false;
            options.card = number;
        } else if (a == "--page") {
            // Pages count from 1, so 0 is refused although ParseId accepts it.
            if (!value(v) || !ParseId(v, number) || number < 1)
                return false;
            // The two-argument rfind looks for the dashes at position 0 only, so a path with "--"
            // further in is still a word.
            options.page = number;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            options.words.push_back(a);
        }
    }
    return true;
}

// The index's words as the databases read them (blank-separated, "//" comments), from the data
// roots; none when it cannot be read.
std::vector<std::string> IndexWords(const std::string &indexPath) {
    // The words of all lines go into one flat list: "THEME 3" and "FICHE 12 1 0" on two lines give
    // six words. The callers therefore find their values by the keyword before them and not by the
    // line.
    std::vector<std::string> words;
    CTextFileReader reader;
    if (!reader.Load(indexPath.c_str()))
        return words;
    char buffer[1024];
    while (reader.ReadLine(buffer, sizeof buffer)) {
        const std::string line = buffer;
        size_t p = 0;
        while ((p = line.find_first_not_of(" \t", p)) != std::string::npos) {
            const size_t q = line.find_first_of(" \t", p);
            words.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
            // At the end of the line p moves to its length, where the next search finds nothing
            // and ends the loop. Blank lines add no words.
            p = q == std::string::npos ? line.size() : q;
        }
    }
    return words;
}

// The THEME lines that no FICHE line follows before the next THEME or the end: the engine makes
// no theme of them.
std::vector<int32_t> ThemesWithoutMainCard(const std::string &indexPath) {
    std::vector<int32_t> lost;
    const std::vector<std::string> words = IndexWords(indexPath);
    // pending is true while the last THEME seen still waits for a FICHE. With "THEME 1 THEME 2
    // FICHE 5 1 0", theme 1 is noted on meeting the second THEME, the FICHE clears theme 2, and
    // the result is 1 alone.
    bool pending = false;
    int32_t theme = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "THEME" && i + 1 < words.size()) {
            if (pending)
                lost.push_back(theme);
            theme = std::atoi(words[++i].c_str());
            pending = true;
        } else if (words[i] == "FICHE") {
            pending = false;
        }
    }
    // The last theme has no THEME after it to reveal the lack, so it is tested once more at the
    // end.
    if (pending)
        lost.push_back(theme);
    return lost;
}

// The cards an index names (SOMMAIRE, INDEX and FICHE lines), whatever else it lacks: the other
// side's index is only asked which cards it names.
std::vector<int32_t> IndexCards(const std::string &indexPath) {
    std::vector<int32_t> cards;
    const std::vector<std::string> words = IndexWords(indexPath);
    // The bound leaves out the last word, since a keyword there has no number after it. From
    // "SOMMAIRE 1 FICHE 7 1 0" the result is 1 and 7; the two flags are passed over because they
    // are not keywords. A card named twice is listed twice.
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "SOMMAIRE" || words[i] == "INDEX" || words[i] == "FICHE")
            cards.push_back(std::atoi(words[++i].c_str()));
    return cards;
}

// Whether the index's last line lacks its line end, as a file cut short does (a cut at a line end
// still reads as a whole, shorter index). 8-bit or UTF-16 with its byte-order mark; an empty or
// unreadable file is the databases' to report.
bool LastLineWithoutLineEnd(const std::string &indexPath) {
    CDataFile file;
    uint32_t size = 0;
    if (!file.Open(indexPath.c_str(), DF_READ) || !file.GetSize(&size) || size == 0)
        return false;
    std::string bytes(size, '\0');
    if (!file.Read(bytes.data(), size))
        return false;
    // The casts matter where char is signed: the byte 0xFF would read as -1 and never equal 0xFF.
    const bool wide = size >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
    // A byte-order mark alone is an empty file, which has no last line to complain of.
    if (wide && size == 2)
        return false;
    // In UTF-16 the low byte comes first, so a final line feed is 0A 00 and the character is at
    // size - 2. A file cut after the 0A has an odd size and gets 'x', which stands for any
    // character that is not a line end; so does a last character whose high byte is not 0.
    const char last =
        wide ? (size % 2 == 0 && bytes[size - 1] == 0 ? bytes[size - 2] : 'x') : bytes[size - 1];
    return last != '\n' && last != '\r';
}

// Listing lines go to stdout and warnings to stderr. The order is index, database, card files,
// then links and themes, because the links can be judged only once both sides' card names are
// known and the pages are loaded.
int RunCheck(const std::vector<std::string> &args) {
    DatabaseOptions options;
    // The options are shared with png, but check goes through the whole database, so a single card
    // is refused here.
    if (!ParseDatabaseOptions(args, options) || options.words.size() != 1 || options.card != -1)
        return Usage();
    std::string base = options.words[0];
    if (base.back() != '/' && base.back() != '\\')
        base += '\\';
    // These are globals, set before a database is built. The height keeps the 4:3 shape: 800 gives
    // 600 and 640 gives 480.
    DisplayWidth = options.width;
    DisplayHeight = options.width * 3 / 4;
    int warnings = 0;
    // Each warning is also counted, and the count alone decides between 0 and 1 at the end, so a
    // problem printed without warn would not change the exit code.
    auto warn = [&](const std::string &text) {
        std::fprintf(stderr, "warning: %s\n", text.c_str());
        ++warnings;
    };
    CStr indexPath(base.c_str());
    indexPath.AppendText(options.paladin ? "indexch.txt" : "indexce.txt");
    const int code = ReadFromDisk(
        [&] {
            CCatalog catalog;
            if (!options.catalog.empty() && !catalog.Load(options.catalog.c_str()))
                return false;
            // Told first: a cut index may also lack what the databases refuse to go without.
            if (LastLineWithoutLineEnd(indexPath.Text()))
                warn(std::string("index ") + indexPath.Text() +
                     ": last line without its line end (the file may have been cut short)");
            std::unique_ptr<CIntBD> database;
            if (options.journal)
                database = std::make_unique<CIntBaseJeu>(base.c_str(), options.paladin, "Arial", 18, false, false);
            else
                database = std::make_unique<CIntBaseDoc>(base.c_str(), options.paladin, "Arial", 18, false, false);
            // The other side's cards: a link to one of them is inactive on this side by design (the
            // journal's summary card serves both sides and hides the other side's block), so only a
            // card that neither index names is a broken link.
            const std::vector<int32_t> otherSide =
                IndexCards(base + (options.paladin ? "indexce.txt" : "indexch.txt"));
            // This side's database is asked first and the other side's list after it. If that
            // index cannot be read the list is empty, and links to the other side's cards are then
            // reported as broken.
            auto named = [&](int32_t card) {
                return database->FindFiche(card) ||
                       std::find(otherSide.begin(), otherSide.end(), card) != otherSide.end();
            };
            // The databases refuse an index without its summary (or the encyclopaedia's index card),
            // or whose summary card has no file.
            std::printf("summary %d\n", database->GetSummaryFiche());
            // The cast gives null for the journal, so its listing has neither an index card nor
            // themes.
            if (const auto *doc = dynamic_cast<const CIntBaseDoc *>(database.get())) {
                std::printf("index %d\n", doc->GetIndexFiche());
                for (const CNamedObject *node = doc->Themes().GetHead(); node; node = node->next)
                    std::printf("theme %d main %d\n", node->id, static_cast<const CBDTheme *>(node)->mainFiche);
            }
            // Every card's file, read with the engine's rules; a missing or damaged one is told.
            for (CNamedObject *node = database->Fiches().GetHead(); node; node = node->next) {
                auto *card = static_cast<CBDFiche *>(node);
                const std::string file = card->GetFileName().Text();
                CDataFile probe;
                // The file is opened once just to tell a missing file from a damaged one, which
                // get different warnings; it is closed before the card reads it again.
                if (!probe.Open(file.c_str(), 0)) {
                    warn("card " + std::to_string(card->id) + ": missing card file " + file);
                } else {
                    probe.Close();
                    // A throwaway card reads the same file with the same font and folder, for the
                    // sake of Load's result alone. The database's own card is loaded below, before
                    // the second loop walks its pages.
                    CBDFicheBaseDoc whole(card->resolutionFolder, nullptr, card->id, true, false, card->fontName,
                                          card->fontSize, 0, false);
                    std::vector<CPageInfos> pages;
                    std::vector<CBlocTexteInfos> blocks;
                    if (!whole.Load(pages, blocks))
                        warn("card " + std::to_string(card->id) + ": cut record in " + file);
                }
                database->LoadFiche(card->id);
            }
            for (const CNamedObject *node = database->Fiches().GetHead(); node; node = node->next) {
                const auto *card = static_cast<const CBDFiche *>(node);
                const auto *doc = dynamic_cast<const CBDFicheBaseDoc *>(card);
                // A card that is not a CBDFicheBaseDoc has no theme of its own to show and is
                // listed under theme 0.
                std::printf("card %d theme %d%s active %d\n", card->id, doc ? doc->themeId : 0,
                            doc && doc->themeMain ? " main" : "", database->IsFicheActive(card->id) ? 1 : 0);
                if (options.catalog.empty())
                    continue;
                for (const CNamedObject *p = card->pages.GetHead(); p; p = p->next)
                    for (const CNamedObject *b = static_cast<const CBDPageBase *>(p)->blocks.GetHead(); b;
                         b = b->next) {
                        CWStr text, output;
                        catalog.GetString(b->id, text);
                        std::vector<CBDLien> links;
                        ParseLinkMarkup(text, nullptr, output, links);
                        for (const CBDLien &link : links)
                            if (link.card != -1 && !named(link.card))
                                warn("card " + std::to_string(card->id) + " block " + std::to_string(b->id) +
                                     ": link to card " + std::to_string(link.card) +
                                     " that neither side's index names");
                    }
            }
            // Themes are part of the encyclopaedia's index alone, so the journal is not asked for
            // them.
            if (!options.journal)
                for (int32_t theme : ThemesWithoutMainCard(indexPath.Text()))
                    warn("theme " + std::to_string(theme) + " without main card");
            return true;
        },
        "tbotool docdb check: cannot read the catalog '" + options.catalog + "'");
    // An unreadable catalog or another reading error outranks the warnings, whose count may be
    // incomplete by then.
    return code != 0 ? code : warnings ? 1 : 0;
}

} // namespace

// The subcommand is left in args[0] for the handlers, which is why their loops start at 1 and
// links expects two arguments.
int RunDocdb(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    if (args[0] == "cards")
        return RunCards(args);
    if (args[0] == "links")
        return RunLinks(args);
    if (args[0] == "check")
        return RunCheck(args);
    if (args[0] == "png")
        return RunDocdbPng(args);
    return Usage();
}

} // namespace tools
