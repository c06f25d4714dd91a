// CAM, TIM and DEC: cameras and camera triggers, script timers and decor areas.
// Every row is registered; a row whose body is null is not built yet.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

const CExternCommandDef kCamValues[] = {
    {"LOCKED", 0, 0, nullptr},
    {"FIXED", 0, 0, nullptr},
    {"ACTIVE", 1, 0, nullptr},
    {"TRIGACTIVE", 1, 0, nullptr},
};

const CExternCommandDef kCamStatements[] = {
    {"TRACK", 1, 1, nullptr},       {"LOCK", 0, 1, nullptr},     {"UNLOCK", 0, 1, nullptr},
    {"FIX", 0, 1, nullptr},         {"UNFIX", 0, 1, nullptr},    {"FORCE", 2, 1, nullptr},
    {"ENABLE", 1, 1, nullptr},      {"DISABLE", 1, 1, nullptr},  {"ENABLETRIG", 1, 1, nullptr},
    {"DISABLETRIG", 1, 1, nullptr}, {"RETARGET", 1, 1, nullptr},
};

const CExternCommandDef kTimValues[] = {
    {"ACTIVE", 1, 0, nullptr},
    {"PAUSE", 1, 0, nullptr},
    {"VALUE", 1, 0, nullptr},
};

const CExternCommandDef kTimStatements[] = {
    {"ADD", 1, 1, nullptr},  {"DEL", 1, 1, nullptr},   {"START", 1, 1, nullptr},
    {"STOP", 1, 1, nullptr}, {"PAUSE", 1, 1, nullptr}, {"CONT", 1, 1, nullptr},
};

const CExternCommandDef kDecValues[] = {
    {"AREA", 0, 0, nullptr},
    {"AREAZI", 0, 0, nullptr},
};

const CExternCommandDef kDecStatements[] = {
    {"PUSHPARENT", 1, 1, nullptr},
};

} // namespace

const CExternDomainTable kCamValuesRows = {kCamValues, std::size(kCamValues)};
const CExternDomainTable kCamStatementsRows = {kCamStatements, std::size(kCamStatements)};
const CExternDomainTable kTimValuesRows = {kTimValues, std::size(kTimValues)};
const CExternDomainTable kTimStatementsRows = {kTimStatements, std::size(kTimStatements)};
const CExternDomainTable kDecValuesRows = {kDecValues, std::size(kDecValues)};
const CExternDomainTable kDecStatementsRows = {kDecStatements, std::size(kDecStatements)};
