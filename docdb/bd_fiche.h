#pragma once
// The cards of the databases: an encyclopaedia article (CBDFicheBaseDoc, grouped into themes) or a
// journal sheet (CBDFicheBaseJeu). A card exists from its index-file line; its card file, read the
// first time the card is shown, gives its numbered pages, their text blocks and pictures.
//
// A card file is blank-separated words read through CTokenFile ("//" comments, any line layout).
// Each record starts with a keyword, the element id and a labelled page number; "BLOC_TEXTE"
// (exactly) opens a text block, any other keyword a picture. Every later field is preceded by a
// free label word that is never checked:
//   BLOC_TEXTE id  page  hyper percent flag2 flag3 flag4 flag5 flag6 flag7  red green blue
//              red2 green2 blue2  left top width height  halign valign  active background
//   <keyword>  id  page  picture left top icon width height
// Alignments: "Gauche" / "Droite" / other, and "Haut" / "Bas" / other. Booleans are "1", "True"
// or "Vrai"; numbers are unsigned words. Main thread only.
#include "docdb/bd_page.h"
#include "docdb/int_bd.h"
#include "framework/named_object.h"
#include "framework/str.h"

#include <cstdint>
#include <vector>

class CCatalog;
class CWidgetInterface;
class CWidgetObjet;
class CWidgetStatiqueMultiHyper;

// The alignment code of the text widget for the two alignment words of a card file.
int32_t CardAlignmentCode(const char *horizontal, const char *vertical);

class CBDFiche : public CNamedObject {
public:
    // Named "Fiche", id = card id; not loaded, no pages.
    CBDFiche(const CStr &resolutionFolder, const CCatalog *catalog, int32_t card, bool active, bool flag2,
             const CStr &fontName, int32_t fontSize);
    ~CBDFiche() override;

    // Reads the card file once: its records become pages, blocks and pictures; a pending block
    // state with a block's id gives that block its active flag and scene record, a pending page
    // state its page's seen flag; both are marked used. A file that cannot be read, or a record
    // cut short by the end of the file, is reported in a warning box naming the file; the card
    // keeps what was complete (false then). Sets loaded. Blocks and pictures get their record's
    // position in the file as their key.
    bool Load(std::vector<CPageInfos> &pageStates, std::vector<CBlocTexteInfos> &blockStates);

    // Lays the page out and makes it the current page; nothing when the card has no such page.
    virtual void ShowPage(int32_t page, CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards,
                          bool layoutFlag);
    virtual bool IsActive() const;
    virtual bool Save() const = 0;
    // Reads "Active" at the current save object.
    virtual bool RestoreActive() = 0;
    // The card file: resolution folder + "fic_" + id + ".txt".
    virtual CStr GetFileName() const;
    virtual CBDPageBase *CreatePage(int32_t page) = 0;

    CBDPageBase *FindPage(int32_t page) const;
    void AddPage(CBDPageBase *page);
    int32_t GetLastPage() const { return lastPage; }
    // The next existing page after the current one, up to page 10; -1 when none.
    int32_t NextPageNumber() const;
    // The previous existing page before the current one, down to page 1; -1 when none.
    int32_t PrevPageNumber() const;
    bool IsPageSeen(int32_t page) const;
    // The block with that id on the first page (in page order) that has one.
    CBDBlocTexte *FindTextBlock(int32_t blockId) const;
    CBDBlocTexte *AddTextBlock(int32_t page, int32_t blockId, const CBDBlocTexteDesc &desc,
                               std::unique_ptr<CBJInfo> scene);
    CBDImage *AddImage(int32_t page, int32_t elementId, const char *picture, int32_t left, int32_t top,
                       bool icon, int32_t width, int32_t height);
    bool IsLoaded() const { return loaded != 0; }

    CStr fontName;
    int32_t fontSize = 0;
    CObjList pages; // CBDPageBase, creation order
    int32_t currentPage = 1;
    uint8_t active = 0;
    uint8_t flag2 = 0;
    uint8_t loaded = 0;
    const CCatalog *catalog = nullptr;
    CStr resolutionFolder;
    int32_t lastPage = -1;
    uint8_t bulletsDisabled = 0;

protected:
    // The card's record (class name given), its computed activity, then its pages' records.
    bool SaveAs(const char *classKey, const char *className) const;
};

class CBDFicheBaseDoc : public CBDFiche {
public:
    CBDFicheBaseDoc(const CStr &resolutionFolder, const CCatalog *catalog, int32_t card, bool active,
                    bool flag2, const CStr &fontName, int32_t fontSize, int32_t themeId, bool themeMain);

    // A theme's main card is active when a card of its theme that follows it in the card list is,
    // or when none follows; its own flag is not consulted. Other cards: their flag.
    bool IsActive() const override;
    bool Save() const override;
    // A missing "Active" key is fatal.
    bool RestoreActive() override;
    CBDPageBase *CreatePage(int32_t page) override;

    int32_t themeId = 0;
    uint8_t themeMain = 0;
};

class CBDFicheBaseJeu : public CBDFiche {
public:
    CBDFicheBaseJeu(const CStr &resolutionFolder, const CCatalog *catalog, int32_t card, bool active,
                    bool flag2, const CStr &fontName, int32_t fontSize, CWidgetObjet *title,
                    CWidgetStatiqueMultiHyper *entries);

    // Active when a page has an active text block; the card's own flag is only saved.
    bool IsActive() const override;
    bool Save() const override;
    bool RestoreActive() override { return true; }
    CBDPageBase *CreatePage(int32_t page) override;
    // Stores the journal's widgets in the card and its pages.
    void SetWidgets(CWidgetObjet *title, CWidgetStatiqueMultiHyper *entries);

    CWidgetStatiqueMultiHyper *entriesWidget = nullptr;
    CWidgetObjet *titleWidget = nullptr;
};

// A theme of the encyclopaedia: named "Theme", id = theme id.
class CBDTheme : public CNamedObject {
public:
    CBDTheme(int32_t themeId, int32_t mainCard) : CNamedObject("Theme", themeId, 0), mainFiche(mainCard) {}
    int32_t mainFiche;
};
