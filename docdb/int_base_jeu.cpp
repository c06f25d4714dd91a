#include "docdb/int_base_jeu.h"

#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "framework/errors.h"
#include "framework/save_archive.h"

#include <cstring>

namespace {

bool Is(const CStr &text, const char *wanted) {
    return text.Text() && strcmp(text.Text(), wanted) == 0;
}

constexpr int32_t kEntriesPerCard = 100;

} // namespace

CIntBaseJeu::CIntBaseJeu(const char *folder, bool paladinSide, const char *font, int32_t size,
                         bool transitions, bool allActive)
    : CIntBD(folder, DisplayWidth == 800 ? "c8bje" : "c6bje", "bjeu.cat", paladinSide, font, size, transitions) {
    if (allActive)
        for (int32_t block = 0; block < 12000; ++block)
            ActivateTextBlock(block, -1, true, nullptr);
    const std::vector<CStr> tokens = ReadIndexTokens();
    const CStr resolution = GetResolPath();
    auto add = [&](int32_t id, bool active, bool flag2) {
        AddFiche(new CBDFicheBaseJeu(resolution, &catalog, id, active, flag2, fontName, fontSize, nullptr,
                                     nullptr));
    };
    for (size_t at = 0; at < tokens.size();) {
        const CStr &keyword = tokens[at++];
        if (Is(keyword, "SOMMAIRE")) {
            summaryFiche = IndexNumber(tokens, at);
            add(summaryFiche, true, false);
        } else if (Is(keyword, "FICHE")) {
            const int32_t id = IndexNumber(tokens, at);
            const bool active = IndexNumber(tokens, at) != 0 || allActive;
            const bool flag2 = IndexNumber(tokens, at) != 0;
            add(id, active, flag2);
        }
    }
}

// The journal's screen is still to come: a card shown as the encyclopaedia shows its cards, a
// closing that ends at once.
void CIntBaseJeu::InitWidgets() {}

void CIntBaseJeu::ShowFiche(int32_t card, int32_t page, bool record) {
    CBDFiche *fiche = LoadFiche(card);
    ClearPageWidgets();
    if (page == -1)
        page = fiche->GetLastPage();
    fiche->ShowPage(page, *this, root.get(), &fiches, card != summaryFiche);
    currentFiche = card;
    currentPage = page;
    if (record)
        PushHistory(card, page);
}

void CIntBaseJeu::StartClosing() {}

int CIntBaseJeu::OnStep() {
    if (closing) {
        closing = 0;
        closeRequest = 1;
        SetBusy(false);
    }
    return 1;
}

bool CIntBaseJeu::IsFicheActive(int32_t card) const {
    const CBDFiche *fiche = FindFiche(card);
    if (!fiche)
        return false;
    if (fiche->IsLoaded())
        return fiche->IsActive();
    // Until its file is read, a card is as active as the entries waiting for it.
    for (const CBlocTexteInfos &info : blockInfos)
        if (info.active && info.id >= 0 && info.id / kEntriesPerCard == card)
            return true;
    return false;
}

void CIntBaseJeu::SetQuest(int32_t quest) {
    for (int32_t q = 0; q < 5; ++q)
        if (CBDFiche *fiche = FindQuestFiche(q))
            fiche->bulletsDisabled = q != quest ? 1 : 0;
    currentQuest = quest;
}

CBDFiche *CIntBaseJeu::FindQuestFiche(int32_t q) {
    return FindFiche(paladin ? q : q + 10);
}

const CBJInfo *CIntBaseJeu::GetSceneToReplay() const {
    return sceneRequest ? sceneRecord : nullptr;
}

void CIntBaseJeu::ClearSceneToReplay() {
    sceneRequest = 0;
    sceneRecord = nullptr;
}

bool CIntBaseJeu::RequestSceneReplay(int32_t block) {
    if (const CBDBlocTexte *loaded = FindBlocTexte(block)) {
        if (!loaded->record)
            return false;
        sceneRecord = loaded->record.get();
        sceneRequest = 1;
        return true;
    }
    const CBlocTexteInfos *info = FindTextBlock(block);
    if (!info || !info->record)
        return false;
    sceneRecord = info->record.get();
    sceneRequest = 1;
    return true;
}

bool CIntBaseJeu::Save() const {
    if (!SaveWriteSection("BJeu"))
        return false;
    for (CNamedObject *node = fiches.GetHead(); node; node = node->next) {
        const auto *fiche = static_cast<const CBDFiche *>(node);
        // A card whose file is not read has no pages yet; its activity comes from its entries.
        if (fiche->IsLoaded() ? !fiche->Save()
                              : !SaveBeginObject() || !SaveWriteString("Class ", "CBDFicheBaseJeu") ||
                                    !SaveWriteInt("ID    ", fiche->id) ||
                                    !SaveWriteBool("Active", IsFicheActive(fiche->id)) || !SaveEndObject())
            return false;
    }
    return SavePageInfos() && SaveTextBlockInfos();
}

bool CIntBaseJeu::Restore() {
    if (!SaveSeekSection("BJeu", false))
        ThrowError("CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' introuvable)");
    // A scene request points into the states about to be replaced.
    ClearSceneToReplay();
    CStr className;
    uint32_t id = 0;
    while (SaveNextChild(true, className, id) == SaveChild::Object) {
        const int32_t objectId = static_cast<int32_t>(id);
        if (Is(className, "CBDFicheBaseJeu")) {
            CBDFiche *fiche = FindFiche(objectId);
            if (!fiche)
                ThrowError("CIntBaseJeu::Restore(): archive corrompue\n(fiche %d inexistante)", objectId);
            bool active = false;
            ReadFlag("Active", active);
            fiche->active = active ? 1 : 0;
            // Pages, each with its seen flag and its entries.
            CStr pageClass;
            uint32_t page = 0;
            SaveChild next;
            while ((next = SaveNextChild(true, pageClass, page)) == SaveChild::Object) {
                bool seen = false;
                ReadFlag("Vue", seen);
                SetPageSeen(objectId, static_cast<int32_t>(page), seen);
                CStr blockClass;
                uint32_t block = 0;
                SaveChild inner;
                while ((inner = SaveNextChild(true, blockClass, block)) == SaveChild::Object)
                    if (!RestoreTextBlock(static_cast<int32_t>(block)))
                        return true;
                if (inner == SaveChild::Broken)
                    return true;
            }
            if (next == SaveChild::Broken)
                return true;
            continue;
        }
        if (Is(className, "CBlocTexteInfos")) {
            if (!RestoreTextBlock(objectId))
                break;
            continue;
        }
        if (Is(className, "CPageInfos"))
            RestorePageInfos();
        if (!SkipToEnd())
            break;
    }
    return true;
}
