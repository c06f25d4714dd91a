#pragma once
// The engine's entry to 3D sound as the world uses it each frame: the listener placed on a
// coordinate frame, its rolloff, the commit of deferred settings, and the per-frame update of the
// stream channels. Main thread only.
#include "geometry/frame.h"

#include <cstdint>

// The open driver was opened with 3D sound.
extern uint8_t Sound3DEnabled;
// The rolloff factor a rolloff of -1 stands for; 1.0 until the sound settings are read.
extern float SoundDefaultRolloff;
// Streaming is available; while it is not, the stream channels are not updated.
extern uint8_t SoundStreamsEnabled;

// False unless a driver is open with 3D. A factor of -1 is the default rolloff. With commit, the
// result is that of the commit.
bool SetSoundRolloff(float factor, bool commit);
// Puts the listener at the frame's world position, facing the frame's +z with the frame's -y on
// top. False unless a driver is open with 3D; with commit, the result is that of the commit.
bool SetSoundListenerFrame(CFrame3D &frame, bool commit);
// Sends the deferred listener settings; false unless a driver is open with 3D.
bool CommitSound3D();
// Advances the stream channels by the time since the previous call (0 the first time). False while
// streaming is off.
bool UpdateSoundStreams();
