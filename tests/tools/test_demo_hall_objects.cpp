// The demo's display stand as the engine reads it: its model built from the files the demo writer
// leaves, each mesh lit or not and with or without coordinates as its draw key needs, the panel
// groups' materials taking every row of the 3D device's material set-up, and the stored corner
// colours and second coordinate set read back by the model reader.
#include "geometry/mesh_object.h"
#include "geometry/model_lib.h"
#include "host/device3d.h"
#include "meshdraw/direct3d/d3d_material.h"
#include "platform/device_states.h"
#include "platform/display_format.h"
#include "platform/directx_state.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"
#include "support/test_support.h"
#include "tools/demo_hall_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace {

class DemoStand : public ::testing::Test {
protected:
    void SetUp() override {
        savedSoftware_ = Software3D;
        Software3D = 1;
        std::string error;
        ASSERT_TRUE(tools::WriteDemoHallObjects(root_.Path() + "/Objets", error)) << error;
        object_ = std::make_unique<CStaticMeshObject>("etagere", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
        ASSERT_TRUE(object_->BuildFromDb("Objets\\Etagere\\", "Objets\\"));
    }
    void TearDown() override {
        object_.reset();
        Software3D = savedSoftware_;
    }
    const CModelMesh &Mesh(const std::string &name) const {
        const auto found = object_->meshes.find(name);
        EXPECT_NE(found, object_->meshes.end()) << name;
        return found->second;
    }

    test_support::DataRootFolder root_{"demo_stand"};
    std::unique_ptr<CStaticMeshObject> object_;
    uint8_t savedSoftware_ = 1;
};

// Lit meshes (corner normals) get the diffuse colour key, meshes with coordinates both stages:
// frame 0x20003, panels 3, plinth 0, globe 0x20000.
TEST_F(DemoStand, EachMeshIsLitAndCarriesCoordinatesAsItsKeyNeeds) {
    struct Case {
        const char *mesh;
        bool lit;
        bool coordinates;
    };
    for (const Case &c : {Case{"cadre", true, true}, Case{"panneaux", false, true}, Case{"socle", false, false},
                          Case{"globe", true, false}}) {
        SCOPED_TRACE(c.mesh);
        const CModelMesh &mesh = Mesh(c.mesh);
        EXPECT_EQ((mesh.flags & kMeshHasRenderVertices) != 0, c.lit);
        EXPECT_EQ((mesh.flags & kMeshHasUvs) != 0, c.coordinates);
        EXPECT_GT(mesh.faceCount, 0u);
    }
}

// Left to right: no material, a material without texture (neither drawn by the device), then
// opaque, colour-keyed, added and darkening groups drawn at once with their own blending, and a
// translucent one deferred to the depth-sorted flush.
TEST_F(DemoStand, ThePanelGroupsTakeEveryRowOfTheDeviceMaterialSetUp) {
    struct Row {
        bool material;
        bool texture;
        int32_t mode;
        std::optional<uint32_t> destBlend; // the blending the row leaves, when it draws blended
        uint32_t alphaTest;
    };
    const Row rows[tools::kStandPanelCount] = {
        {false, false, kD3DGroupSkip, std::nullopt, 0},
        {true, false, kD3DGroupSkip, std::nullopt, 0},
        {true, true, kD3DGroupDraw, std::nullopt, 0},
        {true, true, kD3DGroupDraw, kBlendZero, 1},
        {true, true, kD3DGroupDraw, kBlendOne, 0},
        {true, true, kD3DGroupDraw, kBlendInvSrcColour, 0},
        {true, true, kD3DGroupDefer, std::nullopt, 0},
    };
    const CModelMesh &panels = Mesh("panneaux");
    ASSERT_EQ(panels.materialGroupCount, static_cast<uint32_t>(tools::kStandPanelCount));
    ASSERT_GE(panels.materials.size(), static_cast<size_t>(tools::kStandPanelCount));
    host::D3DDeviceObject device;
    host::D3DDeviceObject *saved = D3DDevice;
    D3DDevice = &device;
    for (int i = 0; i < tools::kStandPanelCount; ++i) {
        SCOPED_TRACE(tools::kStandPanelMaterials[i]);
        CModelMaterial *material = panels.materials[i];
        ASSERT_EQ(material != nullptr, rows[i].material);
        if (material) {
            EXPECT_EQ(material->texture != nullptr, rows[i].texture);
        }
        CD3DTriangleBatch batch;
        CD3DRenderState state;
        state.caps = D3DSTATE_READY;
        state.depthTestWanted = 1;
        const size_t before = device.Calls().size();
        EXPECT_EQ(SetupD3DMaterial(state, batch, material), rows[i].mode);
        // The last value each render state took in this set-up.
        std::optional<uint32_t> destBlend, alphaBlend, alphaTest;
        for (size_t k = before; k < device.Calls().size(); ++k) {
            const host::Device3DCall &call = device.Calls()[k];
            if (call.kind != "SetRenderState")
                continue;
            if (call.a == kStateDestBlend)
                destBlend = static_cast<uint32_t>(call.b);
            if (call.a == kStateAlphaBlendEnable)
                alphaBlend = static_cast<uint32_t>(call.b);
            if (call.a == kStateAlphaTestEnable)
                alphaTest = static_cast<uint32_t>(call.b);
        }
        if (rows[i].mode != kD3DGroupDraw)
            continue;
        EXPECT_EQ(alphaBlend.value_or(0), rows[i].destBlend ? 1u : 0u);
        if (rows[i].destBlend) {
            EXPECT_EQ(destBlend, rows[i].destBlend);
        }
        EXPECT_EQ(alphaTest.value_or(0), rows[i].alphaTest);
    }
    D3DDevice = saved;
}

// The model reader hands the stored colours and the second set over as written: the globe's
// corners round the colour circle (none the vertex-marking colour, white only at the poles), the frame's and the panels'
// second coordinates beside their first.
TEST_F(DemoStand, TheReaderKeepsTheCornerColoursAndTheSecondCoordinateSet) {
    CModelDbContent content;
    ASSERT_TRUE(OpenModelDatabase("Objets\\Etagere\\etagere.db", content));
    const DbMeshNode &globe = content.meshes.at("globe");
    ASSERT_EQ(globe.cornerColours.size(), globe.cornerCount);
    const std::set<uint32_t> colours(globe.cornerColours.begin(), globe.cornerColours.end());
    EXPECT_GE(colours.size(), 16u);
    EXPECT_EQ(colours.count(0x00FF0000u), 0u);
    // White only at the poles.
    EXPECT_LT(std::count(globe.cornerColours.begin(), globe.cornerColours.end(), 0xFFFFFFFFu),
              static_cast<std::ptrdiff_t>(globe.cornerCount / 8));
    for (const char *name : {"cadre", "panneaux"}) {
        SCOPED_TRACE(name);
        const DbMeshNode &mesh = content.meshes.at(name);
        ASSERT_EQ(mesh.uvs.size(), mesh.cornerCount);
        ASSERT_EQ(mesh.uvs2.size(), mesh.cornerCount);
        size_t apart = 0;
        for (size_t c = 0; c < mesh.cornerCount; ++c)
            apart += mesh.uvs2[c].u != mesh.uvs[c].u || mesh.uvs2[c].v != mesh.uvs[c].v;
        EXPECT_EQ(apart, mesh.cornerCount);
    }
    const DbMeshNode &panels = content.meshes.at("panneaux");
    EXPECT_GE(std::set<uint32_t>(panels.cornerColours.begin(), panels.cornerColours.end()).size(), 7u);
}

// The keyed panel's texture has holes (texel 0) and texels; no other texture has a texel 0.
TEST(DemoStandTextures, OnlyTheKeyedPanelHasHoles) {
    for (const char *name : {"et_bois.tga", "et_opaque.tga", "et_cle.tga", "et_ajout.tga", "et_sombre.tga",
                             "et_voile.tga", "et_globe.tga", "et_socle.tga"}) {
        SCOPED_TRACE(name);
        const tools::TgaPicture picture = tools::DemoStandTexture(name);
        EXPECT_EQ(picture.depth, 16);
        ASSERT_EQ(picture.pixels.size(), size_t(picture.width) * picture.height);
        size_t holes = 0;
        for (uint32_t texel : picture.pixels)
            holes += texel == 0;
        if (std::string(name) == "et_cle.tga") {
            EXPECT_GT(holes, picture.pixels.size() / 8);
            EXPECT_LT(holes, picture.pixels.size() * 3 / 4);
        } else {
            EXPECT_EQ(holes, 0u);
        }
    }
}

} // namespace
