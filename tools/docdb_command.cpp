// tbotool docdb: reads the databases' card files and link markup as the engine reads them.
#include "docdb/bd_fiche.h"
#include "docdb/int_bd.h"
#include "framework/catalog.h"
#include "framework/codepage.h"
#include "framework/utf8.h"
#include "tools/commands.h"
#include "tools/read_from_disk.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool docdb cards FOLDER ID... [--catalog FILE] | links \"TEXT\"\n", stderr);
    return 64;
}

bool ParseId(const std::string &text, int32_t &id) {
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
    std::string line = "card " + std::to_string(card.id) + " pages";
    for (int32_t number : pageNumbers)
        line += " " + std::to_string(number);
    std::printf("%s\n", line.c_str());
    std::stable_sort(records.begin(), records.end(),
                     [](const CNamedObject *a, const CNamedObject *b) { return a->key < b->key; });
    for (const CNamedObject *record : records) {
        int32_t page = 0;
        for (const CNamedObject *node = card.pages.GetHead(); node; node = node->next) {
            const auto *p = static_cast<const CBDPageBase *>(node);
            if (p->blocks.FindById(record->id) == record || p->pictures.FindById(record->id) == record)
                page = p->id;
        }
        if (const auto *block = dynamic_cast<const CBDBlocTexte *>(record)) {
            std::printf("block %d page %d size %d align %d colour %d %d %d active %d\n", block->id, page,
                        block->fontSize, block->alignment, block->colour.GetChannel(0),
                        block->colour.GetChannel(1), block->colour.GetChannel(2), block->active);
            if (!catalog)
                continue;
            CWStr text, output;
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
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    CCatalog catalog;
    bool whole = true;
    const int code = ReadFromDisk(
        [&] {
            if (!catalogFile.empty() && !catalog.Load(catalogFile.c_str()))
                return false;
            for (int32_t id : ids) {
                // The font size of 18 shows each block's percent as a size.
                CBDFicheBaseDoc card(CStr(folder.c_str()), catalogFile.empty() ? nullptr : &catalog, id, true,
                                     false, CStr("Arial"), 18, 0, false);
                std::vector<CPageInfos> pages;
                std::vector<CBlocTexteInfos> blocks;
                whole = card.Load(pages, blocks) && whole;
                PrintCard(card, catalogFile.empty() ? nullptr : &catalog);
            }
            return true;
        },
        "tbotool docdb cards: cannot read the catalog '" + catalogFile + "'");
    return code != 0 ? code : whole ? 0 : 1;
}

int RunLinks(const std::vector<std::string> &args) {
    if (args.size() != 2)
        return Usage();
    const CWStr text = CWStr::CWStrFromText(Utf8ToAnsi(args[1]).c_str());
    CWStr output;
    std::vector<CBDLien> links;
    ParseLinkMarkup(text, nullptr, output, links);
    std::printf("text %s\n", Utf8(output).c_str());
    for (const CBDLien &link : links)
        std::printf("link %d %d %d \"%s\"\n", link.card, link.page, link.occurrence, Utf8(link.text).c_str());
    return 0;
}

} // namespace

int RunDocdb(const std::vector<std::string> &args) {
    if (args.empty())
        return Usage();
    if (args[0] == "cards")
        return RunCards(args);
    if (args[0] == "links")
        return RunLinks(args);
    return Usage();
}

} // namespace tools
