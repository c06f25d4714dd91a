// INV, DOO, COL and TRG: inventories, doors, collision objects and exit triggers.
// Every row is registered; a row whose body is null is not built yet.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

const CExternCommandDef kInvValues[] = {
    {"OWN", 3, 0, nullptr},
    {"OWNPL", 2, 0, nullptr},
    {"EXIST", 2, 0, nullptr},
    {"EXISTPL", 1, 0, nullptr},
};

const CExternCommandDef kInvStatements[] = {
    {"REM", 3, 1, nullptr}, {"PUTPL", 2, 1, nullptr}, {"PUTPLQ", 2, 1, nullptr}, {"REMPL", 2, 1, nullptr},
    {"ADD", 2, 1, nullptr}, {"DEL", 2, 1, nullptr},   {"PUT", 3, 1, nullptr},
};

const CExternCommandDef kDooValues[] = {
    {"LOCKED", 2, 0, nullptr},
};

const CExternCommandDef kDooStatements[] = {
    {"LOCK", 2, 1, nullptr},
    {"UNLOCK", 2, 1, nullptr},
    {"OPEN", 3, 1, nullptr},
    {"CLOSE", 3, 1, nullptr},
};

const CExternCommandDef kColValues[] = {
    {"ACTIVE", 2, 0, nullptr},
};

const CExternCommandDef kColStatements[] = {
    {"ENABLE", 2, 1, nullptr},
    {"DISABLE", 2, 1, nullptr},
};

const CExternCommandDef kTrgStatements[] = {
    {"DISABLESL", 2, 1, nullptr}, {"ENABLESL", 2, 1, nullptr},  {"DISABLESM", 2, 1, nullptr},
    {"ENABLESM", 2, 1, nullptr},  {"DISABLEST", 2, 1, nullptr}, {"ENABLEST", 2, 1, nullptr},
    {"DISABLESZ", 2, 1, nullptr}, {"ENABLESZ", 2, 1, nullptr},
};

} // namespace

const CExternDomainTable kInvValuesRows = {kInvValues, std::size(kInvValues)};
const CExternDomainTable kInvStatementsRows = {kInvStatements, std::size(kInvStatements)};
const CExternDomainTable kDooValuesRows = {kDooValues, std::size(kDooValues)};
const CExternDomainTable kDooStatementsRows = {kDooStatements, std::size(kDooStatements)};
const CExternDomainTable kColValuesRows = {kColValues, std::size(kColValues)};
const CExternDomainTable kColStatementsRows = {kColStatements, std::size(kColStatements)};
const CExternDomainTable kTrgStatementsRows = {kTrgStatements, std::size(kTrgStatements)};
