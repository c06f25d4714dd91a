// What the scene renderer asks of an entity beyond its model: the footprint its shadow covers, its
// projected shadow's set-up, the level of detail of its textures and its camera-facing sprites.
#include "entities/entite.h"

#include "geometry/bounding_volume.h"
#include "geometry/screen_rect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns the entity's size, frames and bounding box into what drawing needs. UpdateFootprint must
// run after a change of width, because GetFootprintBox only transforms the stored corners. The
// shadow and the detail level both work from the bounding box placed by the root frame, while the
// sprite and material methods write to the mesh frames and the model, and do nothing without a
// model.
constexpr float kHalfTurn = 3.14159265358979f;

} // namespace

void Entite::UpdateFootprint() {
    // A width of 10 puts the corners at 7 and -7, a square of side 14 around the origin.
    const float half = 0.7f * width;
    footprint[0] = Vec3(-half, 0.0f, half);
    footprint[1] = Vec3(half, 0.0f, half);
    footprint[2] = Vec3(half, 0.0f, -half);
    footprint[3] = Vec3(-half, 0.0f, -half);
}

CBoundingBox Entite::GetFootprintBox(CFrame3D *frame) {
    // The box stays aligned to the world axes, so it grows as the frame turns: at 45 degrees about
    // the vertical, half sides of 7 give extents of about 9.9.
    AxisBox bounds = AxisBox::Empty();
    for (const Vec3 &corner : footprint)
        bounds.Widen(frame->PointToWorld(corner));
    CBoundingBox box;
    box.centre = (bounds.minimum + bounds.maximum) * 0.5f;
    box.axes[0] = Vec3(1.0f, 0.0f, 0.0f);
    box.axes[1] = Vec3(0.0f, 1.0f, 0.0f);
    box.axes[2] = Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 half = (bounds.maximum - bounds.minimum) * 0.5f;
    box.extents[0] = half.x;
    box.extents[1] = half.y;
    box.extents[2] = half.z;
    box.radius = std::sqrt(half.LengthSquared());
    return box;
}

void Entite::PrepareShadow(CCameraView *mapCamera, CCameraView *lightCamera, CSurfaceDesc *shadowTexture,
                           CSurfaceDesc *shadowDepth, CCoverageMask &outlineMask) {
    CProjectedShadow &shadow = projectedShadow;
    shadow.mapCamera = mapCamera;
    shadow.lightCamera = lightCamera;
    shadow.shadowTexture = shadowTexture;
    shadow.shadowDepth = shadowDepth;
    // The box is in the root frame's coordinates: the shadow's frame stands where the root does
    // (directly under the world frame) so that the box lands on the entity.
    shadow.box = GetBoundingBox();
    float scale = 1.0f;
    rootFrame->GetScale(scale, CFrame3D::WorldFrame());
    shadow.frame.SetOrientation(CFrame3D::WorldFrame(), WorldOrientation(rootFrame));
    shadow.frame.SetPosition(CFrame3D::WorldFrame(), WorldPosition(rootFrame));
    // A scale of 0 would flatten the shadow's frame to a point, so 1 is used instead.
    shadow.frame.SetScale(CFrame3D::WorldFrame(), scale == 0.0f ? 1.0f : scale);
    shadow.spareFrame.SetOrientation(CFrame3D::WorldFrame(), Quaternion());
    shadow.spareFrame.SetPosition(CFrame3D::WorldFrame(), Vec3(0.0f, 0.0f, 0.0f));
    shadow.planeNormal = Vec3(0.0f, 1.0f, 0.0f);
    shadow.planeDistance = WorldPosition(referenceFrame).y;
    // Both calls come last because they rely on the box, frames and plane filled in above.
    shadow.FitCamera();
    shadow.BuildShadowOutline(outlineMask);
}

int32_t Entite::DetailLevelForSize(int32_t levelScale, int32_t levelCount, int32_t size) {
    if (size == 0)
        return 0;
    // With levelScale 400 and 4 levels, size 200 gives level 2, while size 50 gives 8, capped to
    // 3. A levelCount of 0 gives -1, raised to 0 below.
    const int32_t level = std::min(levelScale / size, levelCount - 1);
    return level >= 0 ? level : 0;
}

int32_t Entite::SelectDetailLevel(CCameraView &camera) {
    // Level 0 stands whenever the model has no thirdFlag or the box has no valid screen rectangle.
    detailLevel = 0;
    if (!model || !model->thirdFlag)
        return detailLevel;
    const COptIntRect seen = GetBoxScreenRect(camera, rootFrame, GetBoundingBox());
    if (seen.valid)
        detailLevel = DetailLevelForSize(model->valueB, model->valueA, seen.bottom - seen.top);
    return detailLevel;
}

void Entite::OrientSprites(CFrame3D *cameraFrame) {
    if (!model || !model->spritePartFound || !cameraFrame)
        return;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    Quaternion facing;
    // Both turns share the vertical axis, so they add up to 270 degrees, applied relative to the
    // camera.
    Quaternion::FromAxisAngle(up, kHalfTurn).Multiply(facing, Quaternion::FromAxisAngle(up, 0.5f * kHalfTurn));
    for (CNamedFrame &named : meshFrames.frames)
        if (std::strncmp(named.name.c_str(), "x_spr", 5) == 0)
            named.frame.SetOrientation(cameraFrame, facing);
    // Turning the sprites changes the entity's extent, so both cached boxes are marked stale.
    boundingBoxValid = 0;
    bodyBoxValid = 0;
}

void Entite::ApplyEffectPartMaterials(uint32_t part) {
    if (!model || part >= partMaterials.size())
        return;
    const CPartMaterialRecord &record = partMaterials[part];
    model->SetPartMaterial(part, record.blendWord, record.colour, record.blendValue);
}

void Entite::ApplyEffectMaterials() {
    if (!model)
        return;
    // Parts beyond the end of partMaterials are skipped by the range check and keep their present
    // material.
    for (int32_t part = 0; part < model->partCount; ++part)
        ApplyEffectPartMaterials(static_cast<uint32_t>(part));
}
