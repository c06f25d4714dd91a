// The keys the game acts on at their release (the pause key, Enter, Space), held as the window
// loses its focus: the game hears one release per press, whether the key went down in the pump
// the focus went or a frame earlier, and whether it is let go while the window is away or after it
// is back. The frames are the program's own: the message pump, then the frame callback.
#include "app/game.h"
#include "app/startup.h"
#include "framework/input.h"
#include "framework/task.h"
#include "host/input.h"
#include "platform/app_window.h"
#include "platform/display_window.h"
#include "platform/input_state.h"
#include "test_game_hud_fixture.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

namespace release_once {
namespace {

using app_test::GameInProgress;

constexpr double kFrameSeconds = 0.05;
constexpr int kFramesAway = 3;

// Offered every key event ahead of every task; takes none.
class KeyCounter : public CInputListener {
public:
    explicit KeyCounter(int32_t key)
        : CInputListener("Key counter", -1, std::numeric_limits<int32_t>::max(), nullptr), key_(key) {}
    bool OnKey(int32_t kind, int32_t key, int32_t, uint32_t) override {
        if (key == key_)
            ++(kind == kInputReleased ? releases : presses);
        return false;
    }
    bool OnMouse(int32_t, int32_t, int32_t, int32_t, uint32_t) override { return false; }

    int presses = 0;
    int releases = 0;

private:
    int32_t key_;
};

enum class Down { InThePumpOfTheLoss, AFrameEarlier };
enum class Up { WhileAway, AfterTheReturn };

struct ActingKey {
    const char *name;
    int32_t key;
};

const ActingKey kActingKeys[] = {
    {"PauseKey", kGameKeyErase},
    {"Enter", kGameKeyEnter},
    {"Space", kGameKeySpace},
};

void PrintTo(const ActingKey &acting, std::ostream *out) {
    *out << acting.name;
}

using ReleaseCase = std::tuple<ActingKey, Down, Up>;

class ReleaseOnce : public GameInProgress, public ::testing::WithParamInterface<ReleaseCase> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameInProgress::SetUp());
        host::GetInput().Clear();
        // Past the cross-fade of the first area: the game plays.
        for (int frame = 0; frame < 100 && (game_->areaFadeRunning || game_->areaFadeRequested); ++frame)
            Step();
        ASSERT_EQ(game_->areaFadeRunning, 0);
        ASSERT_EQ(DisplayWindow.active, 1);
    }
    void TearDown() override {
        host::GetInput().Clear();
        GameInProgress::TearDown();
    }

    void Step() {
        DXDispatch(MessagePumpEvent);
        now_ += kFrameSeconds;
        OnFrame(FrameEvent);
    }
    void Steps(int count) {
        for (int step = 0; step < count; ++step)
            Step();
    }
    // Taken by the next pump: the key before the window's events of the same frame.
    static void KeyNow(uint8_t code, bool down) {
        host::GetInput().QueueKey(host::GetInput().CurrentFrame(), code, down);
    }
    static void WindowEventNow(host::WindowEvent event) {
        host::GetInput().QueueWindowEvent(host::GetInput().CurrentFrame(), event);
    }
    static uint8_t DeviceCode(int32_t key) { return static_cast<uint8_t>(KeyIndexToCode[key] & 0xFF); }
};

TEST_P(ReleaseOnce, AKeyHeldAcrossAFocusLossIsReleasedOnce) {
    const auto &[acting, down, up] = GetParam();
    const uint8_t code = DeviceCode(acting.key);
    ASSERT_EQ(KeyCodeToIndex[code], acting.key);
    KeyCounter counter(acting.key);

    KeyNow(code, true);
    if (down == Down::AFrameEarlier)
        Step();
    WindowEventNow(host::WindowEvent::FocusLost);
    Step();
    ASSERT_EQ(DisplayWindow.active, 0);
    if (up == Up::WhileAway)
        KeyNow(code, false);
    Steps(kFramesAway);
    WindowEventNow(host::WindowEvent::FocusGained);
    Steps(2);
    ASSERT_EQ(DisplayWindow.active, 1);
    if (up == Up::AfterTheReturn)
        KeyNow(code, false);
    Steps(3);

    EXPECT_FALSE(host::GetInput().HasPending());
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(counter.releases, 1);
    EXPECT_EQ(KeyState[code], 0);
    if (acting.key == kGameKeyErase) {
        EXPECT_TRUE(game_->IsHeldBy(GameHolder::PauseKey)) << "one release, one toggle";
        KeyNow(code, true);
        KeyNow(code, false);
        Step();
        EXPECT_FALSE(game_->IsHeldBy(GameHolder::PauseKey)) << "pressed again, the game goes on";
    }
    EXPECT_EQ(BoxLog(), "");
}

std::string CaseName(const ::testing::TestParamInfo<ReleaseCase> &info) {
    const ActingKey &acting = std::get<0>(info.param);
    const Down down = std::get<1>(info.param);
    const Up up = std::get<2>(info.param);
    return std::string(acting.name) + (down == Down::AFrameEarlier ? "DownAFrameEarlier" : "DownAtTheLoss") +
           (up == Up::WhileAway ? "UpWhileAway" : "UpAfterTheReturn");
}

INSTANTIATE_TEST_SUITE_P(Table, ReleaseOnce,
                         ::testing::Combine(::testing::ValuesIn(kActingKeys),
                                            ::testing::Values(Down::InThePumpOfTheLoss, Down::AFrameEarlier),
                                            ::testing::Values(Up::WhileAway, Up::AfterTheReturn)),
                         CaseName);

} // namespace
} // namespace release_once
