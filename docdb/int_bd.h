#pragma once
// The common state of the two in-game databases, the encyclopaedia and the game journal: the cards
// named by the database's index file (docdb/bd_fiche.h) and their activity, the catalog of their
// texts, the page and text-block states waiting for cards whose file is not read yet, the scene
// records those states own, and the open / close state the game task polls. A card's file is read
// by LoadFiche; until then every page and text-block state of the card waits as a record, which
// the loading applies and drops. The screens are not built here. Main thread only.
#include "framework/catalog.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBJInfo;
class CBDFiche;
class CBDPageBase;
class CBDBlocTexte;

// A page state waiting for its card: id = card id * 500 + page.
struct CPageInfos {
    int32_t id = 0;
    int32_t card = 0;
    int32_t page = 0;
    uint8_t seen = 0;
    uint8_t used = 0; // applied by a card's loading; dropped by the database
};

// A text-block state waiting for its card; owns its scene record.
struct CBlocTexteInfos {
    CBlocTexteInfos();
    ~CBlocTexteInfos();
    CBlocTexteInfos(CBlocTexteInfos &&) noexcept;
    CBlocTexteInfos &operator=(CBlocTexteInfos &&) noexcept;
    int32_t id = 0;
    uint8_t active = 0;
    uint8_t used = 0; // applied by a card's loading (which took the record); dropped by the database
    std::unique_ptr<CBJInfo> record;
};

class CIntBD {
public:
    // baseFolder ends with a backslash; paladin is the side flag. The catalog file is read from the
    // current language's "Catalogs\" folder; a missing one leaves every text empty.
    CIntBD(const char *baseFolder, const char *catalogName, bool paladin, const char *fontName,
           int32_t fontSize, bool transitions);
    CIntBD(const CIntBD &) = delete;
    CIntBD &operator=(const CIntBD &) = delete;
    virtual ~CIntBD();

    // Writes the database's section of the open save; true when every line was written.
    virtual bool Save() const = 0;
    // Reads the section back from the open save; a missing section or an unknown card is fatal
    // (ThrowError), as is a card record without its "Active" key.
    virtual bool Restore() = 0;
    virtual bool IsFicheActive(int32_t card) const;

    // The card with that id, or null.
    CBDFiche *FindFiche(int32_t card) const;
    // Sets the card's stored active flag; the card, or null when there is none.
    CBDFiche *SetFicheActive(int32_t card, bool active);
    // Reads the card's file when it is not read yet, applying and dropping the pending states it
    // consumes. A card id the index did not name: warning box, then the same text as a fatal error.
    CBDFiche *LoadFiche(int32_t card);
    // The data folder of the display's resolution: base folder + "640x480\" or "800x600\"; any
    // other display width is fatal.
    CStr GetResolPath() const;
    // With a quest other than -1 the block is that entry of the quest's journal card:
    // block + (quest + 10 on the celte side) * 100. Takes the record (may be null). False when the
    // block already had that state (the record is then deleted).
    bool ActivateTextBlock(int32_t block, int32_t quest, bool active, std::unique_ptr<CBJInfo> record);
    // A block of a loaded card takes the state (and the record) at once; otherwise the state
    // waits as a record.
    bool SetTextBlockActive(int32_t block, bool active, std::unique_ptr<CBJInfo> record);
    void SetPageSeen(int32_t card, int32_t page, bool seen);
    // The pending state of a block or a page, or null.
    const CBlocTexteInfos *FindTextBlock(int32_t block) const;
    const CPageInfos *FindPage(int32_t card, int32_t page) const;
    // The block of a loaded card, or the page of a loaded card, or null.
    CBDBlocTexte *FindBlocTexte(int32_t block) const;
    CBDPageBase *FindFichePage(int32_t card, int32_t page) const;

    // Opening and closing, as the game task sees them: Show makes the database visible, the close
    // button (RequestQuit) leaves a close request that TakeQuitRequest returns once and clears.
    void Show();
    void Hide();
    void RequestQuit();
    bool TakeQuitRequest();
    bool IsShown() const { return shown != 0; }

    // The cards (CBDFiche), in index-file order.
    const CObjList &Fiches() const { return fiches; }
    const CCatalog &GetCatalog() const { return catalog; }
    const std::vector<CPageInfos> &PageInfos() const { return pageInfos; }
    const std::vector<CBlocTexteInfos> &TextBlockInfos() const { return blockInfos; }
    bool IsPaladin() const { return paladin != 0; }
    int32_t GetSummaryFiche() const { return summaryFiche; }
    const CStr &GetBaseFolder() const { return baseFolder; }

protected:
    // The index file of the database's side: "indexch.txt" (paladin) or "indexce.txt" in the base
    // folder, as blank-separated tokens with "//" comments. Fatal when it cannot be read.
    std::vector<CStr> ReadIndexTokens() const;
    // The token at `at` as a number (at moves past it); a fatal error naming the index otherwise.
    int32_t IndexNumber(const std::vector<CStr> &tokens, size_t &at) const;
    // Appends the card (owned from now on).
    void AddFiche(CBDFiche *fiche);
    // Unlinks every state record that a card's loading marked used.
    void DropUsedInfos();
    // The "CPageInfos" and "CBlocTexteInfos" records of the save; true when every line was written.
    bool SavePageInfos() const;
    bool SaveTextBlockInfos() const;
    // Restore helpers, at the keys of the current save object. ReadFlag: false when the key is
    // missing. SkipToEnd: past the object's closing brace, nested objects skipped. RestorePageInfos
    // reads a "CPageInfos" object's keys; RestoreTextBlock reads a block's "Active" and its optional
    // scene record and consumes the object. False for a damaged object.
    static bool ReadFlag(const char *key, bool &value);
    static bool SkipToEnd();
    void RestorePageInfos();
    bool RestoreTextBlock(int32_t block);

    CStr fontName;
    int32_t fontSize = 0;
    CStr baseFolder;
    uint8_t paladin = 0;
    uint8_t transitionsOn = 1;
    int32_t currentFiche = -1;
    int32_t currentPage = -1;
    int32_t summaryFiche = -1;
    uint8_t shown = 0;
    uint8_t closing = 0;
    uint8_t closeRequest = 0;
    CObjList fiches; // CBDFiche, index-file order
    CCatalog catalog;
    std::vector<CPageInfos> pageInfos;
    std::vector<CBlocTexteInfos> blockInfos;
};
