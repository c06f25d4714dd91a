#include "host/message_box.h"

#include "host/display.h"
#include "host/sdl_window.h"

#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

namespace host {

namespace {
std::string gBoxLog;
std::deque<int> &Answers() {
    static std::deque<int> answers;
    return answers;
}
std::function<void(const std::string &)> &ShownHook() {
    static std::function<void(const std::string &)> hook;
    return hook;
}
std::function<void(bool)> &UpHook() {
    static std::function<void(bool)> hook;
    return hook;
}
int gBoxesUp = 0;

// The box's time, from before it is logged to its answer, told to the up hook; a box inside a box
// (a hook of the first showing one) belongs to the outer box's time.
class BoxUpScope {
public:
    BoxUpScope() {
        if (gBoxesUp++ == 0 && UpHook())
            UpHook()(true);
    }
    ~BoxUpScope() {
        if (--gBoxesUp == 0 && UpHook())
            UpHook()(false);
    }
    BoxUpScope(const BoxUpScope &) = delete;
    BoxUpScope &operator=(const BoxUpScope &) = delete;
};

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
// The buttons as the desktop shows them: Enter presses the first, the default one; Escape presses
// Cancel, or No when there is no Cancel, or the only button.
std::vector<DesktopBoxButton> DesktopButtons(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return {{"OK", kBoxOk, true, true}};
    case BoxButtons::OkCancel:
        return {{"OK", kBoxOk, true, false}, {"Cancel", kBoxCancel, false, true}};
    case BoxButtons::YesNo:
        return {{"Yes", kBoxYes, true, false}, {"No", kBoxNo, false, true}};
    case BoxButtons::YesNoCancel:
        return {
            {"Yes", kBoxYes, true, false}, {"No", kBoxNo, false, false}, {"Cancel", kBoxCancel, false, true}};
    case BoxButtons::RetryCancel:
        return {{"Retry", kBoxRetry, true, false}, {"Cancel", kBoxCancel, false, true}};
    }
    return {{"OK", kBoxOk, true, true}};
}
// Characters of UTF-8 text: the bytes that start one.
size_t Characters(const std::string &text, size_t from, size_t to) {
    size_t count = 0;
    for (size_t i = from; i < to; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return count;
}

// The byte offset after `count` characters from `from` (or the end).
size_t Advance(const std::string &text, size_t from, size_t count) {
    size_t i = from;
    while (i < text.size() && count > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --count;
    }
    return i;
}

void WrapParagraph(const std::string &paragraph, size_t columns, std::string &out) {
    std::string line;
    size_t lineLength = 0;
    auto endLine = [&] {
        out += line;
        out += '\n';
        line.clear();
        lineLength = 0;
    };
    size_t start = 0;
    bool first = true;
    while (start <= paragraph.size()) {
        size_t end = paragraph.find(' ', start);
        if (end == std::string::npos)
            end = paragraph.size();
        std::string word = paragraph.substr(start, end - start);
        size_t length = Characters(word, 0, word.size());
        if (!first && lineLength + 1 + length <= columns) {
            line += ' ';
            line += word;
            lineLength += 1 + length;
        } else {
            if (!first)
                endLine();
            // A word wider than a line goes over several, cut after its last separator that
            // leaves a fair part on the line, else where the line ends.
            while (length > columns) {
                size_t cut = Advance(word, 0, columns);
                const size_t separator = word.find_last_of("/\\", cut - 1);
                if (separator != std::string::npos && Characters(word, 0, separator + 1) > columns / 2)
                    cut = separator + 1;
                line = word.substr(0, cut);
                endLine();
                word.erase(0, cut);
                length = Characters(word, 0, word.size());
            }
            line = word;
            lineLength = length;
        }
        first = false;
        start = end + 1;
    }
    out += line;
}
} // namespace

std::string WrapBoxText(const std::string &text, size_t columns) {
    if (columns == 0)
        return text;
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        WrapParagraph(text.substr(start, end == std::string::npos ? std::string::npos : end - start), columns,
                      out);
        if (end == std::string::npos)
            break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

int ShowMessageBox(const std::string &title, const std::string &text, BoxButtons buttons, BoxIcon icon) {
    const BoxUpScope up;
    std::string record = "[" + title + "] " + text + "\n";
    std::fputs(record.c_str(), stderr);
    std::fflush(stderr);
    if (!gBoxLog.empty()) {
        if (FILE *f = std::fopen(gBoxLog.c_str(), "ab")) {
            std::fputs(record.c_str(), f);
            std::fclose(f);
        }
    }
    if (ShownHook())
        ShownHook()(text);
    int answer = DefaultAnswer(buttons);
    // With a display the player answers; a run without one (headless, or no desktop to show the
    // box on) answers as scripted.
    if (GetDisplay().IsWindowed() &&
        ShowDesktopBox(title, WrapBoxText(text, kBoxColumns), icon, DesktopButtons(buttons), answer))
        return answer;
    if (buttons != BoxButtons::Ok && !Answers().empty()) {
        int queued = Answers().front();
        Answers().pop_front();
        if (Allowed(buttons, queued))
            answer = queued;
    }
    return answer;
}

void SetBoxLog(const std::string &path) {
    gBoxLog = path;
}
void QueueBoxAnswer(int answer) {
    Answers().push_back(answer);
}
void ClearBoxAnswers() {
    Answers().clear();
}
void SetBoxShownHook(std::function<void(const std::string &)> hook) {
    ShownHook() = std::move(hook);
}
void SetBoxUpHook(std::function<void(bool)> hook) {
    UpHook() = std::move(hook);
}

} // namespace host
