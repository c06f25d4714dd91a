// The SYS domain: the disc-number query, answered as if the one disc were always in the drive.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

int32_t SysCdnumValue(CExternCommand &, int32_t, const CExternArg *) {
    return 1;
}

// The statement form accepts a disc number and changes nothing.
int32_t SysCdnumStatement(CExternCommand &, int32_t, const CExternArg *) {
    return 0;
}

namespace {

const CExternCommandDef kSysValues[] = {
    {"CDNUM", 0, 0, SysCdnumValue},
};

const CExternCommandDef kSysStatements[] = {
    {"CDNUM", 1, 0, SysCdnumStatement},
};

} // namespace

const CExternDomainTable kSysValuesRows = {kSysValues, std::size(kSysValues)};
const CExternDomainTable kSysStatementsRows = {kSysStatements, std::size(kSysStatements)};
