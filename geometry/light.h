#pragma once
// Scene lights: the description the renderer reads when it prepares a frame's lights, and the
// scene node that owns one. Decor modules make one light per stored light of their models plus the
// default ambient light; decor lamps keep bare descriptions made from the same records. Main
// thread only.
#include "geometry/colour.h"
#include "geometry/frame.h"
#include "geometry/model_db.h"
#include "geometry/quaternion.h"
#include "geometry/scene_object.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <string>

// Flag bits; the renderer gives them their effect.
enum : uint32_t {
    kLightKindMask = 0x1F,
    kLightSpecular = 0x100,
    kLightAttenuationMask = 0x7000,
    kLightModeBit = 0x20000000,
};

class GLightDesc {
public:
    GLightDesc() = default;
    GLightDesc(const GLightDesc &) = delete;
    GLightDesc &operator=(const GLightDesc &) = delete;

    // Fills the description from a stored light: its flags rearranged into the engine's bits, its
    // colours, the distances the record sets, its cone, exponent 4 and its placement.
    static void FromRecord(const DbLight &record, GLightDesc &desc);

    uint32_t flags = 1;
    CFrame3D frame; // under the world frame
    ColourRGBA colour1;
    ColourRGBA colour2;
    ColourRGBA colour3;
    float distance1 = 1.0f;
    float distance2 = 0.0f;
    float distance3 = 0.0f;
    float coneAngle = 0.0f; // radians
    float coneCosine = 1.0f;
    float exponent = 1.0f;
    float spare = 0.0f;
    std::string name;
};

class GLight : public CSceneNode {
public:
    // The default ambient light "Ambient", id 8888: mid grey, white second and third colours.
    GLight();
    GLight &operator=(const GLight &) = delete;
    ~GLight() override = default;

    // A scene light from a stored record (the caller deletes it): the id is the decimal number
    // after the name's first character; no distance attenuation; placed at the given position
    // and orientation in the world, whatever the record held.
    static GLight *GLightFromRecord(const char *name, const Vec3 &position, const Quaternion &orientation,
                                    const DbLight &record);

    GLightDesc desc;

private:
    GLight(const char *name, int32_t id);
};
