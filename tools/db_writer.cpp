/*
 * Turns model database records held in memory into the bytes of a database file and saves them.
 * DbBytes appends numbers and text low byte first, the small list helpers put an element count in
 * front of their items, and the record writers combine both into meshes, nodes, materials, tracks,
 * cameras and lights. BuildDbFile strings the records together in sections, and WriteDbFile stores
 * the result. The output carries no field names or offsets, so the order of the calls is the
 * format: a field moved, added or dropped shifts everything after it. Version numbers decide which
 * fields are present.
 */
#include "tools/db_writer.h"

#include <bit>
#include <cmath>
#include <fstream>

namespace tools {

// Low byte first whatever the machine: 0x1234 is stored as 34 12.
void DbBytes::Short(uint16_t v) {
    Byte(static_cast<uint8_t>(v));
    Byte(static_cast<uint8_t>(v >> 8));
}

// The same order over four bytes: 0x11223344 becomes 44 33 22 11.
void DbBytes::Word(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        Byte(static_cast<uint8_t>(v >> shift));
}

// Stores the bit pattern without conversion, so negative zero and NaN come through unchanged.
void DbBytes::Float(float v) {
    Word(std::bit_cast<uint32_t>(v));
}

// The length counts the closing zero: "abc" is stored as 4, the three letters and 0, and an empty
// string as 1 and 0.
void DbBytes::String(const std::string &text) {
    Word(static_cast<uint32_t>(text.size() + 1));
    Raw(text.data(), text.size());
    Byte(0);
}

// Inside the class the plain name Vec3 means this method, so the type needs its leading colons.
void DbBytes::Vec3(const ::Vec3 &v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
}

void DbBytes::Quat(const Quaternion &q) {
    Float(q.x);
    Float(q.y);
    Float(q.z);
    Float(q.w);
}

namespace {

// Fifteen floats: the centre, then for each axis its direction directly followed by its extent.
// The radius is not stored.
void Box(DbBytes &out, const CBoundingBox &box) {
    out.Vec3(box.centre);
    for (int i = 0; i < 3; ++i) {
        out.Vec3(box.axes[i]);
        out.Float(box.extents[i]);
    }
}

void Strings(DbBytes &out, const std::vector<std::string> &list) {
    out.Word(static_cast<uint32_t>(list.size()));
    for (const std::string &s : list)
        out.String(s);
}

// The count is in elements and no padding follows, so what comes next may start at an odd offset.
void Bytes(DbBytes &out, const std::vector<uint8_t> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (uint8_t v : a)
        out.Byte(v);
}

// Three values give the word 3 and then 6 bytes; the count is not a byte size.
void Shorts(DbBytes &out, const std::vector<uint16_t> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (uint16_t v : a)
        out.Short(v);
}

void Words(DbBytes &out, const std::vector<uint32_t> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (uint32_t v : a)
        out.Word(v);
}

void Pairs(DbBytes &out, const std::vector<Vec2> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (const Vec2 &v : a) {
        out.Float(v.u);
        out.Float(v.v);
    }
}

void Vectors(DbBytes &out, const std::vector<::Vec3> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (const ::Vec3 &v : a)
        out.Vec3(v);
}

void Planes(DbBytes &out, const std::vector<DbPlane> &a) {
    out.Word(static_cast<uint32_t>(a.size()));
    for (const DbPlane &p : a) {
        out.Vec3(p.normal);
        out.Float(p.distance);
    }
}

// Five words with no count in front, unlike the lists above.
void Spline(DbBytes &out, const std::array<uint32_t, 5> &spline) {
    for (uint32_t w : spline)
        out.Word(w);
}

// What older key records hold after their value; the reader skips it, so it is filled with a
// pattern that a misplaced read would show.
void Obsolete(DbBytes &out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out.Byte(0xEE);
}

} // namespace

// Writes the mesh as version r would hold it, taking fields that only older versions have from
// obsolete. The list order is the same for all versions; the tests on r add or leave out single
// lists in place.
void WriteDbMeshNode(DbBytes &out, const DbMeshNode &m, uint32_t r, const DbMeshObsolete &obsolete) {
    out.Word(r);
    // A version 0 record is nothing but its version word.
    if (r == 0)
        return;
    out.String(m.name);
    out.String(m.auxName);
    Box(out, m.transform);
    // The three counts come from the record, not from the list sizes, so whoever fills it has to
    // keep them in step.
    out.Word(m.vertexCount);
    out.Word(m.faceCount);
    out.Word(m.cornerCount);
    Strings(out, m.materialNames);
    Vectors(out, m.vertices);
    Words(out, m.extraWords1);
    if (r < 8)
        Shorts(out, obsolete.shorts);
    Bytes(out, m.faceMaterials);
    // Versions 1 to 5 hold bare face normals here, while from 6 on whole planes stand at the end.
    // Without explicit normals they are taken from the planes and the distances are dropped.
    if (r < 6) {
        if (obsolete.faceNormals.empty()) {
            std::vector<::Vec3> normals;
            for (const DbPlane &p : m.facePlanes)
                normals.push_back(p.normal);
            Vectors(out, normals);
        } else {
            Vectors(out, obsolete.faceNormals);
        }
    }
    Words(out, m.extraWords2);
    Shorts(out, m.faceIndices);
    Words(out, m.cornerColours);
    Vectors(out, m.cornerNormals);
    Pairs(out, m.uvs);
    Pairs(out, m.uvs2);
    Pairs(out, m.uvs3);
    Words(out, m.extraWords3);
    if (r < 6)
        Vectors(out, obsolete.vectors);
    // Bones and split vertices exist from version 4 on; older records leave the lists out
    // altogether rather than storing them empty.
    if (r >= 4) {
        Shorts(out, m.extraShorts1);
        Shorts(out, m.materialFaceCounts);
        // Inside the test above, so only versions 4 and 5 have this list.
        if (r < 6)
            Words(out, obsolete.words);
        Strings(out, m.boneNames);
        Bytes(out, m.vertexBones);
        Shorts(out, m.splitCornerVertex);
        Shorts(out, m.splitMaterialCounts);
        Shorts(out, m.splitVertexSource);
        Shorts(out, m.splitVertexNormal);
        Vectors(out, m.splitNormals);
    }
    if (r == 5)
        Shorts(out, obsolete.lastShorts);
    // Takes the place of the normals written for earlier versions.
    if (r >= 6) {
        Planes(out, m.facePlanes);
        Planes(out, m.edgePlanes);
    }
}

// Each threshold adds to the fields before it, so version 8 is laid out like 7, and version 0
// holds only the version word.
void WriteDbNode(DbBytes &out, const DbNode &n, uint32_t r) {
    out.Word(r);
    if (r >= 1) {
        out.String(n.name);
        out.String(n.typeName);
        out.String(n.meshName);
        out.String(n.parentName);
        out.Quat(n.orientation);
        out.Vec3(n.position);
        out.Float(n.scale);
    }
    if (r >= 7)
        out.Word(n.kind);
    if (r >= 9)
        Words(out, n.extraWords1);
    if (r >= 10) {
        Pairs(out, n.extraPairs);
        Strings(out, n.extraNames);
        Shorts(out, n.extraShorts);
    }
}

void WriteDbMaterial(DbBytes &out, const DbMaterial &m, uint32_t r) {
    out.Word(r);
    if (r >= 1) {
        // The number of maps is fixed by the record type, so no count is written.
        for (const std::string &map : m.maps)
            out.String(map);
        out.Word(m.colour1);
        out.Word(m.diffuseColour);
        out.Word(m.colour3);
        out.Word(m.colour4);
        // Raw bytes, again without a length in front.
        out.Raw(m.value5.data(), m.value5.size());
        out.Float(m.transparency);
        out.Word(m.flags);
    }
    if (r >= 4)
        out.Float(m.value8);
}

// Versions 1 to 8 carry filler inside their keys, 4 adds notes and 11 adds the linear keys. The
// lists of a version are always written, an empty one as a count of 0.
void WriteDbAnimTrack(DbBytes &out, const DbAnimTrack &t, uint32_t r) {
    out.Word(r);
    const bool old = r < 9;
    if (r >= 1) {
        out.String(t.name);
        out.String(t.auxName);
        out.Word(t.length);
        out.Word(static_cast<uint32_t>(t.rotKeys.size()));
        for (const DbRotKey &k : t.rotKeys) {
            out.Word(static_cast<uint32_t>(k.time));
            out.Quat(k.value);
            // As long as the quaternion before it. A rotation key thus takes 92 bytes in the old
            // versions and 76 from 9 on.
            if (old)
                Obsolete(out, 16);
            out.Quat(k.inTangent);
            out.Quat(k.outTangent);
            out.Word(k.word);
            Spline(out, k.spline);
        }
        out.Word(static_cast<uint32_t>(t.scaleKeys.size()));
        for (const DbScaleKey &k : t.scaleKeys) {
            out.Word(static_cast<uint32_t>(k.time));
            out.Vec3(k.value);
            // As long as the vector before it: 48 bytes for an old scale key against 36.
            if (old)
                Obsolete(out, 12);
            Spline(out, k.spline);
        }
        out.Word(static_cast<uint32_t>(t.posKeys.size()));
        for (const DbPosKey &k : t.posKeys) {
            out.Word(static_cast<uint32_t>(k.time));
            out.Vec3(k.value);
            if (old)
                Obsolete(out, 12);
            out.Vec3(k.inTangent);
            out.Vec3(k.outTangent);
            Spline(out, k.spline);
        }
        out.Word(static_cast<uint32_t>(t.morphKeys.size()));
        for (const DbMorphKey &k : t.morphKeys) {
            out.String(k.targetName);
            out.Word(static_cast<uint32_t>(k.time));
            // Counted for each key, so morph keys differ in length and cannot be skipped by a
            // fixed size.
            Vectors(out, k.points);
            Spline(out, k.spline);
        }
    }
    if (r >= 4) {
        out.Word(static_cast<uint32_t>(t.noteKeys.size()));
        for (const DbNoteKey &k : t.noteKeys) {
            out.Word(static_cast<uint32_t>(k.time));
            out.String(k.text);
        }
    }
    if (r >= 11) {
        out.Word(static_cast<uint32_t>(t.linearRotKeys.size()));
        for (const DbLinearRotKey &k : t.linearRotKeys) {
            out.Word(static_cast<uint32_t>(k.time));
            out.Quat(k.value);
        }
        // The order in the braces is the order in the file: scale keys, then position keys.
        for (const auto *keys : {&t.linearScaleKeys, &t.linearPosKeys}) {
            out.Word(static_cast<uint32_t>(keys->size()));
            for (const DbLinearKey &k : *keys) {
                out.Word(static_cast<uint32_t>(k.time));
                out.Vec3(k.value);
            }
        }
    }
}

// Has no version word of its own, unlike the mesh, node, material and track records, so a change
// of layout could not be told from the record.
void WriteDbCamera(DbBytes &out, const DbCamera &c) {
    out.String(c.name);
    out.String(c.auxName);
    out.Quat(c.orientation);
    out.Vec3(c.position);
    for (uint32_t w : c.extraWords)
        out.Word(w);
}

// Without a version word, like the camera.
void WriteDbLight(DbBytes &out, const DbLight &l) {
    out.String(l.name);
    out.String(l.auxName);
    out.Quat(l.orientation);
    out.Vec3(l.position);
    out.Word(l.colour1);
    out.Word(l.colour2);
    out.Word(l.colour3);
    out.Float(l.param1);
    out.Float(l.param2);
    out.Float(l.param3);
    out.Float(l.coneAngle);
    out.Float(l.colour2Scale);
    out.Word(l.flags);
}

// The file's version chooses the sections, while each mesh, node, material and track is written at
// its own entry's version; the two are independent. A version 0 file consists of the two leading
// words, 8 bytes.
std::string BuildDbFile(const DbFile &file) {
    DbBytes out;
    out.Word(file.leadingWord);
    out.Word(file.version);
    const uint32_t v = file.version;
    if (v >= 1) {
        out.Word(static_cast<uint32_t>(file.infoStrings.size()));
        // Keys are written as listed, here and in the sections below, with no sorting and no check
        // for duplicates.
        for (const auto &[key, value] : file.infoStrings) {
            out.String(key);
            out.String(value);
        }
        out.Word(static_cast<uint32_t>(file.meshes.size()));
        for (const DbMeshEntry &e : file.meshes) {
            out.String(e.key);
            WriteDbMeshNode(out, e.record, e.version, e.obsolete);
        }
        out.Word(static_cast<uint32_t>(file.nodes.size()));
        for (const auto &e : file.nodes) {
            out.String(e.key);
            WriteDbNode(out, e.record, e.version);
        }
        out.Word(static_cast<uint32_t>(file.materials.size()));
        for (const auto &e : file.materials) {
            out.String(e.key);
            WriteDbMaterial(out, e.record, e.version);
        }
        out.Word(static_cast<uint32_t>(file.animTracks.size()));
        for (const auto &e : file.animTracks) {
            out.String(e.key);
            WriteDbAnimTrack(out, e.record, e.version);
        }
    }
    if (v >= 2) {
        out.Word(static_cast<uint32_t>(file.cameras.size()));
        for (const auto &e : file.cameras) {
            out.String(e.key);
            WriteDbCamera(out, e.record);
        }
        out.Word(static_cast<uint32_t>(file.lights.size()));
        for (const auto &e : file.lights) {
            out.String(e.key);
            WriteDbLight(out, e.record);
        }
    }
    // This section exists only in versions 3 to 8; from 9 on the file ends with the lights.
    if (v >= 3 && v <= 8) {
        out.Word(static_cast<uint32_t>(file.legacy.size()));
        for (const auto &[key, words] : file.legacy) {
            out.String(key);
            Words(out, words);
        }
    }
    return out.bytes;
}

// Opening empties an existing file, so a later failure does not leave the old content behind.
// False comes with a message in error.
bool WriteDbFile(const std::string &path, const DbFile &file, std::string &error) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream) {
        error = "cannot create " + path;
        return false;
    }
    const std::string bytes = BuildDbFile(file);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only now; testing the stream before this
    // would miss it.
    stream.close();
    if (!stream) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Sets the axis-aligned box around the vertices. The mesh needs at least one vertex, because the
// search starts from the first.
void FitMeshBox(DbMeshNode &mesh) {
    Vec3 lo = mesh.vertices.front(), hi = lo;
    for (const Vec3 &v : mesh.vertices) {
        // fmin and fmax return the other operand when one is NaN, so a bad coordinate does not
        // spread into the box as long as that axis has a valid one.
        lo = Vec3(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
        hi = Vec3(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
    }
    CBoundingBox &box = mesh.transform;
    // For corners (0, 0, 0) and (2, 4, 4) the centre is (1, 2, 2) and the extents, which are half
    // sizes, are 1, 2 and 2.
    box.centre = (lo + hi) * 0.5f;
    box.axes[0] = Vec3(1, 0, 0);
    box.axes[1] = Vec3(0, 1, 0);
    box.axes[2] = Vec3(0, 0, 1);
    box.extents[0] = (hi.x - lo.x) * 0.5f;
    box.extents[1] = (hi.y - lo.y) * 0.5f;
    box.extents[2] = (hi.z - lo.z) * 0.5f;
    // Half the diagonal, the smallest sphere around the box: extents 1, 2 and 2 give the root of
    // 9, which is 3.
    box.radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                           box.extents[2] * box.extents[2]);
}

} // namespace tools
