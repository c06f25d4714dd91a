/*
 * Lists one player's saves of both sides, previews the selected one and ends on a load or on going
 * back. FillList opens the ten slots of a side to label the rows and answers the newest, from
 * which OnCreate picks the selected rows and the side to show. Row r stands for slot r + 1
 * throughout; ShowPreview records that slot for the current side and TryLoad checks that its file
 * exists before ending with result 0. Slot data is read through shared archive state, so each
 * successful open is followed by CloseCurrentSave.
 */
#include "framework/save_archive.h"
#include "ui/bitmap.h"
#include "ui/button.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/statique.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kPointerClickable = 104;
constexpr int32_t kCrestId = 100101, kLoadId = 100102, kBackId = 100103, kCelteButtonId = 100105,
                  kPaladinButtonId = 100106, kPaladinListId = 100112, kCelteListId = 100116,
                  kThumbnailId = 100117;
constexpr int32_t kQuestText = 150, kChapterText = 151, kEmptyText = 152;
constexpr int32_t kSlotCount = 10;
constexpr float kSideFrameRate = 30.0f;

// Year, month, day, then the time of day in seconds; the day of the week does not count.
bool NotEarlier(const uint32_t a[7], const uint32_t b[7]) {
    // Index 3 is the year, 2 the month and 1 the day; the first that differs decides. Index 0, the
    // day of the week, is left out.
    for (int field : {3, 2, 1})
        if (a[field] != b[field])
            return a[field] > b[field];
    // 9:05:30 becomes 32730 seconds. Equal moments answer true, so a caller wanting "strictly
    // later" swaps the arguments and negates, as OnCreate does.
    return a[4] * 3600u + a[5] * 60u + a[6] >= b[4] * 3600u + b[5] * 60u + b[6];
}

} // namespace

CIntLoad::CIntLoad(const char *name, int32_t currentPlayer) : CWidgetInterface(name, -1), player(currentPlayer) {}

CIntLoad::~CIntLoad() = default;

int32_t CIntLoad::FillList(CWidgetListBox &list, char letter, uint32_t latest[7]) {
    int32_t newest = -1;
    // Empty slots get a row too. That keeps row = slot - 1, on which ShowPreview relies to find
    // the slot again.
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
        const int32_t row = list.AddLine();
        // Stopping, rather than skipping to the next slot, keeps rows and slots in step.
        if (row < 0)
            break;
        const int32_t id = 100 + slot;
        char label[16];
        std::snprintf(label, sizeof label, "%d.", slot);
        list.SetCell(row, 0,
                     CreateStatique("static", id, 0, 0, 30, 30, true, CWStr::CWStrFromText(label), FrontEndCaption(20, false),
                                    nullptr, nullptr, false));
        if (OpenSaveArchive(saveFolder.Text(), static_cast<uint32_t>(player), static_cast<uint32_t>(slot), letter,
                            false)) {
            CWStr position;
            // The quest is stored from 0 and shown from 1, while the chapter is shown as stored:
            // quest 0 and chapter 3 read as 1 and 3.
            position.Format(u"%s %d - %s %d", questText.Text(), static_cast<int>(SaveArchiveInfo.quest) + 1,
                            chapterText.Text(), static_cast<int>(SaveArchiveInfo.chapter));
            list.SetCell(row, 1,
                         CreateStatique("static", id, 0, 0, 240, 30, true, position, FrontEndCaption(20, false), nullptr,
                                        nullptr, false));
            list.SetCell(row, 2,
                         CreateStatique("static", id, 0, 0, 90, 30, true,
                                        CWStr::CWStrFromStr(SaveArchiveInfo.dateText), FrontEndCaption(20, false), nullptr,
                                        nullptr, false));
            list.SetCell(row, 3,
                         CreateStatique("static", id, 0, 0, 90, 30, true,
                                        CWStr::CWStrFromStr(SaveArchiveInfo.timeText), FrontEndCaption(20, false), nullptr,
                                        nullptr, false));
            // Among equal moments the higher slot wins.
            if (newest < 0 || NotEarlier(SaveArchiveInfo.timeStamp, latest)) {
                // The stamp is copied out because SaveArchiveInfo is shared by the slots opened
                // after this one. The first save found is taken without a comparison, so the zeros
                // in latest play no part.
                std::memcpy(latest, SaveArchiveInfo.timeStamp, sizeof(uint32_t) * 7);
                newest = row;
            }
            // Closed after the last read of SaveArchiveInfo and before the next slot is opened.
            CloseCurrentSave();
        } else {
            list.SetCell(row, 1,
                         CreateStatique("static", id, 0, 0, 240, 30, true, emptyText, FrontEndCaption(20, true), nullptr,
                                        nullptr, false));
        }
    }
    return newest;
}

void CIntLoad::OnCreate() {
    saveFolder = FrontEndSaveFolder();
    crest = Expect<CWidgetStatique>(kCrestId);
    thumbnail = Expect<CWidgetBitmap>(kThumbnailId);
    paladinList = Expect<CWidgetListBox>(kPaladinListId);
    celteList = Expect<CWidgetListBox>(kCelteListId);
    paladinButton = Expect<CWidgetBouton>(kPaladinButtonId);
    celteButton = Expect<CWidgetBouton>(kCelteButtonId);

    paladinButton->SetRollover(true, kPointerClickable);
    celteButton->SetRollover(true, kPointerClickable);
    for (int32_t id : {kLoadId, kBackId})
        if (CWidgetObjet *widget = FindWidget(id))
            widget->SetRollover(true, kPointerClickable);
    paladinList->SetRollover(true, kPointerClickable);
    celteList->SetRollover(true, kPointerClickable);
    for (const char *name : {"IDHAUTCH", "IDHAUTCE", "IDBASCH", "IDBASCE"})
        if (CWidgetObjet *widget = FindWidgetByName(name))
            widget->SetRollover(true, kPointerClickable);
    if (CWidgetObjet *load = FindWidget(kLoadId))
        load->ForceFocus();

    // FrontEndCrest is fatal for a number outside 1 to 5; the test leaves the template's sprite in
    // place instead.
    if (player >= 1 && player <= 5)
        crest->SetBitmap(FrontEndCrest(player).Text());

    // These texts must be loaded before FillList runs, as it builds the row captions from them.
    questText = GetInterfaceText(kQuestText);
    chapterText = GetInterfaceText(kChapterText);
    emptyText = GetInterfaceText(kEmptyText);

    uint32_t celteLatest[7] = {}, paladinLatest[7] = {};
    const int32_t celteNewest = FillList(*celteList, 'c', celteLatest);
    const int32_t paladinNewest = FillList(*paladinList, 'p', paladinLatest);
    // A side without saves starts on its first row, an empty slot.
    celteList->Select(celteNewest < 0 ? 0 : celteNewest, true);
    paladinList->Select(paladinNewest < 0 ? 0 : paladinNewest, true);

    bool celte = true;
    // The paladin side opens when it alone has saves or when its newest is strictly later. With
    // equal moments, or no save at all, the celte side opens.
    if (paladinNewest >= 0 && (celteNewest < 0 || !NotEarlier(celteLatest, paladinLatest)))
        celte = false;
    ShowSide(!celte);
}

void CIntLoad::ShowSide(bool paladin) {
    // Set before the preview below, which takes the side letter and the slot member from it.
    side = paladin;
    if (paladin) {
        paladinButton->SetBitmap(0, "mp");
        paladinButton->SetFrameRate(kSideFrameRate);
        paladinButton->SetAnimateAlways(true);
        celteButton->SetBitmap(0, "MM402");
        celteButton->SetAnimateAlways(false);
    } else {
        paladinButton->SetBitmap(0, "MM401");
        paladinButton->SetAnimateAlways(false);
        celteButton->SetBitmap(0, "mc");
        celteButton->SetFrameRate(kSideFrameRate);
        celteButton->SetAnimateAlways(true);
    }
    CWidgetListBox *shown = paladin ? paladinList : celteList;
    CWidgetListBox *other = paladin ? celteList : paladinList;
    other->Hide();
    shown->Show();
    shown->LayoutRows();
    // Both lists share one thumbnail, so a change of side has to load the picture of the row
    // selected in the list now shown.
    if (shown->HasSelection())
        ShowPreview(shown->GetSelection());
}

// The slot is recorded before the file is tried, so selecting an empty row also replaces the
// earlier choice. Row 4 gives slot 5; row -1 gives slot 0, which TryLoad turns down.
void CIntLoad::ShowPreview(int32_t row) {
    (side ? paladinSlot : celteSlot) = row + 1;
    if (row == -1 || !OpenSaveArchive(saveFolder.Text(), static_cast<uint32_t>(player),
                                      static_cast<uint32_t>(row + 1), side ? 'p' : 'c', false)) {
        thumbnail->ClearPicture();
        return;
    }
    // The thumbnail is fetched while the archive is still open.
    thumbnail->SetPicture(GetSaveThumbnail());
    CloseCurrentSave();
}

void CIntLoad::TryLoad() {
    const int32_t slot = SlotOf(side);
    // For an empty slot nothing happens and the screen stays open. A slot of -1, before any
    // preview on this side, is stopped by the first test.
    if (slot < 1 || !SaveArchiveExists(saveFolder.Text(), static_cast<uint32_t>(player), static_cast<uint32_t>(slot),
                                       side ? 'p' : 'c', false))
        return;
    // Result 0 means a save was chosen, to be read from player, side and SlotOf(side); the back
    // button and Escape give 1.
    result = 0;
    ended = 1;
}

bool CIntLoad::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    switch (type) {
    case kNotifyHover:
        FrontEndPointer(a, b);
        break;
    case kNotifyClick:
        if (id == kLoadId) {
            TryLoad();
        } else if (id == kBackId) {
            result = 1;
            ended = 1;
        } else if (id == kCelteButtonId) {
            ShowSide(false);
        } else if (id == kPaladinButtonId) {
            ShowSide(true);
        }
        break;
    case kNotifyEscape:
        result = 1;
        ended = 1;
        break;
    case kNotifyEnter:
        TryLoad();
        break;
    case kNotifyListSelect:
        // A selection in the hidden list is ignored, since ShowPreview would look its row up under
        // the other side's letter.
        if (sender == (side ? paladinList : celteList))
            ShowPreview(a);
        break;
    default:
        break;
    }
    return true;
}
