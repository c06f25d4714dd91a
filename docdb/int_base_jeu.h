#pragma once
// The game journal: a summary card and one card per quest (card q on the paladin side, q + 10 on
// the celte side); the entry n of a quest is text block card * 100 + n. Its save section is
// "BJeu". The game task shows and hides it, polls its close request and its scene request.
// Main thread only.
#include "docdb/bd_fiche.h"
#include "docdb/int_bd.h"

class CIntBaseJeu : public CIntBD {
public:
    // Reads the side's index file (SOMMAIRE n, FICHE id active flag2; other tokens ignored);
    // allActive activates every block 0-11999 and every card. A damaged index file is fatal.
    CIntBaseJeu(const char *baseFolder, bool paladin, const char *fontName, int32_t fontSize,
                bool transitions, bool allActive);

    bool Save() const override;
    bool Restore() override;
    void InitWidgets() override;
    void ShowFiche(int32_t card, int32_t page, bool record) override;
    void StartClosing() override;
    int OnStep() override;
    // A journal card is active when one of its entries (block card * 100 .. card * 100 + 99) is.
    bool IsFicheActive(int32_t card) const override;

    // The quest cards' bullets are disabled except the quest's own.
    void SetQuest(int32_t quest);
    int32_t GetQuest() const { return currentQuest; }
    // Quest card q (0-4) of the side, or null.
    CBDFiche *FindQuestFiche(int32_t q);

    // The scene the player asked to replay (owned by its text-block state), or null.
    const CBJInfo *GetSceneToReplay() const;
    // Forgets the request; the record is not deleted.
    void ClearSceneToReplay();
    // Raises the scene request for the entry's record; false when the block has no record. Nothing
    // in the journal's own screens calls it yet.
    bool RequestSceneReplay(int32_t block);

    // The picture rectangle in which a replayed scene is drawn (inclusive bounds, screen pixels).
    struct Rect {
        int32_t left, top, right, bottom;
    };
    Rect GetPictureRect() const { return pictureRect; }
    void SetPictureRect(const Rect &rect) { pictureRect = rect; }

private:
    uint8_t sceneRequest = 0;
    const CBJInfo *sceneRecord = nullptr;
    int32_t currentQuest = -1;
    Rect pictureRect = {352, 96, 607, 287};
};
