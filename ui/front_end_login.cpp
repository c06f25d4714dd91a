/*
 * Supplies the helpers the front-end screens share (save folder, save lookups, crest, caption
 * style, pointer shape), then the player login and the main menu. Both screens fetch their widgets
 * in OnCreate, show there which saves exist, and on a click store the pick in a public member
 * before setting result and ended. Result 1 means quit; with 0 the caller reads chosenPlayer or
 * choice. The menu runs the quit question and the credits as nested modal screens from inside
 * OnNotify.
 */
#include "app/app_settings.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/task_registry.h"
#include "ui/button.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/statique.h"
#include "ui/widget_message_box.h"

#include <cstring>

#include <memory>

namespace {

constexpr int32_t kPointerDefault = 103;
constexpr int32_t kPointerClickable = 104;
constexpr int32_t kFirstPlayerButton = 100101;
constexpr int32_t kFirstPlayerMarker = 100106;
constexpr int32_t kLoginQuit = 100111;
constexpr int32_t kNewPlayerText = 600, kWithSavesText = 601, kCurrentPlayerText = 602;
constexpr int32_t kQuitQuestionText = 500;
constexpr uint32_t kQuitBoxFlags = 0x42;
constexpr float kMarkerFrameRate = 25.0f;

// Answers at the first file found. Automatic saves are looked up as slot 0 with the last argument
// true, the player's own as slots 1 to 10 with false; a player without own saves costs twenty
// lookups.
bool AnySave(const char *folder, int32_t player, bool autosaves, bool slots) {
    const auto user = static_cast<uint32_t>(player);
    for (char side : {'c', 'p'}) {
        if (autosaves && SaveArchiveExists(folder, user, 0, side, true))
            return true;
        for (uint32_t slot = 1; slots && slot <= 10; ++slot)
            if (SaveArchiveExists(folder, user, slot, side, false))
                return true;
    }
    return false;
}

// State and colour change together, so a disabled button is also drawn grey.
void SetCaptionColour(CWidgetObjet &widget, bool enabled) {
    widget.SetEnabled(enabled);
    widget.SetTextColour(enabled ? ColourARGB(kFrontEndTextRed, kFrontEndTextGreen, kFrontEndTextBlue, 255)
                                 : ColourARGB(kFrontEndGreyRed, kFrontEndGreyGreen, kFrontEndGreyBlue, 255));
}

CWStr SuffixOf(int32_t textId) {
    return ConcatWStrWStr(CWStr(u" : "), GetInterfaceText(textId));
}

} // namespace

CStr FrontEndSaveFolder() {
    CStr folder;
    MakeFolderPath(AppFolders[kFolderArchive].Text(), folder);
    return folder;
}

bool PlayerHasAutosave(const char *saveFolder, int32_t player) {
    return AnySave(saveFolder, player, true, false);
}

bool PlayerHasSlotSave(const char *saveFolder, int32_t player) {
    return AnySave(saveFolder, player, false, true);
}

CStr FrontEndCrest(int32_t player) {
    // The sprites do not follow the player numbers: player 2 has MM023 and player 4 has MM021.
    static const char *const crests[5] = {"MM020", "MM023", "MM022", "MM021", "MM024"};
    if (player < 1 || player > 5) {
        ShowWarning("CIntAccueil::GetBlasonSprite - joueur inconnu : %d", player);
        // The index below depends on this call not returning; player 0 would otherwise read the
        // element before the array.
        ThrowError("CIntAccueil::GetBlasonSprite - joueur inconnu : %d", player);
    }
    return CStr(crests[player - 1]);
}

CCaptionValues FrontEndCaption(int32_t fontSize, bool italic) {
    CCaptionValues caption;
    caption.textId = 0;
    caption.red = kFrontEndTextRed;
    caption.green = kFrontEndTextGreen;
    caption.blue = kFrontEndTextBlue;
    caption.fontName = GetInterfaceFontName();
    caption.fontSize = fontSize;
    // All flags are cleared first, so that index 2, the italic one, is the only one that can be
    // set here.
    std::memset(caption.fontFlags, 0, sizeof caption.fontFlags);
    caption.fontFlags[2] = italic ? 1 : 0;
    caption.alignment = 0;
    caption.margin = 0;
    return caption;
}

void FrontEndPointer(int32_t pointerId, int32_t entered) {
    // Screens run without the pointer task in tests and tools.
    if (!FindTask("Mouse"))
        return;
    // Leaving a widget restores the default pointer whatever its id. On entering, an id of 100 or
    // more is set as the cursor and a smaller one changes nothing.
    if (entered == 0)
        SetMouseCursor(kPointerDefault);
    else if (pointerId >= 100)
        SetMouseCursor(pointerId);
}

// ---- login ----

CIntLogin::CIntLogin(const char *name, int32_t preselectedPlayer)
    : CWidgetInterface(name, -1), chosenPlayer(preselectedPlayer), preselected(preselectedPlayer) {}

CIntLogin::~CIntLogin() = default;

// Answers the static marker beside the player, not the button that is clicked; that one comes from
// GetPlayerButton. Both arrays are filled in OnCreate and hold null before it.
CWidgetStatique *CIntLogin::GetPlayerBouton(int32_t player) const {
    if (player < 1 || player > 5) {
        ShowWarning("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", player);
        ThrowError("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", player);
    }
    return playerMarkers[player - 1];
}

CWidgetObjet *CIntLogin::GetPlayerButton(int32_t player) const {
    if (player < 1 || player > 5) {
        ShowWarning("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", player);
        ThrowError("CIntLogin ::GetPlayerBouton [%d] : bouton inexistant !", player);
    }
    return playerButtons[player - 1];
}

void CIntLogin::OnCreate() {
    saveFolder = FrontEndSaveFolder();
    newPlayerSuffix = SuffixOf(kNewPlayerText);
    withSavesSuffix = SuffixOf(kWithSavesText);
    currentPlayerNote = GetInterfaceText(kCurrentPlayerText);
    for (int32_t k = 0; k < 5; ++k) {
        // The ids run on without gaps, so player 3 (k = 2) has button 100103 and marker 100108.
        // All five pairs are stored before the second loop asks for them through the getters.
        playerButtons[k] = Expect<CWidgetObjet>(kFirstPlayerButton + k);
        playerMarkers[k] = Expect<CWidgetStatique>(kFirstPlayerMarker + k);
        playerButtons[k]->SetRollover(true, kPointerClickable);
    }
    if (CWidgetObjet *quit = FindWidgetByName("IDBOUTONQUITTER"))
        quit->SetRollover(true, kPointerClickable);

    for (int32_t player = 1; player <= 5; ++player) {
        CWidgetStatique *marker = GetPlayerBouton(player);
        CWidgetObjet *button = GetPlayerButton(player);
        const bool hasSaves = PlayerHasAutosave(saveFolder.Text(), player) ||
                              PlayerHasSlotSave(saveFolder.Text(), player);
        const bool current = player == preselected;
        // Having saves decides whether the marker shows at all: the preselected player without any
        // gets no marker and no note either.
        if (!hasSaves) {
            marker->Hide();
        } else {
            marker->Show();
            // The current player's marker is animated, the others' stand still.
            if (current) {
                marker->SetBitmap("Mo111");
                marker->SetFrameRate(kMarkerFrameRate);
                marker->SetAnimateAlways(true);
            } else {
                marker->SetBitmap("Mo001");
                marker->SetAnimateAlways(false);
            }
        }
        // The tooltip names the player, a colon and whether it has played already.
        const CWStr own = button->tooltipTextId > 0 ? GetInterfaceText(button->tooltipTextId) : button->tooltipText;
        // The player's own text was read beforehand, because this call replaces it. The -1 goes
        // with a literal text in place of a text number.
        button->SetTooltipText(-1, ConcatWStrWStr(own, hasSaves ? withSavesSuffix : newPlayerSuffix));
        if (current && hasSaves) {
            // The note looks as the player's own tooltip from the template does. (The default
            // values are black text on a black box.) A button without one gives the dark box.
            CTooltipValues values;
            if (button->tooltip) {
                values = button->GetTooltipValues();
            } else {
                values.dark = 1;
                values.frame = 1;
            }
            // The values may come from the button and carry its text number; -1 makes the note
            // passed below count instead.
            values.textId = -1;
            marker->SetTooltip(values, currentPlayerNote);
        }
    }
}

void CIntLogin::End(bool quit) {
    // A quit leaves chosenPlayer as it was, so result has to be read first.
    result = quit ? 1 : 0;
    ended = 1;
}

// Just hover and clicks are handled; Escape and Enter do not end the login.
bool CIntLogin::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        FrontEndPointer(a, b);
    } else if (type == kNotifyClick) {
        if (id >= kFirstPlayerButton && id < kFirstPlayerButton + 5) {
            // Button 100103 gives player 3. Players without saves can be chosen too, which is how
            // a new one starts.
            chosenPlayer = id - kFirstPlayerButton + 1;
            End(false);
        } else if (id == kLoginQuit) {
            End(true);
        }
    }
    return true;
}

// ---- main menu ----

namespace {
constexpr int32_t kMenuNewGame = 100101, kMenuContinue = 100102, kMenuLoad = 100103, kMenuOptions = 100104,
                  kMenuQuit = 100105, kMenuCrest = 100106, kMenuChangePlayer = 100107, kMenuCredits = 100108;
}

CIntAccueil::CIntAccueil(const char *name, int32_t currentPlayer) : CWidgetInterface(name, -1), player(currentPlayer) {}

CIntAccueil::~CIntAccueil() = default;

void CIntAccueil::OnCreate() {
    saveFolder = FrontEndSaveFolder();
    crest = Expect<CWidgetStatique>(kMenuCrest);
    continueButton = Expect<CWidgetObjet>(kMenuContinue);
    loadButton = Expect<CWidgetObjet>(kMenuLoad);
    // Unlike the load screen, this one does not test the number first, so a player outside 1 to 5
    // is fatal here.
    crest->SetBitmap(GetBlasonSprite(player).Text());
    continueButton->SetRollover(true, kPointerClickable);
    loadButton->SetRollover(true, kPointerClickable);
    for (int32_t id : {kMenuNewGame, kMenuOptions, kMenuQuit, kMenuChangePlayer, kMenuCredits})
        if (CWidgetObjet *widget = FindWidget(id))
            widget->SetRollover(true, kPointerClickable);
    // "Continue" depends on an automatic save and "load" on one of the slots 1 to 10, so either
    // can be enabled without the other.
    SetCaptionColour(*continueButton, PlayerHasAutosave(saveFolder.Text(), player));
    SetCaptionColour(*loadButton, PlayerHasSlotSave(saveFolder.Text(), player));
}

// Result 0 with choice -1 is a valid outcome: the menu has closed without a pick and without a
// quit. A caller must be ready for it.
void CIntAccueil::End(bool quit, int32_t chosen) {
    choice = chosen;
    result = quit ? 1 : 0;
    ended = 1;
}

bool CIntAccueil::OnNotify(CWidgetObjet *sender, int32_t type, int32_t a, int32_t b) {
    const int32_t id = sender ? sender->GetId() : -1;
    if (type == kNotifyHover) {
        FrontEndPointer(a, b);
        return true;
    }
    // Escape and Enter are swallowed here, which leaves the quit button as the way out of the
    // program.
    if (type != kNotifyClick)
        return true;
    switch (id) {
    case kMenuNewGame:
        End(false, kNewGame);
        break;
    case kMenuContinue:
        End(false, kContinue);
        break;
    case kMenuLoad:
        End(false, kLoad);
        break;
    case kMenuOptions:
        End(false, kOptions);
        break;
    case kMenuChangePlayer:
        End(false, kChangePlayer);
        break;
    // The braces are needed: without them the later case labels would jump over the initialisation
    // of these locals. They also destroy the box as soon as the case is done.
    case kMenuQuit: {
        ClearHover();
        auto box = std::make_unique<CWidgetMessageBox>("c8msb", kQuitQuestionText, kQuitBoxFlags);
        const bool quit = box->RunModal();
        // The menu ends whatever the answer. A refusal gives result 0 and choice -1, so the caller
        // has to open the menu again to show it.
        End(quit, -1);
        break;
    }
    case kMenuCredits: {
        ClearHover();
        auto credits = std::make_unique<CIntCredits>();
        credits->RunModal();
        // After the credits this menu run is over as well, with the same "nothing chosen" outcome
        // as a refused quit.
        End(false, -1);
        break;
    }
    default:
        break;
    }
    return true;
}
