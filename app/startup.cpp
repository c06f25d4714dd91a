#include "app/startup.h"

#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/fatal_error.h"
#include "app/game.h"
#include "app/installation.h"
#include "app/languages.h"
#include "app/pictures.h"
#include "framework/data_roots.h"
#include "framework/debug_stream.h"
#include "framework/errors.h"
#include "framework/exceptions.h"
#include "framework/folders.h"
#include "framework/input.h"
#include "framework/master_input.h"
#include "framework/save_archive.h"
#include "framework/settings.h"
#include "framework/system_drives.h"
#include "framework/system_files.h"
#include "framework/system_process.h"
#include "framework/task_registry.h"
#include "framework/utf8.h"
#include "host/display.h"
#include "host/files.h"
#include "host/message_box.h"
#include "host/modules.h"
#include "host/options.h"
#include "host/single_instance.h"
#include "media/sound_driver.h"
#include "platform/display_setup.h"
#include "platform/display_window.h"
#include "ui/bulle.h"
#include "ui/copy_voices.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

CTimedEvent FrameEvent;
CApplication gApplication;
bool StartupDone = false;

const char kAppTitle[] = "Tamber's Oath";
const char kDisplayErrorText[] = "Could not initialize display:\nApplication aborted...";
const char kInstanceName[] = "_TAMBER_OATH_";

namespace {

[[maybe_unused]] constexpr bool kFromIni = false;
constexpr bool kFromRegistry = true;
// Pointer motion is doubled on its way to the screen.
constexpr float kPointerSpeed = 2.0f;
// The number of voice files the copy's progress is measured against.
constexpr int32_t kVoiceFileCount = 2885;
constexpr char kNoSoundDriver[] = "_none_";

bool gExitDone = true;
// Set when the program ends because of an error: the game may have stopped half-way through a
// change, and nothing of it is written then.
bool gEndingOnError = false;

void OpenStartDisplay() {
    if (!EnumDisplayDrivers())
        FatalError(1, "%s", kDisplayErrorText);
    bool opened = false;
    try {
        opened = OpenDisplayMode(DisplayDriverName.Text(), DisplayWidth, DisplayHeight, FullScreen, kAppTitle,
                                 1, ReadWarpDisplayMode());
    } catch (const Zarnex::CException &) {
        opened = false;
    }
    if (!opened)
        FatalError(1, "%s", kDisplayErrorText);
}

void StartSound() {
    CStr driverName;
    GetSettingStr("Options", "sound drv", driverName, "", kFromRegistry);
    const SoundSettings settings = ReadSoundSettings();
    bool initialised = InitSound(settings.minDistance, settings.maxDistance, settings.rolloff);
    const bool none = std::strcmp(driverName.Text(), kNoSoundDriver) == 0;
    int32_t index = 0;
    if (!driverName.IsEmpty() && SoundDriverCount > 0 && !none) {
        for (int32_t i = 0; i < SoundDriverCount; ++i) {
            if (std::strcmp(SoundDrivers[static_cast<size_t>(i)]->description.Text(), driverName.Text()) == 0) {
                index = i;
                break;
            }
        }
    }
    if (!none && initialised && SoundDriverCount > 0 && OpenSoundDriver(MainWindow(), index, true) &&
        GetSettingInt("Options", "sound invert", 0, kFromRegistry) == 1)
        SetSoundStereoInvert(true);
    InitSoundStreams();
}

void StartInterfaces() {
    CStr folder;
    MakeFolderPath(AppFolders[kFolderInterface].Text(), folder);
    CStr fontName;
    int32_t fontSize = 0;
    GetFontSetting(kFontInterf, fontName, fontSize);
    CStr catalogs;
    GetCatalogsPath(catalogs);
    std::string catalog = std::string(catalogs.Text()) + "tales.cat";
    InitInterfaces(folder.Text(), ".txt", folder.Text(), catalog.c_str(), fontName.Text(), fontSize);
    if (CurrentLanguage >= 0 && CurrentLanguage < kLanguageCount && LanguageTable[CurrentLanguage].RTLReading)
        SetRightToLeft(true);
}

// Without --install the installation is the program's own folder. When that folder holds none, a
// person who just built the program gets told so plainly before the engine's own messages, which
// only name the first data file they miss.
void TellOfAMissingInstallation() {
    if (!host::GetOptions().install.empty())
        return;
    const std::string folder = host::ProgramFolder();
    if (folder.empty() || host::PathExists(folder + "/System/TAMBOATH.INI"))
        return;
    std::fprintf(stderr,
                 "tamboath: %s holds no installation (no System/TAMBOATH.INI); name one with --install DIR\n",
                 folder.c_str());
    std::fflush(stderr);
}

} // namespace

bool AppStart(CApplication &application) {
    gApplication = application;
    gExitDone = false;
    gEndingOnError = false;
    if (CreateInstanceMapping(kInstanceName)) {
        // Refused, as ever, but not in silence: whoever started this copy (a script, a second
        // click) learns why it ended, and a script sees a failure.
        std::fprintf(stderr, "tamboath: another copy is already running (lock %s)\n",
                     host::InstanceLockPath(kInstanceName).c_str());
        std::fflush(stderr);
        application.Exit(kExitAnotherCopy);
    }
    IsNtFamily = GetOSVersionCode() == 5 || GetOSVersionCode() == 6;
    RegisterInputCallbacks(kPointerSpeed);
    FrameEvent.updateCallback = CEventCallback(&OnFrame);
    AppFolders[kFolderSystem] = "System";
    TellOfAMissingInstallation();
    if (!LocateInstallation())
        return false;
    OpenStartDisplay();
    SetWindowIcon(nullptr, MainWindow());
    ShowSplash(false);
    StartSound();
    StartInterfaces();
    CreateStandardTasks();
    SaveVersion = kSaveVersion;
    SaveRevision = kSaveRevision;
    if (InstallType == kInstallCd || InstallType == kInstallDvd)
        StartVoicesCopy();
    gTasksActivated = 1;
    FrameEvent.Start();
    PlayLogoMovies();
    StartupDone = true;
    return true;
}

void CreateStandardTasks() {
    auto *master = new CMasterInput;
    master->quitRequest = 0;
    RunTask(master, false, false, true);
    auto *mouse = new CMouse;
    mouse->shown = false;
    RunTask(mouse, true, false, true);
    RunTask(new CBulle, true, false, true);
}

void StartVoicesCopy() {
    if (GetSettingInt("Options", "FastVoices", 0, kFromRegistry) != 1 ||
        GetSettingInt("Current profile", "FVInstalled", 0, kFromRegistry) != 0)
        return;
    CStr voices;
    GetVoicesPath(voices);
    std::string destination = std::string(InstallFolder.Text()) + voices.Text();
    std::string test = destination;
    if (test.size() > 3 && test.back() == '\\')
        test.pop_back();
    if (!IsDirectory(test.c_str())) {
        size_t cut = test.rfind('\\');
        std::string parent = cut == std::string::npos ? test : test.substr(0, cut);
        if (!IsDirectory(parent.c_str()) && !CreateDir(parent.c_str()))
            return;
        if (!CreateDir(test.c_str()))
            return;
    }
    std::string source = std::string(CdFolder.Text()) + voices.Text();
    // Owned here to the end: a program that ends during the copy deletes it on its way out.
    auto task = std::make_unique<CCopyVoicesTask>(source.c_str(), destination.c_str(), kVoiceFileCount);
    if (RunTask(task.get(), false, true, false))
        SetSettingInt("Current profile", "FVInstalled", 1, kFromRegistry);
    task.reset();
    ShowSplash(false);
}

void PlayLogoMovies() {
    CStr folder;
    MakeFolderPath(AppFolders[kFolderMovies].Text(), folder);
    int32_t volume = ReadSoundSettings().movies;
    PlayMovie(folder.Text(), "LogoC", volume, nullptr, nullptr, nullptr, 25, 15);
    PlayMovie(folder.Text(), "LogoD", volume, nullptr, nullptr, nullptr, 25, 15);
    // The numbered movies go on while the volume reads 0; they end at the first one missing, or
    // a volume of 0 would hold start-up for ever.
    for (int32_t n = 0;; ++n) {
        std::string name = "LogoD" + std::to_string(n);
        PlayMovie(folder.Text(), name.c_str(), 100, nullptr, nullptr, nullptr, 25, 15);
        if (!MovieExists(folder.Text(), name.c_str()) || ReadSoundSettings().movies != 0)
            break;
    }
}

namespace {

// A save the in-game menu asked for but the game could not write yet (the player saved in the
// frame the program ended, inside the menu) is written with the game's own writer while the game is
// still whole. An end from inside the game's step (the data-disc prompt of a quest being loaded)
// leaves a game that no save may hold: nothing is written, the previous save stays. The engine's
// own request is never pending here: the frame that raises it writes it right after its step.
void WritePendingSave() {
    auto *game = dynamic_cast<CGame *>(FindTask("Game"));
    if (!game || gEndingOnError || game->stepping)
        return;
    try {
        game->CarryOutSaveRequests(false);
    } catch (const std::exception &error) {
        // The exit discards the archive left open; the previous save stays as it was.
        DebugStream << "the pending save could not be written: " << error.what() << "\n";
    }
}

} // namespace

void RemoveGameTask() {
    if (CTask *game = FindTask("Game")) {
        RemoveTask(game);
        delete game;
    }
}

namespace {

// Takes every task off the list with its draw entry; deletes them when the list owns them.
void ClearTaskList(CObjList &list, bool owned) {
    while (CNamedObject *node = list.PopBack()) {
        auto *task = static_cast<CTask *>(node);
        if (CNamedObject *entry = GetDrawList().FindById(task->id)) {
            GetDrawList().Remove(entry);
            delete entry;
        }
        if (owned)
            delete task;
    }
}

} // namespace

void AppExit() {
    if (gExitDone)
        return;
    gExitDone = true;
    // Before anything draws again (a pending save renders its thumbnail into the back buffer).
    host::GetDisplay().KeepLastPicture();
    WritePendingSave();
    RemoveGameTask();
    CloseSaveArchiveIfOpen();
    CloseSoundStreams();
    ShutdownSound();
    ClearTaskList(GetTaskRegistry(), true);
    // The program's end has left every modal loop on its way here (CApplication::Exit), so the
    // stack is empty; a screen still on it belongs to a caller that deletes it, often a local.
    ClearTaskList(GetModalStack(), false);
    ShutdownInterfaces();
    StartupDone = false;
    SetBigFileMode(false);
    ClearDataRoots();
    CloseInstanceMapping();
    SetDataMediumReady(false);
    if (IsNtFamily)
        CloseVolume();
    else
        CloseVwin32();
    FrameEvent.Unschedule();
    MessagePumpEvent.Unschedule();
    DisplayWindow.Close();
}

void ShowRunTimeException(const std::string &text) {
    // The engine's messages are Windows-1252 up to here, like every other box's.
    host::ShowMessageBox("Error", AnsiToUtf8(("Run-Time Exception:\n\n" + text).c_str()), host::BoxButtons::Ok,
                         host::BoxIcon::Error);
    gEndingOnError = true;
    AppExit();
}
