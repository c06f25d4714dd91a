#pragma once
// Bringing sound up and down: the sound library with its list of drivers, one open driver, its
// stereo inversion, the stream channels, and movie playback as start-up and the launch flow use
// them. Sound failures are silent: without a device the game runs mute. Main thread only.
#include "framework/str.h"
#include "platform/app_window.h"

#include <cstdint>
#include <vector>

// The drivers of the sound library, in its order: the host's speakers ("sdl") while a window runs,
// then "null", the device that plays into memory. Empty until InitSound and after ShutdownSound.
struct CSoundDriverList {
    std::vector<CStr> names;
    int32_t Count() const { return static_cast<int32_t>(names.size()); }
};
extern CSoundDriverList SoundDriverList;
// The name of the open driver; empty when none is open.
extern CStr SoundDriverName;
// The library was initialised and not shut down.
extern uint8_t SoundLibraryOpen;
// The stereo channels are swapped on the open driver.
extern uint8_t SoundStereoInverted;

// Opens the library and lists its drivers; keeps the three defaults of 3D sounds. True when the
// library is open.
bool InitSound(float minDistance, float maxDistance, float rolloff);
// Opens the driver of that index (in 3D when asked): sets SoundIsOpen and remembers its name.
// False when the library is not open, the index names no driver or a driver is open already.
bool OpenSoundDriver(CWindowRecord *window, int32_t driverIndex, bool with3D);
// Closes the device and clears SoundIsOpen.
void CloseSoundDriver();
void SetSoundStereoInvert(bool invert);
// Streaming needs the stream channels, which this engine does not have yet: the channels stay
// closed and the answer is false.
bool InitSoundStreams();
// Deletes both stream channels and clears SoundStreamsEnabled.
void CloseSoundStreams();
// Closes the driver and the library, frees the driver list, clears the driver name.
void ShutdownSound();

// Plays the folder's movie full screen and modally. A missing movie plays nothing (false). A
// present one cannot be played yet: it is skipped with a line on the debug stream (false). Each
// request leaves its line there ("movie <folder><name>: ...").
// True when the folder holds the movie of that name.
bool MovieExists(const char *folder, const char *name);
bool PlayMovie(const char *folder, const char *name, int32_t volume, const char *subtitleFolder,
               const char *timingFolder, const char *fontFace, int32_t fontSize, int32_t unused);
