// Building a model instance from a .db file: textures loaded once per name, materials and their
// opacity, compiled meshes, the mesh and bone frame trees, scale and size, the name scan, parts
// and their saved material values; and loading a static model with its "pause" animation.
#include "framework/exceptions.h"
#include "geometry/mesh_object.h"
#include "geometry/model_build.h"
#include "geometry/model_lib.h"
#include "model_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace modeltest;

// Each test describes a file in memory, has it written under Props, and lets the object read it
// back by folder and name. The defaults of Build give scale 1 and no fixed size, so a test passes
// only the arguments it is about.
class ModelBuild : public ModelFolder {
protected:
    // A static object named "prop", built from Props\prop.db.
    std::unique_ptr<CStaticMeshObject> Build(const tools::DbFile &file, int32_t modelScale = 100,
                                             int32_t size = 0, uint8_t flagD = 0) {
        // The file is written on every call, so a test can add nodes to the same DbFile, or change
        // a global switch, and build again.
        PutDb("Props/prop.db", file);
        auto object =
            std::make_unique<CStaticMeshObject>("prop", 5, modelScale, nullptr, size, 0, 1, 0, 1, flagD);
        // ASSERT_TRUE would not compile here, because it returns without a value and this function
        // returns the object. A failed build is recorded and the test goes on with the unbuilt
        // object.
        EXPECT_TRUE(object->BuildFromDb("Props\\", nullptr));
        return object;
    }
};

// Two mesh nodes with radii 3 and 7.
tools::DbFile TwoProps() {
    // The larger mesh belongs to the second node, a child of the first, so a size of 7 shows that
    // the scan goes past the first node and keeps the largest radius.
    tools::DbFile file;
    AddMesh(file, Triangle("small", 3.0f, {}));
    AddMesh(file, Triangle("large", 7.0f, {}));
    AddNode(file, Node("a", "", "small"));
    AddNode(file, Node("b", "a", "large"));
    return file;
}

// modelScale is in hundredths and size in thousandths: 250 gives 2.5 and 1500 gives 1.5. A size of
// 0 asks for the largest mesh radius instead.
struct ScaleCase {
    int32_t modelScale;
    int32_t size;
    float scale;
    float builtSize;
};

class ModelScaleAndSize : public ModelBuild, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ModelScaleAndSize, ScaleGoesToTheRootAndSizeIsGivenOrTheLargestRadius) {
    const ScaleCase &c = GetParam();
    auto object = Build(TwoProps(), c.modelScale, c.size);
    // The exact comparisons hold because 2.5, 1.5, 0.25, 1 and 7 all have exact float values. A
    // new case such as a scale of 110 would need a tolerance or the same arithmetic as the
    // builder.
    EXPECT_EQ(object->meshFrames.root.localScale, c.scale);
    EXPECT_EQ(object->size, c.builtSize);
    EXPECT_EQ(object->built, 1);
    EXPECT_EQ(object->materialsCurrent, 1);
    // With no bones in the file the bone tree stays empty and the scale sits on the mesh root. The
    // skeletal test further down shows the opposite placing.
    EXPECT_TRUE(object->boneFrames.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelScaleAndSize,
                         ::testing::Values(ScaleCase{250, 1500, 2.5f, 1.5f}, ScaleCase{0, 0, 1.0f, 7.0f},
                                           ScaleCase{100, 0, 1.0f, 7.0f}, ScaleCase{-3, 250, 1.0f, 0.25f}));

TEST_F(ModelBuild, ModelScaleBelowOneBecomesAHundred) {
    // The stored field itself is replaced, not just the factor worked out from it, so code that
    // reads modelScale later sees 100 as well.
    auto object = Build(TwoProps(), 0);
    EXPECT_EQ(object->modelScale, 100);
}

struct ScanNode {
    std::string name;
    float radius; // 0: no mesh
};

// The label becomes the end of the test's name, so it must be unique in the list and hold only
// letters and digits.
struct ScanCase {
    const char *label;
    std::vector<ScanNode> nodes; // top-level nodes in this order
    uint8_t marker;
    uint8_t pivot;
    float size;
};

class NameScan : public ModelBuild, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(NameScan, MarkersAndPivotsAreFoundAndThePivotEndsTheScan) {
    const ScanCase &c = GetParam();
    tools::DbFile file;
    // The index is part of each key, and keys sort as text: "k10" would come before "k2". A case
    // must therefore keep to ten nodes at most, or the scan order would no longer be the order of
    // the list.
    for (size_t i = 0; i < c.nodes.size(); ++i) {
        const ScanNode &n = c.nodes[i];
        std::string mesh;
        // With radius 0 the mesh name stays empty, so the node takes part in the scan by its name
        // alone and adds nothing to the size.
        if (n.radius > 0) {
            mesh = "mesh" + std::to_string(i);
            AddMesh(file, Triangle(mesh, n.radius, {}));
        }
        // Keys fix the order; the names are what the scan reads.
        AddNode(file, Node(n.name, "", mesh), "k" + std::to_string(i));
    }
    auto object = Build(file);
    EXPECT_EQ(object->markerFound, c.marker);
    EXPECT_EQ(object->pivotFound, c.pivot);
    EXPECT_EQ(object->size, c.size);
}

// In the first case "a" gives 2, then "_pivotX" ends the scan before its own radius 9 is counted,
// so neither the 5 of "b" nor the marker behind it is seen. A marker does not end the scan and its
// mesh counts: "_Repere1" gives 4 against the 1 of "c". Names that match nothing are ordinary
// nodes, so "_PIVOT" still gives its 6. The text after the matched beginning is free, as the digit
// and "_head" show.
INSTANTIATE_TEST_SUITE_P(
    Names, NameScan,
    ::testing::Values(
        ScanCase{"PivotStopsTheScan", {{"a", 2}, {"_pivotX", 9}, {"b", 5}, {"_repere", 0}}, 0, 1, 2},
        ScanCase{"MarkerWithADigitStillCounts", {{"_Repere1", 4}, {"c", 1}}, 1, 0, 4},
        ScanCase{"UpperCaseMarker", {{"_REPERE_head", 0}}, 1, 0, 0},
        ScanCase{"MixedCaseIsNoMarker", {{"_rEPERE", 3}}, 0, 0, 3},
        ScanCase{"PivotIsCaseSensitive", {{"_PIVOT", 6}}, 0, 0, 6},
        ScanCase{"ShortNamesMatchNothing", {{"_repe", 1}, {"_pivo", 2}}, 0, 0, 2}),
    [](const ::testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.label); });

TEST_F(ModelBuild, OnlyAPartNameBeginningWithXsprMarksASpritePart) {
    tools::DbFile file;
    AddMesh(file, Triangle("m", 1, {}));
    // This name holds "x_spr", but not at its beginning.
    AddNode(file, Node("ax_spr", "", "m"));
    // This name begins correctly, but the node has no mesh and so never becomes a part.
    AddNode(file, Node("x_spr", "", ""));
    auto plain = Build(file);
    EXPECT_EQ(plain->spritePartFound, 0);

    AddNode(file, Node("x_sprite", "", "m"));
    auto sprite = Build(file);
    EXPECT_EQ(sprite->spritePartFound, 1);
    // The file now has three nodes, and the two with a mesh are the parts.
    EXPECT_EQ(sprite->partCount, 2);
}

TEST_F(ModelBuild, TwoMaterialsNamingOneTextureShareItAndTheFirstInKeyOrderLoadsIt) {
    Put("Props/wood.tga", PalettedTga(256, 64));
    tools::DbFile file;
    // The materials are added against their key order, so a loader going by file order would take
    // the mip-mapped one first and give the surface more than one level.
    AddMaterial(file, Material("b_mipped", "wood.tga", 0, 0x40000));
    AddMaterial(file, Material("a_plain", "wood.tga"));
    AddMaterial(file, Material("c_bare"));
    auto object = Build(file);
    ASSERT_EQ(object->textures.size(), 1u);
    // The materials are compared by address with the entry inside the object's own collection.
    // They point at it without holding a copy, so entries must not move once materials refer to
    // them.
    CModelTexture &wood = object->textures.at("wood.tga");
    EXPECT_EQ(wood.name, "wood.tga");
    EXPECT_EQ(object->materials.at("a_plain").texture, &wood);
    EXPECT_EQ(object->materials.at("b_mipped").texture, &wood);
    EXPECT_EQ(object->materials.at("c_bare").texture, nullptr);
    // Loaded for "a_plain", which is not mip-mapped.
    EXPECT_EQ(wood.surface.levelCount, 1u);
    EXPECT_EQ(wood.surface.format, ScreenFormat);
}

TEST_F(ModelBuild, MipMappedMaterialReportsItsTexturesLevelsAndHeight) {
    Put("Tex/stone.tga", PalettedTga(256, 64));
    tools::DbFile file;
    AddMaterial(file, Material("stone", "stone.tga", 0, 0x40000));
    PutDb("Props/prop.db", file);
    // Built by hand because Build passes no texture folder. With nullptr textures are looked for
    // beside the model, as in the test above; here the image exists only under Tex, so it is found
    // only if the second folder is used.
    CStaticMeshObject object("prop", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
    ASSERT_TRUE(object.BuildFromDb("Props\\", "Tex\\"));
    EXPECT_EQ(object.thirdFlag, 1);
    EXPECT_EQ(object.valueA, 5);
    EXPECT_EQ(object.valueB, 64);
}

TEST_F(ModelBuild, WithTheDeviceDrawingTexturesAreLeftToItUnlessFlagDAsksForMemoryCopies) {
    Put("Props/stone.tga", PalettedTga(8, 8));
    tools::DbFile file;
    AddMaterial(file, Material("stone", "stone.tga", 0, 0x40000));
    // The switch must be set before Build, since it decides during the build whether the pixels
    // are loaded into memory.
    Software3D = 0;
    auto device = Build(file);
    EXPECT_EQ(device->thirdFlag, 0);
    // The texture still has its entry under its name; only the pixel data is left out.
    EXPECT_EQ(device->textures.at("stone.tga").surface.data, nullptr);
    auto memory = Build(file, 100, 0, 1);
    EXPECT_EQ(memory->textures.at("stone.tga").surface.width, 8);
}

TEST_F(ModelBuild, MaterialValuesComeFromTheFileWithColoursAAndCMadeOpaqueWhite) {
    tools::DbFile file;
    // No texture name is given, which is why the texture pointer must be null at the end.
    DbMaterial source = Material("skin", "", 0.5f, 0x7FFFFFFF);
    // The packed colours hold alpha in the top byte, then red, green and blue. The values differ
    // so that each result shows its source: colourB comes from colour4 (red, alpha 0x80) and
    // colourD from colour3 (opaque blue).
    source.colour1 = 0x11223344;
    source.diffuseColour = 0x00FF8000;
    source.colour3 = 0xFF0000FF;
    source.colour4 = 0x80FF0000;
    source.value5 = {1, 2, 3, 4};
    source.value8 = 0.75f;
    AddMaterial(file, source);
    auto object = Build(file);
    const CModelMaterial &m = object->materials.at("skin");
    EXPECT_EQ(m.name, "skin");
    for (const ColourRGBA &c : {m.colourA, m.colourC}) {
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 1.0f);
        EXPECT_EQ(c.b, 1.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
    EXPECT_EQ(m.colourB.r, 1.0f);
    EXPECT_EQ(m.colourB.g, 0.0f);
    // Alpha byte 0x80 is 128, multiplied by the float nearest to 1/255, giving about 0.502.
    // Multiplying by a power of two adds no rounding, so the exact comparison holds.
    EXPECT_EQ(m.colourB.a, 128.0f * std::bit_cast<float>(0x3B808081u));
    EXPECT_EQ(m.colourD.b, 1.0f);
    EXPECT_EQ(m.colourD.a, 1.0f);
    EXPECT_EQ(m.opacityByte, 63);
    // Bits 28 to 30 of the file's flags are dropped. Bit 31 is not set in the input, so this test
    // says nothing about it.
    EXPECT_EQ(m.flags, 0x0FFFFFFFu);
    // The four bytes are packed with the first one lowest: 1, 2, 3, 4 become 0x04030201.
    EXPECT_EQ(m.value5, 0x04030201u);
    EXPECT_EQ(m.value8, 0.75f);
    EXPECT_EQ(m.texture, nullptr);
}

TEST(OpacityBytes, AreTruncatedTowardZeroAndHeldInRange) {
    EXPECT_EQ(OpacityByte(0.0f), 127);
    EXPECT_EQ(OpacityByte(0.5f), 63);
    EXPECT_EQ(OpacityByte(0.25f), 95);
    EXPECT_EQ(OpacityByte(1.0f), 0);
    EXPECT_EQ(OpacityByte(1.5f), -63);
    EXPECT_EQ(OpacityByte(-1e30f), INT32_MAX);
    EXPECT_EQ(OpacityByte(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST_F(ModelBuild, PartsSaveTheirMaterialsInGroupOrderSkippingNamesWithoutAMaterial) {
    tools::DbFile file;
    AddMaterial(file, Material("wood", "", 0.5f, 0x10));
    AddMaterial(file, Material("iron", "", 0.0f, 0x20));
    // "ghost" names no material in the file. It sits between two that exist, to show that skipping
    // it does not renumber the ones behind it.
    AddMesh(file, Triangle("chest", 1, {"wood", "ghost", "iron"}));
    AddMesh(file, Triangle("bare", 1, {"ghost"}));
    AddNode(file, Node("a_chest", "", "chest"));
    AddNode(file, Node("b_empty", "", ""));
    AddNode(file, Node("c_bare", "", "bare"));
    auto object = Build(file);
    // Stops the test before the arrays below are indexed. "b_empty" has no mesh and so is not
    // counted as a part.
    ASSERT_EQ(object->partCount, 2);
    EXPECT_EQ(object->parts[0]->name, "a_chest");
    EXPECT_EQ(object->parts[1]->name, "c_bare");

    CObjList &chest = object->partMaterialOverrides[0];
    ASSERT_EQ(chest.GetCount(), 2);
    auto *first = static_cast<CPartMaterialEntry *>(chest.GetAt(0));
    auto *second = static_cast<CPartMaterialEntry *>(chest.GetAt(1));
    EXPECT_STREQ(first->GetName(), "wood");
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->value, 0x10u);
    EXPECT_EQ(first->transparency, 0.0f); // colourA was made opaque before the values were saved
    EXPECT_STREQ(second->GetName(), "iron");
    // The id is the material's group index in the mesh, not its place in this list: "iron" is
    // entry 1 but group 2.
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(object->partMaterialOverrides[1].GetCount(), 0);
    // In the mesh the unknown name keeps its place as a null entry, so that group numbers still
    // index the materials directly. Code walking this array must expect null.
    EXPECT_EQ(object->meshes.at("chest").materials[1], nullptr);
}

TEST_F(ModelBuild, MoreMaterialGroupsThanNamesGetNullEntries) {
    tools::DbFile file;
    AddMaterial(file, Material("wood"));
    DbMeshNode mesh = Triangle("chest", 1, {"wood"});
    // Three groups but one name: group 0 gets "wood", and groups 1 and 2 have no name to look up.
    mesh.materialFaceCounts = {1, 0, 0};
    AddMesh(file, mesh);
    AddNode(file, Node("chest", "", "chest"));
    auto object = Build(file);
    const CModelMesh &built = object->meshes.at("chest");
    ASSERT_EQ(built.materials.size(), 3u);
    EXPECT_EQ(built.materials[2], nullptr);
    EXPECT_EQ(object->partMaterialOverrides[0].GetCount(), 1);
}

// hip (bone) > leg (bone); body (mesh) under hip; sword (mesh) under body; shield (mesh) at the
// top; the mesh of "body" is bound to "leg".
tools::DbFile Skinned() {
    tools::DbFile file;
    DbMeshNode body = Triangle("bodymesh", 2, {});
    body.boneNames = {"leg"};
    // These are indices into boneNames above, so all three vertices belong to "leg".
    body.vertexBones = {0, 0, 0};
    AddMesh(file, body);
    AddMesh(file, Triangle("swordmesh", 9, {}));
    DbNode hip = Node("hip", "", "", true);
    hip.position = Vec3(5, 0, 0);
    AddNode(file, hip, "a");
    DbNode leg = Node("leg", "hip", "", true);
    leg.position = Vec3(0, -4, 0);
    AddNode(file, leg, "b");
    AddNode(file, Node("body", "hip", "bodymesh"), "c");
    AddNode(file, Node("sword", "body", "swordmesh"), "d");
    // This node has no mesh at all and still gets a mesh frame, because the split between the two
    // trees depends on whether a node is a bone.
    AddNode(file, Node("shield", "", ""), "e");
    return file;
}

TEST_F(ModelBuild, SkeletalModelBindsItsMeshesAndScalesAndPlacesItsSkeleton) {
    auto object = Build(Skinned(), 200);
    std::vector<std::string> meshNames, boneNames;
    for (const CNamedFrame &f : object->meshFrames.frames)
        meshNames.push_back(f.name);
    for (const CNamedFrame &f : object->boneFrames.frames)
        boneNames.push_back(f.name);
    EXPECT_EQ(meshNames, (std::vector<std::string>{"body", "sword", "shield"}));
    EXPECT_EQ(boneNames, (std::vector<std::string>{"hip", "leg"}));

    // Taking the frames by position relies on the order checked just above. The parent checks
    // compare addresses, so the frames must stay where they are after the trees are linked.
    const CNamedFrame &body = object->meshFrames.frames.front();
    const CNamedFrame &sword = *std::next(object->meshFrames.frames.begin());
    EXPECT_EQ(body.frame.parent, &object->meshFrames.root); // its parent is a bone
    EXPECT_EQ(sword.frame.parent, &body.frame);
    EXPECT_EQ(body.kind, 0u);
    EXPECT_EQ(object->boneFrames.frames.front().kind, 1u);

    // With a skeleton the scale of 200 goes to the bone root and the mesh root stays at 1; putting
    // it on both would scale the model twice.
    EXPECT_EQ(object->boneFrames.root.localScale, 2.0f);
    EXPECT_EQ(object->meshFrames.root.localScale, 1.0f);
    CFrame3D &hip = object->boneFrames.frames.front().frame;
    // The world position is worked out on request, so it must be updated before it is read. The
    // file puts the hip at x = 5, which would be 10 after the scale of 2; 0 shows that the
    // skeleton was moved to bring it to the origin.
    hip.UpdateWorld();
    EXPECT_EQ(hip.worldPosition.x, 0.0f);
    EXPECT_EQ(hip.worldPosition.y, 0.0f);

    const CModelMesh &bound = object->meshes.at("bodymesh");
    EXPECT_TRUE(bound.boneNames.empty());
    // After binding, the counts follow the order of the bone frames: none for "hip", three for
    // "leg". The names are no longer needed and are cleared.
    EXPECT_EQ(std::vector<uint16_t>(bound.boneVertexCounts.begin(), bound.boneVertexCounts.end()),
              (std::vector<uint16_t>{0, 3}));
    // Bones carry no mesh here, so the scanned size is 0.
    EXPECT_EQ(object->size, 0.0f);
}

TEST_F(ModelBuild, LoopingParentNamesPlaceEachNodeOnce) {
    tools::DbFile file;
    AddNode(file, Node("a", "", ""), "1");
    AddNode(file, Node("b", "a", ""), "2");
    // The second "a" hangs under "b", which hangs under "a". Looking up children by parent name
    // alone would go round this loop forever; each node must be placed once, giving three frames
    // for three nodes.
    AddNode(file, Node("a", "b", ""), "3");
    auto object = Build(file);
    EXPECT_EQ(object->meshFrames.frames.size(), 3u);
}

TEST_F(ModelBuild, MissingFileLeavesTheInstanceUnbuilt) {
    CStaticMeshObject object("nothing", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
    // A file that is not there gives false, while a damaged one throws, as the next test shows.
    // Callers have to handle both.
    EXPECT_FALSE(object.BuildFromDb("Props\\", nullptr));
    EXPECT_EQ(object.built, 0);
    EXPECT_TRUE(object.meshFrames.frames.empty());
    EXPECT_TRUE(object.materials.empty());
}

TEST_F(ModelBuild, DamagedMeshIsRefusedNamingTheFile) {
    tools::DbFile file;
    DbMeshNode mesh = Triangle("m", 1, {});
    // A triangle has vertices 0 to 2, so index 7 points outside the mesh.
    mesh.faceIndices[1] = 7;
    AddMesh(file, mesh);
    PutDb("Props/prop.db", file);
    CStaticMeshObject object("prop", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
    try {
        object.BuildFromDb("Props\\", nullptr);
        FAIL() << "no error";
    } catch (const Zarnex::CException &error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("Props\\prop.db"), std::string::npos) << text;
        EXPECT_NE(text.find("Load, corrupt .db file"), std::string::npos) << text;
    }
    EXPECT_EQ(object.built, 0);
}

class LoadModelTest : public ModelFolder {
protected:
    // A prop with one mesh node and a track for it, so the file is also its own animation.
    tools::DbFile AnimatedProp() {
        tools::DbFile file;
        AddMesh(file, Triangle("m", 1, {}));
        AddNode(file, Node("body", "", "m"));
        DbAnimTrack track;
        // The track carries the name of the node it moves, and its single key is enough for a
        // valid animation.
        track.name = "body";
        track.length = 12;
        DbLinearKey key;
        track.linearPosKeys = {key};
        // Record version 11 is needed here, because older track records do not store linear
        // position keys.
        file.animTracks.push_back({"body", 11, track});
        return file;
    }

    // A fixture member outlives the objects local to each test, which are given a pointer to it.
    CModelLib lib_{"prop", 5, "Props\\", 0};
};

TEST_F(LoadModelTest, StaticModelGetsItsPauseAnimation) {
    PutDb("Props/prop.db", AnimatedProp());
    CStaticMeshObject object("prop", 5, 100, &lib_, 0, 0, 1, 0, 1, 0);
    ASSERT_TRUE(object.LoadModel("Props\\", nullptr, nullptr));
    ASSERT_NE(object.defaultAnimation, nullptr);
    EXPECT_STREQ(object.defaultAnimation->GetName(), "pause");
    EXPECT_EQ(object.defaultAnimation->id, 105);
    EXPECT_EQ(object.defaultAnimation->withSkeleton, 0);
    EXPECT_FALSE(object.HasNoDefaultAnimation());
}

TEST_F(LoadModelTest, AnimationSetNamesTheAnimationFile) {
    PutDb("Props/prop.db", AnimatedProp());
    // Both files have the same content, so only the stored file name tells which was asked for. It
    // is kept as given, without folder or extension.
    PutDb("Props/idle.db", AnimatedProp());
    CStaticMeshObject object("prop", 5, 100, &lib_, 0, 0, 1, 0, 1, 0);
    ASSERT_TRUE(object.LoadModel("Props\\", nullptr, "idle"));
    ASSERT_NE(object.defaultAnimation, nullptr);
    EXPECT_STREQ(object.defaultAnimation->fileName.Text(), "idle");
}

TEST_F(LoadModelTest, FailedBuildRequestsNoAnimation) {
    // No file is written, so the build fails. The empty list in the library shows that the
    // animation is requested after a successful build and not before.
    CStaticMeshObject object("prop", 5, 100, &lib_, 0, 0, 1, 0, 1, 0);
    EXPECT_FALSE(object.LoadModel("Props\\", nullptr, nullptr));
    EXPECT_EQ(object.defaultAnimation, nullptr);
    EXPECT_EQ(lib_.animations.GetCount(), 0);
}

TEST(MeshNodes, AreTheNodesThatAreNoBones) {
    EXPECT_TRUE(IsMeshNode(Node("a", "", "", false)));
    EXPECT_FALSE(IsMeshNode(Node("a", "", "", true)));
    DbNode typed = Node("a", "", "");
    // The type name alone makes a bone, even when the node was not created as one.
    typed.typeName = "skeleton";
    EXPECT_FALSE(IsMeshNode(typed));
}

} // namespace
