// VFX and SND: special effects, sounds and the script stream.
// Every row is registered; a row whose body is null is not built yet.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

const CExternCommandDef kVfxValues[] = {
    {"DONE", 1, 0, nullptr},
    {"PAUSED", 1, 0, nullptr},
};

const CExternCommandDef kVfxStatements[] = {
    {"START", 1, 1, nullptr},    {"STOP", 1, 1, nullptr},   {"PAUSE", 1, 1, nullptr},
    {"RESUME", 1, 1, nullptr},   {"LOAD", 3, 1, nullptr},   {"LOADBOX", 4, 1, nullptr},
    {"LOADLINK", 4, 1, nullptr}, {"UNLOAD", 1, 1, nullptr}, {"LOADFLOAT", 1, 1, nullptr},
    {"LINK", 3, 1, nullptr},     {"UNLINK", 2, 1, nullptr},
};

const CExternCommandDef kSndValues[] = {
    {"STREAMING", 0, 0, nullptr},
    {"STRVOL", 0, 0, nullptr},
};

const CExternCommandDef kSndStatements[] = {
    {"ENABLEDEC", 2, 1, nullptr}, {"DISABLEDEC", 2, 1, nullptr}, {"LOAD2D", 2, 1, nullptr},
    {"LOAD3D", 4, 1, nullptr},    {"UNLOAD", 1, 1, nullptr},     {"PLAY", 3, 1, nullptr},
    {"STOP", 1, 1, nullptr},      {"STREAM2D", 2, 1, nullptr},   {"STOPSTR", 1, 1, nullptr},
    {"SETSTRVOL", 2, 1, nullptr}, {"RSTSTRVOL", 1, 1, nullptr},
};

} // namespace

const CExternDomainTable kVfxValuesRows = {kVfxValues, std::size(kVfxValues)};
const CExternDomainTable kVfxStatementsRows = {kVfxStatements, std::size(kVfxStatements)};
const CExternDomainTable kSndValuesRows = {kSndValues, std::size(kSndValues)};
const CExternDomainTable kSndStatementsRows = {kSndStatements, std::size(kSndStatements)};
