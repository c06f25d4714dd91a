#include "host/input.h"

#include "host/display.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {

InputDevices &GetInput() {
    static InputDevices devices;
    return devices;
}

namespace {

int64_t CurrentFrame() {
    return static_cast<int64_t>(GetDisplay().FramesFlipped());
}

bool ParseNumber(const std::string &word, int64_t &value) {
    if (word.empty())
        return false;
    const char *text = word.c_str();
    char *end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace

bool InputDevices::LoadScript(const std::string &path, std::string &error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot open the input script";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = path + ": cannot read the input script";
        return false;
    }
    return ParseScript(text.str(), path, error);
}

bool InputDevices::ParseScript(const std::string &text, const std::string &name, std::string &error) {
    std::deque<KeyEvent> keys;
    std::deque<MouseEvent> mouse;
    int64_t frame = 0;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        auto fail = [&](const std::string &why) {
            error = name + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        int64_t a = 0, b = 0, c = 0;
        if (w[0] == "frame" && w.size() == 2 && ParseNumber(w[1], a)) {
            if (a < frame || a < 0)
                return fail("frame numbers must not decrease");
            frame = a;
        } else if (w[0] == "key" && w.size() == 3 && (w[1] == "down" || w[1] == "up") &&
                   ParseNumber(w[2], a)) {
            if (a < 0 || a > 255)
                return fail("key code out of range 0-255");
            keys.push_back({frame, {static_cast<uint8_t>(a), w[1] == "down"}});
        } else if (w[0] == "move" && w.size() == 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b)) {
            if (a < -100000 || a > 100000 || b < -100000 || b > 100000)
                return fail("motion out of range");
            mouse.push_back({frame, 0, static_cast<int32_t>(a), static_cast<int32_t>(b), 0, 0, false});
        } else if (w[0] == "wheel" && w.size() == 2 && ParseNumber(w[1], c)) {
            if (c < -100000 || c > 100000)
                return fail("motion out of range");
            mouse.push_back({frame, 0, 0, 0, static_cast<int32_t>(c), 0, false});
        } else if (w[0] == "button" && w.size() == 3 && (w[1] == "down" || w[1] == "up") &&
                   ParseNumber(w[2], a)) {
            if (a < 0 || a > 3)
                return fail("button out of range 0-3");
            mouse.push_back({frame, 1, 0, 0, 0, static_cast<int>(a), w[1] == "down"});
        } else {
            return fail("not understood: " + line);
        }
    }
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    mouse_.insert(mouse_.end(), mouse.begin(), mouse.end());
    return true;
}

void InputDevices::QueueKey(int64_t frame, uint8_t code, bool down) {
    keys_.push_back({frame, {code, down}});
}

void InputDevices::QueueMotion(int64_t frame, int32_t dx, int32_t dy, int32_t dz) {
    mouse_.push_back({frame, 0, dx, dy, dz, 0, false});
}

void InputDevices::QueueButton(int64_t frame, int button, bool down) {
    if (button >= 0 && button < 4)
        mouse_.push_back({frame, 1, 0, 0, 0, button, down});
}

int InputDevices::ReadKeyboard(KeyRecord *records, int capacity) {
    int64_t now = CurrentFrame();
    int count = 0;
    while (count < capacity && !keys_.empty() && keys_.front().frame <= now) {
        records[count++] = keys_.front().record;
        keys_.pop_front();
    }
    return count;
}

MouseState InputDevices::ReadMouse() {
    int64_t now = CurrentFrame();
    MouseState state;
    int64_t dx = 0, dy = 0, dz = 0;
    bool changed[4] = {false, false, false, false};
    while (!mouse_.empty() && mouse_.front().frame <= now) {
        const MouseEvent &event = mouse_.front();
        if (event.kind == 1) {
            if (held_[event.button] != event.down) {
                if (changed[event.button])
                    break;
                changed[event.button] = true;
                held_[event.button] = event.down;
            }
        } else {
            dx += event.dx;
            dy += event.dy;
            dz += event.dz;
        }
        mouse_.pop_front();
    }
    auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
    };
    state.dx = clamp32(dx);
    state.dy = clamp32(dy);
    state.dz = clamp32(dz);
    for (int i = 0; i < 4; ++i)
        state.buttons[i] = held_[i] ? 0x80 : 0;
    return state;
}

void InputDevices::Clear() {
    keys_.clear();
    mouse_.clear();
    for (bool &h : held_)
        h = false;
}

namespace {
struct LayoutKey {
    uint8_t code;
    char plain;
    char shifted;
};
constexpr LayoutKey kLayout[] = {
    {0x01, 27, 27},    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'},  {0x05, '4', '$'},
    {0x06, '5', '%'},  {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},  {0x0A, '9', '('},
    {0x0B, '0', ')'},  {0x0C, '-', '_'}, {0x0D, '=', '+'}, {0x0E, 8, 8},      {0x0F, 9, 9},
    {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'},  {0x14, 't', 'T'},
    {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'},  {0x19, 'p', 'P'},
    {0x1A, '[', '{'},  {0x1B, ']', '}'}, {0x1C, 13, 13},   {0x1E, 'a', 'A'},  {0x1F, 's', 'S'},
    {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},  {0x24, 'j', 'J'},
    {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},  {0x2F, 'v', 'V'},
    {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},  {0x34, '.', '>'},
    {0x35, '/', '?'},  {0x37, '*', '*'}, {0x39, ' ', ' '}, {0x47, '7', '7'},  {0x48, '8', '8'},
    {0x49, '9', '9'},  {0x4A, '-', '-'}, {0x4B, '4', '4'}, {0x4C, '5', '5'},  {0x4D, '6', '6'},
    {0x4E, '+', '+'},  {0x4F, '1', '1'}, {0x50, '2', '2'}, {0x51, '3', '3'},  {0x52, '0', '0'},
    {0x53, '.', '.'},  {0x9C, 13, 13},   {0xB5, '/', '/'},
};
} // namespace

int KeyCharacter(uint8_t code, const uint8_t keyState[256]) {
    bool shift = keyState[0x2A] || keyState[0x36];
    bool control = keyState[0x1D] || keyState[0x9D];
    for (const LayoutKey &key : kLayout) {
        if (key.code != code)
            continue;
        char c = shift ? key.shifted : key.plain;
        if (control && static_cast<unsigned char>(c) >= 32)
            return 0;
        return static_cast<unsigned char>(c);
    }
    return 0;
}

} // namespace host
