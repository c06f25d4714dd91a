#pragma once
// Folder paths that depend on the settings: a folder name with its closing backslash, the current
// language's data, voices and movies folders (relative to the data roots), and the player's
// profile folder.
#include "framework/str.h"

#include <cstdint>
#include <string>

// Assigns the text to the string and appends a backslash unless it already ends with one; an
// empty (or null) text gives a single backslash. Always true.
bool MakeFolderPath(const char *text, CStr &path);

// The Locale folder, the current language's folder name and a backslash.
CStr &GetLanguageDataPath(CStr &path);
// "Catalogs\" in the current language's data folder.
CStr &GetCatalogsPath(CStr &path);
// "Voices\" in the current language's data folder, or, for a text-only language, in the folder
// of the language it takes its voices from.
CStr &GetVoicesPath(CStr &path);
// The same with the Movies folder name in place of "Voices\"; always ends with a backslash.
CStr &GetMoviesPath(CStr &path);

// Makes sure the archive folder and the player's profile folder inside it ("USER" and the current
// profile number in two digits) exist, creating them below the installation folder when no data
// root holds them on disk. False when a folder cannot be created; nothing is shown.
bool GetProfileFolder();
// The same, telling which folder could not be made (as the settings name it, below the
// installation folder) and why: the system's error number, EEXIST when a file holds its name (the
// archive folder's too, when the profile's cannot be made inside it for that file).
bool GetProfileFolder(std::string &failedFolder, int32_t &error);
