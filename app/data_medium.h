#pragma once
// The data medium the game runs from (installation disk or data CD): mounted at start-up or when
// the application comes back to the foreground, released when it leaves, and ejected when the
// game asks for another CD. Main thread only.
#include <cstdint>

// True when the installation is not a CD installation; for a CD installation, true when the CD's
// volume label can be read and, when a label is given, equals it ignoring case.
bool CheckDataCd(const char *expectedLabel);
// Takes hold of the CD volume (when AutoEject is set) and, with big files, makes the data roots the
// installation folder then the CD folder with their archives; then marks the medium ready. Roots
// already in place keep their archive channels, so what reads from them (a sound stream) goes on:
// only the disc's root is opened again, when another disc is in the drive. Does nothing when the
// volume cannot be opened. When the CD check fails, nothing is mounted, and with big files the
// archive of a disc that is no longer there is let go (the disk's root stays). Once big files are
// on, a disc whose archive cannot be opened (a music disc, another game's, a damaged copy) counts
// as no disc; at the first mount such an archive is still the installation's fault, and reported.
void MountDataMedium();
// Whether the disc in the drive can serve the game: with big files on a CD installation, the disc's
// archive is open from it or opens (there, readable, its header and table whole). True for the
// other installations.
bool DataCdHoldsItsArchive();
// With big files on a CD installation, whether the data roots read the disc now in the drive: its
// root is in place with its archive open, mounted from this disc. True for the other
// installations, which have no disc's archive to open.
bool DataCdMounted();
// Lets go of the CD: only the hard disk's archive stays open (its channel untouched); with AutoEject
// the disc is ejected.
// False when the CD check fails; with AutoEject the eject's result; otherwise true.
bool EjectDataCd();
// Records whether the medium is mounted and hides the system's pointer. Always true.
bool SetDataMediumReady(bool ready);

// The medium has been mounted and not yet ejected or released.
extern bool DataMediumReady;
// The system family that chooses the CD tray device: the volume device, else the older family's
// virtual device. Set by start-up.
extern bool IsNtFamily;
