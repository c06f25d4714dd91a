// A buffer stopped and played again where it stopped, after some of its fade-out has been mixed (a
// pause and its resume a few milliseconds apart): what is heard never steps further from one
// output frame to the next than the fade itself or the sound itself does, and the sound comes back
// to its own level.
#include "host/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::SoundBuffer;
using host::SoundDevice;
using host::SoundFormat;

// More output frames than any fade of a stopped sound lasts at 22050 Hz.
constexpr size_t kLongerThanAFade = 22050 * 20 / 1000;
constexpr int16_t kLevel = 20000;

struct RestartCase {
    const char *name;
    bool tone; // a 440 Hz tone at kLevel; otherwise kLevel held
    uint16_t channels;
    size_t fadeMixed; // output frames of the fade mixed before the play
};

class RestartDuringItsFade : public ::testing::TestWithParam<RestartCase> {
protected:
    RestartDuringItsFade() : device_(host::OpenSoundDevice(host::ListSoundDevices().front())) {}

    // A second of the case's sound, looping, played up to a crest of the tone (where a step would be
    // largest) and stopped there.
    SoundBuffer *PlayedAndStopped(std::vector<int16_t> &heard) {
        const RestartCase &c = GetParam();
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < source_.size(); ++i)
            for (uint16_t ch = 0; ch < c.channels; ++ch) {
                bytes.push_back(uint8_t(uint16_t(source_[i]) & 0xFF));
                bytes.push_back(uint8_t(uint16_t(source_[i]) >> 8));
            }
        SoundBuffer *b =
            device_->CreateBuffer(SoundFormat{22050, 16, c.channels}, uint32_t(bytes.size()), false);
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(b->Write(0, bytes.data(), uint32_t(bytes.size())));
        b->Play(true);
        size_t cut = 1000;
        while (source_[cut] < kLevel - 100)
            ++cut;
        heard = Mix(cut);
        b->Stop();
        return b;
    }
    std::vector<int16_t> Mix(size_t frames) {
        std::vector<int16_t> out(frames * 2, 12345);
        device_->MixInto(out.data(), frames);
        return out;
    }
    static int32_t LargestStep(const std::vector<int16_t> &stereo, size_t from) {
        int32_t largest = 0;
        for (size_t i = std::max<size_t>(from, 2); i < stereo.size(); ++i)
            largest = std::max(largest, std::abs(int32_t(stereo[i]) - int32_t(stereo[i - 2])));
        return largest;
    }

    void SetUp() override {
        source_.resize(22050);
        for (size_t i = 0; i < source_.size(); ++i)
            source_[i] =
                GetParam().tone
                    ? int16_t(std::lround(kLevel * std::sin(2.0 * M_PI * 440.0 * double(i) / 22050.0)))
                    : kLevel;
    }

    std::unique_ptr<SoundDevice> device_;
    std::vector<int16_t> source_;
};

TEST_P(RestartDuringItsFade, StepsNoFurtherThanTheFadeOrTheSoundItself) {
    const RestartCase &c = GetParam();
    // The fade's own steps: the same stop with the whole fade mixed and nothing played after it.
    std::vector<int16_t> faded;
    PlayedAndStopped(faded);
    const size_t stopped = faded.size();
    const std::vector<int16_t> fade = Mix(kLongerThanAFade);
    faded.insert(faded.end(), fade.begin(), fade.end());
    ASSERT_EQ(std::vector<int16_t>(faded.end() - 8, faded.end()), std::vector<int16_t>(8, 0))
        << "the fade ends";
    const int32_t fadeStep = LargestStep(faded, stopped);
    const int32_t soundStep = LargestStep(std::vector<int16_t>(faded.begin(), faded.begin() + stopped), 0);
    ASSERT_GT(fadeStep, 0);

    device_ = host::OpenSoundDevice(host::ListSoundDevices().front());
    std::vector<int16_t> heard;
    SoundBuffer *b = PlayedAndStopped(heard);
    const uint32_t position = b->Position();
    const std::vector<int16_t> partOfTheFade = Mix(c.fadeMixed);
    heard.insert(heard.end(), partOfTheFade.begin(), partOfTheFade.end());
    EXPECT_EQ(b->Position(), position);
    b->Play(true);
    const std::vector<int16_t> after = Mix(2 * kLongerThanAFade);
    heard.insert(heard.end(), after.begin(), after.end());
    for (size_t i = 2; i < heard.size(); ++i)
        ASSERT_LE(std::abs(int32_t(heard[i]) - int32_t(heard[i - 2])), std::max(fadeStep, soundStep) + 2)
            << "a step at output frame " << i / 2 << " (the play at " << stopped / 2 + c.fadeMixed << ")";
    // Back at the sound's own level, where the sound would be had it not stopped.
    const std::vector<int16_t> later = Mix(64);
    const size_t next = (position / 2 / c.channels + 2 * kLongerThanAFade) % source_.size();
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ(later[2 * i], source_[(next + i) % source_.size()]) << "output frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, RestartDuringItsFade,
                         ::testing::Values(RestartCase{"HeldNoneOfTheFadeHeard", false, 1, 0},
                                           RestartCase{"HeldOneFrameOfTheFadeHeard", false, 1, 1},
                                           RestartCase{"HeldFortyFramesOfTheFadeHeard", false, 1, 40},
                                           RestartCase{"HeldStereoFortyFrames", false, 2, 40},
                                           RestartCase{"HeldMostOfTheFadeHeard", false, 1, 100},
                                           RestartCase{"ToneFortyFramesOfTheFadeHeard", true, 1, 40},
                                           RestartCase{"ToneStereoSeventyFrames", true, 2, 70}),
                         [](const auto &info) { return std::string(info.param.name); });

// Stopped again while it comes back and played again at once, it goes on rising from where it was.
TEST(RestartDuringItsFadeTwice, APauseDuringTheRiseDoesNotJumpToFullLevel) {
    std::unique_ptr<SoundDevice> device = host::OpenSoundDevice(host::ListSoundDevices().front());
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < 22050; ++i) {
        bytes.push_back(uint8_t(uint16_t(kLevel) & 0xFF));
        bytes.push_back(uint8_t(uint16_t(kLevel) >> 8));
    }
    SoundBuffer *b = device->CreateBuffer(SoundFormat{22050, 16, 1}, uint32_t(bytes.size()), false);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->Write(0, bytes.data(), uint32_t(bytes.size())));
    std::vector<int16_t> heard(2 * 100);
    auto mix = [&](size_t frames) {
        std::vector<int16_t> out(2 * frames);
        device->MixInto(out.data(), frames);
        heard.insert(heard.end(), out.begin(), out.end());
    };
    b->Play(true);
    heard.clear();
    mix(100);
    b->Stop();
    mix(40);
    b->Play(true);
    mix(10);
    b->Stop();
    b->Play(true);
    mix(2 * kLongerThanAFade);
    int32_t largest = 0;
    for (size_t i = 2; i < heard.size(); ++i)
        largest = std::max(largest, std::abs(int32_t(heard[i]) - int32_t(heard[i - 2])));
    EXPECT_LE(largest, kLevel / 100);
    EXPECT_EQ(heard.back(), kLevel);
}

} // namespace
