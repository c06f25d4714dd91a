// Loading the three script levels: the game header, the current quest's header and the current
// chapter, with their declarations, system constants and public values; and the restore of a
// saved position.
#include "narrative/interp.h"

bool CInterp::GetRestoredPosition(uint32_t &outSide, uint32_t &outQuest, uint32_t &outChapter,
                                  int32_t &outArea) const {
    if (!restoredPositionPending)
        return false;
    outSide = side;
    outQuest = quest;
    outChapter = chapter;
    outArea = restoredArea;
    return true;
}
