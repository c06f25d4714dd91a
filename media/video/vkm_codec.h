#pragma once
// The bridge to the movie codec libraries: one library per frame width ("KX6_%dx16.DLL", else
// "KX6_%d.DLL"), at most one loaded in the process, bound by its three exports and initialised
// for the display's pixel depth. Load and unload run before the player's threads start and after
// they end; decoding runs on one thread. Not locked. (The warp renderer loads the same libraries
// through a bridge of its own.)
#include "media/video/vkm_format.h"

#include <cstdint>
#include <string>

// 0, or: -20 when a library is initialised for this depth already (kept: success for the
// player); -14 for a width without a library; -19 when neither name loads; -21 when an export is
// missing (the library is freed again); -46 when initialisation was refused or not asked for.
// A library initialised for another depth is unloaded first. A library refused here (an export
// missing, its initialisation refused or not asked for) is freed at once without a cleanup call:
// the cleanup export only ever balances an initialisation that succeeded.
int32_t LoadVkmCodec(const VkmHeader &header, int32_t depth, bool initialise);
// 0, or -22 when nothing is initialised.
int32_t UnloadVkmCodec();

// One frame into `current` (the previous picture in `previous`); both are width x height pixels
// packed tightly at the initialised depth. The caller has checked the frame (VkmFrameFits).
// False when no library is initialised.
bool VkmCodecDecodeFrame(const uint8_t *frame, void *previous, void *current);
bool VkmCodecLoaded();
int32_t VkmCodecDepth();

// Tests: the folder the libraries are looked for in (ending with a separator; empty = where
// programs find their libraries), and the loaded library's handle.
void SetVkmCodecFolder(const std::string &folder);
void *VkmCodecModule();
