// .wav loading: the sound buffer loads the file as the sound bank does (quietly), and a voice
// plays it on the null device.
#include "fuzz/fuzz_support.h"
#include "media/sound_bank.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/soundlib/sound_manager.h"

namespace {
// The library with the null device open in 3D, computed in software: the voices' plays take the
// pool and the software path.
bool OpenSound() {
    TheSoundManager = new CSoundManager;
    if (!TheSoundManager->Open(kSoundLibraryVersion, 1))
        return false;
    SoundDeviceRecord *device = TheSoundManager->GetDevice(1);
    return device && TheSoundManager->OpenDevice(host::HeadlessSoundWindow(), device,
                                                 kSndOpen3D | kSndOpenSoftware3D) == 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool opened = OpenSound();
    (void)opened;
    fuzz::PutFile("Sound/fuzz.wav", data, size);
    fuzz::Guarded([&] {
        CSndBuffer buffer("fuzz", -1);
        if (!buffer.Load("Sound\\", true))
            return;
        int32_t instance = -1;
        buffer.Play(0, &instance);
        Sound3DParams params;
        TheSoundManager->Init3DParams(&params);
        TheSoundManager->Set3DPosition(&params, 1.0f, 0.0f, 2.0f);
        buffer.Play3D(0, params, &instance);
        if (host::SoundDevice *device = TheSoundManager->GetHostDevice()) {
            int16_t out[2 * 64];
            device->MixInto(out, 64);
        }
    });
    return 0;
}
