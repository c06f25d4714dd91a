#pragma once
// The sound state the rest of the engine reads directly: whether a driver is open, whether its 3D
// sound is emulated in software, and the default distances of 3D sounds. Written by the sound
// front end when it initialises and opens a driver; main thread only.
#include <cstdint>

// A sound driver is open; decor modules create no voices without it.
extern uint8_t SoundIsOpen;
// The chosen driver has no hardware 3D buffers (set at every driver opening); the decor script
// then reads its "_E" sound keywords and a fixed rolloff.
extern uint8_t Sound3DSoftware;
// The minimum and maximum distance given to 3D sounds that name none; 3.0 and 30.0 until the
// sound settings are read.
extern float SoundDefaultMinDistance;
extern float SoundDefaultMaxDistance;
