#include "tools/demo_prologue.h"

#include "framework/ini_file.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"
#include "tools/demo_models.h"
#include "tools/demo_warps.h"
#include "tools/file_out.h"
#include "tools/smc_writer.h"
#include "tools/warp_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <tuple>

namespace tools {

namespace {

namespace fs = std::filesystem;

constexpr float kQuarterTurn = 1.57079632679f;

// The plain is laid out in centimetres and written in metres, the world unit the engine's own
// distances are made for: a conversation opens within 2 units of the guide, a pick within 1.3 of
// the character who holds the object, and the cast stands some 1.4 units tall.
constexpr float kCm = 0.01f;

Vec3 Cm(float x, float y, float z) {
    return Vec3(x * kCm, y * kCm, z * kCm);
}

} // namespace

DbFile InMetres(DbFile file) {
    for (DbMeshEntry &entry : file.meshes) {
        DbMeshNode &mesh = entry.record;
        for (Vec3 &v : mesh.vertices)
            v = v * kCm;
        mesh.transform.centre = mesh.transform.centre * kCm;
        mesh.transform.radius *= kCm;
        for (float &extent : mesh.transform.extents)
            extent *= kCm;
        for (DbPlane &plane : mesh.facePlanes)
            plane.distance *= kCm;
        for (DbPlane &plane : mesh.edgePlanes)
            plane.distance *= kCm;
    }
    for (auto &node : file.nodes)
        node.record.position = node.record.position * kCm;
    for (auto &track : file.animTracks) {
        for (DbPosKey &key : track.record.posKeys) {
            key.value = key.value * kCm;
            key.inTangent = key.inTangent * kCm;
            key.outTangent = key.outTangent * kCm;
        }
        for (DbLinearKey &key : track.record.linearPosKeys)
            key.value = key.value * kCm;
    }
    return file;
}

namespace {

// The animations of the cast in metres, beside the demo's own: "pause" is played from "m_pause".
const char *const kCastAnimations[] = {"pause", "walk", "bend", "gesture", "fight"};
constexpr const char *kCastAnimationPrefix = "m_";

// An automaton whose states play the cast's animations: the second word of each state's line
// (outside the braces of its moves) names the animation file.
std::string WithCastAnimations(const std::string &automaton) {
    std::string out;
    size_t at = 0;
    bool inMoves = false;
    while (at < automaton.size()) {
        size_t end = automaton.find('\n', at);
        if (end == std::string::npos)
            end = automaton.size();
        std::string line = automaton.substr(at, end - at);
        at = end + 1;
        if (line == "{")
            inMoves = true;
        else if (line == "}")
            inMoves = false;
        else if (!inMoves && !line.empty() && line != "perso" && line != "end") {
            // A quoted state name may hold blanks.
            const size_t nameEnd = line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ');
            if (nameEnd != std::string::npos && nameEnd > 0 && nameEnd < line.size())
                line.insert(nameEnd + 1, kCastAnimationPrefix);
        }
        out += line + "\n";
    }
    return out;
}

using decor::Cloud;
using decor::Node;
using decor::Quad;

struct Place {
    int32_t box;
    float x;
    float z;
};

// Every position box of the area (the entry box's P001 among them). The door stands on box 20,
// beside the opening walk and out of the way of every look at the cast from cameras 4 and 5. The
// opening walk (boxes 11, 13, 15) runs off the line from camera 4 to the guide's box 16: on that
// line the hero would hide the guide but for his hat.
constexpr Place kBoxes[] = {
    {1, 0, 520},    {3, 300, -200},  {4, -300, -200}, {5, -350, 250}, {6, 0, -560},
    {7, -200, 250}, {9, -500, -500}, {10, 500, -500}, {11, -70, 450}, {13, -70, 310},
    {15, -70, 210}, {16, 0, -300},   {17, 80, 100},   {19, 0, -150},  {20, 120, 30},
};

// The game triggers: the two clue zones and the door's approach zone.
constexpr Place kTriggers[] = {{1, -500, -500}, {2, 500, -500}, {3, 0, 210}};

std::string PathSetting(const std::string &iniFile, const char *key) {
    char buffer[512];
    ReadIniString(iniFile.c_str(), "Paths", key, buffer, sizeof buffer, "");
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::string Quoted(const std::string &text) {
    return "\"" + text + "\"";
}

std::string Chain(const std::string &state, const char *animation, const std::string &next) {
    return Quoted(state) + " " + animation + "\n{\ndefault " + Quoted(next) + "\n}\n";
}

// The states the prologue and the horse rides name, added to an automaton before its "end" line:
// a mount that plays through to "pause", a holder of the horse that lets go on "dialogue", and
// the fight state of the prologue's combat.
std::string WithPrologueStates(std::string automaton) {
    const std::string extra = Chain("pause - monter", "gesture", "pause") +
                              "\"tenir cheval\" pause break standby\n{\ndialogue \"tenir cheval - pause\"\n"
                              "default \"tenir cheval\"\n}\n" +
                              Chain("tenir cheval - pause", "gesture", "pause") +
                              Chain("combat 29", "fight", "pause");
    const std::string end = "end\n";
    const size_t at = automaton.rfind(end);
    if (at == std::string::npos)
        return automaton + extra + end;
    automaton.insert(at, extra);
    return automaton;
}

EntityCfgDefinition Definition(const char *name, int32_t id, const char *type, int32_t radius,
                               const char *automaton) {
    EntityCfgDefinition d;
    d.name = name;
    d.id = id;
    d.type = type;
    d.radius = radius;
    d.automaton = automaton;
    return d;
}

// The subtitles of chapter 1: the guide's conversation (1-21), the voice-over of the opening
// walk (22-27), the guide's greeting (28), the two sides' choice (29, 30), the events' comments
// (31-39) and the end of the fight (40).
const char *const kPrologueTexts[] = {
    "Who taught you to walk so loudly?",
    "Nobody. I taught myself.",
    "Then learn to listen first.",
    "I am listening.",
    "Good. Look around you before you speak.",
    "I see two watchers and a wrestler.",
    "Each of them holds something for you.",
    "Why would they give it to me?",
    "Ask them properly and they will.",
    "And then?",
    "Then you bring it to me.",
    "I will.",
    "That is enough talk for now.",
    "Until later, then.",
    "You are back. Is there more?",
    "Not yet.",
    "Here is what I found.",
    "Then your choice is made.",
    "What do you make of this?",
    "A token of the old forest.",
    "A seal of the order.",
    "The morning is cold on the plain.",
    "A path, a door, and somebody waiting.",
    "Every journey begins with a few steps.",
    "Walk on, the guide does not wait forever.",
    "The door stands at the end of the track.",
    "Beyond it, the guide.",
    "There you are at last.",
    "The forest will have me.",
    "The order will have me.",
    "The watcher keeps something hidden.",
    "The watcher's hands are full.",
    "Something glints in the grass.",
    "Footprints, fresh ones.",
    "A seal is pressed into the mud.",
    "Green threads caught on a branch.",
    "Nothing more to find here.",
    "Nothing more to find there.",
    "The wrestler is waiting for a challenger.",
    "A fair fight. Well done.",
};

// The warps of cameras 4, 5 and 8, rendered from the module with its true depths: characters on
// the plain stand before the ground behind them, and hide the ground before them.
bool WritePlainWarps(const std::string &warpsFolder, const std::string &modelPath, std::string &error) {
    CModelDbContent model;
    if (!ReadModelFile(modelPath, model, error))
        return false;
    WarpFaceOptions faces;
    for (int &bits : faces.bits)
        bits = 16;
    for (const char *camera : {"C04", "C05", "C08"}) {
        Vec3 centre;
        if (!FindModelCamera(model, camera, centre)) {
            error = std::string("the prologue's module lacks its camera ") + camera;
            return false;
        }
        const std::string name = std::string("plaine0") + camera[2];
        if (!WriteWarpFaces(warpsFolder, name,
                            CachedModelWarp(modelPath, model, centre, kDemoWarpSize, 64 * kCm), faces, error))
            return false;
    }
    return true;
}

// The plain's own floor is the square of 6 m about the middle; the land runs on around it.
constexpr float kPlainHalf = 6.0f;

// The plain's floor colour (the warp renderer's colour of "Col_flor"), for the land to start from.
constexpr uint32_t kPlainFloor = 0xAADBC5;

using decor::GroundHeight;
using decor::Mix;
using decor::PaintedMesh;

// A boulder: a seven-sided cone cut short, lying on the land with its base a little sunk.
void AddRock(PaintedMesh &rocks, const Vec3 &at, float radius, float height, uint32_t colour) {
    constexpr int kSides = 7;
    Vec3 base[kSides], top[kSides];
    for (int k = 0; k < kSides; ++k) {
        const float angle = 6.2831853f * static_cast<float>(k) / kSides + at.x;
        const float wobble = 0.8f + 0.2f * std::sin(static_cast<float>(k) * 2.7f + at.z);
        base[k] = at + Vec3(std::cos(angle) * radius * wobble, 0.2f * height, std::sin(angle) * radius * wobble);
        top[k] = at + Vec3(std::cos(angle) * radius * wobble * 0.55f, -height,
                           std::sin(angle) * radius * wobble * 0.55f);
    }
    const Vec3 peak = at + Vec3(0.1f * radius, -height * 1.1f, 0);
    for (int k = 0; k < kSides; ++k) {
        const int n = (k + 1) % kSides;
        rocks.Face(base[k], top[k], top[n], colour);
        rocks.Face(base[k], top[n], base[n], colour);
        rocks.Face(top[k], peak, top[n], Mix(colour, 0xFFFFFF, 0.1f));
    }
}

DbMeshNode RockMesh() {
    PaintedMesh rocks;
    // Outside the plain, where nobody walks: before the opening camera, to the sides, beyond.
    const struct {
        float x, z, radius, height;
    } kRocks[] = {{-8.5f, 7.5f, 0.9f, 0.7f}, {9.0f, 4.0f, 1.4f, 1.1f},  {-11.0f, -6.0f, 1.8f, 1.4f},
                  {7.5f, -9.5f, 1.1f, 0.8f}, {2.0f, -16.0f, 2.4f, 1.6f}, {-4.0f, -13.0f, 0.8f, 0.5f},
                  {15.0f, -3.0f, 2.0f, 1.5f}, {-16.0f, 2.0f, 1.6f, 1.0f}, {6.5f, 11.0f, 0.7f, 0.5f}};
    for (const auto &r : kRocks)
        AddRock(rocks, Vec3(r.x, GroundHeight(r.x, r.z, kPlainHalf), r.z), r.radius, r.height, 0x8C8478);
    return rocks.Finish("rocks");
}

} // namespace

std::string DemoPrologueDecorScript() {
    std::string script = "SCRIPT_DECOR\n"
                         "// The demo's prologue: one interior area, one module.\n"
                         "SECTION IN\n"
                         "[def, 0]\n"
                         "ID 0\n"
                         "[def, 1]\n"
                         "AREA 0 0\n"
                         "SECTION END\n"
                         "\n"
                         "SECTION ZINTER\n"
                         "[def, 0]\n"
                         "ID 0\n"
                         "[def, 1]\n"
                         "NAME \"Plaine\"\n"
                         "[mod, 0]\n"
                         "FILE \"plaine\"\n"
                         "IN 1 1 0\n";
    for (const Place &box : kBoxes)
        script += "PBOX " + std::to_string(box.box) + " " + std::to_string(box.box) + " 0\n";
    script += "LIGHT 1 1 0\n"
              "TRIG 1 1 1\n"
              "TRIG 2 2 1\n"
              "TRIG 3 3 1\n"
              "DOOR 1 \"porte\" 20 3 0 0 0\n"
              "ZFAR 100000\n"
              "// The characters' and the door's sounds at their full level within 10 units (a 32nd of\n"
              "// the maximum), about as far as the cameras stand from what they show: at the default 3\n"
              "// the door's creak, heard from the opening camera, was lost under the voice-over.\n"
              "SNDDIST 1000 32000\n"
              "SNDDIST_E 1000 32000\n"
              "// The wind over the plain, heard from the first frame.\n"
              "ASND 1 70 100 0 1 \"wind\"\n"
              "SECTION END\n";
    return script;
}

DbFile DemoPrologueModel() {
    DbFile file;
    auto mesh = [&](const DbMeshNode &m) { file.meshes.push_back({m.name, 11, m, {}}); };
    auto node = [&](const DbNode &n) { file.nodes.push_back({n.name, 11, n}); };
    mesh(Quad("Col_flor", Cm(-600, -600, 0), Cm(600, -600, 0), Cm(600, 600, 0), Cm(-600, 600, 0)));
    mesh(Cloud("box", Cm(50, 50, 50)));
    mesh(Cloud("trigger", Cm(100, 150, 100)));
    mesh(Cloud("spot", Cm(30, 30, 30)));
    mesh(decor::Ground(kPlainHalf, 1.0f, kPlainFloor));
    mesh(RockMesh());
    node(Node("ground", "ground", Vec3()));
    node(Node("rocks", "rocks", Vec3()));
    DbNode floor = Node("Col_flor", "Col_flor", Vec3());
    floor.orientation = Quaternion::FromAxisAngle(Vec3(1, 0, 0), kQuarterTurn);
    node(floor);
    // Loading turns a box's frame by -90 degrees about its X axis; the node turns it back.
    for (const Place &place : kBoxes) {
        char name[8];
        std::snprintf(name, sizeof name, "P%03d", place.box);
        DbNode box = Node(name, "box", Cm(place.x, 0, place.z));
        box.orientation = Quaternion::FromAxisAngle(Vec3(1, 0, 0), kQuarterTurn);
        node(box);
    }
    for (const Place &place : kTriggers) {
        char name[8];
        std::snprintf(name, sizeof name, "T%02d", place.box);
        node(Node(name, "trigger", Cm(place.x, -100, place.z)));
    }
    // Camera 5 stands near the guide's place and shows the conversation; camera 4 sees the rest
    // of the plain. Its zone is four volumes round the conversation's (Z04 and its chain Z04_1..3).
    mesh(Cloud("talk", Cm(150, 250, 160)));
    mesh(Cloud("side", Cm(225, 250, 600)));
    mesh(Cloud("front", Cm(150, 250, 340)));
    mesh(Cloud("back", Cm(150, 250, 120)));
    node(Node("Z05", "talk", Cm(0, -150, -240)));
    node(Node("Z04", "side", Cm(-375, -150, 0)));
    node(Node("Z04_1", "side", Cm(375, -150, 0)));
    node(Node("Z04_2", "front", Cm(0, -150, 260)));
    node(Node("Z04_3", "back", Cm(0, -150, -520)));
    // Far enough back over the land that, looking at the hero on his first box, it shows the door
    // and the whole cast behind him, the far ones' heads below the picture's top.
    DbCamera overview;
    overview.name = "C04";
    overview.position = Cm(0, -300, 950);
    overview.orientation = Quaternion(0, 1, 0, 0); // half a turn about y: looking along -z
    file.cameras.push_back({overview.name, 11, overview});
    DbCamera talk;
    talk.name = "C05";
    talk.position = Cm(320, -170, -110);
    file.cameras.push_back({talk.name, 11, talk});
    DbCamera fight;
    fight.name = "C08";
    fight.position = Cm(-450, -250, 450);
    fight.orientation = Quaternion(0, 1, 0, 0);
    file.cameras.push_back({fight.name, 11, fight});
    DbLight lamp;
    lamp.name = "L01";
    lamp.position = Cm(0, -280, 0);
    lamp.colour1 = 0xFFFFF0D0;
    lamp.colour2 = 0xFFFFFFFF;
    lamp.colour2Scale = 1.0f;
    lamp.flags = 2;
    file.lights.push_back({lamp.name, 11, lamp});
    // The shadow light, leaning as the hall's does: the characters cast their shadows here from
    // a new game's first frame.
    DbLight shadow;
    shadow.name = "ombre";
    shadow.position = Cm(0, -1000, 0);
    shadow.orientation = Quaternion::FromAxisAngle(Vec3(1, 0, 0), -std::acos(0.25f));
    file.lights.push_back({shadow.name, 11, shadow});
    return file;
}

namespace {

// The extras' looks, each with its entity type (ids after the demo's own types).
struct CastLook {
    int32_t id;
    PersonLook look;
    int32_t typeId;
};
constexpr CastLook kCastLooks[] = {{427, PersonLook::Watcher, 11}, {428, PersonLook::Keeper, 12},
                                   {429, PersonLook::Wrestler, 13}, {572, PersonLook::Shade, 14},
                                   {573, PersonLook::Glow, 15},     {574, PersonLook::Arbiter, 16},
                                   {599, PersonLook::Marker, 17}};

std::string CastLookType(PersonLook look) {
    return "Hero\\" + PersonLookName(look);
}

} // namespace

std::vector<std::string> DemoCastLookTypes() {
    std::vector<std::string> types;
    for (const CastLook &cast : kCastLooks)
        types.push_back(CastLookType(cast.look));
    return types;
}

void AddDemoPrologueCast(EntityCfg &cfg) {
    // The extras' types are the cast's, with bodies of their own.
    for (const EntityCfgType &type : std::vector<EntityCfgType>(cfg.types))
        if (type.name == kDemoCastType)
            for (const CastLook &cast : kCastLooks) {
                EntityCfgType own = type;
                own.name = CastLookType(cast.look);
                own.id = cast.typeId;
                cfg.types.push_back(own);
            }
    const auto typeOf = [](int32_t id) -> std::string {
        for (const CastLook &cast : kCastLooks)
            if (cast.id == id)
                return CastLookType(cast.look);
        return id == 424 ? kDemoGuideType : kDemoCastType;
    };
    for (const auto &[name, id, automaton] :
         {std::tuple<const char *, int32_t, const char *>{"Apprenti", 425, "prologue"},
          {"Guide", 424, "guide"},
          {"Veilleur", 427, "prologue"},
          {"Veilleuse", 428, "prologue"},
          {"Lutteur", 429, "prologue"},
          {"Ombre", 572, "prologue"},
          {"Lueur", 573, "prologue"},
          {"Arbitre", 574, "prologue"},
          {"Repere", 599, "prologue"}})
        cfg.definitions.push_back(Definition(name, id, typeOf(id).c_str(), 25, automaton));
    for (const auto &[name, id] : {std::pair<const char *, int32_t>{"Sceau", 87},
                                   {"Ruban", 88},
                                   {"Gage", 144},
                                   {"Talisman", 145}})
        cfg.definitions.push_back(Definition(name, id, kDemoCastObjectType, 20, "objet"));
    cfg.definitions.push_back(Definition("Baton", 1194, kDemoCastStaffType, 20, "objet"));
    cfg.definitions.push_back(Definition("porte", kDemoPrologueDoorId, kDemoCastDoorType, 20, "portail"));
}

std::string DemoPrologueAutomaton() {
    return WithCastAnimations(WithPrologueStates(DemoWalkerAutomaton()));
}

std::string DemoGuideAutomaton() {
    return WithCastAnimations(WithPrologueStates(DemoCompanionAutomaton()));
}

std::string DemoCastFamilyAutomaton() {
    return WithCastAnimations(DemoHeroAutomaton());
}

DbFile DemoCastHeroModel() {
    return InMetres(DemoHeroModel());
}

DbFile DemoCastCrateModel() {
    return InMetres(DemoCrateModel());
}

DbFile DemoCastStaffModel() {
    return InMetres(DemoStaffModel());
}

DbFile DemoCastAnimation(const std::string &name) {
    return InMetres(DemoHeroAnimation(name));
}

PrologueSpeaker DemoPrologueSpeaker(int32_t line) {
    // The conversation's pairs are (player, guide): the player says the odd lines.
    if (line <= 21)
        return line % 2 == 1 ? PrologueSpeaker::Hero : PrologueSpeaker::Guide;
    if (line <= 27)
        return PrologueSpeaker::Narrator;
    if (line == 28 || line == 40)
        return PrologueSpeaker::Guide;
    return PrologueSpeaker::Hero;
}

std::string DemoPrologueVoice(int32_t line) {
    char name[16];
    std::snprintf(name, sizeof name, "Q20C01_%02d", static_cast<int>(line));
    return name;
}

std::vector<DinEntry> DemoPrologueDialogTable() {
    std::vector<DinEntry> table;
    table.push_back({0, 0, "", 0, "// the prologue: the guide's conversation, the walk, the choice"});
    for (int32_t line = 1; line <= static_cast<int32_t>(std::size(kPrologueTexts)); ++line) {
        if (line == 31)
            table.push_back({0, 0, "", 0, "// the comments of the prologue's events"});
        // The guide's lines are flagged: the listener of a line is animated by its flag.
        table.push_back(
            {line, DemoPrologueSpeaker(line) == PrologueSpeaker::Guide && line <= 21 ? 1 : 0, DemoPrologueVoice(line), 0, ""});
    }
    return table;
}

std::vector<CatalogText> DemoPrologueSubtitles() {
    std::vector<CatalogText> texts;
    for (int32_t line = 1; line <= static_cast<int32_t>(std::size(kPrologueTexts)); ++line)
        texts.push_back({line, kPrologueTexts[line - 1]});
    return texts;
}

bool WriteDemoPrologue(const std::string &dataRoot, const std::string &iniFile,
                       const std::string &catalogsFolder, std::string &error) {
    const fs::path root = dataRoot;
    const fs::path scripts = root / PathSetting(iniFile, "Script Decor");
    const fs::path modules = root / PathSetting(iniFile, "Modules Decor");
    const fs::path objects = root / PathSetting(iniFile, "Objets");
    const fs::path scenario = root / PathSetting(iniFile, "Scenario");
    const fs::path warps = root / PathSetting(iniFile, "Warps");
    std::error_code ec;
    for (const fs::path &folder :
         {scripts, modules, objects / "Hero", objects / "Crate", scenario, fs::path(catalogsFolder)}) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    const std::string script = DemoPrologueDecorScript();
    if (!WriteFileBytes((scripts / "Q020.sdc").string(), script, error) ||
        !WriteFileBytes((scripts / "Q010.sdc").string(), script, error) ||
        !WriteDbFile((modules / "plaine.db").string(), DemoPrologueModel(), error) ||
        !WriteSmcFile((modules / "plaine.smc").string(), kDemoShadowWidth, kDemoShadowHeight,
                      DemoShadowBitmap(DemoPrologueModel()), error) ||
        !WritePlainWarps(warps.string(), (modules / "plaine.db").string(), error) ||
        !WriteDbFile((objects / "Hero" / "apprenti.db").string(), DemoCastHeroModel(), error) ||
        !WriteDbFile((objects / "Hero" / "guide.db").string(), InMetres(DemoPersonModel(PersonLook::Guide)), error) ||
        !std::all_of(std::begin(kCastLooks), std::end(kCastLooks),
                     [&](const CastLook &cast) {
                         return WriteDbFile((objects / "Hero" / (PersonLookName(cast.look) + ".db")).string(),
                                            InMetres(DemoPersonModel(cast.look)), error);
                     }) ||
        !WriteDemoDoor(objects, "portail", "m_porte_", true, error) ||
        !WriteDbFile((objects / "Crate" / "caisse.db").string(), DemoCastCrateModel(), error) ||
        !WriteDbFile((objects / "Crate" / "baton.db").string(), DemoCastStaffModel(), error) ||
        !WriteFileBytes((objects / "Hero" / "plaine.aut").string(), DemoCastFamilyAutomaton(), error) ||
        !WriteFileBytes((objects / "Hero" / "prologue.aut").string(), DemoPrologueAutomaton(), error) ||
        !WriteFileBytes((objects / "Hero" / "guide.aut").string(), DemoGuideAutomaton(), error))
        return false;
    for (const char *animation : kCastAnimations)
        if (!WriteDbFile(
                (objects / "Hero" / (kCastAnimationPrefix + std::string(animation) + ".db")).string(),
                DemoCastAnimation(animation), error))
            return false;
    const auto writeChapter = [&](const std::string &name, const std::vector<DinEntry> &table,
                                  const std::vector<CatalogText> &texts) {
        if (!WriteDin((scenario / (name + ".din")).string(), table, error))
            return false;
        const std::string catalog = (fs::path(catalogsFolder) / (name + ".cat")).string();
        if (!WriteCatalog(catalog, texts, CatalogEncoding::Utf16)) {
            error = "cannot write " + catalog;
            return false;
        }
        return true;
    };
    for (const char side : {'c', 'p'})
        if (!writeChapter(std::string("Q20C01_") + side, DemoPrologueDialogTable(), DemoPrologueSubtitles()))
            return false;
    // The final duel (quest 20, chapter 2, either side) and the ending (quest 10, chapter 99) say
    // numbered lines only.
    const auto numbered = [](const char *what, std::initializer_list<std::pair<int32_t, int32_t>> ranges,
                             std::vector<DinEntry> &table, std::vector<CatalogText> &texts) {
        for (const auto &[first, last] : ranges)
            for (int32_t line = first; line <= last; ++line) {
                table.push_back({line, line % 2 == 0 ? 1 : 0, "", 1, ""});
                texts.push_back({line, std::string(what) + ", line " + std::to_string(line) + "."});
            }
    };
    std::vector<DinEntry> duel, ending;
    std::vector<CatalogText> duelTexts, endingTexts;
    numbered("The duel", {{1, 17}}, duel, duelTexts);
    numbered("The ending", {{1, 31}, {700, 700}}, ending, endingTexts);
    return writeChapter("Q20C02_c", duel, duelTexts) && writeChapter("Q20C02_p", duel, duelTexts) &&
           writeChapter("Q10C99_c", ending, endingTexts);
}

} // namespace tools
