/*
 * Turns stored light records into light descriptions and scene nodes, and builds the default
 * ambient light without a record. Packed colours and stored flag bits go through small converters
 * into GLightDesc::FromRecord. GLightFromRecord runs that same conversion and then overwrites the
 * distances, attenuation bits and placement, so its own settings must come last.
 */
#include "geometry/light.h"

#include "geometry/camera.h"

#include <cmath>

namespace {

constexpr float kByteToUnit = 0.003921569f;
constexpr int32_t kAmbientLightId = 8888;

// The top byte becomes alpha: 0xFF800000 gives red of about 0.502, green and blue 0, alpha 1.
ColourRGBA FromPacked(uint32_t argb) {
    return ColourRGBA(static_cast<float>((argb >> 16) & 0xFF) * kByteToUnit,
                      static_cast<float>((argb >> 8) & 0xFF) * kByteToUnit,
                      static_cast<float>(argb & 0xFF) * kByteToUnit,
                      static_cast<float>((argb >> 24) & 0xFF) * kByteToUnit);
}

float Cosine(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}

// The attenuation patterns share bit 0x1000 and are combined by OR. A stored 0x241 becomes 0x3101:
// kind 1, specular, and 0x3000. Stored bits not tested here are dropped.
uint32_t RemapFlags(uint32_t stored) {
    uint32_t flags = stored & kLightKindMask;
    if (stored & 0x40)
        flags |= kLightSpecular;
    if (stored & 0x100)
        flags |= 0x1000;
    if (stored & 0x200)
        flags |= 0x3000;
    if (stored & 0x400)
        flags |= 0x5000;
    if (stored & 0x10000000)
        flags |= kLightModeBit;
    return flags;
}

} // namespace

void GLightDesc::FromRecord(const DbLight &record, GLightDesc &desc) {
    desc.name = record.name;
    desc.flags = RemapFlags(record.flags);
    desc.colour1 = FromPacked(record.colour1);
    desc.colour2 = FromPacked(record.colour2) * record.colour2Scale;
    desc.colour3 = FromPacked(record.colour3);
    // A distance that fails its test keeps the value desc already had. Zero is refused for
    // distance1 but accepted for the other two.
    if (record.param1 > 0.0f)
        desc.distance1 = record.param1;
    if (record.param2 >= 0.0f)
        desc.distance2 = record.param2;
    if (record.param3 >= 0.0f)
        desc.distance3 = record.param3;
    desc.coneAngle = record.coneAngle;
    desc.coneCosine = Cosine(record.coneAngle);
    desc.exponent = 4.0f;
    desc.frame.SetOrientation(CFrame3D::WorldFrame(), record.orientation);
    desc.frame.SetPosition(CFrame3D::WorldFrame(), record.position);
}

GLight::GLight(const char *name, int32_t id) : CSceneNode(name, id, 0, 1, 0) {}

GLight::GLight() : GLight("Ambient", kAmbientLightId) {
    desc.flags = 1;
    desc.colour1 = ColourRGBA(128.0f, 128.0f, 128.0f, 255.0f) * kByteToUnit;
    desc.colour2 = ColourRGBA(255.0f, 255.0f, 255.0f, 255.0f) * kByteToUnit;
    desc.colour3 = ColourRGBA(255.0f, 255.0f, 255.0f, 255.0f) * kByteToUnit;
    desc.distance1 = 1e-10f;
    desc.distance2 = 0.0f;
    desc.distance3 = 0.0f;
    desc.exponent = 0.0f;
    desc.coneAngle = 0.785f;
    desc.coneCosine = Cosine(0.785f);
}

GLight *GLight::GLightFromRecord(const char *name, const Vec3 &position, const Quaternion &orientation,
                                 const DbLight &record) {
    // Stored names are a letter and a number ("L03").
    const char *digits = name && *name ? name + 1 : name;
    // A null or empty name is passed on unchanged, because stepping past its first character would
    // leave the string.
    auto *light = new GLight(name, GCamera::ParseId(digits));
    GLightDesc &desc = light->desc;
    GLightDesc::FromRecord(record, desc);
    desc.distance1 = 1e-10f;
    desc.distance2 = 0.0f;
    desc.distance3 = 0.0f;
    desc.flags &= ~kLightAttenuationMask;
    desc.frame.SetPosition(CFrame3D::WorldFrame(), position);
    desc.frame.SetOrientation(CFrame3D::WorldFrame(), orientation);
    return light;
}
