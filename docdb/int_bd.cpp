/*
 * Provides the common machinery of the two card interfaces: index parsing, card lookup and
 * loading, page history, cross-fades and the saving of states. Navigation ends in the virtual
 * ShowFiche, which derived classes implement on top of LoadFiche, ClearPageWidgets and
 * PushHistory. States for pages or text blocks not yet read wait in pageInfos and blockInfos;
 * loading a card hands them over, and used ones are then dropped. Closing is shared: RequestQuit
 * raises closing and calls StartClosing, Draw plays the fade, and the derived OnStep finishes.
 */
#include "docdb/int_bd.h"

#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "framework/datafile.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "framework/text_reader.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/primitives.h"
#include "gfx2d/screen_fade.h"
#include "gfx2d/surface_convert.h"
#include "media/sound_bank.h"
#include "platform/display_window.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"
#include "ui/token_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// These members are defined here because bj_info.h is included: destroying the unique_ptr to a
// scene record needs the complete CBJInfo type.
CBlocTexteInfos::CBlocTexteInfos() = default;
CBlocTexteInfos::~CBlocTexteInfos() = default;
CBlocTexteInfos::CBlocTexteInfos(CBlocTexteInfos &&) noexcept = default;
CBlocTexteInfos &CBlocTexteInfos::operator=(CBlocTexteInfos &&) noexcept = default;

namespace {

// The pixel format code of "r5g6b5".
constexpr uint32_t kFormatR5G6B5 = 138;

} // namespace

// Null strings become empty ones. The catalog is loaded here, ahead of the derived constructors
// that pass its address to their cards.
CIntBD::CIntBD(const char *folder, const char *templateName, const char *catalogName, bool paladinSide,
               const char *font, int32_t size, bool transitions)
    : CWidgetInterface(templateName, -1), fontName(font ? font : ""), fontSize(size), paladin(paladinSide ? 1 : 0),
      baseFolder(folder ? folder : ""), transitionsOn(transitions ? 1 : 0) {
    CStr path;
    GetCatalogsPath(path);
    path.AppendText(catalogName ? catalogName : "");
    catalog.Load(path.Text());
}

CIntBD::~CIntBD() {
    // An interface destroyed in mid-fade must give back its input block and the pointer; otherwise
    // the shared count would stay raised.
    AbortTransition();
    capture.reset();
    if (soundBank && photoVoice) {
        // The buffer pointer is taken first, because the voice is gone by the time the use count
        // is tested. The buffer is deleted just when no other use of it remains, and both objects
        // leave the bank's lists before deletion.
        CSndBuffer *buffer = photoVoice->buffer;
        photoVoice->Stop();
        soundBank->voices.Remove(photoVoice);
        delete photoVoice;
        if (buffer && buffer->useCount <= 0) {
            soundBank->buffers.Remove(buffer);
            delete buffer;
        }
    }
    photoVoice = nullptr;
    pageInfos.clear();
    blockInfos.clear();
    currentHistory = nullptr;
    history.Clear();
    // The cards' pages own the blocks that own scene records.
    fiches.Clear();
}

// --- screen ---

CWidgetObjet *CIntBD::GetButton(int32_t widgetId) const {
    switch (widgetId) {
    case kForwardId:
        return forwardButton;
    case kBackId:
        return backButton;
    case kNextPageId:
        return nextPageButton;
    case kPrevPageId:
        return prevPageButton;
    case kCloseId:
        return closeButton;
    case kUpId:
        return upButton;
    default:
        return nullptr;
    }
}

// A button already in the wanted state is left untouched, and a null button is accepted.
void CIntBD::SetButtonEnabled(CWidgetObjet *button, bool enabled) {
    if (button && button->IsEnabled() != enabled)
        button->SetEnabled(enabled);
}

void CIntBD::SetPointerVisible(bool visible) {
    // Without a "Mouse" task, or with one of another type, the cast gives null and nothing
    // happens.
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        mouse->shown = visible;
}

// The order counts: buttons first, then the derived class's widgets, and the first page last,
// since ShowFiche uses both.
void CIntBD::OnCreate() {
    closeRequest = 0;
    forwardButton = Expect<CWidgetObjet>(kForwardId);
    backButton = Expect<CWidgetObjet>(kBackId);
    nextPageButton = Expect<CWidgetObjet>(kNextPageId);
    prevPageButton = Expect<CWidgetObjet>(kPrevPageId);
    closeButton = Expect<CWidgetObjet>(kCloseId);
    upButton = Expect<CWidgetObjet>(kUpId);
    // The history outlives an opening, so Back may already have somewhere to go.
    SetButtonEnabled(backButton, history.GetCount() > 1);
    SetButtonEnabled(forwardButton, false);
    for (CWidgetObjet *button : {forwardButton, backButton, nextPageButton, prevPageButton, closeButton, upButton})
        button->SetRollover(true, kPointerOverButton);
    InitWidgets();
    // OnCreate runs at every modal opening: one voice is enough for all of them.
    if (soundBank && !photoVoice) {
        photoVoice = soundBank->CreateVoice("photo", -1, false);
        if (photoVoice)
            photoVoice->SetVolume(100);
    }
    // The pointer comes back now, or at the end of an opening fade that InitWidgets started.
    if (transitionDone)
        SetPointerVisible(true);
    // Forgetting the current card makes ShowFiche lay the page out even if it was the last one
    // shown. An interface left on card 41, page 3 reopens on card 41, page 1.
    const int32_t card = currentFiche != -1 ? currentFiche : summaryFiche;
    currentFiche = -1;
    currentPage = -1;
    ShowFiche(card, 1, true);
}

bool CIntBD::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    switch (type) {
    case kNotifyHover:
        // A hover end restores the default pointer; a hover start takes a as the pointer number
        // when it is at least 100, and otherwise leaves the pointer alone.
        if (b == 0)
            SetMouseCursor(kPointerDefault);
        else if (b == 1 && a >= 100)
            SetMouseCursor(a);
        break;
    case kNotifyClick:
        switch (sender ? sender->GetId() : -1) {
        case kPrevPageId:
            PrevPage();
            break;
        case kNextPageId:
            NextPage();
            break;
        case kUpId:
            HierarchyUp();
            break;
        case kBackId:
            HistoryBack();
            break;
        case kForwardId:
            HistoryForward();
            break;
        case kCloseId:
            RequestQuit();
            break;
        default:
            break;
        }
        break;
    case kNotifyLink:
        if (a != -1) {
            if (photoVoice)
                photoVoice->Play(0);
            // The link's own widgets go with the page it leaves: the page changes on the next step,
            // once the click has left them.
            linkCard = a;
            // A link without a page number carries -1 and opens page 1.
            linkPage = b == -1 ? 1 : b;
        }
        break;
    default:
        break;
    }
    // The derived class is told of each notification after the common handling, and its answer is
    // the one returned.
    return OnWidgetNotify(sender, type, a, b);
}

int CIntBD::Run() {
    if (linkCard != -1) {
        const int32_t card = linkCard, page = linkPage;
        // The request is cleared before the page change, so a link is followed once.
        linkCard = -1;
        ShowFiche(card, page, true);
    }
    return CWidgetInterface::Run();
}

bool CIntBD::OnWidgetNotify(CWidgetObjet *, int32_t, int32_t, int32_t) {
    return true;
}

void CIntBD::ClearPageWidgets() {
    // The hover is dropped first, so that it can't refer to a widget about to be destroyed.
    ClearHover();
    if (!root)
        return;
    for (CWidgetObjet *child = root->FirstChild(); child;) {
        // The sibling is fetched before the child may be destroyed. Children without the runTime
        // mark belong to the template and stay from page to page.
        CWidgetObjet *next = CWidgetObjet::NextSibling(child);
        if (child->runTime)
            root->DestroyChild(child);
        child = next;
    }
}

// --- navigation ---

void CIntBD::NextPage() {
    // Pages of the current card come first; a negative number means there are none left. The
    // virtual NextFiche then decides which card follows.
    CBDFiche *fiche = FindFiche(currentFiche);
    const int32_t next = fiche ? fiche->NextPageNumber() : -1;
    if (next >= 0) {
        ShowFiche(currentFiche, next, true);
        return;
    }
    if (CBDFiche *following = NextFiche(currentFiche))
        ShowFiche(following->id, 1, true);
}

void CIntBD::PrevPage() {
    CBDFiche *fiche = FindFiche(currentFiche);
    const int32_t previous = fiche ? fiche->PrevPageNumber() : -1;
    if (previous >= 0) {
        ShowFiche(currentFiche, previous, true);
        return;
    }
    // Going back into a card opens it at its end: from page 1 of card 12, a preceding card 11 with
    // three pages is shown at page 3.
    if (CBDFiche *preceding = PrevFiche(currentFiche))
        ShowFiche(preceding->id, -1, true);
}

// The search follows list order, not card numbers, and starts after the given card, which needn't
// be active itself. An unknown card gives null.
CBDFiche *CIntBD::NextActiveFiche(int32_t card) const {
    const CBDFiche *fiche = FindFiche(card);
    if (!fiche)
        return nullptr;
    for (CNamedObject *node = fiche->next; node; node = node->next)
        if (IsFicheActive(node->id))
            return static_cast<CBDFiche *>(node);
    return nullptr;
}

CBDFiche *CIntBD::PrevActiveFiche(int32_t card) const {
    const CBDFiche *fiche = FindFiche(card);
    if (!fiche)
        return nullptr;
    for (CNamedObject *node = fiche->previous; node; node = node->previous)
        if (IsFicheActive(node->id))
            return static_cast<CBDFiche *>(node);
    return nullptr;
}

void CIntBD::HierarchyUp() {
    if (currentFiche != summaryFiche)
        ShowFiche(summaryFiche, 1, true);
}

CBDFiche *CIntBD::NextFiche(int32_t card) {
    return NextActiveFiche(card == -1 ? currentFiche : card);
}

CBDFiche *CIntBD::PrevFiche(int32_t card) {
    return PrevActiveFiche(card == -1 ? currentFiche : card);
}

void CIntBD::PushHistory(int32_t card, int32_t page) {
    // Showing the current entry again adds nothing, so laying a page out anew doesn't fill the
    // history.
    if (currentHistory && currentHistory->card == card && currentHistory->page == page)
        return;
    // A new page after going back discards what lay ahead: with cards 1, 2, 3 recorded and 1
    // current, pushing 4 leaves 1, 4.
    if (currentHistory)
        while (CNamedObject *later = currentHistory->next) {
            history.Remove(later);
            delete later;
        }
    // The oldest entry makes room for the new one, so the count stays within kHistoryCapacity.
    if (history.GetCount() >= kHistoryCapacity) {
        CNamedObject *oldest = history.GetHead();
        history.Remove(oldest);
        delete oldest;
    }
    auto *node = new HistNode(card, page);
    history.Insert(node);
    currentHistory = node;
    if (history.GetCount() > 1)
        SetButtonEnabled(backButton, true);
    SetButtonEnabled(forwardButton, false);
}

bool CIntBD::HistoryBack() {
    if (!currentHistory)
        return false;
    auto *entry = static_cast<HistNode *>(currentHistory->previous);
    // Entries whose card isn't active are passed over but stay in the list, and can be reached
    // again if the card becomes active.
    while (entry && !IsFicheActive(entry->card))
        entry = static_cast<HistNode *>(entry->previous);
    if (!entry)
        return false;
    if (!entry->previous)
        SetButtonEnabled(backButton, false);
    SetButtonEnabled(forwardButton, true);
    // The position moves before the page is shown, and record is false, so the visit is not pushed
    // as a new entry and the way forward is kept.
    currentHistory = entry;
    ShowFiche(entry->card, entry->page, false);
    return true;
}

bool CIntBD::HistoryForward() {
    if (!currentHistory)
        return false;
    auto *entry = static_cast<HistNode *>(currentHistory->next);
    while (entry && !IsFicheActive(entry->card))
        entry = static_cast<HistNode *>(entry->next);
    if (!entry)
        return false;
    if (!entry->next)
        SetButtonEnabled(forwardButton, false);
    SetButtonEnabled(backButton, true);
    currentHistory = entry;
    ShowFiche(entry->card, entry->page, false);
    return true;
}

// --- opening, closing, the cross-fade ---

void CIntBD::CaptureScreen() {
    // Copies the back buffer into a surface of the screen's size and format. It must run before
    // the interface draws over the image that the fade needs.
    capture = std::make_unique<CMipSurface>();
    capture->Create(Interfaces.resolution, Interfaces.height, ScreenPixelFormat);
    LockAndConvert(*capture, BackBufferSurface, false, 0);
}

void CIntBD::StartTransition() {
    // A fade started while another runs replaces it; the holds stay counted once.
    fade = std::make_unique<CScreenFade>(ScreenPixelFormat.GetCode() == kFormatR5G6B5);
    // Makes the first Draw of the fade render the page once beforehand, so that the fade has an
    // up-to-date image to blend.
    drawBeforeFade = 1;
    transitionDone = 0;
    fade->StartCrossFade(kTransitionMs, false);
    // inputBlockCount is shared, so this interface adds at most one to it; AbortTransition takes
    // the same one back.
    if (!transitionHolds) {
        ++inputBlockCount;
        transitionHolds = 1;
    }
    SetPointerVisible(false);
}

// Serves both as the normal end of a fade and as its interruption. A second call changes neither
// the input count nor the pointer, because transitionHolds is already clear.
void CIntBD::AbortTransition() {
    fade.reset();
    transitionDone = 1;
    if (transitionHolds) {
        --inputBlockCount;
        transitionHolds = 0;
        SetPointerVisible(true);
    }
}

bool CIntBD::Draw() {
    if (transitionsOn && !transitionDone && capture && fade) {
        if (drawBeforeFade) {
            DrawTo(nullptr);
            drawBeforeFade = 0;
        }
        if (surface) {
            CSurfaceLockScope screen(BackBufferSurface, kSurfaceLockWrite);
            // An opening goes from the capture to the page, a closing from the page to the
            // capture; the Step call below follows the same choice. The locks end with this block,
            // before AbortTransition releases the fade.
            CSurfaceLockScope from(closing ? *surface : *capture, kSurfaceLockRead);
            CSurfaceLockScope to(closing ? *capture : *surface, kSurfaceLockRead);
            transitionDone = fade->Step(BackBufferSurface, closing ? *surface : *capture,
                                        closing ? capture.get() : surface.get(), nullptr)
                                 ? 0
                                 : 1;
        } else {
            transitionDone = 1;
        }
        if (transitionDone)
            AbortTransition();
        return true;
    }
    // After a closing fade the captured image stays up until the request is collected; without
    // this, the page would reappear for a frame. closeRequest is tested as well because OnStep
    // clears closing when it raises it.
    if ((closing || closeRequest) && transitionsOn && capture) {
        LockAndConvert(BackBufferSurface, *capture, false, 0);
        return true;
    }
    return CWidgetInterface::Draw();
}

void CIntBD::RequestQuit() {
    if (closing)
        return;
    HideTooltip();
    ClearHover();
    SetBusy(true);
    // Raised before StartClosing because Draw takes the fade's direction from it. It also makes
    // further quit requests return at once.
    closing = 1;
    StartClosing();
}

// Reading the request clears it, so one closing is answered once.
bool CIntBD::TakeQuitRequest() {
    const bool request = closeRequest != 0;
    closeRequest = 0;
    return request;
}

void CIntBD::Show() {
    if (transitionsOn) {
        // The screen is captured before the interface is enabled. The same image serves as the
        // start of the opening fade and, in the journal, as the end of the closing one.
        CaptureScreen();
        StartTransition();
    }
    Enable(true);
    if (!transitionsOn)
        SetPointerVisible(true);
    shown = 1;
    if (currentFiche != -1 && root) {
        // Shown again as it was left, laid out anew.
        const int32_t card = currentFiche, page = currentPage;
        ShowFiche(card, page, true);
    }
}

void CIntBD::Hide() {
    Enable(false);
    shown = 0;
}

bool CIntBD::IsFicheActive(int32_t card) const {
    const CBDFiche *fiche = FindFiche(card);
    return fiche && fiche->IsActive();
}

CBDFiche *CIntBD::FindFiche(int32_t card) const {
    return static_cast<CBDFiche *>(fiches.FindById(card));
}

// Never returns null: an unknown card throws. Load may take waiting states and mark them used;
// they are erased afterwards, not while the card is going through the lists.
CBDFiche *CIntBD::LoadFiche(int32_t card) {
    CBDFiche *fiche = FindFiche(card);
    if (!fiche) {
        ShowWarning("CIntBD::LoadFiche - fiche inexistante : %d", card);
        ThrowError("CIntBD::LoadFiche - fiche inexistante : %d", card);
    }
    if (!fiche->IsLoaded())
        fiche->Load(pageInfos, blockInfos);
    DropUsedInfos();
    return fiche;
}

void CIntBD::DropUsedInfos() {
    std::erase_if(pageInfos, [](const CPageInfos &info) { return info.used != 0; });
    std::erase_if(blockInfos, [](const CBlocTexteInfos &info) { return info.used != 0; });
}

CStr CIntBD::GetResolPath() const {
    // Card paths exist for display widths 640 and 800; another width is fatal.
    CStr path(baseFolder);
    if (DisplayWidth == 640)
        path.AppendText("640x480\\");
    else if (DisplayWidth == 800)
        path.AppendText("800x600\\");
    else
        ThrowError("CIntBD::GetResolPath - r\xE9solution non g\xE9r\xE9"
                   "e !");
    return path;
}

// Null means that no loaded card holds the block, in which case its state, if known, is in
// blockInfos.
CBDBlocTexte *CIntBD::FindBlocTexte(int32_t block) const {
    for (CNamedObject *node = fiches.GetHead(); node; node = node->next) {
        const auto *fiche = static_cast<const CBDFiche *>(node);
        if (fiche->IsLoaded())
            if (CBDBlocTexte *found = fiche->FindTextBlock(block))
                return found;
    }
    return nullptr;
}

CBDPageBase *CIntBD::FindFichePage(int32_t card, int32_t page) const {
    const CBDFiche *fiche = FindFiche(card);
    return fiche && fiche->IsLoaded() ? fiche->FindPage(page) : nullptr;
}

CBDFiche *CIntBD::SetFicheActive(int32_t card, bool active) {
    CBDFiche *fiche = FindFiche(card);
    if (fiche)
        fiche->active = active ? 1 : 0;
    return fiche;
}

bool CIntBD::ActivateTextBlock(int32_t block, int32_t quest, bool active, std::unique_ptr<CBJInfo> record) {
    // Entry 5 of quest 2 is block 205 on the paladin side and 1205 on the other. With quest -1 the
    // block number is used as it is.
    if (quest != -1)
        block += (paladin ? quest : quest + 10) * 100;
    return SetTextBlockActive(block, active, std::move(record));
}

// Looks for the state in the loaded blocks, then in the waiting ones, and otherwise creates a
// waiting one. It returns true when something changed; the record replaces the old one just in
// that case, so a null record with a new state clears it.
bool CIntBD::SetTextBlockActive(int32_t block, bool active, std::unique_ptr<CBJInfo> record) {
    const uint8_t wanted = active ? 1 : 0;
    if (CBDBlocTexte *loaded = FindBlocTexte(block)) {
        if (loaded->active == wanted)
            return false;
        loaded->active = wanted;
        loaded->record = std::move(record);
        return true;
    }
    for (CBlocTexteInfos &info : blockInfos) {
        if (info.id != block)
            continue;
        if (info.active == wanted)
            return false; // the caller's record is dropped; the first one stays
        info.active = wanted;
        info.record = std::move(record);
        return true;
    }
    // A block met for the first time counts as a change even when it is set inactive.
    CBlocTexteInfos info;
    info.id = block;
    info.active = wanted;
    info.record = std::move(record);
    blockInfos.push_back(std::move(info));
    return true;
}

void CIntBD::SetPageSeen(int32_t card, int32_t page, bool seen) {
    if (CBDPageBase *loaded = FindFichePage(card, page)) {
        loaded->seen = seen ? 1 : 0;
        return;
    }
    // One waiting record per page.
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(card) * 500u + static_cast<uint32_t>(page));
    // The search compares card and page rather than the id, which is card * 500 + page and can
    // coincide: card 1, page 500 and card 2, page 0 both give 1000.
    for (CPageInfos &info : pageInfos)
        if (info.card == card && info.page == page) {
            info.seen = seen ? 1 : 0;
            return;
        }
    pageInfos.push_back(CPageInfos{id, card, page, static_cast<uint8_t>(seen ? 1 : 0), 0});
}

// The pointer goes into the vector, so it is invalid once a state is added or dropped.
const CBlocTexteInfos *CIntBD::FindTextBlock(int32_t block) const {
    for (const CBlocTexteInfos &info : blockInfos)
        if (info.id == block)
            return &info;
    return nullptr;
}

const CPageInfos *CIntBD::FindPage(int32_t card, int32_t page) const {
    for (const CPageInfos &info : pageInfos)
        if (info.card == card && info.page == page)
            return &info;
    return nullptr;
}

CStr CIntBD::RestoredSaveName() {
    char text[512];
    const char *path = SaveArchiveInfo.savePath.Text() ? SaveArchiveInfo.savePath.Text() : "";
    if (SaveArchiveInfo.slot == kAutosaveSlot)
        snprintf(text, sizeof text, "%s, sauvegarde automatique", path);
    else
        snprintf(text, sizeof text, "%s, emplacement %u", path, SaveArchiveInfo.slot);
    return CStr(text);
}

void CIntBD::ThrowSavedCardNotInIndex(const char *restorer, int32_t card) const {
    ThrowError("%s: la sauvegarde nomme la fiche %d, absente de l'index %s\n"
               "(l'index est peut-\xEAtre incomplet, ou la sauvegarde corrompue)\n%s",
               restorer, card, IndexFileName().Text(), RestoredSaveName().Text());
}

CStr CIntBD::IndexFileName() const {
    CStr path(baseFolder);
    path.AppendText(paladin ? "indexch.txt" : "indexce.txt");
    return path;
}

void CIntBD::RequireSummaryFile() const {
    // Both an unlisted summary card and one whose file can't be opened end in the error below. The
    // file is opened as a test and closed again.
    const CBDFiche *summary = FindFiche(summaryFiche);
    const CStr file = summary ? summary->GetFileName() : CStr();
    CDataFile probe;
    if (summary && probe.Open(file.Text(), DF_READ | DF_SHARE_DENY_WRITE)) {
        probe.Close();
        return;
    }
    ThrowError("%s: la fiche sommaire %d n'a pas de fichier (%s)", IndexFileName().Text(), summaryFiche,
               file.Text() ? file.Text() : "");
}

// Line ends separate tokens just as blanks do, so a keyword and its values may be spread over
// lines. "FICHE 12 1 0" gives four tokens.
std::vector<CStr> CIntBD::ReadIndexTokens() const {
    const CStr path = IndexFileName();
    CTextFileReader reader;
    if (!reader.Load(path.Text()))
        ThrowError("Impossible de lire le fichier d'index '%s'", path.Text());
    std::vector<CStr> tokens;
    char line[1024];
    while (reader.ReadLine(line, sizeof line)) {
        const char *cursor = CTextFileReader::SkipBlanks(line);
        while (cursor && *cursor) {
            const char *end = CTextFileReader::FindBlank(cursor);
            const int32_t length =
                end ? static_cast<int32_t>(end - cursor) : static_cast<int32_t>(strlen(cursor));
            tokens.emplace_back(cursor, length);
            cursor = end ? CTextFileReader::SkipBlanks(end) : nullptr;
        }
    }
    return tokens;
}

int32_t CIntBD::IndexNumber(const std::vector<CStr> &tokens, size_t &at) const {
    const CStr file = IndexFileName();
    if (at >= tokens.size())
        ThrowError("%s: nombre attendu en fin de fichier", file.Text());
    const char *text = tokens[at].Text();
    char *end = nullptr;
    errno = 0;
    // The whole token must be a number that fits 32 bits: "12x" leaves end before the terminator
    // and is refused. The explicit range test is needed where long is wider than int32_t. The
    // position advances after success.
    const long value = strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        ThrowError("%s: nombre attendu au lieu de '%s'", file.Text(), text);
    ++at;
    return static_cast<int32_t>(value);
}

bool CIntBD::IndexFlag(const std::vector<CStr> &tokens, size_t &at) const {
    if (at >= tokens.size())
        ThrowError("%s: bool\xE9" "en attendu en fin de fichier", IndexFileName().Text());
    CStr word;
    // The token is consumed whatever it contains; a word not recognised as true gives false.
    CTextFileReader::ReadIdentifier(tokens[at++].Text(), word, false);
    return CTokenFile::IsTrueWord(word.Text());
}

// The order of insertion is the order in which NextActiveFiche and PrevActiveFiche walk the cards.
void CIntBD::AddFiche(CBDFiche *fiche) {
    fiches.Insert(fiche);
}

bool CIntBD::SavePageInfos() const {
    for (const CPageInfos &info : pageInfos)
        if (!SaveBeginObject() || !SaveWriteString("Class", "CPageInfos") ||
            !SaveWriteUInt("ID   ", static_cast<uint32_t>(info.id)) || !SaveWriteInt("Fiche", info.card) ||
            !SaveWriteInt("Page ", info.page) || !SaveWriteInt("Type ", info.id) ||
            !SaveWriteBool("Vue  ", info.seen != 0) || !SaveEndObject())
            return false;
    return true;
}

bool CIntBD::SaveTextBlockInfos() const {
    // An entry's record is written inside it after the Active key, matching RestoreTextBlock,
    // which reads the flag before moving on to nested objects.
    for (const CBlocTexteInfos &info : blockInfos)
        if (!SaveBeginObject() || !SaveWriteString("Class", "CBlocTexteInfos") ||
            !SaveWriteUInt("ID   ", static_cast<uint32_t>(info.id)) ||
            !SaveWriteBool("Active", info.active != 0) || (info.record && !info.record->Save()) ||
            !SaveEndObject())
            return false;
    return true;
}

// A missing key leaves value unchanged, so callers set their default beforehand.
bool CIntBD::ReadFlag(const char *key, bool &value) {
    SaveValue values[1] = {};
    int32_t count = 0;
    if (!SaveReadKey(key, "b", values, count))
        return false;
    value = values[0] == 1;
    return true;
}

// Skips the nested objects left in the current object and consumes its end. False means that the
// archive broke off on the way.
bool CIntBD::SkipToEnd() {
    CStr className;
    uint32_t id = 0;
    for (;;) {
        const SaveChild next = SaveNextChild(false, className, id);
        if (next == SaveChild::End)
            return true;
        if (next == SaveChild::Broken || !SaveSkipBlock())
            return false;
    }
}

// Missing keys leave card and page at 0 and the flag at false. The saved id isn't read, since
// SetPageSeen computes it again.
void CIntBD::RestorePageInfos() {
    SaveValue values[1] = {};
    int32_t count = 0;
    int32_t card = 0;
    int32_t page = 0;
    if (SaveReadKey("Fiche", "u", values, count))
        card = static_cast<int32_t>(values[0]);
    if (SaveReadKey("Page", "u", values, count))
        page = static_cast<int32_t>(values[0]);
    bool seen = false;
    ReadFlag("Vue", seen);
    SetPageSeen(card, page, seen);
}

bool CIntBD::RestoreTextBlock(int32_t block) {
    bool active = false;
    ReadFlag("Active", active);
    std::unique_ptr<CBJInfo> record;
    CStr className;
    uint32_t id = 0;
    // The scene record, when the block holds one, is its only nested object.
    for (;;) {
        const SaveChild next = SaveNextChild(false, className, id);
        if (next == SaveChild::End)
            break;
        if (next == SaveChild::Broken)
            return false;
        // The first scene record counts; later ones are skipped like unknown objects. Restore
        // reads the keys, and SaveSkipBlock below then leaves the object.
        if (!record && className.Text() && strcmp(className.Text(), "BJInfo") == 0) {
            record = std::make_unique<CBJInfo>();
            record->Restore();
        }
        if (!SaveSkipBlock())
            return false;
    }
    // Applied after the entry's end has been reached, so a broken entry leaves the existing state
    // and record as they were.
    ActivateTextBlock(block, -1, active, std::move(record));
    return true;
}
