/*
 * Keeps the listener and the 3D settings of sounds, and turns them into what is heard. Listener
 * setters only store values and mark them changed, and Commit3D passes them on together; source
 * records are filled by the setters and reach a buffer through Apply3DTo. With software 3D, volume
 * and pan are computed here, otherwise the device gets the parameters. Positions and directions
 * are converted as they are stored, so the calculations work in device axes.
 */
#include "media/soundlib/sound_manager.h"

#include <algorithm>
#include <cmath>

// Works on a copy, so the caller's vector keeps its own axes. With no converter set, the vector
// passes through unchanged.
Vec3 CSoundManager::Convert(const Vec3 &v) const {
    Vec3 out = v;
    if (convert_)
        convert_(out);
    return out;
}

namespace {
host::SoundVector ToDevice(const Vec3 &v) {
    return {v.x, v.y, v.z};
}
} // namespace

// Affects only vectors stored from now on; those already in the listener or in a record are not
// converted again. The convert argument counts only for the custom kind, where null means no
// conversion.
int32_t CSoundManager::SetCoordinateSystem(int32_t kind, void (*convert)(Vec3 &)) {
    ClearError();
    coordinateKind_ = kind;
    if (kind == kSndCoordFlipY)
        convert_ = &FlipYAxis;
    else if (kind == kSndCoordCustom)
        convert_ = convert;
    else
        convert_ = nullptr;
    return 1;
}

void CSoundManager::ResetListener() {
    // ListenerReady compares this size to tell that the record has been set up. The listener
    // pointer, which it also requires, is not set here.
    listener_.size = kSoundListenerRecordSize;
    listener_.params = host::SoundListenerParams{};
    listener_.params.front = {0.0f, 0.0f, 1.0f};
    listener_.params.top = {0.0f, 1.0f, 0.0f};
    listener_.params.distanceFactor = 1.0f;
    listener_.params.rolloffFactor = 1.0f;
    listener_.params.dopplerFactor = 1.0f;
    listener_.reverb = SoundReverb{};
}

// The checks run from the most basic condition to the most specific, so the error reported is the
// first thing missing.
int32_t CSoundManager::ListenerReady() {
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!(openFlags_ & kSndOpen3D))
        return Fail(kSndErrNot3D, 0);
    if (listener_.size != kSoundListenerRecordSize || !listener_.listener)
        return Fail(kSndErrNoListener, 0);
    return 1;
}

int32_t CSoundManager::SetDistanceFactor(float factor) {
    ClearError();
    if (!ListenerReady())
        return 0;
    listener_.params.distanceFactor = factor;
    // Nothing reaches the device yet: several changes can be made and then sent by one Commit3D.
    listenerChanged_ = 1;
    return 1;
}

int32_t CSoundManager::SetRolloffFactor(float factor) {
    ClearError();
    if (!ListenerReady())
        return 0;
    listener_.params.rolloffFactor = factor;
    listenerChanged_ = 1;
    return 1;
}

int32_t CSoundManager::SetListenerPosition(const Vec3 &position) {
    ClearError();
    if (!ListenerReady())
        return 0;
    listener_.params.position = ToDevice(Convert(position));
    listenerChanged_ = 1;
    return 1;
}

int32_t CSoundManager::SetListenerOrientation(const Vec3 &front, const Vec3 &top) {
    ClearError();
    if (!ListenerReady())
        return 0;
    // The length is left as given, since ComputeSoftware3D divides by the length it needs.
    listener_.params.front = ToDevice(Convert(front));
    listener_.params.top = ToDevice(Convert(top));
    listenerChanged_ = 1;
    return 1;
}

int32_t CSoundManager::Commit3D() {
    ClearError();
    if (!ListenerReady())
        return 0;
    // A moved listener changes the level and pan of each software 3D buffer, so all of them are
    // computed again, whether or not a listener value changed.
    if (openFlags_ & kSndOpenSoftware3D) {
        for (auto &slot : buffers_)
            if (slot && slot->buffer && (slot->flags & kSndBufSoftware3D))
                ComputeSoftware3D(slot.get());
        // Drops an error that setting a single buffer may have left, as the commit itself reports
        // success.
        ClearError();
        return 1;
    }
    // The device is called only if a setter ran since the last commit.
    if (listenerChanged_) {
        device_->SetListener(listener_.params);
        device_->CommitDeferredSettings();
        listenerChanged_ = 0;
    }
    // Reverb needs a property set, which no device offers: the probe leaves its bit clear.
    return 1;
}

// ---- 3D parameter records ---------------------------------------------------------------------------

#define SND_3D_RECORD_OP(Signature, ...)                                                                         \
    int32_t CSoundManager::Signature {                                                                          \
        ClearError();                                                                                            \
        if (!deviceOpen_)                                                                                        \
            return Fail(kSndErrNotOpen, 0);                                                                      \
        if (!(openFlags_ & kSndOpen3D))                                                                          \
            return Fail(kSndErrNot3D, 0);                                                                        \
        if (!Valid3D(params))                                                                                    \
            return Fail(kSndErrArgument, 1);                                                                     \
        __VA_ARGS__ return 1;                                                                                         \
    }

// Each of these methods first requires an open device, 3D mode and a valid record. The bodies go
// through the macro's variadic part because braces do not protect commas from the preprocessor,
// and the initializer below contains some. The defaults are a full-circle cone, which favours no
// direction, and a maximum distance of 1e9, in practice no limit. The whole record is reset, so
// later setters must follow this call.
SND_3D_RECORD_OP(Init3DParams(Sound3DParams *params), {
    params->params = host::Sound3DBufferParams{};
    params->params.insideConeAngle = 360;
    params->params.outsideConeAngle = 360;
    params->params.coneOrientation = {0.0f, 0.0f, 0.0f};
    params->params.coneOutsideVolume = 0;
    params->params.minDistance = 1.0f;
    params->params.maxDistance = 1e9f;
    params->params.mode = host::kSound3DNormal;
})
SND_3D_RECORD_OP(Set3DPosition(Sound3DParams *params, float x, float y, float z),
                 { params->params.position = ToDevice(Convert(Vec3(x, y, z))); })
SND_3D_RECORD_OP(Set3DConeAngles(Sound3DParams *params, uint32_t inside, uint32_t outside), {
    params->params.insideConeAngle = inside;
    params->params.outsideConeAngle = outside;
})
SND_3D_RECORD_OP(Set3DConeOrientation(Sound3DParams *params, float x, float y, float z),
                 { params->params.coneOrientation = ToDevice(Convert(Vec3(x, y, z))); })
SND_3D_RECORD_OP(Set3DConeOutsideVolume(Sound3DParams *params, int32_t percent),
                 { params->params.coneOutsideVolume = PercentToAttenuation(0, 100, percent); })
SND_3D_RECORD_OP(Set3DMinDistance(Sound3DParams *params, float distance), { params->params.minDistance = distance; })
SND_3D_RECORD_OP(Set3DMaxDistance(Sound3DParams *params, float distance), { params->params.maxDistance = distance; })

int32_t CSoundManager::Apply3DTo(SoundBufferRecord &b, const Sound3DParams &params) {
    // The buffer keeps its own copy, from which Commit3D can compute again when the listener
    // moves. Changes to the caller's record are not heard until it is applied again.
    if (openFlags_ & kSndOpenSoftware3D) {
        b.software3D = params;
        ComputeSoftware3D(&b);
        ClearError();
        return 1;
    }
    if (!b.buffer->Set3D(params.params))
        return Fail(kSndErr3DInterface, -1);
    return 1;
}

int32_t CSoundManager::ApplyBuffer3D(SoundBufferRecord *buffer, Sound3DParams *params) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!(openFlags_ & kSndOpen3D))
        return Fail(kSndErrNot3D, 0);
    // The second number passed to Fail tells which argument was wrong: 1 for the buffer, 2 for the
    // record.
    if (!ValidBuffer(buffer) || !buffer->buffer)
        return Fail(kSndErrArgument, 1);
    if (!Valid3D(params))
        return Fail(kSndErrArgument, 2);
    return Apply3DTo(*buffer, *params);
}

int32_t CSoundManager::ApplyInstance3D(int32_t instance, Sound3DParams *params) {
    ClearError();
    if (!deviceOpen_)
        return Fail(kSndErrNotOpen, 0);
    if (!(openFlags_ & kSndOpen3D))
        return Fail(kSndErrNot3D, 0);
    // Must precede the lookup below, which uses the number as an index.
    if (instance < 0 || instance >= int32_t(buffers_.size()))
        return Fail(kSndErrArgument, 1);
    if (!Valid3D(params))
        return Fail(kSndErrArgument, 2);
    SoundBufferRecord *b = buffers_[size_t(instance)].get();
    // An empty slot, or a buffer without any 3D support, gives 0 with the error left clear, unlike
    // the argument checks above.
    if (!b || !b->buffer || (!b->has3DInterface && !(b->flags & kSndBufSoftware3D)))
        return 0;
    if (InstanceTest(instance, &b) <= 0)
        return 0;
    return Apply3DTo(*b, *params);
}

void CSoundManager::ComputeSoftware3D(SoundBufferRecord *buffer) {
    if (!buffer || !buffer->buffer)
        return;
    const host::SoundVector &l = listener_.params.position;
    const host::SoundVector &p = buffer->software3D.params.position;
    // Worked case: listener at the origin facing +z, source at (3, 0, 4), minimum 1, maximum 100.
    // The distance is 5, lateral -3 and forward 4, so the volume is 20 and the pan 60. With the
    // source at z = -4 it is behind, and the volume drops to 19.
    double fx = listener_.params.front.x;
    double fz = listener_.params.front.z;
    const double dx = double(p.x) - l.x, dy = double(p.y) - l.y, dz = double(p.z) - l.z;
    double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Keeps the divisions by d valid when the source is exactly at the listener; lateral is 0
    // then, so the pan is centred.
    if (d == 0.0)
        d = 0.0001;
    // A listener facing straight up or down has no horizontal direction, and h would be 0; the x
    // axis is used instead.
    if (fx == 0.0 && fz == 0.0)
        fx = 1.0;
    const double h = std::sqrt(fx * fx + fz * fz);
    // Only the horizontal part of the front vector counts. Height still enters through d, so a
    // source directly overhead has a pan of 0.
    const double lateral = (fx * dz - fz * dx) / h;
    const double forward = (fz * dz + fx * dx) / h;
    const double minimum = buffer->software3D.params.minDistance;
    const double maximum = buffer->software3D.params.maxDistance;
    // Full level inside the minimum, then falling with distance. From the maximum on the level
    // stays constant instead of going silent: with 1 and 100 it holds at 1 percent.
    double percent = 0.0;
    if (d < minimum)
        percent = 100.0;
    else if (d < maximum)
        percent = minimum * 100.0 / d;
    else
        percent = maximum != 0.0 ? minimum * 100.0 / maximum : 0.0;
    if (forward < 0.0)
        percent *= 0.95;
    // Fractions are cut off, not rounded: 3.125 percent becomes 3.
    const int32_t volume = int32_t(std::clamp(percent, 0.0, 100.0));
    const int32_t pan = int32_t(std::clamp(-lateral / d * 100.0, -100.0, 100.0));
    DoVolume(*buffer, volume);
    DoPan(*buffer, pan);
}
