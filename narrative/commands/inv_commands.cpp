// INV, DOO, COL and TRG: inventories, doors, collision objects and exit triggers. Every body is one
// engine operation; the engine keeps the state per character or per area and applies it to the
// world while the area is current. Statements drop the engine's answer and give 0.
#include "adventure/aengine.h"
#include "narrative/commands/extern_bodies.h"

#include <iterator>

namespace {

// ---- INV ----
// Scripts write the object before the inventory; the engine takes (character, inventory, object).
// The player forms ask the engine for the player at the moment of the call.

int32_t InvOwnValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->HasObject(args[0].number, args[2].number, args[1].number) ? 1
                                                                                                       : 0;
}

int32_t InvOwnplValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine &&
                   command.engine->HasObject(command.engine->GetPlayerId(), args[1].number, args[0].number)
               ? 1
               : 0;
}

int32_t InvExistValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->HasInventory(args[0].number, args[1].number) ? 1 : 0;
}

int32_t InvExistplValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->HasInventory(command.engine->GetPlayerId(), args[0].number) ? 1
                                                                                                         : 0;
}

int32_t InvRemStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->RemoveFromInventory(args[0].number, args[2].number, args[1].number);
    return 0;
}

// The notification of a put into the player's inventory tells the HUD whether to announce it.
int32_t PutInPlayer(CExternCommand &command, const CExternArg *args, bool quiet) {
    if (command.engine)
        command.engine->PutInPlayerInventory(args[1].number, args[0].number, quiet);
    return 0;
}

int32_t InvPutplStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    return PutInPlayer(command, args, false);
}

int32_t InvPutplqStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    return PutInPlayer(command, args, true);
}

int32_t InvRemplStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->RemoveFromPlayerInventory(args[1].number, args[0].number);
    return 0;
}

int32_t InvAddStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->AddInventory(args[0].number, args[1].number);
    return 0;
}

int32_t InvDelStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DeleteInventory(args[0].number, args[1].number);
    return 0;
}

int32_t InvPutStatement(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->PutInInventory(args[0].number, args[2].number, args[1].number);
    return 0;
}

// ---- DOO ---- (door, area[, at once]); the door objects a script makes belong to its scope.

int32_t DooLockedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->IsDoorLocked(args[0].number, args[1].number) ? 1 : 0;
}

int32_t DooOpenStatement(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->OpenDoor(scope, args[0].number, args[1].number, Yes(args[2]));
    return 0;
}

int32_t DooCloseStatement(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->CloseDoor(scope, args[0].number, args[1].number, Yes(args[2]));
    return 0;
}

// ---- COL ---- (object, area)

// Kept as the game answers it: 1 whatever the object's state, also after DISABLE.
int32_t ColActiveValue(CExternCommand &, int32_t, const CExternArg *) {
    return 1;
}

// ---- TRG ---- (trigger, area): one switch per exit kind and direction.

const CExternCommandDef kInvValues[] = {
    {"OWN", 3, 0, InvOwnValue},
    {"OWNPL", 2, 0, InvOwnplValue},
    {"EXIST", 2, 0, InvExistValue},
    {"EXISTPL", 1, 0, InvExistplValue},
};

const CExternCommandDef kInvStatements[] = {
    {"REM", 3, 1, InvRemStatement},       {"PUTPL", 2, 1, InvPutplStatement},
    {"PUTPLQ", 2, 1, InvPutplqStatement}, {"REMPL", 2, 1, InvRemplStatement},
    {"ADD", 2, 1, InvAddStatement},       {"DEL", 2, 1, InvDelStatement},
    {"PUT", 3, 1, InvPutStatement},
};

const CExternCommandDef kDooValues[] = {
    {"LOCKED", 2, 0, DooLockedValue},
};

const CExternCommandDef kDooStatements[] = {
    {"LOCK", 2, 1, EngineScopedSwitch<&CAEngine::LockDoor, true>},
    {"UNLOCK", 2, 1, EngineScopedSwitch<&CAEngine::LockDoor, false>},
    {"OPEN", 3, 1, DooOpenStatement},
    {"CLOSE", 3, 1, DooCloseStatement},
};

const CExternCommandDef kColValues[] = {
    {"ACTIVE", 2, 0, ColActiveValue},
};

const CExternCommandDef kColStatements[] = {
    {"ENABLE", 2, 1, EngineScopedSwitch<&CAEngine::SetCollisionLinkActive, true>},
    {"DISABLE", 2, 1, EngineScopedSwitch<&CAEngine::SetCollisionLinkActive, false>},
};

const CExternCommandDef kTrgStatements[] = {
    {"DISABLESL", 2, 1, EngineScopedSwitch<&CAEngine::SetExitLandLinkActive, false>},
    {"ENABLESL", 2, 1, EngineScopedSwitch<&CAEngine::SetExitLandLinkActive, true>},
    {"DISABLESM", 2, 1, EngineScopedSwitch<&CAEngine::SetExitModLinkActive, false>},
    {"ENABLESM", 2, 1, EngineScopedSwitch<&CAEngine::SetExitModLinkActive, true>},
    {"DISABLEST", 2, 1, EngineScopedSwitch<&CAEngine::SetExitTelLinkActive, false>},
    {"ENABLEST", 2, 1, EngineScopedSwitch<&CAEngine::SetExitTelLinkActive, true>},
    {"DISABLESZ", 2, 1, EngineScopedSwitch<&CAEngine::SetExitZILinkActive, false>},
    {"ENABLESZ", 2, 1, EngineScopedSwitch<&CAEngine::SetExitZILinkActive, true>},
};

} // namespace

const CExternDomainTable kInvValuesRows = {kInvValues, std::size(kInvValues)};
const CExternDomainTable kInvStatementsRows = {kInvStatements, std::size(kInvStatements)};
const CExternDomainTable kDooValuesRows = {kDooValues, std::size(kDooValues)};
const CExternDomainTable kDooStatementsRows = {kDooStatements, std::size(kDooStatements)};
const CExternDomainTable kColValuesRows = {kColValues, std::size(kColValues)};
const CExternDomainTable kColStatementsRows = {kColStatements, std::size(kColStatements)};
const CExternDomainTable kTrgStatementsRows = {kTrgStatements, std::size(kTrgStatements)};
