#pragma once
// The settings start-up reads into process-wide values.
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

// Number of the player profile (the save folder "USER" and two digits); 1 until the settings are
// read.
extern int32_t CurrentUser;
