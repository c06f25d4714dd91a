// Texture coordinates of the geometry pipeline's two stages.
#include "framework/clock.h"
#include "pipeline_test_mesh.h"
#include "scene3d/geometry_pipeline.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

// Runs GenerateTexCoords on small hand-made meshes, with one coordinate mode per stage. The
// fixture stands in for the transform: AllDrawn writes the face codes and clears clipAnd, which
// has to happen before coordinates are generated. A test then sets texMode and, where needed, the
// scale, the offset or a light. Results come back in three places: the returned stage bits, the
// stageCoords pointers, and for the light disc also finalFaceCodes and clipAnd, since that mode
// can drop faces or the whole mesh.
class TexCoordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gProcessorFeatures;
        // The feature word is global, so its old value is saved first and put back in TearDown.
        // Zero keeps the results from depending on the machine's processor.
        ForceProcessorFeatures(0);
        SetUpView(view);
    }
    void TearDown() override { ForceProcessorFeatures(saved_); }

    // Every face drawn, as if the transform had passed them all.
    void AllDrawn(const CMeshGeometry &mesh) {
        for (uint32_t f = 0; f < mesh.faceCount; ++f)
            pipe.faceCodes[f] = 0;
        // Must follow the loop above, because it works from the face codes written there.
        pipe.FinishFaceCodes(mesh);
        pipe.clipAnd = 0;
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CFrame3D object;
    CGeometryPipeline pipe{2048, 2048, 16};
};

// Each coordinate is 0.5 + 0.5 times the normal's component. The normal (0, 0, -1) gives the
// middle, x = 1 gives u = 1, and y = -1 gives v = 0.
TEST_F(TexCoordsTest, SphereMapFromViewSpaceNormals) {
    std::vector<Vec3> p = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}});
    AllDrawn(mesh);
    pipe.texMode[0] = TEXGEN_SPHERE;
    EXPECT_EQ(pipe.GenerateTexCoords(view, object, mesh, 0), uint32_t(PIPE_STAGE1));
    const Vec2 *uv = pipe.stageCoords[0];
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv[0].u, 0.5f);
    EXPECT_EQ(uv[0].v, 0.5f);
    EXPECT_EQ(uv[1].u, 1.0f);
    EXPECT_EQ(uv[1].v, 0.5f);
    EXPECT_EQ(uv[2].v, 0.0f);
}

TEST_F(TexCoordsTest, PlanarProjectionFallsBackToTheYAxisForAFaceAlongZ) {
    std::vector<Vec3> p = {{10, 20, 5}, {11, 20, 5}, {10, 21, 5}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}});
    // The normal has to be exactly along z to reach the special case, where a cross product with
    // the z axis has no length and gives no direction.
    ASSERT_EQ(mesh.facePlanes[0].normal.z, 1.0f);
    AllDrawn(mesh);
    pipe.texMode[0] = TEXGEN_PLANAR;
    pipe.GenerateTexCoords(view, object, mesh, 0);
    // The expected values are the corner's x and y times -0.004: 10 gives -0.04 and 20 gives
    // -0.08.
    EXPECT_NEAR(pipe.stageCoords[0][0].u, -0.04f, 1e-6);
    EXPECT_NEAR(pipe.stageCoords[0][0].v, -0.08f, 1e-6);
}

TEST_F(TexCoordsTest, StagesWithoutASourceHaveNoCoordinates) {
    std::vector<Vec3> p = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}});
    AllDrawn(mesh);
    struct Case {
        uint32_t mode;
        uint32_t bit;
    };
    // Mode 2 without a source is a stage without coordinates, like mode 0 without one.
    for (const Case c : {Case{TEXGEN_SOURCE, 0}, Case{TEXGEN_SCALED, 0}, Case{TEXGEN_NONE, 0}, Case{77, 0},
                         Case{TEXGEN_PLANAR, PIPE_STAGE2}}) {
        // With stage 1 switched off the result holds stage 2's bit alone. The mesh has no stored
        // coordinates, and an unknown mode such as 77 counts as none, while the planar mode works
        // from positions and still gets its bit.
        pipe.texMode[0] = TEXGEN_NONE;
        pipe.texMode[1] = c.mode;
        EXPECT_EQ(pipe.GenerateTexCoords(view, object, mesh, 0), c.bit) << c.mode;
    }
}

TEST_F(TexCoordsTest, ScaledCoordinatesFromTheStoredOnes) {
    std::vector<Vec3> p = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}});
    for (const Vec2 &uv : {Vec2(0, 0), Vec2(1, 0), Vec2(0.5f, 1)})
        mesh.uvs.PushBack(uv);
    mesh.flags |= kMeshHasUvs;
    AllDrawn(mesh);
    pipe.texMode[0] = TEXGEN_SOURCE;
    pipe.texMode[1] = TEXGEN_SCALED;
    pipe.texScale[1] = Vec2(2, 4);
    pipe.texOffset[1] = Vec2(0.25f, -1);
    EXPECT_EQ(pipe.GenerateTexCoords(view, object, mesh, 0), uint32_t(PIPE_STAGE1 | PIPE_STAGE2));
    // The source mode hands out the mesh's own array without copying, so these coordinates last
    // only as long as the mesh does.
    EXPECT_EQ(pipe.stageCoords[0], mesh.uvs.Data());
    // Scale first, then offset: 0.5 * 2 + 0.25 = 1.25, and 1 * 4 - 1 = 3.
    EXPECT_EQ(pipe.stageCoords[1][2].u, 1.25f);
    EXPECT_EQ(pipe.stageCoords[1][2].v, 3.0f);
}

TEST_F(TexCoordsTest, LightDiscRejectsTheMeshWithoutALight) {
    std::vector<Vec3> p = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}});
    AllDrawn(mesh);
    pipe.texMode[0] = TEXGEN_LIGHT_DISC;
    pipe.texScale[0] = Vec2(2, 0);
    // The stage bit is returned even though the mesh is rejected. A caller learns of the rejection
    // from clipAnd, whose six bits are all set.
    EXPECT_EQ(pipe.GenerateTexCoords(view, object, mesh, 0), uint32_t(PIPE_STAGE1));
    EXPECT_EQ(pipe.clipAnd, 63u);
}

TEST_F(TexCoordsTest, LightDiscCullsFacesOutOfReachAndCentresTheRest) {
    // Two faces on the plane z = 0 and one on z = 3; the light 2 above the first plane.
    std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},  {0, 0, 3},
                           {1, 0, 3}, {0, 1, 3}, {-1, 0, 0}, {0, -1, 0}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}, {3, 4, 5}, {0, 6, 7}});
    AllDrawn(mesh);
    GLightDesc light;
    // At z 1 the light is 1 away from the plane z = 0 and 2 away from the plane z = 3, with a
    // reach of 2 taken from texScale.
    light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 1));
    pipe.AddLight(&light);
    pipe.texMode[0] = TEXGEN_LIGHT_DISC;
    pipe.texScale[0] = Vec2(2, 0);
    pipe.texOffset[0] = Vec2(0.5f, 0.5f);
    pipe.GenerateTexCoords(view, object, mesh, 0);
    EXPECT_EQ(pipe.clipAnd, 0u);
    // The light is exactly r = 2 from the plane z = 3: that face is culled (strict test).
    EXPECT_EQ(pipe.finalFaceCodes[1], CLIP_CULLED);
    EXPECT_EQ(pipe.finalFaceCodes[0], 0);
    // The corner under the light is the disc's centre.
    EXPECT_NEAR(pipe.stageCoords[0][0].u, 0.5f, 1e-6);
    EXPECT_NEAR(pipe.stageCoords[0][0].v, 0.5f, 1e-6);
    // One unit along the first edge moves u by 0.5 / rho, rho the disc's radius on that plane.
    const float rho = std::sqrt(4.0f - 1.0f);
    EXPECT_NEAR(pipe.stageCoords[0][1].u, 0.5f + 0.5f / rho, 1e-3);
}

TEST_F(TexCoordsTest, LightDiscRejectsAMeshBeyondItsReach) {
    std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const CMeshGeometry mesh = MakeMesh(p, {{0, 1, 2}});
    AllDrawn(mesh);
    GLightDesc light;
    // At 100 units against a reach of 2 no face is left, and the mesh is rejected as a whole, as
    // it is without a light.
    light.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(0, 0, 100));
    pipe.AddLight(&light);
    pipe.texMode[0] = TEXGEN_LIGHT_DISC;
    pipe.texScale[0] = Vec2(2, 0);
    pipe.GenerateTexCoords(view, object, mesh, 0);
    EXPECT_EQ(pipe.clipAnd, 63u);
}

} // namespace
