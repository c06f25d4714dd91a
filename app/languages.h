#pragma once
// The languages the game knows and the table of those installed.
#include "framework/str.h"

#include <cstdint>

constexpr int32_t kLanguageCount = 15;
// A voices-language index that names no language.
constexpr int32_t kNoLanguage = 16;

struct LanguageNameRecord {
    char16_t displayName[32];
    char folderName[10];
};

extern const LanguageNameRecord LanguageName[kLanguageCount];

struct LanguageEntry {
    const char16_t *displayName = nullptr;
    const char *folderName = nullptr;
    bool RTLReading = false;
    bool RTLTrackBar = false;
    bool half = false;      // text-only language: voices (and localised movies) come from another
    bool loaded = false;    // installed, its locale file read
    bool ownVoices = false; // has a voices folder of its own
    int32_t voicesLanguage = kNoLanguage;
};

extern LanguageEntry LanguageTable[kLanguageCount];
// Index of the language in use; 1 until the settings are read.
extern int32_t CurrentLanguage;

// The folder name of that language; empty when it has none (or the index names no language).
CStr GetLanguageFolder(int32_t index);
// The same for CurrentLanguage.
CStr GetLanguageFolderName();
