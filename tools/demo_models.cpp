#include "tools/demo_models.h"
#include "tools/demo_prologue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tools {

namespace {

namespace fs = std::filesystem;

// The counts, the one material and the bones of a mesh whose vertices and faces are in place.
DbMeshNode FinishMesh(DbMeshNode mesh, const std::string &material, const std::vector<std::string> &bones) {
    mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    mesh.faceCount = static_cast<uint32_t>(mesh.facePlanes.size());
    mesh.cornerCount = static_cast<uint32_t>(mesh.faceIndices.size());
    mesh.materialNames = {material};
    mesh.faceMaterials.assign(mesh.faceCount, 0);
    mesh.materialFaceCounts = {static_cast<uint16_t>(mesh.faceCount)};
    mesh.boneNames = bones;
    if (bones.empty())
        mesh.vertexBones.clear();
    FitMeshBox(mesh);
    return mesh;
}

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
        return FinishMesh(mesh_, material, bones);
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

// The texture of a person is a grid of patches four across and four down, one per kind of surface
// (the face below the eight of the clothes); a part of the body takes its texture coordinates
// inside its patch only, so that the mip levels keep the patches apart.
enum Patch : int { kSkin, kShirt, kBelt, kLegs, kBoots, kHair, kCloak, kTrim, kFace };

Vec2 PatchUv(int patch, float u, float v) {
    const float left = static_cast<float>(patch % 4) * 0.25f, top = static_cast<float>(patch / 4) * 0.25f;
    return Vec2(left + (0.2f + 0.6f * u) * 0.25f, top + (0.15f + 0.7f * v) * 0.25f);
}

// Builds a person out of tapered prisms, each bound to one bone; flat-shaded faces.
class BodyBuilder {
public:
    explicit BodyBuilder(const std::string &name) { mesh_.name = name; }

    // A prism of `sides` sides from `a` to `b` (radii ra and rb across x, scaled by depth across z),
    // closed at both ends.
    // A head (eight sides) may wear one patch over its three front sides (facing -z) and another
    // over its three back ones, each spread whole across them.
    void Limb(const Vec3 &a, const Vec3 &b, float ra, float rb, float depth, int sides, uint8_t bone, int patch,
              int frontPatch = -1, int backPatch = -1) {
        std::vector<Vec3> ringA, ringB;
        Rings(a, b, ra, rb, depth, sides, ringA, ringB);
        for (int k = 0; k < sides; ++k) {
            const int n = (k + 1) % sides;
            float u0 = static_cast<float>(k) / static_cast<float>(sides);
            float u1 = static_cast<float>(k + 1) / static_cast<float>(sides);
            int sidePatch = patch;
            if (sides == 8 && frontPatch >= 0 && k >= 4 && k <= 6)
                sidePatch = frontPatch, u0 = static_cast<float>(k - 4) / 3.0f, u1 = static_cast<float>(k - 3) / 3.0f;
            else if (sides == 8 && backPatch >= 0 && k <= 2)
                sidePatch = backPatch, u0 = static_cast<float>(k) / 3.0f, u1 = static_cast<float>(k + 1) / 3.0f;
            Face(ringA[k], ringB[k], ringB[n], bone, sidePatch, {Vec2(u0, 0), Vec2(u0, 1), Vec2(u1, 1)});
            Face(ringA[k], ringB[n], ringA[n], bone, sidePatch, {Vec2(u0, 0), Vec2(u1, 1), Vec2(u1, 0)});
        }
        for (int k = 1; k + 1 < sides; ++k) {
            Face(ringA[0], ringA[k + 1], ringA[k], bone, patch, {Vec2(0.5f, 0), Vec2(0.6f, 0.1f), Vec2(0.4f, 0.1f)});
            Face(ringB[0], ringB[k], ringB[k + 1], bone, patch, {Vec2(0.5f, 1), Vec2(0.4f, 0.9f), Vec2(0.6f, 0.9f)});
        }
    }

    DbMeshNode Finish(const std::string &material, const std::vector<std::string> &bones) {
        return FinishMesh(mesh_, material, bones);
    }

private:
    static Vec3 Cross(const Vec3 &a, const Vec3 &b) {
        return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    // The corners of a prism's two end rings; side k of the prism lies between corners k and k + 1,
    // facing the angle 360 (k + 1) / sides degrees from x toward z. Sets the inside the faces turn from.
    void Rings(const Vec3 &a, const Vec3 &b, float ra, float rb, float depth, int sides, std::vector<Vec3> &ringA,
               std::vector<Vec3> &ringB) {
        const Vec3 along = (b - a).Normalized();
        // Two directions across the axis: x unless the limb runs along x.
        Vec3 side = std::fabs(along.x) > 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        side = (side - along * Vec3::Dot(side, along)).Normalized();
        const Vec3 front = Cross(along, side);
        inside_ = (a + b) * 0.5f;
        for (int k = 0; k < sides; ++k) {
            const float angle = 6.2831853f * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
            const Vec3 out = side * std::cos(angle) + front * (std::sin(angle) * depth);
            ringA.push_back(a + out * ra);
            ringB.push_back(b + out * rb);
        }
    }

    // One triangle facing where (b - a) x (c - a) points, turned round when that points into the
    // part (toward `inside`): a prism's faces then all face out, whatever way the limb runs.
    void Face(Vec3 a, Vec3 b, Vec3 c, uint8_t bone, int patch, std::initializer_list<Vec2> uvs) {
        std::vector<Vec2> uv(uvs);
        Vec3 n = Cross(b - a, c - a);
        if (n.LengthSquared() < 1e-12f)
            return;
        n = n.Normalized();
        if (Vec3::Dot(n, (a + b + c) * (1.0f / 3.0f) - inside_) < 0.0f) {
            std::swap(b, c);
            std::swap(uv[1], uv[2]);
            n = n * -1.0f;
        }
        const uint16_t base = static_cast<uint16_t>(mesh_.vertices.size());
        for (const Vec3 &v : {a, b, c}) {
            mesh_.vertices.push_back(v);
            mesh_.vertexBones.push_back(bone);
        }
        for (int k = 0; k < 3; ++k) {
            mesh_.faceIndices.push_back(static_cast<uint16_t>(base + k));
            mesh_.cornerColours.push_back(0xFFFFFFFF);
            mesh_.cornerNormals.push_back(n);
            mesh_.uvs.push_back(PatchUv(patch, uv[k].u, uv[k].v));
        }
        mesh_.facePlanes.push_back({n, Vec3::Dot(n, a)});
    }

    DbMeshNode mesh_;
    Vec3 inside_;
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
const char *const kBones[] = {"hip", "spine", "leg_l", "leg_r", "arm_l", "arm_r"};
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
    // The shoulders, on the spine.
    add(Node("arm_l", "spine", "", true, Vec3(-21, -12, 0)));
    add(Node("arm_r", "spine", "", true, Vec3(21, -12, 0)));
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

DbFile DemoStaffModel() {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    BoxMeshBuilder builder("staff");
    // Along -z: held, the model's root is turned a quarter about x, which stands -z upright.
    builder.AddBox(Vec3(-32, 6, -80), Vec3(2.5f, 2.5f, 80), 0);
    file.meshes.push_back({"staff", 11, builder.Finish("staff", {}), {}});
    file.nodes.push_back({"staff", 11, Node("staff", "", "staff", false, Vec3(0, 0, 0))});
    DbMaterial wood = Material("staff", 0xFF6A4A2A);
    wood.maps[2] = "porte.tga"; // the door's wood, tools/demo_textures.h
    file.materials.push_back({"staff", 11, wood});
    return file;
}

DbFile DemoHeroModel() {
    return DemoPersonModel(PersonLook::Hero);
}

namespace {

// What tells the people apart: their clothes' colours (tools/demo_textures.h), their build and what
// they wear over the shirt.
struct LookTraits {
    PersonLook look;
    const char *name;
    // Skin, shirt, belt, legs, boots, hair, cloak (and robe and hat), trim.
    std::array<uint32_t, 8> colours;
    float bulk;
    bool robe, hat, cloak, sleeves; // sleeves: the robe's colour down to the wrists
};

const LookTraits kLookTraits[] = {
    {PersonLook::Hero, "hero", {0xE0B090, 0x3060C0, 0x6A4020, 0x504A70, 0x4A3020, 0x5A3A18, 0x2050A0, 0xC0A040},
     1.0f, false, false, false, false},
    {PersonLook::Companion, "compagnon",
     {0xD8A080, 0x4A7A30, 0x5A3A20, 0x6A5A40, 0x3A2A18, 0xB06A28, 0x2E5A28, 0xB0B0A0}, 1.2f, false, false, true,
     false},
    {PersonLook::Guide, "guide", {0xC89878, 0xC0B8A0, 0x8A2020, 0x6A6050, 0x3A2A18, 0xD8D8D0, 0x8A2828, 0xE0C050},
     0.9f, true, true, false, true},
    {PersonLook::Watcher, "veilleur",
     {0xD09A78, 0xB03028, 0x3A3A3A, 0x4A5A3A, 0x2A2A2A, 0x282420, 0x6A2020, 0xC0C0C0}, 1.05f, false, false, false,
     false},
    {PersonLook::Keeper, "veilleuse",
     {0xE8C0A0, 0x2A9A90, 0x303030, 0x1E6A64, 0x302820, 0xE0D090, 0x20807A, 0xE0E0E0}, 0.85f, true, false, false,
     false},
    {PersonLook::Wrestler, "lutteur",
     {0xB08060, 0x7A3090, 0x202020, 0x303048, 0x202020, 0x181818, 0x7A3090, 0xD0C050}, 1.35f, false, false, false,
     false},
    {PersonLook::Shade, "sombre", {0xC8A088, 0x383848, 0x202020, 0x2A2A38, 0x1A1A1A, 0x505058, 0x282838, 0x8080A0},
     0.95f, false, false, true, false},
    {PersonLook::Glow, "lueur", {0xF0C8A8, 0xE8E0A0, 0xA0A040, 0xD0D0C0, 0x807860, 0xF0E8C0, 0xE8E0A0, 0xE0D060},
     0.9f, true, false, false, true},
    {PersonLook::Arbiter, "arbitre",
     {0xD8B090, 0xE8E8E8, 0x202020, 0x202020, 0x101010, 0x909090, 0x202020, 0xC02020}, 1.1f, false, false, false,
     false},
    {PersonLook::Marker, "repere", {0xD8A888, 0x40A060, 0x303030, 0x404860, 0x202020, 0xA03820, 0x306848, 0xD0D0D0},
     0.9f, false, false, false, false},
    {PersonLook::Druid, "druide", {0xD0A080, 0xE0E0D8, 0x3A7A3A, 0xC8C8C0, 0x404040, 0xE8E8E8, 0xD8D8D0, 0x3A8A3A},
     1.0f, true, true, false, true},
};

const LookTraits &TraitsOf(PersonLook look) {
    for (const LookTraits &traits : kLookTraits)
        if (traits.look == look)
            return traits;
    return kLookTraits[0];
}

} // namespace

std::vector<PersonLook> AllPersonLooks() {
    std::vector<PersonLook> looks;
    for (const LookTraits &traits : kLookTraits)
        looks.push_back(traits.look);
    return looks;
}

std::string PersonLookName(PersonLook look) {
    return TraitsOf(look).name;
}

std::array<uint32_t, 8> PersonLookColours(PersonLook look) {
    return TraitsOf(look).colours;
}

DbFile DemoPersonModel(PersonLook look) {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    // Bone indices into kBones.
    constexpr uint8_t kHip = 0, kSpine = 1, kLegL = 2, kLegR = 3, kArmL = 4, kArmR = 5;
    const LookTraits &traits = TraitsOf(look);
    const float bulk = traits.bulk;
    BodyBuilder body("body");
    // Head, hair and nose (the nose shows which way the person faces, -z).
    body.Limb(Vec3(0, -141, 0), Vec3(0, -150, 0), 4.5f, 4.5f, 1.0f, 6, kSpine, kSkin);
    // The face on the head's three front sides (eyes, brows, mouth and the fringe), the hair on its
    // three back ones down to the nape: front and back of a head differ.
    body.Limb(Vec3(0, -148, -1), Vec3(0, -171, -1), 8.0f, 7.0f, 1.1f, 8, kSpine, kSkin, kFace, kHair);
    body.Limb(Vec3(0, -164, 2.5f), Vec3(0, -175, 1.5f), 8.6f, 6.0f, 1.05f, 8, kSpine, kHair);
    body.Limb(Vec3(0, -159, -9), Vec3(0, -159, -12.5f), 1.8f, 0.8f, 1.0f, 4, kSpine, kSkin);
    if (traits.hat) // a tall pointed hat
        body.Limb(Vec3(0, -170, 0.5f), Vec3(0, -200, 3), 10.0f, 0.6f, 1.0f, 8, kSpine, kCloak);
    // Torso, belt and hips.
    body.Limb(Vec3(0, -96, 0), Vec3(0, -144, 0), 13.5f * bulk, 18.0f * bulk, 0.6f, 8, kSpine, kShirt);
    body.Limb(Vec3(0, -89, 0), Vec3(0, -97, 0), 15.0f * bulk, 15.0f * bulk, 0.62f, 8, kHip, kBelt);
    body.Limb(Vec3(0, -78, 0), Vec3(0, -90, 0), 15.0f * bulk, 15.0f * bulk, 0.6f, 8, kHip, kLegs);
    if (traits.robe) // the robe falls from the hips to the ankles
        body.Limb(Vec3(0, -88, 0), Vec3(0, -14, 1), 16.0f * bulk / 0.9f, 24.0f * bulk / 0.9f, 0.75f, 8, kHip, kCloak);
    if (traits.cloak) // a cloak on the back
        body.Limb(Vec3(0, -140, 9), Vec3(0, -70, 13), 17.0f, 22.0f, 0.25f, 6, kSpine, kCloak);
    for (const int sign : {-1, 1}) {
        const float x = static_cast<float>(sign);
        const uint8_t leg = sign < 0 ? kLegL : kLegR, arm = sign < 0 ? kArmL : kArmR;
        // Thigh, shin and foot (the foot points forward, along -z).
        body.Limb(Vec3(10 * x, -88, 0), Vec3(10 * x, -48, 0), 7.0f * bulk, 5.5f * bulk, 1.0f, 6, leg, kLegs);
        body.Limb(Vec3(10 * x, -49, 0), Vec3(10 * x, -6, 0), 5.5f * bulk, 4.2f * bulk, 1.0f, 6, leg, kBoots);
        body.Limb(Vec3(10 * x, -3.5f, 4), Vec3(10 * x, -3.5f, -14), 4.5f, 4.0f, 0.8f, 6, leg, kBoots);
        // Upper arm in the sleeve, bare forearm, hand.
        const float shoulder = 21.0f * bulk;
        body.Limb(Vec3(shoulder * x, -143, 0), Vec3((shoulder + 3) * x, -113, 0), 4.8f * bulk, 4.2f * bulk, 1.0f, 6,
                  arm, traits.sleeves ? kCloak : kShirt);
        body.Limb(Vec3((shoulder + 3) * x, -114, 0), Vec3((shoulder + 5) * x, -88, -1), 4.0f * bulk, 3.3f * bulk,
                  1.0f, 6, arm, traits.sleeves ? kCloak : kSkin);
        body.Limb(Vec3((shoulder + 5) * x, -88, -1), Vec3((shoulder + 5) * x, -78, -2.5f), 3.4f, 2.4f, 0.7f, 6,
                  arm, kSkin);
        // Cuffs of the boots.
        body.Limb(Vec3(10 * x, -30, 0), Vec3(10 * x, -35, 0), 6.0f * bulk, 6.0f * bulk, 1.0f, 6, leg, kTrim);
    }
    file.meshes.push_back(
        {"body",
         11,
         body.Finish("skin", std::vector<std::string>(std::begin(kBones), std::end(kBones))),
         {}});
    file.nodes = HeroNodes();
    DbMaterial skin = Material("skin", 0xFF3060C0);
    // tools/demo_textures.h; mip-mapped in memory
    skin.maps[2] = std::string(traits.name) + ".tga";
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
            // The arms swing against the legs of their side.
            const std::string b = bone;
            const float swing = b == "leg_l" ? 0.5f : b == "leg_r" ? -0.5f : b == "arm_l" ? -0.4f
                                : b == "arm_r"                                            ? 0.4f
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
            // Linear keys: the spine rises a little (or leans) and settles again; the arms reach
            // forward to bend, the right one goes up in a gesture, both strike in a fight, and
            // they stir with the breath in "pause" (a negative turn about x lifts an arm forward).
            const std::string b = bone;
            const bool spine = b == "spine";
            const float rise = spine && !shortMove ? -2.0f : 0.0f;
            float turn = spine ? lean : 0.0f;
            if (b == "arm_l" || b == "arm_r") {
                const bool right = b == "arm_r";
                turn = name == "bend"      ? -0.9f
                       : name == "gesture" ? (right ? -2.2f : -0.3f)
                       : fight             ? (right ? -1.5f : -0.9f)
                                           : -0.08f;
            } else if (fight && (b == "leg_l" || b == "leg_r")) {
                turn = b == "leg_l" ? -0.35f : 0.25f; // a lunge
            }
            const Quaternion leaning = Quaternion::FromAxisAngle(Vec3(1, 0, 0), turn);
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

namespace {

// The door's hierarchy: the frame and the leaf's hinge hang from the reference bone on the ground.
const char *const kDoorBones[] = {"frame", "hinge"};
constexpr float kDoorWidth = 120.0f, kDoorHeight = 220.0f, kDoorPost = 12.0f;
// How far the leaf turns open about its hinge.
constexpr float kDoorSwing = 1.7f;

// Local x across the doorway, or local z when the door stands across z.
Vec3 DoorAxes(float across, float y, float through, bool acrossZ) {
    return acrossZ ? Vec3(through, y, across) : Vec3(across, y, through);
}

std::vector<DbEntry<DbNode>> DoorNodes(bool acrossZ) {
    std::vector<DbEntry<DbNode>> nodes;
    auto add = [&](const DbNode &n) { nodes.push_back({n.name, 11, n}); };
    add(Node(kReference, "", "", true, Vec3(0, 0, 0)));
    add(Node("body", "", "body", false, Vec3(0, 0, 0)));
    add(Node("frame", kReference, "", true, Vec3(0, 0, 0)));
    add(Node("hinge", kReference, "", true, DoorAxes(-kDoorWidth / 2, 0, 0, acrossZ)));
    return nodes;
}

} // namespace

DbFile DemoDoorModel(bool acrossZ) {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};
    BodyBuilder door("body");
    const float half = kDoorWidth / 2, post = kDoorPost;
    const auto at = [&](float across, float y, float through) { return DoorAxes(across, y, through, acrossZ); };
    // Two posts and a lintel (4-sided prisms are boxes: a radius r gives half-sides of 0.707 r).
    for (const float x : {-half - post / 2, half + post / 2})
        door.Limb(at(x, 0, 0), at(x, -kDoorHeight - post, 0), post * 0.75f, post * 0.75f, 1.2f, 4, 0, kCloak);
    door.Limb(at(-half - post, -kDoorHeight - post / 2, 0), at(half + post, -kDoorHeight - post / 2, 0), post * 0.75f,
              post * 0.75f, 1.2f, 4, 0, kCloak);
    // The leaf, planks between two braces, turning about the hinge at the left post.
    door.Limb(at(-half + 1, -kDoorHeight / 2, 0), at(half - 1, -kDoorHeight / 2, 0), kDoorHeight / 2 / 0.7071f - 2,
              kDoorHeight / 2 / 0.7071f - 2, 0.035f, 4, 1, kShirt);
    for (const float y : {-40.0f, -kDoorHeight + 40})
        door.Limb(at(-half + 3, y, -4), at(half - 3, y, -4), 8.0f, 8.0f, 0.5f, 4, 1, kBelt);
    door.Limb(at(half - 18, -kDoorHeight / 2, -5), at(half - 18, -kDoorHeight / 2 + 4, -9), 3.0f, 3.0f, 1.0f, 6, 1,
              kTrim); // the handle
    file.meshes.push_back({"body", 11,
                           door.Finish("wood", std::vector<std::string>(std::begin(kDoorBones), std::end(kDoorBones))),
                           {}});
    file.nodes = DoorNodes(acrossZ);
    DbMaterial wood = Material("wood", 0xFF8B5A2B);
    wood.maps[2] = "porte.tga"; // tools/demo_textures.h
    wood.flags = 0x40000;
    file.materials.push_back({"wood", 11, wood});
    return file;
}

DbFile DemoDoorAnimation(const std::string &name, bool acrossZ) {
    DbFile file;
    file.nodes = DoorNodes(acrossZ);
    // "shut" and "ajar" hold a pose; "open" and "close" swing the leaf over a second.
    const bool swings = name == "open" || name == "close";
    const uint32_t length = swings ? 31 : 11;
    const float from = name == "shut" || name == "open" ? 0.0f : kDoorSwing;
    const float to = name == "shut" || name == "close" ? 0.0f : kDoorSwing;
    for (const auto &entry : file.nodes) {
        const DbNode &node = entry.record;
        if (node.kind != 1)
            continue;
        DbAnimTrack track;
        track.name = node.name;
        track.length = length;
        const bool hinge = node.name == "hinge";
        const int32_t last = static_cast<int32_t>(length) - 1;
        for (int32_t t = 0; t <= last; t += swings ? 5 : last) {
            // The leaf eases out of its swing: the last keys come closer together.
            const float f = static_cast<float>(t) / static_cast<float>(last);
            const float eased = 1.0f - (1.0f - f) * (1.0f - f);
            const float angle = hinge ? from + (to - from) * eased : 0.0f;
            track.linearRotKeys.push_back({t, Quaternion::FromAxisAngle(Vec3(0, 1, 0), angle)});
            track.linearPosKeys.push_back({t, node.position});
            track.linearScaleKeys.push_back({t, Vec3(1, 1, 1)});
        }
        file.animTracks.push_back({node.name, 11, track});
    }
    return file;
}

std::string DemoDoorAutomaton(const std::string &prefix) {
    // Events 7 ("ouvrir") and 8 ("fermer") are the door's own; the "open" and "close" states end
    // where the door record waits for them.
    return "perso\n"
           "pause " + prefix + "shut break\n{\nouvrir open\ndefault pause\n}\n"
           "open " + prefix + "open\n{\ndefault ouverte\n}\n"
           "ouverte " + prefix + "ajar break\n{\nfermer close\ndefault ouverte\n}\n"
           "close " + prefix + "close\n{\ndefault pause\n}\n"
           "end\n";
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
           WriteText(objects / "Hero" / "hero.aut", DemoHeroAutomaton(), error) &&
           WriteDbFile((objects / "Hero" / "compagnon.db").string(), DemoPersonModel(PersonLook::Companion), error) &&
           WriteDbFile((objects / "Hero" / "druide.db").string(), DemoPersonModel(PersonLook::Druid), error) &&
           WriteDemoDoor(objects, "porte", "porte_", true, error);
}

bool WriteDemoDoor(const std::filesystem::path &objects, const std::string &name, const std::string &prefix,
                   bool inMetres, std::string &error) {
    std::error_code ec;
    std::filesystem::create_directories(objects / "Porte", ec);
    const auto scaled = [&](DbFile file) { return inMetres ? InMetres(std::move(file)) : file; };
    // The hall's door stands in its gate, across z; the plain's faces the opening camera.
    const bool acrossZ = !inMetres;
    if (!WriteDbFile((objects / "Porte" / (name + ".db")).string(), scaled(DemoDoorModel(acrossZ)), error) ||
        !WriteText(objects / "Hero" / (name + ".aut"), DemoDoorAutomaton(prefix), error))
        return false;
    for (const char *animation : {"shut", "open", "ajar", "close"})
        if (!WriteDbFile((objects / "Hero" / (prefix + animation + ".db")).string(),
                         scaled(DemoDoorAnimation(animation, acrossZ)), error))
            return false;
    return true;
}

} // namespace tools
