#include "docdb/int_base_doc.h"

#include "framework/errors.h"
#include "framework/save_archive.h"

#include <cstring>

namespace {

bool Is(const CStr &text, const char *wanted) {
    return text.Text() && strcmp(text.Text(), wanted) == 0;
}

} // namespace

CIntBaseDoc::CIntBaseDoc(const char *folder, bool paladinSide, const char *font, int32_t size,
                         bool transitions, bool allActive)
    : CIntBD(folder, paladinSide, font, size, transitions) {
    const std::vector<CStr> tokens = ReadIndexTokens();
    int32_t theme = 0; // a card before the first THEME line belongs to theme 0
    bool themePending = false;
    for (size_t at = 0; at < tokens.size();) {
        const CStr &keyword = tokens[at++];
        if (Is(keyword, "SOMMAIRE") || Is(keyword, "INDEX")) {
            const int32_t id = IndexNumber(tokens, at);
            (Is(keyword, "SOMMAIRE") ? summaryFiche : indexFiche) = id;
            AddFiche(CBDFiche{id, 0, 1, 0, 1, 0});
        } else if (Is(keyword, "THEME")) {
            theme = IndexNumber(tokens, at);
            themePending = true;
        } else if (Is(keyword, "FICHE")) {
            const int32_t id = IndexNumber(tokens, at);
            const bool active = IndexNumber(tokens, at) != 0 || allActive;
            const bool flag2 = IndexNumber(tokens, at) != 0;
            AddFiche(CBDFiche{id, theme, static_cast<uint8_t>(active), static_cast<uint8_t>(flag2),
                              static_cast<uint8_t>(themePending), 0});
            if (themePending)
                themes.push_back(Theme{theme, id});
            themePending = false;
        }
    }
}

bool CIntBaseDoc::Save() const {
    if (!SaveWriteSection("BDoc"))
        return false;
    for (const CBDFiche &fiche : fiches)
        if (!SaveBeginObject() || !SaveWriteString("Class", "CBDFicheBaseDoc") ||
            !SaveWriteInt("ID    ", fiche.id) || !SaveWriteBool("Active", IsFicheActive(fiche.id)) ||
            !SaveEndObject())
            return false;
    return SavePageInfos();
}

bool CIntBaseDoc::Restore() {
    if (!SaveSeekSection("BDoc", false))
        ThrowError("CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)");
    CStr className;
    uint32_t id = 0;
    while (SaveNextChild(true, className, id) == SaveChild::Object) {
        const int32_t card = static_cast<int32_t>(id);
        if (Is(className, "CBDFicheBaseDoc")) {
            CBDFiche *fiche = FindFiche(card);
            if (!fiche)
                ThrowError("CIntBaseDoc::Restore(): archive corrompue\n(fiche %d inexistante)", card);
            bool active = false;
            if (!ReadFlag("Active", active))
                ThrowError("CIntBaseDoc::Restore() : \xE9" "chec restauration cl\xE9 'Active'... (fiche %d)\n", card);
            fiche->active = active ? 1 : 0;
            // The card's pages, each with its seen flag.
            CStr pageClass;
            uint32_t page = 0;
            SaveChild next;
            while ((next = SaveNextChild(true, pageClass, page)) == SaveChild::Object) {
                bool seen = false;
                ReadFlag("Vue", seen);
                SetPageSeen(card, static_cast<int32_t>(page), seen);
                if (!SaveSkipBlock())
                    return true;
            }
            if (next == SaveChild::Broken)
                return true;
            continue; // the card's closing brace is consumed
        }
        if (Is(className, "CPageInfos"))
            RestorePageInfos();
        if (!SkipToEnd())
            break;
    }
    return true;
}
