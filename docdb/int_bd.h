#pragma once
// The common base of the two in-game databases, the encyclopaedia and the game journal: a screen
// built from an interface template that browses the cards named by the database's index file
// (docdb/bd_fiche.h). It owns the catalog of the texts, the cards and their activity, the browsing
// history, the six navigation buttons, the page and text-block states waiting for cards whose file
// is not read yet (with the scene records those states own), the cross-fade played when the
// database opens and closes, and the close request its owner polls. A card's file is read by
// LoadFiche; until then every page and text-block state of the card waits as a record, which the
// loading applies and drops. A database is constructed without widgets: they exist once the task
// has been initialised (RunModal / RunModeless), which calls OnCreate. Main thread only.
#include "framework/catalog.h"
#include "framework/named_object.h"
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBJInfo;
class CBDFiche;
class CBDPageBase;
class CBDBlocTexte;
class CMipSurface;
class CScreenFade;
class CSndVoice;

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

// One page visited: named "HistNode", id 0.
class HistNode : public CNamedObject {
public:
    HistNode(int32_t cardId, int32_t pageNumber) : CNamedObject("HistNode", 0, 0), card(cardId), page(pageNumber) {}
    int32_t card;
    int32_t page;
};

class CIntBD : public CWidgetInterface {
public:
    // The navigation buttons every database template holds.
    static constexpr int32_t kPrevPageId = 100105;
    static constexpr int32_t kNextPageId = 100106;
    static constexpr int32_t kUpId = 100107;
    static constexpr int32_t kBackId = 100108;
    static constexpr int32_t kForwardId = 100109;
    static constexpr int32_t kCloseId = 100110;
    static constexpr int32_t kHistoryCapacity = 20;
    static constexpr int32_t kTransitionMs = 500;
    static constexpr int32_t kPointerDefault = 103;
    static constexpr int32_t kPointerOverButton = 104;

    // baseFolder ends with a backslash; templateName is the screen's template at the display's
    // width; paladin is the side flag. The catalog file is read from the current language's
    // "Catalogs\" folder; a missing one leaves every text empty.
    CIntBD(const char *baseFolder, const char *templateName, const char *catalogName, bool paladin,
           const char *fontName, int32_t fontSize, bool transitions);
    CIntBD(const CIntBD &) = delete;
    CIntBD &operator=(const CIntBD &) = delete;
    // The capture, the "photo" voice (and its buffer once no voice uses it), the states, the
    // history and the cards, then the catalog and the interface.
    ~CIntBD() override;

    // --- screen slots ---
    // Finds the six buttons, sets their rollover, calls InitWidgets, creates the "photo" voice
    // (once), shows the pointer and shows page 1 of the current card (the summary at first).
    void OnCreate() override;
    // The cross-fade while it runs; the captured screen while closing or close-requested; else the
    // interface.
    bool Draw() override;
    // Pointer shapes (type 0), the six buttons (type 1), links (type 12: page -1 is page 1, the
    // "photo" voice plays, the page opens at the next Run); then OnWidgetNotify's answer.
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    // A link clicked during the last step opens its page, then the interface's step.
    int Run() override;
    // Every frame while the database runs: ends the closing and raises the close request.
    int OnStep() override = 0;

    // --- what a database provides ---
    // Writes the database's section of the open save; true when every line was written.
    virtual bool Save() const = 0;
    // Reads the section back from the open save; a missing section or an unknown card is fatal
    // (ThrowError), as is a card record without its "Active" key.
    virtual bool Restore() = 0;
    // The database's own widgets, from OnCreate.
    virtual void InitWidgets() = 0;
    // Lays out the page (-1: the card's last page), sets the buttons, and records it in the
    // history when `record` is set.
    virtual void ShowFiche(int32_t card, int32_t page, bool record) = 0;
    // The up button: by default the summary card unless it is the current card.
    virtual void HierarchyUp();
    // The card after (before) the card (-1: the current card) for the page buttons; by default
    // the next (previous) active card of the list.
    virtual CBDFiche *NextFiche(int32_t card);
    virtual CBDFiche *PrevFiche(int32_t card);
    // Every notification after the base's own handling; true by default.
    virtual bool OnWidgetNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b);
    // After the close button: the database's closing (music, fade).
    virtual void StartClosing() = 0;
    virtual bool IsFicheActive(int32_t card) const;

    // --- navigation ---
    void NextPage();
    void PrevPage();
    // The first active card after (before) the card with that id in the card list, or null.
    CBDFiche *NextActiveFiche(int32_t card) const;
    CBDFiche *PrevActiveFiche(int32_t card) const;
    // At most 20 entries; the same page as the current entry adds nothing; a new page after going
    // back deletes the later entries. Sets the back and forward buttons.
    void PushHistory(int32_t card, int32_t page);
    // To the nearest earlier (later) entry whose card is active; false when there is none.
    bool HistoryBack();
    bool HistoryForward();
    // The close button: busy pointer, closing, StartClosing; nothing while already closing.
    void RequestQuit();
    // The close request, cleared.
    bool TakeQuitRequest();
    // Opens the database again (fade from the screen when transitions are on) on the current page;
    // Hide disables it (hidden, suspended, input blocked).
    void Show();
    void Hide();
    bool IsShown() const { return shown != 0; }
    // Copies the back buffer into the capture; starts the 500 ms cross-fade (input blocked, pointer
    // hidden until it ends).
    void CaptureScreen();
    void StartTransition();

    // --- cards and states ---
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
    // waits as a record. False when the block or its pending record already has that state.
    bool SetTextBlockActive(int32_t block, bool active, std::unique_ptr<CBJInfo> record);
    void SetPageSeen(int32_t card, int32_t page, bool seen);
    // The pending state of a block or a page, or null.
    const CBlocTexteInfos *FindTextBlock(int32_t block) const;
    const CPageInfos *FindPage(int32_t card, int32_t page) const;
    // The block of a loaded card, or the page of a loaded card, or null.
    CBDBlocTexte *FindBlocTexte(int32_t block) const;
    CBDPageBase *FindFichePage(int32_t card, int32_t page) const;

    // The cards (CBDFiche), in index-file order.
    const CObjList &Fiches() const { return fiches; }
    const CCatalog &GetCatalog() const { return catalog; }
    const std::vector<CPageInfos> &PageInfos() const { return pageInfos; }
    const std::vector<CBlocTexteInfos> &TextBlockInfos() const { return blockInfos; }
    bool IsPaladin() const { return paladin != 0; }
    int32_t GetSummaryFiche() const { return summaryFiche; }
    const CStr &GetBaseFolder() const { return baseFolder; }
    int32_t GetCurrentFiche() const { return currentFiche; }
    int32_t GetCurrentPage() const { return currentPage; }
    // HistNode entries, oldest first, and the current one (null before the first page).
    const CObjList &History() const { return history; }
    const HistNode *GetCurrentHistory() const { return currentHistory; }
    bool IsClosing() const { return closing != 0; }
    bool IsTransitionDone() const { return transitionDone != 0; }
    bool TransitionsOn() const { return transitionsOn != 0; }
    CSndVoice *GetPhotoVoice() const { return photoVoice; }
    CWidgetObjet *GetButton(int32_t widgetId) const;

protected:
    // The index file of the database's side: "indexch.txt" (paladin) or "indexce.txt" in the base
    // folder, as blank-separated tokens with "//" comments. Fatal when it cannot be read.
    std::vector<CStr> ReadIndexTokens() const;
    // The token at `at` as a number (at moves past it); a fatal error naming the index otherwise.
    int32_t IndexNumber(const std::vector<CStr> &tokens, size_t &at) const;
    // The token at `at` as a flag, by the toolkit's boolean rule: its leading word is "1", "True"
    // or "Vrai" (at moves past it); a fatal error naming the index at the end of the tokens.
    bool IndexFlag(const std::vector<CStr> &tokens, size_t &at) const;
    // The base folder + the side's index file name.
    CStr IndexFileName() const;
    // The summary card (already added) must have a card file: every opening shows it and every save
    // names it, so without one the database would only fail later, blaming a save. Fatal, naming the
    // index and the card.
    void RequireSummaryFile() const;
    // The save being restored, for the restore messages: its path and slot
    // ("Saves\USER00\G05C.SAV, emplacement 5"; "..., sauvegarde automatique" for the autosave).
    static CStr RestoredSaveName();
    // A save names a card the index lacks: fatal, naming the card, the save and the index, which may
    // have been cut short (a cut at a line end still reads as a well-formed shorter index), as the
    // save may have been damaged.
    [[noreturn]] void ThrowSavedCardNotInIndex(const char *restorer, int32_t card) const;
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
    // The widget's enabled state, changed only when it differs (null: nothing).
    static void SetButtonEnabled(CWidgetObjet *button, bool enabled);
    // Deletes every child of the root made by a page layout, after ending the hover.
    void ClearPageWidgets();
    // Shows or hides the "Mouse" task's pointer, when there is one.
    static void SetPointerVisible(bool visible);
    // Ends a running transition at once: the fade deleted, the input block and the pointer given
    // back. Used when the database is left while a fade still runs.
    void AbortTransition();

    CStr fontName;
    int32_t fontSize = 0;
    CObjList fiches;  // CBDFiche, index-file order
    CObjList history; // HistNode, oldest first
    HistNode *currentHistory = nullptr;
    CWidgetObjet *forwardButton = nullptr;
    CWidgetObjet *backButton = nullptr;
    CWidgetObjet *nextPageButton = nullptr;
    CWidgetObjet *prevPageButton = nullptr;
    CWidgetObjet *closeButton = nullptr;
    CWidgetObjet *upButton = nullptr;
    int32_t currentFiche = -1;
    int32_t currentPage = -1;
    CCatalog catalog;
    int32_t summaryFiche = -1;
    uint8_t paladin = 0;
    CStr baseFolder;
    uint8_t closing = 0;
    uint8_t closeRequest = 0;
    std::vector<CPageInfos> pageInfos;
    std::vector<CBlocTexteInfos> blockInfos;
    uint8_t transitionDone = 1;
    std::unique_ptr<CScreenFade> fade;
    std::unique_ptr<CMipSurface> capture;
    uint8_t transitionsOn = 1;
    uint8_t drawBeforeFade = 0;
    CSndVoice *photoVoice = nullptr; // a voice of the interface's sound bank
    uint8_t shown = 0;
    // The link clicked, opened by the next Run (-1: none).
    int32_t linkCard = -1;
    int32_t linkPage = 1;
    // The input block and the hidden pointer of the running transition are held.
    uint8_t transitionHolds = 0;
};
