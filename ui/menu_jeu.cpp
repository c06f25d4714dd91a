#include "ui/menu_jeu.h"

CMenuJeu::CMenuJeu(int32_t profile, bool paladinSide) : user(profile), paladin(paladinSide) {}

int32_t CMenuJeu::Run(int32_t, int32_t mask) {
    entryMask = mask;
    return Choose(kEntryResume);
}

int32_t CMenuJeu::Choose(int32_t entry) const {
    bool single = entry != 0 && (entry & (entry - 1)) == 0;
    return single && (entry & entryMask) ? entry : kEntryResume;
}
