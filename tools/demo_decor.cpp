#include "tools/demo_decor.h"

#include "framework/ini_file.h"
#include "tools/smc_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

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

std::string PathSetting(const std::string &iniFile, const char *key) {
    char buffer[512];
    ReadIniString(iniFile.c_str(), "Paths", key, buffer, sizeof buffer, "");
    std::string text = buffer;
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool WriteBytes(const fs::path &path, const std::string &bytes, std::string &error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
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
           "COLLI 1 1 1\n"
           "ZFAR 1000\n"
           "SNDDIST 300 3000\n"
           "ROLLOFF 10\n"
           "SECTION END\n";
}

// +y points down: the floor faces -y at y = 0, the wall stands at z = 500 facing the hall, the
// gate (collision object 1) at x = -500.
DbFile DemoHallModel() {
    DbFile file;
    auto mesh = [&](const DbMeshNode &m) { file.meshes.push_back({m.name, 11, m, {}}); };
    auto node = [&](const DbNode &n) { file.nodes.push_back({n.name, 11, n}); };
    mesh(Quad("Col_flor", Vec3(-500, 0, -500), Vec3(500, 0, -500), Vec3(500, 0, 500), Vec3(-500, 0, 500)));
    mesh(
        Quad("Col_wall", Vec3(-500, -300, 500), Vec3(500, -300, 500), Vec3(500, 0, 500), Vec3(-500, 0, 500)));
    mesh(Quad("Col_gate", Vec3(-500, -300, -100), Vec3(-500, -300, 100), Vec3(-500, 0, 100),
              Vec3(-500, 0, -100)));
    mesh(Cloud("box", Vec3(50, 50, 50)));
    mesh(Cloud("zone", Vec3(500, 300, 500)));
    node(Node("Col_flor", "Col_flor", Vec3()));
    node(Node("Col_wall", "Col_wall", Vec3()));
    node(Node("Col_gate_001", "Col_gate", Vec3()));
    node(Node("P001", "box", Vec3(0, -50, -300)));
    node(Node("Z01", "zone", Vec3(0, -300, 0)));
    DbCamera camera;
    camera.name = "C01";
    camera.position = Vec3(0, -250, -480);
    file.cameras.push_back({camera.name, 11, camera});
    return file;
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
    for (const fs::path &folder : {scripts, modules}) {
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create " + folder.string() + ": " + ec.message();
            return false;
        }
    }
    return WriteBytes(scripts / "Q001.sdc", DemoDecorScript(), error) &&
           WriteDbFile((modules / "hall.db").string(), DemoHallModel(), error) &&
           WriteSmcFile((modules / "hall.smc").string(), kDemoShadowWidth, kDemoShadowHeight,
                        DemoHallShadowBitmap(), error);
}

} // namespace tools
