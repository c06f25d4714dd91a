#pragma once
// The display library's version, probed once before main, and the choice of a display driver (and
// of its 3D device) by exact name, with a report of what was chosen to the debug stream.
#include "gfx2d/pixel_format.h"

#include <cstdint>
#include <ostream>

// 0 (none), 0x100, 0x200, 0x300, 0x500, 0x600, 0x601 or 0x700; set by the static initialiser.
extern uint32_t DirectXVersion;

// The host answers for the machine: the display library it offers is of version 7.
void ProbeDirectXVersion(uint32_t &version);

// Below version 6 both show "Requires Direct X 6.0..." and end the program with code 1, before
// any driver is touched. False when no driver (or device) has exactly that name; a failure while
// opening throws the display exception. Main thread only.
bool SelectDisplayDriver(const char *name);
bool SelectDisplayDriverAndDevice(const char *name, const char *deviceName);

// The format's description text ("r5g6b5", or one composed for formats outside the table).
std::ostream &WritePixelFormat(std::ostream &stream, const CPixelFormat &format);
