/*
 * Checks how the bytes of a .db file become a CModelDbContent, and how bad bytes are refused. Most
 * tests fill a DbFile, let BuildDbFile turn it into bytes, sometimes patch a word, and compare
 * what LoadModelDatabase gives back; input the writer would not produce is put together word by
 * word with DbBytes. Two version numbers matter: the file's decides which sections exist, and each
 * record's decides which fields it stores. Several tests place a second record behind the one of
 * interest, because a reader that consumes the wrong number of bytes shows up there first.
 */
#include "framework/exceptions.h"
#include "geometry/model_db.h"
#include "geometry/model_db_reader.h"
#include "tools/db_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tools::BuildDbFile;
using tools::DbBytes;
using tools::DbFile;

// Exceptions are not caught here, so a file that should load but does not fails the test with the
// loader's own message.
CModelDbContent Load(const std::string &bytes, const char *name = "test.db") {
    CModelDbContent content;
    LoadModelDatabase(bytes.data(), bytes.size(), content, name);
    return content;
}

// An empty result means that the bytes were read without error, so a test can check for success
// and for a message in the same way.
std::string LoadError(const std::string &bytes, const char *name = "test.db") {
    CModelDbContent content;
    try {
        LoadModelDatabase(bytes.data(), bytes.size(), content, name);
    } catch (const Zarnex::CException &e) {
        return e.what();
    }
    return "";
}

// Overwrites four bytes in place, lowest byte first, so the string must already reach past offset
// + 3. Offset 4 is the file version, behind the leading word.
void PutWord(std::string &bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

DbNode Node(const std::string &name, const std::string &parent = "", const std::string &type = "") {
    DbNode node;
    node.name = name;
    node.parentName = parent;
    node.typeName = type;
    return node;
}

// One record of every kind, in every section a file of the version can hold.
DbFile FileWithOneOfEach(uint32_t version) {
    DbFile file;
    file.version = version;
    file.infoStrings = {{"author", "someone"}};
    DbMeshNode mesh;
    mesh.name = "box";
    // The entries give the key, the record version and the record; a mesh adds the obsolete arrays
    // that old versions stored. 11 is the newest version the reader accepts, so nothing is dropped
    // because of the record's age.
    file.meshes.push_back({"box", 11, mesh, {}});
    file.nodes.push_back({"root", 11, Node("root")});
    DbMaterial material;
    material.maps[0] = "wood";
    file.materials.push_back({"wood", 11, material});
    DbAnimTrack track;
    track.name = "root";
    file.animTracks.push_back({"root", 11, track});
    DbCamera camera;
    camera.name = "C01";
    file.cameras.push_back({"C01", 0, camera});
    DbLight light;
    light.name = "L01";
    file.lights.push_back({"L01", 0, light});
    file.legacy = {{"old", {1, 2, 3}}};
    return file;
}

class FileVersion : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FileVersion, ReadsExactlyTheSectionsOfItsVersion) {
    const uint32_t v = GetParam();
    CModelDbContent content = Load(BuildDbFile(FileWithOneOfEach(v)));
    EXPECT_EQ(content.version, v);
    // Version 0 has no sections, version 1 brings the first five, and version 2 adds cameras and
    // lights. Later versions must keep all seven, which the run up to 11 checks.
    const size_t early = v >= 1 ? 1 : 0;
    const size_t late = v >= 2 ? 1 : 0;
    EXPECT_EQ(content.infoStrings.size(), early);
    EXPECT_EQ(content.meshes.size(), early);
    EXPECT_EQ(content.nodes.size(), early);
    EXPECT_EQ(content.materials.size(), early);
    EXPECT_EQ(content.animTracks.size(), early);
    EXPECT_EQ(content.cameras.size(), late);
    EXPECT_EQ(content.lights.size(), late);
    // For versions below 2 the map is empty and at() would throw, so the record is checked only
    // when it should exist.
    if (late) {
        EXPECT_EQ(content.lights.at("L01").name, "L01");
    }
}

// The same version-2 body with the version word changed and a legacy count of 7 behind it that no
// entries follow: only the versions that hold the legacy section try to read it.
class LegacySection : public ::testing::TestWithParam<uint32_t> {};

TEST_P(LegacySection, IsReadExactlyForVersionsThreeToEight) {
    const uint32_t v = GetParam();
    // Written as version 2, which ends right after the lights. Once the version word is patched,
    // the appended count stands exactly where versions 3 to 8 look for the legacy section.
    DbFile file = FileWithOneOfEach(2);
    std::string bytes = BuildDbFile(file);
    PutWord(bytes, 4, v);
    DbBytes tail;
    tail.Word(7);
    bytes += tail.bytes;
    const std::string error = LoadError(bytes);
    // Those versions believe the 7, find no entries behind it and fail with a message that names
    // the section. The others never look at the extra word, since bytes after the last section are
    // not an error.
    if (v >= 3 && v <= 8)
        EXPECT_NE(error.find("legacy"), std::string::npos) << error;
    else
        EXPECT_EQ(error, "");
}

// Range leaves out its end, so this runs versions 0 to 11.
INSTANTIATE_TEST_SUITE_P(Versions0To11, FileVersion, ::testing::Range(0u, 12u));
// Starts at 2 because the body is written with the sections of version 2.
INSTANTIATE_TEST_SUITE_P(Versions2To11, LegacySection, ::testing::Range(2u, 12u));

TEST(ModelDbReader, VersionAboveElevenIsRefusedNamingTheFileKeepingOnlyTheVersion) {
    std::string bytes = BuildDbFile(FileWithOneOfEach(11));
    PutWord(bytes, 4, 12);
    CModelDbContent content;
    // Put in beforehand to show that the content is emptied even when the file is refused, so a
    // caller cannot mistake old nodes for newly read ones.
    content.nodes["stale"] = DbNode();
    try {
        LoadModelDatabase(bytes.data(), bytes.size(), content, "hero.db");
        FAIL() << "version 12 was read";
    } catch (const Zarnex::CException &e) {
        EXPECT_STREQ(e.what(), "hero.db:\nLoad, invalid .db file: version 12, the highest read is 11");
    }
    // The version is stored before it is checked, so a caller that catches the error can still see
    // which one the file had.
    EXPECT_EQ(content.version, 12u);
    EXPECT_TRUE(content.nodes.empty());
    EXPECT_TRUE(content.infoStrings.empty());
}

TEST(ModelDbReader, VersionZeroHoldsOnlyTheTwoLeadingWords) {
    DbBytes bytes;
    // The leading word may hold anything; the reader does not use it to recognise the file.
    bytes.Word(0xDEADBEEF);
    bytes.Word(0);
    // Eight bytes are the whole file. Version 0 has no section counts either, so reading even one
    // would run off the end.
    CModelDbContent content = Load(bytes.bytes);
    EXPECT_EQ(content.version, 0u);
    EXPECT_TRUE(content.meshes.empty());
}

TEST(ModelDbReader, StringLengthCountsTheTerminatorAndTheValueEndsAtTheFirstZero) {
    DbBytes bytes;
    bytes.Word(0);
    bytes.Word(1);
    bytes.Word(1); // one info string
    bytes.String("key");
    // The reader must step over all four bytes although the value ends after the first. Stopping
    // behind the first zero would leave "b" and a zero to be read as part of the next count.
    bytes.Word(4);
    bytes.Raw("a\0b\0", 4);
    // A version-1 file still stores a count for each of its sections, so the empty ones have to be
    // written as 0.
    for (int i = 0; i < 4; ++i)
        bytes.Word(0); // meshes, nodes, materials, tracks
    CModelDbContent content = Load(bytes.bytes);
    ASSERT_EQ(content.infoStrings.count("key"), 1u);
    EXPECT_EQ(content.infoStrings.at("key"), "a");
}

// A length of 0, or bytes without any zero, are not refused: the value is every byte given.
TEST(ModelDbReader, StringWithoutTerminatorKeepsAllItsBytes) {
    DbBytes bytes;
    bytes.Word(0);
    bytes.Word(1);
    bytes.Word(2);
    // A length of 0 has no bytes and no terminator behind it, so the next string's length follows
    // directly and the key is empty.
    bytes.Word(0); // key of length 0
    bytes.String("empty-key value");
    // The length equals the three letters with no room for a terminator. Cutting off the last byte
    // unconditionally would give "ab" here.
    bytes.Word(3);
    bytes.Raw("abc", 3);
    bytes.String("x");
    for (int i = 0; i < 4; ++i)
        bytes.Word(0);
    CModelDbContent content = Load(bytes.bytes);
    EXPECT_EQ(content.infoStrings.at(""), "empty-key value");
    EXPECT_EQ(content.infoStrings.at("abc"), "x");
}

TEST(ModelDbReader, MapsOrderKeysByUnsignedBytes) {
    DbFile file;
    // The byte 0xE9 is 233 unsigned but -23 as a signed char, so a signed comparison would put
    // that key first and not last. Upper case comes before lower case (66 against 97), and "a"
    // before the longer "a2".
    for (const char *key : {"b", "\xE9t\xE9", "a2", "z", "a", "B"})
        file.nodes.push_back({key, 1, Node(key)});
    CModelDbContent content = Load(BuildDbFile(file));
    std::vector<std::string> order;
    for (const auto &entry : content.nodes)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "a2", "b", "z", "\xE9t\xE9"}));
}

TEST(ModelDbReader, RepeatedKeyReadsTheLaterRecordOverTheEarlierFieldByField) {
    DbFile file;
    DbNode first = Node("first", "parent", "skeleton");
    first.kind = 1;
    // The second record does not store this field, so the value must survive it. The scale below
    // is stored by both, so the later record's default of 1 replaces the 2.
    first.extraNames = {"kept"};
    first.scale = 2.0f;
    file.nodes.push_back({"n", 10, first});
    DbNode second = Node("second", "", "bone");
    second.extraNames = {"ignored: not in version 6"};
    // Written as record version 6, which has neither the extra names nor the kind. The two behave
    // differently: the names keep the earlier value, while the kind is set to 0 by the reader.
    file.nodes.push_back({"n", 6, second});

    DbMaterial richer;
    richer.maps[0] = "stone";
    richer.flags = 0x40000;
    richer.value8 = 2.5f;
    file.materials.push_back({"m", 4, richer});
    // A version-0 material stores none of these fields, so the map and the flags of the first
    // record stay. value8 does not, because the reader gives it 1 for records below version 4.
    file.materials.push_back({"m", 0, DbMaterial()});

    DbMeshNode mesh;
    mesh.name = "mesh";
    mesh.vertices = {Vec3(1, 2, 3)};
    file.meshes.push_back({"box", 11, mesh, {}});
    DbMeshNode replacement;
    replacement.name = "replacement";
    // This mesh has no vertices, but it does store their count of 0, so the earlier vertex is
    // removed and not kept.
    file.meshes.push_back({"box", 11, replacement, {}});

    CModelDbContent content = Load(BuildDbFile(file));
    ASSERT_EQ(content.nodes.size(), 1u);
    const DbNode &n = content.nodes.at("n");
    EXPECT_EQ(n.name, "second");
    EXPECT_EQ(n.typeName, "bone");
    EXPECT_EQ(n.parentName, "");
    EXPECT_EQ(n.scale, 1.0f);
    EXPECT_EQ(n.kind, 0u); // records below 7 set it
    EXPECT_EQ(n.extraNames, std::vector<std::string>{"kept"});

    const DbMaterial &m = content.materials.at("m");
    EXPECT_EQ(m.maps[0], "stone");
    EXPECT_EQ(m.flags, 0x40000u);
    EXPECT_EQ(m.value8, 1.0f); // records below 4 set it

    ASSERT_EQ(content.meshes.size(), 1u);
    EXPECT_EQ(content.meshes.at("box").name, "replacement");
    EXPECT_TRUE(content.meshes.at("box").vertices.empty()); // an array read replaces the old one
}

TEST(ModelDbReader, NodeRecordVersionsGiveKindAndDefaults) {
    DbFile file;
    DbNode withKind = Node("six");
    withKind.kind = 1;
    withKind.scale = 3.0f;
    // The same node is written three times, so each difference in the results comes from the
    // record version. Version 6 stores the scale but not the kind: 3 comes back, and the 1 is
    // lost.
    file.nodes.push_back({"six", 6, withKind});
    // Version 0 stores no node fields, not even the name. What comes back are the defaults: scale
    // 1, an orientation with w = 1, and the position at the origin.
    file.nodes.push_back({"zero", 0, withKind});
    file.nodes.push_back({"seven", 7, withKind});
    CModelDbContent content = Load(BuildDbFile(file));
    EXPECT_EQ(content.nodes.at("six").kind, 0u);
    EXPECT_EQ(content.nodes.at("six").scale, 3.0f);
    const DbNode &zero = content.nodes.at("zero");
    EXPECT_EQ(zero.name, "");
    EXPECT_EQ(zero.scale, 1.0f);
    EXPECT_EQ(zero.orientation.w, 1.0f);
    EXPECT_EQ(zero.position.x, 0.0f);
    EXPECT_EQ(content.nodes.at("seven").kind, 1u);
}

TEST(ModelDbReader, MaterialBelowFourGetsValue8One) {
    DbFile file;
    DbMaterial m;
    m.colour1 = 0xFF102030;
    m.value8 = 7.0f;
    file.materials.push_back({"three", 3, m});
    // Version 3 stores the colours but not value8; version 0 stores neither, so its colour stays
    // 0. In both cases the 7 set above must come back as 1.
    file.materials.push_back({"zero", 0, m});
    file.materials.push_back({"four", 4, m});
    CModelDbContent content = Load(BuildDbFile(file));
    EXPECT_EQ(content.materials.at("three").value8, 1.0f);
    EXPECT_EQ(content.materials.at("three").colour1, 0xFF102030u);
    EXPECT_EQ(content.materials.at("zero").value8, 1.0f);
    EXPECT_EQ(content.materials.at("zero").colour1, 0u);
    EXPECT_EQ(content.materials.at("four").value8, 7.0f);
}

// A mesh whose arrays agree with one another: four vertices, two faces and six corners, with one
// colour, normal and texture coordinate per corner. Tests damage or extend a copy, so changing a
// count here affects several of them.
DbMeshNode TwoTriangleMesh() {
    DbMeshNode mesh;
    mesh.name = "quad";
    mesh.vertexCount = 4;
    mesh.faceCount = 2;
    mesh.cornerCount = 6;
    mesh.materialNames = {"wood"};
    mesh.vertices = {Vec3(0, 0, 5), Vec3(1, 0, 5), Vec3(1, 1, 5), Vec3(0, 1, 7)};
    mesh.faceMaterials = {0, 0};
    // The faces begin with vertices 1 and 3 and not with 0, and those two lie at different heights
    // (5 and 7). A plane built from the wrong corner therefore gets a different distance.
    mesh.faceIndices = {1, 2, 0, 3, 0, 2};
    mesh.cornerColours = std::vector<uint32_t>(6, 0xFFFFFFFF);
    mesh.cornerNormals = std::vector<Vec3>(6, Vec3(0, 0, 1));
    mesh.uvs = std::vector<Vec2>(6, Vec2(0.5f, 0.25f));
    mesh.materialFaceCounts = {2};
    mesh.boneNames = {"hip"};
    mesh.vertexBones = {0, 0, 0, 0};
    mesh.splitNormals = {Vec3(0, 0, 1)};
    // -99 does not fit the vertices. It tells planes read from the file, which keep it, from
    // planes the reader works out itself, which cannot have it.
    mesh.facePlanes = {{Vec3(0, 0, 1), -99.0f}, {Vec3(0, 0, -1), -99.0f}};
    mesh.edgePlanes = std::vector<DbPlane>(6);
    return mesh;
}

// The stored normals of old records become planes through each face's first corner, d = n·v;
// every obsolete array is stepped over, whatever it holds.
TEST(ModelDbReader, RecordFiveBuildsFacePlanesFromItsFaceNormals) {
    DbFile file;
    // The arrays have different lengths and element sizes, so each must be stepped over by its own
    // count; one wrong step would spoil the record behind.
    tools::DbMeshObsolete obsolete;
    obsolete.shorts = {1, 2, 3};
    obsolete.vectors = {Vec3(9, 9, 9)};
    obsolete.words = {0xAAAAAAAA, 0xBBBBBBBB};
    obsolete.lastShorts = {7, 7, 7, 7, 7};
    file.meshes.push_back({"quad", 5, TwoTriangleMesh(), obsolete});
    file.meshes.push_back({"rest", 11, TwoTriangleMesh(), {}});
    CModelDbContent content = Load(BuildDbFile(file));

    const DbMeshNode &mesh = content.meshes.at("quad");
    ASSERT_EQ(mesh.facePlanes.size(), 2u);
    EXPECT_EQ(mesh.facePlanes[0].normal.z, 1.0f);
    EXPECT_EQ(mesh.facePlanes[0].distance, 5.0f);  // first corner is vertex 1, z = 5
    EXPECT_EQ(mesh.facePlanes[1].distance, -7.0f); // first corner is vertex 3, z = 7, normal -z
    // The mesh was given six edge planes, but record version 5 does not store them and the reader
    // does not make them up.
    EXPECT_TRUE(mesh.edgePlanes.empty());
    EXPECT_EQ(mesh.splitNormals.size(), 1u);
    EXPECT_EQ(mesh.boneNames, std::vector<std::string>{"hip"});
    EXPECT_EQ(mesh.uvs[5].v, 0.25f);
    // The record after it starts where it should.
    EXPECT_EQ(content.meshes.at("rest").edgePlanes.size(), 6u);
    EXPECT_EQ(content.meshes.at("rest").facePlanes[0].distance, -99.0f);
}

TEST(ModelDbReader, OldMeshWhoseFacesNameAMissingVertexIsAnError) {
    DbFile file;
    DbMeshNode mesh = TwoTriangleMesh();
    // Index 3 is the first corner of the second face, the one used to work out its plane. The mesh
    // has vertices 0 to 3, so 40 has to be refused before it is looked up.
    mesh.faceIndices[3] = 40;
    file.meshes.push_back({"quad", 3, mesh, {}});
    const std::string error = LoadError(BuildDbFile(file), "Models\\quad.db");
    // rfind with position 0 tests whether the text begins with the file name, without searching
    // further along.
    EXPECT_EQ(error.rfind("Models\\quad.db:\n", 0), 0u) << error;
    EXPECT_NE(error.find("vertex 40"), std::string::npos) << error;
}

TEST(ModelDbReader, OldMeshWithFewerNormalsThanFacesIsAnError) {
    DbFile file;
    tools::DbMeshObsolete obsolete;
    // One normal for two faces: the second plane could not be worked out, so the record is
    // refused.
    obsolete.faceNormals = {Vec3(0, 0, 1)};
    file.meshes.push_back({"quad", 4, TwoTriangleMesh(), obsolete});
    EXPECT_NE(LoadError(BuildDbFile(file)).find("face normals"), std::string::npos);
}

// Nearly every field gets its own value, so two that were swapped or read from the wrong offset
// would show. The negative time also checks that key times are signed.
DbAnimTrack TrackWithEveryKey() {
    DbAnimTrack track;
    track.name = "hip";
    track.auxName = "aux";
    track.length = 31;
    DbRotKey rot;
    rot.time = -3;
    rot.value = Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
    rot.inTangent = Quaternion(1, 2, 3, 4);
    rot.outTangent = Quaternion(5, 6, 7, 8);
    rot.word = 77;
    rot.spline = {1, 2, 3, 4, 5};
    track.rotKeys = {rot, rot};
    // The second key differs only in its time. Reading it back as 10 shows that the step from one
    // key to the next has the right size.
    track.rotKeys[1].time = 10;
    DbScaleKey scale;
    scale.time = 2;
    scale.value = Vec3(2, 3, 4);
    scale.spline = {6, 7, 8, 9, 10};
    track.scaleKeys = {scale};
    DbPosKey pos;
    pos.time = 4;
    pos.value = Vec3(1, 2, 3);
    pos.inTangent = Vec3(4, 5, 6);
    pos.outTangent = Vec3(7, 8, 9);
    track.posKeys = {pos};
    DbMorphKey morph;
    morph.targetName = "smile";
    morph.time = 5;
    morph.points = {Vec3(1, 1, 1)};
    track.morphKeys = {morph};
    track.noteKeys = {{6, "step"}};
    track.linearRotKeys = {{7, Quaternion(0, 1, 0, 0)}};
    track.linearScaleKeys = {{8, Vec3(5, 0, 0)}};
    track.linearPosKeys = {{9, Vec3(0, 0, 9)}};
    return track;
}

class TrackRecordVersion : public ::testing::TestWithParam<uint32_t> {};

// Keys of records older than 9 are longer (92, 48 and 72 bytes); the values come back either way
// and the record after it reads correctly.
TEST_P(TrackRecordVersion, KeysComeBackWhateverTheirStoredSize) {
    const uint32_t r = GetParam();
    DbFile file;
    file.animTracks.push_back({"hip", r, TrackWithEveryKey()});
    // A newest-version record behind the tested one: if any old key were read with the wrong
    // length, this one would start at the wrong byte.
    file.animTracks.push_back({"next", 11, TrackWithEveryKey()});
    CModelDbContent content = Load(BuildDbFile(file));
    const DbAnimTrack &t = content.animTracks.at("hip");
    EXPECT_EQ(t.name, "hip");
    EXPECT_EQ(t.length, 31u);
    ASSERT_EQ(t.rotKeys.size(), 2u);
    EXPECT_EQ(t.rotKeys[0].time, -3);
    EXPECT_EQ(t.rotKeys[1].time, 10);
    EXPECT_EQ(t.rotKeys[0].value.w, 0.9f);
    EXPECT_EQ(t.rotKeys[0].inTangent.x, 1.0f);
    EXPECT_EQ(t.rotKeys[0].outTangent.w, 8.0f);
    EXPECT_EQ(t.rotKeys[0].word, 77u);
    EXPECT_EQ(t.rotKeys[0].spline[4], 5u);
    EXPECT_EQ(t.scaleKeys.at(0).value.z, 4.0f);
    EXPECT_EQ(t.scaleKeys.at(0).spline[0], 6u);
    EXPECT_EQ(t.posKeys.at(0).outTangent.z, 9.0f);
    EXPECT_EQ(t.morphKeys.at(0).targetName, "smile");
    // Note keys are stored from record version 4 on and linear keys from 11. Older records leave
    // those lists empty without an error.
    EXPECT_EQ(t.noteKeys.size(), r >= 4 ? 1u : 0u);
    EXPECT_EQ(t.linearPosKeys.size(), r >= 11 ? 1u : 0u);
    EXPECT_EQ(content.animTracks.at("next").linearPosKeys.at(0).value.z, 9.0f);
}

// 4 and 11 are the first versions with note keys and with linear keys, and 8 and 9 lie on either
// side of the change in key size.
INSTANTIATE_TEST_SUITE_P(Versions, TrackRecordVersion, ::testing::Values(1u, 4u, 8u, 9u, 11u));

TEST(ModelDbReader, RotationKeysOfRecordEightTake92BytesAndOfNine76) {
    DbAnimTrack track;
    track.rotKeys.resize(1);
    tools::DbBytes eight, nine, none;
    tools::WriteDbAnimTrack(eight, track, 8);
    tools::WriteDbAnimTrack(nine, track, 9);
    track.rotKeys.clear();
    // The same track without its key is the baseline, so the differences leave the bytes of one
    // key. For version 9 that is the time (4), three quaternions (48), the word (4) and five
    // spline words (20), 76 in all; version 8 stores 16 more. Using one baseline for both works
    // because the two versions take the same space outside the keys.
    tools::WriteDbAnimTrack(none, track, 9);
    EXPECT_EQ(eight.bytes.size() - none.bytes.size(), 92u);
    EXPECT_EQ(nine.bytes.size() - none.bytes.size(), 76u);
}

TEST(ModelDbReader, EveryFieldOfANewestFileComesBack) {
    DbFile file;
    file.leadingWord = 0x12345678;
    DbMeshNode mesh = TwoTriangleMesh();
    mesh.auxName = "aux";
    mesh.transform.centre = Vec3(1, 2, 3);
    mesh.transform.axes[0] = Vec3(1, 0, 0);
    mesh.transform.axes[2] = Vec3(0, 0, 1);
    // These extents give a whole-number diagonal: 9 + 16 + 144 = 169, whose root is 13. The radius
    // is not set here, yet it must come back as exactly that.
    mesh.transform.extents[0] = 3;
    mesh.transform.extents[1] = 4;
    mesh.transform.extents[2] = 12;
    mesh.extraWords1 = {1};
    mesh.extraWords2 = {2, 2};
    mesh.extraWords3 = {3};
    mesh.uvs2 = {Vec2(1, 2)};
    mesh.uvs3 = {Vec2(3, 4)};
    mesh.extraShorts1 = {5};
    mesh.splitCornerVertex = {0, 1, 2, 3, 4, 5};
    mesh.splitMaterialCounts = {6};
    mesh.splitVertexSource = {0, 1};
    mesh.splitVertexNormal = {0, 0};
    // Version 11 for mesh, node and material, so that no field is left out for being too new.
    file.meshes.push_back({"quad", 11, mesh, {}});
    DbNode node = Node("hip", "root", "skeleton");
    node.meshName = "quad";
    node.orientation = Quaternion(0, 0, 1, 0);
    node.position = Vec3(4, 5, 6);
    node.scale = 0.5f;
    node.kind = 1;
    node.extraWords1 = {9};
    node.extraPairs = {Vec2(1, 1)};
    node.extraNames = {"x", "y"};
    node.extraShorts = {3};
    file.nodes.push_back({"hip", 11, node});
    DbMaterial material;
    // Each of the seven slots gets its own name, so the check of the last one shows that they are
    // neither shifted nor cut short.
    for (int i = 0; i < 7; ++i)
        material.maps[i] = "map" + std::to_string(i);
    material.colour1 = 1;
    material.diffuseColour = 2;
    material.colour3 = 3;
    material.colour4 = 4;
    material.value5 = {5, 6, 7, 8};
    material.transparency = 0.25f;
    material.flags = 0x40000;
    material.value8 = 0.75f;
    file.materials.push_back({"wood", 11, material});
    DbCamera camera;
    camera.name = "C07";
    camera.auxName = "aux";
    camera.orientation = Quaternion(0, 1, 0, 0);
    camera.position = Vec3(7, 8, 9);
    camera.extraWords = {1, 2, 3, 4};
    file.cameras.push_back({"C07", 0, camera});
    DbLight light;
    light.name = "L02";
    light.position = Vec3(1, 1, 1);
    light.colour1 = 0xFF808080;
    light.colour2 = 0x80FF4020;
    light.colour3 = 0x01020304;
    light.param1 = 1;
    light.param2 = 2;
    light.param3 = 3;
    light.coneAngle = 0.5f;
    light.colour2Scale = 2;
    light.flags = 0x10000741;
    file.lights.push_back({"L02", 0, light});

    CModelDbContent content = Load(BuildDbFile(file));
    const DbMeshNode &m = content.meshes.at("quad");
    EXPECT_EQ(m.auxName, "aux");
    EXPECT_EQ(m.transform.centre.y, 2.0f);
    EXPECT_EQ(m.transform.radius, 13.0f);
    EXPECT_EQ(m.transform.axes[2].z, 1.0f);
    EXPECT_EQ(m.transform.extents[1], 4.0f);
    EXPECT_EQ(m.vertexCount, 4u);
    EXPECT_EQ(m.faceCount, 2u);
    EXPECT_EQ(m.cornerCount, 6u);
    EXPECT_EQ(m.vertices[3].z, 7.0f);
    EXPECT_EQ(m.extraWords2, (std::vector<uint32_t>{2, 2}));
    // The corner order must survive unchanged, because a face's first corner and its winding both
    // depend on it.
    EXPECT_EQ(m.faceIndices, (std::vector<uint16_t>{1, 2, 0, 3, 0, 2}));
    EXPECT_EQ(m.uvs3[0].v, 4.0f);
    EXPECT_EQ(m.splitCornerVertex.size(), 6u);
    EXPECT_EQ(m.splitVertexNormal.size(), 2u);
    // Newest records store their planes, so the distance comes back as written although it does
    // not fit the vertices.
    EXPECT_EQ(m.facePlanes[1].distance, -99.0f);
    const DbNode &n = content.nodes.at("hip");
    EXPECT_EQ(n.meshName, "quad");
    EXPECT_EQ(n.parentName, "root");
    EXPECT_EQ(n.typeName, "skeleton");
    EXPECT_EQ(n.orientation.z, 1.0f);
    EXPECT_EQ(n.position.y, 5.0f);
    EXPECT_EQ(n.scale, 0.5f);
    EXPECT_EQ(n.extraNames, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(n.extraShorts, std::vector<uint16_t>{3});
    const DbMaterial &mat = content.materials.at("wood");
    EXPECT_EQ(mat.maps[6], "map6");
    EXPECT_EQ(mat.colour4, 4u);
    EXPECT_EQ(mat.value5[3], 8u);
    EXPECT_EQ(mat.transparency, 0.25f);
    EXPECT_EQ(mat.value8, 0.75f);
    const DbCamera &c = content.cameras.at("C07");
    EXPECT_EQ(c.position.z, 9.0f);
    EXPECT_EQ(c.extraWords[3], 4u);
    const DbLight &l = content.lights.at("L02");
    EXPECT_EQ(l.colour2, 0x80FF4020u);
    EXPECT_EQ(l.colour2Scale, 2.0f);
    EXPECT_EQ(l.flags, 0x10000741u);
}

TEST(ModelDbReader, StreamIsReadFromItsCurrentPosition) {
    DbFile file;
    file.nodes.push_back({"n", 1, Node("n")});
    std::istringstream stream("junk" + BuildDbFile(file) + "trailing bytes");
    // Skips the four bytes of "junk". Reading from the start of the stream would take them as the
    // leading word and the real leading word as the version. The bytes after the last section are
    // ignored.
    stream.seekg(4);
    CModelDbContent content;
    LoadModelDatabase(stream, content);
    EXPECT_EQ(content.nodes.count("n"), 1u);
}

TEST(ModelDbReader, EveryTruncationIsACleanErrorNamingTheFile) {
    DbFile file = FileWithOneOfEach(11);
    // The small default records are replaced by full ones, so that the cuts also fall inside
    // arrays, strings and keys.
    file.meshes[0].record = TwoTriangleMesh();
    file.animTracks[0].record = TrackWithEveryKey();
    const std::string whole = BuildDbFile(file);
    // Runs over every length below the full one, starting with an empty file. The full length is
    // left out because it must load.
    for (size_t size = 0; size < whole.size(); ++size) {
        CModelDbContent content;
        try {
            // The pointer still leads to the whole file and only the size is cut. A read past the
            // given size would find valid bytes and succeed, so it shows up as a missing error and
            // not as a crash.
            LoadModelDatabase(whole.data(), size, content, "cut.db");
            ADD_FAILURE() << "a file cut at " << size << " bytes was read";
        } catch (const Zarnex::CException &e) {
            ASSERT_EQ(std::string(e.what()).rfind("cut.db:\nLoad, corrupt .db file: ", 0), 0u) << e.what();
            // What was read before the cut must be gone again, so a caller that catches the error
            // never holds half a model.
            EXPECT_TRUE(content.nodes.empty() && content.meshes.empty() && content.animTracks.empty());
        }
    }
}

TEST(ModelDbReader, HugeCountsAreRefusedBeforeAnythingIsSizedByThem) {
    DbBytes bytes;
    bytes.Word(0);
    bytes.Word(11);
    bytes.Word(0); // info strings
    bytes.Word(1); // one mesh
    bytes.String("m");
    bytes.Word(11);
    bytes.String("m");
    bytes.String("");
    // Fifteen floats make up the transform: a centre (3), three axes (9) and three extents (3).
    // The three words after them are the vertex, face and corner counts.
    for (int i = 0; i < 15; ++i)
        bytes.Float(0);
    bytes.Word(0);
    bytes.Word(0);
    bytes.Word(0);
    // The count must be compared with the bytes that are left before memory is reserved for it.
    // Otherwise the attempt could end in std::bad_alloc, which LoadError does not catch.
    bytes.Word(0xFFFFFFF0); // material names
    EXPECT_NE(LoadError(bytes.bytes).find("string list"), std::string::npos);

    DbBytes sections;
    sections.Word(0);
    sections.Word(1);
    // The largest positive value of a signed 32-bit number, so a check that only looked for
    // negative counts would let it through.
    sections.Word(0x7FFFFFFF); // info strings
    EXPECT_NE(LoadError(sections.bytes).find("info strings"), std::string::npos);
}

TEST(ModelDbContent, SkeletonNodeIsKindOneOrTheExactTypeName) {
    DbNode node;
    EXPECT_FALSE(IsSkeletonNode(node));
    node.typeName = "skeleton";
    EXPECT_TRUE(IsSkeletonNode(node));
    node.typeName = "Skeleton";
    EXPECT_FALSE(IsSkeletonNode(node));
    // The comparison covers the whole text, so a trailing space is enough to make it a different
    // type.
    node.typeName = "skeleton ";
    EXPECT_FALSE(IsSkeletonNode(node));
    // The type name still does not match at this point, so the kind alone decides.
    node.kind = 1;
    EXPECT_TRUE(IsSkeletonNode(node));
}

} // namespace
