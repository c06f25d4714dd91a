#include "app/installation.h"

CStr InstallFolder;
