#include "framework/folders.h"

#include "app/app_settings.h"
#include "app/installation.h"
#include "app/languages.h"
#include "framework/data_roots.h"
#include "host/files.h"

bool MakeFolderPath(const char *text, CStr &path) {
    if (!text || !*text) {
        path = CStr(1, '\\');
        return true;
    }
    path = text;
    if (path[path.Length() - 1] != '\\')
        path.AppendChar('\\');
    return true;
}

CStr &GetLanguageDataPath(CStr &path) {
    MakeFolderPath(AppFolders[kFolderLocale].Text(), path);
    path.Append(GetLanguageFolderName());
    path.AppendChar('\\');
    return path;
}

CStr &GetCatalogsPath(CStr &path) {
    GetLanguageDataPath(path);
    path.AppendText("Catalogs\\");
    return path;
}

namespace {

// The folder of the language whose voices (and localised movies) the current language uses.
CStr &VoicesLanguagePath(CStr &path) {
    bool borrowed =
        CurrentLanguage >= 0 && CurrentLanguage < kLanguageCount && LanguageTable[CurrentLanguage].half;
    if (!borrowed)
        return GetLanguageDataPath(path);
    MakeFolderPath(AppFolders[kFolderLocale].Text(), path);
    path.Append(GetLanguageFolder(LanguageTable[CurrentLanguage].voicesLanguage));
    path.AppendChar('\\');
    return path;
}

bool HeldByADataRoot(const CStr &name) {
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (FileExists(name.Text(), root, true, true))
            return true;
    }
    return false;
}

} // namespace

CStr &GetVoicesPath(CStr &path) {
    VoicesLanguagePath(path);
    path.AppendText("Voices\\");
    return path;
}

CStr &GetMoviesPath(CStr &path) {
    VoicesLanguagePath(path);
    path.Append(AppFolders[kFolderMovies]);
    if (path.IsEmpty() || path[path.Length() - 1] != '\\')
        path.AppendChar('\\');
    return path;
}

bool GetProfileFolder() {
    CStr base;
    MakeFolderPath(AppFolders[kFolderArchive].Text(), base);
    base = base.Left(base.Length() - 1);
    if (!HeldByADataRoot(base) && !host::CreateFolder(ConcatStrStr(InstallFolder, base).Text()))
        return false;
    CStr profile;
    profile.Format("%s\\USER%02u", base.Text(), static_cast<unsigned>(CurrentUser));
    if (!HeldByADataRoot(profile)) {
        CStr folder;
        folder.Format("%s%s\\USER%02u", InstallFolder.Text(), base.Text(),
                      static_cast<unsigned>(CurrentUser));
        if (!host::CreateFolder(folder.Text()))
            return false;
    }
    return true;
}
