/*
 * Fills the process-wide start-up values from the settings file and the registry, with a default
 * for each value read. ReadSettings first refuses an unusable file, then goes from folders to
 * display, fonts, installation, language and profile. The order matters for the language: its
 * table is loaded from the Locale folder read earlier, and the preset is then judged against that
 * table. The sound and warp readers stand apart: they store nothing here and read the values again
 * at each call.
 */
#include "app/app_settings.h"

#include "app/installation.h"
#include "app/languages.h"
#include "framework/folders.h"
#include "framework/errors.h"
#include "framework/settings.h"
#include "host/files.h"

#include <cstring>

CStr AppFolders[kAppFolderCount];
// Positions must follow the AppFolder indexes, because ReadSettings stores the value of key i in
// AppFolders[i]. The null at index 6 makes that loop pass over kFolderSystem and leave its text
// alone.
const char *const kAppFolderKeys[kAppFolderCount] = {
    "Modules Decor", "Script Decor", "Objets", "Scenario", "Warps",   "Sound",   nullptr,  "Locale",
    "Interface",     "Screens",      "Movies", "Effects",  "Archive", "BaseDoc", "BaseJeu"};

FontSetting FontSettings[kFontKindCount];
CStr ScriptAutomateFile;
CStr DisplayDriverName;
bool FullScreen = false;
int32_t DisplayWidth = 640;
int32_t DisplayHeight = 480;
int32_t CurrentUser = 1;

namespace {

constexpr bool kFromIni = false;
constexpr bool kFromRegistry = true;

// The folder table and "Script Automate" take at most 511 characters.
void ReadShortString(const char *section, const char *key, CStr &text) {
    char buffer[512];
    buffer[0] = '\0';
    GetSettingString(section, key, buffer, sizeof buffer, "", kFromIni);
    text = buffer;
}

// The prefix builds the key names: "DocDB" reads DocDBName, DocDBSize640 and DocDBSize800. With
// twoSizes false, "Interf" reads InterfSize into size640 and leaves size800 as it was.
void ReadFont(FontKind kind, const char *prefix, bool twoSizes) {
    FontSetting &font = FontSettings[kind];
    CStr key;
    key.Format("%sName", prefix);
    GetSettingStr("Fonts", key.Text(), font.name, "arial", kFromIni);
    if (twoSizes) {
        key.Format("%sSize640", prefix);
        font.size640 = GetSettingInt("Fonts", key.Text(), 18, kFromIni);
        key.Format("%sSize800", prefix);
        font.size800 = GetSettingInt("Fonts", key.Text(), 18, kFromIni);
    } else {
        key.Format("%sSize", prefix);
        font.size640 = GetSettingInt("Fonts", key.Text(), 18, kFromIni);
    }
}

void ReadInstallType() {
    CStr type;
    GetSettingStr("Install", "Type", type, "flat", kFromIni);
    // Compared as the upper-case text: "Flat " with its blank matches nothing and keeps the type.
    static const struct {
        const char *text;
        int32_t type;
    } kTypes[] = {
        {"FLAT", kInstallFlat}, {"VOLATILE", kInstallVolatile}, {"CD", kInstallCd}, {"DVD", kInstallDvd}};
    for (const auto &t : kTypes) {
        if (CompareNoCase(type.Text(), t.text) == 0) {
            InstallType = t.type;
            return;
        }
    }
}

// Every value has a default, so a settings file that is not there would pass unseen and the game
// would look for its data in the wrong folders: it is refused, naming it.
void CheckSettingsFile() {
    host::File file;
    char first = 0;
    // An empty file can open but gives 0 bytes, so one byte has to be read to tell it from a
    // usable one.
    const bool readable = file.Open(GetSettingsFilePath().Text(), host::File::kRead) && file.Read(&first, 1) == 1;
    const bool failed = file.HasError();
    file.Close();
    if (!readable || failed)
        ThrowError("%s\\TAMBOATH.INI:\nthe settings file is missing, empty or unreadable...",
                   AppFolders[kFolderSystem].Text());
}

} // namespace

void ReadSettings() {
    CheckSettingsFile();
    for (int32_t i = 0; i < kAppFolderCount; ++i) {
        if (kAppFolderKeys[i])
            ReadShortString("Paths", kAppFolderKeys[i], AppFolders[i]);
    }
    ReadShortString("Files", "Script Automate", ScriptAutomateFile);

    GetSettingStr("Display", "Driver", DisplayDriverName, "default", kFromIni);
    // Only the exact lower-case word defers to the registry; "Default" is taken as a driver name.
    if (std::strcmp(DisplayDriverName.Text(), "default") == 0)
        GetSettingStr("Options", "display drv", DisplayDriverName, "display", kFromRegistry);
    FullScreen = GetSettingInt("Display", "FullScreen", 1, kFromIni) != 0;
    DisplayWidth = 800;
    DisplayHeight = 600;

    ReadFont(kFontDocDB, "DocDB", true);
    ReadFont(kFontGameDB, "GameDB", true);
    ReadFont(kFontSubTitles, "SubTitles", false);
    ReadFont(kFontInterf, "Interf", false);
    ReadFont(kFontMovie, "Movie", true);

    ReadInstallType();
    // Only 1 switches this on: UseBIF=2 counts as off, while FullScreen above takes any non-zero
    // value as on.
    UseBigFiles = GetSettingInt("Install", "UseBIF", 0, kFromIni) == 1;
    AutoEject = GetSettingInt("Install", "Auto-Eject", 1, kFromIni) == 1;

    // An empty Locale folder puts the language folders at the top of the data roots.
    CStr languageFolder;
    if (!AppFolders[kFolderLocale].IsEmpty())
        MakeFolderPath(AppFolders[kFolderLocale].Text(), languageFolder);
    LoadLanguageTable(languageFolder.Text());
    int32_t preset = GetSettingInt("Locale", "Preset", -1, kFromIni);
    // The range test comes before the table is indexed, so the default -1 or too large a preset
    // goes to the fallback, as does a language that is not loaded.
    if (preset >= 0 && preset < kLanguageCount && LanguageTable[preset].loaded) {
        CurrentLanguage = preset;
    } else {
        int32_t first = FindFirstLanguage(false);
        // The kNoLanguage result is not kept as the current language; index 0 stands in for it.
        CurrentLanguage = first == kNoLanguage ? 0 : first;
    }

    CurrentUser = GetSettingInt("Current profile", "user", 1, kFromRegistry);
}

SoundSettings ReadSoundSettings() {
    SoundSettings sound;
    // Whole numbers in the file become fractions: MinDist=250 gives 2.5 and Rolloff=5 gives 0.5.
    // The two volumes are passed on unscaled.
    sound.minDistance = GetSettingInt("Sound", "MinDist", 300, kFromIni) * 0.01f;
    sound.maxDistance = GetSettingInt("Sound", "MaxDist", 3000, kFromIni) * 0.01f;
    sound.rolloff = GetSettingInt("Sound", "Rolloff", 10, kFromIni) * 0.1f;
    sound.voices = GetSettingInt("Sound", "Voices", 100, kFromIni);
    sound.movies = GetSettingInt("Sound", "Movies", 100, kFromIni);
    return sound;
}

int32_t ReadWarpDisplayMode() {
    return GetSettingInt("Warp", "Soft", 0, kFromIni) == 1 ? 1 : 0;
}
