#include "app/installation.h"

#include "app/app_settings.h"
#include "app/data_medium.h"
#include "app/fatal_error.h"
#include "framework/catalog.h"
#include "framework/data_roots.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/registry.h"
#include "framework/system_drives.h"
#include "framework/utf8.h"
#include "host/drives.h"
#include "host/files.h"
#include "host/folders.h"
#include "host/message_box.h"
#include "host/modules.h"
#include "host/options.h"

#include <cstring>
#include <string>

CStr InstallFolder;
CStr CdFolder;
int32_t InstallType = kInstallFlat;
bool UseBigFiles = false;
bool AutoEject = true;

const char kDataCdLabel[] = "TAMBOATH1";

namespace {

constexpr size_t kFolderBufferSize = 1024;

enum InstallMessage : int32_t {
    kMessageNoInstallation = 100,
    kMessageNoCdDrive = 101,
    kMessageInsertCd = 102,
    kMessageNoDvd = 103,
};

const char kNoInstallationText[] = "Could not locate game installation:\nApplication aborted...";
const char kNoCdDriveText[] = "Could not find CD-ROM drive:\nApplication aborted...";
const char16_t kInsertCdText[] = u"Please insert\nTamber's Oath CD #1\nin your CD player";
const char16_t kNoDvdText[] = u"DVD install type not yet supported:\nApplication aborted...";

// The folder the program runs from, with a final backslash: the host's --install folder, else the
// folder the program lies in. False when it is not an existing folder or does not fit in 1023
// characters.
bool FindProgramFolder(CStr &folder) {
    const std::string &given = host::GetOptions().install;
    std::string path = given.empty() ? host::ProgramFolder() : host::AbsolutePath(given);
    if (path.empty() || !host::IsDirectory(path))
        return false;
    if (path.back() == '/')
        path.back() = '\\';
    else
        path.push_back('\\');
    if (path.size() >= kFolderBufferSize)
        return false;
    folder = path.c_str();
    return true;
}

// Catalog texts are shown as they stand: never as a format, so a '%' in them stays one.
[[noreturn]] void FatalCatalogMessage(const CCatalog &catalog, int32_t id, const char *fallback) {
    CWStr text;
    if (catalog.GetString(id, text))
        FatalErrorW(1, u"%s", text.Text());
    FatalError(1, "%s", fallback);
}

[[noreturn]] void FatalCatalogMessage(const CCatalog &catalog, int32_t id, const char16_t *fallback) {
    CWStr text;
    if (!catalog.GetString(id, text))
        text = fallback;
    FatalErrorW(1, u"%s", text.Text());
}

void LoadInstallCatalog(CCatalog &catalog) {
    CStr path;
    GetCatalogsPath(path);
    path.AppendText("Install.cat");
    catalog.Load(path.Text());
}

// Asks for the data CD until its label is read; false when the player cancels. The CD drive of
// this system stands for a folder, which the question names: the player puts the disc there.
bool WaitForDataCd(const CCatalog &catalog) {
    CWStr text;
    if (!catalog.GetString(kMessageInsertCd, text))
        text = kInsertCdText;
    host::Drive drive;
    if (!CdFolder.IsEmpty() && host::FindDrive(CdFolder[0], drive) && !drive.folder.empty()) {
        text.AppendText(u"\n\n");
        text.AppendText(Utf8ToWide(std::string(1, drive.letter) + ":\\ = " + drive.folder).c_str());
    }
    while (!CheckDataCd(kDataCdLabel)) {
        if (WarningBoxW(u"%s", text.Text()) != host::kBoxOk)
            return false;
    }
    return true;
}

} // namespace

void AddDataRootIfMissing(const char *folder) {
    for (int32_t i = 0; i < GetDataRootCount(); ++i) {
        if (std::strcmp(GetDataRootPath(i).Text(), folder) == 0)
            return;
    }
    if (!AddDataRoot(folder, -1))
        return;
    int32_t index = GetDataRootCount() - 1;
    if (GetBigFileMode() && !FindChannel(index))
        OpenDataRootArchive(index);
}

bool LocateInstallation() {
    CStr folder;
    if (!FindProgramFolder(folder))
        FatalError(1, "%s", kNoInstallationText);

    const bool fromMedium = IsCdDrive(folder.Text()) || IsRemovableDrive(folder.Text());
    if (fromMedium) {
        CdFolder = folder;
        InstallFolder = folder;
        AddDataRootIfMissing(folder.Text());
        ReadSettings();
    } else {
        char appPath[kFolderBufferSize];
        if (GetAppPath("TAMBOATH.EXE", appPath, sizeof appPath))
            folder = appPath;
        if (folder.IsEmpty() || folder[folder.Length() - 1] != '\\')
            folder.AppendChar('\\');
        InstallFolder = folder;
        AddDataRootIfMissing(InstallFolder.Text());
        char cdRoot[kFolderBufferSize];
        if (FindCdDrive(cdRoot, sizeof cdRoot)) {
            if (!FindDriveByVolumeLabel(kDataCdLabel, cdRoot, sizeof cdRoot, true))
                FindCdDrive(cdRoot, sizeof cdRoot);
            CdFolder = cdRoot;
            AddDataRootIfMissing(CdFolder.Text());
            ReadSettings();
        } else {
            ReadSettings();
            CCatalog catalog;
            LoadInstallCatalog(catalog);
            FatalCatalogMessage(catalog, kMessageNoCdDrive, kNoCdDriveText);
        }
    }
    // The folders keep their letter case: on this system a path in other case may name another
    // folder, and every data path is matched ignoring case anyway.

    CCatalog catalog;
    LoadInstallCatalog(catalog);
    if (fromMedium && InstallType != kInstallVolatile)
        FatalCatalogMessage(catalog, kMessageNoInstallation, kNoInstallationText);
    if (!fromMedium && InstallType == kInstallVolatile) {
        if (!FindProgramFolder(folder))
            FatalCatalogMessage(catalog, kMessageNoInstallation, kNoInstallationText);
        InstallFolder = folder;
        MountDataMedium();
    }
    if (InstallType == kInstallFlat || InstallType == kInstallVolatile)
        CdFolder = InstallFolder;
    if (InstallType == kInstallCd) {
        if (!WaitForDataCd(catalog))
            return false;
        MountDataMedium();
    }
    if (InstallType == kInstallDvd)
        FatalCatalogMessage(catalog, kMessageNoDvd, kNoDvdText);
    return true;
}
