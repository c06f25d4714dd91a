/*
 * Builds the quest journal from its index file, reads its cards at once, and turns clicks on entry
 * bullets into scene requests for the game. Entry states may arrive before or after their card is
 * read; the base class keeps them in waiting lists or in the loaded blocks, and both are searched
 * here. A request is a flag plus a borrowed pointer to the entry's scene record, held until
 * ClearSceneToReplay or a restore drops it. Closing sets a request that the game collects, after
 * the fade if there is one.
 */
#include "docdb/int_base_jeu.h"

#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "ui/statique_multi.h"

#include <cstring>

namespace {

bool Is(const CStr &text, const char *wanted) {
    return text.Text() && strcmp(text.Text(), wanted) == 0;
}

} // namespace

CIntBaseJeu::CIntBaseJeu(const char *folder, bool paladinSide, const char *font, int32_t size,
                         bool transitions, bool allActive)
    : CIntBD(folder, DisplayWidth == 800 ? "c8bje" : "c6bje", "bjeu.cat", paladinSide, font, size, transitions) {
    // No card exists at this point, so the 12000 activations become waiting states, which the
    // cards receive as AddJournalFiche reads them. The quest argument -1 means that the number is
    // already a full block number.
    if (allActive)
        for (int32_t block = 0; block < 12000; ++block)
            ActivateTextBlock(block, -1, true, nullptr);
    const std::vector<CStr> tokens = ReadIndexTokens();
    bool summaryRead = false;
    for (size_t at = 0; at < tokens.size();) {
        const CStr &keyword = tokens[at++];
        if (Is(keyword, "SOMMAIRE")) {
            summaryFiche = IndexNumber(tokens, at);
            summaryRead = true;
            AddJournalFiche(summaryFiche, true, false, true);
        } else if (Is(keyword, "FICHE")) {
            const int32_t id = IndexNumber(tokens, at);
            // Reading the flag first consumes its token even when allActive is true; otherwise
            // flag2 would be read from the wrong token.
            const bool active = IndexFlag(tokens, at) || allActive;
            const bool flag2 = IndexFlag(tokens, at);
            AddJournalFiche(id, active, flag2, false);
        }
    }
    // Without it the journal would first fail when it shows its summary, naming card -1 only.
    if (!summaryRead)
        ThrowError("%s: ligne SOMMAIRE absente", IndexFileName().Text());
}

// When an id comes back, the active and flag2 values of its first line stand, and the later ones
// are ignored.
void CIntBaseJeu::AddJournalFiche(int32_t id, bool active, bool flag2, bool summary) {
    // An index naming a card twice gives it one card: the first.
    if (!FindFiche(id))
        AddFiche(new CBDFicheBaseJeu(GetResolPath(), &catalog, id, active, flag2, fontName, fontSize, nullptr,
                                     nullptr));
    // The check sits between adding and reading: it looks the card up in the list, and it must
    // report a missing file before LoadFiche tries to open it.
    if (summary)
        RequireSummaryFile();
    // Entries are added while the journal is hidden, so every card is read now.
    LoadFiche(id);
}

void CIntBaseJeu::InitWidgets() {
    for (int32_t id : {100100, 100101})
        if (CWidgetObjet *ornament = FindWidget(id))
            ornament->SetRollover(true, kPointerOverButton);
    entries = Expect<CWidgetStatiqueMultiHyper>(kEntriesId);
    // The link colours of the encyclopaedia's texts; the list keeps the page behind it.
    entries->SetColors(true, 0, 0, 0, 191, 0, 34, 131, 52, 131, 255, 80, 80, true);
    entries->SetFontSize(fontSize);
    title = Expect<CWidgetObjet>(kTitleId);
    picture = FindWidget(kPictureId);
    // The widget's rectangle is moved by the interface's offset to get screen pixels: left 300
    // with offsetX 80 gives 380. Without the widget the default stays, 352 to 607 by 96 to 287,
    // which is 256 by 192 pixels with both bounds included.
    if (picture) {
        const CWidgetRect frame = picture->GetRect();
        pictureRect = {frame.left + offsetX, frame.top + offsetY, frame.right + offsetX, frame.bottom + offsetY};
    }
    // The cards were built with null widgets, before the screen existed. They must have them
    // before OnCreate goes on to show the first page.
    for (CNamedObject *node = fiches.GetHead(); node; node = node->next)
        static_cast<CBDFicheBaseJeu *>(node)->SetWidgets(title, entries);
    if (transitionsOn)
        CaptureScreen();
}

void CIntBaseJeu::ShowFiche(int32_t card, int32_t page, bool record) {
    // The entries widget is null until InitWidgets has run.
    if (entries)
        entries->SetScrollPos(1);
    CBDFiche *fiche = LoadFiche(card);
    ClearPageWidgets();
    if (page == -1)
        page = fiche->GetLastPage();
    fiche->ShowPage(page, *this, root.get(), &fiches, card != summaryFiche);
    currentFiche = card;
    currentPage = page;
    // Unlike the encyclopaedia, the journal has no themes: the buttons cross from one active card
    // to the next wherever one exists in the list.
    SetButtonEnabled(prevPageButton, page != 1 || PrevActiveFiche(card));
    SetButtonEnabled(nextPageButton, page != fiche->GetLastPage() || NextActiveFiche(card));
    SetButtonEnabled(upButton, card != summaryFiche);
    if (record)
        PushHistory(card, page);
    // The hover follows the new widgets under the pointer.
    ReplayMouseMove();
}

bool CIntBaseJeu::OnWidgetNotify(CWidgetObjet *sender, int32_t type, int32_t, int32_t) {
    // A bullet sits before its entry: its click asks for the entry's scene to be played again.
    if (type == kNotifyClick && sender && sender->GetId() >= kBulletIdOffset && !sceneRequest && !closing) {
        // A bullet's id is kBulletIdOffset plus its block number, so the subtraction gives, for
        // example, 1203: entry 3 of card 12. The block must belong to the current card, which also
        // rejects other widgets with high ids.
        const int32_t block = sender->GetId() - kBulletIdOffset;
        const CBDFiche *fiche = FindFiche(currentFiche);
        if (fiche && fiche->FindTextBlock(block))
            RequestSceneReplay(block);
    }
    return true;
}

void CIntBaseJeu::StartClosing() {
    if (transitionsOn)
        StartTransition();
}

// Without transitions the closing ends on the first step after RequestQuit. closeRequest then
// stays raised until TakeQuitRequest collects it, and the first test keeps this block from running
// again meanwhile.
int CIntBaseJeu::OnStep() {
    if (!closeRequest && closing) {
        const bool ended = !transitionsOn || transitionDone;
        closeRequest = ended ? 1 : 0;
        if (ended) {
            closing = 0;
            SetBusy(false);
            ClearHover();
            HideTooltip();
        }
    }
    return 1;
}

// A quest outside 0 to 4, such as -1, disables the bullets of all five cards. Quests without a
// card are skipped.
void CIntBaseJeu::SetQuest(int32_t quest) {
    for (int32_t q = 0; q < 5; ++q)
        if (CBDFiche *fiche = FindQuestFiche(q))
            fiche->bulletsDisabled = q != quest ? 1 : 0;
    currentQuest = quest;
}

// Quest 3 is card 3 on the paladin side and card 13 on the other. The quest number itself isn't
// range-checked; an unknown card gives null.
CBDFiche *CIntBaseJeu::FindQuestFiche(int32_t q) {
    return FindFiche(paladin ? q : q + 10);
}

const CBJInfo *CIntBaseJeu::GetSceneToReplay() const {
    return sceneRequest ? sceneRecord : nullptr;
}

void CIntBaseJeu::ClearSceneToReplay() {
    sceneRequest = 0;
    sceneRecord = nullptr;
    SetBusy(false);
    SyncMouse();
}

// A loaded block takes precedence: if it has no record, the waiting states are not consulted. The
// pointer is borrowed, so it is valid as long as the block or waiting state keeps that record.
bool CIntBaseJeu::RequestSceneReplay(int32_t block) {
    if (const CBDBlocTexte *loaded = FindBlocTexte(block)) {
        if (!loaded->record)
            return false;
        sceneRecord = loaded->record.get();
    } else {
        const CBlocTexteInfos *info = FindTextBlock(block);
        if (!info || !info->record)
            return false;
        sceneRecord = info->record.get();
    }
    sceneRequest = 1;
    // The game answers on its next frame; until then the journal waits.
    SetBusy(true);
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
    // The entry states that no loaded card has taken are written last, as top-level objects that
    // Restore reads back through its CBlocTexteInfos branch.
    return SavePageInfos() && SaveTextBlockInfos();
}

bool CIntBaseJeu::Restore() {
    if (!SaveSeekSection("BJeu", false))
        ThrowError("CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' introuvable)\n%s",
                   RestoredSaveName().Text());
    // A scene request points into the states about to be replaced.
    sceneRequest = 0;
    sceneRecord = nullptr;
    // What was read before a cut stays; the cut is reported once.
    bool cut = false;
    CStr className;
    uint32_t id = 0;
    // Once cut is set, each loop level stops without reading further, because the archive position
    // can no longer be relied on.
    while (!cut && SaveNextChild(true, className, id) == SaveChild::Object) {
        const int32_t objectId = static_cast<int32_t>(id);
        if (Is(className, "CBDFicheBaseJeu")) {
            CBDFiche *fiche = FindFiche(objectId);
            if (!fiche)
                ThrowSavedCardNotInIndex("CIntBaseJeu::Restore()", objectId);
            bool active = false;
            ReadFlag("Active", active);
            fiche->active = active ? 1 : 0;
            // Pages, each with its seen flag and its entries.
            CStr pageClass;
            uint32_t page = 0;
            SaveChild next;
            while (!cut && (next = SaveNextChild(true, pageClass, page)) == SaveChild::Object) {
                bool seen = false;
                ReadFlag("Vue", seen);
                SetPageSeen(objectId, static_cast<int32_t>(page), seen);
                CStr blockClass;
                uint32_t block = 0;
                SaveChild inner;
                while (!cut && (inner = SaveNextChild(true, blockClass, block)) == SaveChild::Object)
                    cut = !RestoreTextBlock(static_cast<int32_t>(block));
                // RestoreTextBlock consumes its entry up to the closing brace, so this loop sees
                // the page's next entry or its end. If cut is already true, inner isn't looked at.
                cut = cut || inner == SaveChild::Broken;
            }
            cut = cut || next == SaveChild::Broken;
            continue;
        }
        if (Is(className, "CBlocTexteInfos")) {
            cut = !RestoreTextBlock(objectId);
            continue;
        }
        if (Is(className, "CPageInfos"))
            RestorePageInfos();
        // RestorePageInfos reads keys without leaving the object; this moves past its end, and
        // does the same for objects of unknown class.
        cut = !SkipToEnd();
    }
    if (cut)
        ShowWarning("CIntBaseJeu::Restore(): archive corrompue\n(section 'BJeu' incompl\xE8te)\n%s",
                    RestoredSaveName().Text());
    return true;
}
