#pragma once
// Folders and file lists.
#include "framework/named_object.h"

#include <cstdint>

// Creates one folder (its parent must exist). False when it fails or something is already there.
bool CreateDir(const char *path);
// True when the path exists and is a folder.
bool IsDirectory(const char *path);

// Appends to the list one new CNamedObject per name of the pattern's folder that matches the
// pattern's last component (name = the name without folder, id 0, key 0), in the system's order
// (by name ignoring case). "." and ".." are never added, and folders are not when filesOnly is
// set. False when no name matched; a pattern that matches only "." or ".." gives true and adds
// nothing.
bool ListFiles(const char *pattern, bool filesOnly, CObjList &list);

// The wildcard rules of ListFiles, letters compared ignoring ASCII case: '*' matches any run;
// '?' matches one character, or none at a dot or at the end of the name; a '*' before a dot stops
// at the name's last dot; a dot before a wildcard or at the end of the pattern also matches the
// end of a name without a dot ("*.*" takes every name, "*." the names without a dot).
bool MatchesWildcard(const char *pattern, const char *name);

// Copies a file, replacing the target, and makes the copy writable (a copy from a read-only
// medium must not stay read-only). True when both steps succeed.
bool CopyFileNormal(const char *source, const char *target);

// The absolute path of the folder that holds the named file, with its final separator, in the
// buffer (size bytes). False when it does not fit or the current folder cannot be read.
bool GetFullDirectory(const char *path, char *buffer, int32_t size);
