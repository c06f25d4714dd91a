#include "media/video/vkm_player.h"

#include <cstring>

CVkmSettings::CVkmSettings() : fullScreen(0), mmx(0) { Reset(); }

void CVkmSettings::Reset() {
    readBlocks = 64;
    readBlockKB = 8;
    readerPriority = 0;
    frameRate = 15.0f;
    audioFrameRate = 0.0f;
    reserved5 = 0;
    waitVerticalBlank = 0;
    reserved7 = 0;
    dropLateFrames = 1;
    pauseRequest = 0;
    waitBlit = 0;
    playSound = 1;
    soundSegments = 8;
    soundBufferChunks = 2;
    audioQueueSlots = 64;
    frameQueueSlots = 64;
    frameSurfaces = 2;
}

CVkmPlayer::CVkmPlayer() { std::memset(static_cast<void *>(&settings_), 0, sizeof settings_); }
CVkmPlayer::~CVkmPlayer() { Release(); reader_.Close(); }
int32_t CVkmPlayer::ApplySettings(const CVkmSettings *settings) {
    if (settings)
        settings_ = *settings;
    return 0;
}
bool CVkmPlayer::SetCallbacks(VkmCallback a, VkmCallback b, VkmCallback c, VkmCallback d) {
    callbacksOn_ = a && b && c && d;
    return callbacksOn_ || (!a && !b && !c && !d);
}
int32_t CVkmPlayer::PlayFile(const char *path, const CVkmPlayParams *params) {
    if (!params)
        return kVkmNullParams;
    return reader_.OpenMovieFile(path, settings_);
}
int32_t CVkmPlayer::PlayStream(FILE *stream, const CVkmPlayParams *params) {
    if (!params)
        return kVkmNullParams;
    return reader_.OpenMovieStream(stream, settings_);
}
int32_t CVkmPlayer::Stop() { return 0; }
int32_t CVkmPlayer::WaitAndClose() { return 0; }
void CVkmPlayer::Release() {}
bool CVkmPlayer::Done() const { return true; }
intptr_t CVkmPlayer::WindowProc(CWindowRecord *window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefWindowProc(window, message, wParam, lParam);
}
