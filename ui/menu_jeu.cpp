/*
 * Loops over a screen number until a step sets it to done, then hands back the exit code. Each
 * step builds its page, runs it modally, copies out the result and destroys the page before
 * calling SetEcran, which picks the screen for the next turn of the loop. Cancelling the save
 * screen leads back to the menu page, while a confirmed save ends the run.
 */
#include "ui/menu_jeu.h"

#include "framework/errors.h"
#include "ui/int_menu_jeu.h"
#include "ui/int_save.h"
#include "ui/interfaces.h"

#include <memory>
#include <string>

const char *MenuResolutionDigit() {
    if (Interfaces.resolution == 640)
        return "6";
    if (Interfaces.resolution == 800)
        return "8";
    ThrowError("R\xE9solution inconnue !");
}

CMenuJeu::CMenuJeu(int32_t playerNumber, bool paladinSide) : player(playerNumber), paladin(paladinSide) {}

int32_t CMenuJeu::Run(int32_t firstScreen, int32_t enabledEntries) {
    screen = firstScreen;
    entryMask = enabledEntries;
    for (;;) {
        switch (screen) {
        case kScreenMenu:
            MenuStep();
            break;
        case kScreenSave:
            SaveStep();
            break;
        case kScreenDone:
            return exitCode;
        default:
            ShowWarning("CMenuJeu::Run - Ecran inconnu : %d", screen);
            ThrowError("CMenuJeu::Run - Ecran inconnu : %d", screen);
        }
    }
}

// The exit code is stored on every call, but Run reads it only once the screen is done. The 1
// passed on the way into or out of the save screen is therefore overwritten by the step that ends
// the run.
void CMenuJeu::SetEcran(int32_t newScreen, int32_t code) {
    exitCode = code;
    if (newScreen != kScreenUp) {
        screen = newScreen;
        return;
    }
    if (screen == kScreenSave) {
        screen = kScreenMenu;
    } else if (screen == kScreenMenu) {
        ShowWarning("CMenuJeu::SetEcran - impossible de retourner \xE0 un niveau sup\xE9rieur !");
        ThrowError("CMenuJeu::SetEcran - impossible de retourner \xE0 un niveau sup\xE9rieur !");
    }
}

void CMenuJeu::MenuStep() {
    const std::string name = std::string("MJeu") + MenuResolutionDigit();
    // Each entry is one bit of the mask: 10 (2 + 8) enables resume and save only. The mask lasts
    // the whole run, so a page reached again after a cancelled save offers the same entries.
    auto page = std::make_unique<CIntMenuJeu>(name.c_str(), (entryMask & kEntryResume) != 0,
                                              (entryMask & kEntryEncyclopaedia) != 0,
                                              (entryMask & kEntrySave) != 0, (entryMask & kEntryQuit) != 0);
    page->onLeaveChosen = onLeaveChosen;
    const bool leave = page->RunModal();
    const int32_t choice = page->choice;
    page.reset();
    // A true modal result means leave and wins over whatever choice holds.
    if (leave) {
        SetEcran(kScreenDone, kEntryQuit);
        return;
    }
    switch (choice) {
    case 1:
        SetEcran(kScreenDone, kEntryResume);
        break;
    case 2:
        SetEcran(kScreenDone, kEntryEncyclopaedia);
        break;
    case 3:
        SetEcran(kScreenSave, 1);
        break;
    default:
        // The page only closes through an entry; stay on it.
        break;
    }
}

void CMenuJeu::SaveStep() {
    const std::string name = std::string("Save") + MenuResolutionDigit();
    auto save = std::make_unique<CIntSave>(name.c_str(), player, paladin);
    save->onSaveChosen = onSaveChosen;
    const bool saved = save->RunModal();
    chosenSlot = save->chosenSlot;
    save.reset();
    if (saved)
        SetEcran(kScreenDone, kEntrySave);
    else
        SetEcran(kScreenUp, 1);
}
