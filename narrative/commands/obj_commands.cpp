// OBJ: characters and objects.
// Every row is registered; a row whose body is null is not built yet.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

const CExternCommandDef kObjValues[] = {
    {"ACTIVE", 1, 0, nullptr},  {"LOCKED", 1, 0, nullptr},  {"USRLOCKED", 1, 0, nullptr},
    {"ENMAING", 1, 0, nullptr}, {"ENMAIND", 1, 0, nullptr}, {"ENMAIN", 1, 0, nullptr},
    {"SURTETE", 1, 0, nullptr},
};

const CExternCommandDef kObjStatements[] = {
    {"AATARGET", 2, 1, nullptr},       {"DISABLE", 1, 1, nullptr},
    {"ENABLE", 1, 1, nullptr},         {"SHOW", 1, 1, nullptr},
    {"HIDE", 1, 1, nullptr},           {"ENMAIND", 2, 1, nullptr},
    {"SUPMAIND", 1, 1, nullptr},       {"ENMAING", 2, 1, nullptr},
    {"SUPMAING", 1, 1, nullptr},       {"SURTETE", 2, 1, nullptr},
    {"SUPTETE", 1, 1, nullptr},        {"LOAD", 6, 1, nullptr},
    {"LOADMAING", 7, 1, nullptr},      {"LOADMAIND", 7, 1, nullptr},
    {"LOADMAINGD", 8, 1, nullptr},     {"LOADACCESS", 2, 1, nullptr},
    {"UNLOAD", 1, 1, nullptr},         {"UNLOADACCESS", 1, 1, nullptr},
    {"LOCK", 1, 1, nullptr},           {"UNLOCK", 1, 1, nullptr},
    {"USRLOCK", 1, 1, nullptr},        {"USRUNLOCK", 1, 1, nullptr},
    {"SENDEVENT", 2, 1, nullptr},      {"ORIENTE", 2, 1, nullptr},
    {"MOVETOBOX", 2, 1, nullptr},      {"MOVETOOBJ", 2, 1, nullptr},
    {"GOTOBOX", 3, 1, nullptr},        {"GOTOBOXNEAR", 4, 1, nullptr},
    {"GOTOIBOX", 3, 1, nullptr},       {"GOTOIBOXNEAR", 4, 1, nullptr},
    {"GOTOOBJ", 3, 1, nullptr},        {"GOTOOBJNEAR", 4, 1, nullptr},
    {"ENABLECOLLIOBJ", 1, 1, nullptr}, {"DISABLECOLLIOBJ", 1, 1, nullptr},
    {"ENABLECOLLIDEC", 1, 1, nullptr}, {"DISABLECOLLIDEC", 1, 1, nullptr},
    {"ENABLECOLLIBOX", 1, 1, nullptr}, {"DISABLECOLLIBOX", 1, 1, nullptr},
    {"ENABLEDECF", 2, 1, nullptr},     {"DISABLEDECF", 2, 1, nullptr},
};

} // namespace

const CExternDomainTable kObjValuesRows = {kObjValues, std::size(kObjValues)};
const CExternDomainTable kObjStatementsRows = {kObjStatements, std::size(kObjStatements)};
