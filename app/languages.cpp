/*
 * Builds the table of installed languages and answers questions about it. LoadLanguageTable probes
 * the data roots for each language's folders, has ReadLocaleIni fill the entries of the installed
 * ones, then settles whose voices the text-only ones borrow. The reading helpers share
 * LocaleIniPath, which must name the right file before they are called. Font queries take the
 * current language's font if it names one, otherwise the settings file's.
 */
#include "app/languages.h"

#include "framework/data_roots.h"
#include "framework/ini_file.h"

#include <cstring>

// The position in this list is the language index, and LanguageTable runs parallel to it, so index
// 1 is French. A folder name has room for 9 characters and its terminator.
const LanguageNameRecord LanguageName[kLanguageCount] = {
    {u"English", "english"},  {u"Français", "french"},    {u"Deutsch", "german"},
    {u"Italiano", "italian"}, {u"Espagnol", "spanish"},   {u"Néerlandais", "dutch"},
    {u"Suédois", "swedish"},  {u"Portugais", "portugue"}, {u"Russe", "russian"},
    {u"Polonais", "polish"},  {u"Hongrois", "hungaria"},  {u"Tchèque", "czech"},
    {u"Chinois", "chinese"},  {u"Hébreu", "hebrew"},      {u"USA", "US"},
};

const char kUndefinedFont[] = "_UNDEF_";

LanguageEntry LanguageTable[kLanguageCount];
int32_t CurrentLanguage = 1;
CStr LocaleIniPath;

namespace {

// The language folder, the language's folder name, a backslash and the sub-folder.
CStr LanguageSubFolder(const char *languageFolder, int32_t index, const char *sub) {
    CStr path(languageFolder);
    path.AppendText(LanguageName[index].folderName);
    path.AppendChar('\\');
    path.AppendText(sub);
    return path;
}

// Looked for as a folder in every data root, on disk or in the root's archive.
bool InSomeDataRoot(const CStr &folder) {
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (FileExists(folder.Text(), root, false, true))
            return true;
    }
    return false;
}

bool IsTrue(const char *key) {
    // Only the word TRUE, in whatever letter case, counts; "1" or "yes" reads as false.
    CStr text;
    ReadLocaleString("Language", key, text, "false");
    return CompareNoCase(text.Text(), "TRUE") == 0;
}

void ReadLocaleFont(FontSetting &font, const char *prefix, bool twoSizes) {
    CStr key;
    // The prefix "DocDB" gives the keys "DocDBName", "DocDBSize640" and "DocDBSize800". With one
    // size, "Interf" gives "InterfName" and "InterfSize", whose value fills both size fields.
    key.Format("%sName", prefix);
    ReadLocaleString("Fonts", key.Text(), font.name, kUndefinedFont);
    if (twoSizes) {
        key.Format("%sSize640", prefix);
        font.size640 = ReadLocaleInt("Fonts", key.Text(), 18);
        key.Format("%sSize800", prefix);
        font.size800 = ReadLocaleInt("Fonts", key.Text(), 18);
    } else {
        key.Format("%sSize", prefix);
        font.size640 = font.size800 = ReadLocaleInt("Fonts", key.Text(), 18);
    }
}

// The current language's record of that kind, or null when it leaves the font to the settings
// file. A language that was never read has no fonts of its own either (its names are empty).
const FontSetting *LanguageFont(FontKind kind) {
    // kNoLanguage is 16, beyond the last index 14, so it is turned away here as well.
    if (CurrentLanguage < 0 || CurrentLanguage >= kLanguageCount || kind < 0 || kind >= kFontKindCount)
        return nullptr;
    const FontSetting &font = LanguageTable[CurrentLanguage].fonts[kind];
    // The name decides for the whole record: without one, the sizes read from the locale file are
    // ignored too.
    if (font.name.IsEmpty() || std::strcmp(font.name.Text(), kUndefinedFont) == 0)
        return nullptr;
    return &font;
}

const FontSetting &ChosenFont(FontKind kind) {
    if (const FontSetting *font = LanguageFont(kind))
        return *font;
    // A kind out of range gets a default record rather than an index outside FontSettings. It is
    // static because a reference to it is returned.
    static const FontSetting kNone;
    return kind >= 0 && kind < kFontKindCount ? FontSettings[kind] : kNone;
}

} // namespace

void LoadLanguageTable(const char *languageFolder) {
    if (!languageFolder)
        languageFolder = "";
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        // Languages that are not installed get their names too, so GetLanguageFolder answers for
        // each valid index once this has run.
        LanguageTable[i].displayName = LanguageName[i].displayName;
        LanguageTable[i].folderName = LanguageName[i].folderName;
    }
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (InSomeDataRoot(LanguageSubFolder(languageFolder, i, "Catalogs\\"))) {
            ReadLocaleIni(languageFolder, i);
        } else {
            // Not installed, but its voices may still be borrowed by a text-only language.
            LanguageTable[i].loaded = false;
            LanguageTable[i].ownVoices = InSomeDataRoot(LanguageSubFolder(languageFolder, i, "Voices\\"));
        }
    }
    // This pass waits until all entries are read, since a language may borrow from one with a
    // higher index. The lender needs only a voices folder: with VoicesLang=english and English
    // present as voices alone, index 0 stays. "default" left 16 here, which is out of range, so
    // the first complete loaded language is taken, or kNoLanguage when there is none.
    for (LanguageEntry &entry : LanguageTable) {
        if (!entry.loaded || !entry.half)
            continue;
        int32_t voices = entry.voicesLanguage;
        if (voices < 0 || voices >= kLanguageCount || !LanguageTable[voices].ownVoices)
            entry.voicesLanguage = FindFirstLanguage(true);
    }
}

bool ReadLocaleIni(const char *languageFolder, int32_t index) {
    if (!languageFolder)
        languageFolder = "";
    LanguageEntry &entry = LanguageTable[index];
    // Set before the first read below, since the ReadLocale calls all use this path; it keeps
    // naming this language's file afterwards.
    LocaleIniPath = GetDataRootPath(0);
    LocaleIniPath.Append(LanguageSubFolder(languageFolder, index, "locale.ini"));

    CStr type;
    ReadLocaleString("Language", "Type", type, "full");
    entry.half = CompareNoCase(type.Text(), "HALF") == 0;
    bool voicesKnown = false;
    // A text-only language fails this test even with a Voices folder of its own: it is marked as
    // having none and takes its voices from VoicesLang.
    if (!entry.half && InSomeDataRoot(LanguageSubFolder(languageFolder, index, "Voices\\"))) {
        entry.ownVoices = true;
        voicesKnown = true; // the voices language is left as it was
    }
    if (!voicesKnown) {
        entry.ownVoices = false;
        CStr voices;
        ReadLocaleString("Language", "VoicesLang", voices, "default");
        // The name is looked up in the fixed list, so a language not read yet is found too. An
        // unknown name ends as kNoLanguage, just like "default".
        int32_t found = kNoLanguage;
        if (CompareNoCase(voices.Text(), "DEFAULT") == 0 || !FindLanguageByFolder(voices.Text(), found))
            found = kNoLanguage;
        entry.voicesLanguage = found;
    }
    entry.RTLReading = IsTrue("RTLReading");
    entry.RTLTrackBar = IsTrue("RTLTrackBar");

    ReadLocaleFont(entry.fonts[kFontDocDB], "DocDB", true);
    ReadLocaleFont(entry.fonts[kFontGameDB], "GameDB", true);
    ReadLocaleFont(entry.fonts[kFontSubTitles], "SubTitles", false);
    ReadLocaleFont(entry.fonts[kFontInterf], "Interf", false);
    ReadLocaleFont(entry.fonts[kFontMovie], "Movie", true);
    entry.loaded = true;
    return true;
}

int32_t FindFirstLanguage(bool fullOnly) {
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (LanguageTable[i].loaded && (!fullOnly || !LanguageTable[i].half))
            return i;
    }
    return kNoLanguage;
}

bool FindLanguageByFolder(const char *text, int32_t &index) {
    if (!text)
        return false;
    // The index is written only on a match; otherwise the caller's value stays.
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (CompareNoCase(LanguageName[i].folderName, text) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

void ReadLocaleString(const char *section, const char *key, CStr &result, const char *defaultText) {
    char buffer[1024];
    buffer[0] = '\0';
    ReadIniString(LocaleIniPath.Text(), section, key, buffer, sizeof buffer, defaultText);
    result = buffer;
}

int32_t ReadLocaleInt(const char *section, const char *key, int32_t defaultValue) {
    return ReadIniInt(LocaleIniPath.Text(), section, key, defaultValue);
}

CStr GetLanguageFolder(int32_t index) {
    // The folder name is null until LoadLanguageTable has run, which gives an empty string here.
    if (index < 0 || index >= kLanguageCount || !LanguageTable[index].folderName)
        return CStr();
    return CStr(LanguageTable[index].folderName);
}

CStr GetLanguageFolderName() {
    return GetLanguageFolder(CurrentLanguage);
}

void GetFontSetting(FontKind kind, CStr &name, int32_t &size) {
    const FontSetting &font = ChosenFont(kind);
    name = font.name;
    size = font.size640;
}

void GetFontSettings(FontKind kind, CStr &name, int32_t &size640, int32_t &size800) {
    const FontSetting &font = ChosenFont(kind);
    name = font.name;
    size640 = font.size640;
    size800 = font.size800;
}
