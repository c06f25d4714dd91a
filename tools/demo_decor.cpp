#include "tools/demo_decor.h"
#include "tools/file_out.h"

#include "framework/ini_file.h"
#include "geometry/model_db_reader.h"
#include "tools/demo_warps.h"
#include "tools/smc_writer.h"
#include "tools/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <system_error>
#include <tuple>
#include <utility>

namespace tools {

namespace decor {

// Two triangles (a, b, c) and (a, c, d), facing where (b - a) × (c - a) points.
DbMeshNode Quad(const std::string &name, const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &d) {
    DbMeshNode mesh;
    mesh.name = name;
    mesh.vertices = {a, b, c, d};
    mesh.vertexCount = 4;
    mesh.faceCount = 2;
    mesh.cornerCount = 6;
    mesh.faceIndices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// The eight corners of a box around the origin: the point cloud of a decor volume.
DbMeshNode Cloud(const std::string &name, const Vec3 &half) {
    DbMeshNode mesh;
    mesh.name = name;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(
            Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
    mesh.vertexCount = 8;
    return mesh;
}

DbNode Node(const std::string &name, const std::string &mesh, const Vec3 &position) {
    DbNode node;
    node.name = name;
    node.meshName = mesh;
    node.typeName = "mesh";
    node.position = position;
    return node;
}

// Grid lines of the land in metres from the middle: closer near the floor, where the eye sees
// detail, out to a kilometre.
constexpr float kGroundLines[] = {6, 9, 13, 18, 25, 35, 50, 70, 100, 140, 200, 280, 400, 560, 800, 1100};
constexpr uint32_t kGrass = 0x6FA04E;
constexpr uint32_t kDryGrass = 0xA8A060;

float GroundHeight(float x, float z, float innerHalf) {
    const float d = std::max(std::fabs(x), std::fabs(z)) - innerHalf;
    if (d <= 0.0f)
        return 0.0f;
    const float swell = 0.5f + 0.25f * std::sin(x * 0.021f + 1.3f) + 0.25f * std::cos(z * 0.017f - 0.4f);
    return -swell * std::min(d * 0.05f, 1.0f) * (0.6f + d * 0.035f);
}

uint32_t Mix(uint32_t a, uint32_t b, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * f) << shift;
    }
    return out;
}

void PaintedMesh::Face(const Vec3 &a, const Vec3 &b, const Vec3 &c, uint32_t colour) {
    for (const Vec3 &v : {a, b, c}) {
        mesh.faceIndices.push_back(static_cast<uint16_t>(mesh.vertices.size()));
        mesh.vertices.push_back(v);
        mesh.cornerColours.push_back(colour);
    }
}

void PaintedMesh::Box(const Vec3 &low, const Vec3 &high, uint32_t colour) {
    // Corner bits: 1 is +x, 2 is +y, 4 is +z; each quad faces out of the box.
    const auto corner = [&](int bits) {
        return Vec3(bits & 1 ? high.x : low.x, bits & 2 ? high.y : low.y, bits & 4 ? high.z : low.z);
    };
    static const int kQuads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto &q : kQuads) {
        Face(corner(q[0]), corner(q[1]), corner(q[2]), colour);
        Face(corner(q[0]), corner(q[2]), corner(q[3]), colour);
    }
}

DbMeshNode PaintedMesh::Finish(const std::string &name) {
    mesh.name = name;
    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.cornerCount = static_cast<uint32_t>(mesh.faceIndices.size());
    mesh.faceCount = mesh.cornerCount / 3;
    return mesh;
}

DbMeshNode Ground(float innerHalf, float unitsPerMetre, uint32_t edgeColour) {
    std::vector<float> outward = {innerHalf};
    for (float line : kGroundLines)
        if (line > innerHalf)
            outward.push_back(line);
    std::vector<float> lines;
    for (auto it = outward.rbegin(); it != outward.rend(); ++it)
        lines.push_back(-*it);
    lines.insert(lines.end(), outward.begin(), outward.end());
    PaintedMesh ground;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        for (size_t j = 0; j + 1 < lines.size(); ++j) {
            const float x0 = lines[i], x1 = lines[i + 1], z0 = lines[j], z1 = lines[j + 1];
            if (std::fabs(x0 + x1) < 1e-3f && std::fabs(z0 + z1) < 1e-3f)
                continue; // the floor itself
            const auto at = [&](float x, float z) {
                return Vec3(x, GroundHeight(x, z, innerHalf), z) * unitsPerMetre;
            };
            const float cx = (x0 + x1) * 0.5f, cz = (z0 + z1) * 0.5f;
            const float d = std::max(std::fabs(cx), std::fabs(cz)) - innerHalf;
            // Pale where the ground is trodden, grass further out, dry patches here and there.
            const float patch = 0.5f + 0.5f * std::sin(cx * 0.13f) * std::cos(cz * 0.11f);
            const uint32_t colour = Mix(Mix(edgeColour, kGrass, d / 12.0f), kDryGrass, patch * 0.45f);
            // Upward faces: (b - a) x (c - a) points to -y.
            ground.Face(at(x0, z0), at(x0, z1), at(x1, z1), colour);
            ground.Face(at(x0, z0), at(x1, z1), at(x1, z0), Mix(colour, 0x000000, 0.04f));
        }
    return ground.Finish("ground");
}

} // namespace decor

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

using decor::Cloud;
using decor::Node;
using decor::Quad;

std::string PathSetting(const std::string &iniFile, const char *key) {
    char buffer[512];
    ReadIniString(iniFile.c_str(), "Paths", key, buffer, sizeof buffer, "");
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

std::string DemoDecorScript() {
    return "SCRIPT_DECOR\n"
           "// Landscape 1 of the demo: one landscape area, one module.\n"
           "SECTION IN\n"
           "[def, 0]\n"
           "ID 0\n"
           "[def, 1]\n"
           "AREA 0 1\n"
           "SECTION END\n"
           "\n"
           "SECTION LAND\n"
           "[def, 0]\n"
           "ID 1\n"
           "[def, 1]\n"
           "NAME \"Clairiere\"\n"
           "[mod, 0]\n"
           "FILE \"hall\"\n"
           "IN 1 1 0\n"
           "PBOX 2 2 0\n"
           "PBOX 3 3 0\n"
           "LIGHT 1 1 0\n"
           "CAM 1 2 0\n"
           "TRIG 1 1 1\n"
           "TRIG 2 2 0\n"
           "COLLI 1 1 1\n"
           "DOOR 1 \"door\" 2 1 0 0 0\n"
           "// The guard crate of the active layer, with its program.\n"
           "ACT 1 \"Guard\" 3 \"garde\" 100\n"
           "// A far plane of 1700 units: the whole hall.\n"
           "ZFAR 100000\n"
           "// Box sounds keep their full level up to 300 units away (a 32nd of the maximum).\n"
           "SNDDIST 10000 960000\n"
           "ROLLOFF 10\n"
           "MASTERVOL 80 100\n"
           "ASND 1 100 100 0 1 \"wind\"\n"
           "BSND 2 3 100 50 4 1 \"drip\"\n"
           "SECTION END\n";
}

std::string DemoQuestDecorScript() {
    return "SCRIPT_DECOR\n"
           "// Landscape 0 of the demo: quest 0's courtyard and the hall, interior areas.\n"
           "SECTION IN\n"
           "[def, 0]\n"
           "ID 0\n"
           "[def, 1]\n"
           "AREA 0 112\n"
           "SECTION END\n"
           "\n"
           "SECTION ZINTER\n"
           "[def, 0]\n"
           "ID 112\n"
           "[def, 1]\n"
           "NAME \"Cour\"\n"
           "[mod, 0]\n"
           "FILE \"cour\"\n"
           "IN 1 1 0\n"
           "IN 3 3 0\n"
           "PBOX 1 1 0\n"
           "PBOX 2 2 0\n"
           "PBOX 3 3 0\n"
           "PBOX 4 4 0\n"
           "LIGHT 1 1 0\n"
           "// The display stand against the far wall, a decor object: no chance to draw.\n"
           "PBOX 5 5 0\n"
           "OBJ 1 \"Etagere\" 5 1\n"
           "// To the hall, arriving on its entry box 1.\n"
           "TOZI 1 1 1 1 1\n"
           "ZFAR 100000\n"
           "// The characters' sounds at their full level within 1000 units, wherever they stand in the\n"
           "// yard as its camera hears them: at the default 3 the hero's steps were lost.\n"
           "SNDDIST 100000 3200000\n"
           "SNDDIST_E 100000 3200000\n"
           "// A breeze with birdsong over the courtyard, heard from the first frame.\n"
           "ASND 5 70 100 0 1 \"birds\"\n"
           "SECTION END\n"
           "\n"
           "SECTION ZINTER\n"
           "[def, 0]\n"
           "ID 1\n"
           "[def, 1]\n"
           "NAME \"Salle\"\n"
           "[mod, 0]\n"
           "FILE \"hall\"\n"
           "IN 1 1 0\n"
           "PBOX 2 2 0\n"
           "PBOX 3 3 0\n"
           "LIGHT 1 1 0\n"
           "CAM 1 2 0\n"
           "TRIG 1 1 1\n"
           "COLLI 1 1 1\n"
           "DOOR 1 \"door\" 2 1 0 0 0\n"
           "// The display stand against the far wall, a decor object: no chance to draw.\n"
           "PBOX 4 4 0\n"
           "OBJ 1 \"Etagere\" 4 1\n"
           "// Back to the courtyard, arriving on the player's place.\n"
           "TOZI 2 2 112 3 1\n"
           "ZFAR 100000\n"
           "// The characters' sounds as in the courtyard, at their full level within 1000 units: at\n"
           "// the default 3 the hero's steps were not heard from the cameras.\n"
           "SNDDIST 100000 3200000\n"
           "SNDDIST_E 100000 3200000\n"
           "// A stereo fountain and a bell recorded at 11025 Hz, looping.\n"
           "ASND 3 60 100 0 1 \"fountain\"\n"
           "ASND 4 40 100 0 1 \"bell\"\n"
           "SECTION END\n";
}

namespace {

// Position boxes on mesh "box". Loading turns a box's frame by -90 degrees about its X axis; these
// nodes turn it back, so that whoever stands on a box stands upright and faces -z.
void AddUprightBoxes(DbFile &file, std::initializer_list<std::pair<const char *, Vec3>> boxes) {
    const Quaternion upright = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.57079632679f);
    for (const auto &[name, position] : boxes) {
        DbNode box = Node(name, "box", position);
        box.orientation = upright;
        file.nodes.push_back({box.name, 11, box});
    }
}

// The warm lamp hanging over the middle of a module.
void AddCeilingLamp(DbFile &file) {
    DbLight lamp;
    lamp.name = "L01";
    lamp.position = Vec3(0, -280, 0);
    lamp.colour1 = 0xFFFFF0D0;
    lamp.colour2 = 0xFFFFFFFF;
    lamp.colour2Scale = 1.0f;
    lamp.flags = 2;
    file.lights.push_back({lamp.name, 11, lamp});
}

// Three waypoints PP_001 to PP_003 at the given places, each linked to the other two.
void AddWaypointTriangle(DbFile &file, Vec3 first, Vec3 second, Vec3 third) {
    for (const auto &[name, position, links] :
         {std::tuple<const char *, Vec3, const char *>{"PP_001", first, "PP_002 PP_003"},
          {"PP_002", second, "PP_001 PP_003"},
          {"PP_003", third, "PP_001 PP_002"}}) {
        DbNode waypoint = Node(name, "spot", position);
        waypoint.typeName = links;
        file.nodes.push_back({waypoint.name, 11, waypoint});
    }
}

// The rooms' stone: flagstones on the floor, walls of a greyer stone, the land's edge trodden.
constexpr uint32_t kFlagstone = 0xFFC9BC9E;
constexpr uint32_t kWallStone = 0xFFB4A890;
constexpr uint32_t kTrodden = 0xB8B08C;
constexpr float kWallHeight = 300.0f, kWallThickness = 20.0f;

// A gap in the wall x = -half over z in [from, to], topped from `lintel` up (0: open to the sky).
struct Opening {
    float from, to, lintel;
};

// The floor "Col_flor" (the main collision mesh, in its node's x-y plane, which the node turns onto
// the ground), the walls round it "Col_walls" standing on its edge outward, and the land beyond.
void AddRoom(DbFile &file, float half, const Opening &opening) {
    const Quaternion floorTurn = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.57079632679f);
    DbMeshNode floor = Quad("Col_flor", Vec3(-half, -half, 0), Vec3(half, -half, 0), Vec3(half, half, 0),
                            Vec3(-half, half, 0));
    floor.cornerColours.assign(floor.cornerCount, kFlagstone);
    decor::PaintedMesh walls;
    const float t = kWallThickness, top = -kWallHeight;
    walls.Box(Vec3(-half - t, top, half), Vec3(half + t, 0, half + t), kWallStone);
    walls.Box(Vec3(-half - t, top, -half - t), Vec3(half + t, 0, -half), kWallStone);
    walls.Box(Vec3(half, top, -half), Vec3(half + t, 0, half), kWallStone);
    walls.Box(Vec3(-half - t, top, -half), Vec3(-half, 0, opening.from), kWallStone);
    walls.Box(Vec3(-half - t, top, opening.to), Vec3(-half, 0, half), kWallStone);
    if (opening.lintel < 0.0f)
        walls.Box(Vec3(-half - t, top, opening.from), Vec3(-half, opening.lintel, opening.to), kWallStone);
    for (const DbMeshNode &m : {floor, walls.Finish("Col_walls"), decor::Ground(half / 100.0f, 100.0f, kTrodden)})
        file.meshes.push_back({m.name, 11, m, {}});
    DbNode floorNode = Node("Col_flor", "Col_flor", Vec3());
    floorNode.orientation = floorTurn;
    for (const DbNode &n : {floorNode, Node("Col_walls", "Col_walls", Vec3()), Node("ground", "ground", Vec3())})
        file.nodes.push_back({n.name, 11, n});
}

// The sun of the rooms, high over the right-hand wall and a little behind the cameras that look
// along +z: a quarter of its direction is horizontal (shadow strength 0.5), so that the walls shade
// a strip along their feet on the right and near side and the characters' shadows fall short,
// behind them and to their left.
void AddSunLight(DbFile &file) {
    const Vec3 travel(-0.15f, std::sqrt(1.0f - 0.25f * 0.25f), 0.2f);
    DbLight shadow;
    shadow.name = "ombre";
    shadow.position = Vec3(0, -1000, 0);
    shadow.orientation = Quaternion::FromAxisAngle(Vec3(-travel.y, travel.x, 0).Normalized(), std::acos(travel.z));
    file.lights.push_back({shadow.name, 11, shadow});
}

} // namespace

DbFile DemoCourtyardModel() {
    DbFile file;
    auto mesh = [&](const DbMeshNode &m) { file.meshes.push_back({m.name, 11, m, {}}); };
    auto node = [&](const DbNode &n) { file.nodes.push_back({n.name, 11, n}); };
    // The way to the hall: a gap in the west wall beside the exit trigger.
    AddRoom(file, 400, Opening{-380, -220, 0});
    mesh(Cloud("box", Vec3(50, 50, 50)));
    mesh(Cloud("zone", Vec3(400, 250, 400)));
    mesh(Cloud("trigger", Vec3(100, 150, 100)));
    mesh(Cloud("spot", Vec3(30, 30, 30)));
    AddUprightBoxes(file, {{"P001", Vec3(-150, 0, 0)},
                           {"P002", Vec3(150, 0, 0)},
                           {"P003", Vec3(0, 0, 250)},
                           {"P004", Vec3(250, 0, -300)},
                           {"P005", Vec3(210, 0, 365)}});
    node(Node("Z01", "zone", Vec3(0, -150, 0)));
    node(Node("T01", "trigger", Vec3(-300, -100, -300)));
    AddWaypointTriangle(file, Vec3(0, 0, 250), Vec3(-150, 0, -150), Vec3(150, 0, -150));
    // Inside the near wall, looking over the courtyard at the far one.
    DbCamera camera;
    camera.name = "C01";
    camera.position = Vec3(0, -300, -380);
    file.cameras.push_back({camera.name, 11, camera});
    AddCeilingLamp(file);
    AddSunLight(file);
    return file;
}

// +y points down: the floor faces -y at y = 0, the wall stands at z = 500 facing the hall, the
// gate (collision object 1) at x = -500. Units are those of the demo's characters (a hero is
// about 160 tall).
DbFile DemoHallModel() {
    DbFile file;
    auto mesh = [&](const DbMeshNode &m) { file.meshes.push_back({m.name, 11, m, {}}); };
    auto node = [&](const DbNode &n) { file.nodes.push_back({n.name, 11, n}); };
    // The floor is the main collision mesh, whose x-y plane the shadow map covers: it lies in its
    // node's x-y plane, and the node turns that plane onto the ground (local y becomes world z).
    // The gate in the west wall is as tall as the door in it.
    AddRoom(file, 500, Opening{-100, 100, -240});
    // The gate's collision object: in the warps, the dark of the way out behind the door.
    DbMeshNode gate = Quad("Col_gates", Vec3(-500, -240, -100), Vec3(-500, -240, 100), Vec3(-500, 0, 100),
                           Vec3(-500, 0, -100));
    gate.cornerColours.assign(gate.cornerCount, 0xFF4A4036);
    mesh(gate);
    mesh(Cloud("box", Vec3(50, 50, 50)));
    mesh(Cloud("zone", Vec3(500, 250, 250)));
    mesh(Cloud("trigger", Vec3(100, 150, 150)));
    mesh(Cloud("spot", Vec3(30, 30, 30)));
    node(Node("Col_gate_001", "Col_gates", Vec3()));

    AddUprightBoxes(file,
                    {{"P001", Vec3(0, 0, 250)}, {"P002", Vec3(-450, 0, 0)}, {"P003", Vec3(0, 0, -300)},
                     {"P004", Vec3(250, 0, 460)}});
    node(Node("Z01", "zone", Vec3(0, -150, 250)));
    node(Node("Z02", "zone", Vec3(0, -150, -250)));
    node(Node("T01", "trigger", Vec3(-400, -100, 0)));
    node(Node("T02", "trigger", Vec3(300, -100, -300)));
    // Waypoints list their links in their type text.
    AddWaypointTriangle(file, Vec3(0, 0, 250), Vec3(0, 0, -250), Vec3(-300, 0, 0));

    DbCamera first;
    first.name = "C01";
    first.position = Vec3(0, -250, -480);
    file.cameras.push_back({first.name, 11, first});
    DbCamera second;
    second.name = "C02";
    second.position = Vec3(0, -250, 480);
    second.orientation = Quaternion(0, 1, 0, 0); // half a turn about y: looking along -z
    file.cameras.push_back({second.name, 11, second});

    AddCeilingLamp(file);
    AddSunLight(file);
    return file;
}

std::string DemoWindWav() {
    // Two slow sines whose sum swells and fades: a loop of a fifth of a second.
    std::vector<int16_t> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double level = 0.5 + 0.5 * std::sin(2.0 * kPi * 5.0 * t);
        samples[i] = static_cast<int16_t>(
            2500.0 * level * (std::sin(2.0 * kPi * 110.0 * t) + 0.5 * std::sin(2.0 * kPi * 165.0 * t)));
    }
    return EncodeWav16(WavFormat{}, samples);
}

std::string DemoDripWav() {
    // A short falling tone that dies away.
    std::vector<int16_t> samples(2205);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double frequency = 1400.0 - 4000.0 * t;
        samples[i] = static_cast<int16_t>(9000.0 * std::exp(-40.0 * t) * std::sin(2.0 * kPi * frequency * t));
    }
    return EncodeWav16(WavFormat{}, samples);
}

std::string DemoFountainWav() {
    // Two channels of the same murmur half a beat apart: the water seems to move across the room.
    std::vector<int16_t> samples;
    for (size_t i = 0; i < 8820; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double left = 0.5 + 0.5 * std::sin(2.0 * kPi * 2.5 * t);
        const double right = 0.5 + 0.5 * std::cos(2.0 * kPi * 2.5 * t);
        const double water = std::sin(2.0 * kPi * 523.0 * t) + 0.4 * std::sin(2.0 * kPi * 787.0 * t);
        samples.push_back(static_cast<int16_t>(1800.0 * left * water));
        samples.push_back(static_cast<int16_t>(1800.0 * right * water));
    }
    WavFormat stereo;
    stereo.channels = 2;
    return EncodeWav16(stereo, samples);
}

std::string DemoBellWav() {
    // A struck bell at 11025 Hz: a fundamental and its partials dying away over a second.
    std::vector<int16_t> samples(11025);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 11025.0;
        const double ring = std::sin(2.0 * kPi * 330.0 * t) + 0.6 * std::sin(2.0 * kPi * 661.0 * t) +
                            0.3 * std::sin(2.0 * kPi * 994.0 * t);
        samples[i] = static_cast<int16_t>(5000.0 * std::exp(-3.0 * t) * ring);
    }
    WavFormat slow;
    slow.rate = 11025;
    return EncodeWav16(slow, samples);
}

std::string DemoBirdsWav() {
    // A soft breeze under two birds' chirps, a loop of two seconds.
    std::vector<int16_t> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double breeze = (0.6 + 0.4 * std::sin(2.0 * kPi * 0.5 * t)) *
                              (std::sin(2.0 * kPi * 97.0 * t) + 0.6 * std::sin(2.0 * kPi * 151.0 * t + 1.0));
        double chirps = 0.0;
        for (const auto &[start, base] : {std::pair{0.3, 2600.0}, std::pair{0.45, 2900.0}, std::pair{1.2, 3300.0},
                                          std::pair{1.32, 3100.0}, std::pair{1.44, 3300.0}}) {
            const double local = t - start;
            if (local >= 0.0 && local < 0.09)
                chirps += std::sin(kPi * local / 0.09) * std::sin(2.0 * kPi * (base + 6000.0 * local) * local);
        }
        samples[i] = static_cast<int16_t>(1500.0 * breeze + 5000.0 * chirps);
    }
    return EncodeWav16(WavFormat{}, samples);
}

std::vector<uint8_t> DemoShadowBitmap(const DbFile &model) {
    CModelDbContent content;
    std::istringstream in(BuildDbFile(model), std::ios::binary);
    LoadModelDatabase(in, content);
    return SunlitFloorBitmap(content, kDemoShadowWidth, kDemoShadowHeight);
}

std::vector<uint8_t> DemoHallShadowBitmap() {
    return DemoShadowBitmap(DemoHallModel());
}

bool WriteDemoDecor(const std::string &dataRoot, const std::string &iniFile, std::string &error) {
    const fs::path scripts = fs::path(dataRoot) / PathSetting(iniFile, "Script Decor");
    const fs::path modules = fs::path(dataRoot) / PathSetting(iniFile, "Modules Decor");
    std::error_code ec;
    for (const fs::path &folder : {scripts, modules, modules / "Sound"}) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    return WriteFileBytes((scripts / "Q001.sdc").string(), DemoDecorScript(), error) &&
           WriteFileBytes((scripts / "Q000.sdc").string(), DemoQuestDecorScript(), error) &&
           WriteDbFile((modules / "cour.db").string(), DemoCourtyardModel(), error) &&
           WriteSmcFile((modules / "cour.smc").string(), kDemoShadowWidth, kDemoShadowHeight,
                        DemoShadowBitmap(DemoCourtyardModel()), error) &&
           WriteDbFile((modules / "hall.db").string(), DemoHallModel(), error) &&
           WriteSmcFile((modules / "hall.smc").string(), kDemoShadowWidth, kDemoShadowHeight,
                        DemoHallShadowBitmap(), error) &&
           WriteFileBytes((modules / "Sound" / "wind.wav").string(), DemoWindWav(), error) &&
           WriteFileBytes((modules / "Sound" / "drip.wav").string(), DemoDripWav(), error) &&
           WriteFileBytes((modules / "Sound" / "fountain.wav").string(), DemoFountainWav(), error) &&
           WriteFileBytes((modules / "Sound" / "bell.wav").string(), DemoBellWav(), error) &&
           WriteFileBytes((modules / "Sound" / "birds.wav").string(), DemoBirdsWav(), error);
}

} // namespace tools
