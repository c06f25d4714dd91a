/*
 * Parses one .db image in a single forward pass over a CByteReader. The small Db readers take one
 * stored value each, the record readers string them together, and ReadSection files the records in
 * their map by key. Nothing seeks back, so the order of the calls is the file layout, and an
 * obsolete field must still be consumed for the next one to be found. The file version decides
 * which sections exist; mesh, node, material and track records also open with a version of their
 * own that decides their fields. Both public loaders end in the in-memory one, which turns reader
 * errors into CException.
 */
#include "geometry/model_db_reader.h"

#include "framework/byte_reader.h"
#include "framework/exceptions.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Smallest sizes in the file, used to check counts before anything is sized by them.
constexpr size_t kStringMin = 4;
constexpr size_t kVec3Bytes = 12;
constexpr size_t kPairBytes = 8;
constexpr size_t kPlaneBytes = 16;
constexpr size_t kSplineBytes = 20;
// What follows a camera's two strings: quaternion 16, position 12 and four words 16, together 44.
constexpr size_t kCameraBytes = 44;
// What follows a light's two strings: quaternion 16, position 12, three colours 12, three
// parameters 12, then cone angle, scale and flags 12, together 64.
constexpr size_t kLightBytes = 64;
// An empty target name, the time, a zero point count and the spline: 4 + 4 + 4 + 20 = 32 bytes,
// the least a morph key can take.
constexpr size_t kMorphKeyMin = kStringMin + 4 + 4 + kSplineBytes;
constexpr size_t kNoteKeyMin = 4 + kStringMin;

void DbSkipWord(CByteReader &in) {
    in.Skip(4, "leading word");
}

void DbReadWord(CByteReader &in, uint32_t &out, const char *what = "word") {
    out = in.ReadU32(what);
}

void DbReadFloat(CByteReader &in, float &out, const char *what = "float") {
    out = in.ReadF32(what);
}

void DbReadVec3(CByteReader &in, Vec3 &out) {
    out.x = in.ReadF32("vector");
    out.y = in.ReadF32("vector");
    out.z = in.ReadF32("vector");
}

// The file keeps w last, after x, y and z.
void DbReadQuat(CByteReader &in, Quaternion &out) {
    out.x = in.ReadF32("quaternion");
    out.y = in.ReadF32("quaternion");
    out.z = in.ReadF32("quaternion");
    out.w = in.ReadF32("quaternion");
}

// The stored length counts a terminating zero; the value ends at the first zero byte. A length of
// 0, or bytes without a zero, are taken as they come: the value is every byte there is.
void DbReadString(CByteReader &in, std::string &out) {
    const uint32_t n = in.ReadU32("string length");
    in.CheckCount(n, 1, "string");
    const char *bytes = reinterpret_cast<const char *>(in.Take(n, "string"));
    // All n bytes are consumed whatever the value turns out to be: a length of 5 over "ab", a zero
    // and two more bytes gives "ab" and still moves on by 5.
    const void *zero = n ? std::memchr(bytes, 0, n) : nullptr;
    out.assign(bytes, zero ? static_cast<const char *>(zero) - bytes : n);
}

// The box is stored as its centre, then three pairs of axis and extent, 60 bytes in all.
void DbReadBox(CByteReader &in, CBoundingBox &out) {
    DbReadVec3(in, out.centre);
    for (int i = 0; i < 3; ++i) {
        DbReadVec3(in, out.axes[i]);
        out.extents[i] = in.ReadF32("box");
    }
    // The radius is not in the file; it is the length of the extents taken as a vector, so extents
    // 1, 2 and 2 give 3.
    out.radius = std::sqrt(out.extents[0] * out.extents[0] + out.extents[1] * out.extents[1] +
                           out.extents[2] * out.extents[2]);
}

// Reads the count and sizes the destination to it, once the count has been checked against the
// bytes left; then each element is read in turn.
template <class T>
size_t DbReadCount(CByteReader &in, std::vector<T> &out, size_t elementBytes, const char *what) {
    // The check must come before the assign: a damaged count such as 0xFFFFFFFF in a small file
    // then fails instead of asking for gigabytes. Assigning fresh elements also drops what an
    // earlier record under the same key left in the array.
    const uint32_t count = in.ReadU32(what);
    in.CheckCount(count, elementBytes, what);
    out.assign(count, T{});
    return count;
}

void DbReadByteArray(CByteReader &in, std::vector<uint8_t> &out) {
    const size_t n = DbReadCount(in, out, 1, "byte array");
    in.ReadBytes(out.data(), n, "byte array");
}

void DbReadShortArray(CByteReader &in, std::vector<uint16_t> &out) {
    DbReadCount(in, out, 2, "short array");
    for (uint16_t &v : out)
        v = in.ReadU16("short array");
}

void DbReadWordArray(CByteReader &in, std::vector<uint32_t> &out) {
    DbReadCount(in, out, 4, "word array");
    for (uint32_t &v : out)
        v = in.ReadU32("word array");
}

void DbReadVec2Array(CByteReader &in, std::vector<Vec2> &out) {
    DbReadCount(in, out, kPairBytes, "pair array");
    for (Vec2 &v : out) {
        v.u = in.ReadF32("pair array");
        v.v = in.ReadF32("pair array");
    }
}

void DbReadVec3Array(CByteReader &in, std::vector<Vec3> &out) {
    DbReadCount(in, out, kVec3Bytes, "vector array");
    for (Vec3 &v : out)
        DbReadVec3(in, v);
}

void DbReadPlaneArray(CByteReader &in, std::vector<DbPlane> &out) {
    DbReadCount(in, out, kPlaneBytes, "plane array");
    for (DbPlane &p : out) {
        DbReadVec3(in, p.normal);
        p.distance = in.ReadF32("plane array");
    }
}

// Only the length words can be checked up front, 4 bytes for each string; DbReadString checks the
// text of each one as it gets there.
void DbReadStringList(CByteReader &in, std::vector<std::string> &out) {
    DbReadCount(in, out, kStringMin, "string list");
    for (std::string &s : out)
        DbReadString(in, s);
}

// Obsolete arrays: checked and stepped over.
void DbSkipArray(CByteReader &in, size_t elementBytes, const char *what) {
    const uint32_t count = in.ReadU32(what);
    in.CheckCount(count, elementBytes, what);
    in.Skip(static_cast<size_t>(count) * elementBytes, what);
}

void DbReadSpline(CByteReader &in, std::array<uint32_t, 5> &spline) {
    for (uint32_t &w : spline)
        w = in.ReadU32("spline");
}

// Reads one mesh record. Version 0 is the version word alone, so the mesh keeps what it had, the
// defaults for a new key. The stored order differs from the struct's: auxName comes before the
// box. From version 6 the planes are in the file, while older records get their face planes
// computed at the end.
void ReadMeshNode(CByteReader &in, DbMeshNode &mesh) {
    uint32_t r = 0;
    DbReadWord(in, r, "mesh version");
    if (r == 0)
        return;
    // Needed only until the planes are built from it; it stays empty from version 6 on, where the
    // function returns before using it.
    std::vector<Vec3> faceNormals;
    DbReadString(in, mesh.name);
    DbReadString(in, mesh.auxName);
    DbReadBox(in, mesh.transform);
    DbReadWord(in, mesh.vertexCount);
    DbReadWord(in, mesh.faceCount);
    DbReadWord(in, mesh.cornerCount);
    DbReadStringList(in, mesh.materialNames);
    DbReadVec3Array(in, mesh.vertices);
    DbReadWordArray(in, mesh.extraWords1);
    if (r < 8)
        DbSkipArray(in, 2, "obsolete short array");
    DbReadByteArray(in, mesh.faceMaterials);
    if (r < 6)
        DbReadVec3Array(in, faceNormals);
    DbReadWordArray(in, mesh.extraWords2);
    DbReadShortArray(in, mesh.faceIndices);
    DbReadWordArray(in, mesh.cornerColours);
    DbReadVec3Array(in, mesh.cornerNormals);
    DbReadVec2Array(in, mesh.uvs);
    DbReadVec2Array(in, mesh.uvs2);
    DbReadVec2Array(in, mesh.uvs3);
    DbReadWordArray(in, mesh.extraWords3);
    if (r < 6)
        DbSkipArray(in, kVec3Bytes, "obsolete vector array");
    // Records of versions 1 to 3 end before this block, so their bone and split arrays are not
    // touched.
    if (r >= 4) {
        DbReadShortArray(in, mesh.extraShorts1);
        DbReadShortArray(in, mesh.materialFaceCounts);
        if (r < 6)
            DbSkipArray(in, 4, "obsolete word array");
        DbReadStringList(in, mesh.boneNames);
        DbReadByteArray(in, mesh.vertexBones);
        DbReadShortArray(in, mesh.splitCornerVertex);
        DbReadShortArray(in, mesh.splitMaterialCounts);
        DbReadShortArray(in, mesh.splitVertexSource);
        DbReadShortArray(in, mesh.splitVertexNormal);
        DbReadVec3Array(in, mesh.splitNormals);
    }
    // Version 5 alone has this trailing array; version 4 goes straight on to the computed planes.
    if (r == 5)
        DbSkipArray(in, 2, "obsolete short array");
    if (r >= 6) {
        DbReadPlaneArray(in, mesh.facePlanes);
        DbReadPlaneArray(in, mesh.edgePlanes);
        return;
    }

    // Older records store one normal per face; the plane goes through the face's first corner.
    const size_t faces = mesh.faceCount;
    // faceCount is a bare word from the file, not yet compared with any array. These two checks
    // bound it before it sizes facePlanes and indexes the normals and corners below.
    if (faces > faceNormals.size())
        in.Fail("mesh \"" + mesh.name + "\": " + std::to_string(faces) + " faces but " +
                std::to_string(faceNormals.size()) + " face normals");
    // The division rounds down, so 7 indices make 2 whole faces and a faceCount of 3 fails.
    // Indices beyond the counted faces are allowed.
    if (faces > mesh.faceIndices.size() / 3)
        in.Fail("mesh \"" + mesh.name + "\": " + std::to_string(faces) + " faces but " +
                std::to_string(mesh.faceIndices.size()) + " corner indices");
    mesh.facePlanes.assign(faces, DbPlane{});
    for (size_t i = 0; i < faces; ++i) {
        const uint16_t corner = mesh.faceIndices[3 * i];
        // An index equal to the vertex count is already out of range: with 8 vertices the highest
        // accepted is 7. Just the first corner of each face is checked here, since it is the one
        // used.
        if (corner >= mesh.vertices.size())
            in.Fail("mesh \"" + mesh.name + "\": face " + std::to_string(i) + " names vertex " +
                    std::to_string(corner) + " of " + std::to_string(mesh.vertices.size()));
        mesh.facePlanes[i].normal = faceNormals[i];
        // The distance is the normal dotted with a point of the plane, so points on it satisfy
        // dot(normal, p) = distance. A normal of (0, 0, 1) through (5, 2, 3) gives 3.
        mesh.facePlanes[i].distance = Vec3::Dot(faceNormals[i], mesh.vertices[corner]);
    }
}

// The type name is stored second, ahead of the mesh and parent names, unlike the order in DbNode.
void ReadNode(CByteReader &in, DbNode &node) {
    uint32_t r = 0;
    DbReadWord(in, r, "node version");
    if (r >= 1) {
        DbReadString(in, node.name);
        DbReadString(in, node.typeName);
        DbReadString(in, node.meshName);
        DbReadString(in, node.parentName);
        DbReadQuat(in, node.orientation);
        DbReadVec3(in, node.position);
        DbReadFloat(in, node.scale);
    }
    // Below version 7 the kind is set to 0 explicitly, which also clears one left by an earlier
    // record with the same key. Such a node counts as a bone only through its type name.
    if (r >= 7)
        DbReadWord(in, node.kind);
    else
        node.kind = 0;
    if (r >= 9)
        DbReadWordArray(in, node.extraWords1);
    if (r >= 10) {
        DbReadVec2Array(in, node.extraPairs);
        DbReadStringList(in, node.extraNames);
        DbReadShortArray(in, node.extraShorts);
    }
}

// Version 0 holds nothing but its version word. All seven map strings are present from version 1,
// an unused one as an empty string.
void ReadMaterial(CByteReader &in, DbMaterial &material) {
    uint32_t r = 0;
    DbReadWord(in, r, "material version");
    if (r >= 1) {
        for (std::string &map : material.maps)
            DbReadString(in, map);
        DbReadWord(in, material.colour1);
        DbReadWord(in, material.diffuseColour);
        DbReadWord(in, material.colour3);
        DbReadWord(in, material.colour4);
        in.ReadBytes(material.value5.data(), material.value5.size(), "material");
        DbReadFloat(in, material.transparency);
        DbReadWord(in, material.flags);
    }
    if (r >= 4)
        DbReadFloat(in, material.value8);
    else
        material.value8 = 1.0f;
}

// Keys of records older than 9 carry a few obsolete bytes after their value.
void ReadRotKey(CByteReader &in, DbRotKey &key, uint32_t r) {
    key.time = in.ReadI32("rotation key");
    DbReadQuat(in, key.value);
    if (r < 9)
        in.Skip(16, "rotation key");
    DbReadQuat(in, key.inTangent);
    DbReadQuat(in, key.outTangent);
    DbReadWord(in, key.word);
    DbReadSpline(in, key.spline);
}

void ReadScaleKey(CByteReader &in, DbScaleKey &key, uint32_t r) {
    key.time = in.ReadI32("scale key");
    DbReadVec3(in, key.value);
    if (r < 9)
        in.Skip(12, "scale key");
    DbReadSpline(in, key.spline);
}

void ReadPosKey(CByteReader &in, DbPosKey &key, uint32_t r) {
    key.time = in.ReadI32("position key");
    DbReadVec3(in, key.value);
    if (r < 9)
        in.Skip(12, "position key");
    DbReadVec3(in, key.inTangent);
    DbReadVec3(in, key.outTangent);
    DbReadSpline(in, key.spline);
}

// The unnamed last parameter is the track version, which this layout does not depend on; it is
// there so that ReadRecordArray can call every key reader the same way.
void ReadMorphKey(CByteReader &in, DbMorphKey &key, uint32_t) {
    DbReadString(in, key.targetName);
    key.time = in.ReadI32("morph key");
    DbReadVec3Array(in, key.points);
    DbReadSpline(in, key.spline);
}

void ReadNoteKey(CByteReader &in, DbNoteKey &key, uint32_t) {
    key.time = in.ReadI32("note key");
    DbReadString(in, key.text);
}

void ReadLinearRotKey(CByteReader &in, DbLinearRotKey &key, uint32_t) {
    key.time = in.ReadI32("rotation key");
    DbReadQuat(in, key.value);
}

void ReadLinearKey(CByteReader &in, DbLinearKey &key, uint32_t) {
    key.time = in.ReadI32("key");
    DbReadVec3(in, key.value);
}

// Reads a counted array of keys whose size may vary. minimumBytes serves just the count check; how
// far each key really reaches is up to readOne, which gets the version of the enclosing track.
template <class T, class ReadOne>
void ReadRecordArray(CByteReader &in, std::vector<T> &out, size_t minimumBytes, uint32_t r, ReadOne readOne,
                     const char *what) {
    DbReadCount(in, out, minimumBytes, what);
    for (T &item : out)
        readOne(in, item, r);
}

void ReadAnimTrack(CByteReader &in, DbAnimTrack &track) {
    uint32_t r = 0;
    DbReadWord(in, r, "track version");
    if (r >= 1) {
        // Before version 9 the rotation, scale and position keys are longer by the bytes their
        // readers skip.
        const bool old = r < 9;
        DbReadString(in, track.name);
        DbReadString(in, track.auxName);
        DbReadWord(in, track.length);
        // A rotation key is time 4, three quaternions 48, a word 4 and the spline 20, so 76, or 92
        // with the old 16 bytes. A scale key is 4 + 12 + 20 = 36, or 48, and a position key 4 + 36
        // + 20 = 60, or 72.
        ReadRecordArray(in, track.rotKeys, old ? 92 : 76, r, ReadRotKey, "rotation keys");
        ReadRecordArray(in, track.scaleKeys, old ? 48 : 36, r, ReadScaleKey, "scale keys");
        ReadRecordArray(in, track.posKeys, old ? 72 : 60, r, ReadPosKey, "position keys");
        ReadRecordArray(in, track.morphKeys, kMorphKeyMin, r, ReadMorphKey, "morph keys");
    }
    if (r >= 4)
        ReadRecordArray(in, track.noteKeys, kNoteKeyMin, r, ReadNoteKey, "note keys");
    if (r >= 11) {
        // The linear keys have no tangents or spline: a time and a quaternion make 20 bytes, a
        // time and a vector 16.
        ReadRecordArray(in, track.linearRotKeys, 20, r, ReadLinearRotKey, "rotation keys");
        ReadRecordArray(in, track.linearScaleKeys, 16, r, ReadLinearKey, "scale keys");
        ReadRecordArray(in, track.linearPosKeys, 16, r, ReadLinearKey, "position keys");
    }
}

// Cameras and lights carry no version word of their own; the file version alone says whether they
// are there.
void ReadCamera(CByteReader &in, DbCamera &camera) {
    DbReadString(in, camera.name);
    DbReadString(in, camera.auxName);
    DbReadQuat(in, camera.orientation);
    DbReadVec3(in, camera.position);
    for (uint32_t &w : camera.extraWords)
        DbReadWord(in, w);
}

void ReadLight(CByteReader &in, DbLight &light) {
    DbReadString(in, light.name);
    DbReadString(in, light.auxName);
    DbReadQuat(in, light.orientation);
    DbReadVec3(in, light.position);
    DbReadWord(in, light.colour1);
    DbReadWord(in, light.colour2);
    DbReadWord(in, light.colour3);
    DbReadFloat(in, light.param1);
    DbReadFloat(in, light.param2);
    DbReadFloat(in, light.param3);
    DbReadFloat(in, light.coneAngle);
    DbReadFloat(in, light.colour2Scale);
    DbReadWord(in, light.flags);
}

// A key met twice reads its second record over the first: what the second carries replaces,
// what it lacks stays.
template <class T, class ReadOne>
void ReadSection(CByteReader &in, DbMap<T> &map, size_t recordMinimum, ReadOne readOne, const char *what) {
    const uint32_t count = in.ReadU32(what);
    // Each entry takes at least an empty key and the smallest record, so a camera counts for 4 + 8
    // + 44 = 56 bytes.
    in.CheckCount(count, kStringMin + recordMinimum, what);
    std::string key;
    for (uint32_t i = 0; i < count; ++i) {
        DbReadString(in, key);
        readOne(in, map[key]);
    }
}

// The prefix that names the file in a message: "NAME:\n", or nothing without a name.
std::string Named(const char *fileName) {
    return fileName && *fileName ? std::string(fileName) + ":\n" : std::string();
}

void ReadContent(CByteReader &in, CModelDbContent &content, const char *fileName) {
    DbSkipWord(in);
    DbReadWord(in, content.version, "version");
    // Checked before any section is read, since the layout of a newer file is unknown. This
    // exception is thrown directly, not as a reader error, so its text does not get the
    // corrupt-file wording.
    if (content.version > kModelDbMaxVersion)
        throw Zarnex::CException(Named(fileName) + "Load, invalid .db file: version " +
                                 std::to_string(content.version) + ", the highest read is " +
                                 std::to_string(kModelDbMaxVersion));
    const uint32_t v = content.version;
    if (v >= 1) {
        // The minimum of 4 for the versioned records is their version word, all that a version 0
        // record holds. An info string's minimum is likewise its length word.
        ReadSection(in, content.infoStrings, kStringMin, DbReadString, "info strings");
        ReadSection(in, content.meshes, 4, ReadMeshNode, "meshes");
        ReadSection(in, content.nodes, 4, ReadNode, "nodes");
        ReadSection(in, content.materials, 4, ReadMaterial, "materials");
        ReadSection(in, content.animTracks, 4, ReadAnimTrack, "animation tracks");
    }
    if (v >= 2) {
        ReadSection(in, content.cameras, 2 * kStringMin + kCameraBytes, ReadCamera, "cameras");
        ReadSection(in, content.lights, 2 * kStringMin + kLightBytes, ReadLight, "lights");
    }
    // Files of versions 3 to 8 end with one more section of keyed word arrays. It is read into a
    // local map and dropped, yet damage in it still fails the load.
    if (v >= 3 && v <= 8) {
        DbMap<std::vector<uint32_t>> legacy;
        ReadSection(
            in, legacy, 4, [](CByteReader &r, std::vector<uint32_t> &words) { DbReadWordArray(r, words); },
            "legacy section");
    }
}

[[noreturn]] void ThrowCorrupt(const char *fileName, const std::string &detail) {
    throw Zarnex::CException(Named(fileName) + "Load, corrupt .db file: " + detail);
}

} // namespace

void LoadModelDatabase(const void *data, size_t size, CModelDbContent &content, const char *fileName) {
    content.Clear();
    CByteReader in(data, size);
    try {
        ReadContent(in, content, fileName);
    } catch (const CByteReaderError &e) {
        // The sections read before the error are already in the maps; clearing them keeps a caller
        // from seeing half a model.
        content.Clear();
        ThrowCorrupt(fileName, e.what());
    }
}

void LoadModelDatabase(std::istream &stream, CModelDbContent &content, const char *fileName) {
    content.Clear();
    std::vector<char> bytes;
    char chunk[64 * 1024];
    while (stream) {
        // The last read usually comes up short and sets the fail bit, but gcount still tells how
        // much arrived. A stream of 100000 bytes gives chunks of 65536 and 34464, and then the
        // loop ends.
        stream.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
    }
    // Reaching the end sets the eof and fail bits, which is normal here; only the bad bit means
    // that the stream itself broke.
    if (stream.bad())
        ThrowCorrupt(fileName, "the stream failed after " + std::to_string(bytes.size()) + " bytes");
    LoadModelDatabase(bytes.data(), bytes.size(), content, fileName);
}
