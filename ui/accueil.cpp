/*
 * Runs the menus before a game as one modal task. A step of the task builds the screen named by
 * `screen`, runs it to its end and reads its answer, and SetEcran then records the next screen and
 * the exit code. Choosing to quit, start, continue or load leads to the leave step, which is
 * repeated over many frames: it stops the music and captures the picture once, then waits for both
 * the music and the fade. Draw advances that fade and reports its end through fadeFinished, so the
 * task cannot end without being drawn.
 */
#include "ui/accueil.h"

#include "app/app_settings.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/task_registry.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/screen_fade.h"
#include "gfx2d/surface.h"
#include "gfx2d/surface_convert.h"
#include "media/music_task.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/front_end.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <cstring>

AccueilFactory CreateAccueil = &NewAccueil;

CAccueil *NewAccueil(const CAccueilOptions &options) {
    return new CAccueil(options);
}

namespace {

constexpr int32_t kRunPriority = 1;
constexpr int32_t kDrawOrder = 100;
constexpr int32_t kFormatR5G6B5 = 138;

[[noreturn]] void UnknownResolution() {
    ThrowError("R\xE9solution inconnue !");
}

} // namespace

CAccueil::CAccueil(const CAccueilOptions &options)
    : CTask("Accueil", -1, kRunPriority, kDrawOrder), currentPlayer(options.player), loginPlayer(options.player),
      hardwareAcceleration(options.hardwareAcceleration), swappedStereo(options.swappedStereo),
      shadows(options.shadows), warpCache(options.warpCache), largeDisplay(options.largeDisplay),
      firstLanguage(options.firstLanguage), secondLanguage(options.secondLanguage),
      languageChoiceOffered(options.languageChoiceOffered) {
    // Both indices stay -1 when no driver matches the current name. Nameless nodes are counted
    // too, because GetDisplayDriverName counts the same list in the same way.
    int32_t k = 0;
    for (CNamedObject *node = DisplayDrivers.GetHead(); node; node = node->next, ++k)
        if (node->GetName() && std::strcmp(node->GetName(), DisplayDriverName.Text()) == 0) {
            displayDriverIndex = k;
            break;
        }
    for (size_t s = 0; s < SoundDrivers.size(); ++s)
        if (std::strcmp(SoundDrivers[s]->description.Text(), SoundDriverName.Text()) == 0) {
            soundDriverIndex = static_cast<int32_t>(s);
            break;
        }
    screenCopy = std::make_unique<CMipSurface>();
    screenCopy->Create(Interfaces.resolution, Interfaces.height, ScreenPixelFormat);
    fade = std::make_unique<CScreenFade>(ScreenPixelFormat.GetCode() == kFormatR5G6B5);
    if (options.resumeOnMainMenu)
        screen = kMainMenu;
}

CAccueil::~CAccueil() {
    // The copy is held locked from the first leave step to the last, so a program that ends in
    // between arrives here with the lock still on.
    if (screenCopy && screenCopy->IsLocked()) {
        screenCopy->flags &= kSurfaceUnlockMask;
        screenCopy->Unlock();
    }
    // A music task still here means the leave step never ran (the program ended meanwhile, and
    // this runs on its way out, before the exit hook).
    if (MusicRegistered()) {
        RemoveTask(music);
        delete music;
    }
}

int32_t CAccueil::Execute() {
    RunTask(this, false, true, true);
    return exitCode;
}

bool CAccueil::Init() {
    // Without music `music` stays null, and the leave step waits for the fade alone.
    if (soundDriverIndex != -1 && SoundIsOpen && SoundStreamsEnabled) {
        CStr folder;
        MakeFolderPath(Interfaces.templateFolder.Text(), folder);
        folder = ConcatStrText(folder, "Sounds\\");
        music = new CMusicTask(folder.Text(), "ACCUEIL1", 100);
        // Kept apart from the pointer, so that MusicRegistered can ask the registry without
        // touching a task that may be deleted.
        musicId = music->id;
        // A music that cannot start is dropped, so that the leave step never waits for it.
        if (!RunTask(music, true, false, false)) {
            delete music;
            music = nullptr;
        }
    }
    return true;
}

int CAccueil::Run() {
    switch (screen) {
    case kLogin:
        RunLogin();
        break;
    case kMainMenu:
        RunMainMenu();
        break;
    case kOptions:
        RunOptions();
        break;
    case kLoad:
        RunLoad();
        break;
    case kLeave:
        RunLeave();
        break;
    default:
        ShowWarning("CAccueil::Run - Ecran inconnu : %d", screen);
        ThrowError("CAccueil::Run - Ecran inconnu : %d", screen);
    }
    return 1;
}

// The meaning of true depends on the screen: quit for the login and the main menu, done for the
// options, cancelled for the load screen.
bool CAccueil::RunScreen(CWidgetInterface &screen) {
    return screen.RunModal();
}

void CAccueil::RunLogin() {
    if (Interfaces.resolution != 800)
        UnknownResolution();
    // Owned here: a program that ends while the screen runs deletes it on its way out.
    auto login = std::make_unique<CIntLogin>("Logi8", loginPlayer);
    const bool quit = RunScreen(*login);
    currentPlayer = login->chosenPlayer;
    if (quit)
        SetEcran(kLeave, kQuit);
    else
        SetEcran(kMainMenu, 0);
}

void CAccueil::RunMainMenu() {
    const char *name = Interfaces.resolution == 640 ? "Acce6" : Interfaces.resolution == 800 ? "Acce8" : nullptr;
    if (!name)
        UnknownResolution();
    auto menu = std::make_unique<CIntAccueil>(name, currentPlayer);
    const bool quit = RunScreen(*menu);
    if (quit) {
        SetEcran(kLeave, kQuit);
        return;
    }
    switch (menu->choice) {
    case CIntAccueil::kNewGame:
        SetEcran(kLeave, kNewGame);
        break;
    case CIntAccueil::kContinue:
        SetEcran(kLeave, kContinue);
        break;
    case CIntAccueil::kLoad:
        SetEcran(kLoad, 0);
        break;
    case CIntAccueil::kOptions:
        SetEcran(kOptions, 0);
        break;
    case CIntAccueil::kChangePlayer:
        SetEcran(0, 0);
        break;
    default:
        // Closed without a choice (after the credits): the menu is built again.
        break;
    }
}

void CAccueil::RunOptions() {
    if (Interfaces.resolution != 800)
        UnknownResolution();
    auto options = std::make_unique<CIntOptions>(languageChoiceOffered ? "Optl8" : "Opti8", soundDriverIndex,
                                                 displayDriverIndex, hardwareAcceleration, swappedStereo, shadows,
                                                 warpCache, largeDisplay, firstLanguage, secondLanguage,
                                                 languageChoiceOffered);
    const bool done = RunScreen(*options);
    // Copied back before `done` is looked at: when it is false, `screen` stays on the options and
    // the next step builds them again from these values.
    soundDriverIndex = options->soundDriverIndex;
    displayDriverIndex = options->displayDriverIndex;
    hardwareAcceleration = options->hardwareAcceleration;
    swappedStereo = options->swappedStereo;
    shadows = options->shadows;
    warpCache = options->warpCache;
    largeDisplay = options->largeDisplay;
    if (done)
        SetEcran(0, 0);
}

void CAccueil::RunLoad() {
    const char *name = Interfaces.resolution == 640 ? "Load6" : Interfaces.resolution == 800 ? "Load8" : nullptr;
    if (!name)
        UnknownResolution();
    auto load = std::make_unique<CIntLoad>(name, currentPlayer);
    const bool cancelled = RunScreen(*load);
    // Read while `load` still exists, after a cancel as well; only the exit code kLoadSlot tells
    // that the slot was chosen.
    side = load->side;
    loadSlot = load->SlotOf(side);
    if (cancelled)
        SetEcran(0, 0);
    else
        SetEcran(kLeave, kLoadSlot);
}

bool CAccueil::MusicRegistered() const {
    return music && FindTaskById(musicId) == music;
}

void CAccueil::RunLeave() {
    // Done once, in this order: the back buffer is copied before the lasting lock is taken, and
    // Draw, which waits for `leaving`, finds both the copy and the fade ready.
    if (!leaving) {
        if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
            mouse->shown = false;
        leaving = true;
        if (music)
            music->Stop();
        LockAndConvert(*screenCopy, BackBufferSurface, false, 0);
        fade->StartFadeToColour(kLeaveFadeMs, false, 0);
        // This lock stays on between frames, because Draw hands the copy to the fade each time;
        // the last leave step or the destructor takes it off.
        screenCopy->Lock(kSurfaceLockRead | kSurfaceLockWrite, 0);
        return;
    }
    if (music) {
        // A task that left the registry on its own is no longer ours to wait for.
        if (!MusicRegistered()) {
            music = nullptr;
        } else if (music->IsFinished()) {
            RemoveTask(music);
            delete music;
            music = nullptr;
        }
    }
    // Both must be over, in whichever order they end. Until then each step returns here and the
    // task goes on.
    if (music || !fadeFinished)
        return;
    screenCopy->flags &= kSurfaceUnlockMask;
    screenCopy->Unlock();
    screenCopy.reset();
    fade.reset();
    result = 1;
    ended = 1;
}

bool CAccueil::Draw() {
    if (!leaving || !screenCopy || !fade)
        return true;
    BackBufferSurface.Lock(kSurfaceLockWrite, 0);
    // Step answers false when the fade is over. Only the flag is set here: RunLeave frees the copy
    // and the fade, and while the music still holds it back the stepping goes on.
    if (!fade->Step(BackBufferSurface, *screenCopy, nullptr, nullptr))
        fadeFinished = true;
    BackBufferSurface.flags &= kSurfaceUnlockMask;
    BackBufferSurface.Unlock();
    return true;
}

void CAccueil::SetEcran(int32_t next, int32_t code) {
    // Zero means up: the options and the load screen lead to the main menu, the main menu to the
    // login, and the login has nothing above it and stops with an error.
    if (next != 0) {
        screen = next;
    } else if (screen == kMainMenu) {
        screen = kLogin;
    } else if (screen == kOptions || screen == kLoad) {
        screen = kMainMenu;
    } else if (screen == kLogin) {
        ShowWarning("CAccueil::SetEcran - impossible de retourner \xE0 un niveau sup\xE9rieur !");
        ThrowError("CAccueil::SetEcran - impossible de retourner \xE0 un niveau sup\xE9rieur !");
    }
    // Overwritten at each move, so moves between menus put 0 and the move to kLeave sets the code
    // that Execute returns.
    exitCode = code;
}

CStr CAccueil::GetDisplayDriverName() {
    int32_t k = 0;
    for (CNamedObject *node = DisplayDrivers.GetHead(); node; node = node->next, ++k)
        if (k == displayDriverIndex)
            return CStr(node->GetName());
    return CStr();
}

CStr CAccueil::GetSoundDriverName() {
    // An index of -1, or one past the list, gives an empty name.
    if (soundDriverIndex >= 0 && soundDriverIndex < static_cast<int32_t>(SoundDrivers.size()))
        return CStr(SoundDrivers[static_cast<size_t>(soundDriverIndex)]->description);
    return CStr();
}
