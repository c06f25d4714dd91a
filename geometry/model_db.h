#pragma once
// The in-memory image of one model database file (.db): its version and seven maps of named
// records. A plain value: a loader builds one on its stack, has it filled (geometry/model_db_reader.h),
// converts what it needs and lets it go. Fields that a record's version lacks keep the defaults
// below.
#include "geometry/bounding_box.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Keys are ordered by their bytes taken unsigned, a key before any longer key it begins.
struct DbKeyLess {
    bool operator()(const std::string &a, const std::string &b) const {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
        return c != 0 ? c < 0 : a.size() < b.size();
    }
};

template <class T> using DbMap = std::map<std::string, T, DbKeyLess>;

struct DbPlane {
    Vec3 normal;
    float distance = 0.0f;
};

struct DbMeshNode {
    std::string name;
    CBoundingBox transform;
    std::string auxName;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint32_t cornerCount = 0;
    std::vector<std::string> materialNames;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> extraWords1;
    std::vector<uint8_t> faceMaterials;
    std::vector<uint32_t> extraWords2;
    std::vector<uint16_t> faceIndices;
    std::vector<uint32_t> cornerColours; // packed 0xAARRGGBB
    std::vector<Vec3> cornerNormals;
    std::vector<Vec2> uvs;
    std::vector<Vec2> uvs2;
    std::vector<Vec2> uvs3;
    std::vector<uint32_t> extraWords3;
    std::vector<uint16_t> extraShorts1;
    std::vector<uint16_t> materialFaceCounts;
    std::vector<std::string> boneNames;
    std::vector<uint8_t> vertexBones;
    std::vector<uint16_t> splitCornerVertex;
    std::vector<uint16_t> splitMaterialCounts;
    std::vector<uint16_t> splitVertexSource;
    std::vector<uint16_t> splitVertexNormal;
    std::vector<Vec3> splitNormals;
    std::vector<DbPlane> facePlanes;
    std::vector<DbPlane> edgePlanes;
};

struct DbNode {
    std::string name;
    std::string meshName;
    std::string parentName;
    std::string typeName;
    Quaternion orientation;
    Vec3 position;
    float scale = 1.0f;
    uint32_t kind = 0; // 1 marks a skeleton bone
    std::vector<uint32_t> extraWords1;
    std::vector<Vec2> extraPairs;
    std::vector<std::string> extraNames;
    std::vector<uint16_t> extraShorts;
};

struct DbMaterial {
    // maps[0] is the material's name, maps[2] its texture file.
    std::array<std::string, 7> maps;
    uint32_t colour1 = 0;
    uint32_t diffuseColour = 0;
    uint32_t colour3 = 0;
    uint32_t colour4 = 0;
    std::array<uint8_t, 4> value5 = {0, 0, 0, 0};
    float transparency = 0.0f;
    uint32_t flags = 0;
    float value8 = 0.0f; // the reader makes it 1.0 for records that do not carry it
};

struct DbRotKey {
    int32_t time = 0;
    Quaternion value;
    Quaternion inTangent;
    Quaternion outTangent;
    uint32_t word = 0;
    std::array<uint32_t, 5> spline = {0, 0, 0, 0, 0};
};

struct DbScaleKey {
    int32_t time = 0;
    Vec3 value;
    std::array<uint32_t, 5> spline = {0, 0, 0, 0, 0};
};

struct DbPosKey {
    int32_t time = 0;
    Vec3 value;
    Vec3 inTangent;
    Vec3 outTangent;
    std::array<uint32_t, 5> spline = {0, 0, 0, 0, 0};
};

struct DbMorphKey {
    std::string targetName;
    int32_t time = 0;
    std::vector<Vec3> points;
    std::array<uint32_t, 5> spline = {0, 0, 0, 0, 0};
};

struct DbNoteKey {
    int32_t time = 0;
    std::string text;
};

struct DbLinearRotKey {
    int32_t time = 0;
    Quaternion value;
};

struct DbLinearKey {
    int32_t time = 0;
    Vec3 value;
};

struct DbAnimTrack {
    std::string name; // the animated node
    uint32_t length = 0;
    std::string auxName;
    std::vector<DbRotKey> rotKeys;
    std::vector<DbScaleKey> scaleKeys;
    std::vector<DbPosKey> posKeys;
    std::vector<DbMorphKey> morphKeys;
    std::vector<DbNoteKey> noteKeys;
    std::vector<DbLinearRotKey> linearRotKeys;
    std::vector<DbLinearKey> linearScaleKeys;
    std::vector<DbLinearKey> linearPosKeys;
};

struct DbCamera {
    std::string name;
    std::string auxName;
    Quaternion orientation;
    Vec3 position;
    std::array<uint32_t, 4> extraWords = {0, 0, 0, 0};
};

struct DbLight {
    std::string name;
    std::string auxName;
    Quaternion orientation;
    Vec3 position;
    uint32_t colour1 = 0; // packed 0xAARRGGBB
    uint32_t colour2 = 0;
    uint32_t colour3 = 0;
    float param1 = 0.0f;
    float param2 = 0.0f;
    float param3 = 0.0f;
    float coneAngle = 0.0f; // radians
    float colour2Scale = 0.0f;
    uint32_t flags = 0;
};

class CModelDbContent {
public:
    // Empties every map; the version is left as it is.
    void Clear();

    uint32_t version = 0;
    DbMap<std::string> infoStrings;
    DbMap<DbMeshNode> meshes;
    DbMap<DbNode> nodes;
    DbMap<DbMaterial> materials;
    DbMap<DbAnimTrack> animTracks;
    DbMap<DbCamera> cameras;
    DbMap<DbLight> lights;
};

// A bone of a skeleton: kind 1, or the type name exactly "skeleton" (letter case matters).
bool IsSkeletonNode(const DbNode &node);
