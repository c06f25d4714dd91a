// The SYS domain: the disc-number query, answered as if the one disc were always in the drive.
#include "narrative/commands/extern_bodies.h"

int32_t SysCdnumValue(CExternCommand &, int32_t, const CExternArg *) {
    return 1;
}

// The statement form accepts a disc number and changes nothing.
int32_t SysCdnumStatement(CExternCommand &, int32_t, const CExternArg *) {
    return 0;
}
