#pragma once
// CMenuJeu: the in-game menu, a small controller (not a task) that runs its two modal screens in
// turn: the menu page (MJeu6 / MJeu8) and the save screen (Save6 / Save8). Each screen is built,
// run modally and deleted in one step; Run loops until a step sets the screen to "done" and
// answers the exit code. Main thread only.
#include <cstdint>
#include <functional>

class CMenuJeu {
public:
    // Exit codes, and the entry bits of the mask Run takes (entry i is bit 1 << i).
    enum : int32_t {
        kEntryResume = 2,
        kEntryEncyclopaedia = 4,
        kEntrySave = 8,
        kEntryQuit = 16,
        kAllEntries = kEntryResume | kEntryEncyclopaedia | kEntrySave | kEntryQuit,
    };
    // Screens: 1 menu page, 2 save screen, 3 done; 0 for SetEcran means one level up.
    enum : int32_t { kScreenUp = 0, kScreenMenu = 1, kScreenSave = 2, kScreenDone = 3 };

    CMenuJeu(int32_t player, bool paladinSide);
    virtual ~CMenuJeu() = default;

    // Runs the screens from the first one with the entries the mask enables; returns the exit
    // code: 2 resume, 4 encyclopaedia, 8 save (in GetChosenSlot), 16 leave. An unknown screen is
    // a warning, then the fatal error.
    virtual int32_t Run(int32_t firstScreen, int32_t enabledEntries);
    // The exit code, and the screen unless it is 0 (one level up: from the save screen to the
    // menu page; from the menu page a warning, then the fatal error).
    void SetEcran(int32_t screen, int32_t exitCode);
    // The save screen's slot (1 to 10) after its last run, -1 before; also set by a cancelled run.
    int32_t GetChosenSlot() const { return chosenSlot; }

    int32_t exitCode = 1;
    int32_t screen = kScreenMenu;
    int32_t player;
    bool paladin;
    int32_t chosenSlot = -1;
    int32_t entryMask = 0;
    // Told the slot as soon as the save screen's Save is confirmed, before the screen has closed:
    // a program that ends in that frame still finds the request (the caller's save request).
    std::function<void(int32_t slot)> onSaveChosen;
    // Told as soon as the menu page's leave entry is chosen, before the page has closed, likewise.
    std::function<void()> onLeaveChosen;

protected:
    void MenuStep();
    void SaveStep();
};

// The interface width's digit of the menu's templates: "6" at 640, "8" at 800; any other width is
// the fatal error "Résolution inconnue !".
const char *MenuResolutionDigit();
