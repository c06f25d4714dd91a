#include "host/message_box.h"

#include <cstdio>
#include <deque>
#include <utility>

namespace host {

namespace {
std::string gBoxLog;
std::deque<int>& Answers() {
    static std::deque<int> answers;
    return answers;
}
std::function<void(const std::string&)>& ShownHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

int DefaultAnswer(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return kBoxOk;
    case BoxButtons::YesNo:
        return kBoxNo;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
    case BoxButtons::RetryCancel:
        return kBoxCancel;
    }
    return kBoxCancel;
}

bool Allowed(BoxButtons buttons, int answer) {
    switch (buttons) {
    case BoxButtons::Ok:
        return answer == kBoxOk;
    case BoxButtons::OkCancel:
        return answer == kBoxOk || answer == kBoxCancel;
    case BoxButtons::YesNo:
        return answer == kBoxYes || answer == kBoxNo;
    case BoxButtons::YesNoCancel:
        return answer == kBoxYes || answer == kBoxNo || answer == kBoxCancel;
    case BoxButtons::RetryCancel:
        return answer == kBoxRetry || answer == kBoxCancel;
    }
    return false;
}
} // namespace

int ShowMessageBox(const std::string& title, const std::string& text, BoxButtons buttons, BoxIcon) {
    std::string record = "[" + title + "] " + text + "\n";
    std::fputs(record.c_str(), stderr);
    std::fflush(stderr);
    if (!gBoxLog.empty()) {
        if (FILE* f = std::fopen(gBoxLog.c_str(), "ab")) {
            std::fputs(record.c_str(), f);
            std::fclose(f);
        }
    }
    if (ShownHook())
        ShownHook()(text);
    int answer = DefaultAnswer(buttons);
    if (buttons != BoxButtons::Ok && !Answers().empty()) {
        int queued = Answers().front();
        Answers().pop_front();
        if (Allowed(buttons, queued))
            answer = queued;
    }
    return answer;
}

void SetBoxLog(const std::string& path) { gBoxLog = path; }
void QueueBoxAnswer(int answer) { Answers().push_back(answer); }
void ClearBoxAnswers() { Answers().clear(); }
void SetBoxShownHook(std::function<void(const std::string&)> hook) { ShownHook() = std::move(hook); }

} // namespace host
