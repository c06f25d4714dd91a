/*
 * Builds a database card from its text file and answers questions about its pages and activity.
 * Load turns records into blocks and pictures, and FindPage or the virtual CreatePage supplies the
 * page each one goes on, so the derived card decides the page type. The states handed to Load are
 * laid over what the file says. Page browsing, the activity tests and saving then all walk the
 * same page list, so they see nothing until pages exist. The encyclopaedia card instead derives a
 * main card's activity from its neighbours in the card list.
 */
#include "docdb/bd_fiche.h"

#include "docdb/bj_info.h"
#include "docdb/int_bd.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "ui/token_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Exact, case-sensitive match; a string without text matches nothing.
bool Is(const CStr &word, const char *wanted) {
    return word.Text() && std::strcmp(word.Text(), wanted) == 0;
}

// The highest page the next-page search reaches; later pages are reached by links only.
constexpr int32_t kLastBrowsedPage = 10;

} // namespace

// A missing or unknown word falls back to the centre column or the middle row. The units digit for
// the centre differs by row: top gives 0, 1, 2 for left, centre, right, while middle and bottom
// use 1, 0, 2 after their tens digit. So "Gauche" with "Haut" is 0, "Droite" with "Bas" is 22, and
// two unknown words give 10.
int32_t CardAlignmentCode(const char *horizontal, const char *vertical) {
    const auto same = [](const char *a, const char *b) { return a && std::strcmp(a, b) == 0; };
    const int32_t column = same(horizontal, "Gauche") ? 0 : same(horizontal, "Droite") ? 2 : 1;
    if (same(vertical, "Haut"))
        return column;
    if (same(vertical, "Bas"))
        return column == 0 ? 21 : column == 2 ? 22 : 20;
    return column == 0 ? 11 : column == 2 ? 12 : 10;
}

// --- the card ---

CBDFiche::CBDFiche(const CStr &folder, const CCatalog *texts, int32_t card, bool isActive, bool cardFlag2,
                   const CStr &font, int32_t size)
    : CNamedObject("Fiche", card, 0), fontName(font), fontSize(size), active(isActive ? 1 : 0),
      flag2(cardFlag2 ? 1 : 0), catalog(texts), resolutionFolder(folder) {}

CBDFiche::~CBDFiche() = default;

// No separator is put between folder and file name, so the folder has to end with its own. Card 12
// gives "fic_12.txt" after the folder.
CStr CBDFiche::GetFileName() const {
    CStr name;
    name.Format("%s%s%d.txt", resolutionFolder.Text() ? resolutionFolder.Text() : "", "fic_", id);
    return name;
}

// Works in two steps: all records first, creating pages on demand, then the page states, which
// need those pages to exist.
bool CBDFiche::Load(std::vector<CPageInfos> &pageStates, std::vector<CBlocTexteInfos> &blockStates) {
    const CStr fileName = GetFileName();
    CTokenFile file(fileName.Text());
    bool whole = true;
    // The token reader reads a file it cannot open as empty; an empty file needs no warning.
    if (file.GetSize() == 0 && !file.Load(fileName.Text())) {
        ShowWarning("CBDFiche::Load - fichier '%s' illisible : la fiche n'a pas de page", fileName.Text());
        whole = false;
    }
    // The counter moves on for skipped words too, so keys can have gaps but always rise in file
    // order, across blocks and pictures alike.
    for (int32_t record = 0;; ++record) {
        const CStr keyword = file.ReadWord();
        if (file.AtEnd())
            break;
        if (keyword.Length() <= 1)
            continue;
        // The id directly follows the keyword; the reads passed true step over a label word first.
        const int32_t element = file.ReadInt();
        const int32_t page = file.ReadInt(true);
        if (Is(keyword, "BLOC_TEXTE")) {
            CBDBlocTexteDesc d;
            // These reads must keep the order of the file. Since labels are not checked, a read
            // moved or left out would silently take the value of another field.
            d.flag1 = file.ReadBool(true);
            d.percent = file.ReadInt(true);
            d.flag2 = file.ReadBool(true);
            d.flag3 = file.ReadBool(true);
            d.flag4 = file.ReadBool(true);
            d.flag5 = file.ReadBool(true);
            d.flag6 = file.ReadBool(true);
            d.flag7 = file.ReadBool(true);
            for (int32_t *channel : {&d.red, &d.green, &d.blue, &d.red2, &d.green2, &d.blue2})
                *channel = file.ReadInt(true);
            d.left = file.ReadInt(true);
            d.top = file.ReadInt(true);
            d.width = file.ReadInt(true);
            d.height = file.ReadInt(true);
            const CStr horizontal = file.ReadWord(true);
            const CStr vertical = file.ReadWord(true);
            d.alignment = CardAlignmentCode(horizontal.Text(), vertical.Text());
            d.active = file.ReadBool(true);
            d.background = file.ReadWord(true);
            // Tested before the block is added, so a half-read description never reaches a page.
            // The break leaves the record loop, and the page states are still applied to what was
            // read so far.
            if (file.AtEnd()) {
                ShowWarning(
                    "CBDFiche::Load - fichier '%s' : bloc %d tronqu\xE9 par la fin du fichier, ignor\xE9",
                    fileName.Text(), element);
                whole = false;
                break;
            }
            std::unique_ptr<CBJInfo> scene;
            // States are matched by block id alone, whatever the page, and the first match wins.
            // Its active flag replaces the one from the file, and its scene record is moved out,
            // so it passes to the block.
            for (CBlocTexteInfos &state : blockStates)
                if (state.id == element) {
                    d.active = state.active;
                    scene = std::move(state.record);
                    state.used = 1;
                    break;
                }
            AddTextBlock(page, element, d, std::move(scene))->key = record;
        } else {
            const CStr picture = file.ReadWord(true);
            const int32_t left = file.ReadInt(true);
            const int32_t top = file.ReadInt(true);
            const bool icon = file.ReadBool(true);
            const int32_t width = file.ReadInt(true);
            const int32_t height = file.ReadInt(true);
            if (file.AtEnd()) {
                ShowWarning("CBDFiche::Load - fichier '%s' : image %d tronqu\xE9"
                            "e par la fin du fichier, ignor\xE9"
                            "e",
                            fileName.Text(), element);
                whole = false;
                break;
            }
            AddImage(page, element, picture.Text(), left, top, icon, width, height)->key = record;
        }
    }
    // Here both the card and the page number must match, as page numbers repeat from card to card.
    for (CNamedObject *node = pages.GetHead(); node; node = node->next)
        for (CPageInfos &state : pageStates)
            if (state.card == id && state.page == node->id) {
                static_cast<CBDPageBase *>(node)->seen = state.seen;
                state.used = 1;
                break;
            }
    // Set even after an unreadable or truncated file, so IsLoaded does not tell whether the card
    // is complete; only the return value does.
    loaded = 1;
    return whole;
}

void CBDFiche::ShowPage(int32_t page, CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards,
                        bool layoutFlag) {
    CBDPageBase *found = FindPage(page);
    if (!found)
        return;
    found->Layout(ui, root, cards, layoutFlag, bulletsDisabled != 0);
    // Changed only once the page is found, so a request for a missing page leaves browsing where
    // it was.
    currentPage = page;
}

bool CBDFiche::IsActive() const {
    return active != 0;
}

CBDPageBase *CBDFiche::FindPage(int32_t page) const {
    return static_cast<CBDPageBase *>(pages.FindById(page));
}

// Does not look for a page with the same number; AddTextBlock and AddImage call FindPage first for
// that reason.
void CBDFiche::AddPage(CBDPageBase *page) {
    pages.Insert(page);
    if (page->id > lastPage)
        lastPage = page->id;
}

// Gaps are stepped over: with pages 1, 3 and 7 and the current page 3, the answer is 7. From page
// 10 or later the loop does not run and the answer is -1.
int32_t CBDFiche::NextPageNumber() const {
    // Pages are numbered by the card file, up to the 32-bit limit: count without overflowing.
    for (int64_t page = std::max<int64_t>(int64_t{currentPage} + 1, 1); page <= kLastBrowsedPage; ++page)
        if (FindPage(static_cast<int32_t>(page)))
            return static_cast<int32_t>(page);
    return -1;
}

int32_t CBDFiche::PrevPageNumber() const {
    // The largest existing page below the current one: from a page numbered in the billions,
    // counting down one by one would take the game away for seconds.
    int32_t best = -1;
    // The list is in creation order, not sorted, so it is scanned to the end. With pages 1, 7, 3
    // and the current page 7, best goes from 1 to 3.
    for (CNamedObject *node = pages.GetHead(); node; node = node->next)
        if (node->id >= 1 && node->id < currentPage && node->id > best)
            best = node->id;
    return best;
}

// A page that does not exist counts as not seen.
bool CBDFiche::IsPageSeen(int32_t page) const {
    const CBDPageBase *found = FindPage(page);
    return found && found->seen != 0;
}

CBDBlocTexte *CBDFiche::FindTextBlock(int32_t blockId) const {
    for (CNamedObject *node = pages.GetHead(); node; node = node->next)
        if (CBDBlocTexte *block = static_cast<CBDPageBase *>(node)->FindTextBlock(blockId))
            return block;
    return nullptr;
}

// CreatePage also inserts the new page in the list, so the next record for that page finds it
// instead of making another.
CBDBlocTexte *CBDFiche::AddTextBlock(int32_t page, int32_t blockId, const CBDBlocTexteDesc &desc,
                                     std::unique_ptr<CBJInfo> scene) {
    CBDPageBase *found = FindPage(page);
    if (!found)
        found = CreatePage(page);
    return found->AddTextBlock(blockId, desc, std::move(scene));
}

CBDImage *CBDFiche::AddImage(int32_t page, int32_t elementId, const char *picture, int32_t left, int32_t top,
                             bool icon, int32_t width, int32_t height) {
    CBDPageBase *found = FindPage(page);
    if (!found)
        found = CreatePage(page);
    return found->AddImage(elementId, picture, left, top, icon, width, height);
}

// Stops at the first write that fails. IsActive is virtual, so the saved value is the computed
// activity, which can differ from the card's own flag.
bool CBDFiche::SaveAs(const char *classKey, const char *className) const {
    if (!SaveBeginObject() || !SaveWriteString(classKey, className) || !SaveWriteInt("ID    ", id) ||
        !SaveWriteBool("Active", IsActive()))
        return false;
    for (CNamedObject *node = pages.GetHead(); node; node = node->next)
        if (!static_cast<CBDPageBase *>(node)->Save())
            return false;
    return SaveEndObject();
}

// --- the encyclopaedia's card ---

CBDFicheBaseDoc::CBDFicheBaseDoc(const CStr &folder, const CCatalog *texts, int32_t card, bool isActive,
                                 bool cardFlag2, const CStr &font, int32_t size, int32_t theme, bool main)
    : CBDFiche(folder, texts, card, isActive, cardFlag2, font, size), themeId(theme),
      themeMain(main ? 1 : 0) {}

bool CBDFicheBaseDoc::IsActive() const {
    if (!themeMain)
        return active != 0;
    // A card of the theme may be a theme's main card itself, whose activity is that of the cards
    // that follow it. Each such card is worked out once, on a stack of its own: an index whose
    // cards all lead one another (a corrupt one) costs neither exponential time nor a deep
    // recursion.
    struct Walk {
        const CBDFicheBaseDoc *card;
        const CNamedObject *at; // the next card of its theme to look at
        bool any;               // a card of its theme was seen
    };
    // Results of main cards already worked out, so one reached by several paths is walked once.
    std::unordered_map<const CBDFicheBaseDoc *, bool> known;
    std::vector<Walk> walks{{this, next, false}};
    bool result = false;
    while (!walks.empty()) {
        Walk &walk = walks.back();
        // The end of the list gives a null card, which ends the run just as a card of another
        // theme does. The cards of a theme therefore have to stand together right after their main
        // card.
        const auto *card = dynamic_cast<const CBDFicheBaseDoc *>(walk.at);
        if (!card || card->themeId != walk.card->id) {
            result = !walk.any; // none of its theme was active: active only when there was none
        } else {
            bool cardActive = card->active != 0;
            if (card->themeMain) {
                const auto found = known.find(card);
                if (found == known.end()) {
                    // The push may move the vector's storage and leave walk dangling, hence the
                    // immediate continue. The position is not advanced, so once the inner walk is
                    // done the same card is looked at again and found in known. Walks only go
                    // forward in the list, so a card cannot wait on itself.
                    walks.push_back({card, card->next, false});
                    continue;
                }
                cardActive = found->second;
            }
            if (!cardActive) {
                // An inactive follower alone does not settle the result, but it rules out the case
                // of a theme with no cards: two inactive followers give false, none gives true.
                walk.any = true;
                walk.at = walk.at->next;
                continue;
            }
            result = true;
        }
        known[walk.card] = result;
        walks.pop_back();
    }
    // The first walk pushed is the last one popped, so this is the result for the card itself.
    return result;
}

bool CBDFicheBaseDoc::Save() const {
    return SaveAs("Class", "CBDFicheBaseDoc");
}

bool CBDFicheBaseDoc::RestoreActive() {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("Active", "b", &value, count))
        ThrowError("CIntBaseDoc::Restore() : \xE9"
                   "chec restauration cl\xE9 'Active'... (fiche %d)\n",
                   id);
    // Only the value 1 restores the card as active; any other number makes it inactive.
    active = value == 1 ? 1 : 0;
    return true;
}

CBDPageBase *CBDFicheBaseDoc::CreatePage(int32_t page) {
    auto *created = new CBDPage(resolutionFolder, catalog, page, flag2 != 0, fontName, fontSize);
    AddPage(created);
    return created;
}

// --- the journal's card ---

CBDFicheBaseJeu::CBDFicheBaseJeu(const CStr &folder, const CCatalog *texts, int32_t card, bool isActive,
                                 bool cardFlag2, const CStr &font, int32_t size, CWidgetObjet *title,
                                 CWidgetStatiqueMultiHyper *entries)
    : CBDFiche(folder, texts, card, isActive, cardFlag2, font, size), entriesWidget(entries),
      titleWidget(title) {}

// A card with no pages yet is inactive.
bool CBDFicheBaseJeu::IsActive() const {
    for (CNamedObject *node = pages.GetHead(); node; node = node->next)
        if (static_cast<CBDPageBase *>(node)->HasActiveBlock())
            return true;
    return false;
}

bool CBDFicheBaseJeu::Save() const {
    // The key carries a trailing space here, unlike the encyclopaedia card's; it goes into the
    // saved record, so the two spellings are not interchangeable.
    return SaveAs("Class ", "CBDFicheBaseJeu");
}

CBDPageBase *CBDFicheBaseJeu::CreatePage(int32_t page) {
    auto *created = new CBDPageBaseJeu(resolutionFolder, catalog, page, flag2 != 0, fontName, fontSize,
                                       entriesWidget, titleWidget);
    AddPage(created);
    return created;
}

// Each page keeps its own copies of the two pointers, so existing pages have to be updated as
// well; pages created later take them from the card.
void CBDFicheBaseJeu::SetWidgets(CWidgetObjet *title, CWidgetStatiqueMultiHyper *entries) {
    titleWidget = title;
    entriesWidget = entries;
    for (CNamedObject *node = pages.GetHead(); node; node = node->next) {
        // The cast relies on CreatePage, which makes only this page type for a journal card; a
        // page of another type passed to AddPage would break it.
        auto *page = static_cast<CBDPageBaseJeu *>(node);
        page->title = title;
        page->entries = entries;
    }
}
