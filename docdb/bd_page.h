#pragma once
// The pages of a database card: the text blocks and pictures its card file gives each page, turned
// into widgets of the database's interface when the page is shown. The encyclopaedia lays every
// page out the same way (CBDPage); the journal (CBDPageBaseJeu) shows a quest card as one scrolling
// list of entries with bullet buttons and its summary card like the encyclopaedia. Block texts come
// from the database's catalog and carry link markup: "@card,page[words]" makes the words a link
// to that page of that card. Main thread only.
#include "framework/named_object.h"
#include "framework/str.h"
#include "geometry/colour.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBJInfo;
class CCatalog;
class CWidgetInterface;
class CWidgetObjet;
class CWidgetStatiqueMultiHyper;

// The bullet buttons of the journal's entries have the entry's block id plus this.
constexpr int32_t kBulletIdOffset = 500000;

// The values of one text block as the card file gives them (colours before clamping, the font
// size as a percent of the card's).
struct CBDBlocTexteDesc {
    uint8_t flag1 = 0; // set: the hypertext keeps its background; clear: the second colour is applied
    int32_t percent = 100;
    uint8_t flag2 = 0, flag3 = 0, flag4 = 0, flag5 = 0; // font style flags
    uint8_t flag6 = 0;                                  // read, never used
    uint8_t flag7 = 0;                                  // the encyclopaedia's text shadow
    int32_t red = 0, green = 0, blue = 0;
    int32_t red2 = 0, green2 = 0, blue2 = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t alignment = 10;
    uint8_t active = 0;
    CStr background; // "Null" for none
};

class CBDBlocTexte : public CNamedObject {
public:
    // Named "Texte", id = block id. Colour channels outside 0..255 become 255; the font size is
    // the page's times the percent / 100, truncated toward zero.
    CBDBlocTexte(int32_t blockId, const CBDBlocTexteDesc &desc, const CStr &pageFontName,
                 int32_t pageFontSize, std::unique_ptr<CBJInfo> scene);
    ~CBDBlocTexte() override;

    // An object "CBDBlocTexte" with "Active" and the scene record's object when there is one.
    bool Save() const;

    CStr fontName;
    int32_t fontSize = 0;
    uint8_t flag[8] = {}; // flags 1 to 7 at [1] to [7]
    ColourARGB colour;
    ColourARGB colour2;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t alignment = 10;
    uint8_t active = 0;
    uint8_t marked = 0; // nothing sets it; chooses the journal bullet's picture
    CStr background;
    std::unique_ptr<CBJInfo> record; // the scene of a journal entry, or null
};

class CBDImage : public CNamedObject {
public:
    // Named after the picture, id = element id.
    CBDImage(int32_t elementId, const char *picture, int32_t left, int32_t top, bool icon, int32_t width,
             int32_t height);
    int32_t left, top;
    uint8_t icon;
    int32_t width, height;
};

// One link found in a block text.
struct CBDLien {
    uint8_t seen = 0;   // the target page has been shown
    uint8_t active = 0; // the target card exists and is active
    int32_t card = -1;
    int32_t page = 1;
    CWStr text;             // the link's words, blanks kept
    int32_t occurrence = 0; // which match of the joined words, counted from the previous link's
};

struct CBDLinkCounts {
    int32_t links = 0;
    int32_t active = 0;
};

// The link markup of a block text. Each "@params[words]" becomes the words joined by '#' (the
// text widgets show '#' as a blank and never break a line there) and one link: params "card" or
// "card,page" (card -1 when empty, page 1 when absent or negative). An '@' that no '[' ... ']'
// follows stays plain text, as does the rest of the text after it. A link's occurrence counts the
// matches of its joined words in the output from the end of the previous link's words, where the
// hypertext widget resumes its search. With a card list (CBDFiche nodes), a link to an existing
// card takes that card's activity and the target page's seen flag.
CBDLinkCounts ParseLinkMarkup(const CWStr &text, const CObjList *cards, CWStr &output,
                              std::vector<CBDLien> &links);

class CBDPageBase : public CNamedObject {
public:
    // Named "Page", id = page number. The catalog is the database's (may be null: no texts).
    CBDPageBase(const CStr &resolutionFolder, const CCatalog *catalog, int32_t page, bool flag2,
                const CStr &fontName, int32_t fontSize);
    ~CBDPageBase() override;

    CBDBlocTexte *AddTextBlock(int32_t blockId, const CBDBlocTexteDesc &desc, std::unique_ptr<CBJInfo> scene);
    CBDImage *AddImage(int32_t elementId, const char *picture, int32_t left, int32_t top, bool icon,
                       int32_t width, int32_t height);
    bool HasActiveBlock() const;
    CBDBlocTexte *FindTextBlock(int32_t blockId) const;
    // The block's marked flag. A missing block: warning box, then the same text as a fatal error.
    bool GetBlocTexteFlag(int32_t blockId) const;

    // Widgets for the page in the interface, added to the root; every widget made is flagged as
    // made at run time (CWidgetObjet::runTime), for the database to delete before the next page.
    virtual void Layout(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool layoutFlag,
                        bool bulletsDisabled) = 0;
    virtual bool Save() const = 0;

    // The block's text parsed for links and given to the widget; the counts.
    CBDLinkCounts ParseLinks(const CWStr &text, const CObjList *cards,
                             CWidgetStatiqueMultiHyper *widget) const;
    // The catalog text of the block (empty when there is none).
    CWStr BlockText(int32_t blockId) const;

    uint8_t flag2 = 0;
    CObjList blocks;   // CBDBlocTexte, card-file order
    CObjList pictures; // CBDImage, card-file order
    uint8_t seen = 0;
    const CCatalog *catalog = nullptr;
    CStr fontName;
    int32_t fontSize = 0;
    CStr resolutionFolder;

protected:
    // The hypertext widget of a block, as both layouts make it; journal: the summary's variant.
    CWidgetStatiqueMultiHyper *CreateBlockWidget(CWidgetInterface &ui, const CBDBlocTexte &block,
                                                 bool journal) const;
    // The free-standing layout of the active blocks; with hideRule, a block that has links and no
    // active one is hidden.
    void LayoutBlocks(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool hideRule,
                      bool journal);
    // The pictures as static widgets, from the folder (null: the toolkit's own).
    void LayoutPictures(CWidgetInterface &ui, CWidgetObjet *root, const char *folder);
};

// The encyclopaedia's page.
class CBDPage : public CBDPageBase {
public:
    using CBDPageBase::CBDPageBase;
    void Layout(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool layoutFlag,
                bool bulletsDisabled) override;
    // An object "CBDPage" with "Vue".
    bool Save() const override;
};

// The journal's page: a quest card's entries as one list in the entries widget, the first block
// as the title.
class CBDPageBaseJeu : public CBDPageBase {
public:
    CBDPageBaseJeu(const CStr &resolutionFolder, const CCatalog *catalog, int32_t page, bool flag2,
                   const CStr &fontName, int32_t fontSize, CWidgetStatiqueMultiHyper *entries,
                   CWidgetObjet *title);
    void Layout(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool layoutFlag,
                bool bulletsDisabled) override;
    // An object "CBDPageBaseJeu" with "Vue" and every block's record.
    bool Save() const override;

    CWidgetStatiqueMultiHyper *entries = nullptr;
    CWidgetObjet *title = nullptr;

private:
    void LayoutEntries(CWidgetInterface &ui, bool bulletsDisabled);
};
