#include "media/music_task.h"

CMusicTask::CMusicTask(const char *folder_, const char *name_, int32_t volume_)
    : CTask("MusicTask", -1, kRunPriority, kDrawOrder), folder(folder_ ? folder_ : ""),
      name(name_ ? name_ : ""), volume(volume_) {}

CMusicTask::~CMusicTask() = default;

bool CMusicTask::Init() {
    return true;
}

int CMusicTask::Run() {
    // Nothing streams yet, so a stopped task has nothing left to fade.
    return stopping ? 2 : 1;
}

void CMusicTask::Stop() {
    stopping = 1;
}

bool CMusicTask::IsFinished() const {
    return stopping != 0;
}
