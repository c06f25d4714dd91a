#pragma once
// CWidgetStatiqueMulti, the "STATIQUEMULTI" element: a word-wrapped caption over an optional
// background picture, with an optional scroll bar (a SLIDER declared earlier in the template and
// adopted by name) that scrolls the text by whole lines; with a scroll bar the text is cut to the
// lines that fit. Template line: STATIQUEMULTI name id x y width height, then TEXTE (caption
// values 1-16 and 18; always multi-line), BITMAPS name, PARAMS (flag, auto-hide), ASCENSEUR
// slider name and the shared keywords.
//
// CWidgetStatiqueMultiHyper, the "STATIQUEMULTIHYPER" element (same template keywords): links
// given by the program become borderless buttons ("Bouton Link", id 900000 + link id) laid over
// their words, and other widgets (puces) can be anchored so that they scroll with the text. A
// click on a link reaches the owner as notification 12 with the link's two data values. Main
// thread only.
#include "framework/str.h"
#include "ui/widget.h"

#include <memory>
#include <vector>

class CWidgetBouton;
class CWidgetSlider;

class CWidgetStatiqueMulti : public CWidgetObjet {
public:
    explicit CWidgetStatiqueMulti(CSndBank *soundBank = nullptr) : CWidgetObjet(soundBank) {}
    ~CWidgetStatiqueMulti() override = default;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    bool ParseParams(const CStr *args, int32_t count) override;
    void Create() override;
    void Update() override;
    void Layout() override;
    void RebuildCaption() override;
    // The caption scrolled to the scroll bar's first visible line.
    virtual void ScrollToSlider();

    // Run-time set-up: the caption when asked (its text when the id is 0), the picture name and
    // the params flag, then Create.
    void Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption, const char *bitmap,
                   bool params);
    void SetScrollPos(int32_t value);
    int32_t GetLineCount();
    GdiSize GetLineSize();
    int32_t GetVisibleLines() const { return visibleLines; }
    CWidgetSlider *GetScrollBar() const { return scrollBar; }
    bool IsRangeSet() const { return rangeSet; }

    CStr bitmapName;
    CSprite *bitmapSprite = nullptr;
    bool params = false;
    bool hasScrollBar = false;
    CWidgetSlider *scrollBar = nullptr;
    bool rangeSet = false;
    int32_t visibleLines = 0;
    bool autoHide = true;

protected:
    // With a scroll bar, the text box and its clip end after the last whole visible line.
    void CutToWholeLines();
    int32_t lineHeight = 0;
};

// A link as the program describes it; inactive descriptions take no button but keep their number.
struct CHyperLinkDesc {
    bool active = true;
    bool marked = false;
    int32_t dataA = 0;
    int32_t dataB = 0;
    CWStr text;
    int32_t occurrence = 0;
};

class CWidgetStatiqueMultiHyper : public CWidgetStatiqueMulti {
public:
    static constexpr int32_t kLinkIdBase = 900000;

    struct CHyperLink {
        int32_t id = 0;
        CWidgetBouton *button = nullptr;
        CWStr text;
        int32_t occurrence = 0;
        int32_t pendingOffset = 0;
        int32_t dataA = 0, dataB = 0;
        bool marked = false;
    };
    struct CHyperPuce {
        CWidgetObjet *widget = nullptr;
        int32_t pendingOffset = 0;
    };

    explicit CWidgetStatiqueMultiHyper(CSndBank *soundBank = nullptr) : CWidgetStatiqueMulti(soundBank) {}
    ~CWidgetStatiqueMultiHyper() override;

    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    void RebuildCaption() override;
    void ScrollToSlider() override;

    // The links replace the current ones (null: none); no button is built until the caption is.
    void SetLinks(const std::vector<CHyperLinkDesc> *links);
    void SetTextAndLinks(const CWStr &text, const std::vector<CHyperLinkDesc> *links);
    // Channels outside 0..255 read as 255.
    void SetColors(bool keepBackground, int32_t backR, int32_t backG, int32_t backB, int32_t normalR, int32_t normalG,
                   int32_t normalB, int32_t pressedR, int32_t pressedG, int32_t pressedB, int32_t markedR,
                   int32_t markedG, int32_t markedB, bool style);
    // Run-time set-up: as the multi-line control's (always multi-line), then the colours.
    void Configure(bool applyCaption, const CWStr &text, const CCaptionValues &caption, const char *bitmap,
                   bool params, bool keepBackground, int32_t backR, int32_t backG, int32_t backB, int32_t normalR,
                   int32_t normalG, int32_t normalB, int32_t pressedR, int32_t pressedG, int32_t pressedB,
                   int32_t markedR, int32_t markedG, int32_t markedB, bool style);
    void AddPuce(CWidgetObjet *widget);
    void ClearPuces();
    void SetPuceSound(const char *name, int32_t volume);
    // False when no link has that id.
    bool GetLinkData(int32_t linkId, int32_t &a, int32_t &b) const;
    const std::vector<CHyperLink> &GetLinks() const { return links; }
    const std::vector<CHyperPuce> &GetPuces() const { return puces; }

    void ClearLinkButtons();
    void BuildLinkButtons();

    std::vector<CHyperLink> links;
    ColourARGB normalColour;
    ColourARGB pressedColour;
    ColourARGB markedColour;
    std::vector<CHyperPuce> puces;
    bool hasPuceSound = false;
    CStr puceSound;
    bool linkStyle = true;
    bool linksEnabled = true;

private:
    // Lays the link's button over its words found from the search start; answers the end of the
    // match (0 when the words are not found, and then no button is made).
    int32_t MakeLinkButton(CHyperLink &link, int32_t searchStart);
    void ApplyPuceSound(int32_t volume);
    void ApplyBackground();
    bool backgroundSet = false;
    ColourARGB background;
};
