#pragma once
// Small .db models for the model-build and skeletal-model tests, written into a data root of
// their own with the .db writer.
#include "framework/data_roots.h"
#include "framework/test_bigfile_util.h"
#include "host/message_box.h"
#include "platform/display_format.h"
#include "tools/db_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace modeltest {

// One triangle whose box radius is the given value; one material group per material name, the
// face in the first.
inline DbMeshNode Triangle(const std::string &name, float radius, const std::vector<std::string> &materials) {
    DbMeshNode mesh;
    mesh.name = name;
    // The reader takes the radius as the length of the half extents.
    mesh.transform.extents[0] = radius;
    mesh.transform.radius = radius;
    mesh.vertexCount = 3;
    mesh.faceCount = 1;
    mesh.cornerCount = 3;
    mesh.vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    mesh.faceIndices = {0, 1, 2};
    mesh.materialNames = materials;
    mesh.materialFaceCounts.assign(materials.size(), 0);
    if (!materials.empty())
        mesh.materialFaceCounts[0] = 1;
    mesh.cornerNormals.assign(3, Vec3(0, 0, 1));
    return mesh;
}

inline DbNode Node(const std::string &name, const std::string &parent, const std::string &meshName,
                   bool bone = false) {
    DbNode node;
    node.name = name;
    node.parentName = parent;
    node.meshName = meshName;
    node.typeName = bone ? "skeleton" : "mesh";
    node.kind = bone ? 1 : 0;
    return node;
}

inline DbMaterial Material(const std::string &name, const std::string &texture = "",
                           float transparency = 0.0f, uint32_t flags = 0) {
    DbMaterial material;
    material.maps[0] = name;
    material.maps[2] = texture;
    material.transparency = transparency;
    material.flags = flags;
    return material;
}

// Entries are keyed by the record's own name unless a key is given.
inline void AddMesh(tools::DbFile &file, const DbMeshNode &mesh) {
    file.meshes.push_back({mesh.name, 11, mesh, {}});
}
inline void AddNode(tools::DbFile &file, const DbNode &node, const std::string &key = "") {
    file.nodes.push_back({key.empty() ? node.name : key, 11, node});
}
inline void AddMaterial(tools::DbFile &file, const DbMaterial &material, const std::string &key = "") {
    file.materials.push_back({key.empty() ? material.maps[0] : key, 11, material});
}

// An uncompressed 8-bit paletted TGA, every texel index 1 of a two-entry red map.
inline std::string PalettedTga(uint16_t width, uint16_t height) {
    std::string t;
    auto put16 = [&](uint16_t v) {
        t.push_back(static_cast<char>(v));
        t.push_back(static_cast<char>(v >> 8));
    };
    t.push_back(0);
    t.push_back(1);
    t.push_back(1);
    put16(0);
    put16(2);
    t.push_back(24);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    t.push_back(8);
    t.push_back(0x20);
    t.append("\0\0\0\0\0\xFF", 6);
    t.append(static_cast<size_t>(width) * height, '\x01');
    return t;
}

// One data root with the software back-end drawing, so textures go to memory surfaces.
class ModelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        SetBigFileMode(false);
        ClearDataRoots();
        dir_.Put("hd/keep", "");
        ASSERT_TRUE(AddDataRoot((dir_.Path() + "\\hd\\").c_str()));
        boxLog_ = dir_.Path() + "/boxes.log";
        host::SetBoxLog(boxLog_);
        savedSoftware_ = Software3D;
        Software3D = 1;
    }
    void TearDown() override {
        Software3D = savedSoftware_;
        host::SetBoxLog("");
        ClearDataRoots();
    }
    void PutDb(const std::string &name, const tools::DbFile &file) {
        dir_.Put("hd/" + name, tools::BuildDbFile(file));
    }
    void Put(const std::string &name, const std::string &bytes) { dir_.Put("hd/" + name, bytes); }

    bftest::TempDir dir_;
    std::string boxLog_;
    uint8_t savedSoftware_ = 1;
};

} // namespace modeltest
