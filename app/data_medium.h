#pragma once
// The data medium the game runs from (installation disk or data CD), checked again when the
// display comes back so that a changed disc is noticed.

// True when the installation is not a CD installation; for a CD installation, true when the CD's
// volume label can be read and, when a label is given, equals it ignoring case.
bool CheckDataCd(const char *expectedLabel);
// Mounts the data medium again after the display came back; ends with SetDataMediumFlag(true).
bool RemountDataMedium();
// Records whether the data medium is held. Always true.
bool SetDataMediumFlag(bool held);
bool IsDataMediumHeld();

// Set by start-up when the installation runs from a CD.
extern bool gCdInstallation;
