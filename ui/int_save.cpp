/*
 * Fills a list with one row per save slot and lets the player pick the one to write. Opening the
 * screen reads each slot's archive for its texts and preselects a row; from then on every list
 * selection goes through ShowPreview, which sets chosenSlot, the slot that Save works on. Save and
 * Cancel end the screen through result and ended. An archive opened here is closed again before
 * the next one is opened.
 */
#include "ui/int_save.h"

#include "app/app_settings.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "ui/bitmap.h"
#include "ui/interfaces.h"
#include "ui/list_box.h"
#include "ui/statique.h"
#include "ui/widget_message_box.h"

#include <memory>
#include <utility>

namespace {

constexpr int32_t kPointerDefault = 103;
constexpr int32_t kPointerOverEntry = 104;
constexpr int32_t kQuestText = 150, kChapterText = 151, kEmptySlotText = 152, kOverwriteText = 505;
// Question icon, yes / no buttons.
constexpr uint32_t kOverwriteBox = 66;

// Cell sizes by column and the font size, at 640 and at 800 pixels wide.
struct SlotLayout {
    int32_t width[4];
    int32_t height;
    int32_t fontSize;
};
constexpr SlotLayout kLayout640{{40, 200, 60, 60}, 20, 16};
constexpr SlotLayout kLayout800{{30, 240, 90, 90}, 30, 20};

// The names don't follow the numbers: player 2 has MM023 and player 4 has MM021. Any number
// outside 1 to 5 gives null, and OnCreate then leaves the crest's bitmap as the template set it.
const char *CrestName(int32_t player) {
    switch (player) {
    case 1:
        return "MM020";
    case 2:
        return "MM023";
    case 3:
        return "MM022";
    case 4:
        return "MM021";
    case 5:
        return "MM024";
    default:
        return nullptr;
    }
}

// The overwrite question, which tells its yes as it is given.
class OverwriteQuestion : public CWidgetMessageBox {
public:
    explicit OverwriteQuestion(std::function<void()> yes)
        : CWidgetMessageBox("c8msb", kOverwriteText, kOverwriteBox), onYes(std::move(yes)) {}
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override {
        // The base class must see the notification first, because it is its handling that the test
        // of ended and result looks at.
        const bool handled = CWidgetMessageBox::OnNotify(sender, type, a, b);
        // The callback is emptied as it is taken out, so a further notification that still finds
        // ended set and result at 1 can't call it twice.
        if (ended && result == 1 && onYes)
            std::exchange(onYes, nullptr)();
        return handled;
    }

private:
    std::function<void()> onYes;
};

} // namespace

CIntSave::CIntSave(const char *name, int32_t playerNumber, bool paladinSide)
    : CWidgetInterface(name, -1), player(playerNumber), paladin(paladinSide) {
    MakeFolderPath(AppFolders[kFolderArchive].Text(), saveFolder);
}

CIntSave::~CIntSave() = default;

void CIntSave::OnCreate() {
    crest = Expect<CWidgetStatique>(kCrestId);
    thumbnail = Expect<CWidgetBitmap>(kThumbnailId);
    slotList = Expect<CWidgetListBox>(kListId);

    slotList->SetRollover(true, kPointerOverEntry);
    CWidgetObjet *save = Expect<CWidgetObjet>(kSaveId);
    save->SetRollover(true, kPointerOverEntry);
    Expect<CWidgetObjet>(kCancelId)->SetRollover(true, kPointerOverEntry);
    // The arrows are optional: they are looked up by name and skipped when absent, unlike the
    // widgets fetched with Expect.
    for (const char *arrow : {"IDHAUT", "IDBAS"})
        if (CWidgetObjet *widget = FindWidgetByName(arrow))
            widget->SetRollover(true, kPointerOverEntry);
    save->ForceFocus();

    if (const char *name = CrestName(player))
        crest->SetBitmap(name);
    FillSlots();
}

void CIntSave::FillSlots() {
    const CWStr quest = GetInterfaceText(kQuestText);
    const CWStr chapter = GetInterfaceText(kChapterText);
    const CWStr empty = GetInterfaceText(kEmptySlotText);
    // Only widths 640 and 800 have cell sizes. Any other, 1024 and the unset 0 included, goes to
    // ThrowError before a row is added.
    SlotLayout layout{};
    if (Interfaces.resolution == 640)
        layout = kLayout640;
    else if (Interfaces.resolution == 800)
        layout = kLayout800;
    else
        ThrowError("R\xE9solution inconnue !");

    CCaptionValues caption;
    caption.textId = 0;
    caption.red = 201;
    caption.green = 216;
    caption.blue = 227;
    caption.fontName = GetInterfaceFontName();
    caption.fontSize = layout.fontSize;
    // Copied once caption is complete, so empty slots share its colour, font and size and differ
    // in fontFlags[2] alone.
    CCaptionValues italic = caption;
    italic.fontFlags[2] = 1;

    // The cells of a row share one id, 100 plus the slot: each cell of slot 3 has id 103.
    auto cell = [&](int32_t slot, int32_t column, const CWStr &text, const CCaptionValues &values) {
        return CreateStatique("static", 100 + slot, 0, 0, layout.width[column], layout.height, true, text,
                              values, nullptr, nullptr, false);
    };

    int32_t firstEmpty = -1;
    for (int32_t slot = 1; slot <= kSlotCount; ++slot) {
        const int32_t row = slotList->AddLine();
        CWStr label;
        label.Format(u"%d.", slot);
        slotList->SetCell(row, 0, cell(slot, 0, label, caption));
        if (OpenSaveArchive(saveFolder.Text(), static_cast<uint32_t>(player), static_cast<uint32_t>(slot),
                            SideLetter(), false)) {
            // Everything needed from SaveArchiveInfo is copied into locals before
            // CloseCurrentSave, so the row doesn't depend on what closing does to it.
            const CWStr date = CWStr::CWStrFromStr(SaveArchiveInfo.dateText);
            const CWStr time = CWStr::CWStrFromStr(SaveArchiveInfo.timeText);
            // The quest is counted from 0 in the archive and the chapter is shown as stored: quest
            // 2, chapter 3 reads as quest 3, chapter 3.
            const int32_t questNumber = static_cast<int32_t>(SaveArchiveInfo.quest) + 1;
            const int32_t chapterNumber = static_cast<int32_t>(SaveArchiveInfo.chapter);
            CloseCurrentSave();
            CWStr position;
            position.Format(u"%s %d - %s %d", quest.Text(), questNumber, chapter.Text(), chapterNumber);
            slotList->SetCell(row, 1, cell(slot, 1, position, caption));
            slotList->SetCell(row, 2, cell(slot, 2, date, caption));
            slotList->SetCell(row, 3, cell(slot, 3, time, caption));
        } else {
            if (firstEmpty == -1)
                firstEmpty = slot;
            slotList->SetCell(row, 1, cell(slot, 1, empty, italic));
        }
    }
    // Slots count from 1 and rows from 0. With slots 1 and 2 filled, firstEmpty is 3 and row 2 is
    // selected; with all ten filled, row 0 is.
    const int32_t row = firstEmpty == -1 ? 0 : firstEmpty - 1;
    // Selecting waits until the cells are in, because Select colours just the cells a row holds at
    // that moment. It sends no notification either, hence the direct call to ShowPreview.
    slotList->Select(row, true);
    ShowPreview(row);
}

void CIntSave::ShowPreview(int32_t row) {
    // Row -1 makes this slot 0; the test below catches it first, so no archive is looked for under
    // that number.
    chosenSlot = row + 1;
    if (row == -1 || !OpenSaveArchive(saveFolder.Text(), static_cast<uint32_t>(player),
                                      static_cast<uint32_t>(chosenSlot), SideLetter(), false)) {
        thumbnail->ClearPicture();
        return;
    }
    // The thumbnail is fetched while the archive is still open; closing has to come after it.
    thumbnail->SetPicture(GetSaveThumbnail());
    CloseCurrentSave();
}

bool CIntSave::ConfirmOverwrite(const std::function<void()> &onYes) {
    if (!SaveArchiveExists(saveFolder.Text(), static_cast<uint32_t>(player),
                           static_cast<uint32_t>(chosenSlot), SideLetter(), false))
        return true;
    auto box = std::make_unique<OverwriteQuestion>(onYes);
    const bool overwrite = box->RunModal();
    box.reset();
    // The question box took the focus, so it goes back to the save button, where Enter is
    // expected.
    if (CWidgetObjet *save = FindWidget(kSaveId))
        save->ForceFocus();
    return overwrite;
}

void CIntSave::Save() {
    // On a filled slot a yes reaches ChooseSlot twice, first from inside the question and again
    // here when ConfirmOverwrite returns true. On a free slot only this second call happens.
    if (ConfirmOverwrite([this] { ChooseSlot(); }))
        ChooseSlot();
}

void CIntSave::ChooseSlot() {
    // Makes the second call after a yes do nothing, so onSaveChosen runs once.
    if (ended && result == 1)
        return;
    result = 1;
    ended = 1;
    if (onSaveChosen)
        onSaveChosen(chosenSlot);
}

void CIntSave::Cancel() {
    result = 0;
    ended = 1;
}

bool CIntSave::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t senderId = sender ? sender->GetId() : -1;
    switch (type) {
    case kNotifyHover:
        if (b == 0)
            SetMouseCursor(kPointerDefault);
        else if (b == 1 && a >= 100)
            SetMouseCursor(a);
        break;
    case kNotifyClick:
        if (senderId == kSaveId)
            Save();
        else if (senderId == kCancelId)
            Cancel();
        break;
    case kNotifyEnter:
        Save();
        break;
    case kNotifyEscape:
        Cancel();
        break;
    case kNotifyListSelect:
        // The list box sends the selected row in a, already limited to the rows that exist.
        ShowPreview(a);
        break;
    default:
        break;
    }
    return true;
}
