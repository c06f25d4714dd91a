// Projected shadows in software: ten casters of 500 triangles each, per iteration each one's
// set-up (light camera fitted, ground outline built), its silhouette drawn from the light into its
// 128 x 128 depth map, and its outline filled on the 256 x 256 shadow texture by the shadow spans
// against a warm shadow depth map. Counter: the ratio to the warm frame copy (bench/bench_clock.h;
// target at most 20), microseconds per caster, and how many texels the
// shadows darkened and silhouette cells the first caster's map holds.
#include "bench/bench_clock.h"
#include "entities/entite.h"
#include "entities/objman.h"
#include "framework/data_roots.h"
#include "framework/ini_file.h"
#include "geometry/camera.h"
#include "geometry/mesh_object.h"
#include "geometry/mesh_geometry.h"
#include "geometry/model_db.h"
#include "geometry/screen_rect.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "host/clock.h"
#include "media/sound_flags.h"
#include "platform/display_format.h"
#include "platform/display_setup.h"
#include "raster/coverage_mask.h"
#include "scene3d/projected_shadow.h"
#include "scene3d/scene3d.h"
#include "tools/db_writer.h"
#include "tools/demo_entities.h"
#include "tools/demo_models.h"
#include "tools/demo_prologue.h"
#include "tools/mkdemo.h"
#include "warp/warp_view.h"
#include "world/dec_man.h"
#include "world/level_world.h"
#include "world/tracker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kCasters = 10;
constexpr int kColumns = 25;
constexpr int kRows = 10;

// A standing panel of 500 triangles, 1 unit wide and 2 tall, its foot at the origin (y down).
CModelMesh MakeCaster() {
    DbMeshNode node;
    node.name = "caster";
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float x = -0.5f + static_cast<float>(c) / kColumns;
            const float y = -2.0f * static_cast<float>(r) / kRows;
            node.vertices.push_back(Vec3(x, y, 0.1f * x * x));
        }
    auto at = [](int r, int c) { return static_cast<uint16_t>(r * (kColumns + 1) + c); };
    auto triangle = [&](uint16_t a, uint16_t b, uint16_t c) {
        const Vec3 &pa = node.vertices[a], &pb = node.vertices[b], &pc = node.vertices[c];
        const Vec3 e1 = pb - pa, e2 = pc - pa;
        Vec3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        n = n * (1.0f / std::sqrt(n.LengthSquared()));
        for (uint16_t i : {a, b, c}) {
            node.faceIndices.push_back(i);
            node.cornerColours.push_back(0xFFFFFFFF);
            node.cornerNormals.push_back(n);
        }
        node.uvs.insert(node.uvs.end(), {Vec2(), Vec2(), Vec2()});
        node.facePlanes.push_back({n, Vec3::Dot(n, pa)});
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            triangle(at(r, c), at(r + 1, c), at(r, c + 1));
            triangle(at(r + 1, c), at(r + 1, c + 1), at(r, c + 1));
        }
    node.vertexCount = static_cast<uint32_t>(node.vertices.size());
    node.faceCount = static_cast<uint32_t>(node.facePlanes.size());
    node.cornerCount = static_cast<uint32_t>(node.faceIndices.size());
    node.materialNames = {"caster"};
    node.faceMaterials.assign(node.faceCount, 0);
    node.materialFaceCounts = {static_cast<uint16_t>(node.faceCount)};
    CBoundingBox &box = node.transform;
    box.centre = Vec3(0, -1.0f, 0.0f);
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = 0.5f;
    box.extents[1] = 1.0f;
    // As deep as wide: the ground around the foot, where the shadow falls, is inside the outline.
    box.extents[2] = 0.5f;
    box.radius = std::sqrt(0.25f + 1.0f + 0.25f);
    CModelMesh mesh;
    CompileMeshGeometry(node, mesh, 0x12);
    return mesh;
}

struct ShadowScene {
    ShadowScene() : scene(nullptr, nullptr, SHADOW_PROJECTED) {
        mesh = MakeCaster();
        texture.Create(256, 256, CPixelFormat::FromCode(140));
        depth.Create(256, 256, CPixelFormat::FromCode(168));
        mask.Resize(256, 256);
        scene.Default.SetFieldOfView(1.3f, 256, 256, 256, 256);
        scene.Default.SetCentre(128.0f, 128.0f);
        scene.Default.SetViewportRect(0, 255, 255, 0);
        scene.Default.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, -4.0f, -12.0f));
        scene.Default.frame.SetOrientation(CFrame3D::WorldFrame(),
                                           Quaternion::FromAxisAngle(Vec3(1, 0, 0), -0.3f));
        lightPosition = Vec3(2.0f, -30.0f, 8.0f);
        // The ground (y = 0) as the shadow map sees it: each cell 2^31 / z of the ground's point.
        depth.Lock(kSurfaceLockWrite, 0);
        const Vec3 eye = WorldPosition(&scene.Default.frame);
        for (int y = 0; y < 256; ++y) {
            auto *cells = reinterpret_cast<uint32_t *>(depth.Row(y));
            for (int x = 0; x < 256; ++x) {
                const Vec3 local((static_cast<float>(x) - 128.0f) * scene.Default.invFocalX,
                                 (static_cast<float>(y) - 128.0f) * scene.Default.invFocalY, 1.0f);
                const Vec3 along = scene.Default.frame.PointToWorld(local) - eye;
                const float t = along.y > 0.0f ? -eye.y / along.y : 0.0f;
                cells[x] = t > 1.0f ? static_cast<uint32_t>(2147483648.0 / t) : 0u;
            }
        }
        depth.Unlock();
        for (int k = 0; k < kCasters; ++k) {
            auto entity = std::make_unique<Entite>(nullptr, "caster", k, &model, nullptr, 0, 0, 100, 0.0f, 0.0f,
                                                   0.0f, -1, 0);
            const Vec3 at(-4.5f + static_cast<float>(k), 0.0f, static_cast<float>(k % 3));
            entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), at);
            CNamedFrame &node = entity->meshFrames.frames.emplace_back();
            node.name = "caster";
            node.mesh = &mesh;
            node.frame.SetPosition(CFrame3D::WorldFrame(), at);
            casters.push_back(std::move(entity));
        }
    }

    void Draw() {
        mask.Clear();
        // White between frames, as the scene leaves it after applying it.
        ClearSurface(texture, ColourARGB(255, 255, 255, 255));
        for (auto &entity : casters) {
            scene.camShadows.frame.SetPosition(CFrame3D::WorldFrame(), lightPosition);
            entity->PrepareShadow(&scene.Default, &scene.camShadows, &texture, &depth, mask);
            CProjectedShadow &shadow = entity->projectedShadow;
            if (shadow.outline.empty())
                continue;
            scene.RenderEntitySilhouette(entity.get());
            shadow.colour = ColourARGB(151, 151, 151, 151);
            CSurfaceLockScope t(texture, kSurfaceLockWrite);
            CSurfaceLockScope d(depth, kSurfaceLockWrite);
            CSurfaceLockScope m(shadow.lightDepthMap, kSurfaceLockWrite);
            shadow.DrawOutline();
            ++drawn;
        }
    }

    CScene3D scene;
    CStaticMeshObject model{"caster", 3, 100, nullptr, 0, 0, 1, 0, 1, 0};
    CModelMesh mesh;
    CMipSurface texture;
    CMipSurface depth;
    CCoverageMask mask;
    Vec3 lightPosition;
    std::vector<std::unique_ptr<Entite>> casters;
    int64_t drawn = 0;
};

void BM_ProjectedShadows(benchmark::State &state) {
    ShadowScene scene;
    scene.Draw();
    const double unit = WarmFrameCopySeconds();
    double seconds = 0.0;
    int64_t runs = 0;
    scene.drawn = 0;
    for (auto _ : state) {
        const double begin = ThreadSeconds();
        scene.Draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = runs ? seconds / static_cast<double>(runs) : 0.0;
    ReportWarmCopyRatio(state, perRun, unit);
    state.counters["us_per_caster"] = perRun * 1e6 / kCasters;
    // How much of the shadow texture the last iteration darkened, and how much of the silhouettes
    // the light depth maps hold: both must be well above 0 for the figure to mean anything.
    {
        CSurfaceLockScope lock(scene.texture, kSurfaceLockRead);
        const auto *texels = reinterpret_cast<const uint16_t *>(scene.texture.data);
        int64_t shaded = 0;
        for (int i = 0; i < 256 * 256; ++i)
            shaded += texels[i] != 0x0FFF;
        state.counters["shadow_texels"] = static_cast<double>(shaded);
        CMipSurface &map = scene.casters[0]->projectedShadow.lightDepthMap;
        CSurfaceLockScope mapLock(map, kSurfaceLockRead);
        const auto *cells = reinterpret_cast<const uint16_t *>(map.data);
        int64_t covered = 0;
        for (int i = 0; i < 128 * 128; ++i)
            covered += cells[i] != 0;
        state.counters["silhouette_cells"] = static_cast<double>(covered);
    }
    state.counters["casters_drawn"] = runs ? static_cast<double>(scene.drawn) / static_cast<double>(runs) : 0.0;
}
BENCHMARK(BM_ProjectedShadows)->Unit(benchmark::kMicrosecond);

} // namespace

// The demo's object pass: a demo installation written into a temporary folder, the prologue's
// area entered on the fully software display with the opening's cast standing where a new game
// puts them (the guide holding his staff), one whole frame rendered so that the target and its
// depth are warm, then per iteration DrawObjectsSoftware from the opening camera into the warp
// view's picture and z-buffer (both restored from the frame's copies between iterations, outside
// the timing). Counter: the ratio to the warm frame copy (target at most 4), and how many pixels the pass changed.
//
// The crowd: the same installation with the hero's model replaced by a generated skinned character
// of 1,500 textured triangles (written with the model writer), thirty of them standing in three
// rows on the plain before the opening camera (turned to look ahead instead of down at the player),
// each about 60 x 150 pixels, every one with its blob shadow. The same pass is timed. Counters: the
// ratio to the warm frame copy (target at most 250), nanoseconds per submitted triangle, microseconds
// per pass, the mean screen rectangle of the characters' boxes, how many were visible, how many
// blobs they cast and how many pixels the pass changed.
namespace {

namespace fs = std::filesystem;

std::string DemoFolder(const std::string &root, const char *key) {
    char buffer[512];
    ReadIniString((root + "\\System\\TAMBOATH.INI").c_str(), "Paths", key, buffer, sizeof buffer, "");
    return std::string(buffer) + "\\";
}

constexpr int kCrowd = 30;
constexpr int kCrowdTriangles = 1500;
constexpr int kCrowdRows = 3;
// The rows stand where a character is 165, 150 and 135 pixels tall.
constexpr float kRowHeights[kCrowdRows] = {165.0f, 150.0f, 135.0f};

// Boxes cut into grids of faces, each box bound to one bone, every corner with its face's normal
// and texture coordinates running across each face.
class GridBoxBuilder {
public:
    // segments: how many cells along x, y and z.
    void AddBox(const Vec3 &centre, const Vec3 &half, const int segments[3], uint8_t bone) {
        // Corner bits: 1 is +x, 2 is +y, 4 is +z; each quad winds so that (b - a) x (c - a)
        // points out of the box.
        static const int kQuads[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        auto corner = [&](int bits) {
            return Vec3(centre.x + ((bits & 1) ? half.x : -half.x), centre.y + ((bits & 2) ? half.y : -half.y),
                        centre.z + ((bits & 4) ? half.z : -half.z));
        };
        auto axisOf = [](int a, int b) { return (a ^ b) == 1 ? 0 : (a ^ b) == 2 ? 1 : 2; };
        for (const auto &quad : kQuads) {
            const Vec3 origin = corner(quad[0]);
            const Vec3 alongU = corner(quad[1]) - origin, alongV = corner(quad[3]) - origin;
            const int cellsU = segments[axisOf(quad[0], quad[1])], cellsV = segments[axisOf(quad[0], quad[3])];
            Vec3 n(alongU.y * alongV.z - alongU.z * alongV.y, alongU.z * alongV.x - alongU.x * alongV.z,
                   alongU.x * alongV.y - alongU.y * alongV.x);
            n = n * (1.0f / std::sqrt(n.LengthSquared()));
            const uint16_t base = static_cast<uint16_t>(mesh_.vertices.size());
            for (int j = 0; j <= cellsV; ++j)
                for (int i = 0; i <= cellsU; ++i) {
                    mesh_.vertices.push_back(origin + alongU * (static_cast<float>(i) / cellsU) +
                                             alongV * (static_cast<float>(j) / cellsV));
                    mesh_.vertexBones.push_back(bone);
                }
            auto at = [&](int i, int j) { return static_cast<uint16_t>(base + j * (cellsU + 1) + i); };
            auto uv = [&](int i, int j) {
                return Vec2(static_cast<float>(i) / cellsU, static_cast<float>(j) / cellsV);
            };
            for (int j = 0; j < cellsV; ++j)
                for (int i = 0; i < cellsU; ++i) {
                    AddTriangle({at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {uv(i, j), uv(i + 1, j), uv(i + 1, j + 1)},
                                n);
                    AddTriangle({at(i, j), at(i + 1, j + 1), at(i, j + 1)}, {uv(i, j), uv(i + 1, j + 1), uv(i, j + 1)},
                                n);
                }
        }
    }

    DbMeshNode Finish(const DbMeshNode &like) {
        DbMeshNode mesh = mesh_;
        mesh.name = like.name;
        mesh.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
        mesh.faceCount = static_cast<uint32_t>(mesh.facePlanes.size());
        mesh.cornerCount = static_cast<uint32_t>(mesh.faceIndices.size());
        mesh.materialNames = like.materialNames;
        mesh.faceMaterials.assign(mesh.faceCount, 0);
        mesh.materialFaceCounts = {static_cast<uint16_t>(mesh.faceCount)};
        mesh.boneNames = like.boneNames;
        tools::FitMeshBox(mesh);
        return mesh;
    }

private:
    void AddTriangle(std::initializer_list<uint16_t> corners, std::initializer_list<Vec2> uvs, const Vec3 &n) {
        for (uint16_t c : corners) {
            mesh_.faceIndices.push_back(c);
            mesh_.cornerColours.push_back(0xFFFFFFFF);
            mesh_.cornerNormals.push_back(n);
        }
        mesh_.uvs.insert(mesh_.uvs.end(), uvs);
        mesh_.facePlanes.push_back({n, Vec3::Dot(n, mesh_.vertices[*corners.begin()])});
    }

    DbMeshNode mesh_;
};

// The demo hero with a body of 1,500 triangles, 1.5 units tall and about 0.6 wide (+y down, the
// feet at 0), on the hero's own skeleton, material and texture, so that his animations still fit;
// in metres, as the player's type in the opening's module is.
tools::DbFile CrowdCharacterModel() {
    tools::DbFile file = tools::DemoHeroModel();
    // The hero's bones in order: hip, spine, left leg, right leg.
    constexpr uint8_t kSpine = 1, kLeftLeg = 2, kRightLeg = 3;
    static const int kLeg[3] = {3, 10, 2}, kTorso[3] = {9, 9, 3}, kHead[3] = {4, 4, 4}, kArm[3] = {2, 9, 2};
    GridBoxBuilder builder;
    builder.AddBox(Vec3(-10, -45, 0), Vec3(8, 45, 8), kLeg, kLeftLeg);
    builder.AddBox(Vec3(10, -45, 0), Vec3(8, 45, 8), kLeg, kRightLeg);
    builder.AddBox(Vec3(0, -112.5f, 0), Vec3(20, 22.5f, 11), kTorso, kSpine);
    builder.AddBox(Vec3(0, -142.5f, 0), Vec3(8, 7.5f, 8), kHead, kSpine);
    builder.AddBox(Vec3(-25, -110, 0), Vec3(5, 22, 5), kArm, kSpine);
    builder.AddBox(Vec3(25, -110, 0), Vec3(5, 22, 5), kArm, kSpine);
    DbMeshNode &body = file.meshes.front().record;
    body = builder.Finish(body);
    return tools::InMetres(file);
}

struct DemoObjectScene {
    // crowd: the generated crowd stands before the camera instead of the opening's cast.
    explicit DemoObjectScene(bool crowd = false) : crowd(crowd) {}

    // The model of the player's type in the opening's module, whichever folder the settings put it in.
    bool ReplaceHeroModel(std::string &error) {
        for (const auto &entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().filename() == "apprenti.db" && entry.path().parent_path().filename() == "Hero") {
                const tools::DbFile model = CrowdCharacterModel();
                if (model.meshes.front().record.faceCount != kCrowdTriangles) {
                    error = "the crowd's character is not 1,500 triangles";
                    return false;
                }
                return tools::WriteDbFile(entry.path().string(), model, error);
            }
        }
        error = "no model of the player's type in the installation";
        return false;
    }

    // Thirty characters of the player's definition in three rows of ten across the camera's view,
    // each row where the characters stand as tall on screen as the row's height.
    bool PlaceCrowd(CCameraView &view, std::string &error) {
        ObjMan &objects = *world->objMan;
        std::vector<Entite *> cast;
        for (Entite *entity = objects.IterFirst(-1, false, false, true); entity;
             entity = objects.IterNext(-1, false, false, true))
            if (entity->id == 425 || entity->id >= kCrowdIdBase)
                cast.push_back(entity);
        if (static_cast<int>(cast.size()) != kCrowd) {
            error = "the crowd has " + std::to_string(cast.size()) + " characters";
            return false;
        }
        const Vec3 eye = WorldPosition(&view.frame);
        Vec3 ahead = view.frame.PointToWorld(Vec3(0, 0, 1)) - eye;
        ahead.y = 0.0f;
        ahead = ahead * (1.0f / std::sqrt(ahead.LengthSquared()));
        const Vec3 across(-ahead.z, 0.0f, ahead.x);
        // The body's box is in the root frame's units; its height in the world's.
        Entite &probe = *cast.front();
        uint32_t faces = 0;
        for (CNamedFrame &node : probe.meshFrames.frames)
            if (node.mesh)
                faces += node.mesh->faceCount;
        if (faces != kCrowdTriangles) {
            error = "the crowd's characters draw " + std::to_string(faces) + " triangles, not 1,500";
            return false;
        }
        const CBoundingBox standing = BodyBox(probe);
        const float height = std::sqrt(
            (probe.rootFrame->PointToWorld(Vec3(0, standing.extents[1], 0)) - probe.rootFrame->PointToWorld(Vec3()))
                .LengthSquared()) *
            2.0f;
        for (int row = 0; row < kCrowdRows; ++row) {
            // Walk away from the eye until a character there is no taller than the row's height.
            const float step = height * 0.01f;
            float distance = step;
            for (; distance < height * 100.0f; distance += step) {
                CFrame3D place;
                place.SetPosition(CFrame3D::WorldFrame(), Vec3(eye.x, 0.0f, eye.z) + ahead * distance);
                probe.PlaceAtFrame(&place, false);
                const COptIntRect seen = GetBoxScreenRect(view, probe.rootFrame, standing);
                if (seen.valid && seen.top > view.viewTop && seen.bottom < view.viewBottom &&
                    static_cast<float>(seen.bottom - seen.top) <= kRowHeights[row])
                    break;
            }
            // Ten characters 72 pixels apart spread over the screen's width.
            const float spacing = 72.0f * height / kRowHeights[row];
            for (int k = 0; k < kCrowd / kCrowdRows; ++k) {
                Entite *entity = cast[static_cast<size_t>(row * (kCrowd / kCrowdRows) + k)];
                const float offset = (static_cast<float>(k) - 4.5f + 0.5f * static_cast<float>(row % 2)) * spacing;
                CFrame3D place;
                place.SetPosition(CFrame3D::WorldFrame(),
                                  Vec3(eye.x, 0.0f, eye.z) + ahead * distance + across * offset);
                entity->PlaceAtFrame(&place, false);
            }
        }
        return true;
    }

    // The box of the character's body at rest, in its root frame.
    static CBoundingBox BodyBox(Entite &entity) {
        for (CNamedFrame &node : entity.meshFrames.frames)
            if (node.mesh)
                return node.mesh->box;
        return {};
    }

    bool Open(std::string &error) {
        root = fs::temp_directory_path() / ("tbo_bench_demo_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((root.string() + "/").c_str());
        if (!tools::MakeDemo(root.string(), error) || (crowd && !ReplaceHeroModel(error)))
            return false;
        SoundIsOpen = 0;
        host::SetTestClock([this] { return now; });
        if (!EnumDisplayDrivers() ||
            !OpenDisplayMode("software", 800, 600, false, "bench", 1, kDisplayTypePlain)) {
            error = "no software display";
            return false;
        }
        const std::string base = root.string();
        world = std::make_unique<CLevelWorld>(
            DemoFolder(base, "Script Decor").c_str(), DemoFolder(base, "Modules Decor").c_str(),
            DemoFolder(base, "Objets").c_str(), DemoFolder(base, "Warps").c_str(), DemoFolder(base, "Sound").c_str(),
            tools::kDemoEventScript, SHADOW_BLOB, 0, 0);
        if (!world->Init() || !world->LoadLandscape(tools::kDemoPrologueQuest, true)) {
            error = "the prologue's landscape does not load";
            return false;
        }
        ObjMan &objects = *world->objMan;
        if (crowd) {
            // The player and 29 more of his definition, all on his start box until placed.
            if (!objects.AddPerso(425, 11, tools::kDemoPrologueArea, -1)) {
                error = "the player cannot be placed";
                return false;
            }
            for (int k = 1; k < kCrowd; ++k)
                if (!objects.AddPerso(425, 11, tools::kDemoPrologueArea, kCrowdIdBase + k)) {
                    error = "crowd character " + std::to_string(k) + " cannot be placed";
                    return false;
                }
        } else {
            // The opening's visible cast on their boxes, the guide's staff in his right hand.
            for (const auto &[id, box] :
                 {std::pair<int32_t, int32_t>{425, 11}, {424, 16}, {427, 4}, {428, 3}, {429, 5}})
                if (!objects.AddPerso(id, box, tools::kDemoPrologueArea, -1)) {
                    error = "character " + std::to_string(id) + " cannot be placed";
                    return false;
                }
            if (!objects.AddObject(1194, -1, tools::kDemoPrologueArea) || !objects.AttachHeld(424, 1194, 1)) {
                error = "the guide's staff cannot be placed";
                return false;
            }
        }
        // The opening's camera, aimed at the player as the tracker aims it.
        world->SetPlayer(425);
        world->SelectCamera(4, -1, false);
        world->SetTrackerTarget(425);
        world->AimCamera(false);
        for (int i = 0; i < 3; ++i) {
            now += 0.033;
            if (world->Update() < 0) {
                error = "the world does not update";
                return false;
            }
        }
        if (!world->tracker || !world->tracker->currentCamera) {
            error = "no opening camera";
            return false;
        }
        target.Create(800, 600, ScreenFormat);
        world->Render(&target, nullptr, 0);

        CScene3D &scene = *world->scene;
        GCamera &camera = *world->tracker->currentCamera;
        module = camera.owner;
        if (crowd) {
            // The opening camera looks steeply down at the player; the crowd is seen from the same
            // place looking ahead, a little down, so that the characters stand upright on screen.
            camera.view.frame.SetOrientation(CFrame3D::WorldFrame(),
                                             Quaternion::LookRotation(Vec3(0.0f, 0.3f, -1.0f), Vec3(0, -1, 0)));
        }
        // The frame's view, as the scene sets it up from its projection area.
        view = std::make_unique<CCameraView>(camera.view);
        view->SetWidth(scene.projectionWidth);
        view->SetHeight(scene.projectionHeight);
        view->SetCentre(static_cast<float>(scene.projectionX + scene.projectionWidth / 2),
                       static_cast<float>(scene.projectionY + scene.projectionHeight / 2));
        view->SetViewportRect(scene.projectionY, scene.projectionY + scene.projectionHeight - 1,
                             scene.projectionX + scene.projectionWidth - 1, scene.projectionX);
        if (crowd) {
            if (!PlaceCrowd(*view, error))
                return false;
            world->Render(&target, nullptr, 0);
        }
        float strength = 0.0f;
        CFrame3D *light = nullptr;
        shadowLight = world->decMan->GetShadowViewFrame(module, light, strength) && light;
        if (shadowLight) {
            scene.camShadows.frame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(light));
            scene.camShadows.frame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(light));
        }
        // The frame up to its object pass: the background, the entities' visibility and shadow
        // records, the background's depth under their rectangles.
        CWarpView &warp = *world->warpView;
        warp.Draw(*view, &target);
        scene.PrepareEntities(*view, module, world->decMan->GetLumGroup(module), shadowLight, blobs);
        warp.DrawDepth(*view, nullptr);
        picture = &warp.ownPicture;
        depth = &warp.ownZBuffer;
        pictureCopy = Snapshot(*picture);
        depthCopy = Snapshot(*depth);
        return true;
    }

    ~DemoObjectScene() {
        blobs.Clear();
        world.reset();
        host::SetTestClock({});
        ClearDataRoots();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static std::vector<uint8_t> Snapshot(CSurfaceDesc &surface) {
        CSurfaceLockScope lock(surface, kSurfaceLockRead);
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < surface.height; ++y) {
            const auto *row = static_cast<const uint8_t *>(surface.Row(y));
            bytes.insert(bytes.end(), row, row + size_t(surface.width) * (surface.format.bitCount / 8u));
        }
        return bytes;
    }
    static void Restore(CSurfaceDesc &surface, const std::vector<uint8_t> &bytes) {
        CSurfaceLockScope lock(surface, kSurfaceLockWrite);
        const size_t rowBytes = size_t(surface.width) * (surface.format.bitCount / 8u);
        for (int32_t y = 0; y < surface.height; ++y)
            std::memcpy(surface.Row(y), bytes.data() + size_t(y) * rowBytes, rowBytes);
    }

    void Draw() { world->scene->DrawObjectsSoftware(*view, picture, depth, module, shadowLight, blobs); }

    static constexpr int32_t kCrowdIdBase = 3000;
    bool crowd = false;
    fs::path root;
    double now = 100.0;
    std::unique_ptr<CLevelWorld> world;
    CMipSurface target;
    std::unique_ptr<CCameraView> view;
    int32_t module = 0;
    bool shadowLight = false;
    CObjList blobs;
    CSurfaceDesc *picture = nullptr;
    CSurfaceDesc *depth = nullptr;
    std::vector<uint8_t> pictureCopy;
    std::vector<uint8_t> depthCopy;
};

// Times the object pass alone on a warm target and depth: each run draws over what the previous
// run left, in the cache as a frame's own target is; the depth test passes equal depths, so every
// run draws the same spans as the first (TBO_BENCH_COLD_PASS=1 restores both before every run
// instead, which also pushes the textures out of the cache). The processor time of one pass, with
// its ratio to the warm frame copy measured in the same run.
double TimePasses(benchmark::State &state, DemoObjectScene &scene) {
    const double unit = WarmFrameCopySeconds();
    const char *cold = std::getenv("TBO_BENCH_COLD_PASS");
    const bool restoreEachRun = cold && std::strcmp(cold, "1") == 0;
    double seconds = 0.0;
    int64_t runs = 0;
    scene.Restore(*scene.picture, scene.pictureCopy);
    scene.Restore(*scene.depth, scene.depthCopy);
    for (auto _ : state) {
        if (restoreEachRun) {
            scene.Restore(*scene.picture, scene.pictureCopy);
            scene.Restore(*scene.depth, scene.depthCopy);
        }
        const double begin = ThreadSeconds();
        scene.Draw();
        seconds += ThreadSeconds() - begin;
        ++runs;
    }
    const double perRun = runs ? seconds / static_cast<double>(runs) : 0.0;
    ReportWarmCopyRatio(state, perRun, unit);
    return perRun;
}

// The 16-bit pixels the last pass changed: a pass must draw something for its figure to mean anything.
int64_t PixelsDrawn(DemoObjectScene &scene) {
    const std::vector<uint8_t> drawn = DemoObjectScene::Snapshot(*scene.picture);
    int64_t changed = 0;
    for (size_t i = 0; i + 1 < drawn.size(); i += 2)
        changed += drawn[i] != scene.pictureCopy[i] || drawn[i + 1] != scene.pictureCopy[i + 1];
    return changed;
}

void BM_DemoObjectPass(benchmark::State &state) {
    DemoObjectScene scene;
    std::string error;
    if (!scene.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double perRun = TimePasses(state, scene);
    state.counters["us_per_pass"] = perRun * 1e6;
    state.counters["pixels_drawn"] = static_cast<double>(PixelsDrawn(scene));
}
BENCHMARK(BM_DemoObjectPass)->Unit(benchmark::kMicrosecond);

void BM_Crowd(benchmark::State &state) {
    DemoObjectScene scene(true);
    std::string error;
    if (!scene.Open(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double perRun = TimePasses(state, scene);
    state.counters["ns_per_triangle"] = perRun * 1e9 / (kCrowd * kCrowdTriangles);
    state.counters["us_per_pass"] = perRun * 1e6;
    // The characters' mean size on screen, how many the pass drew, and how many blobs it had.
    double width = 0.0, height = 0.0;
    int visible = 0;
    for (Entite *entity = scene.world->objMan->IterFirst(scene.module, true, true, false); entity;
         entity = scene.world->objMan->IterNext(-1, true, true, false)) {
        if (entity->faceMask == 0 || (entity->id != 425 && entity->id < DemoObjectScene::kCrowdIdBase))
            continue;
        const COptIntRect seen = GetBoxScreenRect(*scene.view, entity->rootFrame, DemoObjectScene::BodyBox(*entity));
        if (!seen.valid)
            continue;
        width += seen.right - seen.left + 1;
        height += seen.bottom - seen.top + 1;
        ++visible;
    }
    state.counters["visible"] = visible;
    state.counters["char_w_px"] = visible ? width / visible : 0.0;
    state.counters["char_h_px"] = visible ? height / visible : 0.0;
    int blobs = 0;
    for (CNamedObject *node = scene.blobs.GetHead(); node; node = node->next)
        ++blobs;
    state.counters["blobs"] = blobs;
    state.counters["pixels_drawn"] = static_cast<double>(PixelsDrawn(scene));
}
BENCHMARK(BM_Crowd)->Unit(benchmark::kMicrosecond);

} // namespace
