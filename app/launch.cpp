/*
 * Settles how a game is to start and brings display, sound and pointer into line with the player's
 * choices. LaunchGame sets defaults, runs the front end when the ini file asks for it, and works
 * out the side of an autosave. The front end's answers travel two ways: into the caller's
 * LaunchResults, and through SaveOptions into the registry and CurrentUser, from which the next
 * front end starts. PromptForDataCd stands apart: it asks for the data disc until it is found or
 * the player gives up.
 */
#include "app/launch.h"

#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/fatal_error.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/pictures.h"
#include "app/startup.h"
#include "framework/catalog.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/settings.h"
#include "framework/system_process.h"
#include "framework/task_registry.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/accueil.h"
#include "ui/couv.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"
#include "ui/widget_message_box.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

bool GameStartedOnce = false;
bool GameDataFailed = false;
int32_t GameDiscRefused = 0;
// 1 without shadows, 2 with them; RunFrontEnd sets it from the player's choice.
int32_t ShadowLevel = 1;
GameTaskFactory CreateGameTask = nullptr;

namespace {

constexpr bool kFromIni = false;
constexpr bool kFromRegistry = true;
constexpr char kNoSoundDriver[] = "_none_";
constexpr char16_t kInsertCdText[] = u"Please insert\nTamber's Oath CD #1\nin your CD player";
constexpr int32_t kInsertCdMessage = 102;
constexpr uint32_t kQuestionBox = 130;

bool RegistryFlag(const char *key, int32_t defaultValue) {
    // Only a stored 1 counts as on; other numbers read as off.
    return GetSettingInt("Options", key, defaultValue, kFromRegistry) == 1;
}

void ReopenDisplay(const char *driver, int32_t width, int32_t height, int32_t type) {
    ClearDisplayOpenFlag();
    bool opened = false;
    // An exception while opening counts as a plain failure, so both cases end in the same fatal
    // message.
    try {
        opened = OpenDisplayMode(driver, width, height, FullScreen, kAppTitle, 1, type);
    } catch (const Zarnex::CException &) {
        opened = false;
    }
    if (!opened)
        FatalError(1, "%s", kDisplayErrorText);
    SetWindowIcon(nullptr, MainWindow());
    SetResolution(-1);
}

// A new pointer task in place of the old one, shown or not.
void ReplacePointer(bool shown) {
    if (CTask *old = FindTask("mouse")) {
        // Taken out of the registry before it is deleted, so that the registry is not left with a
        // pointer to a dead object.
        RemoveTask(old);
        delete old;
    }
    auto *mouse = new CMouse;
    mouse->shown = shown;
    RunTask(mouse, true, false, true);
}

void SetPointerShown(bool shown) {
    // Without a pointer task the cast yields null and nothing happens.
    if (auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse")))
        mouse->shown = shown;
}

void ChangeSound(CAccueil &frontEnd) {
    CStr wanted = frontEnd.GetSoundDriverName();
    // An open driver is replaced only when the chosen name differs, so unchanged sound is not
    // interrupted; the stereo setting is applied either way.
    if (SoundIsOpen) {
        SetSoundStereoInvert(frontEnd.swappedStereo);
        if (std::strcmp(wanted.Text(), SoundDriverName.Text()) != 0 && SoundDriverCount > 0) {
            CloseSoundDriver();
            if (SoundStreamsEnabled) {
                CloseSoundStreams();
                SoundStreamsEnabled = 0;
            }
            // An empty name means no sound. Streams are started only on a driver that did open; a
            // failure to open one does not stop the launch.
            if (wanted.IsEmpty())
                ShutdownSound();
            else if (OpenSoundDriver(MainWindow(), frontEnd.soundDriverIndex, true))
                InitSoundStreams();
        }
    } else if (!wanted.IsEmpty() && OpenSoundDriver(MainWindow(), frontEnd.soundDriverIndex, true)) {
        InitSoundStreams();
    }
}

// The front end's part of the launch; false when the player quit.
bool RunFrontEnd(LaunchResults &results) {
    CStr driver;
    GetSettingStr("Options", "display drv", driver, "display", kFromRegistry);
    // The front end runs at a width of 800; a display already that wide is kept and only its
    // pointer is shown.
    if (DisplayWindow.GetWidth() != 800) {
        int32_t type = RegistryFlag("display accel", 1)                  ? kDisplayTypePlain
                       : GetSettingInt("Warp", "Soft", 0, kFromIni) == 1 ? kDisplayTypeSoftWarp
                                                                         : kDisplayType3D;
        ReopenDisplay(driver.Text(), 800, 600, type);
        ReplacePointer(true);
    } else {
        SetPointerShown(true);
    }

    CAccueilOptions options;
    options.player = CurrentUser;
    options.hardwareAcceleration = RegistryFlag("display accel", 1);
    options.swappedStereo = RegistryFlag("sound invert", 0);
    options.shadows = RegistryFlag("display shadow", 0);
    options.warpCache = RegistryFlag("warp cache", 1);
    options.largeDisplay = RegistryFlag("display size", 0);
    options.resumeOnMainMenu = GameStartedOnce;
    // CreateAccueil, when set, takes the place of the standard front end. The object is held to
    // the end of the function because the choices are read from its fields after Execute.
    std::unique_ptr<CAccueil> frontEnd((CreateAccueil ? CreateAccueil : &NewAccueil)(options));
    int32_t code = frontEnd->Execute();
    // Saved before the code is looked at, so the options are kept even when the player quits. This
    // also sets CurrentUser, which NewerAutosaveSide uses to find the archive.
    SaveOptions(*frontEnd);
    switch (code) {
    case CAccueil::kNewGame:
        break;
    case CAccueil::kContinue:
        // Slot 0 is the autosave. Its side is left open here; LaunchGame fills it in through
        // NewerAutosaveSide.
        results.fromSave = true;
        results.slot = 0;
        break;
    case CAccueil::kLoadSlot:
        results.fromSave = true;
        results.slot = frontEnd->loadSlot;
        results.side = frontEnd->side ? 1 : 0;
        break;
    // Other codes end the launch before the chosen display and sound are applied.
    default:
        return false;
    }
    SetPointerShown(false);

    const int32_t width = frontEnd->largeDisplay ? 800 : 640;
    const int32_t height = frontEnd->largeDisplay ? 600 : 480;
    CStr wantedDriver = frontEnd->GetDisplayDriverName();
    const bool accelerated = frontEnd->hardwareAcceleration;
    // One difference in driver, width or type is enough to reopen the display; the new pointer
    // then starts hidden.
    if (std::strcmp(wantedDriver.Text(), DisplayDriverName.Text()) != 0 ||
        DisplayWindow.GetWidth() != width || (accelerated && DisplayType != kDisplayType3D) ||
        (!accelerated && DisplayType != kDisplayTypePlain)) {
        int32_t type = !accelerated                                      ? kDisplayTypePlain
                       : GetSettingInt("Warp", "Soft", 0, kFromIni) == 1 ? kDisplayTypeSoftWarp
                                                                         : kDisplayType3D;
        ReopenDisplay(wantedDriver.Text(), width, height, type);
        ReplacePointer(false);
    }
    ChangeSound(*frontEnd);
    ShadowLevel = frontEnd->shadows ? 2 : 1;
    results.warpCache = frontEnd->warpCache;
    ShowSplash(false);
    return true;
}

bool Earlier(const uint32_t a[7], const uint32_t b[7]) {
    // Year, month, day, then the time of day in seconds.
    for (int field : {3, 2, 1}) {
        if (a[field] != b[field])
            return a[field] < b[field];
    }
    // 10:00:00 becomes 36000 and 09:59:59 becomes 35999, so one comparison settles the time of
    // day. Equal stamps give false, and element 0 takes no part.
    uint32_t secondsA = a[4] * 3600u + a[5] * 60u + a[6];
    uint32_t secondsB = b[4] * 3600u + b[5] * 60u + b[6];
    return secondsA < secondsB;
}

} // namespace

int32_t NewerAutosaveSide() {
    CStr archive;
    MakeFolderPath(AppFolders[kFolderArchive].Text(), archive);
    const uint32_t user = static_cast<uint32_t>(CurrentUser);
    // Without a celte autosave the answer is 1 at once, whether or not a paladin one exists.
    if (!OpenSaveArchive(archive.Text(), user, 0, 'c', true))
        return 1;
    uint32_t celte[7];
    // The second open puts its own stamp into the same SaveArchiveInfo, so this one is copied out
    // first.
    std::memcpy(celte, SaveArchiveInfo.timeStamp, sizeof celte);
    CloseCurrentSave();
    int32_t side = 0;
    if (OpenSaveArchive(archive.Text(), user, 0, 'p', true)) {
        // Only a strictly older celte save gives way: with equal stamps, or no paladin save, the
        // answer stays 0.
        if (Earlier(celte, SaveArchiveInfo.timeStamp))
            side = 1;
        CloseCurrentSave();
    }
    return side;
}

bool LaunchGame(LaunchResults &results) {
    // These defaults must come before the front end, which changes only what the choice calls for:
    // a new game leaves fromSave and slot as they are set here.
    results.fromSave = false;
    results.slot = 0;
    results.warpCache = true;
    results.fromFrontEnd = false;
    CStr side;
    GetSettingStr("Debug", "Side", side, "celte", kFromIni);
    // The comparison is exact: "Paladin" with a capital gives side 0.
    results.side = std::strcmp(side.Text(), "paladin") == 0 ? 1 : 0;
    const SoundSettings sound = ReadSoundSettings();
    results.voicesVolume = sound.voices;
    results.moviesVolume = sound.movies;
    if (GetSettingInt("Debug", "Accueil", 0, kFromIni) == 1) {
        if (!RunFrontEnd(results))
            return false;
        results.fromFrontEnd = true;
        // The player chose this start: what keeps it from starting is told again, even when an
        // earlier start failed on the same file.
        GameFileWarningShown = false;
    }
    // This has to follow the front end, which sets both fields and the current user. Without the
    // front end fromSave is still false and the side from the ini file stands.
    if (results.fromSave && results.slot == 0)
        results.side = NewerAutosaveSide();
    results.softBilinear = GetSettingInt("Display", "Soft Bilinear", 1, kFromIni) == 1;
    return true;
}

void SaveOptions(CAccueil &frontEnd) {
    SetSettingInt("Current profile", "user", frontEnd.currentPlayer, kFromRegistry);
    CurrentUser = frontEnd.currentPlayer;
    char profile[32];
    // Player 3 gives "Profile03", player 12 "Profile12".
    std::snprintf(profile, sizeof profile, "Profile%02u", static_cast<unsigned>(frontEnd.currentPlayer));
    SetSettingInt(profile, "Side", frontEnd.side ? 1 : 0, kFromRegistry);
    SetSettingString("Options", "display drv", frontEnd.GetDisplayDriverName().Text(), kFromRegistry);
    SetSettingInt("Options", "display size", frontEnd.largeDisplay ? 1 : 0, kFromRegistry);
    SetSettingInt("Options", "display accel", frontEnd.hardwareAcceleration ? 1 : 0, kFromRegistry);
    SetSettingInt("Options", "display shadow", frontEnd.shadows ? 1 : 0, kFromRegistry);
    SetSettingInt("Options", "warp cache", frontEnd.warpCache ? 1 : 0, kFromRegistry);
    CStr sound = frontEnd.GetSoundDriverName();
    // The choice of no sound is stored as "_none_", not as an empty name.
    SetSettingString("Options", "sound drv", sound.IsEmpty() ? kNoSoundDriver : sound.Text(), kFromRegistry);
    SetSettingInt("Options", "sound invert", frontEnd.swappedStereo ? 1 : 0, kFromRegistry);
}

bool PromptForDataCd() {
    // This first check names no label and, when it passes, ends the matter before a screen is
    // shown; the checks around the question ask for kDataCdLabel.
    if (CheckDataCd(nullptr))
        return true;
    CStr catalogs;
    GetCatalogsPath(catalogs);
    CCatalog install;
    CWStr text;
    std::string catalogPath = std::string(catalogs.Text()) + "Install.cat";
    // The text is looked up only in a catalog that loaded; if either step fails, the built-in
    // English text is shown.
    if (!install.Load(catalogPath.c_str()) || !install.GetString(kInsertCdMessage, text))
        text = kInsertCdText;

    CStr screens;
    MakeFolderPath(AppFolders[kFolderScreens].Text(), screens);
    // Widths other than 640 take the picture from the 800x600 folder.
    std::string folder =
        std::string(screens.Text()) + (DisplayWindow.GetWidth() == 640 ? "640x480\\" : "800x600\\");
    auto *picture = new CCouv(folder.c_str(), "Couv", false, false, false);
    RunTask(picture, true, false, true);
    // A pointer created here stays registered after the return, unlike the picture.
    if (!FindTask("mouse"))
        RunTask(new CMouse, true, false, true);

    bool present = CheckDataCd(kDataCdLabel);
    // The disc is checked again after each confirmed question; refusing leaves the loop with
    // present still false.
    while (!present) {
        SetPointerShown(true);
        CWidgetMessageBox box("c8msb", text.Text(), kQuestionBox);
        bool retry = box.RunModal();
        SetPointerShown(false);
        if (!retry)
            break;
        present = CheckDataCd(kDataCdLabel);
    }
    // Both ways out of the loop pass here, so the picture is removed and freed whether the disc
    // was found or refused.
    RemoveTask(picture);
    delete picture;
    ShowSplash(false);
    // Either check is enough to mount the medium, but the return value tells of the labelled disc
    // alone.
    if (present || CheckDataCd(nullptr))
        MountDataMedium();
    return present;
}
