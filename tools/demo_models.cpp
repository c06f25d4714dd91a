#include "tools/demo_models.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

// Builds a mesh out of boxes, each bound to one bone; every corner has its face's normal.
class BoxMeshBuilder {
public:
    explicit BoxMeshBuilder(const std::string &name) { mesh_.name = name; }

    void AddBox(const Vec3 &centre, const Vec3 &half, uint8_t bone) {
        const uint16_t base = static_cast<uint16_t>(mesh_.vertices.size());
        for (int i = 0; i < 8; ++i) {
            mesh_.vertices.push_back(Vec3(centre.x + ((i & 1) ? half.x : -half.x),
                                          centre.y + ((i & 2) ? half.y : -half.y),
                                          centre.z + ((i & 4) ? half.z : -half.z)));
            mesh_.vertexBones.push_back(bone);
        }
        // Corner bits: 1 is +x, 2 is +y, 4 is +z; each quad winds so that (b - a) x (c - a)
        // points out of the box.
        static const int kQuads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        static const float kNormals[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
        for (int q = 0; q < 6; ++q) {
            const Vec3 n(kNormals[q][0], kNormals[q][1], kNormals[q][2]);
            const int *quad = kQuads[q];
            AddTriangle(base, quad[0], quad[1], quad[2], n, {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)});
            AddTriangle(base, quad[0], quad[2], quad[3], n, {Vec2(0, 0), Vec2(1, 1), Vec2(0, 1)});
        }
    }

    DbMeshNode Finish(const std::string &material, const std::vector<std::string> &bones) {
        mesh_.vertexCount = static_cast<uint32_t>(mesh_.vertices.size());
        mesh_.faceCount = static_cast<uint32_t>(mesh_.facePlanes.size());
        mesh_.cornerCount = static_cast<uint32_t>(mesh_.faceIndices.size());
        mesh_.materialNames = {material};
        mesh_.faceMaterials.assign(mesh_.faceCount, 0);
        mesh_.materialFaceCounts = {static_cast<uint16_t>(mesh_.faceCount)};
        mesh_.boneNames = bones;
        if (bones.empty())
            mesh_.vertexBones.clear();
        FitMeshBox(mesh_);
        return mesh_;
    }

private:
    void AddTriangle(uint16_t base, int a, int b, int c, const Vec3 &n, std::initializer_list<Vec2> uvs) {
        for (int corner : {a, b, c}) {
            mesh_.faceIndices.push_back(static_cast<uint16_t>(base + corner));
            mesh_.cornerColours.push_back(0xFFFFFFFF);
            mesh_.cornerNormals.push_back(n);
        }
        mesh_.uvs.insert(mesh_.uvs.end(), uvs);
        mesh_.facePlanes.push_back({n, Vec3::Dot(n, mesh_.vertices[base + a])});
    }

    DbMeshNode mesh_;
};

DbMaterial Material(const std::string &name, uint32_t diffuse) {
    DbMaterial m;
    m.maps[0] = name;
    m.colour1 = diffuse;
    m.diffuseColour = diffuse;
    m.colour3 = 0xFFFFFFFF;
    m.value8 = 1.0f;
    return m;
}

DbNode Node(const std::string &name, const std::string &parent, const std::string &mesh, bool bone,
            const Vec3 &position) {
    DbNode n;
    n.name = name;
    n.parentName = parent;
    n.meshName = mesh;
    n.typeName = bone ? "skeleton" : "mesh";
    n.kind = bone ? 1 : 0;
    n.position = position;
    return n;
}

// The hero's hierarchy: the skin "body" at the root beside the skeleton, +y pointing down. The
// skeleton hangs from the reference bone "_Repere" on the ground, which the walk carries forward:
// the engine moves a character by its reference point.
const char *const kBones[] = {"hip", "spine", "leg_l", "leg_r"};
const char *const kReference = "_Repere";
// Carries the action frame: turned a quarter about x, so that the frame looks along -z.
const char *const kPelvis = "bassin";
// The distance one walk cycle carries the reference bone forward (along -z).
constexpr float kWalkStride = 100.0f;

std::vector<DbEntry<DbNode>> HeroNodes() {
    std::vector<DbEntry<DbNode>> nodes;
    auto add = [&](const DbNode &n) { nodes.push_back({n.name, 11, n}); };
    add(Node(kReference, "", "", true, Vec3(0, 0, 0)));
    add(Node("body", "", "body", false, Vec3(0, 0, 0)));
    add(Node("hip", kReference, "", true, Vec3(0, -90, 0)));
    add(Node("spine", "hip", "", true, Vec3(0, -40, 0)));
    add(Node("leg_l", "hip", "", true, Vec3(-15, 0, 0)));
    add(Node("leg_r", "hip", "", true, Vec3(15, 0, 0)));
    // The action frame looks along its bone's -y.
    DbNode pelvis = Node(kPelvis, kReference, "", true, Vec3(0, -90, 0));
    pelvis.orientation = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.5707964f);
    add(pelvis);
    return nodes;
}

const DbNode &NodeNamed(const DbFile &file, const std::string &name) {
    for (const auto &entry : file.nodes) {
        if (entry.key == name)
            return entry.record;
    }
    return file.nodes.front().record;
}

bool WriteText(const fs::path &path, const std::string &text, std::string &error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

DbFile DemoCrateModel() {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    BoxMeshBuilder builder("crate");
    builder.AddBox(Vec3(0, -20, 0), Vec3(20, 20, 20), 0);
    file.meshes.push_back({"crate", 11, builder.Finish("crate", {}), {}});
    file.nodes.push_back({"crate", 11, Node("crate", "", "crate", false, Vec3(0, 0, 0))});
    DbMaterial crate = Material("crate", 0xFF8B5A2B);
    crate.maps[2] = "crate.tga"; // tools/demo_textures.h
    file.materials.push_back({"crate", 11, crate});
    return file;
}

DbFile DemoHeroModel() {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    BoxMeshBuilder builder("body");
    builder.AddBox(Vec3(0, -115, 0), Vec3(18, 25, 10), 1); // torso on the spine
    builder.AddBox(Vec3(-10, -45, 0), Vec3(7, 45, 7), 2);  // left leg
    builder.AddBox(Vec3(10, -45, 0), Vec3(7, 45, 7), 3);   // right leg
    file.meshes.push_back(
        {"body",
         11,
         builder.Finish("skin", std::vector<std::string>(std::begin(kBones), std::end(kBones))),
         {}});
    file.nodes = HeroNodes();
    DbMaterial skin = Material("skin", 0xFF3060C0);
    skin.maps[2] = "hero.tga"; // tools/demo_textures.h; mip-mapped in memory
    skin.flags = 0x40000;
    file.materials.push_back({"skin", 11, skin});
    return file;
}

// Times are frames: a walk cycle of 31 frames swinging the legs, a slow breath for "pause", and
// two short moves of 11 frames, where the spine leans forward ("bend") or back ("gesture") and
// straightens again, and a fight move of 21 frames leaning forward harder ("fight").
DbFile DemoHeroAnimation(const std::string &name) {
    DbFile file;
    file.nodes = HeroNodes();
    const bool walk = name == "walk";
    const bool fight = name == "fight";
    const bool shortMove = name == "bend" || name == "gesture" || fight;
    const uint32_t length = walk ? 31 : fight ? 21 : shortMove ? 11 : 61;
    const int32_t middle = static_cast<int32_t>(length - 1) / 2;
    const float lean = name == "bend" ? 0.6f : name == "gesture" ? -0.3f : fight ? 0.9f : 0.0f;
    for (const char *bone : kBones) {
        DbAnimTrack track;
        track.name = bone;
        track.length = length;
        const DbNode &node = NodeNamed(file, bone);
        if (walk) {
            // Tangent keys; the legs swing in opposite phase, the rest keeps its pose.
            const float swing = std::string(bone) == "leg_l"   ? 0.5f
                                : std::string(bone) == "leg_r" ? -0.5f
                                                               : 0.0f;
            for (int32_t t : {0, 15, 30}) {
                const float angle = (t == 15 ? -swing : swing);
                DbRotKey rot;
                rot.time = t;
                rot.value = Quaternion::FromAxisAngle(Vec3(1, 0, 0), angle);
                rot.inTangent = rot.value;
                rot.outTangent = rot.value;
                track.rotKeys.push_back(rot);
                DbPosKey pos;
                pos.time = t;
                pos.value = node.position;
                pos.inTangent = node.position;
                pos.outTangent = node.position;
                track.posKeys.push_back(pos);
            }
            DbScaleKey scale;
            scale.value = Vec3(1, 1, 1);
            track.scaleKeys.push_back(scale);
            if (std::string(bone) == "leg_l")
                track.noteKeys = {{0, "step"}, {15, "step"}};
        } else {
            // Linear keys: the spine rises a little (or leans) and settles again.
            const bool spine = std::string(bone) == "spine";
            const float rise = spine && !shortMove ? -2.0f : 0.0f;
            const Quaternion leaning = Quaternion::FromAxisAngle(Vec3(1, 0, 0), spine ? lean : 0.0f);
            for (int32_t t : {0, middle, static_cast<int32_t>(length) - 1}) {
                track.linearRotKeys.push_back({t, t == middle ? leaning : Quaternion()});
                track.linearPosKeys.push_back({t, node.position + Vec3(0, t == middle ? rise : 0.0f, 0)});
                track.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
            }
        }
        file.animTracks.push_back({bone, 11, track});
    }
    // The reference bone: still in "pause", a stride forward over a walk cycle.
    DbAnimTrack reference;
    reference.name = kReference;
    reference.length = length;
    if (walk) {
        for (int32_t t : {0, 15, 30}) {
            const Vec3 position(0.0f, 0.0f, -kWalkStride * static_cast<float>(t) / 30.0f);
            DbRotKey rot;
            rot.time = t;
            reference.rotKeys.push_back(rot);
            DbPosKey pos;
            pos.time = t;
            pos.value = position;
            pos.inTangent = position;
            pos.outTangent = position;
            reference.posKeys.push_back(pos);
        }
        DbScaleKey scale;
        scale.value = Vec3(1, 1, 1);
        reference.scaleKeys.push_back(scale);
    } else {
        for (int32_t t : {0, static_cast<int32_t>(length) - 1}) {
            reference.linearRotKeys.push_back({t, Quaternion()});
            reference.linearPosKeys.push_back({t, Vec3(0, 0, 0)});
            reference.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
        }
    }
    file.animTracks.push_back({kReference, 11, reference});
    // The pelvis keeps its pose.
    const DbNode &pelvisNode = NodeNamed(file, kPelvis);
    DbAnimTrack pelvis;
    pelvis.name = kPelvis;
    pelvis.length = length;
    for (int32_t t : {0, static_cast<int32_t>(length) - 1}) {
        pelvis.linearRotKeys.push_back({t, pelvisNode.orientation});
        pelvis.linearPosKeys.push_back({t, pelvisNode.position});
        pelvis.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
    }
    file.animTracks.push_back({kPelvis, 11, pelvis});
    return file;
}

std::string DemoHeroAutomaton() {
    return "perso\n"
           "pause pause break\n"
           "{\n"
           "default pause\n"
           "}\n"
           "walk walk break\n"
           "{\n"
           "default pause\n"
           "}\n"
           "end\n";
}

bool WriteDemoModels(const std::string &objectsFolder, std::string &error) {
    std::error_code ec;
    const fs::path objects = objectsFolder;
    for (const char *type : {"Crate", "Hero"}) {
        fs::create_directories(objects / type, ec);
        if (ec) {
            error = "cannot create " + (objects / type).string() + ": " + ec.message();
            return false;
        }
    }
    return WriteDbFile((objects / "Crate" / "crate.db").string(), DemoCrateModel(), error) &&
           WriteDbFile((objects / "Hero" / "hero.db").string(), DemoHeroModel(), error) &&
           WriteDbFile((objects / "Hero" / "pause.db").string(), DemoHeroAnimation("pause"), error) &&
           WriteDbFile((objects / "Hero" / "walk.db").string(), DemoHeroAnimation("walk"), error) &&
           WriteDbFile((objects / "Hero" / "bend.db").string(), DemoHeroAnimation("bend"), error) &&
           WriteDbFile((objects / "Hero" / "gesture.db").string(), DemoHeroAnimation("gesture"), error) &&
           WriteDbFile((objects / "Hero" / "fight.db").string(), DemoHeroAnimation("fight"), error) &&
           WriteText(objects / "Hero" / "hero.aut", DemoHeroAutomaton(), error);
}

} // namespace tools
