#pragma once
// Writer of model database files (.db) in any file version and any record version. Entries are
// written exactly as given, order and repeated keys included, so tests can build unusual files
// as easily as ordinary ones; the fields a version does not hold are left out.
#include "geometry/model_db.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// Little-endian bytes, for the writer and for tests that build odd bytes by hand.
class DbBytes {
public:
    void Byte(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
    void Short(uint16_t v);
    void Word(uint32_t v);
    void Float(float v);
    void Raw(const void *data, size_t size) { bytes.append(static_cast<const char *>(data), size); }
    // The stored length counts the terminating zero.
    void String(const std::string &text);
    void Vec3(const ::Vec3 &v);
    void Quat(const Quaternion &q);

    std::string bytes;
};

template <class T> struct DbEntry {
    std::string key;
    uint32_t version = 11; // the record's own version (cameras and lights have none)
    T record;
};

// Arrays that older mesh records carry and the reader drops. When faceNormals is empty, records
// below 6 store the normals of facePlanes there.
struct DbMeshObsolete {
    std::vector<uint16_t> shorts;     // records below 8
    std::vector<::Vec3> faceNormals;  // records below 6
    std::vector<::Vec3> vectors;      // records below 6
    std::vector<uint32_t> words;      // records 4 and 5
    std::vector<uint16_t> lastShorts; // records of version 5
};

struct DbMeshEntry {
    std::string key;
    uint32_t version = 11;
    DbMeshNode record;
    DbMeshObsolete obsolete;
};

struct DbFile {
    uint32_t leadingWord = 0;
    uint32_t version = 11;
    std::vector<std::pair<std::string, std::string>> infoStrings;
    std::vector<DbMeshEntry> meshes;
    std::vector<DbEntry<DbNode>> nodes;
    std::vector<DbEntry<DbMaterial>> materials;
    std::vector<DbEntry<DbAnimTrack>> animTracks;
    std::vector<DbEntry<DbCamera>> cameras;
    std::vector<DbEntry<DbLight>> lights;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> legacy; // file versions 3 to 8
};

// The bytes of one record in the given record version.
void WriteDbMeshNode(DbBytes &out, const DbMeshNode &mesh, uint32_t version,
                     const DbMeshObsolete &obsolete = {});
void WriteDbNode(DbBytes &out, const DbNode &node, uint32_t version);
void WriteDbMaterial(DbBytes &out, const DbMaterial &material, uint32_t version);
void WriteDbAnimTrack(DbBytes &out, const DbAnimTrack &track, uint32_t version);
void WriteDbCamera(DbBytes &out, const DbCamera &camera);
void WriteDbLight(DbBytes &out, const DbLight &light);

// Sets the mesh's box to the bounds of its vertices along the model's axes (at least one vertex).
void FitMeshBox(DbMeshNode &mesh);

// The whole file; sections 6 and 7 from version 2, the legacy section for versions 3 to 8.
std::string BuildDbFile(const DbFile &file);
bool WriteDbFile(const std::string &path, const DbFile &file, std::string &error);

} // namespace tools
