#include "docdb/int_base_doc.h"

#include "docdb/bd_fiche.h"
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
    : CIntBD(folder, "bdoc.cat", paladinSide, font, size, transitions) {
    const std::vector<CStr> tokens = ReadIndexTokens();
    const CStr resolution = GetResolPath();
    auto add = [&](int32_t id, bool active, bool flag2, int32_t theme, bool main) {
        AddFiche(
            new CBDFicheBaseDoc(resolution, &catalog, id, active, flag2, fontName, fontSize, theme, main));
    };
    int32_t theme = 0; // a card before the first THEME line belongs to theme 0
    bool themePending = false;
    for (size_t at = 0; at < tokens.size();) {
        const CStr &keyword = tokens[at++];
        if (Is(keyword, "SOMMAIRE") || Is(keyword, "INDEX")) {
            const int32_t id = IndexNumber(tokens, at);
            (Is(keyword, "SOMMAIRE") ? summaryFiche : indexFiche) = id;
            add(id, true, false, 0, true);
        } else if (Is(keyword, "THEME")) {
            theme = IndexNumber(tokens, at);
            themePending = true;
        } else if (Is(keyword, "FICHE")) {
            const int32_t id = IndexNumber(tokens, at);
            const bool active = IndexNumber(tokens, at) != 0 || allActive;
            const bool flag2 = IndexNumber(tokens, at) != 0;
            add(id, active, flag2, theme, themePending);
            if (themePending)
                themes.Insert(new CBDTheme(theme, id));
            themePending = false;
        }
    }
}

bool CIntBaseDoc::Save() const {
    if (!SaveWriteSection("BDoc"))
        return false;
    for (CNamedObject *node = fiches.GetHead(); node; node = node->next)
        if (!static_cast<CBDFiche *>(node)->Save())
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
            fiche->RestoreActive();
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
