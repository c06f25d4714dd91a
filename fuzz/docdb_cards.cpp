// The databases' card files: a card read from the bytes with every page, block and picture
// walked, and the bytes as block text, whose link markup is parsed against the card.
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "fuzz/fuzz_support.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Cards/fic_1.txt", data, size);
    fuzz::Guarded([&] {
        CObjList cards;
        // The folder and the number 1 given here lead to the file written above, Cards/fic_1.txt;
        // changing one without the other would leave the input unread.
        auto *card = new CBDFicheBaseJeu(CStr("Cards\\"), nullptr, 1, true, false, CStr("Arial"), 18, nullptr,
                                         nullptr);
        cards.Insert(card);
        // Load is handed one page record and one active block record with id 1, so the card has
        // something to match the file's contents against. The block record owns its CBJInfo
        // through a unique_ptr and so can be moved but not copied.
        std::vector<CPageInfos> pages(1);
        pages[0] = {501, 1, 1, 1, 0};
        std::vector<CBlocTexteInfos> blocks(1);
        blocks[0].id = 1;
        blocks[0].active = 1;
        blocks[0].record = std::make_unique<CBJInfo>(1, 2);
        card->Load(pages, blocks);
        // Every field is read; 64-bit sums cannot overflow here.
        int64_t sum = 0;
        // Whatever is read ends in the one sum as a 64-bit number; booleans count as 0 or 1, and
        // pointers are first reduced to whether they are set.
        auto add = [&sum](int64_t value) { sum += value; };
        for (CNamedObject *node = card->pages.GetHead(); node; node = node->next) {
            const auto *page = static_cast<const CBDPageBase *>(node);
            // The next and previous page getters take no page argument, so the page they start
            // from is set on the card first.
            card->currentPage = page->id;
            add(card->NextPageNumber());
            add(card->PrevPageNumber());
            add(page->HasActiveBlock());
            for (CNamedObject *b = page->blocks.GetHead(); b; b = b->next) {
                const auto *block = static_cast<const CBDBlocTexte *>(b);
                // The braces refuse a narrowing conversion at compile time, so a field that might
                // not fit in 64 signed bits would not build.
                for (int64_t value : {int64_t{block->fontSize}, int64_t{block->right}, int64_t{block->bottom},
                                      int64_t{block->alignment}, int64_t{block->colour.value},
                                      int64_t{block->background.Length()}, int64_t{block->record != nullptr}})
                    add(value);
                add(card->FindTextBlock(block->id) != nullptr);
            }
            for (CNamedObject *p = page->pictures.GetHead(); p; p = p->next) {
                const auto *image = static_cast<const CBDImage *>(p);
                for (int64_t value : {int64_t{image->left}, int64_t{image->top}, int64_t{image->width},
                                      int64_t{image->height}, int64_t{image->icon}})
                    add(value);
            }
        }
        add(card->IsActive());
        const std::string text(reinterpret_cast<const char *>(data), size);
        CWStr output;
        std::vector<CBDLien> links;
        // This comes after Load so that links are resolved against a loaded card. An exception
        // from Load skips it, since one Guarded call covers both. The text's length is passed
        // along, so zero bytes in the input do not shorten it.
        ParseLinkMarkup(CWStr::CWStrFromText(text.c_str(), static_cast<int32_t>(text.size())), &cards, output,
                        links);
        for (const CBDLien &link : links)
            for (int64_t value : {int64_t{link.card}, int64_t{link.page}, int64_t{link.occurrence},
                                  int64_t{link.text.Length()}})
                add(value);
        (void)sum;
    });
    return 0;
}
