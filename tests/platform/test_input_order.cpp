// A pump's keys and mouse events reach the callbacks in the order they came, however the two
// devices' events are mixed; a second change of one button in a pump waits for the next pump, and
// whatever came after it waits with it.
#include "platform_fixture.h"

#include <string>
#include <vector>

namespace input_order {
namespace {

using platformtest::Log;
using Lines = std::vector<std::string>;

constexpr uint8_t kKeyA = 0x1E;

struct Arrival {
    enum Kind { kKeyDown, kKeyUp, kButtonDown, kButtonUp, kMotion } kind;
};

struct OrderCase {
    const char *name;
    std::vector<Arrival::Kind> arrivals; // all in one frame
    Lines firstPump, secondPump;
};

class InputOrder : public platformtest::WindowFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(InputOrder, ThePumpTakesTheFramesInputInTheOrderItCame) {
    MouseX = 10;
    MouseY = 20;
    for (Arrival::Kind kind : GetParam().arrivals) {
        switch (kind) {
        case Arrival::kKeyDown:
            KeyNow(kKeyA, true);
            break;
        case Arrival::kKeyUp:
            KeyNow(kKeyA, false);
            break;
        case Arrival::kButtonDown:
            ButtonNow(0, true);
            break;
        case Arrival::kButtonUp:
            ButtonNow(0, false);
            break;
        case Arrival::kMotion:
            MotionNow(4, 0, 0);
            break;
        }
    }
    Pump();
    EXPECT_EQ(Log(), GetParam().firstPump) << "the first pump";
    Log().clear();
    Pump();
    EXPECT_EQ(Log(), GetParam().secondPump) << "the next pump";
}

using A = Arrival;

const OrderCase kOrderCases[] = {
    {"KeyThenPress",
     {A::kKeyDown, A::kKeyUp, A::kButtonDown},
     {"keydown 30 97 0", "keyup 30 97 0", "buttondown 1 10 20"},
     {}},
    {"PressThenKey",
     {A::kButtonDown, A::kKeyDown, A::kKeyUp},
     {"buttondown 1 10 20", "keydown 30 97 0", "keyup 30 97 0"},
     {}},
    {"ClickThenKey",
     {A::kButtonDown, A::kButtonUp, A::kKeyDown, A::kKeyUp},
     {"buttondown 1 10 20"},
     {"buttonup 1 10 20", "keydown 30 97 0", "keyup 30 97 0"}},
    {"Interleaved",
     {A::kKeyDown, A::kButtonDown, A::kKeyUp, A::kButtonUp},
     {"keydown 30 97 0", "buttondown 1 10 20", "keyup 30 97 0", "buttonup 1 10 20"},
     {}},
    {"MoveThenKey", {A::kMotion, A::kKeyDown}, {"move 14 20 0", "keydown 30 97 0"}, {}},
    {"KeyThenMove", {A::kKeyDown, A::kMotion}, {"keydown 30 97 0", "move 14 20 0"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, InputOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same order from a script's lines, as the headless program reads its input file.
class ScriptOrder : public platformtest::WindowFixture {};

TEST_F(ScriptOrder, AScriptsLinesComeInTheirOrder) {
    std::string error;
    ASSERT_TRUE(host::GetInput().ParseScript("frame " + std::to_string(host::GetInput().CurrentFrame()) +
                                                 "\nbutton down 0\nkey down 30\nbutton up 0\nkey up 30\n",
                                             "order", error))
        << error;
    Pump();
    EXPECT_EQ(Log(), (Lines{"buttondown 1 0 0", "keydown 30 97 0", "buttonup 1 0 0", "keyup 30 97 0"}));
}

} // namespace
} // namespace input_order
