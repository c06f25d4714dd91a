#include "app/app_settings.h"

CStr AppFolders[kAppFolderCount];
int32_t CurrentUser = 1;
