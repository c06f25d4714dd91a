// Voice lines, subtitles and the script stream. The stream channels do not exist in this engine
// (streaming is off), so a line never has a voice: a timed line lasts its five seconds, an untimed
// one until the next line request, and the script-stream operations succeed without effect.
#include "adventure/aengine.h"

#include "framework/catalog.h"
#include "framework/wide_format.h"

namespace {

// How long a timed line without voice stays on screen.
constexpr double kLineSeconds = 5.0;

} // namespace

void CAEngine::StartVoiceLine() {
    LineWithoutVoice = true;
}

void CAEngine::EndVoiceLine(bool forced) {
    if (TimedLine == kAdvNone)
        return;
    if (LineTime < kLineSeconds && !forced)
        return;
    QueueRequest(new CAdvRequest(ReqVoiceLine, kAdvNone, 0, 0));
    TimedLine = kAdvNone;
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
    return true;
}

bool CAEngine::StopScriptStream(bool fade) {
    return true;
}

bool CAEngine::SetScriptStreamVolume(int32_t volume, bool fade) {
    return true;
}

bool CAEngine::ResetScriptStreamVolume(bool fade) {
    return true;
}

bool CAEngine::GetScriptStreamVolume(int32_t &volume) const {
    volume = 0;
    return true;
}

bool CAEngine::DeleteScriptStream() {
    return false;
}
