// The game task's frame: its run, the script step of each state, the in-game menu, the movies and
// the data-disc prompt.
#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/game.h"
#include "app/icons_database.h"
#include "app/installation.h"
#include "app/languages.h"
#include "app/launch.h"
#include "app/pictures.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/clock.h"
#include "framework/folders.h"
#include "framework/task_registry.h"
#include "media/sound_driver.h"
#include "narrative/interp.h"
#include "platform/display_window.h"
#include "ui/couv.h"
#include "ui/int_jeu.h"
#include "ui/menu_jeu.h"
#include "ui/widget_message_box.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <memory>
#include <string>

namespace {

constexpr uint32_t kQuestionBox = 130;

std::string Folder(AppFolder folder) {
    CStr path;
    MakeFolderPath(AppFolders[folder].Text(), path);
    return path.Text();
}

// A movie full screen: from the Movies folder, or localised from the language's own, with its
// subtitles for a half localisation.
void PlayMovieOf(const char *name, bool localised, int32_t volume) {
    if (!localised) {
        PlayMovie(Folder(kFolderMovies).c_str(), name, volume, nullptr, nullptr, nullptr, 25, 15);
        return;
    }
    CStr movies;
    GetMoviesPath(movies);
    bool half =
        CurrentLanguage >= 0 && CurrentLanguage < kLanguageCount && LanguageTable[CurrentLanguage].half;
    if (!half) {
        PlayMovie(movies.Text(), name, volume, nullptr, nullptr, nullptr, 25, 15);
        return;
    }
    CStr catalogs, data, face;
    GetCatalogsPath(catalogs);
    GetLanguageDataPath(data);
    int32_t size640 = 0, size800 = 0;
    GetFontSettings(kFontMovie, face, size640, size800);
    PlayMovie(movies.Text(), name, volume, catalogs.Text(), data.Text(), face.Text(),
              DisplayWindow.GetWidth() == 640 ? size640 : size800, 15);
}

} // namespace

void CGameClock::Hold(bool held) {
    if (held == held_)
        return;
    const double now = GetClockSeconds();
    if (held)
        heldSince_ = now;
    else
        heldTotal_ += now - heldSince_;
    held_ = held;
}

double CGameClock::Seconds() const {
    return (held_ ? heldSince_ : GetClockSeconds()) - heldTotal_;
}

int CGame::Run() {
    if (!initialised)
        return 2;
    if (state == kGameEnding && subState == 0) {
        if (hud)
            hud->Suspend();
        SetupEnding();
    }

    if (state == kGameReplay) {
        if (IsReplayHeld() || !StepSceneReplay())
            return 1;
        EndSceneReplay();
    }
    if (state == kGameJournal) {
        if (journal && journal->TakeQuitRequest()) {
            CloseJournal();
        } else if (const CBJInfo *scene = journal ? journal->GetSceneToReplay() : nullptr) {
            // A scene that cannot be rebuilt leaves the player in the journal.
            if (StartSceneReplay(*scene))
                StepSceneReplay();
        }
        return 1;
    }

    if (!IsHeld() && state != kGameEnd) {
        if (hud && engine) {
            if (hud->TakeJournalClick()) {
                OpenJournal();
                return 1;
            }
            if (hud->TakeMenuClick()) {
                RunGameMenu();
                // Written now, while the game stands between two steps: kept to the end of the frame,
                // it would be lost to an end inside the step, or taken of a step left half-way.
                CarryOutSaveRequests(false);
            }
            // The HUD's fight mode follows the fight the engine offers the player: its attack button
            // is what takes the offer.
            bool offered = engine->OfferedGroup != kAdvNone;
            if (hud->fightMode && !offered)
                hud->SetFightMode(false);
            else if (!hud->fightMode && offered)
                hud->SetFightMode(true);
            if (hud->TakeAttackClick())
                engine->AttackClicked = true;
        }
        // Not cleared when the program ends inside (a window closed at the data-disc prompt): the
        // exit then writes no save of the half-made step.
        stepping = 1;
        if (engine && !worldFrozen) {
            int32_t page = -1, id = -1;
            if (hud && hud->TakeClickedItem(page, id)) {
                engine->ClickedObject = id;
                engine->ClickedInventory = page;
            }
            engine->Update();
            RefreshHud();
            FeedEncyclopaedia();
            FeedJournal();
        } else if (world) {
            world->Update();
        }
        if (!worldFrozen && StepScript() == -1) {
            state = kGameEnd;
            subState = 8;
            // A failed step stops half-way (a quest left for one whose disc never came): the game is
            // between two states, and a save of it would not load. The previous saves stay.
            DropSaveRequests();
        }
        stepping = 0;
    }

    if (state == kGameEnding || InstallType == kInstallVolatile) {
        // The ending's waits are the game's time: they wait with it under a hold.
        double elapsed = GameSeconds() - sequenceStart;
        switch (subState) {
        case 3:
            if (elapsed > 3.0) {
                subState = 5;
                StartFadeToColour(255, 255, 255);
            }
            break;
        case 5:
            if (!fadeRunning) {
                drawMode = 3;
                sequenceStart = GameSeconds();
                subState = 4;
            }
            break;
        case 4:
            if (elapsed > 1.0) {
                StartFadeToColour(0, 0, 0);
                subState = 6;
            }
            break;
        case 6:
            if (!fadeRunning) {
                drawMode = 4;
                subState = 0;
            }
            break;
        default:
            break;
        }
    } else {
        CarryOutSaveRequests();
    }

    if (state == kGameEnd) {
        // The black frame of sub-state 8 is drawn once before the task goes.
        if (subState == 8)
            return 2;
        if (subState == 7 && !fadeRunning) {
            subState = 8;
            drawMode = 4;
        }
    }
    return 1;
}

int32_t CGame::StepScript() {
    switch (state) {
    case kGamePlay: {
        if (!interp)
            return 0;
        int32_t result = interp->Step(true);
        if (result == StepFailed)
            return -1;
        if (hud) {
            if (buttonsEnabled && buttonsLocked) {
                hud->EnableMenuButton(false);
                hud->EnableJournalButton(false);
                buttonsEnabled = 0;
            } else if (!buttonsEnabled && !buttonsLocked) {
                hud->EnableMenuButton(true);
                hud->EnableJournalButton(true);
                buttonsEnabled = 1;
            }
        }
        if (interp->ctrCursors) {
            ShowPointer(false);
            if (hud)
                hud->HideAll(0);
        }
        if (!interp->pendingMovie.IsEmpty()) {
            std::string movie = interp->pendingMovie.Text();
            Hold(GameHolder::Movie);
            if (hud)
                hud->Suspend();
            hidden = 1;
            FadeOutScreen();
            PlayGameMovie(movie.c_str(), false);
            result = interp->EndMovie();
            hidden = 0;
            LetGo(GameHolder::Movie);
        }
        if (result == StepStopped) {
            state = kGameEnding;
            subState = 3;
            endingVariant = interp->stopValue;
            sequenceStart = GameSeconds();
        } else if (result == StepGameFinished) {
            PlayGameMovie(side ? "Duel_P" : "Duel_C", false);
            SetupFinalDuel();
        }
        return 0;
    }
    case kGamePrologue:
        if (StepPrologue())
            return EndPrologue();
        if (hud) {
            if (buttonsEnabled && buttonsLocked) {
                hud->EnableMenuButton(false);
                buttonsEnabled = 0;
            } else if (!buttonsEnabled && !buttonsLocked) {
                hud->EnableMenuButton(true);
                buttonsEnabled = 1;
            }
        }
        return 0;
    case kGameFinalDuel:
        if (StepFinalDuel())
            EndSequence();
        return 0;
    case kGameEnding:
        if (subState == 1 && StepEnding())
            EndSequence();
        return 0;
    default:
        return 0;
    }
}

int32_t CGame::EndPrologue() {
    PlayGameMovie("Intro", true);
    interp = new CInterp(engine, world, Folder(kFolderScenario).c_str(), static_cast<uint32_t>(side),
                         static_cast<uint32_t>(quest), static_cast<uint32_t>(chapter));
    // Made while something holds the game, its clock waits with the others.
    if (IsHeld())
        interp->PauseClock();
    state = kGamePlay;
    AddQuestListeners();
    // The data of the chosen side fails: the game ends as one that cannot start, and without a front
    // end the launch flow must not build the same game again (GameDataFailed).
    if (interp->LoadScripts(kAdvNone, true) != 0) {
        GameDataFailed = true;
        return -1;
    }
    if (side != 0) {
        delete icons;
        icons = new CIconsDatabase;
        // Without it the game would go on with neither databases nor a HUD of its side, and its next
        // save could never be loaded.
        if (!LoadIcons(true)) {
            GameDataFailed = true;
            return -1;
        }
    }
    CreateDatabases(false);
    if (hud) {
        RemoveTask(hud);
        delete hud;
        hud = nullptr;
    }
    CreateHud();
    // The prologue's player went with its scope; the new bar never showed its items.
    engine->PlayerRemoved = false;
    int32_t area = 0;
    CStr region, icon;
    if (world->decMan && world->decMan->GetCurrentAreaId(area) &&
        world->decMan->GetAreaRegionAndIcon(area, region, icon))
        hud->SetItem(region.Text(), icon.Text());
    ShowPointer(false);
    return 1;
}

void CGame::EndSequence() {
    if (world)
        world->DeleteTimer(0);
    state = kGameEnd;
    subState = 7;
    StartFadeToColour(0, 0, 0);
}

void CGame::RunGameMenu(CMenuJeu *menu) {
    Hold(GameHolder::Menu);
    FreezePicture();
    if (hud)
        hud->Suspend();

    std::unique_ptr<CMenuJeu> own;
    if (!menu) {
        own = std::make_unique<CMenuJeu>(CurrentUser, side != 0);
        menu = own.get();
    }
    bool prologue = state == kGamePrologue;
    // Recorded at the click, so that a program ending in the same frame still writes it.
    menu->onSaveChosen = [this](int32_t slot) {
        saveRequested = 1;
        saveSlot = slot;
    };
    menu->onLeaveChosen = [this, prologue] {
        if (!prologue)
            saveRequested = 1;
        saveSlot = 0;
    };
    int32_t mask = prologue ? CMenuJeu::kEntryResume | CMenuJeu::kEntryQuit : CMenuJeu::kAllEntries;
    int32_t chosen = menu->Run(CMenuJeu::kScreenMenu, mask);
    if (chosen == CMenuJeu::kEntryEncyclopaedia) {
        if (encyclopaedia) {
            // The encyclopaedia's music needs a stream channel: the script's stream stops and
            // gives its channel back.
            engine->DeleteScriptStream();
            // The book fades in from the game's picture, not from the menu that has just closed.
            Draw();
            encyclopaedia->RunModal();
        }
    } else if (chosen == CMenuJeu::kEntrySave) {
        saveRequested = 1;
        saveSlot = menu->GetChosenSlot();
    } else if (chosen == CMenuJeu::kEntryQuit) {
        if (!prologue)
            saveRequested = 1;
        saveSlot = 0;
        state = kGameEnd;
        subState = 7;
        StartFadeToColour(0, 0, 0);
    }

    ThawPicture();
    if (hud && chosen != CMenuJeu::kEntryQuit)
        hud->Resume();
    LetGo(GameHolder::Menu);
}

void CGame::PlayGameMovie(const char *name, bool localised) {
    // The game's time does not move under a movie, whatever it lasts. A caller that holds the game
    // beyond the movie (a script's movie, until the script has taken its end) keeps its token.
    const bool ownHold = !IsHeldBy(GameHolder::Movie);
    Hold(GameHolder::Movie);
    PlayMovieOf(name, localised, moviesVolume);
    if (ownHold)
        LetGo(GameHolder::Movie);
}

bool CGame::EnsureDataDisc(int32_t disc) {
    std::string label = "TAMBOATH" + std::to_string(disc);
    CWStr prompt;
    for (char digit : std::to_string(disc))
        prompt.AppendChar(static_cast<char16_t>(digit));
    prompt.AppendChar(u'\n');

    // A disc of that label whose archive cannot be opened (none on it, or damaged) is not the
    // game's disc.
    auto discIn = [&label] { return CheckDataCd(label.c_str()) && DataCdHoldsItsArchive(); };
    CCouv *picture = nullptr;
    bool present = discIn();
    if (!present && firstInit) {
        std::string folder =
            Folder(kFolderScreens) + (DisplayWindow.GetWidth() == 640 ? "640x480\\" : "800x600\\");
        picture = new CCouv(folder.c_str(), "Couv", false, false, false);
        RunTask(picture, true, false, true);
    }
    if (!present && CheckDataCd(nullptr))
        EjectDataCd();

    bool prompted = false;
    while (!present) {
        ShowPointer(true);
        CWStr text = discPromptTexts[0];
        text.Append(prompt);
        text.Append(discPromptTexts[1]);
        // The disc asked for may be the one in the drive, its archive damaged: the player is told,
        // or would take the question for a fault of the game's.
        if (CheckDataCd(label.c_str()))
            text.AppendText(u"\n\nThe disc in the drive cannot be read.");
        CWidgetMessageBox box("c8msb", text.Text(), kQuestionBox);
        bool retry = box.RunModal();
        ShowPointer(false);
        if (!retry) {
            state = kGameEnd;
            subState = 8;
            GameDiscRefused = disc;
            break;
        }
        prompted = true;
        present = discIn();
    }

    if (picture) {
        RemoveTask(picture);
        delete picture;
        ShowSplash(false);
    }
    // The disc may have come back while the program was away, after the return's mount found the
    // drive empty: whenever it is here and its archive is not open, it is mounted.
    if (present ? prompted || !DataCdMounted() : CheckDataCd(nullptr))
        MountDataMedium();
    return present;
}

bool CGame::OnQuestStart(int32_t questNumber, int32_t, int32_t disc) {
    bool result = EnsureDataDisc(disc);
    if (journal)
        journal->SetQuest(questNumber);
    if (!loading)
        questStarted = 1;
    return result;
}
