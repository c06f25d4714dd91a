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

// ---- value commands ----

int32_t ObjActiveValue(CExternCommand &command, int32_t, const CExternArg *args) {
    // The engine test comes first, so a command run without an engine answers 0, the same as for
    // an inactive character; a script cannot tell the two apart.
    return command.engine && command.engine->IsCharacterActive(args[0].number) ? 1 : 0;
}

// The lock is read from the entity manager. With no manager the answer is also 0, so 0 does not
// prove that an unlocked entity is there.
int32_t ObjLockedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = EntityManager(command);
    return objects && objects->IsLocked(args[0].number) ? 1 : 0;
}

// The user lock has its own query in the manager, separate from the one behind LOCKED, so a script
// has to ask for each lock by its own name.
int32_t ObjUsrLockedValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = EntityManager(command);
    return objects && objects->IsUserLocked(args[0].number) ? 1 : 0;
}

// The hands and the head are read from the entity, not from the scenario state: a character given
// an object outside the loaded area holds nothing here until its area is entered.
int32_t HeldIn(CExternCommand &command, const CExternArg *args, int32_t slot) {
    // A missing manager ends the test before HasHeld is reached and counts as an empty slot. The
    // slot constant is all that differs between the three callers.
    const ObjMan *objects = EntityManager(command);
    return objects && objects->HasHeld(args[0].number, slot) ? 1 : 0;
}

int32_t ObjEnmaingValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotLeft);
}

int32_t ObjEnmaindValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotRight);
}

// The argument goes alone to IsHeldObject, with no slot, which is why this query does not pass
// through HeldIn like its neighbours.
int32_t ObjEnmainValue(CExternCommand &command, int32_t, const CExternArg *args) {
    const ObjMan *objects = EntityManager(command);
    return objects && objects->IsHeldObject(args[0].number) ? 1 : 0;
}

// The head counts as one more slot, so it shares HeldIn with the two hands.
int32_t ObjSurteteValue(CExternCommand &command, int32_t, const CExternArg *args) {
    return HeldIn(command, args, kSlotHead);
}

// ---- statement commands: each gives 0 whatever its operation answered ----

int32_t ObjAatarget(CExternCommand &command, int32_t, const CExternArg *args) {
    // Without an engine the statement is dropped silently and the script still gets 0. The other
    // engine statements of this group are guarded in the same way.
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

// Takes (character, object). The change goes to the scenario state, so an ENMAIND query right
// after it can still give 0 while the character's area is not loaded.
int32_t ObjEnmaind(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->TakeRight(args[0].number, args[1].number);
    return 0;
}

// Needs only the character: the hand is named by the engine call itself, so the script does not
// have to know which object is in it.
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

// The engine has one call for each place an object can go, so the head needs its own body here,
// while the queries pass a slot number to one helper.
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
    // Only args[0] to args[2] are read here, since the hand objects and the flags sit at different
    // indexes in each command; the caller passes them in. Yes accepts 1 alone, so a flag written
    // as 2 counts as off.
    if (command.engine)
        command.engine->LoadCharacter(scope, args[0].number, args[1].number, args[2].number, left, right,
                                      Yes(flags[0]), Yes(flags[1]), Yes(flags[2]));
}

// With no hand objects the flags follow the area directly: args[3], args[4] and args[5], which
// makes the 6 arguments of the LOAD row. kAdvNone stands for an empty hand on both sides.
int32_t ObjLoad(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, kAdvNone, kAdvNone, args + 3);
    return 0;
}

// The left-hand object takes args[3] and pushes the flags to args[4] to args[6], hence 7
// arguments.
int32_t ObjLoadmaing(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, args[3].number, kAdvNone, args + 4);
    return 0;
}

// Same layout as LOADMAING, but args[3] goes into the right-hand parameter. Swapping the two
// middle arguments of Load would compile and put the object in the wrong hand.
int32_t ObjLoadmaind(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, kAdvNone, args[3].number, args + 4);
    return 0;
}

// Both hands are written, left before right, so the flags start at args[5] and end at args[7], the
// last of the 8 arguments.
int32_t ObjLoadmaingd(CExternCommand &command, int32_t scope, const CExternArg *args) {
    Load(command, scope, args, args[3].number, args[4].number, args + 5);
    return 0;
}

// Accessories have no box, area or hands in their argument list, so this calls the engine directly
// instead of going through Load.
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

// The scope goes along here as it did in LOADACCESS, whereas UNLOAD passes only the character
// number.
int32_t ObjUnloadaccess(CExternCommand &command, int32_t scope, const CExternArg *args) {
    if (command.engine)
        command.engine->UnloadAccessory(scope, args[0].number);
    return 0;
}

// A lock of the entity manager's, set or cleared on (entity).
template <auto Lock, bool On>
int32_t ObjLockSwitch(CExternCommand &command, int32_t, const CExternArg *args) {
    // Lock is a pointer to a member fixed at compile time, so the four lock rows of the table
    // share this body. A method used here must accept (entity, bool).
    if (ObjMan *objects = EntityManager(command))
        (objects->*Lock)(args[0].number, On);
    return 0;
}

// An unknown name still queues an event, -1, which no automaton state answers.
int32_t ObjSendevent(CExternCommand &command, int32_t, const CExternArg *args) {
    // The script writes (entity, event name), but the engine call takes the name first. A missing
    // text queues nothing at all, unlike a name that is merely unknown.
    if (command.engine && args[1].text)
        command.engine->SendEventByName(args[1].text, args[0].number);
    return 0;
}

int32_t ObjOriente(CExternCommand &command, int32_t, const CExternArg *args) {
    if (ObjMan *objects = EntityManager(command))
        objects->OrientToEntity(args[0].number, args[1].number);
    return 0;
}

// This goes through the engine, while GOTOBOX below goes to the entity manager and so acts only on
// a loaded entity.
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
template <auto Walk, bool Near> int32_t ObjWalk(CExternCommand &command, int32_t, const CExternArg *args) {
    // The near form has a distance at args[2], which moves the face flag to args[3]. GOTOBOX (5,
    // 12, 1) reads face from args[2]; GOTOBOXNEAR (5, 12, 200, 1) reads it from args[3].
    const CExternArg *face = args + (Near ? 3 : 2);
    // In the plain form args[2] is the face flag, so it must not be taken as a distance; a
    // constant 0 is passed instead.
    if (ObjMan *objects = EntityManager(command))
        (objects->*Walk)(args[0].number, args[1].number, Near ? args[2].number : 0, Yes(*face));
    return 0;
}

// Turning object collision off has an engine call of its own, so its row cannot use EngineSwitch
// as the matching ENABLECOLLIOBJ row does.
int32_t ObjDisablecolliobj(CExternCommand &command, int32_t, const CExternArg *args) {
    if (command.engine)
        command.engine->DisableObjectCollision(args[0].number);
    return 0;
}

// ENMAING, ENMAIND and SURTETE also appear among the statements with two arguments; keeping values
// and statements in separate tables lets one name serve both. The first number must cover the
// highest argument index that the body reads.
const CExternCommandDef kObjValues[] = {
    {"ACTIVE", 1, 0, ObjActiveValue},       {"LOCKED", 1, 0, ObjLockedValue},
    {"USRLOCKED", 1, 0, ObjUsrLockedValue}, {"ENMAING", 1, 0, ObjEnmaingValue},
    {"ENMAIND", 1, 0, ObjEnmaindValue},     {"ENMAIN", 1, 0, ObjEnmainValue},
    {"SURTETE", 1, 0, ObjSurteteValue},
};

// The first number of a row has to match the layout its body indexes: the near walks have 4 where
// the plain ones have 3. Changing a body's arguments means changing its row too.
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
    {"LOCK", 1, 1, ObjLockSwitch<&ObjMan::Lock, true>},
    {"UNLOCK", 1, 1, ObjLockSwitch<&ObjMan::Lock, false>},
    {"USRLOCK", 1, 1, ObjLockSwitch<&ObjMan::UserLock, true>},
    {"USRUNLOCK", 1, 1, ObjLockSwitch<&ObjMan::UserLock, false>},
    {"SENDEVENT", 2, 1, ObjSendevent},
    {"ORIENTE", 2, 1, ObjOriente},
    {"MOVETOBOX", 2, 1, ObjMovetobox},
    {"MOVETOOBJ", 2, 1, ObjMovetoobj},
    {"GOTOBOX", 3, 1, ObjWalk<&ObjMan::GotoBox, false>},
    {"GOTOBOXNEAR", 4, 1, ObjWalk<&ObjMan::GotoBox, true>},
    {"GOTOIBOX", 3, 1, ObjWalk<&ObjMan::GotoIBox, false>},
    {"GOTOIBOXNEAR", 4, 1, ObjWalk<&ObjMan::GotoIBox, true>},
    {"GOTOOBJ", 3, 1, ObjWalk<&ObjMan::GotoEntity, false>},
    {"GOTOOBJNEAR", 4, 1, ObjWalk<&ObjMan::GotoEntity, true>},
    {"ENABLECOLLIOBJ", 1, 1, EngineSwitch<&CAEngine::SetCharacterCollideObjects, true>},
    {"DISABLECOLLIOBJ", 1, 1, ObjDisablecolliobj},
    {"ENABLECOLLIDEC", 1, 1, EngineSwitch<&CAEngine::SetCharacterCollideDecor, true>},
    {"DISABLECOLLIDEC", 1, 1, EngineSwitch<&CAEngine::SetCharacterCollideDecor, false>},
    {"ENABLECOLLIBOX", 1, 1, EngineSwitch<&CAEngine::SetCharacterCollideBox, true>},
    {"DISABLECOLLIBOX", 1, 1, EngineSwitch<&CAEngine::SetCharacterCollideBox, false>},
    {"ENABLEDECF", 2, 1, EngineScopedSwitch<&CAEngine::SetObjectDecorLinkActive, true>},
    {"DISABLEDECF", 2, 1, EngineScopedSwitch<&CAEngine::SetObjectDecorLinkActive, false>},
};

} // namespace

// Gives null without a world, and also when the world has no manager, so callers need just one
// test. The manager is looked up again for each command and no pointer to it is kept here.
ObjMan *EntityManager(const CExternCommand &command) {
    return command.world ? command.world->objMan : nullptr;
}

// The count comes from the array itself, so a new row needs no other edit. A const at namespace
// scope is private to its file unless an extern declaration comes before it.
const CExternDomainTable kObjValuesRows = {kObjValues, std::size(kObjValues)};
const CExternDomainTable kObjStatementsRows = {kObjStatements, std::size(kObjStatements)};
