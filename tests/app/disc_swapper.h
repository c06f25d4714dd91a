#pragma once
// Plays the player at the voice copy's questions: a task that keeps running under the modal
// screens and, whenever a message box is on top, records its text, puts the next disc of its list
// into the pseudo CD drive and answers the box (true: "try again"; false from the first
// answer number listed in `refuseAt` on).
#include "framework/task.h"
#include "framework/task_registry.h"
#include "host/drives.h"
#include "ui/mouse.h"
#include "ui/widget_message_box.h"

#include <string>
#include <utility>
#include <vector>

namespace app_test {

class DiscSwapper : public CTask {
public:
    // Each disc: its folder on disk and its volume label.
    explicit DiscSwapper(std::vector<std::pair<std::string, std::string>> discs)
        : CTask("DiscSwapper", -1, 50, 10), discs_(std::move(discs)) {}
    bool Init() override { return true; }
    int Run() override {
        auto *box = dynamic_cast<CWidgetMessageBox *>(GetModalTop());
        if (!box || box->ended)
            return 1;
        std::string text;
        for (const char16_t *c = box->message.Text(); *c; ++c)
            text += static_cast<char>(*c);
        questions.push_back(text);
        auto *mouse = dynamic_cast<CMouse *>(FindTask("Mouse"));
        pointerShown.push_back(mouse && mouse->shown);
        const bool refuse = refuseAt > 0 && static_cast<int>(questions.size()) >= refuseAt;
        if (!refuse && next_ < discs_.size()) {
            host::SetPseudoCdDrive(discs_[next_].first, discs_[next_].second);
            ++next_;
        }
        box->result = refuse ? 0 : 1;
        box->ended = 1;
        return 1;
    }
    bool Draw() override { return true; }

    std::vector<std::string> questions;
    std::vector<bool> pointerShown;
    int refuseAt = 0;

private:
    std::vector<std::pair<std::string, std::string>> discs_;
    size_t next_ = 0;
};

} // namespace app_test
