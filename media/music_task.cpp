#include "media/music_task.h"

#include "framework/errors.h"
#include "media/sound_front.h"
#include "media/sound_stream.h"

CMusicTask::CMusicTask(const char *folder, const char *name, int32_t volume_)
    : CTask("MusicTask", -1, kRunPriority, kDrawOrder), volume(volume_) {
    path = folder ? folder : "";
    path.AppendText(name ? name : "");
    path.AppendText(".VDQ");
}

CMusicTask::~CMusicTask() {
    // A task deleted before its music finished gives its channel back; a finished one already did,
    // and the channel may have found another user since. A stream there that is not the one Init
    // opened belongs to whoever reopened the channel, so only the task's own is deleted.
    if (!finished && SoundStreamsEnabled && channel >= 0 && stream && SoundStreams[channel] == stream) {
        delete SoundStreams[channel];
        SoundStreams[channel] = nullptr;
    }
}

bool CMusicTask::Init() {
    channel = -1;
    stream = nullptr;
    if (SoundStreamsEnabled)
        for (int32_t i = 0; i < 2 && channel < 0; ++i)
            if (!SoundStreams[i])
                channel = i;
    if (channel < 0)
        ThrowError("Impossible d'allouer un canal de stream !");
    OpenSoundStream(channel, path.Text(), 0, uint32_t(volume), 0, Vec3(0.0f, 0.0f, 0.0f));
    stream = SoundStreamsEnabled ? SoundStreams[channel] : nullptr;
    if (stream)
        stream->Play(true);
    return true;
}

int CMusicTask::Run() {
    UpdateSoundStreams();
    if (!stopRequested || finished)
        return 1;
    CSndStream *track = channel >= 0 ? SoundStreams[channel] : nullptr;
    if (SoundStreamsEnabled && track && track->State() == kStreamPlaying)
        return 1;
    if (SoundStreamsEnabled && track) {
        delete track;
        SoundStreams[channel] = nullptr;
    }
    finished = 1;
    return 1;
}

void CMusicTask::Stop() {
    if (SoundStreamsEnabled && channel >= 0 && SoundStreams[channel])
        SoundStreams[channel]->Stop(true);
    stopRequested = 1;
}

bool CMusicTask::IsFinished() const {
    return finished != 0;
}
