#pragma once
// The in-game menu as state: the player it serves, the side, the entries the game enables and the
// one chosen, and the slot chosen on its save screen. Its screens belong to the interface
// screens; until they exist Run shows nothing and answers "back to the game". Main thread only.
#include <cstdint>

class CMenuJeu {
public:
    // Entry bits: the mask that Run takes enables them, its result is the chosen one.
    enum : int32_t {
        kEntryResume = 2,
        kEntryEncyclopaedia = 4,
        kEntrySave = 8,
        kEntryQuit = 16,
        kAllEntries = kEntryResume | kEntryEncyclopaedia | kEntrySave | kEntryQuit,
    };

    CMenuJeu(int32_t user, bool paladin);
    virtual ~CMenuJeu() = default;

    // Runs the menu modally from its first screen; returns the bit of the chosen entry, always
    // one the mask enables (resume otherwise).
    virtual int32_t Run(int32_t firstScreen, int32_t entryMask);
    // The slot chosen on the save screen (1 and up).
    int32_t GetChosenSlot() const { return chosenSlot; }

    int32_t user;
    bool paladin;
    int32_t entryMask = 0;
    int32_t chosenSlot = 1;

protected:
    // The entry the player chose, held to the mask.
    int32_t Choose(int32_t entry) const;
};
