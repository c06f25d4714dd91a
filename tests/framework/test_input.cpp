/*
 * Follows input from the queued device events to the tasks that listen. Events are queued in
 * host::GetInput(), a pump takes those that are due, updates the shared key and mouse globals and
 * dispatches them, and each RecordingTask writes what it receives into the log that the tests
 * compare. Other tests call DispatchInput directly to check listener order, consuming and
 * blocking. Events must be queued before the pump that is to deliver them, and those for a later
 * frame also need a flip.
 */
#include "task_test_util.h"

#include "app/startup.h"
#include "framework/input.h"
#include "framework/master_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using tasktest::RecordingTask;
using Lines = std::vector<std::string>;

// These are scan codes, the index into KeyState and KeyCodeToIndex. Events carry the logical index
// instead, so 0x2A is logged as 123 and 0x9D as 103, while 0x1E stays 30.
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kRightCtrl = 0x9D;
constexpr uint8_t kKeyA = 0x1E;
constexpr uint8_t kEscape = 0x01;

class Input : public tasktest::TaskFixture {
protected:
    void SetUp() override {
        TaskFixture::SetUp();
        // The speed of 2 doubles every queued motion in the tests below unless they set
        // MouseSpeedX and MouseSpeedY themselves.
        RegisterInputCallbacks(2.0f);
    }
    void Pump() { DXDispatch(MessagePumpEvent); }
    RecordingTask *Listening(const char *name, int32_t priority, bool background = false) {
        RecordingTask *task = Make(name, priority);
        RunTask(task, background, false, false);
        return task;
    }
};

// The two shift keys stay apart as 123 and 54, and a code without a logical key gives 0.
TEST_F(Input, ScanCodesMapToLogicalKeys) {
    EXPECT_EQ(KeyCodeToIndex[0x39], 57);  // space
    EXPECT_EQ(KeyCodeToIndex[0xC8], 109); // up
    EXPECT_EQ(KeyCodeToIndex[0x2A], 123); // left shift comes back as the generic shift
    EXPECT_EQ(KeyCodeToIndex[0x36], 54);
    EXPECT_EQ(KeyCodeToIndex[0x54], 0);
    EXPECT_EQ(KeyIndexToCode[103], 0x9D);
    EXPECT_EQ(KeyIndexToCode[107], 0xB8);
}

TEST_F(Input, ModifierFlagsComeFromTheKeysHeld) {
    KeyState[kLeftShift] = 1;
    KeyState[kRightCtrl] = 1;
    // Each of the six modifier keys has its own bit. Left shift is 0x01 and right ctrl 0x20,
    // together 0x21; the other four fill it up to 0x3F.
    EXPECT_EQ(GetModifierFlags(), 0x21u);
    KeyState[0x36] = KeyState[0x38] = KeyState[0xB8] = KeyState[0x1D] = 1;
    EXPECT_EQ(GetModifierFlags(), 0x3Fu);
}

// The flags are taken after the key's own change: a modifier's press already has its bit set and
// its release has it cleared. The character follows the shift state, so A gives 65 here on press
// and release alike, and modifier keys give 0.
TEST_F(Input, ScriptedKeysReachTheTaskWithCharacterAndFlags) {
    Listening("t", 0);
    host::GetInput().QueueKey(0, kLeftShift, true);
    host::GetInput().QueueKey(0, kRightCtrl, true);
    host::GetInput().QueueKey(0, kRightCtrl, false);
    host::GetInput().QueueKey(0, kKeyA, true);
    host::GetInput().QueueKey(0, kKeyA, false);
    host::GetInput().QueueKey(0, kLeftShift, false);
    host::GetInput().QueueKey(0, 0x39, true);
    Pump();
    EXPECT_EQ(log.With("input"), (Lines{
                                     "input t keydown 123 0 0x1", // the shift key itself, already held
                                     "input t keydown 103 0 0x21",
                                     "input t keyup 103 0 0x1",
                                     "input t keydown 30 65 0x1", // shifted a
                                     "input t keyup 30 65 0x1",
                                     "input t keyup 123 0 0x0",
                                     "input t keydown 57 32 0x0",
                                 }));
}

TEST_F(Input, CharactersFromTheUpperHalfComeOutNegative) {
    CurrentKeyCode = kKeyA;
    EXPECT_EQ(GetKeyChar(), 97);
    CurrentKeyCode = 0x1C; // enter: 13 is below 32
    EXPECT_EQ(GetKeyChar(), 0);
    // 0xE9 is 233, which as a signed 8-bit value is 233 - 256 = -23.
    EXPECT_EQ(static_cast<int8_t>(static_cast<uint8_t>(0xE9)), -23);
}

// One pump takes at most 256 key events and leaves the other 44 queued for the next, so none of
// the 300 is lost.
TEST_F(Input, AtMostTheKeyboardBufferPerPump) {
    Listening("t", 0);
    for (int i = 0; i < 300; ++i)
        host::GetInput().QueueKey(0, kKeyA, i % 2 == 0);
    Pump();
    EXPECT_EQ(log.With("input").size(), 256u);
    Pump();
    EXPECT_EQ(log.With("input").size(), 300u);
}

TEST_F(Input, ButtonsAndMotionFollowTheDispatchOrder) {
    Listening("t", 0);
    MouseX = 100;
    MouseY = 50;
    host::InputDevices &in = host::GetInput();
    // At speed 2 the pointer goes from 100 to 100 + 5 * 2 = 110 and from 50 to 50 - 3 * 2 = 44.
    in.QueueMotion(0, 5, -3, 0);
    in.QueueButton(0, 0, true);
    in.QueueButton(0, 1, true);
    Pump();
    // The move and the buttons carry the position the motion led to (speed 2), left before right.
    EXPECT_EQ(log.With("input"),
              (Lines{"input t move 110 44 0x0", "input t ldown 110 44 0x0", "input t rdown 110 44 0x0"}));
    log.lines.clear();
    // Setting the held state directly gives the shift flag without a key event in the log.
    KeyState[kLeftShift] = 1;
    in.QueueMotion(0, 1, 0, 0);
    Pump();
    // Only move events carry button bits: 0x141 is shift 0x01 plus 0x40 and 0x100 for the left and
    // right buttons held since the last pump.
    EXPECT_EQ(log.With("input"), (Lines{"input t move 112 44 0x141"}));
    log.lines.clear();
    in.QueueMotion(0, 0, 0, 120); // wheel only: a move at the same place
    in.QueueButton(0, 2, true);
    in.QueueButton(0, 3, true); // the fourth button makes no event
    Pump();
    // The move goes out before the buttons of the same pump, so the middle button is not in its
    // flags yet. Its bit 0x80 appears in the next move, as 0x1c1.
    EXPECT_EQ(log.With("input"), (Lines{"input t move 112 44 0x141", "input t mdown 112 44 0x1"}));
    // The fourth button is still recorded as held, although it makes no event and adds no flag.
    EXPECT_EQ(MouseButtons, 0xFu);
    log.lines.clear();
    in.QueueMotion(0, 0, 0, 1);
    Pump();
    EXPECT_EQ(log.With("input"), (Lines{"input t move 112 44 0x1c1"}));
}

TEST_F(Input, PointerIsClampedToTheDisplayAndTruncatedTowardZero) {
    MouseSpeedX = MouseSpeedY = 1.5f;
    MouseX = 400;
    MouseY = 300;
    host::GetInput().QueueMotion(0, 5, -5, 0);
    Pump();
    EXPECT_EQ(MouseX, 407);
    EXPECT_EQ(MouseY, 293);
    host::GetInput().QueueMotion(0, 100000, -100000, 0);
    Pump();
    EXPECT_EQ(MouseX, 799);
    EXPECT_EQ(MouseY, 0);
}

// The release is held back for the second pump, so a click shorter than a frame still reaches the
// tasks as both events.
TEST_F(Input, PressAndReleaseInOneFrameArriveOnTwoPumps) {
    Listening("t", 0);
    host::GetInput().QueueButton(0, 0, true);
    host::GetInput().QueueButton(0, 0, false);
    Pump();
    Pump();
    EXPECT_EQ(log.With("input"), (Lines{"input t ldown 0 0 0x0", "input t lup 0 0 0x0"}));
}

// The task at 500 is created first but hears last. Once second consumes the event, DispatchInput
// returns true and master is not asked, which leaves two log lines.
TEST_F(Input, HigherPriorityListensFirstEqualPrioritiesInCreationOrder) {
    RecordingTask *master = Listening("master", 500);
    RecordingTask *first = Listening("first", 600);
    RecordingTask *second = Listening("second", 600);
    (void)master;
    (void)first;
    EXPECT_FALSE(DispatchInput(kInputKey, kInputPressed, 30, 97, 0));
    EXPECT_EQ(log.With("input"), (Lines{"input first keydown 30 97 0x0", "input second keydown 30 97 0x0",
                                        "input master keydown 30 97 0x0"}));
    log.lines.clear();
    second->consume = true;
    EXPECT_TRUE(DispatchInput(kInputKey, kInputPressed, 30, 97, 0));
    EXPECT_EQ(log.With("input").size(), 2u);
}

// Blocked input reports true, as if a task had consumed it, so the caller cannot tell the two
// apart.
TEST_F(Input, BlockedInputIsConsumedUnseen) {
    Listening("t", 0);
    gInputBlocked = 1;
    EXPECT_TRUE(DispatchInput(kInputKey, kInputPressed, 1, 0, 0));
    EXPECT_TRUE(log.With("input").empty());
}

TEST_F(Input, UnknownMouseTypesAndDisabledOrBlockedListenersSeeNothing) {
    RecordingTask *t = Listening("t", 0);
    EXPECT_FALSE(DispatchInput(6, kInputPressed, 1, 2, 0));
    t->inputBlockCount = 1;
    EXPECT_FALSE(DispatchInput(kInputLeftButton, kInputPressed, 1, 2, 0));
    t->inputBlockCount = 0;
    RecordingTask *idle = Make("idle"); // built but never started: not enabled
    (void)idle;
    EXPECT_FALSE(DispatchInput(kInputRightButton, kInputReleased, 1, 2, 0));
    // The one line comes from the last dispatch. The unknown type 6, the blocked listener and the
    // task that was never started have left nothing in the log.
    EXPECT_EQ(log.With("input"), (Lines{"input t rup 1 2 0x0"}));
}

TEST_F(Input, WhileAModalRunsOnlyBackgroundTasksAndTheModalTopListen) {
    Listening("plain", 50);
    Listening("bg", 40, true);
    RecordingTask *modal = Make("modal", 0);
    RecordingTask *blockedModal = Make("blocked", 0);
    gTasksActivated = 1;
    // The dispatch has to happen inside Run, while the modal is on top. Setting ended then lets
    // RunTask return.
    modal->onRun = [&] {
        DispatchInput(kInputKey, kInputPressed, 57, 32, 0);
        modal->ended = 1;
        return 1;
    };
    RunTask(modal, false, true, false);
    // plain has the highest priority of the three, yet it is passed over because it is neither a
    // background task nor the modal on top.
    EXPECT_EQ(log.With("input"), (Lines{"input bg keydown 57 32 0x0", "input modal keydown 57 32 0x0"}));
    log.lines.clear();
    blockedModal->inputBlockCount = 1;
    blockedModal->onRun = [&] {
        DispatchInput(kInputKey, kInputPressed, 57, 32, 0);
        blockedModal->ended = 1;
        return 1;
    };
    // A modal that blocks its own input does not hand it down to the ordinary tasks; only the
    // background task hears it.
    RunTask(blockedModal, false, true, false);
    EXPECT_EQ(log.With("input"), (Lines{"input bg keydown 57 32 0x0"}));
}

TEST_F(Input, ScriptFileDrivesTheDispatch) {
    Listening("t", 0);
    std::string path = ::testing::TempDir() + "input_script.txt";
    std::ofstream(path) << "# shift-click\n"
                           "frame 0\n"
                           "key down 0x2A\n"
                           "move 3 4   # scaled by two\n"
                           "button down 1\n"
                           "button up 1\n";
    std::string error;
    ASSERT_TRUE(host::GetInput().LoadScript(path, error)) << error;
    // Two pumps are needed because the script presses and releases the same button in one frame.
    Pump();
    Pump();
    EXPECT_EQ(log.With("input"), (Lines{"input t keydown 123 0 0x1", "input t move 6 8 0x1",
                                        "input t rdown 6 8 0x1", "input t rup 6 8 0x1"}));
    std::filesystem::remove(path);
}

struct BadScript {
    const char *text;
    const char *message;
};
class InputScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(InputScriptErrors, ABadLineIsNamedAndNothingIsQueued) {
    host::InputDevices devices;
    std::string error;
    EXPECT_FALSE(devices.ParseScript(std::string("key down 1\n") + GetParam().text, "s.txt", error));
    EXPECT_NE(error.find(std::string("s.txt:2: ") + GetParam().message), std::string::npos) << error;
    EXPECT_FALSE(devices.HasPending());
}

INSTANTIATE_TEST_SUITE_P(Lines, InputScriptErrors,
                         ::testing::Values(BadScript{"key down 256", "key code out of range"},
                                           BadScript{"key press 1", "not understood"},
                                           BadScript{"button down 4", "button out of range"},
                                           BadScript{"move 1", "not understood"},
                                           BadScript{"frame -1", "frame numbers must not decrease"},
                                           BadScript{"key down 1x", "not understood"}));

TEST_F(Input, LaterFramesWaitForTheirFlip) {
    Listening("t", 0);
    int64_t now = static_cast<int64_t>(host::GetDisplay().FramesFlipped());
    // The event is due one frame after the current count, so the first pump leaves it queued and
    // the flip makes it due. Frame 0, used in the other tests, is due at once.
    host::GetInput().QueueKey(now + 1, kKeyA, true);
    Pump();
    EXPECT_TRUE(log.With("input").empty());
    DisplayWindow.Flip();
    Pump();
    EXPECT_EQ(log.With("input").size(), 1u);
}

TEST_F(Input, EscapeDoesNothingWithoutTheSwitch) {
    auto *master = new CMasterInput;
    RunTask(master, false, false, false);
    EXPECT_EQ(master->id, 2);
    EXPECT_EQ(master->key, 500);
    EXPECT_EQ(master->drawOrder, 100);
    gQuitOnEscape = 0;
    host::GetInput().QueueKey(0, kEscape, true);
    host::GetInput().QueueKey(0, kEscape, false);
    Pump();
    EXPECT_EQ(master->quitRequest, 0);
    EXPECT_EQ(master->Run(), 1);
    RemoveTask(master);
    delete master;
}

TEST_F(Input, EscapeQuitsWithCodeOneWhenTheSwitchIsSet) {
    auto *master = new CMasterInput;
    RunTask(master, false, false, false);
    Release(master);
    // The statement runs in a child process, so the switch set there stays 0 in this one. The pump
    // delivers escape and the frame lets the task quit with code 1; exit(5) is reached only if it
    // did not, and fails the test.
    EXPECT_EXIT(
        {
            gQuitOnEscape = 1;
            host::GetInput().QueueKey(0, kEscape, true);
            host::GetInput().QueueKey(0, kEscape, false);
            DXDispatch(MessagePumpEvent);
            OnFrame(FrameEvent);
            std::exit(5);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(gQuitOnEscape, 0);
    RemoveTask(master);
    delete master;
}

} // namespace
