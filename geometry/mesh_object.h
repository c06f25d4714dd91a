#pragma once
// The placed instance of a 3D model: frame lists of the model's meshes and bones, the
// per-instance tables that the model build fills, and the creator-given flags. This file creates
// and destroys that state; the model build gives it its content.
#include "framework/named_object.h"
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/scene_object.h"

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

// The values of the per-instance tables. The model build adds the texture surfaces and the
// compiled geometry when it fills them.
struct CModelTexture {
    std::string name;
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

struct CModelMesh {
    std::vector<CModelMaterial *> materials; // not owned: entries of the material table, or null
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
