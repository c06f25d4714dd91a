// The registry's two tables, domain by domain. Each domain's rows live next to its bodies.
#include "narrative/commands/extern_bodies.h"
#include "narrative/commands/extern_command.h"

const CExternDomainTable kExternValueTable[kExternDomainCount] = {
    kSysValuesRows, // SYS
    kNarValuesRows, // NAR
    kObjValuesRows, // OBJ
    kEvtValuesRows, // EVT
    {nullptr, 0},   // DLG
    kInvValuesRows, // INV
    {nullptr, 0},   // BDC
    {nullptr, 0},   // BJE
    {nullptr, 0},   // INT
    kCamValuesRows, // CAM
    kDooValuesRows, // DOO
    kColValuesRows, // COL
    kVfxValuesRows, // VFX
    {nullptr, 0},   // TRG
    kTimValuesRows, // TIM
    kSndValuesRows, // SND
    kFigValuesRows, // FIG
    kDecValuesRows, // DEC
};

const CExternDomainTable kExternStatementTable[kExternDomainCount] = {
    kSysStatementsRows, // SYS
    kNarStatementsRows, // NAR
    kObjStatementsRows, // OBJ
    kEvtStatementsRows, // EVT
    kDlgStatementsRows, // DLG
    kInvStatementsRows, // INV
    kBdcStatementsRows, // BDC
    kBjeStatementsRows, // BJE
    kIntStatementsRows, // INT
    kCamStatementsRows, // CAM
    kDooStatementsRows, // DOO
    kColStatementsRows, // COL
    kVfxStatementsRows, // VFX
    kTrgStatementsRows, // TRG
    kTimStatementsRows, // TIM
    kSndStatementsRows, // SND
    {nullptr, 0},       // FIG
    kDecStatementsRows, // DEC
};
