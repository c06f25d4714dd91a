// Voice lines, subtitles and the script stream. A voiced line plays on stream channel 0 and lasts
// as long as its voice; a timed line without voice lasts five seconds, an untimed one until the
// next line request. A line whose voice cannot play (no sound device, a voice file that does not
// open) is a line without voice. The script stream plays on channel 1. With streaming off no line
// has a voice and the script-stream operations succeed without effect. The line's voice is the
// game's time: while the engine's clock is held, it waits paused where it is.
#include "adventure/aengine.h"

#include "adventure/dial_infos.h"
#include "framework/catalog.h"
#include "framework/wide_format.h"
#include "media/sound_front.h"
#include "media/sound_stream.h"

namespace {

// How long a timed line without voice stays on screen.
constexpr double kLineSeconds = 5.0;
constexpr int32_t kVoiceChannel = 0;
constexpr int32_t kScriptChannel = 1;

bool ChannelPlaying(int32_t channel) {
    return SoundStreamsEnabled && SoundStreams[channel] && SoundStreams[channel]->State() == kStreamPlaying;
}

// Stops the channel's track when it plays, then deletes it.
void EmptyChannel(int32_t channel) {
    if (!SoundStreams[channel])
        return;
    if (SoundStreams[channel]->State() == kStreamPlaying)
        SoundStreams[channel]->Stop(false);
    delete SoundStreams[channel];
    SoundStreams[channel] = nullptr;
}

} // namespace

bool CAEngine::VoicePlaying() {
    return ChannelPlaying(kVoiceChannel);
}

void CAEngine::CutVoice() {
    if (ChannelPlaying(kVoiceChannel))
        EmptyChannel(kVoiceChannel);
}

void CAEngine::StartVoiceLine() {
    LineWithoutVoice = true;
    if (!SoundStreamsEnabled || !DialogTable)
        return;
    DropHeldVoice();
    CutVoice();
    if (VoiceLine == kAdvNone)
        return;
    EmptyChannel(kVoiceChannel);
    bool flag = false;
    CStr voice;
    if (!DialogTable->LookupText(VoiceLine, flag, voice) || voice.Length() == 0)
        return;
    CStr path = VoiceFolder;
    path.AppendText(voice.Text());
    path.AppendText(".vdq");
    if (OpenSoundStream(kVoiceChannel, path.Text(), 1, uint32_t(VoiceVolume), 0, Vec3(0.0f, 0.0f, 0.0f)) &&
        SoundStreams[kVoiceChannel]->Play(false)) {
        LineWithoutVoice = false;
        return;
    }
    // Waiting on a voice that never started would end the line at once.
    EmptyChannel(kVoiceChannel);
}

bool CAEngine::LineGoesOn() const {
    if (VoicePlaying())
        return true;
    return VoiceLine != kAdvNone && LineWithoutVoice && LineShownTime < kLineSeconds;
}

void CAEngine::EndVoiceLine(bool forced) {
    if (SoundStreamsEnabled && DialogTable && !LineWithoutVoice) {
        if (TimedLine == kAdvNone)
            return;
        // A voice held by the pause has not been said to its end.
        if (HoldsVoice() || ChannelPlaying(kVoiceChannel)) {
            if (!forced)
                return;
            if (HoldsVoice())
                DropHeldVoice();
            else
                EmptyChannel(kVoiceChannel);
        }
    } else {
        if (TimedLine == kAdvNone)
            return;
        if (LineTime < kLineSeconds && !forced)
            return;
    }
    QueueRequest(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    TimedLine = kAdvNone;
}

void CAEngine::HoldVoice() {
    // Only this engine's own voice: its line has one and it still plays.
    if (HoldsVoice() || VoiceLine == kAdvNone || LineWithoutVoice || !ChannelPlaying(kVoiceChannel))
        return;
    // A voice that ran out just now is over, not held.
    if (SoundStreams[kVoiceChannel]->Pause(false))
        HeldVoice = SoundStreams[kVoiceChannel];
}

bool CAEngine::HoldsVoice() const {
    // A voice in the channel is only known to be still the held one while the channel holds it.
    return HeldVoice && (VoiceAside || SoundStreams[kVoiceChannel] == HeldVoice);
}

void CAEngine::ReleaseVoice() {
    // A voice set aside plays again when it comes back.
    if (VoiceAside)
        return;
    CSndStream *voice = HoldsVoice() ? HeldVoice : nullptr;
    HeldVoice = nullptr;
    if (voice && voice->State() == kStreamPaused)
        voice->Play(false);
}

void CAEngine::DropHeldVoice() {
    if (VoiceAside)
        delete HeldVoice;
    else if (HoldsVoice())
        EmptyChannel(kVoiceChannel);
    HeldVoice = nullptr;
    VoiceAside = false;
}

void CAEngine::SetVoiceAside() {
    if (!HoldsVoice() || VoiceAside)
        return;
    SoundStreams[kVoiceChannel] = nullptr;
    VoiceAside = true;
}

void CAEngine::TakeVoiceBack() {
    if (!VoiceAside)
        return;
    EmptyChannel(kVoiceChannel);
    SoundStreams[kVoiceChannel] = HeldVoice;
    VoiceAside = false;
    if (!Paused)
        ReleaseVoice();
}

void CAEngine::PlayComment(int32_t line) {
    QueueDialogLine(line);
}

void CAEngine::QueueDialogLine(int32_t line) {
    QueueRequest(new CAdvRequest(ReqVoiceLine, line, 0xFFFFFF, 1));
}

bool CAEngine::GetSubtitle(CWStr &text, uint32_t &colour) const {
    if (VoiceLine == kAdvNone || !Subtitles)
        return false;
    colour = VoiceColour;
    if (!Subtitles->GetString(VoiceLine, text)) {
        char16_t missing[64];
        WideFormat(missing, 64, u"[ subtitle #%u not found ]", static_cast<uint32_t>(VoiceLine));
        text.AssignText(missing);
    }
    return true;
}

bool CAEngine::PlayScriptStream(const char *name, int32_t volume) {
    if (!SoundStreamsEnabled)
        return true;
    EmptyChannel(kScriptChannel);
    CStr path = SoundFolder;
    path.AppendText(name ? name : "");
    path.AppendText(".vdq");
    return OpenSoundStream(kScriptChannel, path.Text(), 1, uint32_t(volume), 0, Vec3(0.0f, 0.0f, 0.0f)) &&
           SoundStreams[kScriptChannel]->Play(false);
}

bool CAEngine::StopScriptStream(bool fade) {
    if (!SoundStreamsEnabled)
        return true;
    return ChannelPlaying(kScriptChannel) && SoundStreams[kScriptChannel]->Stop(fade);
}

bool CAEngine::SetScriptStreamVolume(int32_t volume, bool fade) {
    if (!SoundStreamsEnabled)
        return true;
    return ChannelPlaying(kScriptChannel) && SoundStreams[kScriptChannel]->SetVolume(uint32_t(volume), fade);
}

bool CAEngine::ResetScriptStreamVolume(bool fade) {
    if (!SoundStreamsEnabled)
        return true;
    return ChannelPlaying(kScriptChannel) &&
           SoundStreams[kScriptChannel]->SetVolume(SoundStreams[kScriptChannel]->volume, fade);
}

bool CAEngine::GetScriptStreamVolume(int32_t &volume) const {
    volume = 0;
    if (!SoundStreamsEnabled)
        return true;
    if (!ChannelPlaying(kScriptChannel))
        return false;
    volume = int32_t(SoundStreams[kScriptChannel]->CurrentVolume());
    return true;
}

bool CAEngine::ScriptStreamPlaying() const {
    return ChannelPlaying(kScriptChannel);
}

bool CAEngine::DeleteScriptStream() {
    if (!SoundStreamsEnabled)
        return false;
    EmptyChannel(kScriptChannel);
    return true;
}
