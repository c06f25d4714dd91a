#pragma once
// The languages the game knows and the table of those installed. Each installed language has a
// folder below the Locale folder with "Catalogs\", usually "Voices\", and a "locale.ini" that says
// whether it is complete or text-only, whose voices it borrows, whether it reads right to left and
// which fonts its screens use. Main thread only.
#include "app/app_settings.h"
#include "framework/str.h"

#include <cstdint>

constexpr int32_t kLanguageCount = 15;
// A language index that names no language.
constexpr int32_t kNoLanguage = 16;

struct LanguageNameRecord {
    char16_t displayName[32];
    char folderName[10];
};

extern const LanguageNameRecord LanguageName[kLanguageCount];

// A font name in "locale.ini" that leaves the font to the settings file's [Fonts].
extern const char kUndefinedFont[]; // "_UNDEF_"

struct LanguageEntry {
    const char16_t *displayName = nullptr;
    const char *folderName = nullptr;
    bool RTLReading = false;
    bool RTLTrackBar = false; // stored only
    bool half = false;        // text-only language: voices (and localised movies) come from another
    bool loaded = false;      // installed, its locale file read
    bool ownVoices = false;   // has a voices folder of its own
    int32_t voicesLanguage = kNoLanguage;
    FontSetting fonts[kFontKindCount];
};

extern LanguageEntry LanguageTable[kLanguageCount];
// Index of the language in use; 1 until the settings are read.
extern int32_t CurrentLanguage;
// The "locale.ini" being read.
extern CStr LocaleIniPath;

// Fills the table from the language folders below the folder (with its trailing backslash, or
// empty for languages at the top of the data roots). A language is installed when some data root
// holds its "Catalogs" folder.
void LoadLanguageTable(const char *languageFolder);
// Reads one language's "locale.ini" (through data root 0's folder) into its entry. Always true.
bool ReadLocaleIni(const char *languageFolder, int32_t index);
// The first loaded entry (and not text-only, when asked); kNoLanguage when there is none.
int32_t FindFirstLanguage(bool fullOnly);
// The first entry whose folder name equals the text ignoring case.
bool FindLanguageByFolder(const char *text, int32_t &index);

// Values of LocaleIniPath; strings up to 1023 characters.
void ReadLocaleString(const char *section, const char *key, CStr &result, const char *defaultText);
int32_t ReadLocaleInt(const char *section, const char *key, int32_t defaultValue);

// The folder name of that language; empty when it has none (or the index names no language).
CStr GetLanguageFolder(int32_t index);
// The same for CurrentLanguage.
CStr GetLanguageFolderName();

// The current language's font of that kind with its first size, or, when the language leaves it
// undefined, the settings file's.
void GetFontSetting(FontKind kind, CStr &name, int32_t &size);
// The same with both sizes.
void GetFontSettings(FontKind kind, CStr &name, int32_t &size640, int32_t &size800);
