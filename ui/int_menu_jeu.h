#pragma once
// CIntMenuJeu: the in-game menu page, four BOUTON entries (100101 resume, 100102 encyclopaedia,
// 100103 save, 100104 leave). A disabled entry shows its caption in red 103, green 88, blue 64 and
// takes no click. Entries 1-3 close the page with result false and the entry in `choice`; entry 4
// closes it with result true. Main thread only.
#include "ui/widget_interface.h"

#include <cstdint>
#include <functional>

class CIntMenuJeu : public CWidgetInterface {
public:
    static constexpr int32_t kFirstEntryId = 100101;
    static constexpr int32_t kEntryCount = 4;

    CIntMenuJeu(const char *templateName, bool entry1, bool entry2, bool entry3, bool entry4);
    ~CIntMenuJeu() override;

    void OnCreate() override;
    bool OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) override;

    // -1 until an entry 1-3 is chosen.
    int32_t choice = -1;
    bool entryEnabled[kEntryCount];
    // Called as entry 4 is chosen, before the page has closed: a program that ends in that frame
    // still finds what the choice asks for.
    std::function<void()> onLeaveChosen;
};
