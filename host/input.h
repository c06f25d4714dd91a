#pragma once
// The input devices of the host. Headless, they are fed by a scripted input file (--input FILE),
// or by tests through the Queue* calls; with a window, by the window system's events. The engine
// reads them through InputDevice objects, which answer as the engine's input API did.
//
// Script format: one event per line; '#' starts a comment; blank lines are skipped; numbers are
// decimal or 0x-prefixed hexadecimal.
//   frame N          the events that follow are delivered by the first message pump after N
//                    frames (frame 0: the first pump); N never decreases through the file. While
//                    the window has no focus or is minimised nothing is flipped, so each message
//                    pump then counts as one frame: a later "focus gained" still arrives
//   key down CODE    the key with that device code goes down (the keyboard's scan-code
//   key up CODE      numbering, 0xE0-extended keys at 0x80 and up: 0x2A left Shift, 0x9D right
//                    Ctrl, 0x01 Escape...); CODE is 0 to 255
//   move DX DY       raw pointer motion, in device counts
//   pointer X Y      one move of the pointer to (X, Y) in display pixels (clamped to the display),
//                    whatever the pointer speed; motion later in the same pump adds to it
//   wheel DZ         raw wheel motion
//   button down B    B: 0 left, 1 right, 2 middle, 3 fourth
//   button up B
//   focus lost       the window loses the keyboard focus (another program is in front)
//   focus gained     it gets it back
//   minimise         the window is minimised
//   restore          and restored
//   close            the user closes the window
// Keyboard records come out in file order, at most as many per pump as the reader asks for. The
// mouse is read as one state per pump: motion accumulates, and a button that already changed in
// this pump keeps its next change (and everything after it) for the next pump, so a press and a
// release written under one frame still make two events. Window events of a frame take effect
// after that frame's input has been read.
#include "host/window_events.h"

#include <cstdint>
#include <deque>
#include <string>

namespace host {

struct KeyRecord {
    uint8_t code = 0;
    bool down = false;
};

struct MouseState {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t dz = 0;
    uint8_t buttons[4] = {0, 0, 0, 0}; // 0x80 while down
    // A "pointer X Y" in this pump: the pointer goes to (x, y) first, then dx and dy apply.
    bool placed = false;
    int32_t x = 0;
    int32_t y = 0;
};

class InputDevices {
public:
    // Reads a script file and queues its events. False (and a message naming the file and line)
    // when it cannot be read or a line is not understood; nothing is queued then.
    bool LoadScript(const std::string &path, std::string &error);
    // The same from text; `name` is used in the message.
    bool ParseScript(const std::string &text, const std::string &name, std::string &error);

    void QueueKey(int64_t frame, uint8_t code, bool down);
    void QueueMotion(int64_t frame, int32_t dx, int32_t dy, int32_t dz);
    void QueuePointer(int64_t frame, int32_t x, int32_t y);
    void QueueButton(int64_t frame, int button, bool down);
    void QueueWindowEvent(int64_t frame, WindowEvent event);

    // Takes up to `capacity` keyboard records that are due. In turn: none that came after a due
    // mouse event still unread, so that a frame's keys and mouse are taken in the order they came.
    int ReadKeyboard(KeyRecord *records, int capacity, bool inTurn = false);
    // The mouse state of this pump: the motion since the last read and the buttons held. In turn:
    // up to the first due key that came before the next mouse event.
    MouseState ReadMouse(bool inTurn = false);
    // The first due event, of either device, is a key.
    bool KeyboardInTurn() const;
    // Posts the window events that are due (PostWindowEvent).
    void DeliverWindowEvents();

    // The script's frame clock: frames flipped, plus the pumps counted while the window was
    // unfocused or minimised.
    int64_t CurrentFrame() const;
    void CountInactivePump() { ++inactivePumps_; }

    // Forgets queued events, the buttons held and the pumps counted.
    void Clear();
    bool HasPending() const { return !keys_.empty() || !mouse_.empty() || !window_.empty(); }

private:
    struct KeyEvent {
        int64_t frame;
        KeyRecord record;
        uint64_t arrival = 0; // one count over both devices
    };
    struct MouseEvent {
        int64_t frame;
        int kind; // 0 motion, 1 button, 2 pointer placed at (dx, dy)
        int32_t dx, dy, dz;
        int button;
        bool down;
        uint64_t arrival = 0;
    };
    // The arrival of the first due key or mouse event; none when nothing of that device is due.
    bool FirstDueKey(uint64_t &arrival) const;
    bool FirstDueMouse(uint64_t &arrival) const;
    struct WindowEventAt {
        int64_t frame;
        WindowEvent event;
    };
    std::deque<KeyEvent> keys_;
    std::deque<MouseEvent> mouse_;
    std::deque<WindowEventAt> window_;
    uint64_t arrivals_ = 0;
    bool held_[4] = {false, false, false, false};
    int64_t inactivePumps_ = 0;
};

// The process's input devices.
InputDevices &GetInput();

// What the system's keyboard translation gives for the key with the keys held (a US layout, Num
// Lock on): a Windows-1252 code from 1 to 255 (control codes included: Enter 13, Escape 27), or 0
// when the key gives nothing. With Control held a key gives no printable character.
int KeyCharacter(uint8_t code, const uint8_t keyState[256]);

// Result codes of the devices, with the numbers of the engine's input API.
constexpr int32_t kDeviceOk = 0;
constexpr int32_t kDeviceNoEffect = 1;
constexpr int32_t kDeviceNotAcquired = static_cast<int32_t>(0x8007000Cu);
constexpr int32_t kDeviceInputLost = static_cast<int32_t>(0x8007001Eu);
constexpr int32_t kDeviceOtherAppHasPriority = static_cast<int32_t>(0x80070005u);
constexpr int32_t kDeviceInvalidParam = static_cast<int32_t>(0x80070057u);
constexpr int32_t kDeviceNotFound = static_cast<int32_t>(0x80070002u);

// Device types and cooperative-level bits, as the input API numbers them.
constexpr uint32_t kDeviceTypeMouse = 2;
constexpr uint32_t kDeviceTypeKeyboard = 3;
constexpr uint32_t kCooperativeExclusive = 1;
constexpr uint32_t kCooperativeNonExclusive = 2;
constexpr uint32_t kCooperativeForeground = 4;

// One attached device as the enumeration reports it.
struct DeviceInstance {
    uint32_t instance = 0; // stands for the device's instance identifier
    uint32_t type = 0;     // low byte: kDeviceType*
    const char *name = "";
};

// The attached devices, in enumeration order: the mouse, then the keyboard.
int ListInputDevices(const DeviceInstance **devices);

// One opened device over the host's keyboard or mouse. Main thread only.
class InputDevice {
public:
    explicit InputDevice(uint32_t type);
    ~InputDevice();
    InputDevice(const InputDevice &) = delete;
    InputDevice &operator=(const InputDevice &) = delete;

    uint32_t Type() const { return type_; }
    int32_t SetCooperativeLevel(uint32_t flags);
    int32_t SetBufferSize(uint32_t records);
    // A foreground device is refused while the window has no focus.
    int32_t Acquire();
    int32_t Unacquire();
    // Keyboard: takes up to `count` records; `count` becomes the number read. Unacquired:
    // kDeviceNotAcquired; the first read after the focus went: kDeviceInputLost. In turn: the
    // reads of InputDevices::ReadKeyboard and ReadMouse in turn.
    int32_t GetDeviceData(KeyRecord *records, uint32_t &count, bool inTurn = false);
    // Mouse: the state since the last read, with the same answers.
    int32_t GetDeviceState(MouseState &state, bool inTurn = false);

    bool IsAcquired() const { return acquired_; }
    uint32_t CooperativeLevel() const { return level_; }
    uint32_t BufferSize() const { return bufferSize_; }

    // The focus went: an acquired device is lost (its next read says so once).
    void LoseAcquisition();

    // For tests: each of the next `reads` reads finds the device lost (kDeviceInputLost, then
    // acquired again it is lost again); the next Acquire answers `code`.
    void LoseNextReads(int reads = 1) { loseNextReads_ = reads; }
    void FailNextAcquire(int32_t code) { failNextAcquire_ = code; }

private:
    int32_t CheckRead();

    uint32_t type_;
    uint32_t level_ = 0;
    uint32_t bufferSize_ = 0;
    bool acquired_ = false;
    bool lost_ = false;
    int loseNextReads_ = 0;
    int32_t failNextAcquire_ = kDeviceOk;
};

// The acquired devices lose their acquisition (the window lost the focus).
void LoseInputAcquisition();
// True while an exclusive mouse is acquired: the window then captures the pointer.
bool IsPointerCaptured();
// True while a keyboard, or a mouse, is acquired: the window system's events are kept only then.
bool IsKeyboardAcquired();
bool IsMouseAcquired();

} // namespace host
