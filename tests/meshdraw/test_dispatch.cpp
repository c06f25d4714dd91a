// The variant chosen from the draw flags, seen through the attribute flags of the deferred
// records each variant writes, and the entry's own steps around it.
#include "meshdraw_fixture.h"
#include "scene3d/pipeline_test_mesh.h"

#include <cmath>
#include <limits>
#include <random>
#include <cstring>

using namespace meshdraw_test;

namespace {

// Checks the software path by drawing one face or a small mesh and looking at what it leaves
// behind. A translucent material sends drawn faces to deferredTriangles and deferredVertices,
// where flags, keys and corners can be read; with no material the face goes to the rasteriser at
// once and RecordDraws captures its polygon. DrawSoftware moves the pipeline's stage cursors and
// adds to its lists and counters, so the direct tests build a new pipeline for each draw. The
// entry tests call RenderMeshSoftware repeatedly on one pipeline to see what carries over between
// meshes.
const Vec2 kUv[3] = {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)};

// Draw flags and the attributeFlags expected in the deferred record.
struct DispatchCase {
    uint32_t flags;
    uint32_t attributes;
};

// Each case runs twice, with the face whole and with it cut by the near plane, so both paths of a
// variant are reached.
class Dispatch : public ::testing::TestWithParam<std::tuple<DispatchCase, bool>> {};

TEST_P(Dispatch, EachFlagValueReachesItsVariant) {
    const auto [c, crossing] = GetParam();
    CCameraView view;
    SetUpView(view);
    const Vec3 inside[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    // Only corner 0 differs, moved before the near plane. It gives way to two crossings, so the
    // record has 3 - 1 + 2 = 4 vertices.
    const Vec3 cut[3] = {Vec3(-1, -1, 0.5f), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    OneFaceMesh face(view, crossing ? cut : inside, kUv, &m);
    // Any value but 0 will do: it must be copied into the record and then be reset by the draw.
    face.pipeline.textureLevel = 3;
    face.pipeline.DrawSoftware(view, face.mesh, c.flags);
    ASSERT_EQ(face.pipeline.deferredTriangles.size(), 1u);
    EXPECT_EQ(face.pipeline.deferredTriangles[0].attributeFlags, c.attributes);
    EXPECT_EQ(face.pipeline.deferredTriangles[0].textureLevel, 3);
    EXPECT_EQ(face.pipeline.deferredTriangles[0].vertexCount, crossing ? 4u : 3u);
    EXPECT_EQ(face.pipeline.textureLevel, 0) << "the level is dropped once the mesh is drawn";
    EXPECT_EQ(face.pipeline.facesConsidered, 1u);
    EXPECT_EQ(face.pipeline.facesDrawn, 1u);
    // A cursor moves only if the variant reads that stage; it moves three places for a face
    // because coordinates are stored per corner.
    if (c.attributes & kDeferStage1) {
        EXPECT_EQ(face.pipeline.stageCoords[0], face.coords + 3) << "the stage cursor moves past the face";
    }
    if (c.attributes & kDeferStage2) {
        EXPECT_EQ(face.pipeline.stageCoords[1], face.coords2 + 3);
    }
}

// The expected value is a sum of 1 for diffuse, 2 for specular, 4 for the first stage and 8 for
// the second, so 0x60003 gives 15. The second stage without the first (0x2) or an additional bit
// (0x201) falls to the variant that carries nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Combine(::testing::Values(DispatchCase{0x1, 4}, DispatchCase{0x20001, 5},
                                         DispatchCase{0x40001, 6}, DispatchCase{0x60001, 7},
                                         DispatchCase{0x3, 12}, DispatchCase{0x20003, 13},
                                         DispatchCase{0x40003, 14}, DispatchCase{0x60003, 15},
                                         DispatchCase{0x20000, 1}, DispatchCase{0x40000, 2},
                                         DispatchCase{0x60000, 3}, DispatchCase{0x0, 0},
                                         DispatchCase{0x200, 0}, DispatchCase{0x201, 0}, DispatchCase{0x2, 0},
                                         DispatchCase{0x800, 0}),
                       ::testing::Bool()));

TEST(DispatchFaces, UnclippedDeferredFaceStoresItsCornersAsProjected) {
    CCameraView view;
    SetUpView(view);
    // Three different depths, so that a corner stored in the wrong place would show.
    const Vec3 inside[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 4), Vec3(0, 1, 2)};
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    OneFaceMesh face(view, inside, kUv, &m);
    face.pipeline.DrawSoftware(view, face.mesh, 0x60003);
    ASSERT_EQ(face.pipeline.deferredVertices.size(), 3u);
    const auto &v = face.pipeline.deferredVertices;
    const auto &p = face.pipeline.projectedVertices;
    // Exact equality holds only if the key is formed the same way, by multiplying with the rounded
    // third: (0.2 + 0.25 + 0.5) / 3 is about 0.3167.
    EXPECT_EQ(face.pipeline.deferredTriangles[0].depthKey, (p[0].w + p[1].w + p[2].w) * 0.33333334f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(v[k].x, p[k].sx);
        EXPECT_EQ(v[k].depth, p[k].depth);
        EXPECT_EQ(v[k].diffuse, face.pipeline.diffuseColours[k]);
        EXPECT_EQ(v[k].specular, face.pipeline.specularColours[k]);
        EXPECT_EQ(v[k].u2, face.coords2[k].u);
    }
}

TEST(DispatchFaces, CulledFaceCountsAsConsideredOnlyAndStillMovesTheCursors) {
    CCameraView view;
    SetUpView(view);
    const Vec3 inside[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    OneFaceMesh face(view, inside, kUv, &m);
    // Marks the face as culled after the set-up, which leaves its corners and coordinates intact.
    face.pipeline.faceCodes[0] = CLIP_CULLED;
    face.pipeline.DrawSoftware(view, face.mesh, 0x3);
    EXPECT_TRUE(face.pipeline.deferredTriangles.empty());
    EXPECT_EQ(face.pipeline.facesConsidered, 1u);
    EXPECT_EQ(face.pipeline.facesDrawn, 0u);
    // The coordinates of a skipped face have to be stepped over too, or the next face would read
    // them as its own.
    EXPECT_EQ(face.pipeline.stageCoords[0], face.coords + 3);
    EXPECT_EQ(face.pipeline.stageCoords[1], face.coords2 + 3);
}

// A quad of two faces at depth z, square of half-side h centred at (cx, cy), turned to the eye.
void AddQuad(std::vector<Vec3> &p, std::vector<std::array<uint16_t, 3>> &faces, float cx, float cy, float h,
             float z) {
    // Index of the quad's first corner, so that a second quad added to the same list refers to its
    // own points.
    const uint16_t b = static_cast<uint16_t>(p.size());
    p.push_back(Vec3(cx - h, cy - h, z));
    p.push_back(Vec3(cx + h, cy - h, z));
    p.push_back(Vec3(cx + h, cy + h, z));
    p.push_back(Vec3(cx - h, cy + h, z));
    faces.push_back(pipeline_test::FacingOrigin(p, {b, uint16_t(b + 1), uint16_t(b + 2)}));
    // The two triangles share the diagonal from the first corner to the third.
    faces.push_back(pipeline_test::FacingOrigin(p, {b, uint16_t(b + 2), uint16_t(b + 3)}));
}

CModelMesh QuadMesh(float z, uint32_t groups = 1) {
    std::vector<Vec3> p;
    std::vector<std::array<uint16_t, 3>> faces;
    AddQuad(p, faces, 0, 0, 2, z);
    // The second quad is one unit nearer and shifted to the side, and adds two more faces.
    if (groups == 2)
        AddQuad(p, faces, 1, 0, 2, z - 1);
    CModelMesh mesh;
    // Assigns only the geometry part of the model mesh; the members that CModelMesh adds stay as
    // constructed.
    static_cast<CMeshGeometry &>(mesh) = pipeline_test::MakeMesh(p, faces);
    mesh.flags |= kMeshHasUvs | 0x20;
    // Coordinates are per corner and not per vertex, so one is needed for every corner of every
    // face.
    for (uint32_t c = 0; c < mesh.cornerCount; ++c)
        mesh.uvs.PushBack(Vec2(0.5f, 0.5f));
    if (groups == 2) {
        mesh.materialGroupCount = 2;
        // The group counts must add up to the faces made: two quads of two triangles.
        mesh.materialFaceCounts.Assign(std::array<uint16_t, 2>{2, 2}.data(), 2);
    }
    return mesh;
}

// The pipeline keeps bare pointers to the rasteriser and the options. Both are declared before it,
// so they are destroyed after it.
struct EntryFixture : ::testing::Test {
    void SetUp() override {
        SetUpView(view);
        pipeline.rasterizer = &raster.rasterizer;
        pipeline.drawOptions = &options;
    }
    CCameraView view;
    RasterSetup raster;
    CSoftDrawOptions options;
    CGeometryPipeline pipeline{64, 64, 4};
};

TEST_F(EntryFixture, EmptyLightListClearsTheLightingBits) {
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    CModelMesh mesh = QuadMesh(10);
    mesh.materials = {&m};
    // Lighting asked for but no light: no computed colours, so no diffuse bit.
    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM | PIPE_LIGHTING, 0);
    ASSERT_EQ(pipeline.deferredTriangles.size(), 2u);
    // Only the first stage's bit is left, which comes from the mesh's coordinates.
    EXPECT_EQ(pipeline.deferredTriangles[0].attributeFlags, 4u);
    // With a colour mode selected the mesh points at the pipeline's own colours.
    pipeline.colourMode = 1;
    // Records accumulate over the two calls: 0 and 1 belong to the first mesh, 2 and 3 to the
    // second.
    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM | PIPE_LIGHTING, 0);
    ASSERT_EQ(pipeline.deferredTriangles.size(), 4u);
    EXPECT_EQ(pipeline.deferredTriangles[2].attributeFlags & kDeferDiffuse, kDeferDiffuse);
    // The mode is dropped at the end of the mesh, so it has to be selected again for the next one.
    EXPECT_EQ(pipeline.colourMode, kPipeModeUnset);
}

TEST_F(EntryFixture, MeshWhollyBehindTheEyeCallsNoVariantButStillEnds) {
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    CModelMesh mesh = QuadMesh(-10);
    mesh.materials = {&m};
    pipeline.colourMode = 1;
    // Set to zero beforehand, so that an unchanged value shows that no drawing was timed.
    pipeline.drawTime = 0.0;
    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM, 2);
    EXPECT_EQ(pipeline.drawTime, 0.0);
    EXPECT_EQ(pipeline.facesConsidered, 0u);
    EXPECT_EQ(pipeline.colourMode, kPipeModeUnset);
    // This differs from a drawn mesh, whose level is back at 0 afterwards, while the colour mode
    // is cleared in both cases.
    EXPECT_EQ(pipeline.textureLevel, 2) << "a mesh that is not drawn leaves its level set";
}

TEST_F(EntryFixture, SharedSnapshotMaterialIsCopiedAtEachBinding) {
    CModelMaterial m = Material(MAT_TRANSLUCENT | MAT_SNAPSHOT);
    CModelMesh mesh = QuadMesh(10);
    mesh.materials = {&m};
    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM, 0);
    // Changed between the two draws: the first mesh's records must keep the old alpha of 0.5 and
    // only the second mesh's see 0.25.
    m.colourB.a = 0.25f;
    pipeline.RenderMeshSoftware(view, ObjectFrame(), mesh, PIPE_TRANSFORM, 0);
    ASSERT_EQ(pipeline.materialSnapshots.size(), 2u);
    ASSERT_EQ(pipeline.deferredTriangles.size(), 4u);
    CModelMaterial *first = pipeline.deferredTriangles[0].material;
    CModelMaterial *second = pipeline.deferredTriangles[2].material;
    EXPECT_NE(first, &m);
    // One material object bound twice gives two separate copies, and no record points to the
    // original.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->colourB.a, 0.5f);
    EXPECT_EQ(second->colourB.a, 0.25f);
    // The list is rebuilt for each mesh: one group and the closing null, not the entries of both
    // draws.
    ASSERT_EQ(pipeline.materials.size(), 2u);
    EXPECT_EQ(pipeline.materials.back(), nullptr);
}

} // namespace

namespace {

// Draw flags, and whether the variant hands coordinates and colours on to the rasteriser.
struct DefaultsCase {
    uint32_t flags;
    bool coordinates;
    bool colours;
};

class ImmediateDefaults : public ::testing::TestWithParam<DefaultsCase> {};

// Fields a variant does not carry get fixed values, never what an earlier polygon left there.
TEST_P(ImmediateDefaults, FieldsTheVariantDoesNotCarryAreFixed) {
    const DefaultsCase c = GetParam();
    CCameraView view;
    SetUpView(view);
    const Vec3 inside[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 5), Vec3(0, 1, 5)};
    // A null material makes the face draw at once, so it appears in the recording and not among
    // the deferred records.
    OneFaceMesh face(view, inside, kUv, nullptr);
    face.options.SetupMaterial(face.raster.rasterizer, nullptr, nullptr, 0);
    RecordDraws();
    // The screen vertices are shared between draws. Filling them with 7, a value no check expects,
    // exposes a field that the variant leaves unwritten.
    for (ScreenVertex &s : screenVertices)
        s.u = s.v = s.r = s.g = s.b = 7.0f;
    face.pipeline.DrawSoftware(view, face.mesh, c.flags);
    ASSERT_EQ(Recorded().size(), 1u);
    const auto &p = Recorded()[0];
    ASSERT_EQ(p.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p[k].x, face.pipeline.projectedVertices[k].sx);
        EXPECT_EQ(p[k].w, face.pipeline.projectedVertices[k].w);
        EXPECT_EQ(p[k].u, c.coordinates ? kUv[k].u : 0.0f);
        EXPECT_EQ(p[k].v, c.coordinates ? kUv[k].v : 0.0f);
        // A missing colour becomes 1 in every channel and a missing coordinate 0. When colours are
        // carried, corner 0 is at full strength and the other two have no red or blue.
        const float r = c.colours ? (k == 0 ? 1.0f : 0.0f) : 1.0f;
        EXPECT_EQ(p[k].r, r);
        EXPECT_EQ(p[k].b, r);
    }
}

// Specular alone (0x40000) counts as carrying no colours here, and 0x40003 carries coordinates but
// still gets the fixed colour.
INSTANTIATE_TEST_SUITE_P(Table, ImmediateDefaults,
                         ::testing::Values(DefaultsCase{0x0, false, false},
                                           DefaultsCase{0x40000, false, false},
                                           DefaultsCase{0x20000, false, true}, DefaultsCase{0x1, true, false},
                                           DefaultsCase{0x40003, true, false},
                                           DefaultsCase{0x60001, true, true}));

} // namespace

namespace {

// The immediate face hands the rasteriser each corner's projected x, y and 1/z, its coordinates
// and its colour's bytes over 255, for colours whose channels all differ; a corner with any of its
// four projected values not finite (the depth included, which the screen vertex does not carry)
// draws nothing.
TEST(ImmediateFace, CornersCarryTheirProjectionCoordinatesAndColourBytes) {
    CCameraView view;
    SetUpView(view);
    const Vec3 inside[3] = {Vec3(-1, -1, 5), Vec3(1, -1, 4), Vec3(0, 1, 2)};
    // The bytes differ within each colour, so swapped channels would show. The second has alpha 0
    // and its colour must still come through unscaled.
    const uint32_t colours[3] = {0x80FF7F01u, 0x00123456u, 0xFFFE00FDu};
    const Vec2 uv[3] = {Vec2(0.25f, -3.5f), Vec2(1e-7f, 7.0f), Vec2(-0.0f, 0.125f)};
    for (uint32_t flags : {0x20000u, 0x20001u, 0x20003u, 0x1u}) {
        OneFaceMesh face(view, inside, uv, nullptr);
        for (int k = 0; k < 3; ++k)
            face.pipeline.diffuseColours[k] = colours[k];
        face.options.SetupMaterial(face.raster.rasterizer, nullptr, nullptr, 0);
        RecordDraws();
        face.pipeline.DrawSoftware(view, face.mesh, flags);
        ASSERT_EQ(Recorded().size(), 1u) << std::hex << flags;
        const auto &p = Recorded()[0];
        ASSERT_EQ(p.size(), 3u);
        const bool lit = (flags & 0x20000u) != 0;
        for (int k = 0; k < 3; ++k) {
            const ProjectedVertex &q = face.pipeline.projectedVertices[k];
            EXPECT_EQ(p[k].x, q.sx);
            EXPECT_EQ(p[k].y, q.sy);
            EXPECT_EQ(p[k].w, q.w);
            const bool textured = (flags & 0x1u) != 0;
            EXPECT_EQ(p[k].u, textured ? uv[k].u : 0.0f);
            EXPECT_EQ(p[k].v, textured ? uv[k].v : 0.0f);
            const uint32_t c = colours[k];
            // Multiplies by the rounded 1/255 instead of dividing, because the comparison is
            // exact; 0x80FF7F01 gives 1, about 0.498 and about 0.0039.
            EXPECT_EQ(p[k].r, lit ? static_cast<float>((c >> 16) & 0xFF) * (1.0f / 255.0f) : 1.0f);
            EXPECT_EQ(p[k].g, lit ? static_cast<float>((c >> 8) & 0xFF) * (1.0f / 255.0f) : 1.0f);
            EXPECT_EQ(p[k].b, lit ? static_cast<float>(c & 0xFF) * (1.0f / 255.0f) : 1.0f);
        }
    }
    const float broken[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::nanf("")};
    for (int corner = 0; corner < 3; ++corner)
        for (int lane = 0; lane < 4; ++lane)
            for (float value : broken) {
                // A new face for each of the 36 combinations, so that only one value is broken at
                // a time and the cursors start at the beginning.
                OneFaceMesh face(view, inside, uv, nullptr);
                face.options.SetupMaterial(face.raster.rasterizer, nullptr, nullptr, 0);
                // Steps through the projected vertex as four floats in a row from sx, which relies
                // on that layout.
                float *fields = &face.pipeline.projectedVertices[corner].sx;
                fields[lane] = value;
                RecordDraws();
                face.pipeline.DrawSoftware(view, face.mesh, 0x20001u);
                EXPECT_TRUE(Recorded().empty()) << corner << " " << lane << " " << value;
            }
}

// The variants find a group's drawn faces sixteen face codes at a time. Faces cut into groups of
// every length (longer than sixteen, not multiples of it) must defer the same corners in the same
// order, with the same counts and end cursors, as the same faces in groups of one face each: culled
// faces, faces crossing the near plane and a face with a corner past the pipeline anywhere.
TEST(DispatchFaces, GroupsOfAnyLengthDeferWhatFacesOneByOneDefer) {
    CCameraView view;
    SetUpView(view);
    constexpr uint32_t kFaces = 120, kVertices = 3 * kFaces;
    CModelMaterial m = Material(MAT_TRANSLUCENT);
    // The fixed seed gives the same faces on every run.
    std::mt19937 random(73);
    std::uniform_real_distribution<float> across(-2.0f, 2.0f), deep(2.0f, 8.0f);
    std::vector<Vec3> corners(kVertices);
    std::vector<uint8_t> culled(kFaces), crossing(kFaces);
    for (uint32_t f = 0; f < kFaces; ++f) {
        // About half the faces are culled and a fifth cross the plane; a face may be both, and
        // then culling wins where the codes are set.
        culled[f] = random() % 2;
        crossing[f] = random() % 5 == 0;
        for (uint32_t k = 0; k < 3; ++k)
            corners[3 * f + k] = Vec3(across(random), across(random), crossing[f] && k == 1 ? 0.5f : deep(random));
    }
    std::vector<Vec2> coords(kVertices), coords2(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i) {
        // The corner number is stored in the coordinates, so a cursor that is off by any number of
        // corners gives different records.
        coords[i] = Vec2(float(i), 0.5f);
        coords2[i] = Vec2(0.25f, float(i));
    }
    struct Result {
        std::vector<CDeferredVertex> vertices;
        std::vector<CDeferredTriangle> triangles;
        uint32_t considered = 0, drawn = 0;
        const Vec2 *endCoords = nullptr;
    };
    // Draws the same faces divided into the given groups, on a pipeline of its own so that nothing
    // carries over between runs. The coordinates live outside, which lets the end cursors of
    // different runs be compared as pointers.
    auto run = [&](const std::vector<uint16_t> &groups) {
        CGeometryPipeline pipeline(kVertices, kFaces, 0);
        RasterSetup raster;
        CSoftDrawOptions options;
        CMeshGeometry mesh;
        mesh.faceCount = kFaces;
        mesh.vertexCount = kVertices;
        for (uint32_t i = 0; i < kVertices; ++i) {
            ViewSpaceVertex &v = pipeline.viewVertices[i];
            v.x = corners[i].x;
            v.y = corners[i].y;
            v.z = corners[i].z;
            pipeline.vertexCodes[i] = v.z < view.nearDist ? uint8_t{CLIP_NEAR} : uint8_t{0};
            if (pipeline.vertexCodes[i] == 0) {
                float q[4];
                view.ProjectVertex(q, corners[i]);
                pipeline.projectedVertices[i] = ProjectedVertex{q[0], q[1], q[2], q[3]};
            }
            // The colours carry the vertex number as well, so each stored corner can be traced to
            // its source.
            pipeline.diffuseColours[i] = 0xFF000000u | i;
            pipeline.specularColours[i] = 0x80000000u | (i << 8);
            // Face 77's last corner lies past the pipeline's vertices.
            const uint16_t index = static_cast<uint16_t>(i == 3 * 77 + 2 ? kVertices + 3 : i);
            mesh.indices.PushBack(index);
            mesh.cornerRenderVertex.PushBack(static_cast<uint16_t>(i));
        }
        for (uint32_t f = 0; f < kFaces; ++f)
            pipeline.faceCodes[f] = culled[f] ? uint8_t{CLIP_CULLED} : crossing[f] ? uint8_t{CLIP_NEAR} : uint8_t{0};
        pipeline.finalFaceCodes = pipeline.faceCodes.Data();
        mesh.materialGroupCount = static_cast<uint32_t>(groups.size());
        mesh.materialFaceCounts.Assign(groups.data(), groups.size());
        // Every group has the same material, so the division into groups is the only difference
        // between runs.
        pipeline.materials.assign(groups.size(), &m);
        pipeline.rasterizer = &raster.rasterizer;
        pipeline.drawOptions = &options;
        pipeline.stageCoords[0] = coords.data();
        pipeline.stageCoords[1] = coords2.data();
        pipeline.diffusePointer = pipeline.diffuseColours.Data();
        pipeline.specularPointer = pipeline.specularColours.Data();
        // These flags carry both coordinate sets and both colours, so the comparison covers all
        // the vertex fields a variant can copy.
        pipeline.DrawSoftware(view, mesh, 0x60003);
        return Result{pipeline.deferredVertices, pipeline.deferredTriangles, pipeline.facesConsidered,
                      pipeline.facesDrawn, pipeline.stageCoords[0]};
    };
    // The reference run: with one face in each group, no search ever spans more than one code.
    const Result single = run(std::vector<uint16_t>(kFaces, 1));
    // Ensures that there is enough to compare; about half of the 120 faces should survive culling.
    ASSERT_GT(single.triangles.size(), 40u);
    // Each division adds up to 120. The lengths 15, 16, 17 and 33 lie just around multiples of
    // sixteen, and the later groups start at places that are not multiples of it.
    for (const auto &groups : std::vector<std::vector<uint16_t>>{{120}, {37, 16, 50, 17}, {15, 33, 72}}) {
        const Result got = run(groups);
        ASSERT_EQ(got.vertices.size(), single.vertices.size()) << groups.size();
        // Compares the bytes, so the order of the vertices and the last bit of every float have to
        // agree.
        EXPECT_EQ(std::memcmp(got.vertices.data(), single.vertices.data(),
                              got.vertices.size() * sizeof(CDeferredVertex)),
                  0)
            << groups.size();
        ASSERT_EQ(got.triangles.size(), single.triangles.size()) << groups.size();
        for (size_t t = 0; t < got.triangles.size(); ++t) {
            EXPECT_EQ(got.triangles[t].faceCode, single.triangles[t].faceCode) << t;
            EXPECT_EQ(got.triangles[t].vertexCount, single.triangles[t].vertexCount) << t;
            // Equal starting indices show that the records also divide the shared vertex list in
            // the same way.
            EXPECT_EQ(got.triangles[t].firstVertex, single.triangles[t].firstVertex) << t;
            EXPECT_EQ(got.triangles[t].depthKey, single.triangles[t].depthKey) << t;
        }
        EXPECT_EQ(got.considered, single.considered);
        EXPECT_EQ(got.drawn, single.drawn);
        EXPECT_EQ(got.endCoords, single.endCoords);
    }
    // Culled faces and the face with the outlying corner are counted as considered too.
    EXPECT_EQ(single.considered, kFaces);
}

} // namespace
