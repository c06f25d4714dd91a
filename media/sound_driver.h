#pragma once
// Bringing sound up and down: the sound library with its list of drivers, one open driver, its
// stereo inversion, the stream channels, and movie playback as start-up and the launch flow use
// them. Sound failures are silent: without a device the game runs mute. Main thread only.
#include "framework/str.h"
#include "platform/app_window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSoundManager;

// One sound device as the options screen lists it.
struct CSoundDriverInfo {
    CStr description;
    CStr module;
    uint8_t hardware3D = 0;     // at least one hardware 3D buffer
    uint8_t certified = 0;      // caps flag 0x40
    uint8_t primary16Bit = 0;   // caps flag 0x8
    uint8_t primaryStereo = 0;  // caps flag 0x2
};

// The sound library; null before InitSound and after ShutdownSound.
extern CSoundManager *TheSoundManager;
// The drivers listed by InitSound, in the library's device order.
extern int32_t SoundDriverCount;
extern std::vector<std::unique_ptr<CSoundDriverInfo>> SoundDrivers;
// The description of the open driver; empty at start and after ShutdownSound.
extern CStr SoundDriverName;
// The library's error text when InitSound failed.
extern CStr SoundErrorText;
// The stereo-invert option.
extern uint8_t SoundStereoInverted;

// Keeps the three defaults of 3D sounds; unless a driver is open, opens the library and lists its
// drivers. False when the library cannot open (SoundErrorText says why).
bool InitSound(float minDistance, float maxDistance, float rolloff);
// Opens the driver of that index, in 3D when asked (software 3D on a driver without hardware 3D
// buffers). False without library, for an index that names no driver, or when the open fails.
// Headless, the null device plays on the engine's clock (and into the --sound-out file).
bool OpenSoundDriver(CWindowRecord *window, int32_t driverIndex, bool want3D);
// Closes the device; the result of the library's close.
int32_t CloseSoundDriver();
void SetSoundStereoInvert(bool invert);
// Initialises the VDQ codec and empties both stream channels; streaming is enabled while a driver
// is open (SoundStreamsEnabled), with the library's fixed segment layout of 48 x 2730 bytes.
bool InitSoundStreams();
// Deletes both stream channels and clears SoundStreamsEnabled; false when streaming was off.
bool CloseSoundStreams();
// Deletes the stream channels, closes the driver and the library, frees the driver list, clears
// the driver name.
void ShutdownSound();

// The movie file of that name in the folder (folder + name + ".vkm"; a null stands for nothing),
// one rule for looking a movie up and for playing it.
std::string MoviePath(const char *folder, const char *name);
// True when the folder holds the movie of that name.
bool MovieExists(const char *folder, const char *name);
// Plays the folder's movie in the game's display, modally, with the subtitles of the two folders'
// NAME.cat and NAME.tmc when both exist (media/video/movie_play.h). Return, Escape or Space stop
// it. False when the movie is missing (in the archives while they are in use, else in the data
// folders) or the player refuses it; the volume and the last argument are not used.
bool PlayMovie(const char *folder, const char *name, int32_t volume, const char *subtitleFolder,
               const char *timingFolder, const char *fontFace, int32_t fontSize, int32_t unused);
