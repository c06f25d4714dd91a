#pragma once
// The task "Copy_Voices_Task": copies the voice files of the current language from the CD to the
// hard disk, folder by folder, a few files per frame, measuring its progress against the count it
// was given. Run modally; its result is 1 when every file was copied, 0 when one could not be.
#include "framework/task.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CCopyVoicesTask : public CTask {
public:
    static constexpr int32_t kRunPriority = 100;
    static constexpr int32_t kDrawOrder = 150;
    // Files copied per frame, so that the screen keeps moving.
    static constexpr size_t kFilesPerRun = 16;

    // Folders end with a backslash.
    CCopyVoicesTask(const char *source, const char *destination, int32_t fileCount);

    // Lists the files to copy; false when the source folder does not exist.
    bool Init() override;
    int Run() override;
    bool Draw() override { return true; }

    // Copied files against the count given, 0..100.
    int32_t Progress() const;

    std::string source;
    std::string destination;
    int32_t fileCount;
    size_t copied = 0;
    // Source and destination of every file, and the folders to make before them.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;
};
