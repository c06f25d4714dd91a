// Lighting, per-vertex colours and fog of the geometry pipeline.
#include "framework/clock.h"
#include "geometry/fast_sqrt.h"
#include "pipeline_test_mesh.h"
#include "scene3d/geometry_pipeline.h"
#include "scene3d/pipeline_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <cmath>

using namespace pipeline_test;

namespace {

// Checks the words that the light, colour and fog steps write per colour vertex, against values
// worked out by hand or summed light by light through AddDiffuseLight. The steps depend on their
// order: AddLight fills the list, TransformMesh sets the vertex codes and, for deformed meshes,
// the data for view-space normals, PrepareLights turns lights and material into work records, and
// the compute steps read those records. The codes decide which words get written, and
// diffusePointer, when set beforehand, supplies stored colours as the base of the sum. The fixture
// holds one triangle in front of the camera, which tests relight or replace.
class LightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gProcessorFeatures;
        ForceProcessorFeatures(0);
        SetUpView(view);
        object.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 10));
        // One triangle facing the camera, every colour vertex normal (0, 0, -1).
        std::vector<Vec3> p = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
        mesh = MakeMesh(p, {{0, 1, 2}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        // Which winding faces the camera depends on how MakeMesh builds its planes, so the plane
        // is read back and the mesh is rebuilt with two corners swapped if needed. The negated
        // comparison sends a NaN normal to the rebuild too.
        if (!(mesh.facePlanes[0].normal.z < 0.0f))
            mesh = MakeMesh(p, {{0, 2, 1}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        material.colourA = ColourRGBA(1.0f, 0.5f, 0.25f, 1.0f);
        pipe.materials = {&material};
    }
    void TearDown() override { ForceProcessorFeatures(saved_); }

    // Runs the three steps in the order they need and returns the word of colour vertex 0. The
    // three normals are equal, so under directional or ambient light one vertex stands for the
    // whole triangle.
    uint32_t Lit(uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING) {
        pipe.TransformMesh(view, object, mesh, flags);
        pipe.PrepareLights(view, object, mesh, flags);
        return pipe.ComputeDiffuse(view, object, mesh, flags)[0];
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CFrame3D object;
    CMeshGeometry mesh;
    CModelMaterial material;
    CGeometryPipeline pipe{2048, 2048, 16};
};

TEST_F(LightingTest, HeadOnDirectionalLightGivesTheMaterialColour) {
    GLightDesc light;
    light.flags = LIGHT_DIRECTIONAL;
    light.colour2 = ColourRGBA(1, 1, 1, 1);
    // Shines along its local -z; turned so that it shines along the normal (0, 0, -1) of the
    // face, which is the sense the model's n.D test counts as lit.
    light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    pipe.AddLight(&light);
    // The word holds alpha, red, green, blue from the top byte down. Scaled by 255 the colour is
    // 255, 127.5, 63.75 with alpha 255, and the fractions are cut off: FF, 7F, 3F.
    EXPECT_EQ(Lit(), 0xFFFF7F3Fu);
}

TEST_F(LightingTest, AmbientLightAddsOnlyAmbientTimesReflectance) {
    GLightDesc light;
    light.flags = LIGHT_AMBIENT;
    light.colour1 = ColourRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    // An ambient light must leave this white out of the sum; adding it would make the result
    // brighter than the ambient product.
    light.colour2 = ColourRGBA(1, 1, 1, 1);
    material.colourC = ColourRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    pipe.AddLight(&light);
    // (127.5, 127.5, 127.5, 255) x (1, 0.5, 0, 1) = (127.5, 63.75, 0, 255).
    EXPECT_EQ(Lit(), 0xFF7F3F00u);
}

TEST_F(LightingTest, WithoutWorkRecordsTheMaterialColourIsUsed) {
    GLightDesc light;
    // The mesh is transformed without PIPE_DEFORMED, so the skip flag applies and PrepareLights
    // makes no record for this light.
    light.flags = LIGHT_DIRECTIONAL | LIGHT_RIGID_SKIP;
    pipe.AddLight(&light);
    material.colourA = ColourRGBA(1.0f, 0.5f, 0.25f, 0.5f);
    // With nothing to sum, colourA itself is packed. Its alpha gives 0.5 x 255 = 127.5, stored as
    // 0x7F.
    EXPECT_EQ(Lit(), 0x7FFF7F3Fu);
    EXPECT_EQ(pipe.lightRecordCount, 0u);
}

TEST_F(LightingTest, ChannelsAreLimitedNeverWrapped) {
    // 300 is held at FF, -5 at 00, and 12.9 loses its fraction and becomes 0C. Without the limits
    // 300 would wrap to 0x2C and spill into the next channel.
    EXPECT_EQ(PackColour255(ColourRGBA(300.0f, -5.0f, 12.9f, 255.0f)), 0xFFFF000Cu);
    // NaN has to end as 0, since converting it straight to an integer is undefined.
    EXPECT_EQ(PackColour255(ColourRGBA(NAN, 0.0f, 0.0f, 0.0f)), 0u);
}

// A record built by hand, without PrepareLights. The light stands at the origin and its product is
// 1, so the red channel of a sum reads directly as the light's factor.
LightWorkRecord PointRecord(uint32_t flags) {
    LightWorkRecord r;
    r.flags = flags;
    r.position = Vec3(0, 0, 0);
    r.diffuseProduct = ColourRGBA(1, 1, 1, 1);
    return r;
}

TEST(AddDiffuseLight, RangePointLightFallsToHalfWayBetweenStartAndEnd) {
    CGeometryPipeline pipe(2048, 2048, 16);
    GLightDesc light;
    light.flags = LIGHT_POINT | LIGHT_RANGE;
    light.distance1 = 1.0f;
    light.distance2 = 3.0f;
    pipe.AddLight(&light);
    CCameraView view;
    CFrame3D object;
    CMeshGeometry none;
    // The mesh is empty and no material is set, yet the light still gets its record.
    pipe.PrepareLights(view, object, none, 0);
    ASSERT_EQ(pipe.lightRecordCount, 1u);
    LightWorkRecord r = pipe.lightRecords[0];
    // a2 holds the reciprocal of the falloff's width: 1 / (3 - 1) = 0.5.
    EXPECT_EQ(r.a2, 0.5f);
    // Position and product are replaced so that the factor alone is measured, independent of the
    // light's colour and the material.
    r.position = Vec3(0, 0, 0);
    r.diffuseProduct = ColourRGBA(1, 1, 1, 1);
    struct Case {
        float distance;
        float expected;
    };
    // The expected factor is (3 - distance) x 0.5 held between 0 and 1. Distance 2 gives 0.5,
    // distance 0.5 would give 1.25 and is held at 1, and distance 4 would give -0.5 and is held at
    // 0.
    for (const Case c :
         {Case{0.5f, 1.0f}, Case{1.0f, 1.0f}, Case{2.0f, 0.5f}, Case{3.0f, 0.0f}, Case{4.0f, 0.0f}}) {
        ColourRGBA acc;
        AddDiffuseLight(acc, r, Vec3(0, 0, c.distance), Vec3(0, 0, -1));
        EXPECT_NEAR(acc.r, c.expected, 1.0 / 1024) << c.distance;
    }
}

TEST(AddDiffuseLight, BehindTheSurfaceOrOnTheConeAddsNothing) {
    ColourRGBA acc;
    // The light lies toward -z from the vertex while the normal points to +z, so the cosine is -1
    // and the light is dropped.
    AddDiffuseLight(acc, PointRecord(LIGHT_POINT), Vec3(0, 0, 2), Vec3(0, 0, 1));
    EXPECT_EQ(acc.r, 0.0f);
    LightWorkRecord spot = PointRecord(LIGHT_SPOT);
    // The line between light and vertex runs along z, at right angles to this direction. Its
    // cosine is 0, equal to coneCosine, so the test for being inside the cone has to be strict.
    spot.direction = Vec3(1, 0, 0);
    spot.coneCosine = 0.0f; // the vertex lies exactly on the cone
    AddDiffuseLight(acc, spot, Vec3(0, 0, 2), Vec3(0, 0, -1));
    EXPECT_EQ(acc.r, 0.0f);
    // The same vertex with its normal turned toward the light gets the full amount, which shows
    // that the zeros above came from the two rejections and not from the setup.
    AddDiffuseLight(acc, PointRecord(LIGHT_POINT), Vec3(0, 0, 2), Vec3(0, 0, -1));
    EXPECT_NEAR(acc.r, 1.0f, 1.0 / 1024);
}

TEST(AddDiffuseLight, AttenuationRowsUseTheirTerms) {
    struct Case {
        uint32_t flags;
        float expected; // at distance 2 along the normal, a0 = 1, a1 = 0.5, a2 = 0.25
    };
    // At distance 2 each term is worth exactly 1: a0 = 1, a1 x 2 = 1, a2 x 4 = 1. The expected
    // fraction therefore tells how many terms a row adds up, 1/3 for all three and 1/2 for two.
    for (const Case c : {Case{0x1008, 1.0f / 3.0f}, Case{0x7008, 1.0f / 3.0f}, Case{0x5008, 1.0f / 2.0f},
                         Case{0x3004, 1.0f / 3.0f}}) {
        LightWorkRecord r = PointRecord(c.flags);
        r.a0 = 1.0f;
        r.a1 = 0.5f;
        r.a2 = 0.25f;
        r.direction = Vec3(0, 0, -1);
        ColourRGBA acc;
        AddDiffuseLight(acc, r, Vec3(0, 0, 2), Vec3(0, 0, -1));
        EXPECT_NEAR(acc.r, c.expected, 1.0 / 512) << std::hex << c.flags;
    }
}

TEST(FastSquareRoots, TableValuesAtOne) {
    // The bits are compared exactly because the table's answer is not 1 but 2^-17 below it, so a
    // change in the table or its indexing would show here.
    EXPECT_EQ(std::bit_cast<uint32_t>(FastInvSqrt(1.0f)), 0x3F7FFF80u);
    // Zero must come back as exactly zero. Going through the reciprocal root without care could
    // multiply zero by infinity and give NaN.
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    EXPECT_NEAR(FastSqrt(4.0f), 2.0f, 1e-3);
}

TEST_F(LightingTest, FogFromTheReciprocalDepth) {
    pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM);
    pipe.fogMode = 1;
    pipe.fogA = 0.5f;
    pipe.fogB = 0.1f;
    // This is 255 / (fogA - fogB) = 255 / 0.4, so w = fogB maps to 0 and w = fogA to 255.
    pipe.fogK = 637.5f;
    struct Case {
        uint8_t code;
        float w;
        uint32_t word;
    };
    // The factor goes into the top byte as (w - fogB) x fogK. For w = 0.3 that is 0.2 x 637.5 =
    // 127.5, which becomes 0x80, so fog is rounded where colour packing cuts off. The last two
    // rows show that the code outranks w: CLIP_NEAR gives FF although 0.05 is below fogB, and
    // CLIP_FAR gives 0 although 0.9 is above fogA.
    const Case cases[] = {{CLIP_USED, 0.3f, 0x80000000u},
                          {CLIP_USED, 0.5f, 0xFF000000u},
                          {CLIP_USED, 0.05f, 0u},
                          {CLIP_NEAR | CLIP_USED, 0.05f, 0xFF000000u},
                          {CLIP_FAR | CLIP_USED, 0.9f, 0u}};
    for (const Case &c : cases) {
        pipe.vertexCodes[0] = c.code;
        pipe.projectedVertices[0].w = c.w;
        // The returned flag tells the caller that specular words now exist, and specularPointer
        // must lead to them.
        EXPECT_EQ(pipe.ComputeFog(view, object, mesh, 0), PIPE_SPECULAR);
        EXPECT_EQ(pipe.specularColours[0], c.word) << c.w;
        EXPECT_EQ(pipe.specularPointer, pipe.specularColours.Data());
    }
    pipe.fogMode = 2;
    pipe.ComputeFog(view, object, mesh, 0);
    EXPECT_EQ(pipe.specularColours[2], 0xFFFFFFFFu);
    pipe.fogMode = kPipeModeUnset;
    // A marker value: with the mode unset the step has to return no flag and leave the words
    // untouched.
    pipe.specularColours[0] = 7;
    EXPECT_EQ(pipe.ComputeFog(view, object, mesh, 0), 0u);
    EXPECT_EQ(pipe.specularColours[0], 7u);
}

TEST(LightList, TheSeventeenthLightGrowsTheRecordsByEight) {
    CGeometryPipeline pipe(2048, 2048, 16);
    // Sized once at the start, so the addresses handed to AddLight stay valid while the list is
    // filled.
    std::vector<GLightDesc> lights(17);
    for (int i = 0; i < 16; ++i)
        pipe.AddLight(&lights[i]);
    // Sixteen lights fill the starting capacity exactly; growth comes with the next one, not with
    // the last that fits.
    EXPECT_EQ(pipe.lightCapacity, 16u);
    pipe.AddLight(&lights[16]);
    EXPECT_EQ(pipe.lightCapacity, 24u);
    EXPECT_EQ(pipe.lightRecords.Size(), 24u);
    EXPECT_EQ(pipe.lights.size(), 17u);
    pipe.ClearLights();
    EXPECT_TRUE(pipe.lights.empty());
    // Clearing empties the list but keeps the grown storage for the next set of lights.
    EXPECT_EQ(pipe.lightCapacity, 24u);
}

TEST_F(LightingTest, RangeSpotKeepsItsRangeAfterTheSpecularPassSetsTheShininess) {
    GLightDesc light;
    light.flags = LIGHT_SPOT | LIGHT_RANGE | LIGHT_SPECULAR;
    light.distance1 = 1.0f;
    light.distance2 = 4.0f;
    light.distance3 = 0.9f;
    light.coneCosine = 0.5f;
    material.value8 = 12.0f;
    pipe.AddLight(&light);
    const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING;
    pipe.TransformMesh(view, object, mesh, flags);
    pipe.PrepareLights(view, object, mesh, flags);
    // This step writes the material's value8 into the record as the shininess. It runs after
    // PrepareLights has stored the range, so the two need separate fields or the range would be
    // lost.
    pipe.ComputeSpecular(view, object, mesh, flags);
    EXPECT_EQ(pipe.lightRecords[0].inverseRangeEnd, 0.25f);
    EXPECT_EQ(pipe.lightRecords[0].shininess, 12.0f);
    // a3 is the reciprocal of distance3 - coneCosine: 1 / (0.9 - 0.5) = 2.5. A tolerance is needed
    // because 0.9f is not exact.
    EXPECT_NEAR(pipe.lightRecords[0].a3, 1.0f / 0.4f, 1e-5);
}

TEST(AddSpecularLight, DeformedMeshesSeeTheEyeAtTheViewOrigin) {
    // A deformed mesh's vertex at (0, 0, 5) facing the origin, the light at the origin too: the
    // half vector is the normal, so the term is the whole specular product.
    CGeometryPipeline pipe(2048, 2048, 16);
    CCameraView view;
    SetUpView(view);
    CFrame3D object;
    std::vector<Vec3> p = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}};
    CMeshGeometry mesh = MakeMesh(p, {FacingOrigin(p, {0, 1, 2})}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    CModelMaterial material;
    material.colourB = ColourRGBA(1, 1, 1, 1);
    // An exponent of 1 leaves the cosine as it is. Vertex 0 has 5 / sqrt(27) = 0.962, about 245 in
    // a byte, and vertex 2 has 5 / sqrt(26) = 0.981, about 250.
    material.value8 = 1.0f;
    pipe.materials = {&material};
    GLightDesc light;
    light.flags = LIGHT_POINT | LIGHT_SPECULAR;
    light.colour3 = ColourRGBA(1, 1, 1, 1);
    pipe.AddLight(&light);
    // The rigid eye left from another mesh must not be used.
    pipe.eye = Vec3(100, 0, 0);
    // With the leftover eye at (100, 0, 0) the half vector of vertex 0 would lean sideways and its
    // cosine fall to about 0.64, or 164 in a byte, well under the limit of 240.
    const uint32_t flags = PIPE_TRANSFORM | PIPE_DEFORMED | PIPE_LIGHTING | PIPE_SPECULAR_LIGHTING;
    pipe.TransformMesh(view, object, mesh, flags);
    pipe.PrepareLights(view, object, mesh, flags);
    const uint32_t *specular = pipe.ComputeSpecular(view, object, mesh, flags);
    // Vertex 2 lies on the axis's side; the red byte is near 255 for all three (cosines ~0.98).
    EXPECT_GE((specular[0] >> 16) & 0xFF, 240u);
    EXPECT_GE((specular[2] >> 16) & 0xFF, 240u);
}

TEST_F(LightingTest, StoredColoursReplaceTheEmissiveBase) {
    GLightDesc light;
    light.flags = LIGHT_AMBIENT;
    // 0.2 x 255 = 51 per colour channel. Alpha is 0 here and in colourC, so the light leaves the
    // alpha of the base alone.
    light.colour1 = ColourRGBA(0.2f, 0.2f, 0.2f, 0.0f);
    material.colourC = ColourRGBA(1, 1, 1, 0);
    material.colourD = ColourRGBA(1, 1, 1, 1);
    pipe.AddLight(&light);
    // Without stored colours the emissive colour is the base: everything saturates.
    EXPECT_EQ(Lit(), 0xFFFFFFFFu);
    // With them, the stored word replaces it: 0x10 + 51 = 0x43 per channel.
    for (int i = 0; i < 3; ++i)
        pipe.diffuseColours[i] = 0x20101010u;
    // The pointer leads to the array that ComputeDiffuse also writes, so each stored word has to
    // be read before its result replaces it. The first Lit call wrote there too, which is why the
    // words are filled in after it.
    pipe.diffusePointer = pipe.diffuseColours.Data();
    EXPECT_EQ(Lit(), 0x20434343u);
}

// Channels pushed past both ends and stored words with every kind of byte: each vertex's word is
// the scalar sum (stored colour, then each light through AddDiffuseLight) packed by
// PackColour255.
TEST_F(LightingTest, EveryVertexWordIsTheScalarSumPackedChannelByChannel) {
    GLightDesc sun, lamp;
    sun.flags = LIGHT_DIRECTIONAL;
    // Times colourA and 255, red gives 3 x 0.9 x 255 = 688.5 and green -2 x 0.6 x 255 = -306, so
    // one light alone drives channels past both ends.
    sun.colour2 = ColourRGBA(3.0f, -2.0f, 0.37f, 0.3f);
    sun.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 0));
    lamp.flags = LIGHT_POINT;
    lamp.colour2 = ColourRGBA(0.2f, 0.05f, -0.3f, 0.1f);
    // The object stands at z = 10, so this lamp is three units in front of the triangle, on the
    // side its normals point to.
    lamp.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.5f, 0.25f, 7.0f));
    pipe.AddLight(&sun);
    pipe.AddLight(&lamp);
    material.colourA = ColourRGBA(0.9f, 0.6f, 1.0f, 1.0f);
    const uint32_t storedWords[3] = {0x80FF01FEu, 0x00000000u, 0xFF7F8001u};
    for (int i = 0; i < 3; ++i)
        pipe.diffuseColours[i] = storedWords[i];
    pipe.diffusePointer = pipe.diffuseColours.Data();
    const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING;
    pipe.TransformMesh(view, object, mesh, flags);
    pipe.PrepareLights(view, object, mesh, flags);
    ASSERT_EQ(pipe.lightRecordCount, 2u);
    const uint32_t *words = pipe.ComputeDiffuse(view, object, mesh, flags);
    for (uint32_t j = 0; j < 3; ++j) {
        // Stored words are unpacked to the 0 to 255 scale of the sum: red from bits 16 to 23,
        // green from 8 to 15, blue from 0 to 7 and alpha from 24 up.
        ColourRGBA acc(static_cast<float>((storedWords[j] >> 16) & 0xFF), static_cast<float>((storedWords[j] >> 8) & 0xFF),
                       static_cast<float>(storedWords[j] & 0xFF), static_cast<float>(storedWords[j] >> 24));
        // A rigid mesh is lit in object space, so the mesh's own positions and normals go with the
        // records without any transform.
        const RenderNormal &rn = mesh.renderNormals[j];
        for (uint32_t i = 0; i < pipe.lightRecordCount; ++i)
            AddDiffuseLight(acc, pipe.lightRecords[i], mesh.positions[mesh.renderVertexPosition[j]],
                            Vec3(rn.x, rn.y, rn.z));
        // The match is exact, so the pipeline has to add the lights in record order, as float sums
        // depend on order, and limit the channels after the last light. Limiting in between would
        // lose what a negative light takes off an overshoot.
        EXPECT_EQ(words[j], PackColour255(acc)) << "vertex " << j;
    }
}

// Ambient lights among the others, and more lights than the per-vertex list of lights with a
// diffuse form holds: each vertex word is still the scalar sum over every record in order.
TEST_F(LightingTest, AmbientLightsAmongOthersAndLongLightListsGiveTheScalarSum) {
    GLightDesc ambient, sun, lamp;
    ambient.flags = LIGHT_AMBIENT;
    ambient.colour1 = ColourRGBA(0.3f, 0.2f, 0.1f, 1.0f);
    sun.flags = LIGHT_DIRECTIONAL;
    sun.colour2 = ColourRGBA(0.6f, 0.35f, 0.8f, 0.3f);
    lamp.flags = LIGHT_POINT;
    lamp.colour2 = ColourRGBA(0.2f, 0.45f, 0.3f, 0.1f);
    lamp.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.5f, 0.25f, 7.0f));
    material.colourA = ColourRGBA(0.9f, 0.6f, 1.0f, 1.0f);
    // Four lights are one round of the cycle and twenty are five. The long list has ten ambient
    // lights and ten with a diffuse form, and it also outgrows the sixteen records the fixture
    // starts with.
    for (const uint32_t count : {4u, 20u}) {
        pipe.ClearLights();
        GLightDesc *const cycle[4] = {&ambient, &sun, &ambient, &lamp};
        for (uint32_t i = 0; i < count; ++i)
            pipe.AddLight(cycle[i % 4]);
        const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING;
        pipe.TransformMesh(view, object, mesh, flags);
        pipe.PrepareLights(view, object, mesh, flags);
        ASSERT_EQ(pipe.lightRecordCount, count);
        const uint32_t *words = pipe.ComputeDiffuse(view, object, mesh, flags);
        for (uint32_t j = 0; j < 3; ++j) {
            // No emissive colour and no ambient reflectance: the base is zero.
            ColourRGBA acc;
            const RenderNormal &rn = mesh.renderNormals[j];
            for (uint32_t i = 0; i < pipe.lightRecordCount; ++i)
                AddDiffuseLight(acc, pipe.lightRecords[i], mesh.positions[mesh.renderVertexPosition[j]],
                                Vec3(rn.x, rn.y, rn.z));
            EXPECT_EQ(words[j], PackColour255(acc)) << count << " lights, vertex " << j;
            // Two black words would agree as well, so some colour has to be present; the mask
            // leaves out alpha.
            EXPECT_NE(words[j] & 0x00FFFFFFu, 0u) << count << " lights, vertex " << j;
        }
    }
}

// Directional lights alone are summed eight or four vertices at a time: every vertex word must still be
// the scalar sum over the lights in order (a light behind the vertex adding nothing), packed by
// PackColour255, and a vertex no drawn face uses keeps its word. Rigid and deformed meshes, with a
// vertex count that is not a multiple of four, lights turned every way and channels past both ends.
TEST_F(LightingTest, DirectionalLightsGiveEveryVertexItsScalarSum) {
    // The fixed seed gives the same geometry and normals on each run, so a failure can be
    // repeated.
    std::mt19937 random(67);
    std::uniform_real_distribution<float> along(-1.0f, 1.0f);
    std::vector<Vec3> positions, normals;
    std::vector<std::array<uint16_t, 3>> faces;
    for (uint16_t f = 0; f < 15; ++f) {
        const Vec3 centre(along(random) * 3.0f, along(random) * 3.0f, 10.0f + along(random));
        for (int k = 0; k < 3; ++k) {
            positions.push_back(centre + Vec3(k == 1 ? 0.5f : 0.0f, k == 2 ? 0.5f : 0.0f, 0.0f));
            Vec3 n(along(random), along(random), along(random));
            if (f == 4)
                n = Vec3(0, 0, 0); // every cosine +0: no light adds
            normals.push_back(n);
        }
        // One face in three turned away from the camera: its corners stay unused.
        const uint16_t a = 3 * f, b = a + 1, c = a + 2;
        faces.push_back(f % 3 == 1 ? std::array<uint16_t, 3>{a, b, c} : std::array<uint16_t, 3>{a, c, b});
    }
    mesh = MakeMesh(positions, faces, normals);
    // Fifteen faces make 45 colour vertices, which is 5 x 8 + 4 + 1: eight-vertex steps, one
    // four-vertex step and a single vertex left over.
    ASSERT_EQ(mesh.renderVertexCount % 4, 1u);
    GLightDesc lights[3];
    const ColourRGBA colours[3] = {ColourRGBA(3.0f, -2.0f, 0.37f, 0.3f), ColourRGBA(0.6f, 0.35f, 0.8f, 0.3f),
                                   ColourRGBA(0.2f, 0.45f, -0.3f, 2.0f)};
    const Vec3 aims[3] = {Vec3(0.3f, -0.2f, 1.0f), Vec3(-1.0f, 0.4f, 0.1f), Vec3(0.1f, 1.0f, -0.6f)};
    pipe.ClearLights();
    for (int i = 0; i < 3; ++i) {
        lights[i].flags = LIGHT_DIRECTIONAL;
        lights[i].colour2 = colours[i];
        lights[i].frame.SetOrientation(CFrame3D::WorldFrame(), Quaternion::LookRotation(aims[i], Vec3(0, 1, 0)));
        pipe.AddLight(&lights[i]);
    }
    material.colourA = ColourRGBA(0.9f, 0.6f, 1.0f, 1.0f);
    for (const bool deformed : {false, true}) {
        for (const bool withStored : {false, true}) {
            std::vector<uint32_t> before(mesh.renderVertexCount);
            // The same random word goes into both arrays. It serves as the stored colour when
            // those are in use and as the marker that an unused vertex must keep.
            for (uint32_t j = 0; j < mesh.renderVertexCount; ++j)
                before[j] = pipe.diffuseColours[j] = static_cast<uint32_t>(random());
            pipe.diffusePointer = withStored ? pipe.diffuseColours.Data() : nullptr;
            const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING | (deformed ? uint32_t{PIPE_DEFORMED} : 0u);
            pipe.TransformMesh(view, object, mesh, flags);
            pipe.PrepareLights(view, object, mesh, flags);
            ASSERT_EQ(pipe.lightRecordCount, 3u);
            const uint32_t *words = pipe.ComputeDiffuse(view, object, mesh, flags);
            uint32_t used = 0, lit = 0;
            for (uint32_t j = 0; j < mesh.renderVertexCount; ++j) {
                SCOPED_TRACE(testing::Message() << "deformed " << deformed << ", stored " << withStored
                                                << ", vertex " << j);
                // In this mesh colour vertex j stands on vertex j, so j indexes the codes
                // directly. A vertex counts as drawn with any of the three bits, CLIP_NEAR and
                // CLIP_FAR included.
                if (!(pipe.vertexCodes[j] & (CLIP_USED | CLIP_NEAR | CLIP_FAR))) {
                    EXPECT_EQ(words[j], before[j]);
                    continue;
                }
                ++used;
                const uint32_t s = before[j];
                ColourRGBA acc = withStored ? ColourRGBA(static_cast<float>((s >> 16) & 0xFF),
                                                         static_cast<float>((s >> 8) & 0xFF),
                                                         static_cast<float>(s & 0xFF), static_cast<float>(s >> 24))
                                            : ColourRGBA();
                // Deformed meshes are lit with the normals the pipeline computed, rigid ones with
                // the normals stored in the mesh.
                const Vec3 n = deformed ? Vec3(pipe.lightingNormals[j].x, pipe.lightingNormals[j].y,
                                               pipe.lightingNormals[j].z)
                                        : Vec3(mesh.renderNormals[j].x, mesh.renderNormals[j].y,
                                               mesh.renderNormals[j].z);
                // A directional light does not depend on where the vertex is, so an empty position
                // will do.
                for (uint32_t i = 0; i < pipe.lightRecordCount; ++i)
                    AddDiffuseLight(acc, pipe.lightRecords[i], Vec3(), n);
                EXPECT_EQ(words[j], PackColour255(acc));
                lit += (words[j] & 0x00FFFFFFu) != 0;
            }
            // Ten of the fifteen faces are turned toward the camera, which gives up to 30 used
            // vertices. The two bounds make sure that both drawn and unused vertices were really
            // compared.
            EXPECT_GE(used, 20u);
            EXPECT_LT(used, mesh.renderVertexCount);
            // Random stored words are hardly ever black, so counting lit vertices says something
            // about the lights just when the base is zero.
            if (!withStored) {
                EXPECT_GE(lit, 10u);
            }
        }
    }
}

// The eight-vertex step reads the codes of eight colour vertices at once when they stand on eight
// consecutive vertices inside the pipeline, and one by one otherwise. Colour vertices in runs that
// start anywhere, runs reaching past the pipeline's last vertex, runs broken in one place, and
// positions in no order, some past the pipeline, over codes of every kind: each word must be the
// four-vertex step's, and a colour vertex whose vertex is unused keeps its word.
TEST_F(LightingTest, DirectionalLightsReadTheCodesOfRunsAndScatteredVertices) {
    std::mt19937 random(4099);
    std::uniform_real_distribution<float> along(-1.0f, 1.0f);
    // Sixty full groups of eight and five more vertices, so the steps for the remainder run as
    // well.
    constexpr uint32_t kColours = 8 * 60 + 5;
    const uint32_t capacity = pipe.vertexCapacity;
    ASSERT_EQ(capacity, 2048u);
    for (uint32_t j = 0; j < kColours; j += 8) {
        const uint32_t kind = (j / 8) % 6;
        // Kind 3 starts between 2041 and 2047, so its eight positions cross the end at 2048: from
        // 2041 just the last one is outside, from 2047 seven are. The random starts end at 2039,
        // which keeps an unbroken run inside.
        uint32_t start = kind == 0 ? j : kind == 3 ? capacity - 1 - random() % 7 : random() % (capacity - 8);
        if (kind == 5)
            start = capacity - 8; // the last eight vertices exactly
        for (uint32_t l = 0; l < 8 && j + l < kColours; ++l) {
            uint32_t position = start + l;
            if (kind == 2 && l == random() % 8)
                position = random() % capacity; // a run broken in one place
            if (kind == 4)
                position = random() % (capacity + 40); // scattered, some past the pipeline
            // The fixture's mesh already has three colour vertices; those entries are overwritten
            // and the rest appended, so that index and vertex stay in step.
            if (j + l < mesh.renderVertexPosition.Size())
                mesh.renderVertexPosition[j + l] = static_cast<uint16_t>(position);
            else
                mesh.renderVertexPosition.PushBack(static_cast<uint16_t>(position));
            RenderNormal rn;
            rn.x = along(random);
            rn.y = along(random);
            rn.z = along(random);
            if (j + l < mesh.renderNormals.Size())
                mesh.renderNormals[j + l] = rn;
            else
                mesh.renderNormals.PushBack(rn);
        }
    }
    mesh.renderVertexCount = kColours;
    // The material's own count has to grow with the mesh's, or the colour vertices beyond the
    // first three would belong to no material.
    mesh.materialRenderCounts[0] = static_cast<uint16_t>(kColours);
    GLightDesc lights[2];
    const Vec3 aims[2] = {Vec3(0.3f, -0.2f, 1.0f), Vec3(-1.0f, 0.4f, 0.1f)};
    pipe.ClearLights();
    for (int i = 0; i < 2; ++i) {
        lights[i].flags = LIGHT_DIRECTIONAL;
        lights[i].colour2 = ColourRGBA(0.7f, 0.5f + 0.2f * i, 0.9f, 0.4f);
        lights[i].frame.SetOrientation(CFrame3D::WorldFrame(),
                                       Quaternion::LookRotation(aims[i], Vec3(0, 1, 0)));
        pipe.AddLight(&lights[i]);
    }
    const uint32_t flags = PIPE_TRANSFORM | PIPE_LIGHTING;
    pipe.TransformMesh(view, object, mesh, flags);
    pipe.PrepareLights(view, object, mesh, flags);
    // Of these codes 0, CLIP_LEFT and CLIP_TOP alone mean unused: a side bit does not make a
    // vertex drawn. They are written after TransformMesh, which sets codes of its own.
    const uint8_t kinds[] = {0, CLIP_USED, CLIP_NEAR, CLIP_FAR, CLIP_LEFT, CLIP_USED | CLIP_RIGHT, CLIP_TOP};
    for (uint32_t i = 0; i < capacity; ++i)
        pipe.vertexCodes[i] = kinds[random() % std::size(kinds)];
    std::vector<uint32_t> before(kColours);
    for (uint32_t j = 0; j < kColours; ++j)
        before[j] = static_cast<uint32_t>(random());
    // Runs the colour step with eight lanes or without, from the same starting words, and returns
    // a copy because both runs write to one array. The switch is global and goes back to true for
    // later tests.
    auto run = [&](bool wide) {
        for (uint32_t j = 0; j < kColours; ++j)
            pipe.diffuseColours[j] = before[j];
        pipe.diffusePointer = nullptr;
        gPipelineWideLanes = wide;
        const uint32_t *words = pipe.ComputeDiffuse(view, object, mesh, flags);
        gPipelineWideLanes = true;
        return std::vector<uint32_t>(words, words + kColours);
    };
    const std::vector<uint32_t> four = run(false), eight = run(true);
    uint32_t kept = 0, lit = 0;
    for (uint32_t j = 0; j < kColours; ++j) {
        const uint32_t position = mesh.renderVertexPosition[j];
        // The range check comes first, so a position past the pipeline counts as unused and never
        // indexes the codes.
        const bool used =
            position < capacity && (pipe.vertexCodes[position] & (CLIP_USED | CLIP_NEAR | CLIP_FAR));
        EXPECT_EQ(eight[j], four[j]) << "colour vertex " << j;
        if (!used) {
            EXPECT_EQ(eight[j], before[j]) << "colour vertex " << j;
            ++kept;
        } else {
            lit += (eight[j] & 0x00FFFFFFu) != 0;
        }
    }
    // Both counts guard against an empty test: many words must have been kept and many lit for the
    // comparison to mean something.
    EXPECT_GT(kept, 100u);
    EXPECT_GT(lit, 100u);
}

TEST(VertexNormals, CulledFacesLendTheirNormalOnlyToUsedCorners) {
    CGeometryPipeline pipe(2048, 2048, 0);
    CCameraView view;
    SetUpView(view);
    CFrame3D object;
    // Face 0 turned toward the eye; face 1 shares vertex 0 and is turned away.
    std::vector<Vec3> p = {{-1, -1, 5}, {1, -1, 5}, {0, 1, 5}, {-1, -1, 6}, {-1, 1, 7}};
    // Vertices 3 and 4 belong to this face alone, while vertex 0 is shared. Swapping two corners
    // turns the face away so that it gets culled.
    std::array<uint16_t, 3> away = FacingOrigin(p, {0, 3, 4});
    std::swap(away[1], away[2]);
    const CMeshGeometry mesh = MakeMesh(p, {FacingOrigin(p, {0, 1, 2}), away});
    const uint8_t *codes = pipe.TransformMesh(view, object, mesh, PIPE_TRANSFORM | PIPE_DEFORMED);
    ASSERT_EQ(codes[1], CLIP_CULLED);
    pipe.ComputeVertexNormals(mesh);
    // With no drawn face on these corners, they must be neither marked nor given a share of the
    // culled face's normal.
    for (uint32_t slot : {3u, 4u}) {
        EXPECT_EQ(pipe.lightingNormals[slot].used, 0u) << slot;
        EXPECT_EQ(pipe.lightingNormals[slot].x, 0.0f) << slot;
    }
    // Vertex 1 belongs to face 0 alone, which lies in a plane of constant z, so its normal is (0,
    // 0, -1) up to the error of the fast root.
    const LightingNormal &n1 = pipe.lightingNormals[1];
    EXPECT_EQ(n1.used, 1u);
    EXPECT_NEAR(n1.z, -1.0f, 1e-3);
    const LightingNormal &n0 = pipe.lightingNormals[0];
    EXPECT_NEAR(n0.x * n0.x + n0.y * n0.y + n0.z * n0.z, 1.0f, 1e-3);
    // Face 1 lies in the plane x = -1, so its normal runs along x, while face 0 has no x part at
    // all. With equal weights the square would be 0.5.
    EXPECT_GT(n0.x * n0.x, 0.01f); // the culled face's normal took part
}

// State left behind by one mesh would be applied to the next, for example its words read as stored
// colours, so EndMesh has to close each mesh. The flag from StoredColourFlag is checked on both
// sides of the call to show the change.
TEST_F(LightingTest, EndMeshResetsThePerMeshState) {
    pipe.diffusePointer = pipe.diffuseColours.Data();
    pipe.specularPointer = pipe.specularColours.Data();
    pipe.texMode[1] = TEXGEN_PLANAR;
    pipe.colourMode = 1;
    pipe.fogMode = 2;
    EXPECT_EQ(pipe.StoredColourFlag(view, object, mesh, 0), PIPE_DIFFUSE);
    pipe.EndMesh();
    EXPECT_EQ(pipe.diffusePointer, nullptr);
    EXPECT_EQ(pipe.specularPointer, nullptr);
    EXPECT_EQ(pipe.texMode[1], TEXGEN_SOURCE);
    EXPECT_EQ(pipe.colourMode, kPipeModeUnset);
    EXPECT_EQ(pipe.fogMode, kPipeModeUnset);
    EXPECT_EQ(pipe.StoredColourFlag(view, object, mesh, 0), 0u);
}

} // namespace
