/*
 * Builds a game, brings it to the point where it can run, and takes it down again. Construction
 * and start are two steps: a constructor makes the world, the engine and, outside the prologue,
 * the interpreter, then Init loads or restores their contents, makes the HUD and hooks up the
 * decor listeners. NewGameTask picks the constructor, and the loading and state fields it leaves
 * behind choose Init's path. A failed Init returns false, with a missing file or script reported
 * at most once through a shared flag. A desktop box reaches the current game through a global
 * pointer and hook.
 */
#include "app/game.h"

#include "adventure/aengine.h"
#include "app/app_settings.h"
#include "app/game_callbacks.h"
#include "app/icons_database.h"
#include "app/languages.h"
#include "app/launch.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "entities/objman.h"
#include "framework/catalog.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/random.h"
#include "framework/save_archive.h"
#include "framework/system_time.h"
#include "framework/task_registry.h"
#include "gfx2d/pixel_format.h"
#include "host/message_box.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "narrative/interp.h"
#include "platform/display_window.h"
#include "ui/int_jeu.h"
#include "ui/mouse.h"
#include "world/dec_man.h"
#include "world/level_world.h"

#include <string>

namespace {

// The pixel format code of "r5g6b5".
constexpr uint32_t kFormatR5G6B5 = 138;
// A quest listener's id: the quest it waits for, or every quest.
constexpr int32_t kAnyQuest = -1;

// The result is a std::string because the CStr it is read from dies on return. A caller that
// passes Folder(...).c_str() straight into a call has a pointer that lasts until the end of that
// full expression, so it must not be kept in a variable.
std::string Folder(AppFolder folder) {
    CStr path;
    MakeFolderPath(AppFolders[folder].Text(), path);
    return path.Text();
}

std::string CatalogFolder() {
    CStr path;
    GetCatalogsPath(path);
    return path.Text();
}

// The launch flow builds a new game each frame after a failed start: the missing file is reported
// once, not once per frame.
void WarnMissingFile(const std::string &file) {
    // Both warnings share this flag: once a missing file has been reported, an unloaded script
    // stays silent, and the other way round.
    if (GameFileWarningShown)
        return;
    GameFileWarningShown = true;
    WarningBox("Cannot read %s: the game cannot start.", file.c_str());
}

// A script level that did not load leaves the game without its scopes.
void WarnUnloadedScript(const CInterp &interp) {
    // An empty name means the load failed without naming a script, so there is nothing to tell the
    // player.
    if (GameFileWarningShown || interp.unloadedScript.IsEmpty())
        return;
    GameFileWarningShown = true;
    WarningBox("The script %s%s could not be loaded: the game cannot start.", Folder(kFolderScenario).c_str(),
               interp.unloadedScript.Text());
}

// The game that a box of the desktop holds while it is up.
CGame *gGameUnderBoxes = nullptr;

} // namespace

bool GameFileWarningShown = false;

CGame::CGame(int32_t questNumber, int32_t chapterNumber, bool paladin, int32_t shadowLevel, bool warpCache,
             bool softBilinear, bool prologue, int32_t, int32_t voices, int32_t movies)
    : CTask("Game", 1, 100, 100), voicesVolume(voices), moviesVolume(movies),
      screenFade(ScreenPixelFormat.GetCode() == kFormatR5G6B5) {
    quest = questNumber;
    chapter = chapterNumber;
    side = paladin ? 1 : 0;
    // Needs voicesVolume, which the engine is built with; the initialiser list has already set it.
    CreateWorld(shadowLevel, warpCache, softBilinear);
    if (prologue) {
        // The prologue runs without an interpreter, so the constructor stops here and interp stays
        // null; Init tests this state before it loads scripts.
        state = kGamePrologue;
        return;
    }
    interp = new CInterp(engine, world, Folder(kFolderScenario).c_str(), static_cast<uint32_t>(side),
                         static_cast<uint32_t>(quest), static_cast<uint32_t>(chapter));
    AddQuestListeners();
}

CGame::CGame(int32_t saveSlotNumber, bool celte, bool isAutosave, int32_t shadowLevel, bool warpCache,
             bool softBilinear, int32_t, int32_t voices, int32_t movies)
    : CTask("Game", 1, 100, 100), side(celte ? 0 : 1), voicesVolume(voices), moviesVolume(movies),
      screenFade(ScreenPixelFormat.GetCode() == kFormatR5G6B5), loading(1), slot(saveSlotNumber),
      autosave(isAutosave ? 1 : 0) {
    // Side and slot together pick the save: celte gives 'C', paladin 'P'. The archive stays open
    // after this constructor, because the restoring steps in Init still read from it; Init closes
    // it at its end.
    bool opened = OpenSaveArchive(Folder(kFolderArchive).c_str(), static_cast<uint32_t>(CurrentUser),
                                  static_cast<uint32_t>(saveSlotNumber), celte ? 'C' : 'P', isAutosave);
    CreateWorld(shadowLevel, warpCache, softBilinear);
    // The restoring interpreter takes a save without its position for a corrupt one, which is
    // fatal; a save that is not there only makes Init fail.
    if (!opened)
        return;
    interp = new CInterp(engine, world, Folder(kFolderScenario).c_str(), true);
    AddQuestListeners();
}

// A box blocks this thread until the player answers it, and a window manager may hand the focus
// loss and return to one pump after it: the game holds itself while any box is up, or its first
// update after would cover the whole time the box was up.
CGame::BoxHold::BoxHold(CGame &game) : game_(&game) {
    gGameUnderBoxes = game_;
    // The hook captures nothing and looks the game up when a box opens or closes, so it follows
    // whichever game was registered last and does nothing when there is none.
    host::SetBoxUpHook([](bool up) {
        if (!gGameUnderBoxes)
            return;
        if (up)
            gGameUnderBoxes->Hold(GameHolder::Box);
        else
            gGameUnderBoxes->LetGo(GameHolder::Box);
    });
}

CGame::BoxHold::~BoxHold() {
    Release();
}

void CGame::BoxHold::Release() {
    // Only the registered game may clear the hook. If game B was built while A still existed,
    // destroying A leaves B's hook in place. It also makes a second call harmless: the destructor
    // of CGame calls this, then the boxHold member's own destructor calls it again.
    if (gGameUnderBoxes != game_)
        return;
    gGameUnderBoxes = nullptr;
    host::SetBoxUpHook({});
}

CGame::~CGame() {
    // What is deleted below is not held any more.
    boxHold.Release();
    delete encyclopaedia;
    encyclopaedia = nullptr;
    delete journal;
    journal = nullptr;
    if (interfaceSounds) {
        delete interfaceSounds;
        interfaceSounds = nullptr;
    }
    if (hud) {
        // Taken off the task registry before it is deleted, or the registry would be left with a
        // pointer to a dead task.
        RemoveTask(hud);
        delete hud;
        hud = nullptr;
    }
    for (CCatalog *&catalog : iconCatalogs) {
        delete catalog;
        catalog = nullptr;
    }
    delete icons;
    icons = nullptr;
    // Users go before what they use: the interpreter was given the engine and the world, and the
    // engine was given the world, so the order is interpreter, engine, world, for the game and for
    // the replay alike.
    delete interp;
    interp = nullptr;
    delete replayInterp;
    replayInterp = nullptr;
    delete engine;
    engine = nullptr;
    delete replayEngine;
    replayEngine = nullptr;
    delete world;
    world = nullptr;
    delete replayWorld;
    replayWorld = nullptr;
}

void CGame::CreateWorld(int32_t shadowLevel, bool warpCache, bool softBilinear) {
    world = new CLevelWorld(Folder(kFolderScriptDecor).c_str(), Folder(kFolderModulesDecor).c_str(),
                            Folder(kFolderObjets).c_str(), Folder(kFolderWarps).c_str(),
                            Folder(kFolderSound).c_str(), ScriptAutomateFile.Text(), shadowLevel, warpCache,
                            softBilinear);
    CStr voices;
    GetVoicesPath(voices);
    // File names are appended directly to this string, so the folder path has to end with its
    // separator.
    std::string catalogs = CatalogFolder();
    engine = new CAEngine(world, Folder(kFolderScenario).c_str(), catalogs.c_str(), voices.Text(),
                          Folder(kFolderSound).c_str(), true, voicesVolume);

    icons = new CIconsDatabase;
    // The catalogs are only created here; Init loads them and fails the start if one cannot be
    // read.
    for (int32_t page = 0; page < CIconsDatabase::kSectionCount; ++page)
        iconCatalogs[page] = new CCatalog((catalogs + kIconCatalogNames[page]).c_str());

    // A local catalog, read once for three texts. When it does not load, the texts stay empty and
    // the game goes on without a warning.
    CCatalog tales((catalogs + "Tales.cat").c_str());
    if (tales.Load((catalogs + "Tales.cat").c_str())) {
        tales.GetString(301, pauseText);
        tales.GetString(509, discPromptTexts[0]);
        tales.GetString(510, discPromptTexts[1]);
    }

    mouseTask = FindTask("mouse");
    GetFontSetting(kFontSubTitles, subtitleFont, subtitleFontSize);

    // Without sound the bank and the three voices stay null, so code that plays them has to test
    // for that.
    if (SoundIsOpen) {
        interfaceSounds = new CSndBank((Folder(kFolderInterface) + "Sounds\\").c_str(), nullptr);
        itemSound = interfaceSounds->CreateVoice("JPick", 0, false);
        encyclopaediaSound = interfaceSounds->CreateVoice("SBoule", 1, false);
        journalSound = interfaceSounds->CreateVoice("SBJeu", 2, false);
    }
}

void CGame::AddQuestListeners() {
    // The interpreter reads a quest listener's id as the quest it waits for: the game hears every
    // quest (each may ask for its own disc and open its own journal pages).
    interp->AddQuestStartListener(new CQuestStartCallback("IQuest", kAnyQuest, 0, this, 1));
    interp->AddQuestEndListener(new CQuestEndCallback("IQuest", kAnyQuest, 0, this, 1));
}

void CGame::ShowPointer(bool shown) {
    // The cast relies on the task registered as "mouse" being a CMouse; when CreateWorld found no
    // such task, the call does nothing.
    if (mouseTask)
        static_cast<CMouse *>(mouseTask)->shown = shown;
}

const char *CGame::HudTemplate(bool paladin, int32_t displayWidth) {
    if (displayWidth == 640)
        return paladin ? "p6jeu" : "c6jeu";
    if (displayWidth == 800)
        return paladin ? "p8jeu" : "c8jeu";
    // \xE9 is the single byte for é in Latin-1; the escape ends there because the following s is
    // not a hexadecimal digit.
    ThrowError("R\xE9solution inconnue !");
}

void CGame::CreateHud() {
    hud = new CIntJeu(HudTemplate(side != 0, DisplayWindow.GetWidth()), engine, side != 0);
    hud->RunModeless();
    hud->Suspend();
    // Made while something holds the game, it takes no click until the game moves.
    hud->IgnoreClicks(IsHeld());
    std::string portraits = Folder(kFolderObjets);
    // Without an object manager the portraits are looked for in the objects folder itself.
    if (world && world->objMan)
        portraits += world->objMan->iconFolder.Text();
    hud->SetPortraitFolders(portraits.c_str(), nullptr);
    hud->SetIconFolders((Folder(kFolderModulesDecor) + "Icons\\").c_str(), nullptr);
}

bool CGame::LoadIcons(bool paladin) {
    const std::string file = Folder(kFolderInterface) + IconsDatabaseName(paladin).Text();
    if (icons->Load(file.c_str()))
        return true;
    WarnMissingFile(file);
    return false;
}

void CGame::RefillHud() {
    int32_t player = engine->GetPlayerId();
    for (int32_t page = 0; page < CIconsDatabase::kSectionCount; ++page) {
        int32_t count = engine->GetInventoryCount(player, page);
        for (int32_t k = 0; k < count; ++k) {
            int32_t item = engine->GetInventoryItem(player, page, k - 1);
            AddIconItem(*hud, icons, iconCatalogs[page], page, item, false);
        }
    }
}

bool CGame::Init() {
    int32_t dayOfWeek = 0, day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    GetSystemDateTime(dayOfWeek, day, month, year, hour, minute, second);
    EngineSrand(static_cast<uint32_t>(second));

    bool fromSave = loading != 0;
    // No interpreter here means that the constructor could not open the save.
    if (fromSave && !interp)
        return false;
    if (!fromSave && !EnsureDataDisc(1))
        return false;
    if (!world->Init())
        return false;
    // The same numbers 0, 1 and 2 serve as page numbers in RefillHud and as indices of
    // iconCatalogs.
    if (!engine->SetInventoryIds(0, 1, 2))
        return false;
    if (fromSave) {
        uint32_t savedSide = 0, savedQuest = 0, savedChapter = 0;
        int32_t area = 0;
        // Has to come before CreateDatabases and LoadIcons, which both depend on the side. A
        // successful read replaces the constructor's side and the default quest 0 and chapter 1;
        // any side other than 0 becomes 1.
        if (interp->GetRestoredPosition(savedSide, savedQuest, savedChapter, area)) {
            side = savedSide != 0 ? 1 : 0;
            quest = static_cast<int32_t>(savedQuest);
            chapter = static_cast<int32_t>(savedChapter);
        }
    }
    if (state != kGamePrologue)
        CreateDatabases(fromSave);

    if (!LoadIcons(side != 0))
        return false;
    std::string catalogs = CatalogFolder();
    for (int32_t page = 0; page < CIconsDatabase::kSectionCount; ++page) {
        std::string catalog = catalogs + kIconCatalogNames[page];
        if (!iconCatalogs[page]->Load(catalog.c_str())) {
            WarnMissingFile(catalog);
            return false;
        }
    }

    if (fromSave) {
        int32_t restored = interp->Restore();
        // A result of 1 counts as success but leaves Init early: there is no HUD, no decor
        // listener is added, and initialised stays 0. Only 0 goes on to the rest; anything else
        // fails the start. LoadScripts below is treated the same way.
        if (restored == 1)
            return true;
        if (restored != 0) {
            WarnUnloadedScript(*interp);
            return false;
        }
        // The chain fixes the order: the engine, then the world, then the engine's area state. The
        // first failure skips the rest.
        if (!engine->Restore() || !world->Restore() || !engine->RestoreAreaState())
            return false;
    } else if (state != kGamePrologue) {
        int32_t loaded = interp->LoadScripts(kAdvNone, true);
        if (loaded == 1)
            return true;
        if (loaded != 0) {
            WarnUnloadedScript(*interp);
            return false;
        }
    } else if (!SetupPrologue()) {
        return false;
    }

    CreateHud();
    ShowPointer(false);
    if (state == kGamePrologue) {
        hud->EnableJournalButton(false);
        buttonsEnabled = 0;
    }
    // Needs the HUD made above and the icon database and catalogs loaded earlier, since each
    // inventory item becomes an icon on its page.
    if (fromSave)
        RefillHud();

    CDecMan *decMan = world->decMan;
    if (decMan) {
        // Added before NotifyAreaEntered is called below, so that the game's listeners are already
        // in place for the first area.
        decMan->AddLandscapeEnterListener(new CLandscapeEnterCallback(0, this, 1));
        decMan->AddAreaEnterListener(new CAreaEnterCallback(0, this, 1));
        decMan->AddAreaExitListener(new CAreaExitCallback(0, this, 1));
    }
    world->CreateAreaExitSnapshot(false);
    world->CreateFrameSnapshot();
    world->CreateTriggerSnapshot(false);

    if (decMan)
        decMan->NotifyAreaEntered();
    if (world->objMan) {
        // Restarts the object manager's timing from now, so that the time spent loading is not
        // counted as elapsed.
        world->objMan->pausedElapsed = 0.0;
        world->objMan->lastTime = GetClockSeconds();
    }

    if (fromSave) {
        loading = 0;
        // Must stay after the last restoring step, as the databases, interpreter, engine and world
        // have all read from the open save by now.
        CloseCurrentSave();
    }
    firstInit = 0;
    initialised = 1;
    GameFileWarningShown = false;
    return true;
}

CTask *NewGameTask(const LaunchResults &results) {
    // Side 0 means celte, and slot 0 means the autosave: side 1 with slot 0 opens the paladin's
    // autosave, side 0 with slot 3 the celte's third slot.
    if (results.fromSave)
        return new CGame(results.slot, results.side == 0, results.slot == 0, ShadowLevel, results.warpCache,
                         results.softBilinear, 0, results.voicesVolume, results.moviesVolume);
    return new CGame(0, 1, results.side != 0, ShadowLevel, results.warpCache, results.softBilinear, true, 0,
                     results.voicesVolume, results.moviesVolume);
}
