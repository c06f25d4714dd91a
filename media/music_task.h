#pragma once
// The task "MusicTask": plays a music file (folder + name + ".VDQ") on a stream channel while it
// runs, and fades it out on Stop. Callers start it only while the stream channels are open
// (SoundStreamsEnabled); without a channel it has nothing to play and ends as soon as it is stopped.
#include "framework/str.h"
#include "framework/task.h"

#include <cstdint>

class CMusicTask : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 100;

    CMusicTask(const char *folder, const char *name, int32_t volume);
    ~CMusicTask() override;

    bool Init() override;
    int Run() override;
    bool Draw() override { return true; }

    // Fades the music out; the task ends once the stream has stopped.
    void Stop();
    // True once the stream has stopped after Stop.
    bool IsFinished() const;

    CStr folder;
    CStr name;
    int32_t volume;
    uint8_t stopping = 0;
};
