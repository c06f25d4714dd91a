/*
 * Sets up the views of two kinds of camera. GCamera is a scene node that takes its id from its
 * name, configures its view on construction, and can be copied and saved. CCubeCamera holds six
 * fixed orientations and turns one shared view to whichever face is asked for. Both place their
 * view's frame relative to the world frame.
 */
#include "geometry/camera.h"

#include "framework/save_archive.h"

#include <cstdint>
#include <limits>
#include <new>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCubeFieldOfView = 1.5747103f; // slightly over a quarter turn, so faces overlap

const char *IdText(const char *name) {
    // The first character names the kind of node; an empty name has no text after it.
    return (name && name[0]) ? name + 1 : "";
}

} // namespace

// Reads leading blanks, an optional sign and then digits, stopping at the first other character:
// "-42x" gives -42, while null or text without digits gives 0. The constructor passes the name
// without its first character, so "c12" yields id 12.
int32_t GCamera::ParseId(const char *text) {
    if (!text)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value at 2147483648 on each step keeps a long run of digits from
        // overflowing. That is one above the int32 maximum, so that the minimum can still be
        // reached after negation; positive values are cut back below.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            value = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

GCamera::GCamera(const char *name, const Vec3 &position, const Quaternion &orientation, int32_t ownerValue)
    : CSceneNode(name, ParseId(IdText(name)), 0, 1, ownerValue) {
    view.frame.SetPosition(CFrame3D::WorldFrame(), position);
    view.frame.SetOrientation(CFrame3D::WorldFrame(), orientation);
    // The body reads width, height and fieldOfView, which are not parameters, so these members
    // must already have their values here.
    view.SetCentre(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
    // The edges are inclusive, hence the -1: a width of 640 covers columns 0 to 639.
    view.SetViewportRect(0, height - 1, width - 1, 0);
    view.SetFieldOfView(static_cast<float>(fieldOfView) * kPi / 180.0f, width, height, width, height);
    view.SetNear(1.5f);
    view.SetFar(100000.0f);
}

GCamera::GCamera(const GCamera &other)
    : CSceneNode(other), view(other.view), fixed(other.fixed), locked(other.locked),
      fieldOfView(other.fieldOfView), width(other.width), height(other.height) {}

GCamera *GCamera::Clone() const {
    // Returns null when there is no memory for the object; otherwise the caller owns the copy.
    return new (std::nothrow) GCamera(*this);
}

bool GCamera::Save() const {
    SaveBeginObject();
    SaveWriteString("Class", "GCamera");
    SaveWriteInt("ID  ", id); // the key keeps the two trailing blanks that existing saves carry
    SaveWriteBool("Active", IsActive());
    SaveWriteBool("Fixed", fixed != 0);
    SaveWriteBool("Locked", locked != 0);
    SaveEndObject();
    return true;
}

// The order of the faces is the index SelectFace takes; their first vectors run +z, -z, -y, +y,
// -x, +x. The two along y need a different second vector, because (0, -1, 0) would be parallel to
// the first.
CCubeCamera::CCubeCamera(uint32_t faceSize)
    : faces{Quaternion::LookRotation(Vec3(0, 0, 1), Vec3(0, -1, 0)),
            Quaternion::LookRotation(Vec3(0, 0, -1), Vec3(0, -1, 0)),
            Quaternion::LookRotation(Vec3(0, -1, 0), Vec3(0, 0, -1)),
            Quaternion::LookRotation(Vec3(0, 1, 0), Vec3(0, 0, 1)),
            Quaternion::LookRotation(Vec3(-1, 0, 0), Vec3(0, -1, 0)),
            Quaternion::LookRotation(Vec3(1, 0, 0), Vec3(0, -1, 0))} {
    const float a = static_cast<float>(faceSize);
    const int32_t size = static_cast<int32_t>(faceSize);
    view.SetCentre(a * 0.5f, a * 0.5f);
    view.SetViewportRect(0, size - 1, size - 1, 0);
    view.SetFieldOfView(kCubeFieldOfView, size, size, size, size);
    view.SetNear(1.0f);
}

CCameraView &CCubeCamera::SelectFace(int32_t index) {
    // An index outside 0 to 5 leaves the view on its present face. The returned reference is the
    // same view every time, so the next selection also changes what an earlier caller holds.
    if (index >= 0 && index < 6 && index != currentFace) {
        view.frame.SetOrientation(CFrame3D::WorldFrame(), faces[index]);
        currentFace = index;
    }
    return view;
}
