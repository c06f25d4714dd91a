#include "tools/demo_hall_objects.h"

#include "tools/file_out.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tools {

const char *const kStandPanelMaterials[kStandPanelCount] = {"rien",  "mat",    "opaque", "cle",
                                                            "ajout", "sombre", "voile"};

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// A bright colour round the colour circle (0 to 1 is one turn): red, yellow, green, cyan, blue,
// magenta.
uint32_t Hue(float turn) {
    const float h = (turn - std::floor(turn)) * 6.0f;
    const auto channel = [h](float centre) {
        float d = std::fabs(h - centre);
        d = std::min(d, 6.0f - d);
        return static_cast<uint32_t>(std::clamp(2.0f - d, 0.0f, 1.0f) * 215.0f + 40.0f);
    };
    return Argb(channel(0.0f), channel(2.0f), channel(4.0f));
}

struct Corner {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    uint32_t colour = 0xFFFFFFFFu;
};

// Builds one mesh out of triangles sorted into face groups; every triangle gets vertices of its
// own, and is wound so that it faces the way its corners' normals point.
class StandMeshBuilder {
public:
    StandMeshBuilder(std::string name, int groups) : name_(std::move(name)), groups_(groups) {}

    void Triangle(int group, Corner a, Corner b, Corner c) {
        const Vec3 outward = a.normal + b.normal + c.normal;
        if (Vec3::Dot(Cross(b.position - a.position, c.position - a.position), outward) < 0.0f)
            std::swap(b, c);
        groups_[group].push_back({a, b, c});
    }

    // A quad with one normal and one colour per corner, its coordinates spanning the rectangle
    // (u0, v0)-(u1, v1) from a to c.
    void Quad(int group, const std::array<Vec3, 4> &p, const Vec3 &n, const std::array<uint32_t, 4> &colours,
              float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
        const Vec2 uv[4] = {Vec2(u0, v0), Vec2(u1, v0), Vec2(u1, v1), Vec2(u0, v1)};
        Corner c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = {p[k], n, uv[k], colours[k]};
        Triangle(group, c[0], c[1], c[2]);
        Triangle(group, c[0], c[2], c[3]);
    }

    // A box around the centre; its texture repeats every `tile` units.
    void Box(int group, const Vec3 &centre, const Vec3 &half, float tile, uint32_t colour) {
        const float h[3] = {half.x, half.y, half.z};
        for (int axis = 0; axis < 3; ++axis)
            for (const float side : {-1.0f, 1.0f}) {
                const int i = (axis + 1) % 3, j = (axis + 2) % 3;
                std::array<Vec3, 4> p;
                const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    float v[3];
                    v[axis] = side * h[axis];
                    v[i] = su[k] * h[i];
                    v[j] = sv[k] * h[j];
                    p[k] = centre + Vec3(v[0], v[1], v[2]);
                }
                float n[3] = {0, 0, 0};
                n[axis] = side;
                Quad(group, p, Vec3(n[0], n[1], n[2]), {colour, colour, colour, colour}, 0.0f, 0.0f,
                     2.0f * h[i] / tile, 2.0f * h[j] / tile);
            }
    }

    // A globe of smooth normals, its corners coloured round the equator by their longitude and
    // paler toward the poles.
    void Globe(int group, const Vec3 &centre, float radius, int rings, int segments) {
        const auto corner = [&](int ring, int segment) {
            const float lat = kPi * static_cast<float>(ring) / static_cast<float>(rings);
            const float lon = 2.0f * kPi * static_cast<float>(segment) / static_cast<float>(segments);
            const Vec3 n(std::sin(lat) * std::cos(lon), -std::cos(lat), std::sin(lat) * std::sin(lon));
            Corner c;
            c.position = centre + n * radius;
            c.normal = n;
            const uint32_t hue = Hue(static_cast<float>(segment) / static_cast<float>(segments));
            const float pale = std::fabs(std::cos(lat));
            uint32_t mixed = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const float value = static_cast<float>(hue >> shift & 0xFF);
                mixed |= static_cast<uint32_t>(value + (255.0f - value) * pale) << shift;
            }
            c.colour = mixed;
            return c;
        };
        for (int ring = 0; ring < rings; ++ring)
            for (int segment = 0; segment < segments; ++segment) {
                const Corner a = corner(ring, segment), b = corner(ring, segment + 1);
                const Corner c = corner(ring + 1, segment + 1), d = corner(ring + 1, segment);
                if (ring > 0)
                    Triangle(group, a, b, c);
                if (ring + 1 < rings)
                    Triangle(group, a, c, d);
            }
    }

    // The mesh with its groups in order; corner normals make it lit, coordinates (and their
    // second set, tiling twice as fast) are stored when asked.
    DbMeshNode Finish(const std::vector<std::string> &materials, bool lit, bool coordinates) const {
        DbMeshNode mesh;
        mesh.name = name_;
        mesh.materialNames = materials;
        for (size_t g = 0; g < groups_.size(); ++g) {
            for (const auto &face : groups_[g]) {
                const Vec3 n = Cross(face[1].position - face[0].position, face[2].position - face[0].position)
                                   .Normalized();
                for (const Corner &c : face) {
                    mesh.faceIndices.push_back(static_cast<uint16_t>(mesh.vertices.size()));
                    mesh.vertices.push_back(c.position);
                    mesh.cornerColours.push_back(c.colour);
                    if (lit)
                        mesh.cornerNormals.push_back(c.normal);
                    if (coordinates) {
                        mesh.uvs.push_back(c.uv);
                        mesh.uvs2.push_back(Vec2(c.uv.u * 2.0f + 0.25f, c.uv.v * 2.0f + 0.25f));
                    }
                }
                mesh.facePlanes.push_back({n, Vec3::Dot(n, face[0].position)});
                mesh.faceMaterials.push_back(static_cast<uint8_t>(g));
            }
            mesh.materialFaceCounts.push_back(static_cast<uint16_t>(groups_[g].size()));
        }
        mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
        mesh.faceCount = static_cast<uint32_t>(mesh.facePlanes.size());
        mesh.cornerCount = static_cast<uint32_t>(mesh.faceIndices.size());
        FitMeshBox(mesh);
        return mesh;
    }

private:
    std::string name_;
    std::vector<std::vector<std::array<Corner, 3>>> groups_;
};

DbMaterial StandMaterial(const std::string &name, const std::string &texture, uint32_t flags) {
    DbMaterial m;
    m.maps[0] = name;
    m.maps[2] = texture;
    m.colour1 = 0xFFFFFFFF;
    m.diffuseColour = 0xFFFFFFFF;
    m.colour3 = 0xFFFFFFFF;
    m.colour4 = 0xFFFFFFFF;
    m.value8 = 1.0f;
    m.flags = flags;
    return m;
}

DbNode StandNode(const std::string &name) {
    DbNode n;
    n.name = name;
    n.meshName = name;
    n.typeName = "mesh";
    return n;
}

// A 16-bit texel from 8-bit channels; never 0, the value the colour key takes.
uint32_t Texel(float r, float g, float b) {
    const auto five = [](float c) { return static_cast<uint32_t>(std::clamp(c, 0.0f, 255.0f)) >> 3; };
    const uint32_t value = five(r) << 10 | five(g) << 5 | five(b);
    return value == 0 ? 1u : value;
}

// The wood, the frame around the panels: these give the stand its proportions (units of the hall,
// +y down, facing -z, standing on the origin).
constexpr float kUpright = 158.0f;
constexpr float kPanelTop = -270.0f, kPanelBottom = -188.0f, kPanelZ = 5.0f;
constexpr float kPanelPitch = 42.0f, kPanelWidth = 36.0f;

} // namespace

TgaPicture DemoStandTexture(const std::string &name) {
    TgaPicture picture;
    picture.depth = 16;
    picture.topDown = true;
    const bool plain = name == "et_globe.tga" || name == "et_socle.tga";
    picture.width = picture.height = plain ? 8 : 32;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f - 16.0f, fy = static_cast<float>(y) + 0.5f - 16.0f;
            const float d = std::sqrt(fx * fx + fy * fy);
            uint32_t texel = 0;
            if (name == "et_bois.tga") {
                // Grain along u, waving a little, with a darker line every eight rows.
                const float grain = std::sin(static_cast<float>(y) * 1.3f + std::sin(static_cast<float>(x) * 0.4f));
                const float k = (y % 8 == 0 ? 0.7f : 1.0f) * (0.9f + 0.1f * grain);
                texel = Texel(160.0f * k, 100.0f * k, 52.0f * k);
            } else if (name == "et_opaque.tga") {
                // A gold lozenge edged in dark red on deep blue.
                const float l = std::fabs(fx) + std::fabs(fy);
                texel = l < 10.0f ? Texel(235, 190, 70) : l < 13.0f ? Texel(150, 40, 40) : Texel(40, 70, 165);
            } else if (name == "et_cle.tga") {
                // A lattice of gold: a ring, a cross and a border, with holes between of texel
                // value 0, which the device's keyed copy (1-bit alpha) leaves out. The memory
                // copy keys white out instead, so the software renderer shows the holes black.
                const bool ring = d > 9.0f && d < 13.0f;
                const bool cross = (std::fabs(fx) < 2.0f || std::fabs(fy) < 2.0f) && d < 13.0f;
                const bool border = x < 2 || y < 2 || x >= 30 || y >= 30;
                texel = ring || cross || border ? Texel(235 - d * 3.0f, 190 - d * 3.0f, 60) : 0u;
            } else if (name == "et_ajout.tga") {
                // A glow: bright in the middle, fading out to nothing at the rim.
                const float i = std::pow(std::max(0.0f, 1.0f - d / 16.0f), 1.5f);
                texel = Texel(255.0f * i, 170.0f * i, 60.0f * i);
            } else if (name == "et_sombre.tga") {
                // A soft shadow of a four-pointed star.
                const float star = std::min(std::fabs(fx), std::fabs(fy)) * 3.0f + d;
                texel = star < 18.0f ? Texel(150, 150, 120) : Texel(60, 60, 80);
            } else if (name == "et_voile.tga") {
                // Pale stripes across.
                texel = (x + y) % 8 < 4 ? Texel(190, 230, 200) : Texel(120, 190, 165);
            } else if (name == "et_globe.tga") {
                texel = Texel(150, 200, 240);
            } else {
                texel = Texel(110, 104, 98);
            }
            picture.pixels.push_back(texel);
        }
    return picture;
}

DbFile DemoStandModel() {
    DbFile file;
    file.infoStrings = {{"exporter", "tbotool"}};

    // The frame: uprights, boards and the back behind the panels, warm corners at the front.
    StandMeshBuilder frame("cadre", 1);
    const uint32_t wood = 0xFFFFF2E0u;
    for (const float x : {-kUpright, kUpright})
        frame.Box(0, Vec3(x, -142, 0), Vec3(7, 142, 9), 32, wood);
    frame.Box(0, Vec3(0, -280, 0), Vec3(kUpright + 14, 5, 14), 48, wood);
    frame.Box(0, Vec3(0, -180, 0), Vec3(kUpright, 4, 14), 48, wood);
    frame.Box(0, Vec3(0, -75, 0), Vec3(kUpright, 4, 14), 48, wood);
    frame.Box(0, Vec3(0, -8, 0), Vec3(kUpright + 7, 8, 16), 48, wood);
    frame.Box(0, Vec3(0, -229, 11), Vec3(kUpright - 7, 45, 2), 48, 0xFFE8D8C8u);
    file.meshes.push_back({"cadre", 11, frame.Finish({"bois"}, true, true), {}});

    // The panels: one face group each, its corners in the colours of the circle.
    StandMeshBuilder panels("panneaux", kStandPanelCount);
    for (int i = 0; i < kStandPanelCount; ++i) {
        const float x = (static_cast<float>(i) - 3.0f) * kPanelPitch, w = kPanelWidth / 2.0f;
        const float turn = static_cast<float>(i) / static_cast<float>(kStandPanelCount);
        panels.Quad(i,
                    {Vec3(x - w, kPanelTop, kPanelZ), Vec3(x + w, kPanelTop, kPanelZ),
                     Vec3(x + w, kPanelBottom, kPanelZ), Vec3(x - w, kPanelBottom, kPanelZ)},
                    Vec3(0, 0, -1), {Hue(turn), Hue(turn + 0.08f), Hue(turn + 0.16f), Hue(turn + 0.24f)}, 0.0f,
                    0.0f, 1.0f, 2.0f);
    }
    file.meshes.push_back({"panneaux", 11,
                           panels.Finish(std::vector<std::string>(std::begin(kStandPanelMaterials),
                                                                  std::end(kStandPanelMaterials)),
                                         false, true),
                           {}});

    // The plinth on the lower shelf and the globe on it.
    StandMeshBuilder plinth("socle", 1);
    plinth.Box(0, Vec3(0, -95, 0), Vec3(22, 16, 12), 32, 0xFFC0B8B0u);
    file.meshes.push_back({"socle", 11, plinth.Finish({"socle"}, false, false), {}});
    StandMeshBuilder globe("globe", 1);
    globe.Globe(0, Vec3(0, -140, 0), 28.0f, 8, 16);
    file.meshes.push_back({"globe", 11, globe.Finish({"globe"}, true, false), {}});

    for (const char *name : {"cadre", "panneaux", "socle", "globe"})
        file.nodes.push_back({name, 11, StandNode(name)});

    file.materials.push_back({"bois", 11, StandMaterial("bois", "et_bois.tga", 0)});
    file.materials.push_back({"mat", 11, StandMaterial("mat", "", 0)});
    file.materials.push_back({"opaque", 11, StandMaterial("opaque", "et_opaque.tga", 0)});
    file.materials.push_back({"cle", 11, StandMaterial("cle", "et_cle.tga", 0x1)});
    file.materials.push_back({"ajout", 11, StandMaterial("ajout", "et_ajout.tga", 0x2)});
    file.materials.push_back({"sombre", 11, StandMaterial("sombre", "et_sombre.tga", 0x4)});
    file.materials.push_back({"voile", 11, StandMaterial("voile", "et_voile.tga", 0x2000000)});
    file.materials.push_back({"socle", 11, StandMaterial("socle", "et_socle.tga", 0)});
    file.materials.push_back({"globe", 11, StandMaterial("globe", "et_globe.tga", 0)});
    return file;
}

bool WriteDemoHallObjects(const std::string &objectsFolder, std::string &error) {
    const fs::path objects = objectsFolder;
    std::error_code ec;
    fs::create_directories(objects / "Etagere", ec);
    if (ec) {
        error = "cannot create " + (objects / "Etagere").string() + ": " + ec.message();
        return false;
    }
    if (!WriteDbFile((objects / "Etagere" / "etagere.db").string(), DemoStandModel(), error))
        return false;
    for (const char *name : {"et_bois.tga", "et_opaque.tga", "et_cle.tga", "et_ajout.tga", "et_sombre.tga",
                             "et_voile.tga", "et_globe.tga", "et_socle.tga"})
        if (!WriteFileBytes((objects / name).string(), TgaPictureBytes(DemoStandTexture(name)), error))
            return false;
    return true;
}

} // namespace tools
