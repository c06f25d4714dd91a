/*
 * Holds the current area of a loaded landscape script and moves the player from one area to
 * another. A transition tells the exit listeners, parks or destroys the old area, builds or takes
 * back the new one, then selects the module that holds the entry box. LoadLandscape has to succeed
 * first, since areas are built from the script and must be gone before it is. The box chosen by a
 * transition stays in LastInBox, which NotifyAreaEntered later hands to the enter listeners. Most
 * other methods forward a question to the current area and answer null, false or 0 without one.
 * Save writes the ids that describe this state, and Restore reads them back for an area that has
 * already been entered.
 */
#include "world/dec_man.h"

#include "entities/entite.h"
#include "framework/clock.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "geometry/light.h"
#include "media/sound_bank.h"
#include "world/dec_area.h"
#include "world/dec_module.h"
#include "world/decor_script.h"
#include "world/mesh_node_group.h"
#include "world/polytope.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The first argument of the first line of that keyword in [def, 1] of the section, when it is a
// text; null otherwise.
const char *DefText(const CDecorScript *script, int32_t section, int32_t areaNumber, int32_t keyword) {
    if (!script)
        return nullptr;
    CDecorBlock *block = script->FindBlockOf(section, areaNumber, DECOR_BLOCK_DEF, 1);
    CKeywordLine *line = block ? script->FindLine(block, keyword, -1) : nullptr;
    if (!line)
        return nullptr;
    bool isText = false;
    // GetArg hands back numbers and texts in the same KeywordArg type. The value may be read as a
    // pointer only when isText is set, so a numeric argument yields null here.
    KeywordArg value = line->GetArg(0, isText);
    return isText ? reinterpret_cast<const char *>(value) : nullptr;
}

// Calls every record of the list that the filter lets through; one-shot records are deleted after
// their call. The next record is taken once the call has returned, so records that the call
// inserted behind this one are walked too.
template <class Record, class Pass, class Invoke>
void CallListeners(CObjList &list, Pass pass, Invoke invoke) {
    // A record must still exist when its own call returns, because its next pointer and its
    // permanent flag are read after that.
    CNamedObject *node = list.GetHead();
    while (node) {
        auto *record = static_cast<Record *>(node);
        if (!pass(record)) {
            node = node->next;
            continue;
        }
        invoke(record);
        // Taken before the deletion below, which would destroy the pointer along with the record.
        CNamedObject *next = node->next;
        if (!record->permanent) {
            list.Remove(record);
            delete record;
        }
        node = next;
    }
}

} // namespace

// Null folder names become empty strings, because building a std::string from a null pointer is
// undefined.
CDecMan::CDecMan(const char *scriptFolderName, const char *moduleFolderName)
    : scriptFolder(scriptFolderName ? scriptFolderName : ""),
      moduleFolder(moduleFolderName ? moduleFolderName : "") {}

// Unload runs while the members are still alive, so the areas go before the script whatever order
// the members are declared in.
CDecMan::~CDecMan() {
    Unload();
    areaEnterListeners.Clear();
    landscapeEnterListeners.Clear();
    areaExitListeners.Clear();
    triggerListeners.Clear();
}

// ---- loading ----

bool CDecMan::LoadLandscape(int32_t number, bool enterFirstArea) {
    // Asking for the landscape that is already loaded keeps its script, its current area and the
    // parked ones. After a failed load the script is null, so the same number is tried again on
    // the next call.
    if (number != landscape || !script) {
        Unload();
        // The 32 spare bytes cover the longest name: Q, up to ten digits, the four characters of
        // the extension and the terminator make 16. Number 7 gives Q007.sdc and 1234 gives
        // Q1234.sdc, as the width of 3 is a minimum.
        std::vector<char> name(scriptFolder.size() + 32);
        std::snprintf(name.data(), name.size(), "%sQ%03u.sdc", scriptFolder.c_str(),
                      static_cast<uint32_t>(number));
        // The script stays in a local until Load succeeds. On failure the manager is left
        // unloaded, with a null script and landscape -1, because Unload has already run.
        auto loaded = std::make_unique<CDecorScript>(name.data());
        if (!loaded->Load())
            return false;
        script = std::move(loaded);
        landscape = number;
    }
    bool entered = true;
    if (enterFirstArea) {
        // The first area's number is the second argument of the AREA line, hence the check for two
        // arguments. When the line is absent or too short the call fails, but the script just
        // loaded stays in place.
        CDecorBlock *block = script->FindBlockOf(DECOR_SECTION_IN, 0, DECOR_BLOCK_DEF, 1);
        CKeywordLine *line = block ? script->FindLine(block, DK_AREA, -1) : nullptr;
        if (!line || line->argCount < 2)
            return false;
        bool isText = false;
        // The entry's result is the load's: a first area that cannot be entered is a failed load.
        entered = EnterArea(static_cast<int32_t>(line->GetArg(1, isText)), false, false);
    }
    StopClock();
    return entered;
}

// Passing true overrides the area's keep flag, so the area is destroyed rather than added to the
// list that is cleared next. LastInBox, parentAreaId and areaKind keep their values.
void CDecMan::Unload() {
    // The areas go before the script they were read from.
    DropCurrentArea(true);
    keptAreas.Clear();
    script.reset();
    landscape = -1;
}

// ---- transitions ----

DecArea *CDecMan::TakeKept(int32_t areaNumber) {
    CNamedObject *kept = keptAreas.FindById(areaNumber);
    if (!kept)
        return nullptr;
    // The area leaves the list before it is returned, because the caller puts it into the owning
    // area pointer and it must not have two holders.
    keptAreas.Remove(kept);
    return static_cast<DecArea *>(kept);
}

// Ownership of the new area passes to the caller even when loaded comes back false; the area then
// holds the modules built before the failing one. ExitToZI discards such an area, while the other
// callers go on with it.
DecArea *CDecMan::NewArea(int32_t areaNumber, int32_t kind, bool keep, bool &loaded) {
    DecArea *built = kind == kLandscapeArea
                         ? new DecLandArea(areaNumber, script.get(), moduleFolder.c_str(), keep)
                         : new DecArea(areaNumber, script.get(), moduleFolder.c_str(), keep);
    loaded = built->LoadModules();
    return built;
}

// Turns an entry box id into the module to select. When several modules have a box with that id,
// the first in module order wins; -1 means no area or no such box.
int32_t CDecMan::EntryBoxModule(int32_t boxId) const {
    if (!area)
        return -1;
    for (CNamedObject *n = area->modules.GetHead(); n; n = n->next)
        if (static_cast<CDecModule *>(n)->entryBoxes.FindById(boxId))
            return n->id;
    return -1;
}

// A kept area is deactivated and parked so that TakeKept can find it again; otherwise it is
// destroyed. areaId becomes -1 in both cases, so callers that need the old number must read it
// before this call.
void CDecMan::DropCurrentArea(bool forDelete) {
    if (!area)
        return;
    if (area->keep && !forDelete) {
        area->DeactivateCurrentModule();
        keptAreas.Insert(area.release());
    } else {
        area.reset();
    }
    areaId = -1;
}

// Entering the area that is already current skips both the drop and the build and just selects its
// first module. The keep argument matters only for a newly built area; a parked one returns with
// the flag it had. When the script has no section for the number the result is false, and by then
// the previous area is parked or destroyed.
bool CDecMan::EnterArea(int32_t number, bool keep, bool keepPrevious) {
    transitionKind = kTransitionEnterArea;
    if (area && number != areaId) {
        if (keepPrevious || area->keep) {
            area->DeactivateCurrentModule();
            keptAreas.Insert(area.release());
        } else {
            area.reset();
        }
        areaId = -1;
    }
    if (!area) {
        // A number present in both sections is taken as an interior area, because ZINTER is asked
        // first.
        int32_t kind = 0;
        if (script && script->FindSection(DECOR_SECTION_ZINTER, number))
            kind = kInteriorArea;
        else if (script && script->FindSection(DECOR_SECTION_LAND, number))
            kind = kLandscapeArea;
        else
            return false;
        if (DecArea *kept = TakeKept(number)) {
            // Its module was deactivated when it was kept: the next selection activates it again.
            kept->newFlag = 1;
            area.reset(kept);
            kind = kept->sectionType;
        } else {
            bool loaded = false;
            area.reset(NewArea(number, kind, keep, loaded));
        }
        areaId = number;
        areaKind = kind;
    }
    // An area without entry boxes records box 0, not -1, so NotifyAreaEntered still calls its
    // listeners for it.
    CDecModule *first = area->CurrentModule();
    CNamedObject *box = first ? first->entryBoxes.GetHead() : nullptr;
    LastInBox = box ? box->id : 0;
    // The area ends as after any other transition, with the module the player enters current and
    // active: otherwise its shadow map is never unpacked, and leaving the area, which deactivates
    // its current module, would leave that module's sounds playing on.
    if (first)
        area->SelectModule(first->id, false);
    StopClock();
    return true;
}

// Moves to an interior area, with an entryBox of -1 standing for the first entry box found.
// outEntryBox receives the box really used, so the caller learns which one was picked.
bool CDecMan::ExitToZI(int32_t number, int32_t entryBox, int32_t &outEntryBox) {
    transitionKind = kTransitionToInterior;
    // The listeners are called before the drop because their area filter is compared with areaId,
    // which the drop resets to -1.
    if (area)
        NotifyAreaExit(number, false);
    // The parent changes only when the area being left is not an interior one. Going from
    // landscape 4 to interior 10 and then to interior 11 leaves the parent at 4, which is where
    // ReturnToLandscape goes. It must be read before the drop clears areaId.
    if (areaKind != kInteriorArea)
        parentAreaId = areaId;
    DropCurrentArea(false);
    areaId = number;
    // If the destination is the current area and its keep flag is set, the drop has just parked it
    // and it is taken straight back here. The new flag makes the next selection activate a module
    // even though the area still remembers one as current.
    if (DecArea *kept = TakeKept(number)) {
        kept->newFlag = 1;
        area.reset(kept);
    } else {
        bool loaded = false;
        area.reset(NewArea(number, kInteriorArea, false, loaded));
        if (!loaded) {
            // The partly built area is discarded before the error is raised, so it does not remain
            // current.
            area.reset();
            ThrowError("CDecMan::ExitToZI():\nZI destination (#%d) inexistante...", number);
        }
    }
    areaKind = kInteriorArea;
    // Without an entry box in the area, entryBox stays -1 and goes into the lookup below as it is.
    if (entryBox == -1)
        if (CNamedObject *first = area->FirstOf(DecList::EntryBoxes, -1))
            entryBox = first->id;
    const int32_t module = EntryBoxModule(entryBox);
    if (module == -1)
        ThrowError("Sortie vers ZI #%u:\nentr\xE9"
                   "e #%u dans ZI dest inexistante...",
                   static_cast<uint32_t>(number), static_cast<uint32_t>(entryBox));
    area->SelectModule(module, false);
    StopClock();
    outEntryBox = entryBox;
    LastInBox = entryBox;
    return true;
}

bool CDecMan::ExitToZIByTrigger(CExitTrigger *trigger, int32_t &outEntryBox) {
    if (!trigger)
        return false;
    return ExitToZI(trigger->targetArea, trigger->targetBox, outEntryBox);
}

// Works like ExitToZI, except that the landscape area is built anew without looking among the
// parked ones, and parentAreaId is left alone. The load result is not examined: what decides is
// whether one of the modules built holds the entry box.
bool CDecMan::ExitToLandscape(int32_t number, int32_t entryBox, int32_t &outEntryBox) {
    transitionKind = kTransitionToLandscape;
    if (area)
        NotifyAreaExit(number, true);
    DropCurrentArea(false);
    areaKind = kLandscapeArea;
    areaId = number;
    bool loaded = false;
    area.reset(NewArea(number, kLandscapeArea, false, loaded));
    if (entryBox == -1)
        if (CNamedObject *first = area->FirstOf(DecList::EntryBoxes, -1))
            entryBox = first->id;
    const int32_t module = EntryBoxModule(entryBox);
    if (module == -1)
        ThrowError("Boite entr\xE9"
                   "e #%u dans landscape #%u inexistante...",
                   static_cast<uint32_t>(entryBox), static_cast<uint32_t>(number));
    area->SelectModule(module, false);
    outEntryBox = entryBox;
    LastInBox = entryBox;
    StopClock();
    return true;
}

// The trigger supplies only the entry box; the destination is parentAreaId, which must have been
// set earlier by ExitToZI or Restore. A target of -1 is not replaced by the first entry box here,
// unlike in the two exits above.
bool CDecMan::ReturnToLandscape(CExitTrigger *trigger, int32_t &outEntryBox) {
    if (!trigger)
        return false;
    transitionKind = kTransitionBackToLandscape;
    if (area)
        NotifyAreaExit(parentAreaId, true);
    const int32_t target = trigger->targetBox;
    outEntryBox = target;
    DropCurrentArea(false);
    areaKind = kLandscapeArea;
    areaId = parentAreaId;
    bool loaded = false;
    area.reset(NewArea(parentAreaId, kLandscapeArea, false, loaded));
    const int32_t module = EntryBoxModule(target);
    if (module == -1)
        ThrowError("Retour landscape #%u:\nentr\xE9"
                   "e #%u dans dest inexistante...",
                   static_cast<uint32_t>(trigger->id), static_cast<uint32_t>(target));
    area->SelectModule(module, false);
    LastInBox = target;
    StopClock();
    return true;
}

// ---- listeners ----

void CDecMan::AddAreaEnterListener(CAreaEnterListener *record) {
    // FindInsertPos chooses the place from the key, and CallListeners walks from the head, so the
    // keys determine the calling order. A record whose permanent flag is clear must have been
    // allocated with new, since CallListeners deletes it after its call. The three methods below
    // follow the same rules.
    if (record)
        areaEnterListeners.Insert(record, areaEnterListeners.FindInsertPos(record->key));
}

void CDecMan::AddLandscapeEnterListener(CLandscapeEnterListener *record) {
    if (record)
        landscapeEnterListeners.Insert(record, landscapeEnterListeners.FindInsertPos(record->key));
}

void CDecMan::AddAreaExitListener(CAreaExitListener *record) {
    if (record)
        areaExitListeners.Insert(record, areaExitListeners.FindInsertPos(record->key));
}

void CDecMan::AddTriggerListener(CTriggerListener *record) {
    if (record)
        triggerListeners.Insert(record, triggerListeners.FindInsertPos(record->key));
}

void CDecMan::NotifyAreaEntered() {
    if (!area || LastInBox == -1)
        return;
    // Copies, so that a listener that starts another transition does not change the area and box
    // reported to the listeners after it. An areaFilter of -1 accepts any area.
    const int32_t current = areaId;
    const int32_t box = LastInBox;
    CallListeners<CAreaEnterListener>(
        areaEnterListeners,
        [current](CAreaEnterListener *r) { return r->areaFilter == -1 || r->areaFilter == current; },
        [current, box](CAreaEnterListener *r) { r->Call(current, box, r->owner); });
    // Landscape listeners have no area filter and receive the box alone. areaKind is read after
    // the first round of calls, so a transition made by one of those listeners counts here.
    if (areaKind == kInteriorArea)
        return;
    CallListeners<CLandscapeEnterListener>(
        landscapeEnterListeners, [](CLandscapeEnterListener *) { return true; },
        [box](CLandscapeEnterListener *r) { r->Call(box, r->owner); });
}

// The filter is matched against the area being left, not the destination, so this has to run while
// areaId still holds the old number.
void CDecMan::NotifyAreaExit(int32_t destination, bool toLandscape) {
    const int32_t current = areaId;
    CallListeners<CAreaExitListener>(
        areaExitListeners,
        [current](CAreaExitListener *r) { return r->areaFilter == -1 || r->areaFilter == current; },
        [destination, toLandscape](CAreaExitListener *r) { r->Call(destination, toLandscape, r->owner); });
}

void CDecMan::NotifyTrigger(CExitTrigger *trigger) {
    if (!trigger)
        return;
    // Copied before the calls, so the trigger is not read again if a listener causes its area to
    // be destroyed.
    const int32_t target = trigger->targetBox;
    CallListeners<CTriggerListener>(
        triggerListeners, [](CTriggerListener *) { return true; },
        [target](CTriggerListener *r) { r->Call(target, r->owner); });
}

// ---- per frame ----

bool CDecMan::Update() {
    // The starting time is taken on the first update, even without an area. The area then receives
    // the time elapsed since that start, not since the previous frame: with a start at 12.0, a
    // call at 12.5 passes 0.5.
    if (!clockStarted) {
        clockStarted = 1;
        clockStart = GetClockSeconds();
    }
    if (area)
        area->Update(GetClockSeconds() - clockStart);
    return true;
}

bool CDecMan::ClearColGroups() {
    if (!area)
        return false;
    area->ClearColGroups();
    return true;
}

// ---- forwarded queries ----

bool CDecMan::GetCurrentAreaId(int32_t &out) const {
    // On failure the output keeps the caller's value, as in GetCurrentModuleId below.
    if (!area)
        return false;
    out = areaId;
    return true;
}

bool CDecMan::GetCurrentModuleId(int32_t &out) const {
    CDecModule *module = area ? area->CurrentModule() : nullptr;
    if (!module)
        return false;
    out = module->id;
    return true;
}

// Takes effect when the area is next left: with the flag set it is parked instead of destroyed.
// Unload ignores the flag.
bool CDecMan::SetAreaKept(bool keep) {
    if (!area)
        return false;
    area->keep = keep ? 1 : 0;
    return true;
}

bool CDecMan::GetAreaParent(int32_t &out) const {
    return area && area->GetParent(out);
}

// True means only that there is an area; it does not tell whether the module was found.
bool CDecMan::SelectModule(int32_t moduleId) {
    if (!area)
        return false;
    area->SelectModule(moduleId, false);
    return true;
}

CObjList *CDecMan::BuildCameraSets() const {
    return area ? area->BuildCameraSets() : nullptr;
}

// The area answers with the base type and the cast is unchecked, so the list kind named here must
// be one whose objects really are of the returned type. The finders below depend on the same
// match.
CPolytope *CDecMan::FindPositionBox(int32_t boxId, int32_t m) const {
    return area ? static_cast<CPolytope *>(area->FindById(DecList::PositionBoxes, boxId, m)) : nullptr;
}

CPolytope *CDecMan::FirstPositionBox(int32_t m) const {
    return area ? static_cast<CPolytope *>(area->FirstOf(DecList::PositionBoxes, m)) : nullptr;
}

CPolytope *CDecMan::FindEntryBox(int32_t boxId, int32_t m) const {
    return area ? static_cast<CPolytope *>(area->FindById(DecList::EntryBoxes, boxId, m)) : nullptr;
}

CPolytope *CDecMan::FirstEntryBox(int32_t m) const {
    return area ? static_cast<CPolytope *>(area->FirstOf(DecList::EntryBoxes, m)) : nullptr;
}

// moduleId is written only when a module holds the box, so -1 is not passed on to the caller.
bool CDecMan::GetEntryBoxModule(int32_t boxId, int32_t &moduleId) const {
    const int32_t module = EntryBoxModule(boxId);
    if (module == -1)
        return false;
    moduleId = module;
    return true;
}

CTriggerPolytope *CDecMan::FindGameTrigger(int32_t triggerId, int32_t m) const {
    return area ? static_cast<CTriggerPolytope *>(area->FindById(DecList::GameTriggers, triggerId, m))
                : nullptr;
}

bool CDecMan::IsInGameTrigger(Entite *entity, int32_t triggerId) const {
    return area && entity && area->IsInGameTrigger(entity->GetFrame(), entity->Mod(), triggerId);
}

// The list number must be that of a list holding CExitTrigger objects, as the result is cast
// without a check. The search is limited to the module the entity is in.
CExitTrigger *CDecMan::TriggerAt(Entite *entity, int32_t list) const {
    if (!area || !entity)
        return nullptr;
    return static_cast<CExitTrigger *>(
        area->FindTriggerAt(entity->GetFrame(), entity->Mod(), static_cast<DecList>(list)));
}

CExitTrigger *CDecMan::FindExitToModuleTriggerAt(Entite *entity) const {
    return TriggerAt(entity, static_cast<int32_t>(DecList::ExitsToModule));
}

CExitTrigger *CDecMan::FindExitToZITriggerAt(Entite *entity) const {
    return TriggerAt(entity, static_cast<int32_t>(DecList::ExitsToArea));
}

CExitTrigger *CDecMan::FindBackTriggerAt(Entite *entity) const {
    return TriggerAt(entity, static_cast<int32_t>(DecList::BackToLandscape));
}

CExitTrigger *CDecMan::FindTeleportTriggerAt(Entite *entity) const {
    return TriggerAt(entity, static_cast<int32_t>(DecList::Teleports));
}

namespace {

// The result tells whether an object with that id was found, not its new state: switching an
// existing trigger off returns true.
bool SetFlag(DecArea *area, DecList list, int32_t objectId, bool on) {
    return area && area->SetActiveById(list, objectId, on);
}

// Searches the modules in order and reads the first match. False covers an inactive object as well
// as a missing one, and the list must hold scene nodes for the cast to be valid.
bool GetFlag(const DecArea *area, DecList list, int32_t objectId) {
    CNamedObject *found = area ? area->FindById(list, objectId, -1) : nullptr;
    return found && static_cast<CSceneNode *>(found)->IsActive();
}

} // namespace

bool CDecMan::EnableExitToZITrigger(int32_t triggerId, bool on) {
    return SetFlag(area.get(), DecList::ExitsToArea, triggerId, on);
}

bool CDecMan::EnableExitToModuleTrigger(int32_t triggerId, bool on) {
    return SetFlag(area.get(), DecList::ExitsToModule, triggerId, on);
}

bool CDecMan::EnableExitToLandscapeTrigger(int32_t triggerId, bool on) {
    return SetFlag(area.get(), DecList::BackToLandscape, triggerId, on);
}

bool CDecMan::EnableTeleportTrigger(int32_t triggerId, bool on) {
    return SetFlag(area.get(), DecList::Teleports, triggerId, on);
}

bool CDecMan::IsExitToZITriggerActive(int32_t triggerId) const {
    return GetFlag(area.get(), DecList::ExitsToArea, triggerId);
}

bool CDecMan::IsExitToModuleTriggerActive(int32_t triggerId) const {
    return GetFlag(area.get(), DecList::ExitsToModule, triggerId);
}

bool CDecMan::IsExitToLandscapeTriggerActive(int32_t triggerId) const {
    return GetFlag(area.get(), DecList::BackToLandscape, triggerId);
}

bool CDecMan::IsTeleportTriggerActive(int32_t triggerId) const {
    return GetFlag(area.get(), DecList::Teleports, triggerId);
}

CExitTrigger *CDecMan::FindVirtualTrigger(int32_t triggerId) const {
    return area ? static_cast<CExitTrigger *>(area->FindVirtualTrigger(triggerId)) : nullptr;
}

bool CDecMan::IsVirtualTriggerActive(int32_t triggerId) const {
    return area && area->IsVirtualTriggerActive(triggerId);
}

bool CDecMan::SetCameraZoneActive(int32_t zoneId, bool on) {
    return SetFlag(area.get(), DecList::CameraZones, zoneId, on);
}

bool CDecMan::SetCollisionObjectActive(int32_t objectId, bool on) {
    return SetFlag(area.get(), DecList::CollisionObjects, objectId, on);
}

bool CDecMan::IsCollisionObjectActive(int32_t objectId) const {
    return GetFlag(area.get(), DecList::CollisionObjects, objectId);
}

bool CDecMan::SetDecorSoundEnabled(int32_t soundId, bool on) {
    return SetFlag(area.get(), DecList::Voices, soundId, on);
}

bool CDecMan::IsDecorSoundEnabled(int32_t soundId) const {
    // The state is read from the voice's cue, not from a node's active flag as GetFlag does. The
    // dynamic_cast makes a voice with another kind of cue, or with none, answer false.
    auto *voice = area ? static_cast<CSndVoice *>(area->FindById(DecList::Voices, soundId, -1)) : nullptr;
    auto *cue = voice ? dynamic_cast<CDecorSoundCue *>(voice->cue.get()) : nullptr;
    return cue && cue->enabled;
}

// Tells whether module m leads directly to moduleId; a module counts as linked to itself. An exit
// with its link flag set names a position box, and the owner of that box is the module reached. If
// module 3 has such an exit to box 12 and box 12 belongs to module 5, then asking for 5 from 3
// gives true. The reverse needs an exit of module 5's own, and chains through a third module are
// not followed.
bool CDecMan::IsModuleLinked(int32_t moduleId, int32_t m) const {
    CDecModule *module = area ? area->FindModule(m) : nullptr;
    if (!module)
        return false;
    if (module->id == moduleId)
        return true;
    for (CNamedObject *n = module->exitsToModule.GetHead(); n; n = n->next) {
        auto *exit = static_cast<CExitTrigger *>(n);
        if (!exit->link)
            continue;
        // The target box usually belongs to another module, so it is looked up over the whole
        // area.
        auto *box = static_cast<CPolytope *>(area->FindById(DecList::PositionBoxes, exit->targetBox, -1));
        if (box && box->owner == moduleId)
            return true;
    }
    return false;
}

bool CDecMan::GetModuleDoorAngle(int32_t m, uint32_t &angle) const {
    return area && area->GetDoorAngle(m, angle);
}

bool CDecMan::GetModuleSoundDistances(int32_t m, float &nearDistance, float &farDistance) const {
    return area && area->GetSoundDistances(m, nearDistance, farDistance);
}

int32_t CDecMan::GetModuleSoundEnvironment(int32_t m) const {
    return area ? area->GetSoundEnvironment(m) : 0;
}

bool CDecMan::GetModuleRolloff(float &factor) const {
    return area && area->GetRolloff(factor);
}

// Here -1 means the first module that has a collision group, not simply the first module. If
// module 1 has none and module 2 has one, the group of module 2 is returned.
CColNodeGroup *CDecMan::GetColGroup(int32_t m) const {
    if (!area)
        return nullptr;
    if (m != -1) {
        CDecModule *module = area->FindModule(m);
        return module ? module->colGroup.get() : nullptr;
    }
    for (CNamedObject *n = area->modules.GetHead(); n; n = n->next)
        if (CColNodeGroup *group = static_cast<CDecModule *>(n)->colGroup.get())
            return group;
    return nullptr;
}

CMeshNodeGroup *CDecMan::GetLumGroup(int32_t m) const {
    if (!area)
        return nullptr;
    // A group without frames counts as absent, so the walk for -1 goes on to the next module
    // instead of stopping at an empty group. A null module is accepted because FindModule can
    // return one.
    auto nonEmpty = [](CDecModule *module) -> CMeshNodeGroup * {
        CMeshNodeGroup *group = module ? module->lumGroup.get() : nullptr;
        return group && !group->frameList.frames.empty() ? group : nullptr;
    };
    if (m != -1)
        return nonEmpty(area->FindModule(m));
    for (CNamedObject *n = area->modules.GetHead(); n; n = n->next)
        if (CMeshNodeGroup *group = nonEmpty(static_cast<CDecModule *>(n)))
            return group;
    return nullptr;
}

GLight *CDecMan::FirstLamp(int32_t m) const {
    return area ? static_cast<GLight *>(area->FirstLamp(m, false)) : nullptr;
}

GLight *CDecMan::NextLamp(int32_t m) const {
    return area ? static_cast<GLight *>(area->NextLamp(m, false)) : nullptr;
}

GLight *CDecMan::FirstMapLamp(int32_t m) const {
    return area ? static_cast<GLight *>(area->FirstLamp(m, true)) : nullptr;
}

GLight *CDecMan::NextMapLamp(int32_t m) const {
    return area ? static_cast<GLight *>(area->NextLamp(m, true)) : nullptr;
}

GLight *CDecMan::GetAmbientLamp(int32_t m) const {
    return area ? area->GetAmbientLamp(m) : nullptr;
}

// The frame handed out lies inside the module, so it must not be used after the area is destroyed.
// Both outputs stay untouched when the module is missing or has no shadow light.
bool CDecMan::GetShadowViewFrame(int32_t m, CFrame3D *&frame, float &strength) const {
    CDecModule *module = area ? area->FindModule(m) : nullptr;
    if (!module || !module->hasShadowLight)
        return false;
    frame = &module->shadowViewFrame;
    strength = module->shadowStrength;
    return true;
}

bool CDecMan::GetShadowLightFrame(int32_t m, CFrame3D *&frame) const {
    CDecModule *module = area ? area->FindModule(m) : nullptr;
    if (!module || !module->hasShadowLight)
        return false;
    frame = &module->shadowLightFrame;
    return true;
}

bool CDecMan::IsInShadow(const Vec3 &position, int32_t m) const {
    CDecModule *module = area ? area->FindModule(m) : nullptr;
    return module && module->IsInShadow(position);
}

bool CDecMan::HasShadowMap(int32_t m) const {
    CDecModule *module = area ? area->FindModule(m) : nullptr;
    return module && module->HasShadowMap();
}

// The list is a member of the area and is merely lent: the caller must not delete it or hold it
// past a transition that may destroy the area. BuildCameraSets differs in that its list belongs to
// the caller.
CObjList *CDecMan::GetDecorObjects() const {
    return area ? &area->decorObjects : nullptr;
}

CObjList *CDecMan::GetFixedDecorObjects() const {
    return area ? &area->fixedObjects : nullptr;
}

CObjList *CDecMan::GetActiveObjects() const {
    return area ? &area->activeObjects : nullptr;
}

CObjList *CDecMan::GetDoors() const {
    return area ? &area->doorDefs : nullptr;
}

CWaypointGraph *CDecMan::GetWaypointGraph() const {
    return area ? &area->waypoints : nullptr;
}

// Reads the script, so the area need not be current or built. An empty region in ZINTER falls back
// to LAND, but an empty icon is accepted and only a missing one falls back, so the two texts can
// come from different sections. The outputs are assigned together once both are found.
bool CDecMan::GetAreaRegionAndIcon(int32_t number, CStr &region, CStr &icon) const {
    const char *regionText = DefText(script.get(), DECOR_SECTION_ZINTER, number, DK_REGION);
    if (!regionText || !*regionText)
        regionText = DefText(script.get(), DECOR_SECTION_LAND, number, DK_REGION);
    if (!regionText)
        return false;
    const char *iconText = DefText(script.get(), DECOR_SECTION_ZINTER, number, DK_ICON);
    if (!iconText)
        iconText = DefText(script.get(), DECOR_SECTION_LAND, number, DK_ICON);
    if (!iconText)
        return false;
    region = regionText;
    icon = iconText;
    return true;
}

void CDecMan::DeactivateCollisionObjects() {
    if (area)
        area->DeactivateCollisionObjects();
}

// ---- save ----

bool CDecMan::Save() const {
    // Restore reads these keys back, apart from Class, so the two methods must change together.
    // The area writes its own object before this one is closed, which nests it inside the
    // manager's record.
    SaveBeginObject();
    SaveWriteString("Class    ", "DecMan");
    SaveWriteInt("LastInBox", LastInBox);
    SaveWriteString("AreaID   ", areaKind == kLandscapeArea ? "LAND" : "ZI");
    SaveWriteInt("Area     ", areaId);
    SaveWriteInt("Parent   ", parentAreaId);
    if (area)
        area->Save();
    SaveEndObject();
    return true;
}

bool CDecMan::Restore() {
    int32_t count = 0;
    // The values are collected in locals and assigned after the last key has been read, so a
    // missing key returns false with the members unchanged.
    SaveValue lastInBox = 0, kindText = 0, areaNumber = 0, parent = 0;
    if (!SaveReadKey("LastInBox", "d", &lastInBox, count))
        return false;
    if (!SaveReadKey("AreaID", "s", &kindText, count))
        return false;
    // The comparison has to come before the text is freed on the next line. Text other than LAND
    // restores as an interior area.
    const bool landscapeKind = std::strcmp(reinterpret_cast<const char *>(kindText), "LAND") == 0;
    SaveFreeValues(&kindText, "s");
    if (!SaveReadKey("Area", "d", &areaNumber, count) || !SaveReadKey("Parent", "d", &parent, count))
        return false;
    LastInBox = static_cast<int32_t>(lastInBox);
    areaKind = landscapeKind ? kLandscapeArea : kInteriorArea;
    areaId = static_cast<int32_t>(areaNumber);
    parentAreaId = static_cast<int32_t>(parent);

    // Without a reader the manager's own values are still restored and the call succeeds; the
    // area's record is left out.
    CSaveReader *reader = SaveArchiveInfo.reader;
    if (!reader)
        return true;
    // Looking for the nested object moves the reader, so its position is pushed here and popped at
    // the end, whether or not the object matches.
    reader->PushPosition();
    CStr className;
    uint32_t objectId = 0;
    // No area is built here, so the saved one must have been entered beforehand. SaveNextObject
    // fills in the class name and id that the following conditions test, which fixes their order.
    // With area 7 current, a record for area 10 is not applied.
    if (area && SaveNextObject(true, className, objectId) && std::strcmp(className.Text(), "DecArea") == 0 &&
        static_cast<int32_t>(objectId) == area->id) {
        area->Restore();
        // The area was entered (its first module made active) before it read its record, and a
        // selection with the new flag set activates the saved module without deactivating any
        // other: one module stays active.
        for (CNamedObject *n = area->modules.GetHead(); n; n = n->next)
            if (n != area->CurrentModule())
                static_cast<CDecModule *>(n)->SetActive(false);
    }
    reader->PopPosition();
    return true;
}
