/*
 * Turns a click on one of the four menu entries into an outcome that the page's owner can read.
 * OnCreate dims the entries switched off in entryEnabled, and OnNotify checks the same flags again
 * before it writes choice or result and sets ended.
 */
#include "ui/int_menu_jeu.h"

#include "framework/task_registry.h"
#include "ui/button.h"

namespace {
constexpr int32_t kPointerDefault = 103;
constexpr int32_t kPointerOverEntry = 104;
} // namespace

CIntMenuJeu::CIntMenuJeu(const char *name, bool entry1, bool entry2, bool entry3, bool entry4)
    : CWidgetInterface(name, -1), entryEnabled{entry1, entry2, entry3, entry4} {}

CIntMenuJeu::~CIntMenuJeu() = default;

void CIntMenuJeu::OnCreate() {
    for (int32_t i = 0; i < kEntryCount; ++i) {
        auto *entry = Expect<CWidgetBouton>(kFirstEntryId + i);
        entry->SetRollover(true, kPointerOverEntry);
        if (!entryEnabled[i]) {
            entry->SetTextColour(ColourARGB(103, 88, 64, 255));
            entry->SetEnabled(false);
        }
    }
}

bool CIntMenuJeu::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    if (type == kNotifyHover) {
        if (b == 0)
            SetMouseCursor(kPointerDefault);
        else if (b == 1 && a >= 100)
            SetMouseCursor(a);
        return true;
    }
    if (type != kNotifyClick || !sender)
        return true;
    // The ids are consecutive, so the id gives the index: 100103 yields 2, and choice then becomes
    // 3. An unrelated widget falls outside 0 to 3 and is ignored.
    const int32_t entry = sender->GetId() - kFirstEntryId;
    // A disabled entry takes no click; this also holds for a click that reached it some other way.
    if (entry < 0 || entry >= kEntryCount || !entryEnabled[entry])
        return true;
    if (entry == 3) {
        result = 1;
        if (onLeaveChosen)
            onLeaveChosen();
    } else {
        choice = entry + 1;
        result = 0;
    }
    ended = 1;
    return true;
}
