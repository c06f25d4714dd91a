#pragma once
// Where the game is installed.
#include "framework/str.h"

// The installation folder, ending with a backslash; set by start-up.
extern CStr InstallFolder;
