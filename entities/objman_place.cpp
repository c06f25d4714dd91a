// The entity manager's definitions and area population: reading the entity configuration, the
// model caches of types and families, creating entities from their definitions, placing the
// decor objects, active-layer objects and doors of an area, adding characters and objects, and
// destroying entities.
#include "entities/auto_events.h"
#include "entities/auto_prog.h"
#include "entities/entite.h"
#include "entities/entity_script.h"
#include "entities/objman.h"
#include "framework/errors.h"
#include "fx/fx_man.h"
#include "geometry/mesh_object.h"
#include "geometry/model_lib.h"
#include "geometry/skin_object.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "world/dec_man.h"
#include "world/dec_module.h"
#include "world/door.h"
#include "world/polytope.h"

#include <memory>

namespace {

constexpr int32_t kDefaultUnitScale = 10;
constexpr int32_t kOrphanFamilyLimit = 512;
constexpr uint32_t kDefaultDoorAngle = 40;

// Nothing is inserted between the parts, so the base and the folder have to end with their own
// separator, or the folder and file name run together.
CStr Join(const CStr &base, const CStr &folder, const char *name = nullptr) {
    CStr path = ConcatStrStr(base, folder);
    if (name)
        path.AppendText(name);
    return path;
}

// For the families, types and definitions lists alone, whose nodes are CEntityType. The cast
// checks nothing, so another list would give a pointer of the wrong type.
CEntityType *FindByNameNoCase(const CObjList &list, const char *name) {
    return static_cast<CEntityType *>(list.FindByName(name, nullptr, true, true));
}

// The entity of the definition a decor entry names, made on the box. Null when it cannot be made,
// and after the warning (its format takes the entry's name and id) when the name has no
// definition: the area is populated without it.
Entite *CreateNamedEntity(ObjMan &objMan, const CNamedObject &entry, CPolytope *box, int32_t area,
                          const char *warning) {
    const auto *definition = FindByNameNoCase(objMan.definitions, entry.GetName());
    if (!definition) {
        ShowWarning(warning, entry.GetName() ? entry.GetName() : "", static_cast<uint32_t>(entry.id));
        return nullptr;
    }
    // The instance id of -1 makes the entity take its definition's id. The entry's own id appears
    // only in the warning, and several entries naming one definition give entities with equal ids.
    return objMan.CreateEntity(definition->id, box, area, -1);
}

int32_t Number(const CEntityScriptRecord *record, int32_t keyword) {
    // The result of the read is ignored on purpose: a key that is absent leaves -1. The rest of
    // the code takes -1 as not given, for instance for the alter ego and for the radius.
    int32_t value = -1;
    CEntityScriptReader::GetUIntArg(record, keyword, value, 0, 0);
    return value;
}

CStr Text(const CEntityScriptRecord *record, int32_t keyword) {
    CStr value;
    CEntityScriptReader::GetStringArg(record, keyword, value, 0, 0);
    return value;
}

// A type or entity definition of the record under its parent, with the keys both read alike; the
// caller reads the words, which differ between the two.
CEntityType *NewRecordType(const CEntityScriptRecord *record, const CStr &name, int32_t id,
                           int32_t parentId) {
    // The new object belongs to the caller until it is inserted into a list. The parent is kept as
    // an id and not as a pointer, so users of parentId look it up again and must expect null.
    auto *type = new CEntityType(name.Text(), id);
    type->automatonName = Text(record, EK_AUTO);
    type->animationName = Text(record, EK_ANIM);
    type->iconName = Text(record, EK_ICON);
    type->parentId = parentId;
    type->scalePercent = Number(record, EK_TAILLE);
    type->radius = Number(record, EK_RADIUS);
    type->turnSpeed1 = Number(record, EK_ROTATION);
    type->turnSpeed2 = Number(record, EK_ROTATIONC);
    return type;
}

// The sound definitions of the n-th record of the section, kind by kind. True when one was made.
bool ReadSoundDefinitions(const CEntityScriptReader &reader, int32_t section, int32_t n,
                          CEntityType &target) {
    bool seen = false;
    for (int32_t kind = 0; kind < kEntitySoundKinds; ++kind) {
        // The lines are counted per kind and then read by their index j within that kind, so j
        // starts again at 0 for each kind.
        const int32_t count = reader.CountSoundLines(section, kind, n);
        for (int32_t j = 0; j < count; ++j) {
            CStr name;
            int32_t id = 0;
            const CEntityScriptRecord *record = reader.GetRecord(n, section, name, id);
            if (!record)
                continue;
            int32_t voice = -1, volume = -1, probability = -1, period = -1, atStart = -1, loop = -1;
            CStr state, sound;
            // Kinds 0 and 1 have no state name, which stays empty for them. Kinds 2 and 3 add one,
            // and the last reads atStart and loop in place of a period. A new kind needs its own
            // case here, or it would be read as a synchronised sound.
            switch (kind) {
            case 0:
                CEntityScriptReader::GetGlobSound(record, j, voice, sound, volume, probability, period);
                break;
            case 1:
                CEntityScriptReader::GetGlobSoundEx(record, j, voice, sound, volume, probability, period);
                break;
            case 2:
                CEntityScriptReader::GetStatSound(record, j, voice, state, sound, volume, probability,
                                                  period);
                break;
            case 3:
                CEntityScriptReader::GetStatSoundEx(record, j, voice, state, sound, volume, probability,
                                                    period);
                break;
            default:
                CEntityScriptReader::GetSyncSound(record, j, voice, state, sound, volume, probability,
                                                  atStart, loop);
                break;
            }
            auto *definition = new CEntitySoundDef(sound.Text(), voice);
            definition->stateName = state;
            definition->volume = volume;
            definition->probability = probability;
            // For a synchronised sound the period field holds the loop choice as 0 or 1, not an
            // interval. A loop value that was not given stays -1 and becomes 0, since only an
            // exact 1 turns it on. For the other kinds the period is stored as it was read.
            if (kind == 4) {
                definition->period = loop == 1 ? 1 : 0;
                definition->atStart = atStart == 1 ? 1 : 0;
                definition->synchronised = 1;
            } else {
                definition->period = period;
            }
            target.sounds[kind].Insert(definition);
            seen = true;
        }
    }
    return seen;
}

// The lowest id from 1 that no family has (kOrphanFamilyLimit when 1 to 511 are all taken).
int32_t FreeFamilyId(const CObjList &families) {
    // With families 1, 2 and 4 taken, the result is 3. The search sees only what is already in the
    // list, so the families of the script have to be inserted before the first orphan asks for an
    // id.
    for (int32_t id = 1; id < kOrphanFamilyLimit; ++id)
        if (!families.FindById(id))
            return id;
    return kOrphanFamilyLimit;
}

// The base frame is the box's frame: its world position and orientation.
void PlaceAtBox(Entite &entity, CPolytope &box) {
    // Position and orientation are both read and written relative to the world frame, so the
    // result is right even when the box's frame hangs under another. The values are copied, and
    // the entity does not follow the box later.
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 position;
    Quaternion orientation;
    CFrame3D *boxFrame = box.GetFrame();
    entity.frame.SetPosition(world, boxFrame->GetPosition(position, world));
    entity.frame.SetOrientation(world, boxFrame->GetOrientation(orientation, world));
}

} // namespace

// Defined here because this file includes the full CSndBank type. Deleting through a type that is
// only declared would not run its destructor.
void ObjMan::SoundBankDeleter::operator()(CSndBank *bank) const {
    delete bank;
}

// Reads the script in an order that must hold: each type looks up its family by name, and each
// entity definition its type. A wrong record is warned about and skipped, and what refers to it is
// skipped in turn: a type with an unknown family is not inserted, so its entity definitions are
// reported as having no type. False is returned only when the script itself cannot be loaded.
bool ObjMan::LoadDefinitions() {
    const CStr fileName = Join(baseFolder, CStr(), "Entite.cfg");
    CEntityScriptReader reader(fileName.Text());
    if (!reader.Load(false)) {
        // Without its definitions no entity can be made: the game cannot start.
        ShowWarning("Script Entit\xE9s (%s):\nfile missing, empty or without its SCRIPT_ENTITE line...",
                    fileName.Text());
        return false;
    }

    // Without a path record the folder members keep the values they had, and paths are then built
    // from those.
    if (const CEntityScriptRecord *path = reader.FindRecordById(ES_PATH, 0)) {
        path->GetStringArg(EK_ANIM, animFolder, 0, 0);
        path->GetStringArg(EK_MESH, meshFolder, 0, 0);
        path->GetStringArg(EK_TEXTURE, textureFolder, 0, 0);
        path->GetStringArg(EK_AUTO, automatonFolder, 0, 0);
        path->GetStringArg(EK_PROGRAM, programFolder, 0, 0);
        path->GetStringArg(EK_SOUND, soundFolder, 0, 0);
        path->GetStringArg(EK_ICON, iconFolder, 0, 0);
    }
    // Set before the configuration is read, so a script without a unit, or a second load after one
    // with a unit, gets the default.
    unitScale = kDefaultUnitScale;
    if (const CEntityScriptRecord *config = reader.FindRecordById(ES_CONFIG, 0)) {
        int32_t unit = -1;
        if (config->GetUIntArg(EK_UNIT, unit, 0, 0))
            unitScale = unit;
    }

    // Collects over families, types and definitions whether one sound definition was made, which
    // decides on the sound bank below.
    bool soundSeen = false;
    CStr name;
    int32_t id = 0;

    const int32_t familyCount = reader.sections[ES_SQUELETTE].GetCount();
    for (int32_t n = 0; n < familyCount; ++n) {
        const CEntityScriptRecord *record = reader.GetRecord(n, ES_SQUELETTE, name, id);
        if (!record) {
            ShowWarning("Script Entit\xE9s:\nd\xE9"
                        "finition famille #%u incorrecte...",
                        static_cast<uint32_t>(n));
            continue;
        }
        auto *family = new CEntityType(name.Text(), id);
        family->automatonName = Text(record, EK_AUTO);
        // With sound closed the sound lines are not read at all, so no bank is made either. The |=
        // evaluates its right side each time; a short-circuit || would stop reading sounds after
        // the first family that has some.
        if (SoundIsOpen)
            soundSeen |= ReadSoundDefinitions(reader, ES_SQUELETTE, n, *family);
        families.Insert(family);
    }

    const int32_t typeCount = reader.sections[ES_TYPE].GetCount();
    for (int32_t n = 0; n < typeCount; ++n) {
        const CEntityScriptRecord *record = reader.GetRecord(n, ES_TYPE, name, id);
        if (!record) {
            ShowWarning("Script Entit\xE9s:\nd\xE9"
                        "finition type #%u incorrecte...",
                        static_cast<uint32_t>(n));
            continue;
        }
        const CStr familyName = Text(record, EK_SQUELETTE);
        CEntityType *family = nullptr;
        if (!familyName.IsEmpty()) {
            family = FindByNameNoCase(families, familyName.Text());
            if (!family) {
                ShowWarning("Script Entit\xE9s:\nfamille du type %s pas d\xE9"
                            "finie...",
                            familyName.Text());
                continue;
            }
        } else {
            // A type that names no family gets one of its own, so that its parentId has a family
            // to find. For id 3 the name is Orphelin003. This family has no automaton name, so its
            // library is made without loading an automaton.
            const int32_t orphanId = FreeFamilyId(families);
            CStr orphanName;
            orphanName.Format("Orphelin%03u", static_cast<uint32_t>(orphanId));
            family = new CEntityType(orphanName.Text(), orphanId);
            families.Insert(family);
        }
        auto *type = NewRecordType(record, name, id, family->id);
        // The numbered words of a type hold, in order, the flags, shade as 0 or 1, whether the
        // family was named, the shadow and the soft value. GetTypeModel reads them back by these
        // positions.
        type->word1 = Number(record, EK_FLAGS);
        // A missing Shade line reads -1, which is not 0.
        type->word2 = Number(record, EK_SHADE) != 0 ? 1 : 0;
        type->word3 = familyName.IsEmpty() ? 0 : 1;
        // Shadow and soft keep the raw value, -1 included. GetTypeModel tests them for greater
        // than 0, so a missing line turns them off, while a missing shade line turns shade on.
        type->word4 = Number(record, EK_SHADOW);
        type->word5 = Number(record, EK_SOFT);
        if (SoundIsOpen)
            soundSeen |= ReadSoundDefinitions(reader, ES_TYPE, n, *type);
        types.Insert(type);
    }

    const int32_t definitionCount = reader.sections[ES_ENTITE].GetCount();
    for (int32_t n = 0; n < definitionCount; ++n) {
        const CEntityScriptRecord *record = reader.GetRecord(n, ES_ENTITE, name, id);
        CStr typeName;
        // The record is tested first because the type name is read from it. A definition without a
        // type name is rejected with the same warning as an unreadable record.
        if (!record || !CEntityScriptReader::GetStringArg(record, EK_TYPE, typeName, 0, 0)) {
            ShowWarning("Script Entit\xE9s:\nd\xE9"
                        "finition objet #%u incorrecte...",
                        static_cast<uint32_t>(n));
            continue;
        }
        const CEntityType *type = FindByNameNoCase(types, typeName.Text());
        if (!type) {
            ShowWarning("Script Entit\xE9s:\n[%s] : type \"%s\" pas d\xE9"
                        "fini...",
                        name.Text(), typeName.Text());
            continue;
        }
        auto *definition = NewRecordType(record, name, id, type->id);
        // The same fields mean something else here than in a type: word1 is shade, word2 shadow
        // and word3 the id of the alter ego's definition, or -1 for none. Code that receives a
        // CEntityType must know which of the two it has.
        definition->word1 = Number(record, EK_SHADE);
        definition->word2 = Number(record, EK_SHADOW);
        definition->word3 = Number(record, EK_ALTER);
        if (SoundIsOpen)
            soundSeen |= ReadSoundDefinitions(reader, ES_ENTITE, n, *definition);
        definitions.Insert(definition);
    }

    // An existing bank is kept when the definitions are loaded again. When no sound was defined
    // there may be no bank, and CreateFromDefinition then passes no cue lists.
    if (soundSeen && !soundBank)
        soundBank.reset(new CSndBank(Join(baseFolder, soundFolder).Text(), ""));

    CStr effectFolder;
    if (const CEntityScriptRecord *path = reader.FindRecordById(ES_PATH, 0))
        path->GetStringArg(EK_EFFET, effectFolder, 0, 0);
    // The effect manager is made even when the script lists no effects, and a second load replaces
    // the earlier one.
    fxMan = std::make_unique<CFXMan>(this, Join(baseFolder, effectFolder).Text());
    const int32_t effectCount = reader.sections[ES_VFX].GetCount();
    for (int32_t n = 0; n < effectCount; ++n) {
        int32_t flags = -1;
        int32_t size = -1;
        if (!reader.GetVFXRecord(n, name, id, flags, size)) {
            ShowWarning("Script Entit\xE9s:\nd\xE9"
                        "finition effet #%u incorrecte...",
                        static_cast<uint32_t>(n));
            continue;
        }
        // The size is a percentage-like value whose absence, read as -1, becomes 100; a given 0 is
        // passed on as 0.
        fxMan->RegisterFX(id, name.Text(), flags, size == -1 ? 100 : size);
    }
    return true;
}

// Finds the library by family id or builds it on first use; each success adds one to its use
// count. The shade argument matters only at that first load, since a cached library is returned
// whatever is passed.
CModelLib *ObjMan::GetFamilyLibrary(int32_t familyId, bool shade) {
    if (auto *cached = static_cast<CModelLib *>(familyLibraries.FindById(familyId))) {
        ++cached->useCount;
        return cached;
    }
    const auto *family = static_cast<const CEntityType *>(families.FindById(familyId));
    if (!family)
        return nullptr;
    // Held by a unique_ptr until it is complete. If the automaton fails to load, the library is
    // destroyed and not cached, so the next request tries again from the start.
    auto library =
        std::make_unique<CModelLib>(family->GetName(), family->id, Join(baseFolder, animFolder).Text(), 0);
    if (!family->automatonName.IsEmpty() &&
        !library->LoadAutomaton(family->automatonName.Text(), Join(baseFolder, automatonFolder).Text(),
                                eventNames.get(), shade))
        return nullptr;
    CModelLib *result = library.release();
    familyLibraries.Insert(result);
    ++result->useCount;
    return result;
}

// Returns the model shared by the entities of one type, loading it on first use. The typeModels
// list keeps the object; callers get a borrowed pointer and one added use, which DestroyEntity
// gives back through ReleaseTypeModel.
CMeshObject3D *ObjMan::GetTypeModel(int32_t typeId) {
    if (auto *cached = static_cast<CMeshObject3D *>(typeModels.FindById(typeId))) {
        // A cached model may have outdated materials, so they are applied again part by part
        // before the model is handed out.
        if (!cached->materialsCurrent)
            for (int32_t k = 0; k < cached->partCount; ++k)
                cached->ApplyPartMaterials(static_cast<uint32_t>(k));
        ++cached->useCount;
        return cached;
    }
    const auto *type = static_cast<const CEntityType *>(types.FindById(typeId));
    if (!type)
        return nullptr;
    // The library comes before the model because both model constructors take it, and because its
    // automaton may decide which of the two is built.
    CModelLib *library = GetFamilyLibrary(type->parentId, type->word2 != 0);
    if (!library)
        return nullptr;

    // A radius of 50 with a unit scale of 10 gives a size of 500. Zero and the -1 of a missing key
    // pass unscaled, so that -1 does not turn into -10.
    const int32_t size = type->radius > 0 ? type->radius * unitScale : type->radius;
    // An automaton named by the type makes it skeletal, even if an animation is named too. With an
    // animation alone it is static. With neither, the family decides: skeletal when its library
    // has an automaton, static otherwise.
    const bool skeletal =
        !type->automatonName.IsEmpty() || (type->animationName.IsEmpty() && library->automaton != nullptr);
    const uint8_t shade = type->word2 != 0 ? 1 : 0;
    const uint8_t shadow = type->word4 > 0 ? 1 : 0;
    const uint8_t soft = type->word5 > 0 ? 1 : 0;
    const CStr meshPath = Join(baseFolder, meshFolder);
    const CStr texturePath = Join(baseFolder, textureFolder);

    std::unique_ptr<CMeshObject3D> model;
    bool loaded = false;
    if (skeletal) {
        auto skin = std::make_unique<GSkinObject>(
            type->GetName(), type->id, type->scalePercent, library, size, 0, shade, shadow, 1, soft,
            static_cast<float>(type->turnSpeed1), static_cast<float>(type->turnSpeed2), type->word1);
        const bool named = !type->automatonName.IsEmpty();
        const CStr automatonPath = Join(baseFolder, automatonFolder);
        // Null paths are passed when the type names no automaton. This case is reached only if the
        // family library already has one, by the choice made above.
        loaded =
            skin->LoadSkinModel(meshPath.Text(), texturePath.Text(), named ? automatonPath.Text() : nullptr,
                                named ? type->automatonName.Text() : nullptr, eventNames.get());
        model = std::move(skin);
    } else {
        auto mesh = std::make_unique<CStaticMeshObject>(type->GetName(), type->id, type->scalePercent,
                                                        library, size, 0, shade, shadow, 1, soft);
        loaded = mesh->LoadModel(meshPath.Text(), texturePath.Text(),
                                 type->animationName.IsEmpty() ? nullptr : type->animationName.Text());
        model = std::move(mesh);
    }
    if (!loaded) {
        ShowWarning("ObjMan: type %s:\nmodel %s%s.db missing or not loaded...", type->GetName(), meshPath.Text(),
                    type->GetName());
        return nullptr;
    }
    // The model enters the cache only after a successful load. A failed one is destroyed by its
    // unique_ptr, so each later request for that type loads and warns again.
    CMeshObject3D *result = model.release();
    typeModels.Insert(result);
    ++result->useCount;
    return result;
}

void ObjMan::ReleaseTypeModel(int32_t typeId) {
    auto *model = static_cast<CMeshObject3D *>(typeModels.FindById(typeId));
    if (!model)
        return;
    // The count stops at 0 and the model is not deleted: it stays in typeModels, and the next
    // GetTypeModel finds it there without reading the files again.
    if (model->useCount > 0)
        --model->useCount;
    if (const auto *type = static_cast<const CEntityType *>(types.FindById(typeId)))
        ReleaseFamilyLibrary(type->parentId);
}

void ObjMan::ReleaseFamilyLibrary(int32_t familyId) {
    auto *library = static_cast<CModelLib *>(familyLibraries.FindById(familyId));
    if (library && library->useCount > 0)
        --library->useCount;
}

// The entity returned is in no list yet and belongs to the caller, who must insert it or pass it
// to DestroyEntity.
Entite *ObjMan::CreateEntity(int32_t definitionId, CPolytope *box, int32_t area, int32_t instanceId) {
    auto *definition = static_cast<CEntityType *>(definitions.FindById(definitionId));
    if (!definition) {
        ShowWarning("ObjMan: entit\xE9 #%u pas d\xE9"
                    "finie dans la base...",
                    static_cast<uint32_t>(definitionId));
        return nullptr;
    }
    return CreateFromDefinition(definition, box, area, instanceId);
}

// Takes the shared model of the type, builds the entity on it, places it on the box, makes its
// alter ego and last calls Setup with the sounds and the animation source. Null means that no
// entity was made.
Entite *ObjMan::CreateFromDefinition(CEntityType *definition, CPolytope *box, int32_t area,
                                     int32_t instanceId) {
    if (!definition)
        return nullptr;
    const float size =
        static_cast<float>(definition->radius > 0 ? definition->radius * unitScale : definition->radius);
    CMeshObject3D *model = GetTypeModel(definition->parentId);
    if (!model)
        return nullptr;

    // An instance id of 0 or more replaces the definition's id: definition 12 with instance 300
    // gives 300, and with -1 it gives 12. Without a box the module is -1 and the entity is not
    // placed.
    const int32_t id = instanceId >= 0 ? instanceId : definition->id;
    const int32_t module = box ? box->owner : -1;
    // Owned here until it is handed back, so that a fatal alter-ego failure does not leak it.
    auto entity = std::make_unique<Entite>(
        decMan, definition->GetName(), id, model, soundBank.get(), area, module, definition->scalePercent,
        size, static_cast<float>(definition->turnSpeed1), static_cast<float>(definition->turnSpeed2),
        definition->word1, definition->word2);
    if (box)
        PlaceAtBox(*entity, *box);

    const int32_t alter = definition->word3;
    if (alter >= 0) {
        // The entity's own id is passed as the instance id for two reasons. The alter ego can then
        // be found by the same number, and AddPerso, seeing an id other than -1, skips its search
        // for an existing character and appends a new one. Taking the tail of the list below
        // depends on this.
        if (!AddPerso(alter, box ? box->id : -1, area, id))
            ThrowError("ObjMan: impossible de charger entit\xE9 alter ego #%u de '%s'",
                       static_cast<uint32_t>(alter), entity->GetName());
        entity->alterEgo = 1;
        // The alter ego is the character AddPerso has just appended, not an older one that
        // happens to share the id.
        auto *alterEgo = static_cast<Entite *>(lists[kListCharacters].GetTail());
        // The nodes carry their own next link, so one can be in a single list at a time: it has to
        // leave the characters before it enters the alter egos.
        lists[kListCharacters].Remove(alterEgo);
        lists[kListAlterEgos].Insert(alterEgo);
        alterEgo->alterEgo = 1;
    }

    // Filled level by level, family first, then type, then definition, each with its kinds in
    // order. Kind 2 of the type thus stands at kEntitySoundKinds + 2. The array needs room for
    // three times kEntitySoundKinds entries. It lives on the stack of this call, while the lists
    // it points to belong to the definitions.
    CObjList *cueLists[Entite::kSoundCueListCount] = {};
    CObjList **cues = nullptr;
    if (soundBank) {
        auto *type = static_cast<CEntityType *>(types.FindById(definition->parentId));
        auto *family = type ? static_cast<CEntityType *>(families.FindById(type->parentId)) : nullptr;
        CEntityType *levels[3] = {family, type, definition};
        for (int32_t level = 0; level < 3; ++level)
            for (int32_t kind = 0; kind < kEntitySoundKinds; ++kind)
                cueLists[level * kEntitySoundKinds + kind] =
                    levels[level] ? &levels[level]->sounds[kind] : nullptr;
        cues = cueLists;
    }

    // The definition's own automaton goes before its animation, and an animation is used only when
    // no automaton is named. With neither, Setup gets nulls for both and just the cue lists.
    bool ready = false;
    if (!definition->automatonName.IsEmpty()) {
        const CStr automatonPath = Join(baseFolder, automatonFolder);
        ready = entity->Setup(cues, definition->automatonName.Text(), automatonPath.Text(), eventNames.get(),
                              nullptr);
    } else if (!definition->animationName.IsEmpty()) {
        ready = entity->Setup(cues, nullptr, nullptr, nullptr, definition->animationName.Text());
    } else {
        ready = entity->Setup(cues, nullptr, nullptr, nullptr, nullptr);
    }
    if (!ready)
        return nullptr; // an alter ego made above stays
    return entity.release();
}

// Seeks a box in four steps: the position box of that id, the entry box of that id, the first
// position box, the first entry box. A wrong box id therefore still gives a character, at another
// place. Without a decor manager there is no box, and the call fails.
bool ObjMan::AddPerso(int32_t definitionId, int32_t boxId, int32_t area, int32_t instanceId) {
    CPolytope *box = nullptr;
    if (decMan) {
        box = decMan->FindPositionBox(boxId, -1);
        if (!box)
            box = decMan->FindEntryBox(boxId, -1);
        if (!box)
            box = decMan->FirstPositionBox(-1);
        if (!box)
            box = decMan->FirstEntryBox(-1);
    }
    if (!box) {
        ShowWarning("Perso #%u :\nboite de position #%u inexistante\net aucune autre boite valide trouv\xE9"
                    "e...",
                    static_cast<uint32_t>(definitionId), static_cast<uint32_t>(boxId));
        return false;
    }
    // A character that already exists counts as success and is not moved to the box. This applies
    // only without an instance id; with one, a further character is added even if the id is taken.
    // As the box is sought first, a missing box fails the call even for an existing character.
    if (instanceId == -1 && lists[kListCharacters].FindById(definitionId))
        return true;
    Entite *entity = CreateEntity(definitionId, box, area, instanceId);
    if (!entity)
        return false;
    AddCharacter(entity);
    return true;
}

// The head must be tested before the insertion, because afterwards the list is not empty. The list
// takes over the entity.
void ObjMan::AddCharacter(Entite *entity) {
    // One added behind others is not the player, even when the player has gone meanwhile: the
    // next player is made.
    if (!lists[kListCharacters].GetHead())
        playerId = entity->id;
    lists[kListCharacters].Insert(entity);
}

// Unlike AddPerso there is no substitute box: an unknown id fails. A negative boxId asks for no
// box at all, and the object is then made without a placement.
bool ObjMan::AddObject(int32_t objectId, int32_t boxId, int32_t area) {
    CPolytope *box = nullptr;
    if (boxId >= 0) {
        box = decMan ? decMan->FindPositionBox(boxId, -1) : nullptr;
        if (!box) {
            ShowWarning("Objet #%u :\nboite de position #%u inexistante...", static_cast<uint32_t>(objectId),
                        static_cast<uint32_t>(boxId));
            return false;
        }
    }
    // An object is placed once per id. Asking again answers true and leaves the existing object
    // where it is.
    if (lists[kListObjects].FindById(objectId))
        return true;
    Entite *entity = CreateEntity(objectId, box, area, -1);
    if (!entity)
        return false;
    lists[kListObjects].Insert(entity);
    return true;
}

// A program is found by its entity's id, which PlaceActiveObjects copies into it. An entity
// without a program is normal and nothing happens.
void ObjMan::RemoveProgram(int32_t entityId) {
    if (CNamedObject *program = lists[kListPrograms].FindById(entityId)) {
        lists[kListPrograms].Remove(program);
        delete program;
    }
}

// Does not unlink the entity, so the caller has to take it out of its list first. Otherwise the
// list would keep a pointer to freed memory.
void ObjMan::DestroyEntity(Entite *entity) {
    if (!entity)
        return;
    // The update's cursor must not go on pointing at an entity that is about to be freed.
    if (iterCursor == entity)
        iterCursor = nullptr;
    // The listener is told while the entity is still whole, so it can read its fields.
    if (entityDeleted)
        entityDeleted(entity);
    entity->DeleteSounds();
    // The type is found through the entity's name, which is gone after the delete, so it is looked
    // up before. The use of the model is given back after it, once the entity that refers to the
    // model no longer exists.
    const auto *definition = FindByNameNoCase(definitions, entity->GetName());
    const int32_t typeId = definition ? definition->parentId : 0;
    delete entity;
    if (definition)
        ReleaseTypeModel(typeId);
}

namespace {

// Unlinks every node of the list, tail first, handing each to the destroyer.
template <class Destroy> void EmptyList(CObjList &list, Destroy destroy) {
    // Each node has left the list before it is destroyed, so whatever searches the list during the
    // destruction does not meet it.
    while (CNamedObject *node = list.PopBack())
        destroy(static_cast<Entite *>(node));
}

} // namespace

bool ObjMan::RemoveEntity(int32_t listIndex, int32_t entityId) {
    // The cast below needs lists of entities, so indexes beyond the alter egos are refused.
    if (listIndex < 0 || listIndex > kListAlterEgos)
        return false;
    auto *entity = static_cast<Entite *>(lists[listIndex].FindById(entityId));
    if (!entity)
        return false;
    // A door record must not outlive its entity.
    for (CNamedObject *node = lists[kListDoorRecords].GetHead(); node;) {
        // The next node is read before the record may be deleted, since the link lies inside the
        // record.
        CNamedObject *next = node->next;
        auto *door = static_cast<CDoor *>(node);
        if (door->entity == entity) {
            // The pending door is dropped with its record, or it would point at freed memory.
            if (pendingDoor == door)
                pendingDoor = nullptr;
            lists[kListDoorRecords].Remove(door);
            delete door;
        }
        node = next;
    }
    // The character left at the head is not the player: there is none until the next is made.
    if (entity == GetPlayer())
        playerId = -1;
    // The player test above compares with the list as it was, so the removal comes after it. The
    // entity is then unlinked before it is destroyed.
    lists[listIndex].Remove(entity);
    if (listIndex == kListActiveObjects)
        RemoveProgram(entityId);
    DestroyEntity(entity);
    // The alter ego has the same id and goes with its entity. Since the entity has already left
    // its list, this search cannot return it again when the alter ego list itself was named.
    if (auto *alterEgo = static_cast<Entite *>(lists[kListAlterEgos].FindById(entityId))) {
        lists[kListAlterEgos].Remove(alterEgo);
        DestroyEntity(alterEgo);
    }
    return true;
}

// Both lists are emptied before anything is placed, so a null pointer for either set of entries
// leaves that list empty. The entries are only read; the entities made from them belong to the
// lists.
void ObjMan::PlaceDecorObjects(const CObjList *fixedEntries, const CObjList *decorEntries, int32_t area) {
    EmptyList(lists[kListDecorObjects], [this](Entite *e) { DestroyEntity(e); });
    EmptyList(lists[kListFixedDecorObjects], [this](Entite *e) { DestroyEntity(e); });

    // The two sets differ only in source, target list and warning text, so one loop serves both.
    struct Pass {
        const CObjList *entries;
        int32_t list;
        const char *warning;
    };
    const Pass passes[] = {
        {decorEntries, kListDecorObjects,
         "ObjMan: entit\xE9 '%s' (objet d\xE9"
         "cor #%u)\npas d\xE9"
         "finie dans la base..."},
        {fixedEntries, kListFixedDecorObjects,
         "ObjMan: entit\xE9 '%s' (objet d\xE9"
         "cor fixe #%u)\npas d\xE9"
         "finie dans la base..."},
    };
    for (const Pass &pass : passes) {
        if (!pass.entries)
            continue;
        for (const CNamedObject *entry = pass.entries->GetHead(); entry; entry = entry->next) {
            // The entry's key is the number of its box, while its id is the object number shown in
            // the warning. A box that is not found is accepted here: the entity is made without a
            // placement and with module -1.
            CPolytope *box = decMan ? decMan->FindPositionBox(entry->key, -1) : nullptr;
            Entite *entity = CreateNamedEntity(*this, *entry, box, area, pass.warning);
            if (!entity)
                continue;
            entity->SetActive(entry->flags);
            entity->ColDec = 0;
            lists[pass.list].Insert(entity);
        }
    }
}

void ObjMan::PlaceActiveObjects(const CObjList *entries, int32_t area) {
    // The program goes first because its id is read from the entity, which the next call frees.
    EmptyList(lists[kListActiveObjects], [this](Entite *e) {
        RemoveProgram(e->id);
        DestroyEntity(e);
    });
    if (!entries)
        return;
    for (const CNamedObject *node = entries->GetHead(); node; node = node->next) {
        const auto *entry = static_cast<const CActiveObjectDef *>(node);
        CPolytope *box = decMan ? decMan->FindPositionBox(entry->key, -1) : nullptr;
        Entite *entity = CreateNamedEntity(*this, *entry, box, area,
                                           "ObjMan: entit\xE9 '%s' (objet couche active #%u)\npas d\xE9"
                                           "finie dans la base...");
        if (!entity)
            continue;
        // The program file is the base folder, the program folder, the name and the ending: the
        // name guard gives guard.pge. An entry with no program name still gets its entity.
        if (!entry->programName.empty()) {
            CStr path = Join(baseFolder, programFolder);
            path.AppendText(entry->programName.c_str());
            path.AppendText(".pge");
            CAutoProgReader reader;
            bool loaded = false;
            // At this point the entity is in no list, so an exception passing through would leave
            // it without an owner. It is destroyed here and the exception goes on to the caller.
            try {
                loaded = reader.Load(this, entity, path.Text());
            } catch (...) {
                DestroyEntity(entity);
                throw;
            }
            // An entity whose program cannot be loaded is not placed at all, and the loop goes on
            // with the next entry.
            if (!loaded) {
                DestroyEntity(entity);
                continue;
            }
            std::unique_ptr<AutoProg> program = reader.TakeProgram();
            // This shared id is what RemoveProgram searches by; without it the program would
            // outlive its entity.
            program->id = entity->id;
            lists[kListPrograms].Insert(program.release());
        }
        entity->ColDec = 0;
        entity->ColEnt = 0;
        lists[kListActiveObjects].Insert(entity);
    }
}

void ObjMan::PlaceDoors(const CObjList *entries, int32_t area) {
    // The records point at the door entities: they go first, and with them the pending door.
    lists[kListDoorRecords].Clear();
    pendingDoor = nullptr;
    EmptyList(lists[kListDoorEntities], [this](Entite *e) { DestroyEntity(e); });
    if (!entries)
        return;
    for (const CNamedObject *node = entries->GetHead(); node; node = node->next) {
        const auto *entry = static_cast<const CDoorDef *>(node);
        // A door needs its box: without one the entry is skipped, whereas a decor or active object
        // would still be made.
        CPolytope *box = decMan ? decMan->FindPositionBox(entry->key, -1) : nullptr;
        if (!box) {
            ShowWarning("ObjMan: box #%u (porte #%u)\npas d\xE9"
                        "finie dans script d\xE9"
                        "cor...",
                        static_cast<uint32_t>(entry->key), static_cast<uint32_t>(entry->id));
            continue;
        }
        Entite *entity = CreateNamedEntity(*this, *entry, box, area,
                                           "ObjMan: entit\xE9 '%s' (porte #%u)\npas d\xE9"
                                           "finie dans la base...");
        if (!entity)
            continue;
        entity->ColDec = 0;
        entity->ColBox = 1;
        // The entity list owns the entity and the record made below only points at it, which is
        // why the records are cleared first at the next placement.
        lists[kListDoorEntities].Insert(entity);

        uint32_t angle = kDefaultDoorAngle;
        // The default is set again after a failed query, so the angle does not depend on what that
        // call may have left in the variable.
        if (!decMan || !decMan->GetModuleDoorAngle(entity->Mod(), angle))
            angle = kDefaultDoorAngle;
        // The record takes the id of the door entry, and the door methods search by it. Two doors
        // made from one definition have entities with equal ids but can still be told apart by
        // their records.
        lists[kListDoorRecords].Insert(new CDoor(entry->id, entity, entry->zoneId,
                                                 static_cast<int32_t>(angle), entry->openAtStart,
                                                 entry->locked, entry->flags));
    }
}
