#pragma once
// Scene cameras, which decor modules create and the camera tracker switches between, and the cube
// camera with one fixed orientation per face of a cube panorama. Main thread only.
#include "geometry/camera_view.h"
#include "geometry/quaternion.h"
#include "geometry/scene_object.h"
#include "geometry/vec3.h"

#include <cstdint>

class GCamera : public CSceneNode {
public:
    // The id is read as a decimal number from the name's text after its first character (0 when
    // no digits follow it). Active, 76 degrees across 640 x 480 pixels with square pixels, near
    // 1.5, far 100000, placed in the world.
    GCamera(const char *name, const Vec3 &position, const Quaternion &orientation, int32_t ownerValue);
    // The copy: every value of the view, its frame under the same parent with the same placement.
    GCamera(const GCamera &other);
    GCamera &operator=(const GCamera &) = delete;
    ~GCamera() override = default;

    GCamera *Clone() const override;
    // Writes the camera's object block (class, id, active, fixed, locked) into the open save
    // archive. True whatever the writer answered: the writer remembers a failed line and the
    // archive's close reports it.
    bool Save() const;

    // The decimal number at the start of text, skipping leading blanks, with an optional sign;
    // 0 when none. Values beyond 32 bits saturate.
    static int32_t ParseId(const char *name);

    CCameraView view;
    // The tracker no longer turns this camera toward its target.
    uint8_t fixed = 0;
    // The tracker does not switch away from this camera by itself.
    uint8_t locked = 0;
    int32_t fieldOfView = 76; // degrees
    int32_t width = 640;
    int32_t height = 480;
};

class CCubeCamera {
public:
    // A view of a x a pixels, a little over a quarter turn wide, near 1, no face selected.
    explicit CCubeCamera(uint32_t faceSize);
    CCubeCamera(const CCubeCamera &) = delete;
    CCubeCamera &operator=(const CCubeCamera &) = delete;

    // Turns the view toward face 0..5 (+z, -z, -y, +y, -x, +x) unless it already faces it; the
    // position is the caller's. An index outside 0..5 leaves the view as it is.
    CCameraView &SelectFace(int32_t index);

    Quaternion faces[6];
    CCameraView view;
    int32_t currentFace = -1;
};
