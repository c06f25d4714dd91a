#include "geometry/mesh_object.h"

namespace {

// Computed as the original did, in single precision: pi times 0.5 and pi times 0.16666667.
constexpr float kPi = 3.14159265358979f;
constexpr float kTurnSpeed = kPi * 0.5f;
constexpr float kSlowTurnSpeed = kPi * 0.16666667f;

} // namespace

CMeshObject3D::CMeshObject3D(const char *name, int32_t id, int32_t modelScale_, CModelLib *model_,
                             int32_t size_, int32_t ownerValue, uint8_t placementFlag, uint8_t flagC_,
                             uint8_t activeFlag, uint8_t flagD_)
    : CPlacedObject(name, id, 0, activeFlag, ownerValue, placementFlag), modelScale(modelScale_),
      model(model_), size(static_cast<float>(size_)), flagC(flagC_), flagD(flagD_) {}

CMeshObject3D::~CMeshObject3D() {
    delete[] partMaterialOverrides;
    delete[] parts;
    textures.clear();
    materials.clear();
    meshes.clear();
    // The frame lists go next as members (bones, then meshes), then the placed-object part.
}

float CMeshObject3D::GetTurnSpeed() const {
    return kTurnSpeed;
}

float CMeshObject3D::GetSlowTurnSpeed() const {
    return kSlowTurnSpeed;
}
