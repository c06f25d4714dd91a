#pragma once
// The input devices of the host. Headless, they are fed by a scripted input file (--input FILE),
// or by tests through the Queue* calls; the engine reads them once per message pump.
//
// Script format: one event per line; '#' starts a comment; blank lines are skipped; numbers are
// decimal or 0x-prefixed hexadecimal.
//   frame N          the events that follow are delivered by the first message pump after N
//                    flips (frame 0: the first pump); N never decreases through the file
//   key down CODE    the key with that device code goes down (the keyboard's scan-code
//   key up CODE      numbering, 0xE0-extended keys at 0x80 and up: 0x2A left Shift, 0x9D right
//                    Ctrl, 0x01 Escape...); CODE is 0 to 255
//   move DX DY       raw pointer motion, in device counts
//   wheel DZ         raw wheel motion
//   button down B    B: 0 left, 1 right, 2 middle, 3 fourth
//   button up B
// Keyboard records come out in file order, at most as many per pump as the reader asks for. The
// mouse is read as one state per pump: motion accumulates, and a button that already changed in
// this pump keeps its next change (and everything after it) for the next pump, so a press and a
// release written under one frame still make two events.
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
    void QueueButton(int64_t frame, int button, bool down);

    // Takes up to `capacity` keyboard records that are due.
    int ReadKeyboard(KeyRecord *records, int capacity);
    // The mouse state of this pump: the motion since the last read and the buttons held.
    MouseState ReadMouse();

    // Forgets queued events and the buttons held.
    void Clear();
    bool HasPending() const { return !keys_.empty() || !mouse_.empty(); }

private:
    struct KeyEvent {
        int64_t frame;
        KeyRecord record;
    };
    struct MouseEvent {
        int64_t frame;
        int kind; // 0 motion, 1 button
        int32_t dx, dy, dz;
        int button;
        bool down;
    };
    std::deque<KeyEvent> keys_;
    std::deque<MouseEvent> mouse_;
    bool held_[4] = {false, false, false, false};
};

// The process's input devices.
InputDevices &GetInput();

// What the system's keyboard translation gives for the key with the keys held (a US layout, Num
// Lock on): a Windows-1252 code from 1 to 255 (control codes included: Enter 13, Escape 27), or 0
// when the key gives nothing. With Control held a key gives no printable character.
int KeyCharacter(uint8_t code, const uint8_t keyState[256]);

} // namespace host
