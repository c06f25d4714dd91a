#include "app/data_medium.h"

#include "app/installation.h"
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "framework/errors.h"
#include "framework/str.h"
#include "framework/system_drives.h"
#include "framework/system_process.h"
#include "host/clock.h"

#include <cctype>

bool DataMediumReady = false;
bool IsNtFamily = false;

namespace {

// The drive letter of a folder. Paths of this system all lie on the drive table's disk C:; only
// a drive path ("D:\") names another drive.
char DriveLetterOf(const CStr &folder) {
    if (folder.Length() >= 2 && folder[1] == ':' && std::isalpha(static_cast<unsigned char>(folder[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
    return 'C';
}

// Half a second of the engine's clock, for the drive to settle. The fixed-step clock only moves
// with frames, so there is nothing to wait for under it; a test's clock is read a bounded number
// of times, so one that stands still cannot hold the game here.
void WaitForTheDrive() {
    if (host::FixedStep() > 0.0)
        return;
    constexpr int kMaxReads = 100; // 100 sleeps of 10 ms outlast the half second
    const double end = GetClockSeconds() + 0.5;
    for (int i = 0; i < kMaxReads && GetClockSeconds() < end; ++i) {
        if (!host::ClockIsVirtual())
            SleepMs(10);
    }
}

// Only the hard disk's archive and root stay, so the disc is no longer in use.
void KeepOnlyTheDiskRoot() {
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRootIfMissing(InstallFolder.Text());
    SetBigFileMode(true);
}

} // namespace

bool CheckDataCd(const char *expectedLabel) {
    if (InstallType != kInstallCd)
        return true;
    char label[512];
    if (!GetVolumeLabel(CdFolder.Text(), label, sizeof label))
        return false;
    return !expectedLabel || CompareNoCase(label, expectedLabel) == 0;
}

void MountDataMedium() {
    if (!CheckDataCd(nullptr))
        return;
    if (AutoEject) {
        if (IsNtFamily) {
            if (!OpenVolume(DriveLetterOf(CdFolder)))
                return;
        } else if (!IsVwin32Open() && !OpenVwin32()) {
            return;
        }
    }
    if (UseBigFiles) {
        SetBigFileMode(false);
        ClearDataRoots();
        // The hard-disk folder is root 0 and the CD root 1, or only root 0 when both are one.
        AddDataRootIfMissing(InstallFolder.Text());
        AddDataRootIfMissing(CdFolder.Text());
        SetBigFileMode(true);
    }
    SetDataMediumReady(true);
}

bool EjectDataCd() {
    if (!CheckDataCd(nullptr))
        return false;
    if (UseBigFiles && GetBigFileMode()) {
        KeepOnlyTheDiskRoot();
        WaitForTheDrive();
    }
    if (!AutoEject)
        return true;
    bool ejected;
    if (IsNtFamily) {
        DismountVolume();
        SetDataMediumReady(false);
        WaitForTheDrive();
        ejected = EjectVolume();
    } else {
        SetDataMediumReady(false);
        WaitForTheDrive();
        ejected = EjectMedia9x(DriveLetterOf(CdFolder));
    }
    HideCursor();
    return ejected;
}

bool SetDataMediumReady(bool ready) {
    DataMediumReady = ready;
    HideCursor();
    return true;
}
