#include "media/sound_front.h"

#include "framework/clock.h"
#include "geometry/quaternion.h"
#include "media/sound_flags.h"
#include "media/sound_driver.h"
#include "media/sound_stream.h"
#include "media/soundlib/sound_manager.h"

uint8_t Sound3DEnabled = 0;
float SoundDefaultRolloff = 1.0f;
uint8_t SoundStreamsEnabled = 0;

namespace {

bool Open3D() {
    return TheSoundManager && SoundIsOpen && Sound3DEnabled;
}

Vec3 NormalisedUnlessZero(const Vec3 &v) {
    return v.LengthSquared() != 0.0f ? v.Normalized() : v;
}

// The clock of the previous stream update and the time it measured (-1 before the first).
double gStreamClock = 0.0;
double gStreamElapsed = -1.0;

} // namespace

bool SetSoundRolloff(float factor, bool commit) {
    if (!Open3D())
        return false;
    if (factor == -1.0f)
        factor = SoundDefaultRolloff;
    TheSoundManager->SetRolloffFactor(factor);
    return commit ? TheSoundManager->Commit3D() == 1 : true;
}

bool SetSoundListenerFrame(CFrame3D &frame, bool commit) {
    if (!Open3D())
        return false;
    Vec3 position;
    frame.GetPosition(position, CFrame3D::WorldFrame());
    TheSoundManager->SetListenerPosition(position);
    Quaternion orientation;
    frame.GetOrientation(orientation, CFrame3D::WorldFrame());
    const Vec3 top = NormalisedUnlessZero(Quaternion::Rotate(orientation, Vec3(0.0f, -1.0f, 0.0f)));
    const Vec3 front = NormalisedUnlessZero(Quaternion::Rotate(orientation, Vec3(0.0f, 0.0f, 1.0f)));
    TheSoundManager->SetListenerOrientation(front, top);
    return commit ? TheSoundManager->Commit3D() == 1 : true;
}

bool CommitSound3D() {
    return Open3D() && TheSoundManager->Commit3D() == 1;
}

bool UpdateSoundStreams() {
    if (!SoundStreamsEnabled)
        return false;
    const double now = GetClockSeconds();
    // A clock read earlier than the previous one has restarted (a new session, a clock replaced):
    // that frame counts as a first one, so a fade never runs backwards and the next frame measures
    // from the new reading.
    const bool first = gStreamElapsed < 0.0 || now < gStreamClock;
    gStreamElapsed = first ? 0.0 : now - gStreamClock;
    for (CSndStream *track : SoundStreams)
        if (track)
            track->Update(gStreamElapsed);
    gStreamClock = now;
    return true;
}
