#pragma once
// Where the game is installed and where its data CD is. Main thread only.
#include "framework/str.h"

#include <cstdint>

// The installation folder, ending with a backslash; set by LocateInstallation.
extern CStr InstallFolder;
// The data CD's folder: a CD drive's root, or InstallFolder for flat and volatile installations.
extern CStr CdFolder;

enum InstallKind : int32_t {
    kInstallFlat = 0,     // everything on the hard disk
    kInstallCd = 1,       // the data on CD #1
    kInstallDvd = 2,      // refused
    kInstallVolatile = 3, // runs where it lies, also from a CD
};
extern int32_t InstallType;
// The data roots are backed by big-file archives.
extern bool UseBigFiles;
// The program drives the CD tray: it holds the CD volume open and may eject the disc.
extern bool AutoEject;

// The data CD's volume label: "TAMBOATH" and the CD number.
extern const char kDataCdLabel[]; // "TAMBOATH1"

// Finds the installation folder (the host's --install folder, else the program's own folder) and
// the CD folder, fills the data roots, reads the settings and checks the installation type
// against the medium. False only when the player cancelled the request for the data CD; every
// other failure shows its message and ends the program with code 1.
bool LocateInstallation();

// Adds the folder at the end of the data roots unless a root has exactly that path; in big-file
// mode the new root's archive is opened when it has no channel yet.
void AddDataRootIfMissing(const char *folder);
