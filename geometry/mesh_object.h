#pragma once
// The placed instance of a 3D model: frame lists of the model's meshes and bones, the
// per-instance tables that the model build fills, and the creator-given flags. This file creates
// and destroys that state; the model build gives it its content.
#include "framework/named_object.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/mesh_geometry.h"
#include "geometry/scene_object.h"
#include "gfx2d/surface.h"
#include "platform/dd_surface.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class CAnimation;
class CAutomaton;
class CModelLib;
struct CModelMesh;

// One element of a frame list. Frames are linked into the frame tree by address, so a named frame
// never moves once made (the lists are node-based).
struct CNamedFrame {
    CFrame3D frame;
    std::string name;
    int32_t word = 0;
    uint32_t kind = 0;
    CModelMesh *mesh = nullptr; // not owned: an entry of the object's mesh table
};

// Destroying a list destroys every named frame (its name, then its frame), then the root.
struct CMeshFrameList {
    CFrame3D root;
    std::list<CNamedFrame> frames;
    int32_t word = 0;
};

struct CBoneFrameList {
    CFrame3D root;
    std::list<CNamedFrame> frames;
    int32_t words[2] = {0, 0};
};

// The values of the per-instance tables, filled by the model build (geometry/model_build.h).

// A texture of the model, loaded once per distinct file name. The software rasteriser draws from
// the memory surface, the 3D device from the device surface; the texture loader fills the one the
// renderer in use needs (scene3d/texture_lib.h).
struct CModelTexture {
    std::string name;
    CDirectDrawSurface hardware;
    CMipSurface surface;
    int32_t word = 0;
};

struct CModelMaterial {
    std::string name;
    ColourRGBA colourA;
    ColourRGBA colourB;
    ColourRGBA colourC;
    ColourRGBA colourD;
    uint32_t value5 = 0;
    float value8 = 0.0f;
    uint32_t flags = 0;
    int32_t opacityByte = 127;
    int32_t word = 0;
    CModelTexture *texture = nullptr; // not owned: an entry of the texture table
};

// A compiled mesh and, per material group, its material.
struct CModelMesh : public CMeshGeometry {
    std::vector<CModelMaterial *> materials; // not owned: entries of the material table, or null
};

// The material values of one part as they were at build time: name = the material's name (none
// when it has none), id = its place in its mesh's material table.
class CPartMaterialEntry : public CNamedObject {
public:
    CPartMaterialEntry(const char *name, int32_t id) : CNamedObject(name, id, 0) {}

    uint32_t value = 0; // the material's flags
    ColourRGBA colour;  // its colourB
    float transparency = 0.0f;
};

class CMeshObject3D : public CPlacedObject {
public:
    // Key 0. The size is the model's radius in thousandths (0: computed by the build).
    CMeshObject3D(const char *name, int32_t id, int32_t modelScale, CModelLib *model, int32_t size,
                  int32_t ownerValue, uint8_t placementFlag, uint8_t flagC, uint8_t activeFlag,
                  uint8_t flagD);
    CMeshObject3D(const CMeshObject3D &) = delete;
    CMeshObject3D &operator=(const CMeshObject3D &) = delete;
    ~CMeshObject3D() override;

    virtual bool HasNoDefaultAnimation() const { return true; }
    virtual bool IsSkeletal() const { return false; }
    virtual CAutomaton *GetAutomaton() const { return nullptr; }
    virtual int32_t GetDefaultAnimationId() const { return -1; }
    // Radians per second: a quarter turn and a twelfth of a turn.
    virtual float GetTurnSpeed() const;
    virtual float GetSlowTurnSpeed() const;

    // Builds the model from folder + name + ".db" (folder ends with a path separator); textures
    // are named relative to textureFolder, or to folder when it is null. False when no data root
    // holds the file (nothing changed); true after a complete build. A file that cannot be read or
    // holds a damaged mesh throws. Once per instance, right after construction.
    bool BuildFromDb(const char *folder, const char *textureFolder);
    // The build, then for a static mesh object its default animation: "pause" from the file
    // animationSet (or the object's name when null), id + 100. False when the build fails.
    bool LoadModel(const char *folder, const char *textureFolder, const char *animationSet);

    // Part k is the k-th mesh node with a mesh; its materials are the non-null entries of its
    // mesh's material table. k must be below the part count.
    void SetPartMaterial(uint32_t k, uint32_t value, const ColourRGBA &colour, float transparency);
    // Restores part k's materials from the values saved at build time.
    void ApplyPartMaterials(uint32_t k);
    // Every part's saved values, unless they are known to be in place already.
    void RestorePartMaterials();
    // The saved values of part k's first material; false (out untouched) when it has none.
    bool GetPartValue(uint32_t k, uint32_t &value) const;
    bool GetPartColour(uint32_t k, ColourRGBA &colour) const;
    bool GetPartTransparency(uint32_t k, float &transparency) const;

    CMeshFrameList meshFrames;
    CBoneFrameList boneFrames;
    std::map<std::string, CModelTexture> textures;
    std::map<std::string, CModelMaterial> materials;
    std::map<std::string, CModelMesh> meshes;
    uint8_t built = 0;
    uint8_t pivotFound = 0;
    uint8_t markerFound = 0;
    // -1: the entity uses markerFound; otherwise bit 1 of this value instead.
    int32_t markerOverride = -1;
    int32_t modelScale = 100;   // percent
    CModelLib *model = nullptr; // not owned
    float size = 0.0f;
    int32_t partCount = 0;
    CObjList *partMaterialOverrides = nullptr; // owned array of partCount lists
    CNamedFrame **parts = nullptr;             // owned array of partCount pointers into meshFrames
    uint8_t materialsCurrent = 0;
    uint8_t spritePartFound = 0;
    uint8_t thirdFlag = 0;
    int32_t valueA = 1;
    int32_t valueB = 256;
    uint8_t flagC = 0;
    uint8_t flagD = 0;
    // Set by the creator: the mesh node placed by the drawn object's own main frame is not drawn.
    uint8_t hideRootNode = 0;
};

class CStaticMeshObject : public CMeshObject3D {
public:
    using CMeshObject3D::CMeshObject3D;

    bool HasNoDefaultAnimation() const override { return defaultAnimation == nullptr; }
    int32_t GetDefaultAnimationId() const override { return id + 100; }

    // The "pause" animation the model library gave when the model was loaded; owned by the
    // library.
    CAnimation *defaultAnimation = nullptr;
};
