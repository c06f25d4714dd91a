#pragma once
// The key-frame track of one animated node, converted from a stored .db track, and its sampler,
// which every animated entity runs for each of its node frames on every update. Main thread only.
#include "geometry/frame.h"
#include "geometry/model_db.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CPositionKey {
    float time = 0.0f;
    Vec3 position;
};

struct CRotationKey {
    float time = 0.0f;
    Quaternion orientation;
};

struct CScaleKey {
    float time = 0.0f;
    float scale = 1.0f; // never 0
};

// Key arrays are sorted by time, in the units of the .db file.
class CAnimTrack {
public:
    // Fills the track from a stored one: the keys with tangents when the record has any of them,
    // else its linear keys; only times and values are kept.
    static void FromChannel(const DbAnimTrack &stored, CAnimTrack &track);

    std::string name; // the animated node
    uint32_t length = 0;
    std::vector<CPositionKey> positionKeys;
    std::vector<CRotationKey> rotationKeys;
    std::vector<CScaleKey> scaleKeys;
    // Equal times keep insertion order.
    std::multimap<float, std::string> notes;
};

// Channel bits of SampleTrack; none of them set means all three.
enum : uint32_t {
    kSampleRotation = 1,
    kSamplePosition = 2,
    kSampleScale = 4,
};

// Sets the frame's local rotation, position and scale (relative to its own parent) from the track
// at time t; a channel without keys leaves the frame's value. No allocation.
void SampleTrack(const CAnimTrack &track, float t, CFrame3D &frame, uint32_t channels);
