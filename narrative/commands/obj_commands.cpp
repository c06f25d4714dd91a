// OBJ: characters and objects. The commands on a character go through the adventure engine, which
// keeps its scenario state and passes a change on to the entity only while its area is loaded; the
// commands on an entity go straight to the entity manager and act only on loaded entities.
#include "narrative/commands/extern_bodies.h"

#include "adventure/adv_request.h"
#include "adventure/aengine.h"
#include "adventure/perso.h"
#include "entities/objman.h"
#include "world/level_world.h"

#include <iterator>

namespace {

// A yes/no argument is yes only when it equals 1: 0, 2 or -1 are no.
bool Yes(const CExternArg &arg) {
    return arg.number == 1;
}

ObjMan *Objects(const CExternCommand &command) {
    return command.world ? command.world->objMan : nullptr;
}

// ---- value commands ----

int32_t ObjActiveValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return command.engine && command.engine->IsCharacterActive(args[0].number) ? 1 : 0;
}

int32_t ObjLockedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = Objects(command);
    return objects && objects->IsLocked(args[0].number) ? 1 : 0;
}

int32_t ObjUsrLockedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = Objects(command);
    return objects && objects->IsUserLocked(args[0].number) ? 1 : 0;
}

// The hands and the head are read from the entity, not from the scenario state: a character given
// an object outside the loaded area holds nothing here until its area is entered.
int32_t HeldIn(CExternCommand &command, const CExternArg *args, int32_t slot) {
    const ObjMan *objects = Objects(command);
    return objects && objects->HasHeld(args[0].number, slot) ? 1 : 0;
}

int32_t ObjEnmaingValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotLeft);
}

int32_t ObjEnmaindValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotRight);
}

int32_t ObjEnmainValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = Objects(command);
    return objects && objects->IsHeldObject(args[0].number) ? 1 : 0;
}

int32_t ObjSurteteValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotHead);
}

// ---- statement commands: each gives 0 whatever its operation answered ----

int32_t ObjAatarget(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetAATarget(args[0].number, args[1].number);
    return 0;
}

int32_t ObjDisable(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DisableCharacter(args[0].number);
    return 0;
}

int32_t ObjEnable(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->EnableCharacter(args[0].number);
    return 0;
}

int32_t ObjShow(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->ShowCharacter(args[0].number);
    return 0;
}

int32_t ObjHide(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->HideCharacter(args[0].number);
    return 0;
}

int32_t ObjEnmaind(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->TakeRight(args[0].number, args[1].number);
    return 0;
}

int32_t ObjSupmaind(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DropRight(args[0].number);
    return 0;
}

int32_t ObjEnmaing(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->TakeLeft(args[0].number, args[1].number);
    return 0;
}

int32_t ObjSupmaing(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DropLeft(args[0].number);
    return 0;
}

int32_t ObjSurtete(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->PutOnHead(args[0].number, args[1].number);
    return 0;
}

int32_t ObjSuptete(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->TakeOffHead(args[0].number);
    return 0;
}

// The four loads share (character, box, area) in front and (active, visible, decor collision) at
// the end; only the hand objects between them differ.
void Load(CExternCommand &command, int32_t scope, const CExternArg *args, int32_t left, int32_t right,
          const CExternArg *flags) {
    if (command.engine)
        command.engine->LoadCharacter(scope, args[0].number, args[1].number, args[2].number, left, right,
                                      Yes(flags[0]), Yes(flags[1]), Yes(flags[2]));
}

int32_t ObjLoad(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, kAdvNone, kAdvNone, args + 3);
    return 0;
}

int32_t ObjLoadmaing(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, args[3].number, kAdvNone, args + 4);
    return 0;
}

int32_t ObjLoadmaind(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, kAdvNone, args[3].number, args + 4);
    return 0;
}

int32_t ObjLoadmaingd(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, args[3].number, args[4].number, args + 5);
    return 0;
}

int32_t ObjLoadaccess(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->LoadAccessory(scope, args[0].number, Yes(args[1]));
    return 0;
}

int32_t ObjUnload(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->UnloadCharacter(args[0].number);
    return 0;
}

int32_t ObjUnloadaccess(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->UnloadAccessory(scope, args[0].number);
    return 0;
}

int32_t ObjLock(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->Lock(args[0].number, true);
    return 0;
}

int32_t ObjUnlock(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->Lock(args[0].number, false);
    return 0;
}

int32_t ObjUsrlock(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->UserLock(args[0].number, true);
    return 0;
}

int32_t ObjUsrunlock(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->UserLock(args[0].number, false);
    return 0;
}

// An unknown name still queues an event, -1, which no automaton state answers.
int32_t ObjSendevent(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine && args[1].text)
        command.engine->SendEventByName(args[1].text, args[0].number);
    return 0;
}

int32_t ObjOriente(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->OrientToEntity(args[0].number, args[1].number);
    return 0;
}

int32_t ObjMovetobox(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->MoveToBox(args[0].number, args[1].number);
    return 0;
}

int32_t ObjMovetoobj(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->MoveToObject(args[0].number, args[1].number);
    return 0;
}

// The walks: (entity, target[, distance], face); distance 0 walks all the way.
int32_t ObjGotobox(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoBox(args[0].number, args[1].number, 0, Yes(args[2]));
    return 0;
}

int32_t ObjGotoboxnear(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoBox(args[0].number, args[1].number, args[2].number, Yes(args[3]));
    return 0;
}

int32_t ObjGotoibox(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoIBox(args[0].number, args[1].number, 0, Yes(args[2]));
    return 0;
}

int32_t ObjGotoiboxnear(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoIBox(args[0].number, args[1].number, args[2].number, Yes(args[3]));
    return 0;
}

int32_t ObjGotoobj(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoEntity(args[0].number, args[1].number, 0, Yes(args[2]));
    return 0;
}

int32_t ObjGotoobjnear(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = Objects(command))
        objects->GotoEntity(args[0].number, args[1].number, args[2].number, Yes(args[3]));
    return 0;
}

int32_t ObjEnablecolliobj(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetCharacterCollideObjects(args[0].number, true);
    return 0;
}

int32_t ObjDisablecolliobj(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DisableObjectCollision(args[0].number);
    return 0;
}

int32_t ObjEnablecollidec(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetCharacterCollideDecor(args[0].number, true);
    return 0;
}

int32_t ObjDisablecollidec(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetCharacterCollideDecor(args[0].number, false);
    return 0;
}

int32_t ObjEnablecollibox(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetCharacterCollideBox(args[0].number, true);
    return 0;
}

int32_t ObjDisablecollibox(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->SetCharacterCollideBox(args[0].number, false);
    return 0;
}

int32_t ObjEnabledecf(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->SetObjectDecorLinkActive(scope, args[0].number, args[1].number, true);
    return 0;
}

int32_t ObjDisabledecf(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->SetObjectDecorLinkActive(scope, args[0].number, args[1].number, false);
    return 0;
}

const CExternCommandDef kObjValues[] = {
    {"ACTIVE", 1, 0, ObjActiveValue},       {"LOCKED", 1, 0, ObjLockedValue},
    {"USRLOCKED", 1, 0, ObjUsrLockedValue}, {"ENMAING", 1, 0, ObjEnmaingValue},
    {"ENMAIND", 1, 0, ObjEnmaindValue},     {"ENMAIN", 1, 0, ObjEnmainValue},
    {"SURTETE", 1, 0, ObjSurteteValue},
};

const CExternCommandDef kObjStatements[] = {
    {"AATARGET", 2, 1, ObjAatarget},
    {"DISABLE", 1, 1, ObjDisable},
    {"ENABLE", 1, 1, ObjEnable},
    {"SHOW", 1, 1, ObjShow},
    {"HIDE", 1, 1, ObjHide},
    {"ENMAIND", 2, 1, ObjEnmaind},
    {"SUPMAIND", 1, 1, ObjSupmaind},
    {"ENMAING", 2, 1, ObjEnmaing},
    {"SUPMAING", 1, 1, ObjSupmaing},
    {"SURTETE", 2, 1, ObjSurtete},
    {"SUPTETE", 1, 1, ObjSuptete},
    {"LOAD", 6, 1, ObjLoad},
    {"LOADMAING", 7, 1, ObjLoadmaing},
    {"LOADMAIND", 7, 1, ObjLoadmaind},
    {"LOADMAINGD", 8, 1, ObjLoadmaingd},
    {"LOADACCESS", 2, 1, ObjLoadaccess},
    {"UNLOAD", 1, 1, ObjUnload},
    {"UNLOADACCESS", 1, 1, ObjUnloadaccess},
    {"LOCK", 1, 1, ObjLock},
    {"UNLOCK", 1, 1, ObjUnlock},
    {"USRLOCK", 1, 1, ObjUsrlock},
    {"USRUNLOCK", 1, 1, ObjUsrunlock},
    {"SENDEVENT", 2, 1, ObjSendevent},
    {"ORIENTE", 2, 1, ObjOriente},
    {"MOVETOBOX", 2, 1, ObjMovetobox},
    {"MOVETOOBJ", 2, 1, ObjMovetoobj},
    {"GOTOBOX", 3, 1, ObjGotobox},
    {"GOTOBOXNEAR", 4, 1, ObjGotoboxnear},
    {"GOTOIBOX", 3, 1, ObjGotoibox},
    {"GOTOIBOXNEAR", 4, 1, ObjGotoiboxnear},
    {"GOTOOBJ", 3, 1, ObjGotoobj},
    {"GOTOOBJNEAR", 4, 1, ObjGotoobjnear},
    {"ENABLECOLLIOBJ", 1, 1, ObjEnablecolliobj},
    {"DISABLECOLLIOBJ", 1, 1, ObjDisablecolliobj},
    {"ENABLECOLLIDEC", 1, 1, ObjEnablecollidec},
    {"DISABLECOLLIDEC", 1, 1, ObjDisablecollidec},
    {"ENABLECOLLIBOX", 1, 1, ObjEnablecollibox},
    {"DISABLECOLLIBOX", 1, 1, ObjDisablecollibox},
    {"ENABLEDECF", 2, 1, ObjEnabledecf},
    {"DISABLEDECF", 2, 1, ObjDisabledecf},
};

} // namespace

const CExternDomainTable kObjValuesRows = {kObjValues, std::size(kObjValues)};
const CExternDomainTable kObjStatementsRows = {kObjStatements, std::size(kObjStatements)};
