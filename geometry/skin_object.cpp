/*
 * Gives skinned objects their turn speeds and automaton, and mesh objects control over the flags,
 * colour and opacity of single parts. SetPartMaterial writes straight into the materials of a
 * part's mesh and clears materialsCurrent; RestorePartMaterials then brings back the values saved
 * in partMaterialOverrides. The getters read those saved entries, not the materials.
 */
#include "geometry/skin_object.h"

#include "entities/automaton.h"
#include "geometry/model_build.h"
#include "geometry/model_lib.h"

namespace {

// Degrees to radians as the configuration's speeds were always converted: pi and 1/180 taken as
// single-precision constants, the product formed in extended precision.
constexpr long double kPi = 3.1415927f;
constexpr long double kOneDegree = 0.0055555557f;

// The part's materials and its saved values, or null when k names no part.
CModelMesh *PartMesh(CNamedFrame **parts, int32_t partCount, uint32_t k) {
    // A negative count is taken as zero, since the cast alone would turn it into a huge bound that
    // lets every small k through.
    if (k >= static_cast<uint32_t>(partCount > 0 ? partCount : 0) || !parts || !parts[k])
        return nullptr;
    return parts[k]->mesh;
}

} // namespace

float TurnSpeedFromDegrees(float degrees, float fallback) {
    // Zero, negative values and not-a-number all fail the comparison and take the fallback. 90
    // degrees come out as about 1.5708.
    const long double r = degrees > 0.0f ? degrees : fallback;
    return static_cast<float>(r * kPi * kOneDegree);
}

GSkinObject::GSkinObject(const char *name, int32_t id, int32_t modelScale, CModelLib *model, int32_t size,
                         int32_t ownerValue, uint8_t placementFlag, uint8_t flagC, uint8_t activeFlag,
                         uint8_t flagD, float turnDegrees, float slowTurnDegrees, int32_t markerOverride_)
    : CMeshObject3D(name, id, modelScale, model, size, ownerValue, placementFlag, flagC, activeFlag, flagD),
      turnSpeed(TurnSpeedFromDegrees(turnDegrees, 90.0f)),
      slowTurnSpeed(TurnSpeedFromDegrees(slowTurnDegrees, 30.0f)) {
    markerOverride = markerOverride_;
}

GSkinObject::~GSkinObject() {
    // Only the object's own automaton is deleted. The one GetAutomaton may fall back on belongs to
    // the model library and serves its other instances.
    delete automaton;
    automaton = nullptr;
}

CAutomaton *GSkinObject::GetAutomaton() const {
    // An automaton loaded for this object alone takes precedence over the one shared through the
    // model; null means neither exists.
    if (automaton)
        return automaton;
    return model ? model->automaton : nullptr;
}

bool GSkinObject::LoadSkinModel(const char *folder, const char *textureFolder, const char *automatonFolder,
                                const char *automatonFile, CObjList *owner) {
    if (!BuildFromDb(folder, textureFolder))
        return false;
    // Without an automaton file the build alone decides the result, and GetAutomaton keeps
    // answering with whatever was there before.
    if (!automatonFile)
        return true;
    // An automaton from an earlier load is freed before its pointer is overwritten. If Load then
    // fails, the new one stays in place and the destructor frees it.
    delete automaton;
    automaton = new CAutomaton(automatonFile, automatonFolder, id + 1000, owner);
    // The automaton loads its animations through the model library; without one it cannot load.
    if (!model)
        return false;
    return automaton->Load(model, !boneFrames.frames.empty());
}

// Gives all materials of part k the same values. The saved entries are left alone, which is what
// makes the change reversible.
void CMeshObject3D::SetPartMaterial(uint32_t k, uint32_t value, const ColourRGBA &colour,
                                    float transparency) {
    CModelMesh *mesh = PartMesh(parts, partCount, k);
    if (!mesh)
        return;
    for (CModelMaterial *material : mesh->materials) {
        if (!material)
            continue;
        material->flags = value;
        // Opacity is the complement of transparency: 0.25 gives an alpha of 0.75. The byte form is
        // derived from the same argument so that the two agree.
        material->colourA.a = 1.0f - transparency;
        material->opacityByte = OpacityByte(transparency);
        material->colourB = colour;
    }
    materialsCurrent = 0;
}

void CMeshObject3D::ApplyPartMaterials(uint32_t k) {
    CModelMesh *mesh = PartMesh(parts, partCount, k);
    if (!mesh)
        return;
    // The i-th material that is there takes the i-th saved entry.
    CNamedObject *node = partMaterialOverrides[k].GetHead();
    for (CModelMaterial *material : mesh->materials) {
        // When the saved list is shorter than the material list, the remaining materials keep
        // their present values.
        if (!node)
            break;
        // A null material is passed over without using up an entry: with the materials A, null, B
        // the second entry goes to B.
        if (!material)
            continue;
        const auto *entry = static_cast<const CPartMaterialEntry *>(node);
        material->flags = entry->value;
        material->colourA.a = 1.0f - entry->transparency;
        material->opacityByte = OpacityByte(entry->transparency);
        material->colourB = entry->colour;
        node = node->next;
    }
    materialsCurrent = 1;
}

void CMeshObject3D::RestorePartMaterials() {
    // The flag is tested once, before the loop, because ApplyPartMaterials sets it as soon as the
    // first part with a mesh is done.
    if (materialsCurrent)
        return;
    for (int32_t k = 0; k < partCount; ++k)
        ApplyPartMaterials(static_cast<uint32_t>(k));
}

bool CMeshObject3D::GetPartValue(uint32_t k, uint32_t &value) const {
    // PartMesh must come first, as it checks k before partMaterialOverrides is indexed. On false
    // the caller's value is left untouched.
    if (!PartMesh(parts, partCount, k) || !partMaterialOverrides[k].GetHead())
        return false;
    // The first saved entry answers for the whole part, even while SetPartMaterial has put other
    // values into the materials.
    value = static_cast<const CPartMaterialEntry *>(partMaterialOverrides[k].GetHead())->value;
    return true;
}

bool CMeshObject3D::GetPartColour(uint32_t k, ColourRGBA &colour) const {
    if (!PartMesh(parts, partCount, k) || !partMaterialOverrides[k].GetHead())
        return false;
    colour = static_cast<const CPartMaterialEntry *>(partMaterialOverrides[k].GetHead())->colour;
    return true;
}

bool CMeshObject3D::GetPartTransparency(uint32_t k, float &transparency) const {
    if (!PartMesh(parts, partCount, k) || !partMaterialOverrides[k].GetHead())
        return false;
    // This is the saved transparency, not an alpha: 0.25 here stands for an alpha of 0.75 in the
    // material.
    transparency = static_cast<const CPartMaterialEntry *>(partMaterialOverrides[k].GetHead())->transparency;
    return true;
}
