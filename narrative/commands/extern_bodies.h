#pragma once
// The behaviours of the external commands that are built, named after their domain, keyword and
// kind. Private to narrative/commands.
#include "narrative/commands/extern_command.h"

int32_t SysCdnumValue(CExternCommand &command, int32_t scope, const CExternArg *args);
int32_t SysCdnumStatement(CExternCommand &command, int32_t scope, const CExternArg *args);
