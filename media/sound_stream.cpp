/*
 * Plays compressed tracks through the sound manager: Play opens a library stream and hands it four
 * callbacks that read the file and decode it to PCM, while Update moves the fades and carries out
 * the pause or stop waiting on one. Once the sound has run out, Update returns the track to ready.
 * The file, decoder and read buffer belong to the callbacks while a stream is open; playCount is
 * atomic because both threads use it. The positioned track adds a 3D record, applied again on each
 * update.
 */
#include "media/sound_stream.h"

#include "media/sound_driver.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "media/soundlib/sound_manager.h"

#include <algorithm>

// Each slot owns its track; OpenSoundStream deletes the old one before it fills the slot again.
CSndStream *SoundStreams[2] = {nullptr, nullptr};

namespace {

bool LibraryOpen() {
    return TheSoundManager && SoundIsOpen;
}

} // namespace

CSndStream::CSndStream(const char *path_, int32_t playCount_, uint32_t volume_, uint32_t flags_)
    : volume(volume_), playCount(playCount_), flags(flags_), path(path_ ? path_ : "") {}

// A track that still plays is stopped first; a paused one lets its stream go too, so that no
// notification thread outlives the track it reads for.
CSndStream::~CSndStream() {
    // The stream must go before the file: its callbacks hold a raw pointer to this track.
    if (stream)
        StopNow();
    // Called directly too, since a stream that failed to open may have left the file open; on a
    // closed file it merely empties the buffer.
    CloseSource(this);
}

bool CSndStream::Open() {
    state = kStreamReady;
    return true;
}

void CSndStream::StopNow() {
    // The handle is dropped even when the manager is gone, so no later call can use it. This also
    // ends a paused track, which Stop refuses.
    if (stream && TheSoundManager) {
        TheSoundManager->StopStream(stream);
        TheSoundManager->ReleaseStream(stream);
    }
    stream = nullptr;
    pending = kStreamPendingNone;
    state = kStreamReady;
}

// True means the track was playing when the call began, even if it ended during it. The end of the
// sound is looked for only when no fade is pending.
bool CSndStream::Update(double elapsed) {
    if (state != kStreamPlaying)
        return false;
    if (pending == kStreamPendingNone) {
        if (!TheSoundManager || !TheSoundManager->IsStreamPlaying(stream))
            StopNow();
        return true;
    }
    // At 50 units a second, a 0.1 s frame moves the volume by 5, and a fade from 80 to 0 takes 1.6
    // s.
    const float step = float(elapsed) * kStreamFadePerSecond;
    bool ended = false;
    // The direction comes from the two ends of the fade, not from current. Equal ends count as
    // rising and finish on the first step.
    if (fadeTarget >= fadeStart) {
        current += step;
        ended = current >= fadeTarget;
    } else {
        current -= step;
        ended = current <= fadeTarget;
    }
    // Takes back the overshoot of the last step: 3 less 5 gives -2, which becomes 0.
    if (ended)
        current = fadeTarget;
    // Only the value sent is limited to 0..100. With current at 150 the library gets 100, so a
    // fade down is first heard after one second.
    if (TheSoundManager && stream)
        TheSoundManager->SetStreamVolume(stream, std::clamp(int32_t(current), 0, 100));
    if (ended) {
        // Cleared before the action runs, because Pause(false) leaves pending alone when it
        // pauses. State is still playing here, which Stop(false) requires.
        const int32_t action = pending;
        pending = kStreamPendingNone;
        if (action == kStreamPendingPause)
            Pause(false);
        else if (action == kStreamPendingStop)
            Stop(false);
    }
    return true;
}

// Needs a non-null manager, which Play has checked. The last argument comes back to the callbacks
// as their user pointer.
bool CSndStream::OpenLibraryStream(uint32_t playFlags) {
    return TheSoundManager->StreamSoundUser(path.Text(), playFlags, &stream, &ReadSourceInfo, &ReadSourceData,
                                           &SeekSource, &CloseSource, this) == 1;
}

bool CSndStream::Play(bool fadeIn) {
    if (state == kStreamPlaying)
        return false;
    // A fade in starts from silence even for a paused track, whatever its level was when it
    // paused; up to a volume of 75 it takes 1.5 s.
    if (fadeIn) {
        fadeStart = 0.0f;
        current = 0.0f;
        fadeTarget = float(volume);
        pending = kStreamPendingFade;
    } else {
        pending = kStreamPendingNone;
        current = float(volume);
    }
    if (!LibraryOpen())
        return false;
    // The volume is set before resuming, so the sound does not return at its old level. A track
    // paused without a stream opens one below instead.
    if (state == kStreamPaused && stream) {
        TheSoundManager->SetStreamVolume(stream, std::clamp(int32_t(current), 0, 100));
        TheSoundManager->ResumeStream(stream);
    } else {
        // No stream exists yet to set a volume on, so the first level goes in as a play parameter:
        // 0 for a fade in.
        TheSoundManager->SetPlayParams(0, std::clamp(int32_t(current), 0, 100), 0, 0);
        const uint32_t playFlags = kSndPlayWithParams | (playCount.load() != 1 ? kSndPlayLoop : 0u);
        if (!OpenLibraryStream(playFlags)) {
            // Other methods take a non-null stream as an open one, so nothing a failed open wrote
            // may stay here.
            stream = nullptr;
            pending = kStreamPendingNone;
            return false;
        }
    }
    state = kStreamPlaying;
    return true;
}

bool CSndStream::Pause(bool fade) {
    if (fade) {
        // Starts from the level reached, so a pause asked for at 30 during a fade in takes 0.6 s.
        // Update does the pausing when 0 is reached.
        fadeStart = current;
        fadeTarget = 0.0f;
        pending = kStreamPendingPause;
        return true;
    }
    // A track whose sound has just run out is over, as its next update would find: paused, it
    // would start its data again when played.
    if (state == kStreamPlaying && stream && TheSoundManager && !TheSoundManager->IsStreamPlaying(stream)) {
        StopNow();
        return false;
    }
    // The stream is kept open, so that Play can resume it instead of starting the data again.
    if (TheSoundManager && stream)
        TheSoundManager->PauseStream(stream);
    state = kStreamPaused;
    return true;
}

bool CSndStream::Stop(bool fade) {
    if (state != kStreamPlaying)
        return false;
    if (fade) {
        // Takes the place of a fade already running, together with its action: a stop asked for
        // during a fading pause ends in a stop.
        fadeStart = current;
        fadeTarget = 0.0f;
        pending = kStreamPendingStop;
        return true;
    }
    StopNow();
    return true;
}

bool CSndStream::SetVolume(uint32_t v, bool fade) {
    if (fade) {
        // The new fade also replaces a pending pause or stop, so the track plays on at the new
        // level.
        fadeStart = current;
        fadeTarget = float(v);
        pending = kStreamPendingFade;
        return true;
    }
    pending = kStreamPendingNone;
    current = float(v);
    if (TheSoundManager && stream)
        TheSoundManager->SetStreamVolume(stream, std::clamp(int32_t(current), 0, 100));
    return true;
}

// ---- The source ------------------------------------------------------------------------------------

int32_t CSndStream::ReadSourceInfo(const char *, uint32_t *dataSize, uint32_t *rate, uint32_t *bits,
                                   uint32_t *channelCount, void *user) {
    auto *self = static_cast<CSndStream *>(user);
    // A file still open from an earlier call is rewound rather than opened again.
    if (!self->file.IsOpen()) {
        if (!self->file.Open(self->path.Text(), DF_READ | DF_SHARE_EXCLUSIVE))
            return 0;
    } else if (!self->file.Seek(0, 0)) {
        return 0;
    }
    // The size is tested before the header is read, and the header is checked before its values
    // are used. The read leaves the file just past the header, where the sample data is then read
    // from.
    uint32_t size = 0;
    int pcmSize = 0, frequency = 0, stereo = 0;
    // A file shorter than its header says is refused here, so that no read runs past its data.
    if (!self->file.GetSize(&size) || size < kVdqHeaderSize || !self->file.Seek(0, 0) ||
        !self->file.Read(self->header, kVdqHeaderSize) || Adpcm_CheckFileSize(self->header, size) != kAdpcmOk ||
        Adpcm_GetInfo(self->header, &pcmSize, &frequency, &stereo) != kAdpcmOk)
        return 0;
    *dataSize = uint32_t(pcmSize);
    *rate = uint32_t(frequency);
    *bits = 16;
    *channelCount = stereo ? 2 : 1;
    self->channels = stereo ? 2 : 1;
    // A frame is one 16-bit sample for each channel, hence 4 bytes in stereo and 2 in mono.
    self->frameBytes = stereo ? 4 : 2;
    self->readBuffer.assign(4096, 0);
    // The decoder is opened on the first data read, from the header kept in the track.
    self->decoderNeedsOpen = true;
    return 1;
}

int32_t CSndStream::ReadSourceData(void *destination, uint32_t count, void *user) {
    auto *self = static_cast<CSndStream *>(user);
    if (self->decoderNeedsOpen) {
        if (Adpcm_OpenStream(self->header, &self->decoder) != kAdpcmOk)
            return 0;
        self->decoderNeedsOpen = false;
    }
    const int32_t frames = int32_t(count / uint32_t(self->frameBytes));
    // A request for more frames than remain is refused whole, not filled in part.
    if (frames > self->decoder.remaining)
        return 0;
    // Exactly the bytes these frames take: a mono chunk that starts inside a byte uses its low
    // nibble first.
    size_t bytes = size_t(frames);
    // A sample takes four bits, so a stereo frame is one byte and a mono frame half of one. Five
    // mono frames from a byte boundary read 3 bytes and leave a nibble; the next five use it and
    // read only 2.
    if (!self->decoder.fStereo)
        bytes = self->decoder.phase ? size_t(frames) / 2 : (size_t(frames) + 1) / 2;
    if (self->readBuffer.size() < bytes)
        self->readBuffer.resize(bytes);
    // One mono frame that starts inside a byte needs no new bytes, so the file is not touched.
    if (bytes > 0 && !self->file.Read(self->readBuffer.data(), uint32_t(bytes)))
        return 0;
    // Set on each call, because resizing can move the buffer.
    self->decoder.pData = self->readBuffer.data();
    int16_t *out = static_cast<int16_t *>(destination);
    int missing = 0;
    if (frames > 0 && Adpcm_DecodeStream(&out, &self->decoder, frames, &missing) != kAdpcmOk)
        return 0;
    if (self->decoder.remaining > 0)
        return 1;
    // The data has ended: a looping pass opens the decoder again.
    if (self->playCount.load() != 0)
        self->playCount.fetch_sub(1);
    // The file is not rewound here; that is left to ReadSourceInfo and SeekSource.
    self->decoderNeedsOpen = true;
    return 1;
}

// Maps the library's origins 1, 2 and 4 to the file's 0, 1 and 2, and returns the new position. An
// unknown origin or a failed seek gives -1.
int32_t CSndStream::SeekSource(int32_t position, int32_t origin, void *user) {
    auto *self = static_cast<CSndStream *>(user);
    int32_t from = 0;
    if (origin == 1)
        from = 0;
    else if (origin == 2)
        from = 1;
    else if (origin == 4)
        from = 2;
    else
        return -1;
    uint32_t at = 0;
    if (!self->file.Seek(position, from, &at))
        return -1;
    return int32_t(at);
}

int32_t CSndStream::CloseSource(void *user) {
    auto *self = static_cast<CSndStream *>(user);
    if (self->file.IsOpen())
        self->file.Close();
    // Clearing alone would keep the memory. ReadSourceInfo sets the buffer up again when the track
    // is next opened.
    self->readBuffer.clear();
    self->readBuffer.shrink_to_fit();
    return 1;
}

// ---- The positioned track --------------------------------------------------------------------------

CSndStream3D::CSndStream3D(const char *path_, int32_t playCount_, uint32_t volume_, uint32_t flags_,
                           const Vec3 &position, float minDistance, float maxDistance)
    : CSndStream(path_, playCount_, volume_, flags_) {
    // Decided once, here: a track made while the library is closed stays without a record even if
    // sound opens later.
    if (!LibraryOpen() || !Sound3DEnabled)
        return;
    record = std::make_unique<Sound3DParams>();
    // Must come before the setters, as it resets the whole record.
    TheSoundManager->Init3DParams(record.get());
    TheSoundManager->Set3DMinDistance(record.get(), minDistance == -1.0f ? SoundDefaultMinDistance : minDistance);
    TheSoundManager->Set3DMaxDistance(record.get(), maxDistance == -1.0f ? SoundDefaultMaxDistance : maxDistance);
    TheSoundManager->Set3DConeAngles(record.get(), 0, 0);
    TheSoundManager->Set3DConeOrientation(record.get(), 0.0f, 1.0f, 0.0f);
    TheSoundManager->Set3DConeOutsideVolume(record.get(), 100);
    TheSoundManager->Set3DPosition(record.get(), position.x, position.y, position.z);
}

// Defined here because the header only declares Sound3DParams, and the unique_ptr needs the full
// type to delete it.
CSndStream3D::~CSndStream3D() = default;

bool CSndStream3D::OpenLibraryStream(uint32_t playFlags) {
    if (!record)
        return CSndStream::OpenLibraryStream(playFlags);
    return TheSoundManager->StreamSoundUser3D(path.Text(), record.get(), playFlags, &stream, &ReadSourceInfo,
                                             &ReadSourceData, &SeekSource, &CloseSource, this) == 1;
}

bool CSndStream3D::Update(double elapsed) {
    // The base update goes first, since it may release the stream; Apply3D then finds null and
    // does nothing.
    const bool result = CSndStream::Update(elapsed);
    Apply3D();
    return result;
}

bool CSndStream3D::SetPosition(const Vec3 &position, bool commit) {
    if (!record || !TheSoundManager)
        return false;
    TheSoundManager->Set3DPosition(record.get(), position.x, position.y, position.z);
    // Without commit the position is only stored, and the next Update sends it to the stream.
    return commit ? TheSoundManager->ApplyStream3D(stream, record.get()) == 1 : true;
}

bool CSndStream3D::SetDistances(float minDistance, float maxDistance, bool commit) {
    if (!record || !TheSoundManager)
        return false;
    // Distances are taken as given; -1 does not stand for the default here as it does in the
    // constructor.
    TheSoundManager->Set3DMinDistance(record.get(), minDistance);
    TheSoundManager->Set3DMaxDistance(record.get(), maxDistance);
    return commit ? TheSoundManager->ApplyStream3D(stream, record.get()) == 1 : true;
}

bool CSndStream3D::Apply3D() {
    if (!record || !TheSoundManager || !stream)
        return false;
    return TheSoundManager->ApplyStream3D(stream, record.get()) == 1;
}

// ---- The channels ----------------------------------------------------------------------------------

bool OpenSoundStream(int32_t channel, const char *path, int32_t playCount, uint32_t volume, uint32_t flags,
                     const Vec3 &position) {
    if (!SoundStreamsEnabled || channel < 0 || channel > 1)
        return false;
    // Deleting stops the old track and closes its file; the slot is then null until the new track
    // is complete.
    delete SoundStreams[channel];
    SoundStreams[channel] = nullptr;
    CSndStream *track = (flags & kStreamPositioned)
                            ? new CSndStream3D(path, playCount, volume, flags, position, -1.0f, -1.0f)
                            : new CSndStream(path, playCount, volume, flags);
    SoundStreams[channel] = track;
    // Only marks the track ready. The file is first opened when the track is played, so a bad path
    // still returns true here.
    track->Open();
    return true;
}
