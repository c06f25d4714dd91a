/*
 * Builds an area of the decor from its script blocks and answers queries about the modules in it.
 * LoadModules must run first: it fills the module list that nearly every other method walks or
 * searches. The head of that list is the current module, so SelectModule changes the current
 * module by moving a node to the front, and lookups over the whole area try that module first.
 * Save and Restore carry the choice across a saved game through the module's id and newFlag, which
 * makes the next selection activate its module without switching another off.
 */
#include "world/dec_area.h"

#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "world/colli_obj.h"
#include "world/dec_module.h"
#include "world/decor_script.h"
#include "world/polytope.h"

namespace {

CKeywordLine *DefLine(const CDecorScript *script, int32_t section, int32_t areaId, int32_t keyword) {
    if (!script)
        return nullptr;
    CDecorBlock *block = script->FindBlockOf(section, areaId, DECOR_BLOCK_DEF, 1);
    return block ? script->FindLine(block, keyword, -1) : nullptr;
}

// Returns null for a missing line as well as for a numeric argument, since the argument's value is
// a pointer only when GetArg reports text.
const char *TextArg(const CKeywordLine *line, int32_t index) {
    bool isText = false;
    KeywordArg value = line ? line->GetArg(index, isText) : 0;
    return isText ? reinterpret_cast<const char *>(value) : nullptr;
}

} // namespace

DecArea::DecArea(int32_t areaId, CDecorScript *decorScript, const char *folderName, bool keepArea)
    : CNamedObject(nullptr, areaId, 0), keep(keepArea ? 1 : 0), script(decorScript),
      folder(folderName ? folderName : "") {
    TakeNameFrom(DECOR_SECTION_ZINTER);
    sectionType = DECOR_SECTION_ZINTER;
}

DecArea::~DecArea() = default;

void DecArea::TakeNameFrom(int32_t section) {
    SetName(TextArg(DefLine(script, section, id, DK_NAME), 0));
}

// The base constructor has already looked the id up among the ZINTER sections, so both the name
// and the section type are replaced here. LoadModules and the script queries use sectionType to
// find this area's blocks.
DecLandArea::DecLandArea(int32_t areaId, CDecorScript *decorScript, const char *folderName, bool keepArea)
    : DecArea(areaId, decorScript, folderName, keepArea) {
    TakeNameFrom(DECOR_SECTION_LAND);
    sectionType = DECOR_SECTION_LAND;
}

// Loads each module block in script order, then, for a landscape only, the virtual exits. A
// missing file name or a failed load stops at once with false; modules loaded before that stay in
// the list.
bool DecArea::LoadModules() {
    if (!script)
        return false;
    CDecorBlock *block = script->FindBlock(script->FindSection(sectionType, id), DECOR_BLOCK_MOD, -1);
    script->cursor = block;
    if (!block)
        return false;
    firstModuleBlock = block->number;
    while (block) {
        const char *file = TextArg(script->FindLine(block, DK_FILE, -1), 0);
        if (!file)
            return false;
        auto *module = new CDecModule(file, folder.c_str(), block->number, sectionType, id, script);
        if (!module->Load(&waypoints)) {
            // The module has not joined the list yet, so it must be freed here.
            delete module;
            return false;
        }
        modules.Insert(module);
        // The area keeps joined lists of these objects, so they can be walked without going module
        // by module.
        decorObjects.Splice(module->decorObjects);
        fixedObjects.Splice(module->fixedObjects);
        activeObjects.Splice(module->activeObjects);
        doorDefs.Splice(module->doorDefs);

        // A block's id is its kind and its number is the module's, so blocks of other kinds
        // between two modules are stepped over.
        CNamedObject *next = block->next;
        while (next && next->id != DECOR_BLOCK_MOD)
            next = next->next;
        block = static_cast<CDecorBlock *>(next);
        script->cursor = block;
    }
    if (!IsLandscape())
        return true;
    int32_t count = 0, argCount = 0;
    // Having no such lines is not an error: the landscape is complete without virtual exits.
    if (!script->CountLines(DECOR_SECTION_LAND, id, DECOR_BLOCK_DEF, 1, DK_TOLAND, count, argCount))
        return true;
    for (int32_t i = 0; i < count; ++i) {
        KeywordArg args[4] = {};
        // The argument count comes from CountLines and holds for the whole loop, so below four
        // every line is skipped; a failed GetLineArgs skips just its own line.
        if (argCount < 4 ||
            !script->GetLineArgs(DECOR_SECTION_LAND, id, DECOR_BLOCK_DEF, 1, DK_TOLAND, i, args))
            continue;
        // The arguments are trigger id, target area, target box and active flag: 7, 3, 12, 1 gives
        // trigger 7 leading to box 12 of area 3, switched on. The volume sits at the world origin
        // without rotation, as these triggers are looked up by id.
        CTriggerPolytope volume("VirtTrig", static_cast<int32_t>(args[0]),
                                CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f),
                                                           Quaternion(0.0f, 0.0f, 0.0f, 1.0f), 1.0f),
                                0, args[3] != 0 ? 1 : 0);
        auto *trigger = new CExitTrigger(volume, false);
        trigger->targetArea = static_cast<int32_t>(args[1]);
        trigger->targetBox = static_cast<int32_t>(args[2]);
        trigger->link = 0;
        trigger->SetActive(args[3] != 0 ? 1 : 0);
        virtualTriggers.Insert(trigger);
    }
    return true;
}

namespace {

// Voices are searched in the 3D bank, then the 2D bank: FindVoice does that.
CObjList *ListOf(CDecModule *m, DecList list) {
    switch (list) {
    case DecList::PositionBoxes:
        return &m->positionBoxes;
    case DecList::EntryBoxes:
        return &m->entryBoxes;
    case DecList::GameTriggers:
        return &m->gameTriggers;
    case DecList::ExitsToModule:
        return &m->exitsToModule;
    case DecList::ExitsToArea:
        return &m->exitsToArea;
    case DecList::BackToLandscape:
        return &m->backToLandscape;
    case DecList::Teleports:
        return &m->teleports;
    case DecList::CameraZones:
        return &m->cameraTriggers;
    case DecList::CollisionObjects:
        return &m->collisionObjects;
    case DecList::Voices:
        return nullptr;
    }
    // Reached only by a value outside the enumeration; it keeps every path returning.
    return nullptr;
}

// Voices must be split off first, because ListOf gives null for them and its result is used
// unchecked below.
CNamedObject *FindIn(CDecModule *m, DecList list, int32_t id) {
    if (list == DecList::Voices)
        return m->FindVoice(id);
    return ListOf(m, list)->FindById(id);
}

} // namespace

// With m at -1 the modules are searched in list order, so when two share an object id the current
// module's object wins. Any other m limits the search to that module.
CNamedObject *DecArea::FindById(DecList list, int32_t objectId, int32_t m) const {
    if (m != -1) {
        CDecModule *module = static_cast<CDecModule *>(modules.FindById(m));
        return module ? FindIn(module, list, objectId) : nullptr;
    }
    for (CNamedObject *n = modules.GetHead(); n; n = n->next)
        if (CNamedObject *found = FindIn(static_cast<CDecModule *>(n), list, objectId))
            return found;
    return nullptr;
}

// Here -1 means the first module whose list is not empty, unlike FindModule, where it means the
// current module alone.
CNamedObject *DecArea::FirstOf(DecList list, int32_t m) const {
    if (list != DecList::EntryBoxes && list != DecList::PositionBoxes)
        return nullptr;
    if (m != -1) {
        CDecModule *module = static_cast<CDecModule *>(modules.FindById(m));
        return module ? ListOf(module, list)->GetHead() : nullptr;
    }
    for (CNamedObject *n = modules.GetHead(); n; n = n->next)
        if (CNamedObject *first = ListOf(static_cast<CDecModule *>(n), list)->GetHead())
            return first;
    return nullptr;
}

// Returns whether the object was found, not whether its state changed. Voices go through their
// module, which reports whether it has the id; the others are scene nodes and take the virtual
// SetActive, so a collision object also updates its frame.
bool DecArea::SetActiveById(DecList list, int32_t objectId, bool activeValue) {
    if (list == DecList::Voices) {
        for (CNamedObject *n = modules.GetHead(); n; n = n->next)
            if (static_cast<CDecModule *>(n)->SetSoundEnabled(objectId, activeValue))
                return true;
        return false;
    }
    CNamedObject *found = FindById(list, objectId, -1);
    if (!found)
        return false;
    static_cast<CSceneNode *>(found)->SetActive(activeValue ? 1 : 0);
    return true;
}

bool DecArea::IsInGameTrigger(CFrame3D *frame, int32_t frameModule, int32_t triggerId) const {
    auto *trigger = static_cast<CTriggerPolytope *>(FindById(DecList::GameTriggers, triggerId, -1));
    // Being inside the volume is not enough: the trigger must also belong to the module the frame
    // is in.
    return trigger && frame && trigger->owner == frameModule && trigger->Contains(frame);
}

CNamedObject *DecArea::FindTriggerAt(CFrame3D *frame, int32_t frameModule, DecList list) const {
    CDecModule *module =
        frameModule < 0 ? CurrentModule() : static_cast<CDecModule *>(modules.FindById(frameModule));
    // Voices have no list to pass on and collision objects are not trigger volumes, so both are
    // refused before ListOf is dereferenced.
    if (!module || list == DecList::Voices || list == DecList::CollisionObjects)
        return nullptr;
    return module->FindTriggerAt(frame, module->id, *ListOf(module, list));
}

CNamedObject *DecArea::FindVirtualTrigger(int32_t triggerId) const {
    return IsLandscape() ? virtualTriggers.FindById(triggerId) : nullptr;
}

bool DecArea::IsVirtualTriggerActive(int32_t triggerId) const {
    CNamedObject *trigger = FindVirtualTrigger(triggerId);
    return trigger && static_cast<CSceneNode *>(trigger)->IsActive();
}

GLight *DecArea::GetAmbientLamp(int32_t m) const {
    CDecModule *module = FindModule(m);
    return module ? module->ambientLamp.get() : nullptr;
}

// The position of the walk is kept in the module, one cursor for map lamps and one for the others.
// Two walks over the same list would disturb each other, and NextLamp needs the same arguments as
// the FirstLamp that began the walk.
CNamedObject *DecArea::FirstLamp(int32_t m, bool mapLamps) const {
    CDecModule *module = FindModule(m);
    if (!module)
        return nullptr;
    return mapLamps ? module->FirstActive(module->mapLampCursor, module->mapLamps)
                    : module->FirstActive(module->lampCursor, module->lamps);
}

CNamedObject *DecArea::NextLamp(int32_t m, bool mapLamps) const {
    CDecModule *module = FindModule(m);
    if (!module)
        return nullptr;
    return mapLamps ? module->NextActive(module->mapLampCursor, module->mapLamps)
                    : module->NextActive(module->lampCursor, module->lamps);
}

CMeshNodeGroup *DecArea::GetGroup(int32_t m, bool light) const {
    CDecModule *module = FindModule(m);
    if (!module)
        return nullptr;
    // The two groups are held as different types; the cast gives both branches one pointer type.
    // The module keeps ownership.
    return light ? module->lumGroup.get() : static_cast<CMeshNodeGroup *>(module->colGroup.get());
}

bool DecArea::GetSoundDistances(int32_t m, float &minimum, float &maximum) const {
    CDecModule *module = FindModule(m);
    return module && module->GetSoundDistances(minimum, maximum);
}

// Reads the first matching line of the module's block; 0 also stands for no module, script, line
// or argument. The lookup uses module->id because m may be -1.
int32_t DecArea::GetSoundEnvironment(int32_t m) const {
    CDecModule *module = FindModule(m);
    if (!module || !script)
        return 0;
    int32_t count = 0, argCount = 0;
    if (!script->CountLines(sectionType, id, DECOR_BLOCK_MOD, module->id, DK_AENV, count, argCount) ||
        count < 1)
        return 0;
    KeywordArg value[1] = {0};
    if (argCount < 1 || !script->GetLineArgs(sectionType, id, DECOR_BLOCK_MOD, module->id, DK_AENV, 0, value))
        return 0;
    return static_cast<int32_t>(value[0]);
}

bool DecArea::GetDoorAngle(int32_t m, uint32_t &angle) const {
    CDecModule *module = FindModule(m);
    return module && script && script->GetDoorAngle(sectionType, id, module->id, angle);
}

void DecArea::ClearColGroups() {
    for (CNamedObject *n = modules.GetHead(); n; n = n->next)
        static_cast<CDecModule *>(n)->ClearColGroup();
}

void DecArea::DeactivateCollisionObjects() {
    for (CNamedObject *n = modules.GetHead(); n; n = n->next)
        static_cast<CDecModule *>(n)->DeactivateCollisionObjects();
}

// No separate pointer is kept, so anything that reorders the list changes the current module. Null
// while the list is empty.
CDecModule *DecArea::CurrentModule() const {
    return static_cast<CDecModule *>(modules.GetHead());
}

CDecModule *DecArea::FindModule(int32_t m) const {
    return m == -1 ? CurrentModule() : static_cast<CDecModule *>(modules.FindById(m));
}

bool DecArea::Update(double seconds) {
    if (CDecModule *module = CurrentModule())
        module->UpdateSounds(seconds);
    return true;
}

void DecArea::SelectModule(int32_t moduleId, bool force) {
    // Raised before the lookup, so with an unknown id the request stays pending for the next
    // selection.
    if (force)
        newFlag = 1;
    CDecModule *module = static_cast<CDecModule *>(modules.FindById(moduleId));
    if (!module)
        return;
    // A pending activation applies even to the module already at the head, and the previous head
    // is not deactivated.
    if (newFlag) {
        module->SetActive(true);
        modules.Remove(module);
        modules.Insert(module, modules.GetHead());
        newFlag = 0;
        return;
    }
    CDecModule *current = CurrentModule();
    if (module == current)
        return;
    // Cannot be null: the module found above is in the same list.
    current->SetActive(false);
    module->SetActive(true);
    modules.Remove(module);
    // The head is read after the removal, so selecting 3 in the order 1, 2, 3 gives 3, 1, 2.
    modules.Insert(module, modules.GetHead());
}

void DecArea::DeactivateCurrentModule() {
    if (CDecModule *module = CurrentModule())
        module->SetActive(false);
}

// The sets hold clones, so they do not share cameras or zones with the modules. The caller owns
// the returned list.
CObjList *DecArea::BuildCameraSets() const {
    auto *sets = new CObjList();
    for (CNamedObject *n = modules.GetHead(); n; n = n->next) {
        auto *set = new CCameraSet(n->GetName(), n->id);
        const auto *module = static_cast<CDecModule *>(n);
        for (CNamedObject *c = module->cameras.GetHead(); c; c = c->next)
            set->cameras.Insert(static_cast<GCamera *>(c)->Clone());
        for (CNamedObject *z = module->cameraTriggers.GetHead(); z; z = z->next)
            set->zones.Insert(static_cast<CTriggerPolytope *>(z)->Clone());
        sets->Insert(set);
    }
    return sets;
}

bool DecArea::GetRolloff(float &factor) const {
    CDecModule *module = CurrentModule();
    if (!module)
        return false;
    // Written even when the result is false: a negative value means the module sets no factor.
    factor = module->rolloff;
    return factor >= 0.0f;
}

bool DecArea::GetParent(int32_t &areaId) const {
    if (IsLandscape())
        return false;
    CKeywordLine *line = DefLine(script, DECOR_SECTION_ZINTER, id, DK_PARENT);
    if (!line)
        return false;
    bool isText = false;
    // Also overwritten when the argument turns out to be text, so the value counts only if the
    // result is true.
    areaId = static_cast<int32_t>(line->GetArg(0, isText));
    return !isText;
}

bool DecArea::Save() const {
    SaveBeginObject();
    SaveWriteString("Class", "DecArea");
    SaveWriteInt("ID   ", id);
    SaveWriteBool("New  ", newFlag != 0);
    if (CDecModule *module = CurrentModule())
        SaveWriteInt("Mod  ", module->id);
    SaveEndObject();
    return true;
}

// Needs the modules loaded, since the saved id is looked up among them. Without the "New" key
// nothing changes.
bool DecArea::Restore() {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("New", "b", &value, count))
        return false;
    newFlag = 1; // whatever was saved: the next selection activates its module again
    SaveValue mod = 0;
    if (SaveReadKey("Mod", "u", &mod, count) && CurrentModule()) {
        const int32_t moduleId = static_cast<int32_t>(mod);
        // An id that is already current or no longer exists is passed over and newFlag stays
        // raised. Otherwise SelectModule activates the module and clears the flag.
        if (moduleId != CurrentModule()->id && modules.FindById(moduleId))
            SelectModule(moduleId, false);
    }
    return true;
}
