#pragma once
// The settings start-up reads into process-wide values: the folder table, the font settings, the
// display choice and the player profile, from the installation's TAMBOATH.INI and the registry.
// Main thread only.
#include "framework/str.h"

#include <cstdint>

// Indexes of AppFolders. Each folder is relative to the data roots and is used with a backslash
// appended; the settings folder is the fixed text "System", the others come from [Paths].
enum AppFolder : int32_t {
    kFolderModulesDecor = 0, // "Modules Decor"
    kFolderScriptDecor = 1,  // "Script Decor"
    kFolderObjets = 2,       // "Objets"
    kFolderScenario = 3,     // "Scenario"
    kFolderWarps = 4,        // "Warps"
    kFolderSound = 5,        // "Sound"
    kFolderSystem = 6,       // the settings file's folder
    kFolderLocale = 7,       // "Locale": the folder of the language folders
    kFolderInterface = 8,    // "Interface"
    kFolderScreens = 9,      // "Screens"
    kFolderMovies = 10,      // "Movies": the movie folder name inside a language folder
    kFolderEffects = 11,     // "Effects"
    kFolderArchive = 12,     // "Archive": the folder of the player profiles
    kFolderBaseDoc = 13,     // "BaseDoc"
    kFolderBaseJeu = 14,     // "BaseJeu"
    kAppFolderCount = 15
};

extern CStr AppFolders[kAppFolderCount];
// The [Paths] value name of each folder; null for the settings folder, which is not read.
extern const char *const kAppFolderKeys[kAppFolderCount];

// Indexes of the font records, here and in each language's fonts.
enum FontKind : int32_t {
    kFontDocDB = 0,
    kFontGameDB = 1,
    kFontInterf = 2,
    kFontSubTitles = 3,
    kFontMovie = 4,
    kFontKindCount = 5
};

// A font face with its height for the 640-line and the 800-line display.
struct FontSetting {
    CStr name;
    int32_t size640 = 0;
    int32_t size800 = 0;
};

// The [Fonts] of the settings file: what a language's fonts fall back to. For Interf and
// SubTitles only the first size is read; their second stays 0.
extern FontSetting FontSettings[kFontKindCount];

extern CStr ScriptAutomateFile; // [Files] "Script Automate"
extern CStr DisplayDriverName;  // [Display] "Driver", or the registry's driver for "default"
extern bool FullScreen;
// 640 x 480 until the settings are read, 800 x 600 after.
extern int32_t DisplayWidth;
extern int32_t DisplayHeight;

// Number of the player profile (the save folder "USER" and two digits); 1 until the settings are
// read.
extern int32_t CurrentUser;

// Reads the settings file once at start-up (the installation folder and the data roots must be
// set): the folder table, [Files], [Display], [Fonts], [Install], the language table with the
// choice of CurrentLanguage, and the registry's current profile. Every value has its default, but
// a settings file that is missing, empty or unreadable is the fatal error naming it.
void ReadSettings();

// [Sound] values that start-up and the game task read where they use them, with their defaults.
struct SoundSettings {
    float minDistance = 3.0f;  // "MinDist" x 0.01
    float maxDistance = 30.0f; // "MaxDist" x 0.01
    float rolloff = 1.0f;      // "Rolloff" x 0.1
    int32_t voices = 100;      // "Voices": volume of the voices
    int32_t movies = 100;      // "Movies": volume of the movies
};
SoundSettings ReadSoundSettings();
// [Warp] "Soft" = 1: the display opens in mode 1 (software warp panoramas), any other value mode 0.
int32_t ReadWarpDisplayMode();
