#pragma once
// The behaviours of the external commands that are built, named after their domain, keyword and
// kind, and each domain's rows. Private to narrative/commands.
#include "narrative/commands/extern_command.h"

class ObjMan;

// A script's yes/no argument is yes only when it equals 1: 0, 2 or -1 are no.
inline bool Yes(const CExternArg &arg) {
    return arg.number == 1;
}

// The entity manager of the command's world; null without a world.
ObjMan *EntityManager(const CExternCommand &command);

// A statement that turns one of the engine's switches of (argument) on or off, whatever the
// engine answers.
template <auto Switch, bool On>
int32_t EngineSwitch(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        (command.engine->*Switch)(args[0].number, On);
    return 0;
}

// The same for a switch of (object, area) kept at the script's scope: door locks, collision
// objects, exit triggers, decor links and decor sounds.
template <auto Switch, bool On>
int32_t EngineScopedSwitch(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        (command.engine->*Switch)(scope, args[0].number, args[1].number, On);
    return 0;
}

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
