#include "framework/folders.h"

#include "app/app_settings.h"
#include "app/installation.h"
#include "app/languages.h"
#include "framework/data_roots.h"
#include "host/files.h"

#include <cerrno>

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

// A folder of that name below a data root; a plain file of the name holds no folder, and the
// folder's creation then names it.
bool HeldByADataRoot(const CStr &name) {
    for (int32_t root = 0; root < GetDataRootCount(); ++root) {
        if (host::IsDirectory(std::string(GetDataRootPath(root).Text()) + name.Text()))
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
    std::string failedFolder;
    int32_t error = 0;
    return GetProfileFolder(failedFolder, error);
}

bool GetProfileFolder(std::string &failedFolder, int32_t &error) {
    CStr base;
    MakeFolderPath(AppFolders[kFolderArchive].Text(), base);
    base = base.Left(base.Length() - 1);
    CStr profile;
    profile.Format("%s\\USER%02u", base.Text(), static_cast<unsigned>(CurrentUser));
    for (const CStr *folder : {&base, &profile}) {
        if (HeldByADataRoot(*folder) ||
            host::CreateFolder(ConcatStrStr(InstallFolder, *folder).Text(), error))
            continue;
        failedFolder = folder->Text();
        // A data root holds the archive folder's name as a file as well as a folder: the profile
        // then cannot be made inside it, and what stands in the way is that file.
        if (folder == &profile && error == ENOTDIR) {
            failedFolder = base.Text();
            error = EEXIST;
        }
        return false;
    }
    return true;
}
