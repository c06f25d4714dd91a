/*
 * Carries a stored on/off choice over to live decor elements, through the decor manager or, for
 * decor objects, the entity manager. LinkObject decides when the live element is touched, and the
 * concrete classes supply the query and the switch for their kind of element, using the object's
 * id as the element's number. SetActive is the common path: script changes and the re-application
 * on entry both go through it, and the flag follows only when the live switch succeeds.
 */
#include "adventure/links.h"

#include "entities/objman.h"
#include "framework/save_archive.h"
#include "world/dec_man.h"
#include "world/level_world.h"

namespace {

// A missing world and a missing manager both come out as null, so callers need a single test.
CDecMan *DecorOf(const CLevelWorld *world) {
    return world ? world->decMan : nullptr;
}

ObjMan *EntitiesOf(const CLevelWorld *world) {
    return world ? world->objMan : nullptr;
}

} // namespace

LinkObject::LinkObject(int32_t level, int32_t id, int32_t area, CLevelWorld *world)
    : CScenarioObject(id, level), Area(area), World(world) {
    // A link made for an area that is not current has nothing to read and keeps this default of
    // on; the concrete constructors may replace it when the area is current.
    flags = 1;
}

// Without a world, a decor manager or a current area the answer is false, and the link then only
// stores its flag.
bool LinkObject::IsCurrent() const {
    int32_t current = -1;
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->GetCurrentAreaId(current) && current == Area;
}

void LinkObject::TakeLiveState() {
    // QueryLive also gives false when the manager is missing, so such a link starts as off.
    if (IsCurrent())
        flags = QueryLive() ? 1 : 0;
}

void LinkObject::SetActive(bool on) {
    if (IsCurrent() && !SwitchLive(on))
        return;
    flags = on ? 1 : 0;
}

// The result of the live switch is not passed on: a failed switch leaves the flag as it was, and
// the call still returns true.
bool LinkObject::Apply() {
    SetActive(IsActive());
    return true;
}

bool LinkObject::Save() const {
    // The chain stops at the first write that fails, so the closing call is made only after every
    // field has been written.
    return SaveBeginObject() && SaveWriteString("Class ", ClassName()) &&
           SaveWriteUInt("ID    ", static_cast<uint32_t>(id)) && SaveWriteInt("Scope ", key) &&
           SaveWriteUInt("Area  ", static_cast<uint32_t>(Area)) && SaveWriteBool("Active", IsActive()) &&
           SaveEndObject();
}

LinkColliObj::LinkColliObj(int32_t level, int32_t id, int32_t area, CLevelWorld *world)
    : LinkObject(level, id, area, world) {
    // This has to wait for the concrete constructor: while LinkObject is being built, QueryLive is
    // still pure virtual.
    TakeLiveState();
}

bool LinkColliObj::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsCollisionObjectActive(id);
}

bool LinkColliObj::SwitchLive(bool on) {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->SetCollisionObjectActive(id, on);
}

LinkDecSnd::LinkDecSnd(int32_t level, int32_t id, int32_t area, CLevelWorld *world)
    : LinkObject(level, id, area, world) {
    TakeLiveState();
}

bool LinkDecSnd::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsDecorSoundEnabled(id);
}

bool LinkDecSnd::SwitchLive(bool on) {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->SetDecorSoundEnabled(id, on);
}

LinkObjDec::LinkObjDec(int32_t level, int32_t id, int32_t area, CLevelWorld *world)
    : LinkObject(level, id, area, world) {
    TakeLiveState();
}

bool LinkObjDec::QueryLive() const {
    const ObjMan *objMan = EntitiesOf(World);
    return objMan && objMan->IsDecorObjectActive(id);
}

bool LinkObjDec::SwitchLive(bool on) {
    ObjMan *objMan = EntitiesOf(World);
    return objMan && objMan->SetDecorObjectActive(id, on);
}

// The flag is set directly rather than queried, because the concrete class's QueryLive cannot be
// reached from this constructor. Outside the current area the default of on remains.
LinkExit::LinkExit(int32_t level, int32_t id, int32_t area, CLevelWorld *world)
    : LinkObject(level, id, area, world) {
    if (IsCurrent())
        flags = 0;
}

bool LinkExitZI::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsExitToZITriggerActive(id);
}

// The manager's result travels back through LinkExit::SwitchLive to SetActive, where false keeps
// the stored flag unchanged. The other exit kinds work the same way, each with its own family of
// triggers.
bool LinkExitZI::EnableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToZITrigger(id, true);
}

bool LinkExitZI::DisableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToZITrigger(id, false);
}

bool LinkExitMod::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsExitToModuleTriggerActive(id);
}

bool LinkExitMod::EnableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToModuleTrigger(id, true);
}

bool LinkExitMod::DisableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToModuleTrigger(id, false);
}

bool LinkExitTel::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsTeleportTriggerActive(id);
}

bool LinkExitTel::EnableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableTeleportTrigger(id, true);
}

bool LinkExitTel::DisableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableTeleportTrigger(id, false);
}

bool LinkExitLand::QueryLive() const {
    const CDecMan *decMan = DecorOf(World);
    return decMan && decMan->IsExitToLandscapeTriggerActive(id);
}

bool LinkExitLand::EnableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToLandscapeTrigger(id, true);
}

bool LinkExitLand::DisableLive() {
    CDecMan *decMan = DecorOf(World);
    return decMan && decMan->EnableExitToLandscapeTrigger(id, false);
}
