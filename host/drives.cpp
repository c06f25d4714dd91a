#include "host/drives.h"

#include "host/files.h"
#include "host/folders.h"
#include "host/modules.h"
#include "host/options.h"
#include "host/registry_file.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace host {

namespace {

constexpr uint32_t kCarry = 1;

struct Table {
    std::mutex mutex;
    std::vector<Drive> drives;
    std::vector<bool> volumeOpen; // one per drive letter A-Z
    bool initialised = false;
};

Table &GetTable() {
    static Table table;
    return table;
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The host's --install folder, else the program's own; empty when it is a drive path itself.
std::string InstallationFolder() {
    const std::string &given = GetOptions().install;
    if (given.size() >= 2 && given[1] == ':')
        return std::string();
    return given.empty() ? ProgramFolder() : AbsolutePath(given);
}

// A pseudo CD's folder as named in the registry file: a relative one lies in the installation
// folder, so an installation that carries its disc can be moved or renamed with it.
std::string PseudoCdFolder(const std::string &named) {
    if (named[0] == '/')
        return named;
    const std::string install = InstallationFolder();
    if (install.empty())
        return named;
    return install.back() == '/' ? install + named : install + "/" + named;
}

void InitialiseLocked(Table &t) {
    if (t.initialised)
        return;
    t.initialised = true;
    t.volumeOpen.assign(26, false);
    Drive disk;
    disk.letter = 'C';
    disk.type = DriveType::Fixed;
    disk.folder = "/";
    t.drives.push_back(disk);

    const std::string key = "software\\Zarn\\Tamber's Oath\\Pseudo CD";
    std::string folder, label, letter;
    if (!RegistryGetString(key, "Folder", folder) || folder.empty()) {
        // The game refuses to start from a hard disk on a machine without a CD drive, so one
        // is always there: over the installation folder, without a volume label.
        Drive cd;
        cd.letter = 'D';
        cd.type = DriveType::CdRom;
        cd.folder = InstallationFolder();
        if (!cd.folder.empty())
            t.drives.push_back(cd);
    } else {
        RegistryGetString(key, "Label", label);
        Drive cd;
        cd.letter = 'D';
        if (RegistryGetString(key, "Letter", letter) && std::isalpha(static_cast<unsigned char>(letter[0])) &&
            Upper(letter[0]) != 'C')
            cd.letter = Upper(letter[0]);
        cd.type = DriveType::CdRom;
        cd.folder = PseudoCdFolder(folder);
        cd.label = label;
        t.drives.push_back(cd);
    }
}

Drive *FindLocked(Table &t, char letter) {
    letter = Upper(letter);
    for (Drive &d : t.drives)
        if (d.letter == letter)
            return &d;
    return nullptr;
}

bool IsRemovableType(DriveType type) {
    return type == DriveType::CdRom || type == DriveType::Removable;
}

// A removable drive stands for a folder: while the folder is missing the drive is empty, as a
// drive whose disc was taken out, and it holds its medium again once the folder is back. Called
// outside the table's lock (the check reads the disk).
bool HoldsMedium(const Drive &d) {
    return d.hasMedium && (!IsRemovableType(d.type) || IsDirectory(d.folder));
}

} // namespace

std::vector<Drive> GetDrives() {
    std::vector<Drive> drives;
    {
        Table &t = GetTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        InitialiseLocked(t);
        drives = t.drives;
    }
    for (Drive &d : drives)
        d.hasMedium = HoldsMedium(d);
    return drives;
}

void ResetDriveTable() {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.drives.clear();
    t.volumeOpen.clear();
    t.initialised = false;
}

bool FindDrive(char letter, Drive &drive) {
    {
        Table &t = GetTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        InitialiseLocked(t);
        Drive *d = FindLocked(t, letter);
        if (!d)
            return false;
        drive = *d;
    }
    drive.hasMedium = HoldsMedium(drive);
    return true;
}

void SetPseudoCdDrive(const std::string &folder, const std::string &label, char letter) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    letter = Upper(letter);
    t.drives.erase(
        std::remove_if(t.drives.begin(), t.drives.end(),
                       [&](const Drive &d) { return d.type == DriveType::CdRom || d.letter == letter; }),
        t.drives.end());
    Drive cd;
    cd.letter = letter;
    cd.type = DriveType::CdRom;
    cd.folder = folder;
    cd.label = label;
    t.drives.push_back(cd);
    std::sort(t.drives.begin(), t.drives.end(),
              [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
}

void RemovePseudoCdDrive() {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    t.drives.erase(std::remove_if(t.drives.begin(), t.drives.end(),
                                  [](const Drive &d) { return d.type == DriveType::CdRom; }),
                   t.drives.end());
}

bool SetDriveMedium(char letter, bool present) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    Drive *d = FindLocked(t, letter);
    if (!d || !IsRemovableType(d->type))
        return false;
    d->hasMedium = present;
    if (!present)
        d->mediumLocks = 0;
    return true;
}

DriveType GetDriveTypeOfRoot(const std::string &root) {
    if (root.size() < 3 || root[1] != ':' || (root[2] != '\\' && root[2] != '/'))
        return DriveType::NoRoot;
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    const Drive *d = FindLocked(t, root[0]);
    return d ? d->type : DriveType::NoRoot;
}

bool GetVolumeLabel(char letter, std::string &label) {
    Drive drive;
    if (!FindDrive(letter, drive) || !drive.hasMedium)
        return false;
    label = drive.label;
    return true;
}

std::string MapDrivePath(const std::string &path) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return path;
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/')
        return path;
    std::string folder;
    {
        Table &t = GetTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        InitialiseLocked(t);
        const Drive *d = FindLocked(t, path[0]);
        if (!d)
            return path;
        folder = d->folder;
    }
    std::string rest = path.size() > 3 ? path.substr(3) : std::string();
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + rest;
}

int OpenVolume(char letter) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    const Drive *d = FindLocked(t, letter);
    if (!d)
        return -1;
    int index = d->letter - 'A';
    if (t.volumeOpen[index])
        return -1;
    t.volumeOpen[index] = true;
    return index;
}

void CloseVolume(int handle) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    if (handle >= 0 && handle < 26)
        t.volumeOpen[handle] = false;
}

bool DismountVolume(int handle) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    return handle >= 0 && handle < 26 && t.volumeOpen[handle];
}

bool EjectVolumeMedium(int handle) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    if (handle < 0 || handle >= 26 || !t.volumeOpen[handle])
        return false;
    Drive *d = FindLocked(t, static_cast<char>('A' + handle));
    if (!d || !IsRemovableType(d->type) || !d->hasMedium)
        return false;
    d->hasMedium = false;
    d->mediumLocks = 0;
    return true;
}

bool DosDeviceControl(DosRegisters &r, uint8_t *block) {
    Table &t = GetTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    InitialiseLocked(t);
    auto fail = [&](uint32_t code) {
        r.eax = (r.eax & 0xFFFF0000u) | code;
        r.flags |= kCarry;
        return false;
    };
    auto succeed = [&]() {
        r.flags &= ~kCarry;
        return true;
    };
    uint32_t category = (r.ecx >> 8) & 0xFF;
    uint32_t minor = r.ecx & 0xFF;
    int number = static_cast<int>(r.ebx & 0xFF);
    if ((category != 0x08 && category != 0x48) || number < 1 || number > 26)
        return fail(1);
    Drive *d = FindLocked(t, static_cast<char>('A' + number - 1));
    if (!d)
        return fail(0x0F); // invalid drive
    switch (minor) {
    case 0x4A: // lock logical volume
    case 0x6A: // unlock logical volume
        return succeed();
    case 0x48: { // medium locks
        if (!block || !IsRemovableType(d->type))
            return fail(1);
        switch (block[0]) {
        case 0:
            if (d->mediumLocks == 255)
                return fail(0xB4); // lock count exceeded
            block[1] = static_cast<uint8_t>(++d->mediumLocks);
            return succeed();
        case 1:
            if (d->mediumLocks == 0)
                return fail(0xB0); // volume not locked in drive
            block[1] = static_cast<uint8_t>(--d->mediumLocks);
            return succeed();
        case 2:
            if (d->mediumLocks == 0)
                return fail(0xB0);
            block[1] = static_cast<uint8_t>(d->mediumLocks);
            return succeed();
        default:
            return fail(1);
        }
    }
    case 0x49: // eject
        if (!IsRemovableType(d->type) || !d->hasMedium)
            return fail(0x15); // drive not ready
        if (d->mediumLocks > 0)
            return fail(0xB1); // volume locked in drive
        d->hasMedium = false;
        return succeed();
    default:
        return fail(1);
    }
}

} // namespace host
