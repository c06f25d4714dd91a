/*
 * Builds one decor module from its model database, its shadow map file and its block of the decor
 * script, then answers shadow, trigger, lamp and sound queries on it. Load runs the steps in a
 * fixed order: the geometry step collects cameras, lamps and volumes under the numbers in their
 * model names, and the later steps move them into lists under script ids, dropping many that no
 * line names. Keyword lines all come through BlockLines and Arg. After loading, SetActive unpacks
 * or frees the shadow bitmap that IsInShadow needs, and UpdateSounds starts the voices.
 */
#include "world/dec_module.h"

#include "framework/errors.h"
#include "framework/random.h"
#include "geometry/basis.h"
#include "geometry/camera.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "geometry/model_lib.h"
#include "geometry/polytope_planes.h"
#include "media/sound_flags.h"
#include "world/colli_obj.h"
#include "world/decor_script.h"
#include "world/polytope.h"
#include "world/waypoints.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The upper argument must be a capital letter: the lower case form is found by adding the ASCII
// gap of 32, so 'C' (67) also accepts 'c' (99).
bool IsLetter(char c, char upper) {
    return c == upper || c == upper + ('a' - 'A');
}

// The argument values of every line of one keyword of the module block, one vector per line.
std::vector<std::vector<KeywordArg>> BlockLines(const CDecModule &m, int32_t keyword) {
    // An unreadable line is left out, so an index in the result is not always the line's index in
    // the script. A count that fails gives an empty result without an error; callers that need the
    // block call RequireBlock themselves.
    std::vector<std::vector<KeywordArg>> lines;
    int32_t count = 0, argCount = 0;
    if (!m.script->CountLines(m.sectionType, m.areaId, DECOR_BLOCK_MOD, m.id, keyword, count, argCount))
        return lines;
    for (int32_t i = 0; i < count; ++i) {
        // At least one element, so that data() points at real storage even when the keyword has no
        // arguments.
        std::vector<KeywordArg> args(argCount > 0 ? argCount : 1);
        if (m.script->GetLineArgs(m.sectionType, m.areaId, DECOR_BLOCK_MOD, m.id, keyword, i, args.data()))
            lines.push_back(std::move(args));
    }
    return lines;
}

// An argument past the end of the line reads as 0, so short script lines need no check in the
// callers. Only for numeric arguments: text arguments hold a pointer, which the cast to 32 bits
// would cut.
int32_t Arg(const std::vector<KeywordArg> &line, size_t index) {
    return index < line.size() ? static_cast<int32_t>(line[index]) : 0;
}

// Takes the first light numbered n out of the list (the light's key holds its model number
// once placed; in the scratch list the id still does).
GLight *TakeLight(CObjList &list, int32_t number) {
    // The light is unlinked but not deleted, so the caller must put it in another list or own it.
    // With a number used twice, a second call returns the second light.
    CNamedObject *found = list.FindById(number);
    if (found)
        list.Remove(found);
    return static_cast<GLight *>(found);
}

} // namespace

// File names are appended straight to the folder, so it must end with a separator; a null folder
// becomes an empty string. The script is still read by GetSoundDistances after Load, so it has to
// stay available as long as the module is queried.
CDecModule::CDecModule(const char *modelName, const char *folderName, int32_t moduleNumber, int32_t section,
                       int32_t area, CDecorScript *decorScript)
    : CNamedObject(modelName, moduleNumber, 0), folder(folderName ? folderName : ""), script(decorScript),
      sectionType(section), areaId(area) {}

CDecModule::~CDecModule() = default;

// Raises the fatal error when there is no script or no MOD block for this module. BlockLines would
// only return an empty list there, which looks the same as a keyword that is simply not used.
void CDecModule::RequireBlock() const {
    if (!script || !script->FindBlockOf(sectionType, areaId, DECOR_BLOCK_MOD, id))
        ThrowError("Module %s:\npas de d\xE9"
                   "finition dans le script...\n",
                   GetName());
}

// The order matters. LoadBoxes gives position boxes their script ids, which LoadSounds and
// LoadObjects look up. LoadExits must take its volumes by T number before LoadGameTriggers
// replaces those numbers with script ids and drops the rest. Only a model database that cannot be
// opened makes this false as the steps stand; script errors are raised or shown as warnings.
bool CDecModule::Load(CWaypointGraph *graph) {
    if (!LoadGeometry(graph))
        return false;
    CoverCameras();
    SetUpLamps();
    LoadBoxes();
    LoadExits();
    LoadGameTriggers();
    LoadCollisionObjects();
    if (!LoadSounds())
        return false;
    LoadObjects();
    return true;
}

bool CDecModule::LoadGeometry(CWaypointGraph *graph) {
    const std::string base = folder + GetName();
    CModelDbContent model;
    if (!OpenModelDatabase((base + ".db").c_str(), model))
        return false;

    // The name must be exactly C and two digits, as in "C07"; other cameras of the model are
    // ignored.
    for (const auto &[name, record] : model.cameras) {
        if (name.size() == 3 && IsLetter(name[0], 'C') && IsDigit(name[1]) && IsDigit(name[2]))
            cameras.Insert(new GCamera(name.c_str(), record.position, record.orientation, id));
    }

    LoadLamps(model);

    // Waypoints keep their compiled mesh after the table goes.
    ProcessedMeshTable meshes;
    // Every mesh is compiled, but only when there is a graph to fill. The graph's waypoints share
    // ownership of the compiled meshes through the table's shared pointers.
    if (graph) {
        for (const auto &[name, mesh] : model.meshes) {
            auto compiled = std::make_shared<CMeshGeometry>();
            CompileMeshGeometry(mesh, *compiled, kMeshCompileShading | kMeshCompileMarks);
            meshes.emplace(name, std::move(compiled));
        }
        for (const auto &[name, node] : model.nodes)
            if (IsWaypointNodeName(name))
                AddModuleWaypoint(*graph, GetName(), model, node, meshes);
    }

    // Must come before the script steps, which only move or copy volumes found here and never read
    // the model again.
    LoadModelNodes(model);
    colGroup = std::make_unique<CColNodeGroup>("Col", model, id);
    lumGroup = std::make_unique<CMeshNodeGroup>("Lum", model, id);

    // The result of Read is not tested: SetActive and HasShadowMap ask HasPayload instead, and
    // without a payload no position is in shadow. The map stays packed until the module is
    // activated.
    packedMap = std::make_unique<CPackedMap>();
    packedMap->Read((base + ".smc").c_str());
    return true;
}

void CDecModule::LoadLamps(const CModelDbContent &model) {
    // A default light goes in first, so SetUpLamps can find it by id like the lights of the model.
    lamps.Insert(new GLight());
    for (const auto &[name, record] : model.lights) {
        // The light with this name sets up the shadow frames and never enters the lamp list. Only
        // the first one counts; each further one is skipped with a warning.
        if (name == "ombre" || name == "Ombre" || name == "OMBRE") {
            if (hasShadowLight) {
                ShowWarning("%s:\nplusieurs lights d'ombre port\xE9"
                            "e...",
                            (folder + GetName() + ".db").c_str());
                continue;
            }
            GLightDesc desc;
            GLightDesc::FromRecord(record, desc);
            SetupShadowLight(desc.frame);
            shadowLightFrame.CopyPlacement(desc.frame);
            continue;
        }
        // Unlike cameras, lamps need only start with L and two digits: "L05" and "L05_left" both
        // pass.
        if (name.size() >= 3 && IsLetter(name[0], 'L') && IsDigit(name[1]) && IsDigit(name[2]))
            lamps.Insert(GLight::GLightFromRecord(name.c_str(), record.position, record.orientation, record));
    }
}

namespace {

CFrame3D NodeFrame(const DbNode &node) {
    return CFrame3D::CFrame3DInParent(CFrame3D::WorldFrame(), node.position, node.orientation, node.scale);
}

// The caller owns the new trigger. When the node's mesh is not in the model, the trigger is still
// made but no planes are built for it.
CTriggerPolytope *NewTrigger(const DbNode &node, int32_t number, int32_t module,
                             const CModelDbContent &model) {
    auto *trigger = new CTriggerPolytope(node.name.c_str(), number, NodeFrame(node), module, 1);
    if (auto mesh = model.meshes.find(node.meshName); mesh != model.meshes.end())
        BuildPolytopePlanes(mesh->second.vertices, trigger->planes);
    return trigger;
}

// Reads decimal digits without checking them, so DigitsAt must have accepted the same range first:
// in "P012", from 1 over 3 digits gives 12.
int32_t Number(const std::string &name, size_t from, size_t digits) {
    int32_t value = 0;
    for (size_t i = from; i < from + digits; ++i)
        value = value * 10 + (name[i] - '0');
    return value;
}

// The length test comes first, which keeps both this loop and a following Number inside the name.
bool DigitsAt(const std::string &name, size_t from, size_t digits) {
    if (name.size() < from + digits)
        return false;
    for (size_t i = from; i < from + digits; ++i)
        if (!IsDigit(name[i]))
            return false;
    return true;
}

} // namespace

// Sorts nodes by name: Z and two digits for camera triggers, P and three digits for position
// boxes, T and two digits for game triggers. The numbers serve as ids until the script steps
// assign their own; camera triggers keep theirs, because they are matched with cameras by number.
void CDecModule::LoadModelNodes(const CModelDbContent &model) {
    for (const auto &[name, node] : model.nodes) {
        if (name.size() > 2 && IsLetter(name[0], 'Z') && DigitsAt(name, 1, 2)) {
            const int32_t number = Number(name, 1, 2);
            CTriggerPolytope *trigger = NewTrigger(node, number, id, model);
            auto *existing = static_cast<CTriggerPolytope *>(cameraTriggers.FindById(number));
            // "Z05_1" extends the trigger already made for number 5, so one camera can be covered
            // by several volumes. If none exists yet, the node becomes that trigger itself. A
            // second node without the suffix is inserted as a separate trigger with the same id.
            if (name.size() > 4 && name[3] == '_' && IsDigit(name[4]) && existing)
                existing->AppendVolume(trigger);
            else
                cameraTriggers.Insert(trigger);
        } else if (IsLetter(name[0], 'P') && DigitsAt(name, 1, 3)) {
            CFrame3D frame = NodeFrame(node);
            // Turns the box a quarter turn (-90 degrees) about the x axis, so its orientation
            // differs from the node's. Entry boxes and clones made from it later inherit the turn.
            frame.Rotate(&frame, Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), -1.57079632679f));
            positionBoxes.Insert(new CPolytope(name.c_str(), Number(name, 1, 3), frame, id, 1));
        } else if (IsLetter(name[0], 'T') && DigitsAt(name, 1, 2)) {
            gameTriggers.Insert(NewTrigger(node, Number(name, 1, 2), id, model));
        }
    }
}

// Pairs cameras with camera triggers by number and switches off whichever has no partner. A
// camera's flags serve as the mark: set to 1 in the first loop when a trigger covers it, tested in
// the second.
void CDecModule::CoverCameras() {
    for (CNamedObject *t = cameraTriggers.GetHead(); t; t = t->next) {
        if (CNamedObject *camera = cameras.FindById(t->id)) {
            camera->flags = 1;
        } else {
            ShowWarning("Module %s:\ncam\xE9ra #%u inexistante, trigger d\xE9sactiv\xE9...\n", GetName(),
                        static_cast<uint32_t>(t->id));
            static_cast<CSceneNode *>(t)->SetActive(0);
        }
    }
    const auto zfar = BlockLines(*this, DK_ZFAR);
    // Only the first ZFAR line counts, and 0 or less leaves the cameras' own far distance. The
    // value is in hundredths and is widened by 1.7: 1000 gives 10 * 1.7 = 17.
    const int32_t farValue = zfar.empty() ? 0 : Arg(zfar.front(), 0);
    for (CNamedObject *c = cameras.GetHead(); c; c = c->next) {
        if (farValue > 0)
            static_cast<GCamera *>(c)->view.SetFar(static_cast<float>(farValue) * 0.01f * 1.7f);
        if (!c->flags)
            static_cast<CSceneNode *>(c)->SetActive(0);
    }
    RequireBlock();
    for (const auto &line : BlockLines(*this, DK_CAM)) {
        const int32_t number = Arg(line, 1);
        if (!cameras.FindById(number)) {
            ShowWarning("Module %s: cam\xE9ra d'action #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(number));
            continue;
        }
        if (!cameraTriggers.FindById(number)) {
            ShowWarning("Module %s: trigger cam\xE9ra d'action #%u inexistant...\n", GetName(),
                        static_cast<uint32_t>(number));
            continue;
        }
        // The record carries the script id as its id and the camera number as its key, so the
        // camera is reached through the key. It is made only when both the camera and its trigger
        // exist.
        auto *record = new CNamedObject("Camera Action", Arg(line, 0), number);
        record->flags = Arg(line, 2) != 0 ? 1 : 0;
        actionCameras.Insert(record);
    }
}

// Gives boxes their script ids: IN lines first, which move boxes to the entry list, then PBOX
// lines. A missing box is fatal here, unlike in the other steps, and so is a module without an IN
// line.
void CDecModule::LoadBoxes() {
    RequireBlock();
    const auto entries = BlockLines(*this, DK_IN);
    if (entries.empty())
        ThrowError("Module %s:\naucune boite d'entr\xE9"
                   "e d\xE9"
                   "finie dans le script...\n",
                   GetName());
    for (const auto &line : entries) {
        const int32_t number = Arg(line, 1);
        CNamedObject *box = positionBoxes.FindById(number);
        if (!box)
            ThrowError("Module %s: boite d'entr\xE9"
                       "e #%u:\npolytope P%03u inexistant...\n",
                       GetName(), static_cast<uint32_t>(Arg(line, 0)), static_cast<uint32_t>(number));
        // The box leaves the position boxes, so a second IN line with the same P number finds
        // nothing and raises the error, unless the model holds another box of that number.
        positionBoxes.Remove(box);
        box->id = Arg(line, 0);
        // The high half holds the line's third argument, which therefore decides the sort order;
        // the low half keeps the P number, which the id no longer holds, for FindByKeyLow16 below.
        // Argument 5 with P012 gives 5 * 65536 + 12 = 327692. The unsigned arithmetic avoids
        // signed overflow with large arguments.
        box->key = static_cast<int32_t>(static_cast<uint32_t>(Arg(line, 2)) * 65536u +
                                        static_cast<uint32_t>(number) % 65536u);
        entryBoxes.Insert(box);
    }
    const auto pboxes = BlockLines(*this, DK_PBOX);
    // Without PBOX lines the boxes that are left stay in the list with their P numbers as ids.
    if (pboxes.empty())
        return;
    // Renumbered boxes wait in a separate list so that new ids cannot be mistaken for P numbers.
    // If P012 becomes id 7 on one line, a later line asking for P007 must still find the model's
    // box 7.
    CObjList collected;
    for (const auto &line : pboxes) {
        const int32_t number = Arg(line, 1);
        CNamedObject *box = positionBoxes.FindById(number);
        if (box) {
            positionBoxes.Remove(box);
        } else if (CNamedObject *entry = entryBoxes.FindByKeyLow16(static_cast<uint32_t>(number))) {
            // The entry list keeps its own box, so a box that serves as both entry and position is
            // copied.
            box = static_cast<CPolytope *>(entry)->Clone();
        } else {
            ThrowError("Module %s: boite de position #%u:\npolytope P%03u inexistant...\n", GetName(),
                       static_cast<uint32_t>(Arg(line, 0)), static_cast<uint32_t>(number));
        }
        box->id = Arg(line, 0);
        box->key = Arg(line, 2);
        collected.Insert(box);
    }
    // Drops the boxes that no PBOX line named before the renumbered ones take their place.
    positionBoxes.Clear();
    positionBoxes.Splice(collected);
}

namespace {

// Takes the trigger volume numbered n out of the game triggers; null when absent.
CTriggerPolytope *TakeTrigger(CObjList &triggers, int32_t number) {
    // The volume is unlinked and passes to the caller, so one volume serves a single script line
    // unless the model repeats its number.
    CNamedObject *found = triggers.FindById(number);
    if (found)
        triggers.Remove(found);
    return static_cast<CTriggerPolytope *>(found);
}

} // namespace

// Turns game trigger volumes into exits, one keyword at a time. The order of the kinds decides who
// gets a volume named twice: a T number on both a TODEC and a TELEP line goes to the TODEC exit,
// and the TELEP line gets a warning. BACK lines are read in ZINTER sections only.
void CDecModule::LoadExits() {
    struct Kind {
        int32_t keyword;
        CObjList *list;
        const char *warning;
        bool withChain;
    };
    std::vector<Kind> kinds = {
        {DK_TODEC, &exitsToModule,
         "Module %s: trigger de sortie #%u (vers module):\n polytope T%03u inexistant...\n", false},
        {DK_TOZI, &exitsToArea,
         "Module %s: trigger de sortie #%u (vers ZI):\n polytope T%03u inexistant...\n", false},
    };
    if (sectionType == DECOR_SECTION_ZINTER)
        kinds.push_back(
            {DK_BACK, &backToLandscape,
             "Module %s: trigger de sortie #%u (retour landscape):\n polytope T%03u inexistant...\n", true});
    kinds.push_back({DK_TELEP, &teleports,
                     "Module %s: trigger de t\xE9l\xE9portation #%u:\npolytope T%03u inexistant...\n", true});
    for (const Kind &kind : kinds) {
        for (const auto &line : BlockLines(*this, kind.keyword)) {
            const int32_t number = Arg(line, 1);
            // The volume is only the source for the exit built from it and is freed at the end of
            // this pass, so it does not return to the game triggers.
            std::unique_ptr<CTriggerPolytope> volume(TakeTrigger(gameTriggers, number));
            if (!volume) {
                ShowWarning(kind.warning, GetName(), static_cast<uint32_t>(Arg(line, 0)),
                            static_cast<uint32_t>(number));
                continue;
            }
            auto *exit = new CExitTrigger(*volume, kind.withChain);
            exit->id = Arg(line, 0);
            int32_t activeValue = 0;
            switch (kind.keyword) {
            case DK_TODEC: // trigger, number, target box, link, active
                exit->targetBox = Arg(line, 2);
                exit->link = Arg(line, 3) != 0 ? 1 : 0;
                activeValue = Arg(line, 4);
                break;
            case DK_TOZI: // trigger, number, target area, target entry box, active
                exit->targetArea = Arg(line, 2);
                exit->targetBox = Arg(line, 3);
                activeValue = Arg(line, 4);
                break;
            default: // BACK and TELEP: trigger, number, target box, active
                exit->targetBox = Arg(line, 2);
                activeValue = Arg(line, 3);
                break;
            }
            // Any value but 0 activates an exit, whereas game triggers need exactly 1.
            exit->SetActive(activeValue != 0 ? 1 : 0);
            kind.list->Insert(exit);
        }
    }
}

void CDecModule::LoadGameTriggers() {
    CObjList scratch;
    // All remaining volumes move out first, so T numbers are looked up apart from the script ids
    // already assigned. Volumes that no TRIG line names go away with the scratch list, so without
    // TRIG lines the module has no game triggers.
    scratch.Splice(gameTriggers);
    for (const auto &line : BlockLines(*this, DK_TRIG)) {
        const int32_t number = Arg(line, 1);
        CTriggerPolytope *trigger = TakeTrigger(scratch, number);
        if (!trigger) {
            ShowWarning("Module %s: trigger de jeu #%u: polytope T%03u inexistant...\n", GetName(),
                        static_cast<uint32_t>(Arg(line, 0)), static_cast<uint32_t>(number));
            continue;
        }
        trigger->id = Arg(line, 0);
        trigger->SetActive(Arg(line, 2) == 1 ? 1 : 0);
        gameTriggers.Insert(trigger);
    }
}

void CDecModule::LoadCollisionObjects() {
    const auto lines = BlockLines(*this, DK_COLLI);
    if (lines.empty())
        return;
    if (!colGroup)
        ThrowError("Module %s: pas de mesh de collisions...\n", GetName());
    for (const auto &line : lines) {
        const uint32_t number = static_cast<uint32_t>(Arg(line, 1));
        if (!colGroup->HasCollisionObject(number)) {
            ShowWarning("Module %s: objet collision #%u inexistant...\n", GetName(), number);
            continue;
        }
        // The object receives a plain pointer to the module's collision group, which must
        // therefore not be replaced while these objects are in use. It starts active only when the
        // third argument is exactly 1.
        collisionObjects.Insert(
            new CColliObj(Arg(line, 0), number, colGroup.get(), id, Arg(line, 2) == 1 ? 1 : 0));
    }
}

// Records what stands in the module; nothing is placed here. Each record refers to a position box
// by its script id, so a box used only as an entry is not found, and a line without its box is
// skipped with a warning.
void CDecModule::LoadObjects() {
    // A text argument is a pointer stored in the argument value; a missing or null one reads as an
    // empty text.
    auto text = [](const std::vector<KeywordArg> &line, size_t index) {
        const KeywordArg value = index < line.size() ? line[index] : 0;
        return value ? reinterpret_cast<const char *>(value) : "";
    };
    struct Kind {
        int32_t keyword;
        CObjList *list;
        const char *warning;
    };
    const Kind kinds[] = {
        {DK_OBJF, &fixedObjects,
         "Module %s:\nboite pos #%u objet d\xE9"
         "cor fixe #%u inexistante...\n"},
        {DK_OBJ, &decorObjects,
         "Module %s:\nboite pos #%u objet d\xE9"
         "cor #%u inexistante...\n"},
    };
    for (const Kind &kind : kinds) {
        if (kind.keyword == DK_OBJ)
            RequireBlock();
        for (const auto &line : BlockLines(*this, kind.keyword)) {
            const int32_t box = Arg(line, 2);
            if (!positionBoxes.FindById(box)) {
                ShowWarning(kind.warning, GetName(), static_cast<uint32_t>(box),
                            static_cast<uint32_t>(Arg(line, 0)));
                continue;
            }
            // The name is the line's text, the id its number, and the key the id of the position
            // box.
            auto *record = new CNamedObject(text(line, 1), Arg(line, 0), box);
            record->flags = Arg(line, 3) == 1 ? 1 : 0;
            kind.list->Insert(record);
        }
    }

    RequireBlock();
    for (const auto &line : BlockLines(*this, DK_ACT)) {
        const int32_t box = Arg(line, 2);
        if (!positionBoxes.FindById(box)) {
            ShowWarning("Module %s:\nboite pos #%u objet couche active #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(box), static_cast<uint32_t>(Arg(line, 0)));
            continue;
        }
        // Drawn before the chance is looked at, so each ACT line with a valid box uses up one
        // random number, even at chance 100. Moving the draw would shift the random sequence for
        // later users.
        const int32_t r = EngineRand();
        const int32_t chance = Arg(line, 4);
        // The draw is scaled to a whole percentage and the object is kept when its chance is at
        // least that. A draw of 16384 gives 50, so chance 30 is left out and chance 50 kept.
        // Chance 0 still passes when the draw truncates to 0.
        if (chance < static_cast<int32_t>(static_cast<float>(r) / 32767.0f * 100.0f))
            continue;
        activeObjects.Insert(new CActiveObjectDef(text(line, 1), Arg(line, 0), box, chance, text(line, 3)));
    }

    RequireBlock();
    for (const auto &line : BlockLines(*this, DK_DOOR)) {
        const int32_t box = Arg(line, 2);
        if (!positionBoxes.FindById(box)) {
            ShowWarning("Module %s:\nboite pos #%u porte #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(box), static_cast<uint32_t>(Arg(line, 0)));
            continue;
        }
        auto *door = new CDoorDef(text(line, 1), Arg(line, 0), box);
        door->zoneId = Arg(line, 3);
        door->openAtStart = Arg(line, 4) == 1 ? 1 : 0;
        door->locked = Arg(line, 5) == 1 ? 1 : 0;
        door->flags = Arg(line, 6) == 1 ? 1 : 0;
        doorDefs.Insert(door);
    }
}

// Shares out the lamps in the order ambient, LIGHT, SLIGHT. Each taken lamp leaves the pool, so a
// number on both a LIGHT and an SLIGHT line goes to the ordinary lamps and the map line gets a
// warning.
void CDecModule::SetUpLamps() {
    RequireBlock();
    const auto ambient = BlockLines(*this, DK_ALIGHT);
    GLight *taken = nullptr;
    if (ambient.empty()) {
        // Without an ALIGHT line the light with id 8888 is taken if the list has one.
        taken = TakeLight(lamps, 8888);
    } else {
        const int32_t number = Arg(ambient.front(), 1);
        taken = TakeLight(lamps, number);
        if (!taken)
            ShowWarning("Module %s: lampe #%u (ambient) inexistante...\n", GetName(),
                        static_cast<uint32_t>(number));
    }
    // A lamp that was not found is replaced by a default light, so the ambient lamp is never null
    // after this step.
    ambientLamp.reset(taken ? taken : new GLight());

    CObjList scratch;
    scratch.Splice(lamps);
    for (const auto &line : BlockLines(*this, DK_LIGHT)) {
        if (GLight *light = TakeLight(scratch, Arg(line, 1))) {
            light->id = Arg(line, 0);
            // The id now holds the script number, so the key is the only place left that keeps the
            // model number.
            light->key = Arg(line, 1);
            lamps.Insert(light);
        } else {
            ShowWarning("Module %s: lampe #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(Arg(line, 1)));
        }
    }
    for (const auto &line : BlockLines(*this, DK_SLIGHT)) {
        if (GLight *light = TakeLight(scratch, Arg(line, 1))) {
            light->id = Arg(line, 0);
            light->key = Arg(line, 1);
            mapLamps.Insert(light);
        } else {
            ShowWarning("Module %s: lampe map #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(Arg(line, 1)));
        }
    }
    lampList = &lamps;
    mapLampList = &mapLamps;
    // Lights that no script line asked for are dropped here.
    scratch.Clear();
}

// The unpacked bitmap exists only while the module is active. Calling it with the current state
// does nothing, so the map is not unpacked twice.
void CDecModule::SetActive(bool activate) {
    if ((active != 0) == activate)
        return;
    if (!activate) {
        bitmap.reset();
        if (soundBank3D)
            soundBank3D->StopAllVoices();
        if (soundBank2D)
            soundBank2D->StopAllVoices();
    } else if (packedMap && packedMap->HasPayload()) {
        bitmap = packedMap->Unpack();
        if (colGroup) {
            const Vec3 &lo = colGroup->mainMinimum;
            const Vec3 &hi = colGroup->mainMaximum;
            // Map cells per unit of the collision mesh's extent: a map 256 wide over 64 units
            // gives 4. IsInShadow multiplies local positions by these factors, so they must be set
            // along with the bitmap.
            xScale = static_cast<float>(packedMap->width) / (hi.x - lo.x);
            yScale = static_cast<float>(packedMap->height) / (hi.y - lo.y);
        }
    }
    active = activate ? 1 : 0;
}

// Brings the position into the frame of the collision mesh and reads one bit of the map. Outside
// the map, without a map or while the module is inactive, the answer is false, meaning not in
// shadow.
bool CDecModule::IsInShadow(const Vec3 &position) {
    if (!HasShadowMap() || !colGroup)
        return false;
    CFrame3D &main = colGroup->mainFrame;
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 origin;
    Quaternion orientation;
    float scale = 1.0f;
    main.GetPosition(origin, world);
    main.GetOrientation(orientation, world);
    main.GetScale(scale, world);
    // Undoes position, then orientation, then scale, so the result is in the mesh's own units, as
    // the extents behind xScale and yScale are. A scale of 0 skips the division.
    Vec3 local = Quaternion::RotateInverse(orientation, position - origin);
    if (scale != 0.0f)
        local = local / scale;
    const uint32_t width = packedMap->width;
    const uint32_t height = packedMap->height;
    // The frame's origin lies at the map's centre. With width 256 and 4 cells per unit, local x
    // -10 gives -40 + 128 = 88.
    const float x = local.x * xScale + static_cast<float>(width / 2);
    // Rows run against local y, hence the subtraction from the height: with height 256 and 4 cells
    // per unit, local y 10 gives 256 - (40 + 128) = 88.
    const float y = static_cast<float>(height) - (local.y * yScale + static_cast<float>(height / 2));
    // Written as negations so that a NaN is outside too.
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x < static_cast<float>(width)) || !(y < static_cast<float>(height)))
        return false;
    // Cells are stored row by row, one bit each, lowest bit first. In a map 256 wide, x 10.7 and y
    // 3.2 give cell 3 * 256 + 10 = 778, which is bit 2 of byte 97.
    const uint64_t cell = static_cast<uint64_t>(width) * static_cast<uint64_t>(y) + static_cast<uint64_t>(x);
    // Protects the read when the unpacked data is shorter than width and height promise.
    if (cell / 8 >= packedMap->UnpackedSize())
        return false;
    // A clear bit means shadow, a set bit means light.
    return (bitmap[cell / 8] & (1u << (cell % 8))) == 0;
}

// Also false for an inactive module, because SetActive frees the bitmap when it switches the
// module off.
bool CDecModule::HasShadowMap() const {
    return packedMap && packedMap->HasPayload() && bitmap != nullptr;
}

// Builds the shadow view frame from the light's z axis in world space. Only the orientation comes
// from the light; the position stays that of the world frame.
void CDecModule::SetupShadowLight(CFrame3D &light) {
    CFrame3D *world = CFrame3D::WorldFrame();
    shadowViewFrame.CopyPlacement(*world);
    shadowViewFrame.SetParent(world, 0);

    Quaternion lightOrientation;
    light.GetOrientation(lightOrientation, world);
    const Vec3 direction = Quaternion::Rotate(lightOrientation, Vec3(0.0f, 0.0f, 1.0f));

    Matrix3 basis;
    BuildBasisFromDirection(basis, direction, Vec3(0.0f, -1.0f, 0.0f));
    // The basis's columns (side, up, heading) are left-handed, and a quaternion cannot hold a
    // mirror: turning the side axis round makes it the rotation with the same up and heading.
    basis.m00 = -basis.m00;
    basis.m10 = -basis.m10;
    basis.m20 = -basis.m20;
    shadowViewFrame.SetOrientation(world, Quaternion::FromMatrix(basis));

    Quaternion viewOrientation;
    shadowViewFrame.GetOrientation(viewOrientation, world);
    const float z = Quaternion::RotateInverse(viewOrientation, direction).z;
    // Full strength from 0.5 up and a straight ramp below it, so 0.25 gives 0.5 and both branches
    // meet at 1.
    shadowStrength = z >= 0.5f ? 1.0f : 2.0f * z;
    hasShadowLight = 1;
}

// Clearing the cursor makes the search start at the head of the list.
CNamedObject *CDecModule::FirstActive(CNamedObject *&cursor, const CObjList &list) const {
    cursor = nullptr;
    return NextActive(cursor, list);
}

// Continues after the cursor, or from the head when it is null. At the end the cursor stays on the
// last object found, so asking again does not start over. The object under the cursor must still
// be in the list, and the list may hold only scene nodes, because the cast is unchecked.
CNamedObject *CDecModule::NextActive(CNamedObject *&cursor, const CObjList &list) const {
    for (CNamedObject *n = cursor ? cursor->next : list.GetHead(); n; n = n->next) {
        if (static_cast<CSceneNode *>(n)->IsActive()) {
            cursor = n;
            return n;
        }
    }
    return nullptr;
}

// Script values are in hundredths: 250 becomes 2.5. On failure both outputs are left untouched.
bool CDecModule::GetSoundDistances(float &minimum, float &maximum) const {
    uint32_t lo = 0, hi = 0;
    if (!script || !script->GetSoundDistances(sectionType, areaId, id, lo, hi))
        return false;
    minimum = static_cast<float>(lo) * 0.01f;
    maximum = static_cast<float>(hi) * 0.01f;
    return true;
}

// Rolloff, distances and volume scales are read even when sound is not open; only the banks and
// voices are left out then. The scales and default distances must be set before the voices, which
// take them in when they are created.
bool CDecModule::LoadSounds() {
    uint32_t tenths = 0;
    // The script holds tenths: 15 gives 1.5.
    if (script && script->GetRolloff(sectionType, areaId, id, tenths))
        rolloff = static_cast<float>(tenths) * 0.1f;
    if (!GetSoundDistances(defaultMinDistance, defaultMaxDistance)) {
        defaultMinDistance = SoundDefaultMinDistance;
        defaultMaxDistance = SoundDefaultMaxDistance;
    }
    const auto master = BlockLines(*this, DK_MASTERVOL);
    if (!master.empty()) {
        volumeScale2D = Arg(master.front(), 0);
        volumeScale3D = Arg(master.front(), 1);
    }
    if (!SoundIsOpen)
        return true;
    LoadBoxSounds(false);
    LoadBoxSounds(true);
    LoadAmbientSounds();
    return true;
}

std::unique_ptr<CSndBank> CDecModule::NewBank() const {
    return std::make_unique<CSndBank>((folder + "Sound\\").c_str(), "");
}

// Runs once for each of the two box sound keywords, both filling the same 3D bank. The voice is
// placed at its position box once, here.
void CDecModule::LoadBoxSounds(bool withDistances) {
    int32_t count = 0, argCount = 0;
    const bool found = withDistances ? script->CountDistBoxSounds(sectionType, areaId, id, count, argCount)
                                     : script->CountBoxSounds(sectionType, areaId, id, count, argCount);
    // A failed count is an error only if the block is missing; otherwise the count of 0 ends the
    // step.
    if (!found)
        RequireBlock();
    if (count <= 0)
        return;
    if (!soundBank3D)
        soundBank3D = NewBank();
    for (int32_t i = 0; i < count; ++i) {
        // At least nine zeroed values, because the name is read at index 6 without a length check
        // and the distances at 7 and 8.
        std::vector<KeywordArg> line(argCount > 9 ? argCount : 9, 0);
        const bool read = withDistances ? script->GetDistBoxSound(sectionType, areaId, id, i, line.data())
                                        : script->GetBoxSound(sectionType, areaId, id, i, line.data());
        if (!read)
            continue;
        const int32_t soundId = Arg(line, 0);
        const int32_t boxId = Arg(line, 1);
        auto *box = static_cast<CPolytope *>(positionBoxes.FindById(boxId));
        if (!box) {
            ShowWarning("Module %s:\nboite pos #%u son #%u inexistante...\n", GetName(),
                        static_cast<uint32_t>(boxId), static_cast<uint32_t>(soundId));
            continue;
        }
        const char *soundName = line[6] ? reinterpret_cast<const char *>(line[6]) : "";
        CSndVoice3D *voice = soundBank3D->CreateVoice3D(soundName, soundId, true);
        if (!voice)
            continue;
        // Volumes are percentages scaled by the module's master volume: 80 with a scale of 50
        // gives 40, rounded down.
        const uint32_t volume =
            static_cast<uint32_t>(Arg(line, 2)) * static_cast<uint32_t>(volumeScale3D) / 100u;
        voice->cue = std::make_unique<CDecorSoundCue>(Arg(line, 3), Arg(line, 4),
                                                      static_cast<int32_t>(volume), Arg(line, 5) == 1);
        Vec3 position;
        box->GetFrame()->GetPosition(position, CFrame3D::WorldFrame());
        voice->SetPosition(position, false);
        // Lines with distances bring their own in hundredths, so 500 means 5; the others use the
        // module's defaults.
        if (withDistances)
            voice->SetDistances(static_cast<float>(Arg(line, 7)) * 0.01f,
                                static_cast<float>(Arg(line, 8)) * 0.01f, false);
        else
            voice->SetDistances(defaultMinDistance, defaultMaxDistance, false);
    }
}

// The voices of this bank have no position. The line layout differs from that of box sounds: the
// volume follows the id directly and the name is at index 5.
void CDecModule::LoadAmbientSounds() {
    RequireBlock();
    const auto lines = BlockLines(*this, DK_ASND);
    if (lines.empty())
        return;
    if (!soundBank2D)
        soundBank2D = NewBank();
    for (const auto &line : lines) {
        const KeywordArg nameArg = line.size() > 5 ? line[5] : 0;
        const char *soundName = nameArg ? reinterpret_cast<const char *>(nameArg) : "";
        CSndVoice *voice = soundBank2D->CreateVoice(soundName, Arg(line, 0), true);
        if (!voice)
            continue;
        const uint32_t volume =
            static_cast<uint32_t>(Arg(line, 1)) * static_cast<uint32_t>(volumeScale2D) / 100u;
        voice->cue = std::make_unique<CDecorSoundCue>(Arg(line, 2), Arg(line, 3),
                                                      static_cast<int32_t>(volume), Arg(line, 4) == 1);
    }
}

// Starts voices that are enabled and silent. Permanent ones start at once, which also brings them
// back after SetActive has stopped them. The others wait out their interval and then pass a random
// draw.
bool CDecModule::UpdateSounds(double time) {
    const double dt = time - lastSoundTime;
    lastSoundTime = time;
    for (CSndBank *bank : {soundBank3D.get(), soundBank2D.get()}) {
        if (!bank)
            continue;
        for (CNamedObject *n = bank->voices.GetHead(); n; n = n->next) {
            auto *voice = static_cast<CSndVoice *>(n);
            auto *cue = static_cast<CDecorSoundCue *>(voice->cue.get());
            // A voice that is disabled or still playing does not add to its elapsed time, so the
            // interval runs from the end of one playing to the next attempt.
            if (!cue || !cue->enabled || voice->IsPlaying())
                continue;
            if (cue->IsPermanent()) {
                voice->Play(1);
                voice->Apply3D();
                voice->SetVolume(cue->volume);
                cue->playing = 1;
                continue;
            }
            cue->playing = 0;
            cue->elapsed += dt;
            // Whole units of time are compared: with interval 10, an elapsed 9.9 counts as 9 and
            // waits, while 10.0 goes on.
            if (static_cast<int64_t>(cue->elapsed) < cue->interval)
                continue;
            // Reset before the draw, so a failed draw waits a full interval again instead of
            // trying on the next call.
            cue->elapsed = 0.0;
            const int32_t r = EngineRand();
            const int32_t p = static_cast<int32_t>(static_cast<float>(r) * (1.0f / 32767.0f) * 100.0f);
            // The draw is a whole percentage: 16384 gives 50, which keeps a sound with chance 30
            // silent and lets one with chance 50 play.
            if (p > cue->chance)
                continue;
            cue->playing = 1;
            voice->Play(0);
            voice->SetVolume(cue->volume);
            voice->Apply3D();
        }
    }
    return true;
}

// The 3D bank is searched first, so an id present in both banks means the 3D voice.
CSndVoice *CDecModule::FindVoice(int32_t soundId) const {
    for (CSndBank *bank : {soundBank3D.get(), soundBank2D.get()})
        if (bank)
            if (CNamedObject *n = bank->voices.FindById(soundId))
                return static_cast<CSndVoice *>(n);
    return nullptr;
}

// False only when no voice has the id; a voice without a cue gives true and is left as it is.
// Enabling starts a permanent sound right away, while another only becomes eligible and is started
// by UpdateSounds. Disabling stops the voice at once.
bool CDecModule::SetSoundEnabled(int32_t soundId, bool enabled) {
    CSndVoice *voice = FindVoice(soundId);
    if (!voice)
        return false;
    auto *cue = static_cast<CDecorSoundCue *>(voice->cue.get());
    if (!cue)
        return true;
    cue->enabled = enabled ? 1 : 0;
    if (enabled && cue->IsPermanent()) {
        voice->Play(1);
        voice->SetVolume(cue->volume);
        cue->playing = 1;
    } else if (!enabled) {
        if (voice->IsPlaying())
            voice->Stop();
        cue->playing = 0;
    }
    return true;
}

// The caller names the module its frame is in, and a frame of another module never matches, even
// if it lies inside a volume. Where volumes overlap, the list order decides.
CNamedObject *CDecModule::FindTriggerAt(CFrame3D *frame, int32_t frameModule, CObjList &triggers) const {
    if (!frame || frameModule != id)
        return nullptr;
    for (CNamedObject *n = triggers.GetHead(); n; n = n->next)
        if (static_cast<CTriggerPolytope *>(n)->Contains(frame))
            return n;
    return nullptr;
}

// Reaches only the objects named by COLLI lines. They stay in the list, so each can be activated
// again.
void CDecModule::DeactivateCollisionObjects() {
    for (CNamedObject *n = collisionObjects.GetHead(); n; n = n->next)
        static_cast<CColliObj *>(n)->SetActive(0);
}

// Empties the contacts and the sphere and box colliders; the collision mesh and the group itself
// stay.
void CDecModule::ClearColGroup() {
    if (!colGroup)
        return;
    colGroup->contacts.Clear();
    colGroup->sphereColliders.Clear();
    colGroup->boxColliders.Clear();
}
