/*
 * Finds drives by type or volume label and ejects media in two ways, all through the host layer.
 * EjectMedia9x sends device-control calls by drive number and works only between OpenVwin32 and
 * CloseVwin32. The volume functions share the single handle in gVolume: OpenVolume sets it,
 * DismountVolume and EjectVolume use it, and CloseVolume resets it.
 */
#include "framework/system_drives.h"

#include "framework/str.h"
#include "host/drives.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

bool gVwin32Open = false;
// Negative while no volume is open.
int gVolume = -1;

constexpr uint32_t kCarry = 1;
constexpr uint32_t kIoctl = 0x440D;

// Copies the whole text or none of it: "D:\" needs a size of 4, and with less the buffer is
// emptied and the result is false.
bool CopyOut(const std::string &text, char *buffer, int32_t size) {
    if (!buffer || size <= 0 || text.size() + 1 > static_cast<size_t>(size)) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string RootOf(char letter) {
    return std::string(1, letter) + ":\\";
}

host::DriveType TypeOfPath(const char *path) {
    if (!path)
        return host::DriveType::NoRoot;
    // Passes on the root alone, "D:\" out of "D:\Setup", and does not read past the end of a
    // shorter path.
    return host::GetDriveTypeOfRoot(std::string(path, strnlen(path, 3)));
}

// Succeeds when the carry flag comes back clear. ax is set on failure too, so the caller can look
// at the code.
bool DeviceControl(uint32_t ecx, int drive, uint8_t *block, uint32_t &ax) {
    host::DosRegisters r;
    r.eax = kIoctl;
    r.ebx = static_cast<uint32_t>(drive); // BH: lock level 0
    r.ecx = ecx;
    r.edx = 0;
    host::DosDeviceControl(r, block);
    ax = r.eax & 0xFFFF;
    return (r.flags & kCarry) == 0;
}

// Sends the call with category 48h, then 08h when the first is refused.
bool DeviceControlEither(uint32_t minor, int drive) {
    uint32_t ax;
    return DeviceControl(0x4800 | minor, drive, nullptr, ax) ||
           DeviceControl(0x0800 | minor, drive, nullptr, ax);
}

// The first call, with 2 in block[0], leaves a count in block[1]; the call is then repeated with 1
// that many times, up to the first refusal.
void RemoveMediumLocks(int drive) {
    uint8_t block[2] = {2, 0};
    uint32_t ax = 0;
    int count = 0;
    if (DeviceControl(0x0848, drive, block, ax)) {
        count = block[1];
    } else if (ax != 0xB0 && ax != 1) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        block[0] = 1;
        if (!DeviceControl(0x0848, drive, block, ax))
            break;
    }
}

} // namespace

bool FindCdDrive(char *buffer, int32_t size) {
    for (const host::Drive &d : host::GetDrives())
        if (d.type == host::DriveType::CdRom)
            return CopyOut(RootOf(d.letter), buffer, size);
    // With no CD drive, this empties the caller's buffer.
    CopyOut(std::string(), buffer, size);
    return false;
}

// The first matching label decides, ignoring ASCII case: if its root does not fit the buffer, the
// result is false and no further drive is tried. Without a match the buffer is left untouched.
bool FindDriveByVolumeLabel(const char *label, char *buffer, int32_t size, bool cdRomOnly) {
    if (!label)
        return false;
    for (const host::Drive &d : host::GetDrives()) {
        if (cdRomOnly && d.type != host::DriveType::CdRom)
            continue;
        std::string volume;
        if (!host::GetVolumeLabel(d.letter, volume))
            continue;
        if (CompareNoCase(volume.c_str(), label) == 0)
            return CopyOut(RootOf(d.letter), buffer, size);
    }
    return false;
}

bool IsCdDrive(const char *path) {
    return TypeOfPath(path) == host::DriveType::CdRom;
}
bool IsRemovableDrive(const char *path) {
    return TypeOfPath(path) == host::DriveType::Removable;
}

bool GetVolumeLabel(const char *root, char *buffer, int32_t size) {
    if (!root || !root[0] ||
        host::GetDriveTypeOfRoot(std::string(root, strnlen(root, 3))) == host::DriveType::NoRoot)
        return false;
    std::string label;
    if (!host::GetVolumeLabel(root[0], label))
        return false;
    return CopyOut(label, buffer, size);
}

bool OpenVwin32() {
    // The host answers the device-control calls itself, so the device always opens.
    gVwin32Open = true;
    return true;
}
void CloseVwin32() {
    gVwin32Open = false;
}
bool IsVwin32Open() {
    return gVwin32Open;
}

bool EjectMedia9x(char driveLetter) {
    if (!gVwin32Open)
        return false;
    // Turns the letter into a drive number counted from 1: 'A' is 65 and gives 1, 'd' gives 4.
    int drive = std::toupper(static_cast<unsigned char>(driveLetter)) - 64;
    if (!DeviceControlEither(0x4A, drive))
        return false;
    RemoveMediumLocks(drive);
    uint32_t ax;
    bool ejected = DeviceControl(0x0849, drive, nullptr, ax);
    // Sent whether or not the eject worked, once the 4Ah call has succeeded; the eject's own
    // result is what gets returned.
    DeviceControlEither(0x6A, drive);
    return ejected;
}

bool OpenVolume(char driveLetter) {
    // Closes the previous volume first, as there is room for one handle only.
    CloseVolume();
    gVolume = host::OpenVolume(driveLetter);
    return gVolume >= 0;
}

void CloseVolume() {
    if (gVolume >= 0)
        host::CloseVolume(gVolume);
    // The reset makes a second CloseVolume do nothing.
    gVolume = -1;
}

bool DismountVolume() {
    return gVolume >= 0 && host::DismountVolume(gVolume);
}

bool EjectVolume() {
    bool ejected = gVolume >= 0 && host::EjectVolumeMedium(gVolume);
    // Closes the volume even when the eject failed, so DismountVolume has to come before this
    // function, and another try needs OpenVolume again.
    CloseVolume();
    return ejected;
}
