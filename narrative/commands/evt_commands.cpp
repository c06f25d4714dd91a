// EVT, NAR, FIG, BJE, BDC and INT: scenario events, narration comments, combats, the journal,
// the encyclopaedia and player control.
// Every row is registered; a row whose body is null is not built yet.
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

const CExternCommandDef kEvtValues[] = {
    {"SUBSEL", 1, 0, nullptr},
};

const CExternCommandDef kEvtStatements[] = {
    {"ENABLE", 1, 1, nullptr},
    {"DISABLE", 1, 1, nullptr},
    {"ENABLESUB", 2, 1, nullptr},
    {"DISABLESUB", 2, 1, nullptr},
};

const CExternCommandDef kNarValues[] = {
    {"COMMENT", 0, 0, nullptr},
};

const CExternCommandDef kNarStatements[] = {
    {"COMMENT", 1, 1, nullptr},
};

const CExternCommandDef kFigValues[] = {
    {"RUNNING", 1, 0, nullptr},
};

const CExternCommandDef kBjeStatements[] = {
    {"ENABLE", 1, 1, nullptr},   {"BASIC", 1, 1, nullptr},  {"EVENT", 2, 1, nullptr},
    {"SUBEVENT", 3, 1, nullptr}, {"OPTION", 3, 1, nullptr}, {"FIGHT", 2, 1, nullptr},
    {"CTR", 2, 1, nullptr},
};

const CExternCommandDef kBdcStatements[] = {
    {"ENABLE", 1, 1, nullptr},
};

const CExternCommandDef kIntStatements[] = {
    {"CONTROL", 1, 1, nullptr},
    {"GOZI", 2, 1, nullptr},
    {"GOLAND", 2, 1, nullptr},
};

} // namespace

const CExternDomainTable kEvtValuesRows = {kEvtValues, std::size(kEvtValues)};
const CExternDomainTable kEvtStatementsRows = {kEvtStatements, std::size(kEvtStatements)};
const CExternDomainTable kNarValuesRows = {kNarValues, std::size(kNarValues)};
const CExternDomainTable kNarStatementsRows = {kNarStatements, std::size(kNarStatements)};
const CExternDomainTable kFigValuesRows = {kFigValues, std::size(kFigValues)};
const CExternDomainTable kBjeStatementsRows = {kBjeStatements, std::size(kBjeStatements)};
const CExternDomainTable kBdcStatementsRows = {kBdcStatements, std::size(kBdcStatements)};
const CExternDomainTable kIntStatementsRows = {kIntStatements, std::size(kIntStatements)};
