#pragma once
// The game journal: a summary card and one card per quest (card q on the paladin side, q + 10 on
// the celte side); the entry n of a quest is text block card * 100 + n. Every card is read when the
// journal is built. The game runs it as a hidden modeless task under its own picture, shows it
// over the paused game and hides it again; every frame it polls the close request and the scene
// request. A click on an entry's bullet asks for that entry's scene. Its save section is "BJeu".
// Main thread only.
#include "docdb/bd_fiche.h"
#include "docdb/int_bd.h"

class CWidgetStatiqueMultiHyper;

class CIntBaseJeu : public CIntBD {
public:
    static constexpr int32_t kEntriesId = 100103;
    static constexpr int32_t kTitleId = 100111;
    // The frame in which a replayed scene is drawn.
    static constexpr int32_t kPictureId = 100112;

    // Template "c8bje" at a display 800 wide, else "c6bje"; catalog "bjeu.cat". Reads the side's
    // index file (SOMMAIRE n, FICHE id active flag2; other tokens ignored) and every card it
    // names; allActive activates every block 0-11999. A damaged index file, one without its
    // SOMMAIRE line, or one whose summary card has no card file, is fatal.
    CIntBaseJeu(const char *baseFolder, bool paladin, const char *fontName, int32_t fontSize,
                bool transitions, bool allActive);

    bool Save() const override;
    // A block that already has the restored state keeps its own scene record; the restored one is
    // deleted.
    bool Restore() override;
    // The ornaments' rollover, the entries list's link colours and font size, the title, the
    // picture frame; the cards get the two widgets; the screen is captured for the first opening.
    void InitWidgets() override;
    // Lays the page out again even when it is the current one, the list scrolled to its top.
    void ShowFiche(int32_t card, int32_t page, bool record) override;
    // A bullet's click asks for its entry's scene; every notification answers true.
    bool OnWidgetNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;
    // With transitions, the journal fades back to the game screen captured when it was shown.
    void StartClosing() override;
    // Ends the closing once the fade is done (at once without transitions); always 1.
    int OnStep() override;

    // The quest cards' bullets are disabled except the quest's own.
    void SetQuest(int32_t quest);
    int32_t GetQuest() const { return currentQuest; }
    // Quest card q (0-4) of the side, or null.
    CBDFiche *FindQuestFiche(int32_t q);

    // The scene the player asked to replay (owned by its text block or its pending state), or null.
    const CBJInfo *GetSceneToReplay() const;
    // Forgets the request (the record is not deleted), gives the pointer back and lets the hover
    // follow it again.
    void ClearSceneToReplay();
    // Raises the scene request for the entry's record, with the busy pointer; false when the block
    // has no record.
    bool RequestSceneReplay(int32_t block);

    // The rectangle in which a replayed scene is drawn (inclusive bounds, screen pixels): the
    // picture frame of the template once the screen exists.
    struct Rect {
        int32_t left, top, right, bottom;
    };
    Rect GetPictureRect() const { return pictureRect; }
    void SetPictureRect(const Rect &rect) { pictureRect = rect; }

    CWidgetStatiqueMultiHyper *GetEntriesWidget() const { return entries; }
    CWidgetObjet *GetTitleWidget() const { return title; }

private:
    // The summary's card file is required before it is read.
    void AddJournalFiche(int32_t id, bool active, bool flag2, bool summary);

    CWidgetStatiqueMultiHyper *entries = nullptr;
    CWidgetObjet *title = nullptr;
    CWidgetObjet *picture = nullptr;
    uint8_t sceneRequest = 0;
    const CBJInfo *sceneRecord = nullptr;
    int32_t currentQuest = -1;
    Rect pictureRect = {352, 96, 607, 287};
};
