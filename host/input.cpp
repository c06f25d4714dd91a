/*
 * Replays input by frame number. Events come from a script or the Queue methods into three queues
 * of one shared InputDevices, for keys, mouse and window, and fall due once CurrentFrame reaches
 * their frame. An InputDevice holds no events: it checks its acquisition, then drains the shared
 * queue of its type, so an event read through one device is gone for the others. Key and mouse
 * events also carry numbers from one counter, which lets reads made in turn keep the order between
 * the two queues. Devices register in gDevices so that a loss of focus reaches them.
 */
#include "host/input.h"

#include "host/display.h"
#include "host/key_layout.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace host {

InputDevices &GetInput() {
    static InputDevices devices;
    return devices;
}

namespace {

// The whole word must be a number. Base 0 accepts prefixes: 0x10 is 16 and 010 is 8. errno is
// cleared first because strtoll sets it on overflow but does not reset it.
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
    // Copying an empty file sets the fail state on text, not on file, so an empty script is
    // accepted and queues nothing.
    if (file.bad()) {
        error = path + ": cannot read the input script";
        return false;
    }
    return ParseScript(text.str(), path, error);
}

bool InputDevices::ParseScript(const std::string &text, const std::string &name, std::string &error) {
    std::deque<KeyEvent> keys;
    std::deque<MouseEvent> mouse;
    std::deque<WindowEventAt> window;
    // The script's lines arrive in their order; nothing is counted when the script is refused.
    uint64_t arrival = arrivals_;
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
            // Readers test only the front of a queue, so a lower frame behind a higher one would
            // wait for the higher. Repeating the same frame is allowed.
            if (a < frame || a < 0)
                return fail("frame numbers must not decrease");
            frame = a;
        } else if (w[0] == "key" && w.size() == 3 && (w[1] == "down" || w[1] == "up") &&
                   ParseNumber(w[2], a)) {
            if (a < 0 || a > 255)
                return fail("key code out of range 0-255");
            keys.push_back({frame, {static_cast<uint8_t>(a), w[1] == "down"}, ++arrival});
        } else if (w[0] == "move" && w.size() == 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b)) {
            if (a < -100000 || a > 100000 || b < -100000 || b > 100000)
                return fail("motion out of range");
            mouse.push_back(
                {frame, 0, static_cast<int32_t>(a), static_cast<int32_t>(b), 0, 0, false, ++arrival});
        } else if (w[0] == "pointer" && w.size() == 3 && ParseNumber(w[1], a) && ParseNumber(w[2], b)) {
            if (a < -100000 || a > 100000 || b < -100000 || b > 100000)
                return fail("position out of range");
            // Kind 2 carries a position in the fields that kind 0 uses for motion; kind 1 is a
            // button.
            mouse.push_back(
                {frame, 2, static_cast<int32_t>(a), static_cast<int32_t>(b), 0, 0, false, ++arrival});
        } else if (w[0] == "wheel" && w.size() == 2 && ParseNumber(w[1], c)) {
            if (c < -100000 || c > 100000)
                return fail("motion out of range");
            mouse.push_back({frame, 0, 0, 0, static_cast<int32_t>(c), 0, false, ++arrival});
        } else if (w[0] == "button" && w.size() == 3 && (w[1] == "down" || w[1] == "up") &&
                   ParseNumber(w[2], a)) {
            if (a < 0 || a > 3)
                return fail("button out of range 0-3");
            mouse.push_back({frame, 1, 0, 0, 0, static_cast<int>(a), w[1] == "down", ++arrival});
        } else if (w.size() == 2 && w[0] == "focus" && (w[1] == "lost" || w[1] == "gained")) {
            window.push_back({frame, w[1] == "lost" ? WindowEvent::FocusLost : WindowEvent::FocusGained});
        } else if (w.size() == 1 && (w[0] == "minimise" || w[0] == "restore" || w[0] == "close")) {
            WindowEvent event = w[0] == "minimise"  ? WindowEvent::Minimised
                                : w[0] == "restore" ? WindowEvent::Restored
                                                    : WindowEvent::Close;
            window.push_back({frame, event});
        } else {
            return fail("not understood: " + line);
        }
    }
    arrivals_ = arrival;
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    mouse_.insert(mouse_.end(), mouse.begin(), mouse.end());
    window_.insert(window_.end(), window.begin(), window.end());
    return true;
}

void InputDevices::QueueKey(int64_t frame, uint8_t code, bool down) {
    keys_.push_back({frame, {code, down}, ++arrivals_});
}

void InputDevices::QueueMotion(int64_t frame, int32_t dx, int32_t dy, int32_t dz) {
    mouse_.push_back({frame, 0, dx, dy, dz, 0, false, ++arrivals_});
}

void InputDevices::QueuePointer(int64_t frame, int32_t x, int32_t y) {
    mouse_.push_back({frame, 2, x, y, 0, 0, false, ++arrivals_});
}

void InputDevices::QueueButton(int64_t frame, int button, bool down) {
    // Other numbers are dropped here, since ReadMouse uses the button as an index into an array of
    // four without checking it.
    if (button >= 0 && button < 4)
        mouse_.push_back({frame, 1, 0, 0, 0, button, down, ++arrivals_});
}

void InputDevices::QueueWindowEvent(int64_t frame, WindowEvent event) {
    window_.push_back({frame, event});
}

int64_t InputDevices::CurrentFrame() const {
    return static_cast<int64_t>(GetDisplay().FramesFlipped()) + inactivePumps_;
}

void InputDevices::DeliverWindowEvents() {
    int64_t now = CurrentFrame();
    while (!window_.empty() && window_.front().frame <= now) {
        WindowEvent event = window_.front().event;
        // Removed before it is posted, so that code run by PostWindowEvent that came back here
        // would not deliver it twice.
        window_.pop_front();
        PostWindowEvent(event);
    }
}

bool InputDevices::FirstDueKey(uint64_t &arrival) const {
    if (keys_.empty() || keys_.front().frame > CurrentFrame())
        return false;
    arrival = keys_.front().arrival;
    return true;
}

bool InputDevices::FirstDueMouse(uint64_t &arrival) const {
    if (mouse_.empty() || mouse_.front().frame > CurrentFrame())
        return false;
    arrival = mouse_.front().arrival;
    return true;
}

bool InputDevices::KeyboardInTurn() const {
    uint64_t key = 0, mouse = 0;
    return FirstDueKey(key) && (!FirstDueMouse(mouse) || key < mouse);
}

int InputDevices::ReadKeyboard(KeyRecord *records, int capacity, bool inTurn) {
    int64_t now = CurrentFrame();
    uint64_t mouse = 0;
    const bool mouseWaits = inTurn && FirstDueMouse(mouse);
    int count = 0;
    // In turn, reading stops at a key that arrived after the oldest due mouse event. With key 1,
    // mouse 2 and key 3 due, this returns key 1, ReadMouse then takes mouse 2 and stops before key
    // 3, and the next call here returns key 3.
    while (count < capacity && !keys_.empty() && keys_.front().frame <= now &&
           !(mouseWaits && keys_.front().arrival > mouse)) {
        records[count++] = keys_.front().record;
        keys_.pop_front();
    }
    return count;
}

MouseState InputDevices::ReadMouse(bool inTurn) {
    int64_t now = CurrentFrame();
    uint64_t key = 0;
    const bool keyWaits = inTurn && FirstDueKey(key);
    MouseState state;
    int64_t dx = 0, dy = 0, dz = 0;
    bool changed[4] = {false, false, false, false};
    while (!mouse_.empty() && mouse_.front().frame <= now) {
        const MouseEvent &event = mouse_.front();
        if (keyWaits && event.arrival > key)
            break;
        if (event.kind == 1) {
            if (held_[event.button] != event.down) {
                // One read reports at most one change per button. When a down and an up are both
                // due, the first read stops before the up and returns 0x80, the next returns 0;
                // taking both at once would hide the click.
                if (changed[event.button])
                    break;
                changed[event.button] = true;
                held_[event.button] = event.down;
            }
        } else if (event.kind == 2) {
            // The motion before it is superseded by the place.
            state.placed = true;
            state.x = event.dx;
            state.y = event.dy;
            // Later motion counts from the new place: move 5 0, pointer 100 50, move 3 0 gives x
            // 100, y 50, dx 3. Wheel motion in dz is kept.
            dx = dy = 0;
        } else {
            dx += event.dx;
            dy += event.dy;
            dz += event.dz;
        }
        mouse_.pop_front();
    }
    // The sums are 64-bit so that adding many motions does not wrap; 3000000000 is reported as
    // 2147483647.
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

// arrivals_ goes on counting, as only the order of the numbers matters. With inactivePumps_ at
// zero, CurrentFrame falls back to the flip count, and later events must be queued by that.
void InputDevices::Clear() {
    keys_.clear();
    mouse_.clear();
    window_.clear();
    inactivePumps_ = 0;
    for (bool &h : held_)
        h = false;
}

int KeyCharacter(uint8_t code, const uint8_t keyState[256]) {
    uint8_t state[256];
    GetKeyboardState(keyState, true, state);
    uint16_t character = 0;
    if (!ToAscii(MapVirtualKey(code, 1), code, state, &character))
        return 0;
    // Control with a letter gives a control code, which is no printable character either.
    return character;
}

namespace {

constexpr DeviceInstance kDevices[] = {
    {1, kDeviceTypeMouse, "Mouse"},
    {2, kDeviceTypeKeyboard, "Keyboard"},
};

// The devices that exist, so that a lost focus reaches them. A plain array: the devices are
// few, and the engine's own are destroyed at exit after anything dynamic here would be.
constexpr int kMaxDevices = 16;
InputDevice *gDevices[kMaxDevices] = {};

template <class Test> bool AnyDevice(Test test) {
    for (InputDevice *device : gDevices)
        if (device && test(*device))
            return true;
    return false;
}

} // namespace

int ListInputDevices(const DeviceInstance **devices) {
    *devices = kDevices;
    return static_cast<int>(std::size(kDevices));
}

// Takes the first empty slot, which the destructor empties again. With all 16 taken the device is
// not registered, and LoseInputAcquisition and the queries below do not reach it.
InputDevice::InputDevice(uint32_t type) : type_(type) {
    for (InputDevice *&slot : gDevices) {
        if (!slot) {
            slot = this;
            break;
        }
    }
}

InputDevice::~InputDevice() {
    for (InputDevice *&slot : gDevices)
        if (slot == this)
            slot = nullptr;
}

int32_t InputDevice::SetCooperativeLevel(uint32_t flags) {
    bool exclusive = (flags & kCooperativeExclusive) != 0;
    bool shared = (flags & kCooperativeNonExclusive) != 0;
    // True when both flags are set or neither is; exactly one must be given, and the old level
    // stays on a refusal.
    if (exclusive == shared)
        return kDeviceInvalidParam;
    level_ = flags;
    return kDeviceOk;
}

int32_t InputDevice::SetBufferSize(uint32_t records) {
    bufferSize_ = records;
    return kDeviceOk;
}

int32_t InputDevice::Acquire() {
    if (failNextAcquire_ != kDeviceOk) {
        int32_t code = failNextAcquire_;
        failNextAcquire_ = kDeviceOk;
        return code;
    }
    // Tested before acquired_, so a foreground device that is still acquired is refused without
    // the focus instead of reporting no effect.
    if ((level_ & kCooperativeForeground) && !AppWindowHasFocus())
        return kDeviceOtherAppHasPriority;
    if (acquired_)
        return kDeviceNoEffect;
    acquired_ = true;
    lost_ = false;
    return kDeviceOk;
}

int32_t InputDevice::Unacquire() {
    // A device that lost its acquisition still accepts this once; lost_ is then cleared, so the
    // next read reports not acquired instead of input lost.
    if (!acquired_ && !lost_)
        return kDeviceNoEffect;
    acquired_ = false;
    lost_ = false;
    return kDeviceOk;
}

void InputDevice::LoseAcquisition() {
    if (acquired_)
        lost_ = true;
    acquired_ = false;
}

// Both Get methods call this before touching the queues, so a refused read leaves the events for
// later. After a loss the first read returns kDeviceInputLost, the following ones
// kDeviceNotAcquired until Acquire succeeds. A positive loseNextReads_ takes the acquisition away
// at a read, using up one count each time.
int32_t InputDevice::CheckRead() {
    if (loseNextReads_ > 0 && acquired_) {
        --loseNextReads_;
        LoseAcquisition();
    }
    if (lost_) {
        lost_ = false;
        return kDeviceInputLost;
    }
    return acquired_ ? kDeviceOk : kDeviceNotAcquired;
}

int32_t InputDevice::GetDeviceData(KeyRecord *records, uint32_t &count, bool inTurn) {
    if (type_ != kDeviceTypeKeyboard || !records) {
        count = 0;
        return kDeviceInvalidParam;
    }
    int32_t result = CheckRead();
    if (result != kDeviceOk) {
        count = 0;
        return result;
    }
    // ReadKeyboard takes an int: a count of 0xFFFFFFFF passed on unchanged would become -1 and
    // read nothing. On return count holds the number of records delivered.
    uint32_t capacity = count < 0x7FFFFFFFu ? count : 0x7FFFFFFFu;
    count = static_cast<uint32_t>(GetInput().ReadKeyboard(records, static_cast<int>(capacity), inTurn));
    return kDeviceOk;
}

int32_t InputDevice::GetDeviceState(MouseState &state, bool inTurn) {
    if (type_ != kDeviceTypeMouse)
        return kDeviceInvalidParam;
    int32_t result = CheckRead();
    if (result != kDeviceOk)
        return result;
    state = GetInput().ReadMouse(inTurn);
    return kDeviceOk;
}

// Devices are only marked here; each reports the loss at its next read, through CheckRead.
void LoseInputAcquisition() {
    for (InputDevice *device : gDevices)
        if (device)
            device->LoseAcquisition();
}

// An acquired exclusive mouse does not count while the window lacks the focus, even if its
// acquisition has not been taken away yet.
bool IsPointerCaptured() {
    return AppWindowHasFocus() && AnyDevice([](const InputDevice &d) {
               return d.Type() == kDeviceTypeMouse && d.IsAcquired() &&
                      (d.CooperativeLevel() & kCooperativeExclusive);
           });
}

bool IsKeyboardAcquired() {
    return AnyDevice([](const InputDevice &d) { return d.Type() == kDeviceTypeKeyboard && d.IsAcquired(); });
}

bool IsMouseAcquired() {
    return AnyDevice([](const InputDevice &d) { return d.Type() == kDeviceTypeMouse && d.IsAcquired(); });
}

} // namespace host
