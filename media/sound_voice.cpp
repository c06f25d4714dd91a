#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"

CSndVoice::CSndVoice(CSndBuffer *buffer_, const char *name, int32_t id)
    : CNamedObject(name, id, 0), buffer(buffer_) {
    ++buffer->useCount;
}

CSndVoice::~CSndVoice() {
    --buffer->useCount;
}

bool CSndVoice::Play(int32_t loop) {
    soundout::SetPlayParams(pan, volume, 0, 0);
    if (buffer->Play(loop, &instance))
        return true;
    // A failed play leaves no instance: the number the play wrote may be another voice's.
    instance = -1;
    return false;
}

bool CSndVoice::Apply3D() {
    return false;
}

void CSndVoice::SetVolume(int32_t newVolume) {
    volume = newVolume;
    if (instance >= 0)
        soundout::SetInstanceVolume(instance, newVolume);
}

bool CSndVoice::Stop() {
    return instance >= 0 && soundout::StopInstance(instance);
}

bool CSndVoice::IsPlaying() {
    return instance >= 0 && soundout::IsInstancePlaying(instance);
}

CSndVoice3D::CSndVoice3D(CSndBuffer *buffer_, const char *name, int32_t id, float minDistance,
                         float maxDistance)
    : CSndVoice(buffer_, name, id) {
    if (!SoundIsOpen || !Sound3DEnabled)
        return;
    record = std::make_unique<soundout::Sound3DRecord>();
    soundout::Init3DParams(*record);
    const float maximum = maxDistance == -1.0f ? SoundDefaultMaxDistance : maxDistance;
    soundout::Set3DMinDistance(*record, maximum / 32.0f);
    soundout::Set3DConeAngles(*record, 0, 0);
    soundout::Set3DConeOrientation(*record, 0.0f, 1.0f, 0.0f);
    soundout::Set3DConeOutsideVolume(*record, 100);
}

bool CSndVoice3D::Play(int32_t loop) {
    soundout::SetPlayParams(pan, volume, 0, 0);
    if (!record)
        return CSndVoice::Play(loop);
    if (!buffer->Play3D(loop, *record, &instance)) {
        instance = -1;
        return false;
    }
    return Apply3D();
}

bool CSndVoice3D::Apply3D() {
    return record && instance >= 0 && soundout::ApplyInstance3D(instance, *record);
}

bool CSndVoice3D::SetPosition(const Vec3 &position, bool commit) {
    if (!record || !soundout::Set3DPosition(*record, position.x, position.y, position.z))
        return false;
    if (commit && instance >= 0)
        return soundout::ApplyInstance3D(instance, *record);
    return true;
}

bool CSndVoice3D::SetDistances(float minDistance, float maxDistance, bool commit) {
    if (!record)
        return false;
    soundout::Set3DMinDistance(*record, maxDistance / 32.0f);
    if (commit && instance >= 0)
        return soundout::ApplyInstance3D(instance, *record);
    return true;
}
