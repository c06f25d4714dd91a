#pragma once
// Plays the player at the voice copy's questions: a task that keeps running under the modal
// screens and, whenever a message box is on top, records its text, puts the next disc of its list
// into the pseudo CD drive and answers the box (true: "try again"; false from the first
// answer number listed in `refuseAt` on).
#include "framework/task.h"
#include "framework/task_registry.h"
#include "host/drives.h"
#include "ui/button.h"
#include "ui/interfaces.h"
#include "ui/mouse.h"
#include "ui/widget_message_box.h"

#include <gtest/gtest.h>

#include <cctype>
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
        questions.push_back(Narrow(box->message));
        std::vector<Button> shown;
        for (CWidgetBouton *button : {box->firstButton, box->secondButton}) {
            if (!button || !button->IsVisible())
                continue;
            CWStr tooltip = button->tooltipText;
            if (button->tooltipTextId > 0)
                GetInterfaceCatalog().GetString(button->tooltipTextId, tooltip);
            shown.push_back({Narrow(button->GetCaption()), Narrow(tooltip)});
        }
        buttons.push_back(shown);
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

    // A button of a question: its caption and its tooltip.
    struct Button {
        std::string caption;
        std::string tooltip;
    };

    std::vector<std::string> questions;
    std::vector<std::vector<Button>> buttons; // the shown buttons of each question
    std::vector<bool> pointerShown;
    int refuseAt = 0;

private:
    static std::string Narrow(const CWStr &text) {
        std::string out;
        for (const char16_t *c = text.Text(); c && *c; ++c)
            out += static_cast<char>(*c);
        return out;
    }

    std::vector<std::pair<std::string, std::string>> discs_;
    size_t next_ = 0;
};

// A question names only buttons it shows (the answers a box can have: OK, Cancel, Yes, No), and
// a shown button's tooltip names that button. With `namesThem`, the question names every one.
inline ::testing::AssertionResult NamesTheButtonsItShows(const std::string &question,
                                                         const std::vector<DiscSwapper::Button> &shown,
                                                         bool namesThem) {
    auto named = [&](const std::string &word) {
        for (size_t at = question.find(word); at != std::string::npos; at = question.find(word, at + 1)) {
            const size_t end = at + word.size();
            if ((at == 0 || !std::isalpha(static_cast<unsigned char>(question[at - 1]))) &&
                (end == question.size() || !std::isalpha(static_cast<unsigned char>(question[end]))))
                return true;
        }
        return false;
    };
    auto isShown = [&](const std::string &word) {
        for (const DiscSwapper::Button &b : shown)
            if (b.caption == word)
                return true;
        return false;
    };
    if (shown.empty())
        return ::testing::AssertionFailure() << "no button shown";
    for (const char *word : {"OK", "Cancel", "Yes", "No"})
        if (named(word) && !isShown(word))
            return ::testing::AssertionFailure() << "\"" << question << "\" names " << word << ", not shown";
    for (const DiscSwapper::Button &b : shown) {
        if (!b.tooltip.empty() && b.tooltip != b.caption)
            return ::testing::AssertionFailure()
                   << "the button " << b.caption << " has the tooltip " << b.tooltip;
        if (namesThem && !named(b.caption))
            return ::testing::AssertionFailure() << "\"" << question << "\" does not name " << b.caption;
    }
    return ::testing::AssertionSuccess();
}

} // namespace app_test
