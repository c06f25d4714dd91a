#include "media/sound_driver.h"

#include "framework/datafile.h"
#include "framework/debug_stream.h"
#include "host/sound.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/sound_output.h"

#include <string>
#include <vector>

CSoundDriverList SoundDriverList;
CStr SoundDriverName;
uint8_t SoundLibraryOpen = 0;
uint8_t SoundStereoInverted = 0;

namespace {
// The devices behind SoundDriverList, in the same order.
std::vector<host::SoundDeviceInfo> &Devices() {
    static std::vector<host::SoundDeviceInfo> devices;
    return devices;
}
} // namespace

bool InitSound(float minDistance, float maxDistance, float rolloff) {
    SoundDefaultMinDistance = minDistance;
    SoundDefaultMaxDistance = maxDistance;
    SoundDefaultRolloff = rolloff;
    Devices() = host::ListSoundDevices();
    SoundDriverList.names.clear();
    for (const host::SoundDeviceInfo &device : Devices())
        SoundDriverList.names.emplace_back(device.module.c_str());
    SoundLibraryOpen = 1;
    return true;
}

bool OpenSoundDriver(CWindowRecord *, int32_t driverIndex, bool with3D) {
    if (!SoundLibraryOpen || SoundIsOpen || driverIndex < 0 || driverIndex >= SoundDriverList.Count())
        return false;
    const host::SoundDeviceInfo &device = Devices()[static_cast<size_t>(driverIndex)];
    if (!soundout::Open(device, with3D))
        return false;
    SoundIsOpen = 1;
    Sound3DEnabled = with3D ? 1 : 0;
    Sound3DSoftware = device.hardware3DBuffers == 0 ? 1 : 0;
    SoundDriverName = SoundDriverList.names[static_cast<size_t>(driverIndex)];
    if (host::SoundDevice *output = soundout::Device())
        output->SetSwapChannels(SoundStereoInverted != 0);
    return true;
}

void CloseSoundDriver() {
    soundout::Close();
    SoundIsOpen = 0;
    Sound3DEnabled = 0;
}

void SetSoundStereoInvert(bool invert) {
    SoundStereoInverted = invert ? 1 : 0;
    if (host::SoundDevice *output = soundout::Device())
        output->SetSwapChannels(invert);
}

bool InitSoundStreams() {
    return false;
}

void CloseSoundStreams() {
    SoundStreamsEnabled = 0;
}

void ShutdownSound() {
    CloseSoundDriver();
    SoundDriverList.names.clear();
    Devices().clear();
    SoundDriverName = "";
    SoundLibraryOpen = 0;
}

namespace {
std::string MoviePath(const char *folder, const char *name) {
    return std::string(folder ? folder : "") + (name ? name : "") + ".vkm";
}
} // namespace

bool MovieExists(const char *folder, const char *name) {
    CDataFile file;
    return file.Open(MoviePath(folder, name).c_str(), DF_READ);
}

bool PlayMovie(const char *folder, const char *name, int32_t, const char *, const char *, const char *,
               int32_t, int32_t) {
    std::string path = MoviePath(folder, name);
    CDataFile file;
    if (!file.Open(path.c_str(), DF_READ)) {
        DebugStream << "movie " << path << ": not found\n";
        return false;
    }
    file.Close();
    DebugStream << "movie " << path << ": skipped, movies cannot be played yet\n";
    return false;
}
