#pragma once
// The task "MusicTask": plays a music file (folder + name + ".VDQ") in a loop on the first free
// stream channel, fading in, keeps the stream channels updated every frame, and on Stop fades it
// out. Its owner removes it once IsFinished says so; the task never removes itself. Callers start
// it only while the stream channels are open (SoundStreamsEnabled).
#include "framework/str.h"
#include "framework/task.h"

#include <cstdint>

class CSndStream;

class CMusicTask : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 100;

    CMusicTask(const char *folder, const char *name, int32_t volume);
    ~CMusicTask() override;

    // Takes a channel, 0 before 1, and starts the music; without one (streaming off, or both
    // channels busy) the fatal error "Impossible d'allouer un canal de stream !".
    bool Init() override;
    // Updates the stream channels; 1 in every case.
    int Run() override;
    bool Draw() override { return true; }

    // Fades the music out; the task finishes once the stream has stopped.
    void Stop();
    // True once the stream has stopped after Stop.
    bool IsFinished() const;

    int32_t channel = -1;
    // The stream Init opened on the channel: the one the task may delete.
    CSndStream *stream = nullptr;
    int32_t volume;
    CStr path;
    uint8_t stopRequested = 0;
    uint8_t finished = 0;
};
