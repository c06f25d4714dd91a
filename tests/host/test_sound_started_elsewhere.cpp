// A device on the engine's clock mixes only when the clock's own thread touches it, so a buffer that
// another thread (a movie's) starts must still be heard from the clock's time: never from wherever
// the clock's thread happened to mix last, which depends on how the threads ran.
#include "host/clock.h"
#include "host/sound.h"
#include "host/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace started_elsewhere {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 22050;
constexpr int16_t kLevel = 8000;
// Where the buffer is started, in output frames of the clock's time: half a second.
constexpr uint64_t kStartFrame = kRate / 2;
constexpr uint64_t kSoundFrames = kRate / 4;
constexpr uint64_t kRunFrames = kRate;

double Seconds(uint64_t frames) {
    return double(frames) / kRate;
}

struct Starter {
    const char *name;
    bool otherThread;
    // Where the clock's thread last mixed before the start; none: it never did.
    bool mixedBefore;
    uint64_t mixedTo;
};

void PrintTo(const Starter &c, std::ostream *out) {
    *out << c.name;
}

class SoundOnTheClock : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (fs::path(::testing::TempDir()) / ("sound_started_" + std::to_string(getpid()) + ".wav"))
                    .string();
        fs::remove(path_);
        host::SetTestClock([this] { return now_; });
        device_ = host::OpenSoundDevice(host::ListSoundDevices().front());
        ASSERT_TRUE(device_);
        device_->FollowEngineClock(path_);
    }
    void TearDown() override {
        device_.reset();
        host::SetTestClock({});
        fs::remove(path_);
    }
    // Catches the device up with the clock, as the clock's thread does whenever it touches it.
    void CatchUp() { device_->MixInto(nullptr, 0); }
    // A steady mono tone of kSoundFrames.
    host::SoundBuffer *Tone(bool looping) {
        host::SoundBuffer *b =
            device_->CreateBuffer(host::SoundFormat{kRate, 16, 1}, kSoundFrames * 2, false);
        if (!b)
            return nullptr;
        const std::vector<int16_t> tone(kSoundFrames, kLevel);
        b->Write(0, tone.data(), uint32_t(tone.size() * 2));
        looping_ = looping;
        return b;
    }
    void Start(host::SoundBuffer *b, bool otherThread) {
        if (otherThread)
            std::thread([&] { b->Play(looping_); }).join();
        else
            b->Play(looping_);
    }
    // The left channel of what the device mixed, written when it closes.
    std::vector<int16_t> Heard() {
        device_.reset();
        std::ifstream in(path_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<int16_t> left;
        for (size_t i = 44; i + 3 < bytes.size(); i += 4)
            left.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
        return left;
    }

    double now_ = 0.0;
    bool looping_ = false;
    std::string path_;
    std::unique_ptr<host::SoundDevice> device_;
};

class SoundStartedElsewhere : public SoundOnTheClock, public ::testing::WithParamInterface<Starter> {};

TEST_P(SoundStartedElsewhere, IsHeardFromTheClocksTimeAtItsStart) {
    const Starter &c = GetParam();
    host::SoundBuffer *b = Tone(false);
    ASSERT_NE(b, nullptr);
    CatchUp();
    if (c.mixedBefore) {
        now_ = Seconds(c.mixedTo);
        CatchUp();
    }
    now_ = Seconds(kStartFrame);
    Start(b, c.otherThread);
    now_ = Seconds(kRunFrames);
    CatchUp();

    const std::vector<int16_t> heard = Heard();
    ASSERT_EQ(heard.size(), kRunFrames);
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0)
        ++first;
    size_t last = heard.size();
    while (last > 0 && heard[last - 1] == 0)
        --last;
    EXPECT_EQ(first, kStartFrame);
    EXPECT_EQ(last, kStartFrame + kSoundFrames);
}

INSTANTIATE_TEST_SUITE_P(Starters, SoundStartedElsewhere,
                         ::testing::Values(Starter{"ByTheClocksThread", false, false, 0},
                                           Starter{"ByAnotherThreadBeforeAnyMix", true, false, 0},
                                           Starter{"ByAnotherThreadWithTheMixBehind", true, true, kRate / 5},
                                           Starter{"ByAnotherThreadWithTheMixUpToTheClock", true, true,
                                                   kStartFrame}),
                         [](const auto &info) { return std::string(info.param.name); });

// The notifications of a buffer started ahead of the mix come when its cursor passes them, so the
// thread that serves them finds the buffer where they lie.
TEST_F(SoundOnTheClock, ABufferStartedByAnotherThreadHasItsNotificationsWhenItsCursorPassesThem) {
    host::SoundBuffer *b = Tone(true);
    ASSERT_NE(b, nullptr);
    const uint32_t half = uint32_t(kSoundFrames); // bytes: half the buffer
    auto event = std::make_shared<host::Event>(false, false);
    ASSERT_TRUE(b->SetNotifications({{half - 1, event}}));
    device_->SetNotificationWait(60000);
    CatchUp();
    now_ = Seconds(kStartFrame);
    Start(b, true);

    // The server reads the play cursor each time it is woken, then lets the mix go on.
    std::vector<uint32_t> cursors;
    std::atomic<bool> stop{false};
    std::thread server([&] {
        for (;;) {
            event->Wait();
            if (stop)
                return;
            cursors.push_back(b->Position());
            b->NotificationServed();
        }
    });
    now_ = Seconds(kRunFrames);
    CatchUp();
    stop = true;
    event->Set();
    server.join();

    // Started at half a second, a quarter-second buffer plays through twice, and passes its
    // middle twice: at 0.625 s and 0.875 s of the clock.
    ASSERT_EQ(cursors.size(), 2u);
    for (uint32_t cursor : cursors)
        EXPECT_EQ(cursor, half);
}

} // namespace
} // namespace started_elsewhere
