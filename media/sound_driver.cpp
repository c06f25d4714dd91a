/*
 * Brings the sound library up in two stages, listing its devices and then opening one of them, and
 * takes it down again. InitSound builds the manager and a driver list in the manager's device
 * order; OpenSoundDriver takes an index into that list and sets SoundIsOpen. InitSoundStreams
 * copies that flag, so it has to run after a driver is open. Closing the driver keeps the manager
 * and the list for another open, while ShutdownSound removes both, the stream tracks first.
 */
#include "media/sound_driver.h"

#include "framework/datafile.h"
#include "framework/debug_stream.h"
#include "media/codec/vdq_adpcm.h"
#include "media/sound_stream.h"
#include "host/sound.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/soundlib/sound_manager.h"
#include "host/options.h"

#include <cstring>
#include <string>
#include <vector>

CSoundManager *TheSoundManager = nullptr;
int32_t SoundDriverCount = 0;
std::vector<std::unique_ptr<CSoundDriverInfo>> SoundDrivers;
CStr SoundDriverName;
CStr SoundErrorText;
uint8_t SoundStereoInverted = 0;

namespace {

// Leaves the pointer null, so a second call does nothing and the null tests elsewhere see that the
// library is gone.
void DeleteManager() {
    if (!TheSoundManager)
        return;
    TheSoundManager->Close();
    delete TheSoundManager;
    TheSoundManager = nullptr;
}

} // namespace

bool InitSound(float minDistance, float maxDistance, float rolloff) {
    // Stored ahead of the early return, so a call made while a driver is open still changes the
    // defaults.
    SoundDefaultMinDistance = minDistance;
    SoundDefaultMaxDistance = maxDistance;
    SoundDefaultRolloff = rolloff;
    if (SoundIsOpen)
        return true;
    // A manager left by an open that failed is replaced.
    DeleteManager();
    // Emptied before the library opens: after a failure the manager stays allocated, but no driver
    // from index 0 up can be chosen.
    SoundDrivers.clear();
    SoundDriverCount = 0;
    TheSoundManager = new CSoundManager;
    if (!TheSoundManager->Open(kSoundLibraryVersion, 1)) {
        SoundErrorText = TheSoundManager->GetErrorText();
        return false;
    }
    SoundDriverCount = TheSoundManager->GetDeviceCount();
    for (int32_t i = 0; i < SoundDriverCount; ++i) {
        const SoundDeviceRecord *device = TheSoundManager->GetDevice(i);
        auto info = std::make_unique<CSoundDriverInfo>();
        info->description = device->description.c_str();
        info->module = device->module.c_str();
        // A device without caps is still listed; its flags stay 0, so a 3D open treats it as
        // software 3D.
        if (const SoundDeviceCaps *caps = device->caps.get()) {
            info->hardware3D = caps->hardware3DBuffers >= 1 ? 1 : 0;
            info->certified = (caps->flags & kSndCapsCertified) ? 1 : 0;
            info->primary16Bit = (caps->flags & kSndCapsPrimary16Bit) ? 1 : 0;
            info->primaryStereo = (caps->flags & kSndCapsPrimaryStereo) ? 1 : 0;
        }
        SoundDrivers.push_back(std::move(info));
    }
    return true;
}

bool OpenSoundDriver(CWindowRecord *window, int32_t driverIndex, bool want3D) {
    if (!TheSoundManager)
        return false;
    SoundDeviceRecord *device = TheSoundManager->GetDevice(driverIndex);
    if (!device || driverIndex >= int32_t(SoundDrivers.size()))
        return false;
    const CSoundDriverInfo &driver = *SoundDrivers[size_t(driverIndex)];
    uint32_t flags = kSndOpen2D;
    if (want3D)
        flags = driver.hardware3D ? kSndOpen3D : kSndOpen3D | kSndOpenSoftware3D;
    // Follows the driver alone, whatever want3D says, and is set even when the open below fails.
    Sound3DSoftware = driver.hardware3D ? 0 : 1;
    // Headless there is no window: the host's token stands for the program.
    const void *owner = window ? static_cast<const void *>(window) : host::HeadlessSoundWindow();
    // The state below changes only once the device is open, so a failure keeps the previous driver
    // name and flags.
    if (!TheSoundManager->OpenDevice(owner, device, flags))
        return false;
    SoundIsOpen = 1;
    Sound3DEnabled = want3D ? 1 : 0;
    SoundDriverName = driver.description;
    if (want3D) {
        // Failures here leave the device's defaults, which play as well.
        TheSoundManager->SetPrimaryFormat(22050, 16, 2);
        TheSoundManager->SetCoordinateSystem(kSndCoordFlipY, nullptr);
        TheSoundManager->SetDistanceFactor(1.0f);
        TheSoundManager->SetRolloffFactor(SoundDefaultRolloff);
        TheSoundManager->Commit3D();
    }
    // The device that plays into memory plays on the engine's clock, so that what a headless run
    // hears follows its clock and can be kept (the speakers keep what they play from their start).
    if (std::strcmp(driver.module.Text(), "null") == 0)
        if (host::SoundDevice *output = TheSoundManager->GetHostDevice())
            output->FollowEngineClock(host::GetOptions().soundOut);
    return true;
}

// SoundIsOpen is cleared whatever the close returned, and the result is 0 without a library. The
// stream tracks are not touched here; CloseSoundStreams deletes them.
int32_t CloseSoundDriver() {
    const int32_t result = TheSoundManager ? TheSoundManager->CloseDevice() : 0;
    SoundIsOpen = 0;
    return result;
}

void SetSoundStereoInvert(bool invert) {
    SoundStereoInverted = invert ? 1 : 0;
    if (TheSoundManager)
        TheSoundManager->SetStereoInvert(invert);
}

bool InitSoundStreams() {
    // The codec comes first: when it fails, the tracks and SoundStreamsEnabled stay as they were.
    if (Adpcm_Init(kAdpcmLibraryVersion) != kAdpcmOk)
        return false;
    // The loop variable is a reference, so the null lands in SoundStreams itself and
    // UpdateSoundStreams skips that track.
    for (CSndStream *&track : SoundStreams) {
        delete track;
        track = nullptr;
    }
    // A copy taken now: a driver opened later does not turn streaming on until this runs again.
    SoundStreamsEnabled = SoundIsOpen;
    if (SoundStreamsEnabled && TheSoundManager)
        TheSoundManager->SetStreamSegments(48, 2730);
    return SoundStreamsEnabled != 0;
}

bool CloseSoundStreams() {
    if (!SoundStreamsEnabled)
        return false;
    for (CSndStream *&track : SoundStreams) {
        delete track;
        track = nullptr;
    }
    SoundStreamsEnabled = 0;
    return true;
}

// Unlike CloseSoundStreams, deletes the tracks even when streaming is off.
void ShutdownSound() {
    // The tracks' streams read on the library's threads: they go before the library.
    for (CSndStream *&track : SoundStreams) {
        delete track;
        track = nullptr;
    }
    SoundStreamsEnabled = 0;
    DeleteManager();
    SoundDrivers.clear();
    SoundDriverCount = 0;
    SoundDriverName = "";
    SoundIsOpen = 0;
}

// No separator is added, so the folder must end with its own: "films/" and "intro" give
// "films/intro.vkm".
std::string MoviePath(const char *folder, const char *name) {
    return std::string(folder ? folder : "") + (name ? name : "") + ".vkm";
}

// Tests by opening, so a movie that cannot be opened for reading counts as missing.
bool MovieExists(const char *folder, const char *name) {
    CDataFile file;
    return file.Open(MoviePath(folder, name).c_str(), DF_READ | DF_SHARE_DENY_WRITE);
}

