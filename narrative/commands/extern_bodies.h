#pragma once
// The behaviours of the external commands that are built, named after their domain, keyword and
// kind, and each domain's rows. Private to narrative/commands.
#include "narrative/commands/extern_command.h"

int32_t SysCdnumValue(CExternCommand &command, int32_t scope, const CExternArg *args);
int32_t SysCdnumStatement(CExternCommand &command, int32_t scope, const CExternArg *args);

// Each domain's rows in registration order, defined next to the domain's bodies.
extern const CExternDomainTable kObjValuesRows;
extern const CExternDomainTable kObjStatementsRows;
extern const CExternDomainTable kDlgStatementsRows;
extern const CExternDomainTable kEvtValuesRows;
extern const CExternDomainTable kEvtStatementsRows;
extern const CExternDomainTable kNarValuesRows;
extern const CExternDomainTable kNarStatementsRows;
extern const CExternDomainTable kFigValuesRows;
extern const CExternDomainTable kBjeStatementsRows;
extern const CExternDomainTable kBdcStatementsRows;
extern const CExternDomainTable kIntStatementsRows;
extern const CExternDomainTable kInvValuesRows;
extern const CExternDomainTable kInvStatementsRows;
extern const CExternDomainTable kDooValuesRows;
extern const CExternDomainTable kDooStatementsRows;
extern const CExternDomainTable kColValuesRows;
extern const CExternDomainTable kColStatementsRows;
extern const CExternDomainTable kTrgStatementsRows;
extern const CExternDomainTable kCamValuesRows;
extern const CExternDomainTable kCamStatementsRows;
extern const CExternDomainTable kTimValuesRows;
extern const CExternDomainTable kTimStatementsRows;
extern const CExternDomainTable kDecValuesRows;
extern const CExternDomainTable kDecStatementsRows;
extern const CExternDomainTable kVfxValuesRows;
extern const CExternDomainTable kVfxStatementsRows;
extern const CExternDomainTable kSndValuesRows;
extern const CExternDomainTable kSndStatementsRows;
extern const CExternDomainTable kSysValuesRows;
extern const CExternDomainTable kSysStatementsRows;
