#include "ui/copy_voices.h"

#include "framework/named_object.h"
#include "framework/system_files.h"

#include <algorithm>

namespace {

void ListFolder(const std::string &source, const std::string &destination,
                std::vector<std::pair<std::string, std::string>> &files, std::vector<std::string> &folders) {
    CObjList names;
    ListFiles((source + "*.*").c_str(), false, names);
    for (CNamedObject *node = names.GetHead(); node; node = node->next) {
        std::string name = node->GetName() ? node->GetName() : "";
        std::string from = source + name;
        std::string to = destination + name;
        if (IsDirectory(from.c_str())) {
            folders.push_back(to);
            ListFolder(from + "\\", to + "\\", files, folders);
        } else {
            files.emplace_back(from, to);
        }
    }
}

} // namespace

CCopyVoicesTask::CCopyVoicesTask(const char *from, const char *to, int32_t count)
    : CTask("Copy_Voices_Task", -1, kRunPriority, kDrawOrder), source(from ? from : ""),
      destination(to ? to : ""), fileCount(count) {}

bool CCopyVoicesTask::Init() {
    std::string folder = source;
    if (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    if (!IsDirectory(folder.c_str()))
        return false;
    ListFolder(source, destination, files, folders);
    return true;
}

int CCopyVoicesTask::Run() {
    if (ended)
        return 1;
    if (copied == 0) {
        for (const std::string &folder : folders)
            if (!IsDirectory(folder.c_str()) && !CreateDir(folder.c_str())) {
                result = 0;
                ended = 1;
                return 1;
            }
    }
    for (size_t n = 0; n < kFilesPerRun && copied < files.size(); ++n, ++copied) {
        if (!CopyFileNormal(files[copied].first.c_str(), files[copied].second.c_str())) {
            result = 0;
            ended = 1;
            return 1;
        }
    }
    if (copied == files.size()) {
        result = 1;
        ended = 1;
    }
    return 1;
}

int32_t CCopyVoicesTask::Progress() const {
    if (fileCount <= 0)
        return 100;
    return static_cast<int32_t>(std::min<size_t>(100, copied * 100 / static_cast<size_t>(fileCount)));
}
