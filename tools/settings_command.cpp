// tbotool settings: the settings and the language table that start-up would read from an
// installation, without starting anything and without looking for the data CD.
#include "app/app_settings.h"
#include "app/installation.h"
#include "app/languages.h"
#include "framework/data_roots.h"
#include "host/files.h"
#include "host/folders.h"
#include "tools/commands.h"
#include "framework/utf8.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

// The values as a fresh process holds them before its start-up.
void ResetStartupValues(const std::string &installFolder) {
    // These are process-wide values, so whatever an earlier command in the same process left must
    // be cleared before ReadSettings runs.
    SetBigFileMode(false);
    ClearDataRoots();
    for (CStr &folder : AppFolders)
        folder = "";
    // Has to follow the loop above, which empties this entry with the rest.
    AppFolders[kFolderSystem] = "System";
    for (LanguageEntry &entry : LanguageTable)
        entry = LanguageEntry();
    CurrentLanguage = 1;
    CurrentUser = 1;
    InstallType = kInstallFlat;
    UseBigFiles = false;
    AutoEject = true;
    InstallFolder = installFolder.c_str();
    // The CD folder is simply the installation folder, so no drive has to be searched.
    CdFolder = InstallFolder;
    // Comes after ClearDataRoots and the assignment of InstallFolder, and leaves the installation
    // as the only root.
    AddDataRoot(InstallFolder.Text());
}

// Prints one value per line as words separated by blanks. It reads the globals directly, so it has
// to run after ReadSettings.
void PrintSettings() {
    std::printf("InstallType %d\n", InstallType);
    std::printf("UseBigFiles %d\n", UseBigFiles ? 1 : 0);
    std::printf("AutoEject %d\n", AutoEject ? 1 : 0);
    std::printf("DisplayDriver %s\n", DisplayDriverName.Text());
    std::printf("FullScreen %d\n", FullScreen ? 1 : 0);
    std::printf("Language %d %s\n", CurrentLanguage, GetLanguageFolderName().Text());
    for (int32_t i = 0; i < kAppFolderCount; ++i) {
        // The value names have blanks; here they are one word.
        std::string name = kAppFolderKeys[i] ? kAppFolderKeys[i] : "System";
        for (char &c : name)
            if (c == ' ')
                c = '_';
        // An unset folder gives a line with the name alone, without a trailing blank.
        if (AppFolders[i].IsEmpty())
            std::printf("Folder %s\n", name.c_str());
        else
            std::printf("Folder %s %s\n", name.c_str(), AppFolders[i].Text());
    }
    for (int32_t kind = 0; kind < kFontKindCount; ++kind) {
        CStr face;
        int32_t size640 = 0, size800 = 0;
        GetFontSettings(static_cast<FontKind>(kind), face, size640, size800);
        std::printf("Font %d %s %d %d\n", kind, face.Text(), size640, size800);
    }
}

} // namespace

int RunSettings(const std::vector<std::string> &args) {
    // A lone argument beginning with "--" is taken for a mistyped option and not for a folder.
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
        std::fputs("usage: tbotool settings INSTALL_DIR\n", stderr);
        return 64;
    }
    // Both folder checks come before any global is touched, so a wrong path leaves the process
    // state as it was.
    std::string folder = host::AbsolutePath(args[0]);
    if (folder.empty() || !host::IsDirectory(folder)) {
        std::fprintf(stderr, "tbotool settings: %s: not a folder\n", args[0].c_str());
        return 1;
    }
    // Removes the closing slash so that the backslash added below is the only separator at the
    // end.
    if (folder.back() == '/')
        folder.pop_back();
    try {
        ResetStartupValues(folder + "\\");
        ReadSettings();
        PrintSettings();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tbotool settings: %s\n", AnsiToUtf8(e.what()).c_str());
        // The roots are cleared on failure as on success, so the installation does not stay a data
        // root after the command.
        ClearDataRoots();
        return 1;
    }
    ClearDataRoots();
    return 0;
}

} // namespace tools
