/*
 * Plays a shared sound buffer through voices that each keep their own volume, pan and instance
 * number. Play hands the settings to the manager and stores the number it gets back; the later
 * calls act on that number only after OwnsInstance has confirmed it still plays this buffer's
 * sound. The 3D voice also keeps a position record, applied after a play or on commit.
 */
#include "media/sound_bank.h"
#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"

// The buffer must not be null and must outlive the voice, which counts itself as a user but does
// not own it.
CSndVoice::CSndVoice(CSndBuffer *buffer_, const char *name, int32_t id)
    : CNamedObject(name, id, 0), buffer(buffer_) {
    ++buffer->useCount;
}

CSndVoice::~CSndVoice() {
    --buffer->useCount;
}

// The manager can give an instance number to another sound, so the number alone proves nothing;
// its sound is compared with this buffer's record.
bool CSndVoice::OwnsInstance() const {
    return TheSoundManager && instance >= 0 && TheSoundManager->GetInstanceSound(instance) == buffer->record.get();
}

bool CSndVoice::Play(int32_t loop) {
    // The parameters are set right before the play that is to use them.
    if (TheSoundManager)
        TheSoundManager->SetPlayParams(pan, volume, 0, 0);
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
    // Stored even when nothing plays, so that the next Play uses it.
    volume = newVolume;
    if (OwnsInstance())
        TheSoundManager->SetInstanceVolume(instance, newVolume);
}

bool CSndVoice::Stop() {
    return OwnsInstance() && TheSoundManager->StopInstance(instance) == 1;
}

bool CSndVoice::Pause() {
    return OwnsInstance() && TheSoundManager->PauseInstance(instance) == 1;
}

bool CSndVoice::Resume() {
    return OwnsInstance() && TheSoundManager->ResumeInstance(instance) == 1;
}

bool CSndVoice::IsPlaying() {
    return OwnsInstance() && TheSoundManager->IsInstancePlaying(instance) == 1;
}

CSndVoice3D::CSndVoice3D(CSndBuffer *buffer_, const char *name, int32_t id, float minDistance,
                         float maxDistance)
    : CSndVoice(buffer_, name, id) {
    (void)minDistance; // the minimum distance follows the maximum
    if (!TheSoundManager || !SoundIsOpen || !Sound3DEnabled)
        return;
    record = std::make_unique<Sound3DParams>();
    TheSoundManager->Init3DParams(record.get());
    const float maximum = maxDistance == -1.0f ? SoundDefaultMaxDistance : maxDistance;
    // A maximum of 64 gives a minimum of 2. With level falling as minimum over distance, the sound
    // is at about 3 percent when 64 away.
    TheSoundManager->Set3DMinDistance(record.get(), maximum / 32.0f);
    TheSoundManager->Set3DConeAngles(record.get(), 0, 0);
    TheSoundManager->Set3DConeOrientation(record.get(), 0.0f, 1.0f, 0.0f);
    TheSoundManager->Set3DConeOutsideVolume(record.get(), 100);
}

bool CSndVoice3D::Play(int32_t loop) {
    if (TheSoundManager)
        TheSoundManager->SetPlayParams(pan, volume, 0, 0);
    if (!record)
        return CSndVoice::Play(loop);
    if (!buffer->Play3D(loop, *record, &instance)) {
        instance = -1;
        return false;
    }
    // The sound has started by now, so false here means that its 3D settings were not applied, not
    // that nothing plays.
    return Apply3D();
}

bool CSndVoice3D::Apply3D() {
    return record && OwnsInstance() && TheSoundManager->ApplyInstance3D(instance, record.get()) == 1;
}

bool CSndVoice3D::SetPosition(const Vec3 &position, bool commit) {
    if (!record || !TheSoundManager ||
        !TheSoundManager->Set3DPosition(record.get(), position.x, position.y, position.z))
        return false;
    // Before the first play there is no instance to update: the stored position is enough, and
    // Play applies it. With an instance that now holds another sound, the result is false.
    if (commit && instance >= 0)
        return OwnsInstance() && TheSoundManager->ApplyInstance3D(instance, record.get()) == 1;
    return true;
}

bool CSndVoice3D::SetDistances(float minDistance, float maxDistance, bool commit) {
    (void)minDistance;
    if (!record || !TheSoundManager)
        return false;
    TheSoundManager->Set3DMinDistance(record.get(), maxDistance / 32.0f);
    if (commit && instance >= 0)
        return OwnsInstance() && TheSoundManager->ApplyInstance3D(instance, record.get()) == 1;
    return true;
}
