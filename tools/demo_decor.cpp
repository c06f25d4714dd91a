#include "tools/demo_decor.h"
#include "tools/file_out.h"

#include "framework/ini_file.h"
#include "tools/smc_writer.h"
#include "tools/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

} // namespace

DbFile DemoCourtyardModel() {
    DbFile file;
    auto mesh = [&](const DbMeshNode &m) { file.meshes.push_back({m.name, 11, m, {}}); };
    auto node = [&](const DbNode &n) { file.nodes.push_back({n.name, 11, n}); };
    const Quaternion floorTurn = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.57079632679f);
    mesh(Quad("Col_flor", Vec3(-400, -400, 0), Vec3(400, -400, 0), Vec3(400, 400, 0), Vec3(-400, 400, 0)));
    mesh(Quad("Col_walls", Vec3(-400, -300, 400), Vec3(400, -300, 400), Vec3(400, 0, 400),
              Vec3(-400, 0, 400)));
    mesh(Cloud("box", Vec3(50, 50, 50)));
    mesh(Cloud("zone", Vec3(400, 250, 400)));
    mesh(Cloud("trigger", Vec3(100, 150, 100)));
    mesh(Cloud("spot", Vec3(30, 30, 30)));
    DbNode floor = Node("Col_flor", "Col_flor", Vec3());
    floor.orientation = floorTurn;
    node(floor);
    node(Node("Col_walls", "Col_walls", Vec3()));
    AddUprightBoxes(file, {{"P001", Vec3(-150, 0, 0)},
                           {"P002", Vec3(150, 0, 0)},
                           {"P003", Vec3(0, 0, 250)},
                           {"P004", Vec3(250, 0, -300)},
                           {"P005", Vec3(210, 0, 365)}});
    node(Node("Z01", "zone", Vec3(0, -150, 0)));
    node(Node("T01", "trigger", Vec3(-300, -100, -300)));
    AddWaypointTriangle(file, Vec3(0, 0, 250), Vec3(-150, 0, -150), Vec3(150, 0, -150));
    DbCamera camera;
    camera.name = "C01";
    camera.position = Vec3(0, -300, -450);
    file.cameras.push_back({camera.name, 11, camera});
    AddCeilingLamp(file);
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
    const Quaternion floorTurn = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.57079632679f);
    mesh(Quad("Col_flor", Vec3(-500, -500, 0), Vec3(500, -500, 0), Vec3(500, 500, 0), Vec3(-500, 500, 0)));
    mesh(Quad("Col_walls", Vec3(-500, -300, 500), Vec3(500, -300, 500), Vec3(500, 0, 500),
              Vec3(-500, 0, 500)));
    mesh(Quad("Col_gates", Vec3(-500, -300, -100), Vec3(-500, -300, 100), Vec3(-500, 0, 100),
              Vec3(-500, 0, -100)));
    mesh(Cloud("box", Vec3(50, 50, 50)));
    mesh(Cloud("zone", Vec3(500, 250, 250)));
    mesh(Cloud("trigger", Vec3(100, 150, 150)));
    mesh(Cloud("spot", Vec3(30, 30, 30)));
    DbNode floor = Node("Col_flor", "Col_flor", Vec3());
    floor.orientation = floorTurn;
    node(floor);
    node(Node("Col_walls", "Col_walls", Vec3()));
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
    // The shadow light leans so that a quarter of its direction is horizontal: strength 0.5.
    DbLight shadow;
    shadow.name = "ombre";
    shadow.position = Vec3(0, -1000, 0);
    shadow.orientation = Quaternion::FromAxisAngle(Vec3(1, 0, 0), -std::acos(0.25f));
    file.lights.push_back({shadow.name, 11, shadow});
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

std::vector<uint8_t> DemoHallShadowBitmap() {
    std::vector<std::pair<uint32_t, uint32_t>> lit;
    for (uint32_t y = 0; y < kDemoShadowHeight; ++y)
        for (uint32_t x = 0; x < kDemoShadowWidth; ++x)
            if (x < 12 || x >= 20 || y < 12 || y >= 20)
                lit.emplace_back(x, y);
    return ShadowBitmap(kDemoShadowWidth, kDemoShadowHeight, lit);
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
                        DemoHallShadowBitmap(), error) &&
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
