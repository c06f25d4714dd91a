/*
 * Builds the cards and themes of an encyclopaedia from the tokens of its index file, then drives
 * navigation, music and closing over them. The order of the index lines matters: it becomes the
 * list order that the next and previous searches walk, and it decides which card heads a theme.
 * Page changes go through ShowFiche, which reads the card, lays out the page, recomputes the
 * buttons and records the history. Closing runs over several steps: StartClosing launches the
 * fade-outs, Draw advances the fade, and OnStep tears down once both music and fade are over.
 */
#include "docdb/int_base_doc.h"

#include "docdb/bd_fiche.h"
#include "app/app_settings.h"
#include "app/languages.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "media/music_task.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A text without a buffer matches nothing; strcmp must not receive the null pointer.
bool Is(const CStr &text, const char *wanted) {
    return text.Text() && strcmp(text.Text(), wanted) == 0;
}

// The warning box, then the same text as a fatal error.
[[noreturn]] __attribute__((format(printf, 1, 2))) void WarnThenThrow(const char *format, ...) {
    // The message is formatted once, cut at 511 characters, and handed on through "%s", so a
    // percent sign in the finished text is not read as a format again.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ShowWarning("%s", text);
    ThrowError("%s", text);
}

} // namespace

// The base constructor has loaded the catalog by the time the body runs, and each card created
// here receives its address. Widgets don't exist yet; they are looked up later in InitWidgets.
CIntBaseDoc::CIntBaseDoc(const char *folder, bool paladinSide, const char *font, int32_t size,
                         bool transitions, bool allActive)
    : CIntBD(folder, DisplayWidth == 800 ? "c8bdc" : "c6bdc", "bdoc.cat", paladinSide, font, size, transitions) {
    const std::vector<CStr> tokens = ReadIndexTokens();
    const CStr resolution = GetResolPath();
    auto add = [&](int32_t id, bool active, bool flag2, int32_t theme, bool main) {
        AddFiche(
            new CBDFicheBaseDoc(resolution, &catalog, id, active, flag2, fontName, fontSize, theme, main));
    };
    int32_t theme = 0; // a card before the first THEME line belongs to theme 0
    // Set by THEME and cleared by the next FICHE, which becomes the theme's main card. "THEME 3
    // FICHE 40 1 0 FICHE 41 0 0" gives theme 3 with main card 40, and 41 as an ordinary card. A
    // THEME followed by no FICHE before the next THEME creates no theme entry.
    bool themePending = false;
    bool summaryRead = false, indexRead = false;
    for (size_t at = 0; at < tokens.size();) {
        const CStr &keyword = tokens[at++];
        if (Is(keyword, "SOMMAIRE") || Is(keyword, "INDEX")) {
            const bool summary = Is(keyword, "SOMMAIRE");
            const int32_t id = IndexNumber(tokens, at);
            (summary ? summaryFiche : indexFiche) = id;
            (summary ? summaryRead : indexRead) = true;
            add(id, true, false, 0, true);
        } else if (Is(keyword, "THEME")) {
            theme = IndexNumber(tokens, at);
            themePending = true;
        } else if (Is(keyword, "FICHE")) {
            const int32_t id = IndexNumber(tokens, at);
            // The flag is read before allActive is tested: with the operands swapped, a true
            // allActive would skip the read, and the active token would then be taken for flag2.
            const bool active = IndexFlag(tokens, at) || allActive;
            const bool flag2 = IndexFlag(tokens, at);
            add(id, active, flag2, theme, themePending);
            if (themePending)
                themes.Insert(new CBDTheme(theme, id));
            themePending = false;
        }
    }
    // Without them the encyclopaedia would first fail when it opens or when a save is restored,
    // naming card -1 or blaming the save; an index cut short loses them too.
    if (!summaryRead)
        ThrowError("%s: ligne SOMMAIRE absente", IndexFileName().Text());
    if (!indexRead)
        ThrowError("%s: ligne INDEX absente", IndexFileName().Text());
    // Needs summaryFiche set and its card in the list, hence its place after the loop and the two
    // checks.
    RequireSummaryFile();
}

CIntBaseDoc::~CIntBaseDoc() {
    StopMusicTask();
}

// Does nothing without a music, so the end of a closing and the destructor can both call it. The
// task leaves the registry before it is deleted, so the registry keeps no dangling pointer.
void CIntBaseDoc::StopMusicTask() {
    if (!music)
        return;
    RemoveTask(music);
    delete music;
    music = nullptr;
}

const char *CIntBaseDoc::GetMusicName() const {
    return paladin ? "BDChreti" : "BDCeltiq";
}

void CIntBaseDoc::InitWidgets() {
    indexButton = Expect<CWidgetObjet>(kIndexButtonId);
    indexButton->SetRollover(true, kPointerOverButton);
    // The index card is written for these languages only: English, French, Russian.
    if (CurrentLanguage != 0 && CurrentLanguage != 1 && CurrentLanguage != 8)
        indexButton->Hide();
    // This runs at each modal opening; the test on music keeps a second task from starting over a
    // live one. If the task can't run, music goes back to null, which OnStep counts as a music
    // already over.
    if (SoundIsOpen && SoundStreamsEnabled && !music) {
        CStr folder(baseFolder);
        folder.AppendText("Sounds\\");
        music = new CMusicTask(folder.Text(), GetMusicName(), 100);
        if (!RunTask(music, true, false, true)) {
            delete music;
            music = nullptr;
        }
    }
    // The capture is taken before the first page is drawn, so the opening fade starts from the
    // screen the player was looking at.
    if (transitionsOn) {
        CaptureScreen();
        StartTransition();
    }
}

// CIntBD::OnNotify has already handled the navigation buttons when this is called, so just the
// encyclopaedia's own widgets are treated here. The unlock needs exactly kUnlockHistoryCount
// entries: from an empty history, summary, index, summary, index, summary makes five with the
// summary current.
bool CIntBaseDoc::OnWidgetNotify(CWidgetObjet *sender, int32_t type, int32_t, int32_t) {
    if (type != kNotifyClick || !sender)
        return true;
    if (sender->GetId() == kIndexButtonId) {
        ShowFiche(indexFiche, 1, true);
    } else if (sender->GetId() == kUnlockId && currentFiche == summaryFiche &&
               history.GetCount() == kUnlockHistoryCount) {
        for (CNamedObject *node = fiches.GetHead(); node; node = node->next)
            static_cast<CBDFiche *>(node)->active = 1;
    }
    return true;
}

void CIntBaseDoc::ShowFiche(int32_t card, int32_t page, bool record) {
    // A repeated request also leaves the history alone. OnCreate resets currentFiche to -1
    // beforehand, so this test doesn't stop the first layout of a new opening.
    if (card == currentFiche && page == currentPage)
        return;
    // The card is read first: an unknown one throws while the old page is still in place, and the
    // last page number asked for by -1 comes from the loaded card.
    CBDFiche *fiche = LoadFiche(card);
    ClearPageWidgets();
    if (page == -1)
        page = fiche->GetLastPage();
    const bool mainCard = card == summaryFiche || card == indexFiche || IsThemeMainFiche(card);
    fiche->ShowPage(page, *this, root.get(), &fiches, !mainCard);
    currentFiche = card;
    currentPage = page;

    const auto *docFiche = static_cast<const CBDFicheBaseDoc *>(fiche);
    const CBDTheme *theme = FindTheme(docFiche->themeId);
    const bool themeMain = IsThemeMainFiche(card);
    // The buttons keep the reader inside a theme, a limit that NextFiche and PrevFiche don't check
    // for ordinary cards. With theme 3 holding 40 (main), 41 and 42, and theme 4 starting at 50,
    // page 1 of 41 has no previous, since 40 is reached by going up, and the last page of 42 has
    // no next. Main cards lead to other themes' main cards instead.
    bool previous = page != 1;
    bool next = page != fiche->GetLastPage();
    if (themeMain) {
        previous = previous || (theme && PrevActiveTheme(theme->id));
        next = next || (theme && NextActiveTheme(theme->id));
    } else {
        if (!previous)
            if (const CBDFiche *before = PrevActiveFiche(card)) {
                const auto *doc = static_cast<const CBDFicheBaseDoc *>(before);
                previous = doc->themeId == docFiche->themeId && !IsThemeMainFiche(before->id);
            }
        if (!next)
            if (const CBDFiche *after = NextActiveFiche(card))
                next = static_cast<const CBDFicheBaseDoc *>(after)->themeId == docFiche->themeId;
    }
    SetButtonEnabled(prevPageButton, previous);
    SetButtonEnabled(nextPageButton, next);
    SetButtonEnabled(upButton, card != summaryFiche);
    // History moves pass false here; recording them would cut off the entries ahead of the current
    // one.
    if (record)
        PushHistory(card, page);
    ReplayMouseMove();
}

void CIntBaseDoc::ShowTheme(int32_t theme) {
    const CBDTheme *found = FindTheme(theme);
    if (!found)
        WarnThenThrow("CIntBaseDoc::ShowTheme - th\xE8me inexistant : %d", theme);
    ShowFiche(found->mainFiche, 1, true);
}

int32_t CIntBaseDoc::GetCurrentTheme(int32_t card) {
    if (card == -1)
        card = currentFiche;
    const CBDFiche *fiche = FindFiche(card);
    if (!fiche)
        WarnThenThrow("CIntBaseDoc::GetCurrentTheme - fiche inexistante : %d", card);
    return static_cast<const CBDFicheBaseDoc *>(fiche)->themeId;
}

bool CIntBaseDoc::IsThemeMainFiche(int32_t card) {
    if (card == -1)
        card = currentFiche;
    const CBDFiche *fiche = FindFiche(card);
    if (!fiche)
        WarnThenThrow("CIntBaseDoc::IsThemeMainFiche - fiche inexistante : %d", card);
    const int32_t themeId = static_cast<const CBDFicheBaseDoc *>(fiche)->themeId;
    const CBDTheme *theme = FindTheme(themeId);
    if (!theme) {
        // The summary, the index and the cards before any THEME line are in theme 0, which no
        // THEME line needs to name: none of them is a theme's main card.
        if (themeId == 0)
            return false;
        WarnThenThrow("CIntBaseDoc::IsThemeMainFiche - th\xE8me inexistant : %d", themeId);
    }
    // An index that declares THEME 0 also ends here: the summary and index cards then find that
    // theme, and compare unequal unless its main card has their number.
    return theme->mainFiche == card;
}

// The walk starts after the given theme, so it is never its own successor. There is no wrap at the
// end of the list.
CBDTheme *CIntBaseDoc::NextActiveTheme(int32_t theme) const {
    const CBDTheme *from = FindTheme(theme);
    if (!from)
        return nullptr;
    for (CNamedObject *node = from->next; node; node = node->next)
        if (IsFicheActive(static_cast<CBDTheme *>(node)->mainFiche))
            return static_cast<CBDTheme *>(node);
    return nullptr;
}

CBDTheme *CIntBaseDoc::PrevActiveTheme(int32_t theme) const {
    const CBDTheme *from = FindTheme(theme);
    if (!from)
        return nullptr;
    for (CNamedObject *node = from->previous; node; node = node->previous)
        if (IsFicheActive(static_cast<CBDTheme *>(node)->mainFiche))
            return static_cast<CBDTheme *>(node);
    return nullptr;
}

// From a main card the ordinary cards of its theme are skipped: with themes headed by 40 and 50,
// the card after 40 is 50, even if 41 is active.
CBDFiche *CIntBaseDoc::NextFiche(int32_t card) {
    if (card == -1)
        card = currentFiche;
    if (IsThemeMainFiche(card)) {
        const CBDTheme *next = NextActiveTheme(GetCurrentTheme(card));
        return next ? FindFiche(next->mainFiche) : nullptr;
    }
    return NextActiveFiche(card);
}

CBDFiche *CIntBaseDoc::PrevFiche(int32_t card) {
    if (card == -1)
        card = currentFiche;
    if (IsThemeMainFiche(card)) {
        const CBDTheme *previous = PrevActiveTheme(GetCurrentTheme(card));
        return previous ? FindFiche(previous->mainFiche) : nullptr;
    }
    return PrevActiveFiche(card);
}

// Goes up one level at a time: ordinary card, its theme's main card, summary. The index card is
// tested before the theme lookup because it sits in theme 0 and goes straight to the summary.
void CIntBaseDoc::HierarchyUp() {
    if (currentFiche == summaryFiche)
        return;
    if (currentFiche == indexFiche) {
        ShowFiche(summaryFiche, 1, true);
        return;
    }
    const int32_t themeId = GetCurrentTheme(-1);
    const CBDTheme *theme = FindTheme(themeId);
    if (!theme) {
        // A card before any THEME line has no theme page to go up to: the summary.
        if (themeId == 0) {
            ShowFiche(summaryFiche, 1, true);
            return;
        }
        WarnThenThrow("CIntBaseDoc::HierarchyUp - th\xE8me inexistant : %d", themeId);
    }
    if (theme->mainFiche == currentFiche)
        ShowFiche(summaryFiche, 1, true);
    else
        ShowTheme(themeId);
}

void CIntBaseDoc::StartClosing() {
    if (music)
        music->Stop();
    if (transitionsOn) {
        if (!capture)
            CaptureScreen();
        // While closing, Draw fades from the page to the capture, so blackening the capture turns
        // the cross-fade into a fade to black.
        ClearSurface(*capture, ColourARGB(0, 0, 0, 255));
        StartTransition();
    }
}

int CIntBaseDoc::OnStep() {
    if (SoundIsOpen && SoundStreamsEnabled)
        UpdateSoundStreams();
    if (!closing)
        return 1;
    // Both must be over: a music that ends at once (a missing file) must not cut the fade short,
    // which would leave its input block raised for the next opening.
    const bool musicOver = !music || music->IsFinished();
    const bool fadeOver = !transitionsOn || transitionDone;
    closeRequest = musicOver && fadeOver ? 1 : 0;
    if (!closeRequest)
        return 1;
    // Reached once per closing. AbortTransition releases the input block if the fade still holds
    // it, and changes no counter if Draw already released it; the busy state undone here was set
    // by RequestQuit.
    closing = 0;
    StopMusicTask();
    AbortTransition();
    SetBusy(false);
    HideTooltip();
    result = 1;
    ended = 1;
    return 1;
}

// Each card writes itself; the seen flags still waiting for unread pages follow as separate
// objects. The first failed write stops the save.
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
        ThrowError("CIntBaseDoc::Restore(): archive corrompue\n(section 'BDoc' introuvable)\n%s",
                   RestoredSaveName().Text());
    CStr className;
    uint32_t id = 0;
    while (SaveNextChild(true, className, id) == SaveChild::Object) {
        const int32_t card = static_cast<int32_t>(id);
        if (Is(className, "CBDFicheBaseDoc")) {
            CBDFiche *fiche = FindFiche(card);
            if (!fiche)
                ThrowSavedCardNotInIndex("CIntBaseDoc::Restore()", card);
            fiche->RestoreActive();
            // The card's pages, each with its seen flag.
            CStr pageClass;
            uint32_t page = 0;
            SaveChild next;
            while ((next = SaveNextChild(true, pageClass, page)) == SaveChild::Object) {
                bool seen = false;
                ReadFlag("Vue", seen);
                // For a page not yet read, the flag is kept as a waiting record until LoadFiche
                // hands it to the card.
                SetPageSeen(card, static_cast<int32_t>(page), seen);
                if (!SaveSkipBlock())
                    return true;
            }
            if (next == SaveChild::Broken)
                return true;
            // Calling SkipToEnd here would run on through the following cards to the end of the
            // section.
            continue; // the card's closing brace is consumed
        }
        if (Is(className, "CPageInfos"))
            RestorePageInfos();
        if (!SkipToEnd())
            break;
    }
    return true;
}
