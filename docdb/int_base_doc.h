#pragma once
// The encyclopaedia: articles grouped into themes, reached from a summary card and an index card
// and unlocked one by one by the story. The game opens it modally (RunModal) from the in-game
// menu; while open it plays its own music and updates the stream channels itself, and it closes
// with the music's fade-out and a fade to black. Its save section is "BDoc". Main thread only.
#include "docdb/bd_fiche.h"
#include "docdb/int_bd.h"

class CMusicTask;

class CIntBaseDoc : public CIntBD {
public:
    static constexpr int32_t kIndexButtonId = 100104;
    static constexpr int32_t kUnlockId = 100111;
    // The history length at which a click on widget 100111 over the summary unlocks every card.
    static constexpr int32_t kUnlockHistoryCount = 5;

    // Template "c8bdc" at a display 800 wide, else "c6bdc"; catalog "bdoc.cat". Reads the side's
    // index file (SOMMAIRE n, INDEX n, THEME t, FICHE id active flag2; other tokens ignored; a
    // FICHE before any THEME belongs to theme 0); allActive makes every FICHE card active. A
    // damaged index file, one without its SOMMAIRE or INDEX line, or one whose summary card has no
    // card file, is fatal.
    CIntBaseDoc(const char *baseFolder, bool paladin, const char *fontName, int32_t fontSize,
                bool transitions, bool allActive);
    ~CIntBaseDoc() override;

    bool Save() const override;
    bool Restore() override;
    // The index button (shown in English, French and Russian only), the music, the opening fade.
    void InitWidgets() override;
    // Nothing when the page is already shown; otherwise the page laid out and the buttons set.
    void ShowFiche(int32_t card, int32_t page, bool record) override;
    void HierarchyUp() override;
    // From a theme's main card, the main card of the next (previous) active theme; otherwise the
    // next (previous) active card.
    CBDFiche *NextFiche(int32_t card) override;
    CBDFiche *PrevFiche(int32_t card) override;
    bool OnWidgetNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    // The music fades out; with transitions the screen fades to black.
    void StartClosing() override;
    // Updates the stream channels; ends the closing once the music has finished and the fade, if
    // any, is done, which ends the modal run.
    int OnStep() override;

    // Page 1 of the theme's main card, recorded; an unknown theme is fatal.
    void ShowTheme(int32_t theme);
    // The theme of the card (-1: the current card); an unknown card is fatal.
    int32_t GetCurrentTheme(int32_t card);
    // Whether the card (-1: the current card) is the main card of its theme. An unknown card is
    // fatal; so is an unknown theme other than 0 (the cards before any THEME line).
    bool IsThemeMainFiche(int32_t card);
    // The first theme after (before) it whose main card is active, or null.
    CBDTheme *NextActiveTheme(int32_t theme) const;
    CBDTheme *PrevActiveTheme(int32_t theme) const;
    // "BDChreti" on the paladin side, else "BDCeltiq".
    const char *GetMusicName() const;

    int32_t GetIndexFiche() const { return indexFiche; }
    // The themes (CBDTheme: theme id and main card id), in index-file order.
    const CObjList &Themes() const { return themes; }
    CMusicTask *GetMusic() const { return music; }

private:
    CBDTheme *FindTheme(int32_t theme) const { return static_cast<CBDTheme *>(themes.FindById(theme)); }
    void StopMusicTask();

    CObjList themes;
    int32_t indexFiche = -1;
    CWidgetObjet *indexButton = nullptr;
    CMusicTask *music = nullptr;
};
