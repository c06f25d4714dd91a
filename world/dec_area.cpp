#include "world/dec_area.h"

#include "framework/save_archive.h"
#include "geometry/camera.h"
#include "world/dec_module.h"
#include "world/decor_script.h"

namespace {

CKeywordLine *DefLine(const CDecorScript *script, int32_t section, int32_t areaId, int32_t keyword) {
    if (!script)
        return nullptr;
    CDecorBlock *block = script->FindBlockOf(section, areaId, DECOR_BLOCK_DEF, 1);
    return block ? script->FindLine(block, keyword, -1) : nullptr;
}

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

DecLandArea::DecLandArea(int32_t areaId, CDecorScript *decorScript, const char *folderName, bool keepArea)
    : DecArea(areaId, decorScript, folderName, keepArea) {
    TakeNameFrom(DECOR_SECTION_LAND);
    sectionType = DECOR_SECTION_LAND;
}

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
            delete module;
            return false;
        }
        modules.Insert(module);
        decorObjects.Splice(module->decorObjects);
        fixedObjects.Splice(module->fixedObjects);
        activeObjects.Splice(module->activeObjects);
        doorDefs.Splice(module->doorDefs);

        CNamedObject *next = block->next;
        while (next && next->id != DECOR_BLOCK_MOD)
            next = next->next;
        block = static_cast<CDecorBlock *>(next);
        script->cursor = block;
    }
    return true;
}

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
    if (force)
        newFlag = 1;
    CDecModule *module = static_cast<CDecModule *>(modules.FindById(moduleId));
    if (!module)
        return;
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
    current->SetActive(false);
    module->SetActive(true);
    modules.Remove(module);
    modules.Insert(module, modules.GetHead());
}

void DecArea::DeactivateCurrentModule() {
    if (CDecModule *module = CurrentModule())
        module->SetActive(false);
}

CObjList *DecArea::BuildCameraSets() const {
    auto *sets = new CObjList();
    for (CNamedObject *n = modules.GetHead(); n; n = n->next) {
        auto *set = new CCameraSet(n->GetName(), n->id);
        const auto *module = static_cast<CDecModule *>(n);
        for (CNamedObject *c = module->cameras.GetHead(); c; c = c->next)
            set->cameras.Insert(static_cast<GCamera *>(c)->Clone());
        sets->Insert(set);
    }
    return sets;
}

bool DecArea::GetRolloff(float &factor) const {
    CDecModule *module = CurrentModule();
    if (!module)
        return false;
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

bool DecArea::Restore() {
    SaveValue value = 0;
    int32_t count = 0;
    if (!SaveReadKey("New", "b", &value, count))
        return false;
    newFlag = 1; // whatever was saved: the next selection activates its module again
    SaveValue mod = 0;
    if (SaveReadKey("Mod", "u", &mod, count) && CurrentModule()) {
        const int32_t moduleId = static_cast<int32_t>(mod);
        if (moduleId != CurrentModule()->id && modules.FindById(moduleId))
            SelectModule(moduleId, false);
    }
    return true;
}
