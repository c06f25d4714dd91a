#pragma once
// The real sound output: while a window runs, the window system's audio device plays what a
// SoundDevice mixes, pulling SoundDevice::MixInto from its own audio thread. Without the window
// system's development files, or headless, there is no such output and only the null device is
// listed.
namespace host {

class SoundDevice;

// The module name of the output in the driver list.
extern const char kSdlAudioModule[]; // "sdl"

// True while a window of the window system runs, so that its audio can be offered.
bool SdlAudioOffered();
// Opens the audio output on the device's primary format and starts pulling its mix. False when the
// output cannot be opened (the device then stays silent) or one is already playing.
bool StartSdlAudio(SoundDevice &device);
// Stops pulling the device's mix and closes the output; nothing when it does not play it.
void StopSdlAudio(SoundDevice &device);

} // namespace host
