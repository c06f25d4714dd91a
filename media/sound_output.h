#pragma once
// The one way the sound classes reach the sound device: sounds loaded once through the caller's
// callbacks, plays addressed afterwards by instance number, 3D parameter records and the 3D
// listener. Vectors enter in the engine's coordinates (y down) and are kept in the device's (y up).
//
// Every operation answers false (or does nothing) while no device is open; the 3D ones also while
// the device was opened without 3D. Main thread only.
#include "geometry/vec3.h"
#include "host/sound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace soundout {

// A sound loaded once: its PCM data and format. The device buffers made for its plays are released
// with it.
struct SoundData {
    SoundData() = default;
    SoundData(const SoundData &) = delete;
    SoundData &operator=(const SoundData &) = delete;
    ~SoundData();

    bool loaded = false;
    std::string name;
    host::SoundFormat format;
    std::vector<uint8_t> pcm;
};

// The 3D parameters one positioned sound carries, in the device's coordinates.
struct Sound3DRecord {
    host::Sound3DBufferParams params;
};

// Returns true on success. The info callback gives the data size in bytes, rate, bits per sample
// and channels; the read callback fills exactly the count of bytes asked for; the close callback
// ends the caller's reading.
using InfoCallback = bool (*)(const char *name, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                              uint32_t *channels, void *user);
using ReadCallback = bool (*)(void *destination, uint32_t count, void *user);
using CloseCallback = bool (*)(void *user);

// Play flags.
constexpr uint32_t kPlayLoop = 1;
constexpr uint32_t kPlayWithParams = 2; // with the pan, volume, frequency and start position of SetPlayParams

// Opens a device, in 3D or not; its output is 22050 Hz, 16 bits, stereo. False when one is open.
bool Open(const host::SoundDeviceInfo &device, bool with3D);
// Releases every play and the device; false when none is open.
bool Close();
bool IsOpen();
bool Is3D();
// The open device (tests mix its output); null when none is open.
host::SoundDevice *Device();

// Fills the sound from the callbacks: info, then the data, then close (called once the info has
// been read, whatever the read gave). A failed load leaves the sound empty and not loaded.
bool LoadSound(const char *name, SoundData &sound, InfoCallback info, ReadCallback read, CloseCallback close,
               void *user);
// Stops and releases the sound's plays and empties it.
void FreeSound(SoundData &sound);

// The parameters the next play with kPlayWithParams uses: pan -100..100, volume 0..100, frequency
// in hertz (0: the sound's own rate), start position in bytes. Out-of-range values are refused by
// the device at play time and the buffer keeps its previous setting.
void SetPlayParams(int32_t pan, int32_t volume, uint32_t frequency, uint32_t position);

// Plays the sound on a buffer of its own: a stopped one left by an earlier play when there is one,
// else a new one. The instance is set to 0 first, to the play's instance number on success.
bool PlaySound2D(SoundData &sound, uint32_t flags, int32_t *instance);
// The same on a 3D buffer, placed by the record; commits the deferred listener settings first.
bool PlaySound3D(SoundData &sound, const Sound3DRecord &record, uint32_t flags, int32_t *instance);

// Instance operations. A play that has ended answers false and frees its buffer for later plays;
// a paused play keeps its buffer and is not playing.
bool IsInstancePlaying(int32_t instance);
bool StopInstance(int32_t instance);
// Pausing keeps the play's place (and its buffer); resuming continues from there, looping as the
// play began. Resuming a play that is not paused answers false.
bool PauseInstance(int32_t instance);
bool ResumeInstance(int32_t instance);
bool SetInstanceVolume(int32_t instance, int32_t volume);
bool ApplyInstance3D(int32_t instance, const Sound3DRecord &record);

// Record operations (3D device only). Defaults: position 0, cone angles 360, cone orientation 0,
// outside volume 0, minimum distance 1, maximum distance 1e9.
bool Init3DParams(Sound3DRecord &record);
bool Set3DPosition(Sound3DRecord &record, float x, float y, float z);
bool Set3DConeAngles(Sound3DRecord &record, uint32_t inside, uint32_t outside);
bool Set3DConeOrientation(Sound3DRecord &record, float x, float y, float z);
bool Set3DConeOutsideVolume(Sound3DRecord &record, int32_t percent);
bool Set3DMinDistance(Sound3DRecord &record, float distance);
bool Set3DMaxDistance(Sound3DRecord &record, float distance);

// Listener operations (3D device only): changes wait for Commit3D.
bool SetRolloffFactor(float factor);
bool SetListenerPosition(const Vec3 &position);
bool SetListenerOrientation(const Vec3 &front, const Vec3 &top);
bool Commit3D();

// A volume of 0..100 percent (clamped) in hundredths of a decibel: 0 is -10000, 100 is 0, otherwise
// 20·log10(v / 100) dB truncated toward zero.
int32_t PercentToAttenuation(int32_t percent);

} // namespace soundout
