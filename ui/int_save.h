#pragma once
// CIntSave: the save screen. It lists the ten save slots of the player and side (slot label,
// story position or "empty", date, time) in the list box 100112, shows the selected save's
// thumbnail in the BITMAP 100117 and the player's crest in the STATIQUE 100101. The save button
// 100102 keeps the locked focus, so Enter saves and Escape cancels whatever was clicked; saving
// onto a filled slot asks first (text 505). Closes with result true to save into `chosenSlot`,
// false to go back. Main thread only.
#include "framework/str.h"
#include "ui/widget_interface.h"

#include <cstdint>
#include <functional>

class CWidgetBitmap;
class CWidgetListBox;
class CWidgetStatique;

class CIntSave : public CWidgetInterface {
public:
    static constexpr int32_t kCrestId = 100101;
    static constexpr int32_t kSaveId = 100102;
    static constexpr int32_t kCancelId = 100103;
    static constexpr int32_t kListId = 100112;
    static constexpr int32_t kThumbnailId = 100117;
    static constexpr int32_t kSlotCount = 10;

    CIntSave(const char *templateName, int32_t player, bool paladinSide);
    ~CIntSave() override;

    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // chosenSlot := row + 1; the thumbnail shows that slot's picture, or nothing.
    void ShowPreview(int32_t row);
    // True when the chosen slot is free, else the player's answer to text 505. `onYes` is called
    // as the player answers yes, before the question has closed.
    bool ConfirmOverwrite(const std::function<void()> &onYes = {});
    void Save();
    void Cancel();

    // The save files' side letter.
    char SideLetter() const { return paladin ? 'p' : 'c'; }

    CWidgetStatique *crest = nullptr;
    CWidgetListBox *slotList = nullptr;
    CWidgetBitmap *thumbnail = nullptr;
    int32_t player;
    bool paladin;
    int32_t chosenSlot = -1;
    CStr saveFolder;
    // Called with the slot when Save is confirmed, as the screen ends: at the overwrite question's
    // yes, before that question has closed, so that a program ending in that frame still saves.
    std::function<void(int32_t slot)> onSaveChosen;

private:
    void FillSlots();
    // Ends the screen with the chosen slot; once.
    void ChooseSlot();
};
