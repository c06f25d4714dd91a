/*
 * Gives the shared sound flags and default distances their starting values.
 */
#include "media/sound_flags.h"

uint8_t SoundIsOpen = 0;
uint8_t Sound3DSoftware = 0;
float SoundDefaultMinDistance = 3.0f;
float SoundDefaultMaxDistance = 30.0f;
