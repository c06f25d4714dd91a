/*
 * Converts a stored key-frame record into plain arrays of time and value, and reads a pose from
 * them at a given time. The sampler treats rotation, position and scale separately, and for each
 * asks FindKeys for one key to hold or two to blend. That lookup is a binary search, so the stored
 * keys must already be in time order; nothing here sorts them. Sampling writes to the frame and
 * leaves the track unchanged.
 */
#include "geometry/anim_track.h"

#include <algorithm>

void CAnimTrack::FromChannel(const DbAnimTrack &stored, CAnimTrack &track) {
    track.name = stored.name;
    track.length = stored.length;
    track.rotationKeys.clear();
    track.positionKeys.clear();
    track.scaleKeys.clear();
    track.notes.clear();
    // A stored scale of 0 is read as 1, which keeps the rule that a scale key is never 0. Only x
    // is used, so scaling is uniform.
    auto scaleOf = [](float x) { return x == 0.0f ? 1.0f : x; };

    // The choice is made once for the whole record, not per channel: a single rotation key with
    // tangents means that linear position keys are ignored.
    if (!stored.rotKeys.empty() || !stored.posKeys.empty() || !stored.scaleKeys.empty()) {
        track.rotationKeys.reserve(stored.rotKeys.size());
        for (const DbRotKey &k : stored.rotKeys)
            track.rotationKeys.push_back({static_cast<float>(k.time), k.value});
        track.positionKeys.reserve(stored.posKeys.size());
        for (const DbPosKey &k : stored.posKeys)
            track.positionKeys.push_back({static_cast<float>(k.time), k.value});
        track.scaleKeys.reserve(stored.scaleKeys.size());
        for (const DbScaleKey &k : stored.scaleKeys)
            track.scaleKeys.push_back({static_cast<float>(k.time), scaleOf(k.value.x)});
    } else {
        track.rotationKeys.reserve(stored.linearRotKeys.size());
        for (const DbLinearRotKey &k : stored.linearRotKeys)
            track.rotationKeys.push_back({static_cast<float>(k.time), k.value});
        track.positionKeys.reserve(stored.linearPosKeys.size());
        for (const DbLinearKey &k : stored.linearPosKeys)
            track.positionKeys.push_back({static_cast<float>(k.time), k.value});
        track.scaleKeys.reserve(stored.linearScaleKeys.size());
        for (const DbLinearKey &k : stored.linearScaleKeys)
            track.scaleKeys.push_back({static_cast<float>(k.time), scaleOf(k.value.x)});
    }
    for (const DbNoteKey &note : stored.noteKeys)
        track.notes.emplace(static_cast<float>(note.time), note.text);
}

namespace {

// The key to use at time t: the first key not before t (a key exactly at t counts), with the
// one before it when t lies strictly between two keys. `previous` is null when no blend is due.
template <class Key>
const Key *FindKeys(const std::vector<Key> &keys, float t, const Key *&previous, float &f) {
    // The array must not be empty, which SampleTrack checks before each call. f is written only
    // when a blend is due, so callers test previous first.
    previous = nullptr;
    auto found =
        std::lower_bound(keys.begin(), keys.end(), t, [](const Key &k, float time) { return k.time < time; });
    // Past the last key the track holds its final value; it neither wraps nor extrapolates.
    if (found == keys.end())
        return &keys.back();
    if (found->time == t || found == keys.begin())
        return &*found;
    previous = &*(found - 1);
    // The search and the tests above leave previous->time < t < found->time, so the divisor is
    // positive. Keys at 10 and 20 with t = 12.5 give f = 0.25.
    f = (t - previous->time) / (found->time - previous->time);
    return &*found;
}

} // namespace

void SampleTrack(const CAnimTrack &track, float t, CFrame3D &frame, uint32_t channels) {
    // Only the three known bits are tested, so a value such as 8 also selects all channels.
    if ((channels & (kSampleRotation | kSamplePosition | kSampleScale)) == 0)
        channels = kSampleRotation | kSamplePosition | kSampleScale;
    float f = 0.0f;

    if ((channels & kSampleRotation) && !track.rotationKeys.empty()) {
        const CRotationKey *previous = nullptr;
        const CRotationKey *key = FindKeys(track.rotationKeys, t, previous, f);
        Quaternion q = key->orientation;
        if (previous)
            Quaternion::Slerp(q, previous->orientation, key->orientation, f);
        frame.SetOrientation(frame.parent, q);
    }
    if ((channels & kSamplePosition) && !track.positionKeys.empty()) {
        const CPositionKey *previous = nullptr;
        const CPositionKey *key = FindKeys(track.positionKeys, t, previous, f);
        Vec3 p = key->position;
        if (previous) {
            const Vec3 &a = previous->position;
            const Vec3 &b = key->position;
            p = Vec3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
        }
        frame.SetPosition(frame.parent, p);
    }
    if ((channels & kSampleScale) && !track.scaleKeys.empty()) {
        const CScaleKey *previous = nullptr;
        const CScaleKey *key = FindKeys(track.scaleKeys, t, previous, f);
        float s = key->scale;
        if (previous) {
            s = previous->scale + (key->scale - previous->scale) * f;
            // Keys of opposite sign can meet at zero: -1 and 1 at f = 0.5 blend to 0, which is
            // replaced by 1 as in the conversion.
            if (s == 0.0f)
                s = 1.0f;
        }
        frame.SetScale(frame.parent, s);
    }
}
