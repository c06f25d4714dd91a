// The object passes' node loop: which nodes are drawn with which part index, the hidden root
// node, and an effect's texture coordinates set again before every node.
#include "scene3d/scene_objects.h"

#include "entities/entite.h"
#include "geometry/mesh_object.h"
#include "scene3d/scene3d.h"
#include "scene3d/z_pyramid.h"
#include "warp/warp_view.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks how ObjectPass::DrawNodes walks an entity's nodes and how CScene3D::TestEntityVisibility
// sets an entity's face bits. The first fixture replaces the pass's drawRigid with a lambda that
// notes the frame and the pipeline's first-stage coordinate state, so the tests can tell which
// node was drawn and with which part's offset. The second fixture fills the warp's depth pyramids
// by hand and reads back the entity's face mask and the warp's depth mask. Both build a real
// Entite, and each test changes its fields between calls, so the steps inside a test depend on
// their order.
struct DrawnNode {
    CFrame3D *frame;
    float offsetU;
    uint32_t stageMode;
};

class ScenePassNodes : public ::testing::Test {
protected:
    void SetUp() override {
        entity = std::make_unique<Entite>(nullptr, "glow", 4, &model, nullptr, 0, 1, 100, 0.0f, 0.0f, 0.0f, -1, 0);
        // Nodes: a mesh, no mesh, a culled mesh, a mesh.
        for (int k = 0; k < 4; ++k) {
            // The address of this element is kept in nodes while more are appended, so the
            // container must not move existing elements.
            CNamedFrame &node = entity->meshFrames.frames.emplace_back();
            node.name = "node" + std::to_string(k);
            node.mesh = k == 1 ? nullptr : &mesh;
            node.word = k == 2 ? 0 : 1;
            nodes.push_back(&node);
        }
        // Part k gets the u offset k, so a recorded offset names the part index the loop had
        // reached.
        for (int k = 0; k < 4; ++k)
            entity->partOffsets.push_back(CPartTextureOffset{static_cast<float>(k), 0.0f});
        entity->textureScale[0] = 2.0f;
        // The state is copied before EndMesh runs. A pass that set the coordinates once, ahead of
        // its loop, would therefore show EndMesh's leftovers at the second drawn node.
        pass.drawRigid = [this](CCameraView &, CFrame3D &frame, const CModelMesh &, uint32_t, int32_t) {
            drawn.push_back({&frame, pipeline.texOffset[0].u, pipeline.texMode[0]});
            // What every mesh's end does to the coordinate modes.
            pipeline.EndMesh();
        };
    }

    CStaticMeshObject model{"glow", 3, 100, nullptr, 0, 0, 1, 0, 1, 0};
    CModelMesh mesh;
    std::unique_ptr<Entite> entity;
    std::vector<CNamedFrame *> nodes;
    CGeometryPipeline pipeline{64, 64, 0};
    CCameraView view;
    // The pass is built from pipeline and view, so both must be declared above it.
    ObjectPass pass{pipeline, view, nullptr, nullptr, 1, false};
    std::vector<DrawnNode> drawn;
};

// The part index goes 0 for node 0, stays put at the meshless node 1, is 1 for the culled node 2
// and 2 for node 3. Counting node 1 as well would give node 3 the offset 3.
TEST_F(ScenePassNodes, MeshlessNodesDoNotCountCulledOnesDo) {
    pass.DrawNodes(entity.get(), true);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].frame, &nodes[0]->frame);
    EXPECT_FLOAT_EQ(drawn[0].offsetU, 0.0f);
    EXPECT_EQ(drawn[1].frame, &nodes[3]->frame);
    EXPECT_FLOAT_EQ(drawn[1].offsetU, 2.0f) << "the third part: the culled node counted, the empty one not";
}

TEST_F(ScenePassNodes, EffectCoordinatesAreSetAgainBeforeEveryNode) {
    pass.DrawNodes(entity.get(), true);
    ASSERT_EQ(drawn.size(), 2u);
    for (const DrawnNode &node : drawn)
        EXPECT_EQ(node.stageMode, static_cast<uint32_t>(TEXGEN_SCALED));
    // Read after the pass has finished, so the scale has to outlast the EndMesh calls too.
    EXPECT_FLOAT_EQ(pipeline.texScale[0].u, 2.0f);

    // An entity (not an effect object) with an effect index: part 0's offset every time.
    drawn.clear();
    // With false as the second argument the entity's effect index decides. Node 3 then gets offset
    // 0, where the effect object pass above gave it 2.
    entity->VFX = 1;
    pass.DrawNodes(entity.get(), false);
    ASSERT_EQ(drawn.size(), 2u);
    for (const DrawnNode &node : drawn) {
        EXPECT_EQ(node.stageMode, static_cast<uint32_t>(TEXGEN_SCALED));
        EXPECT_FLOAT_EQ(node.offsetU, 0.0f);
    }

    // Without one, the stored coordinates.
    drawn.clear();
    entity->VFX = -1;
    pass.DrawNodes(entity.get(), false);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].stageMode, static_cast<uint32_t>(TEXGEN_SOURCE));
}

// Two conditions must meet before the root is skipped: the node's frame is the entity's rootFrame
// and the model sets hideRootNode. Node 3 keeps offset 2 afterwards, which shows that the skipped
// root still took part index 0.
TEST_F(ScenePassNodes, HiddenRootNodeIsNeverDrawnButCounts) {
    entity->rootFrame = &nodes[0]->frame;
    pass.DrawNodes(entity.get(), true);
    ASSERT_EQ(drawn.size(), 2u) << "shown while the model does not hide it";
    drawn.clear();
    model.hideRootNode = 1;
    pass.DrawNodes(entity.get(), true);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].frame, &nodes[3]->frame);
    EXPECT_FLOAT_EQ(drawn[0].offsetU, 2.0f);
}

TEST_F(ScenePassNodes, AnEntityWithOnlyItsHiddenRootHasNothingToShadow) {
    // Leaves node 0 as the one node with both a mesh and a non-zero word, so hiding the root takes
    // away the last candidate.
    nodes[3]->word = 0;
    EXPECT_TRUE(HasDrawnNode(entity.get()));
    entity->rootFrame = &nodes[0]->frame;
    model.hideRootNode = 1;
    EXPECT_FALSE(HasDrawnNode(entity.get()));
}

} // namespace

namespace {

// An entity seen through the warp's faces, against backgrounds at a chosen distance.
class SceneVisibility : public ::testing::Test {
protected:
    void SetUp() override {
        scene.SetWarpView(&warp);
        scene.SetViewport(0, 0, 640, 480);
        view.SetFieldOfView(1.0f, 640, 480, 4, 3);
        view.SetCentre(320.0f, 240.0f);
        view.SetViewportRect(0, 479, 639, 0);
        entity = std::make_unique<Entite>(nullptr, "crate", 4, &model, nullptr, 0, 1, 100, 0.0f, 0.0f, 0.0f, -1, 0);
        CBoundingBox &box = entity->boundingBox;
        box.axes[0] = Vec3(1, 0, 0);
        box.axes[1] = Vec3(0, 1, 0);
        box.axes[2] = Vec3(0, 0, 1);
        box.extents[0] = box.extents[1] = box.extents[2] = 0.5f;
        // Half the diagonal of the unit cube, 0.5 * sqrt(3), to agree with the extents.
        box.radius = 0.8660254f;
        entity->boundingBoxValid = 1;
    }

    // Every face's background at distance z.
    void Background(float z) {
        for (CZPyramid &pyramid : warp.surfaces.pyramids) {
            // Depth is stored as 32768 / z, so nearer means larger: distance 2 gives 16384 and
            // distance 100 gives 327. An object at z 10 lies between them, at about 3277.
            std::fill_n(pyramid.Level0(), 128 * 128, static_cast<uint16_t>(32768.0f / z));
            // Only level 0 was filled, so the coarser levels have to be rebuilt from it before a
            // visibility test reads them.
            pyramid.BuildMMX();
        }
    }

    // Inclusive corners, matching the 640 by 480 viewport. The warp's constructor takes this
    // address, so rect is declared first.
    CIntRect rect{0, 0, 639, 479};
    CWarpView warp{"Warps\\", CPixelFormat(), 1, 0, &rect, 512, 512};
    CScene3D scene{nullptr, nullptr, 0};
    CCameraView view;
    CStaticMeshObject model{"crate", 3, 100, nullptr, 0, 0, 1, 0, 1, 0};
    std::unique_ptr<Entite> entity;
};

TEST_F(SceneVisibility, BehindTheBackgroundInEveryFaceMeansNoFaceBit) {
    entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 10.0f));
    Background(2.0f);
    // Starts with the bits set, so a result of 0 proves that the test clears old bits and does not
    // merely leave them unset.
    entity->faceMask = 0xFF;
    scene.TestEntityVisibility(entity.get(), view);
    EXPECT_EQ(entity->faceMask, 0u);
    EXPECT_EQ(entity->drawVisible, 0);
    EXPECT_EQ(warp.depthMask.dirty, 0);

    Background(100.0f);
    scene.TestEntityVisibility(entity.get(), view);
    EXPECT_EQ(entity->faceMask, 1u) << "face 0 looks along +z";
    EXPECT_EQ(entity->drawVisible, 1);
    EXPECT_NE(warp.depthMask.dirty, 0);
}

TEST_F(SceneVisibility, OutsideTheViewportKeepsItsFaceBitsButMarksNothing) {
    Background(100.0f);
    scene.SetViewport(0, 0, 100, 100);
    // The view's centre stays at (320, 240), so a point with positive x lands right of column 320,
    // far outside the 100 by 100 viewport. The face bits come out set all the same, but no part of
    // the depth mask may be marked.
    entity->rootFrame->SetPosition(CFrame3D::WorldFrame(), Vec3(3.0f, 0.0f, 10.0f));
    scene.TestEntityVisibility(entity.get(), view);
    EXPECT_NE(entity->faceMask, 0u);
    EXPECT_EQ(warp.depthMask.dirty, 0);
}

} // namespace
