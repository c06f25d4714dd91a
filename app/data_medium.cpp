#include "app/data_medium.h"

#include "app/installation.h"
#include "framework/bf_archive.h"
#include "framework/clock.h"
#include "framework/data_roots.h"
#include "framework/errors.h"
#include "framework/str.h"
#include "framework/system_drives.h"
#include "framework/system_process.h"
#include "host/clock.h"
#include "host/files.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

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

// The disc whose archive the data roots hold open: its volume label and where its drive's folder
// lies. Empty while none is.
std::string gMountedDisc;

// The disc's root and the archive its channel reads.
constexpr int32_t kDiscRoot = 1;
constexpr const char *kDiscArchiveName = "TBO_CD.BF";

// The disc in the drive now, in the same terms.
std::string DiscInTheDrive() {
    char label[512] = "";
    if (!GetVolumeLabel(CdFolder.Text(), label, sizeof label))
        label[0] = 0;
    return std::string(label) + '\n' + host::ResolvePath(CdFolder.Text());
}

bool DiscIsTheInstallation() {
    return std::strcmp(CdFolder.Text(), InstallFolder.Text()) == 0;
}

// The CD installations whose disc has an archive of its own, opened as data root 1.
bool DiscHasAnArchive() {
    return InstallType == kInstallCd && UseBigFiles && !DiscIsTheInstallation();
}

// Only the hard disk's root and its archive stay, so the disc is no longer in use. The disk's
// channel is not touched: a sound reading from it plays on.
void KeepOnlyTheDiskRoot() {
    if (DiscIsTheInstallation())
        return;
    RemoveDataRootsFrom(std::strcmp(GetDataRootPath(0).Text(), InstallFolder.Text()) == 0 ? 1 : 0);
    AddDataRootIfMissing(InstallFolder.Text());
    gMountedDisc.clear();
}

// The hard-disk folder is root 0 and the CD root 1, or only root 0 when both are one. What is in
// place already stays, archive channels and the entries open on them included: the roots at the
// head of the list that are the ones wanted, with their channel open and, for the disc's root, the
// same disc in the drive as when it was mounted. Only the roots after them are made again.
void MountTheRoots() {
    const std::string disc = DiscInTheDrive();
    std::vector<std::string> wanted{InstallFolder.Text()};
    if (!DiscIsTheInstallation())
        wanted.emplace_back(CdFolder.Text());
    if (!GetBigFileMode()) {
        ClearDataRoots();
        for (const std::string &folder : wanted)
            AddDataRootIfMissing(folder.c_str());
        SetBigFileMode(true);
    } else {
        int32_t keep = 0;
        for (; keep < int32_t(wanted.size()) && keep < GetDataRootCount(); ++keep) {
            const bool sameFolder = wanted[size_t(keep)] == GetDataRootPath(keep).Text();
            const bool discRoot = wanted[size_t(keep)] == CdFolder.Text();
            if (!sameFolder || !FindChannel(keep) || (discRoot && disc != gMountedDisc))
                break;
        }
        RemoveDataRootsFrom(keep);
        for (const std::string &folder : wanted)
            AddDataRootIfMissing(folder.c_str());
    }
    gMountedDisc = disc;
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

bool DataCdHoldsItsArchive() {
    if (!DiscHasAnArchive() || DataCdMounted())
        return true;
    // Opened as the disc's channel opens it, through the same file opening: whatever that refuses
    // or finds damaged (no file, a folder, a cut or garbled archive) is no archive, and the disc no
    // disc of the game's.
    CBfArchive archive(1);
    archive.Init(kBfVersion);
    const bool opens = archive.Open((std::string(CdFolder.Text()) + kDiscArchiveName).c_str());
    archive.Close();
    return opens;
}

bool DataCdMounted() {
    if (!DiscHasAnArchive())
        return true;
    return GetBigFileMode() && !gMountedDisc.empty() && GetDataRootCount() > kDiscRoot &&
           std::strcmp(GetDataRootPath(kDiscRoot).Text(), CdFolder.Text()) == 0 && FindChannel(kDiscRoot) &&
           gMountedDisc == DiscInTheDrive();
}

void MountDataMedium() {
    // While the game runs, a disc it cannot read is no reason to end it (the player may have put
    // in a music disc, or a scratched copy of the game's): it is treated as an empty drive, the
    // disk's archive reads on, and the game asks for its disc when it needs it.
    if (!CheckDataCd(nullptr) || (GetBigFileMode() && !DataCdHoldsItsArchive())) {
        // The disc went while the program was away: its archive is let go, so that what reads
        // from it stops now rather than reading from a disc that is not there.
        if (UseBigFiles && GetBigFileMode())
            KeepOnlyTheDiskRoot();
        return;
    }
    if (AutoEject) {
        if (IsNtFamily) {
            if (!OpenVolume(DriveLetterOf(CdFolder)))
                return;
        } else if (!IsVwin32Open() && !OpenVwin32()) {
            return;
        }
    }
    if (UseBigFiles)
        MountTheRoots();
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
