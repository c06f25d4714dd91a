#pragma once
// The encyclopaedia: articles grouped into themes, unlocked one by one by the story; its save
// section is "BDoc". Main thread only.
#include "docdb/bd_fiche.h"
#include "docdb/int_bd.h"

class CIntBaseDoc : public CIntBD {
public:
    // Reads the side's index file (SOMMAIRE n, INDEX n, THEME t, FICHE id active flag2; other
    // tokens ignored); allActive makes every FICHE card active. A damaged index file is fatal.
    CIntBaseDoc(const char *baseFolder, bool paladin, const char *fontName, int32_t fontSize,
                bool transitions, bool allActive);

    bool Save() const override;
    bool Restore() override;

    int32_t GetIndexFiche() const { return indexFiche; }
    // The themes (CBDTheme: theme id and main card id), in index-file order.
    const CObjList &Themes() const { return themes; }

private:
    int32_t indexFiche = -1;
    CObjList themes;
};
