#pragma once
// Drives, volume labels and the CD tray. A drive root is a letter, a colon and a backslash
// ("D:\"); on this system the drives are those of the host's drive table.
#include <cstdint>

// The root of the first CD-ROM drive in the buffer (size bytes); false and an empty buffer when
// there is none.
bool FindCdDrive(char *buffer, int32_t size);
// The root of the first drive (only CD-ROM drives when cdRomOnly is set) whose volume label equals
// the label ignoring case; false when none does.
bool FindDriveByVolumeLabel(const char *label, char *buffer, int32_t size, bool cdRomOnly);
// The drive of the root formed by the path's first three characters is a CD-ROM drive, or a
// removable one.
bool IsCdDrive(const char *path);
bool IsRemovableDrive(const char *path);
// The volume label of the drive root; false when the drive has no medium or the label does not fit.
bool GetVolumeLabel(const char *root, char *buffer, int32_t size);

// CD tray, older system family: the DOS device-control calls of the virtual device.
bool OpenVwin32();
void CloseVwin32();
bool IsVwin32Open();
// Locks the volume, removes the medium locks, ejects, unlocks the volume. True when the eject call
// succeeded; false when the device is not open or the volume cannot be locked.
bool EjectMedia9x(char driveLetter);

// CD tray, NT family: through the drive's volume device, opened without sharing.
bool OpenVolume(char driveLetter);
void CloseVolume();
// True when a volume is open and was dismounted.
bool DismountVolume();
// Ejects the medium of the open volume, then closes the volume; true when the eject succeeded.
bool EjectVolume();
