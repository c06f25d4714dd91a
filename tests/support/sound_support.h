#pragma once
// The sound library and the null device for tests: opened the way the front end opens a driver
// (2D, 3D, or 3D computed in software), with the front end's flags to match, and mixed by hand
// (a device a test opens itself does not follow the clock).
#include "host/sound.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/soundlib/sound_manager.h"

#include <cstdint>
#include <vector>

namespace sound_support {

// The library, opened once per test (loading sounds needs it, an open device does not).
inline bool OpenTestLibrary() {
    if (TheSoundManager)
        return true;
    TheSoundManager = new CSoundManager;
    return TheSoundManager->Open(kSoundLibraryVersion, 1) == 1;
}

// The null device with hardware 3D (the first) or without (the second, "software 3D").
inline bool OpenTestSound(bool with3D, bool hardware3D = true) {
    if (!OpenTestLibrary())
        return false;
    SoundDeviceRecord *device = TheSoundManager->GetDevice(hardware3D ? 0 : 1);
    if (!device)
        return false;
    uint32_t flags = kSndOpen2D;
    if (with3D)
        flags = hardware3D ? kSndOpen3D : kSndOpen3D | kSndOpenSoftware3D;
    if (!TheSoundManager->OpenDevice(host::HeadlessSoundWindow(), device, flags))
        return false;
    SoundIsOpen = 1;
    Sound3DEnabled = with3D ? 1 : 0;
    Sound3DSoftware = hardware3D ? 0 : 1;
    if (with3D) {
        TheSoundManager->SetCoordinateSystem(kSndCoordFlipY, nullptr);
        TheSoundManager->SetRolloffFactor(SoundDefaultRolloff);
        TheSoundManager->Commit3D();
    }
    return true;
}

// Closes the device and the library and clears the front end's flags.
inline void CloseTestSound() {
    ShutdownSound();
    Sound3DEnabled = 0;
    Sound3DSoftware = 0;
    SoundStereoInverted = 0;
}

// Stereo frames of the open device's output.
inline std::vector<int16_t> MixTestSound(size_t frames) {
    std::vector<int16_t> out(frames * 2, 0);
    if (TheSoundManager && TheSoundManager->GetHostDevice())
        TheSoundManager->GetHostDevice()->MixInto(out.data(), frames);
    return out;
}

} // namespace sound_support
