#pragma once
// The drive table: the drives the engine sees, by letter. Linux has no drive letters, so the table
// is our own: drive C: is the disk the installation is on (the root folder), and an optional
// pseudo CD drive is a folder with a volume label, set by SetPseudoCdDrive or in the registry
// file: key "software\Zarn\Tamber's Oath\Pseudo CD", string values "Folder" and "Label", and
// optionally "Letter" (D when absent); a relative "Folder" lies in the installation folder
// (--install, else the program's folder). When the registry file names none, the pseudo CD drive D:
// is the installation folder without a volume label, so the table always holds a CD drive.
// Ejecting a pseudo CD marks it empty; inserting gives its medium back. A CD or removable drive
// whose folder does not exist is empty too, until the folder is there again. Thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Numbered as the system's drive types.
enum class DriveType {
    Unknown = 0,
    NoRoot = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6
};

struct Drive {
    char letter = 0; // upper case
    DriveType type = DriveType::Unknown;
    std::string folder; // where the drive's root is on disk
    std::string label;  // volume label
    bool hasMedium = true; // in the table's copies: false too while the folder is missing
    int mediumLocks = 0; // locks that keep the medium in the drive
};

// The table in letter order. The first use of the table reads the pseudo CD drive from the
// registry file.
std::vector<Drive> GetDrives();
// Forgets the table: the next use builds it again from the registry file.
void ResetDriveTable();
// False when no drive has that letter (either case).
bool FindDrive(char letter, Drive &drive);

// Adds (or replaces) the pseudo CD drive: a folder on disk with a volume label. It holds its medium.
void SetPseudoCdDrive(const std::string &folder, const std::string &label, char letter = 'D');
void RemovePseudoCdDrive();
// Puts the medium back into a removable or CD drive (or takes it out). False for other drives.
bool SetDriveMedium(char letter, bool present);

// The type of the drive whose root is the text's first three characters ("D:\"); NoRoot when
// it is not a drive root of the table.
DriveType GetDriveTypeOfRoot(const std::string &root);
// The volume label of a drive with its medium; false when there is no such drive or no medium.
bool GetVolumeLabel(char letter, std::string &label);

// An engine path beginning with a drive root of the table ("D:\Data\x") as a path on disk
// (the drive's folder, then the rest with '/' separators). Other paths come back unchanged.
std::string MapDrivePath(const std::string &path);

// The volume device of a drive, opened without sharing: -1 when the drive is missing or the volume
// is open already.
int OpenVolume(char letter);
void CloseVolume(int handle);
// True when the handle is an open volume (its file system is then dismounted: nothing to do here).
bool DismountVolume(int handle);
// Ejects the medium of the open volume: true for a CD or removable drive that held its medium.
bool EjectVolumeMedium(int handle);

// The DOS device-control call (interrupt 21h function 440Dh) of the older system family, answered
// for the drive table: lock and unlock of the logical volume (minor codes 4Ah, 6Ah), the medium
// locks (48h; block = operation, count: 0 lock, 1 unlock, 2 status) and eject (49h). BL is the
// drive number (A is 1). On failure the carry bit (1) of flags is set and AX holds the error code:
// a status request on a drive without medium locks fails with 0B0h.
struct DosRegisters {
    uint32_t ebx = 0, edx = 0, ecx = 0, eax = 0, edi = 0, esi = 0, flags = 0;
};
bool DosDeviceControl(DosRegisters &registers, uint8_t *block);

} // namespace host
